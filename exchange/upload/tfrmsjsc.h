#pragma once

#include <functional>

#include <QWidget>

#include "manualresetevent.h"

class QPushButton;
class QTabWidget;
class TGXSCZT;
class TMySQLQuery;

namespace Ui {
class Tfrmsjsc;
}

// The upload window "数据上传": one window for the five upload kinds of the
// main menu (UploadKind, read at every use). "上传准备数据" asks the edition
// status, the net-tax identity, a connection test and the permission, repairs
// a one-sided account, and on permission runs the upload of the kind: the
// selected registration groups, then the kind's own data. Its heartbeat keeps
// the exchange lock while it is open; closing it stops the heartbeat, which
// frees the lock. Created on demand into frmsjsc, freed when closed.
class Tfrmsjsc : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmsjsc(QWidget *parent = nullptr);  // makes all pages
    ~Tfrmsjsc() override;

    QTabWidget *pgc1 = nullptr;
    QWidget *ts1 = nullptr, *ts2 = nullptr, *ts3 = nullptr, *ts4 = nullptr, *ts5 = nullptr, *ts6 = nullptr,
            *ts7 = nullptr, *ts8 = nullptr, *ts9 = nullptr;
    QPushButton *btn2 = nullptr;     // 上传准备数据
    QPushButton *btn4 = nullptr;     // 退出
    QPushButton *btnscsj = nullptr;  // 上传数据, hidden

    // The embedded pages of the declarations and of the receipt summaries
    // (a placeholder where their library has not registered one).
    QWidget *DeclarationPage = nullptr;
    QWidget *SettlementPage = nullptr;
    QWidget *LabourSummaryPage = nullptr;
    QWidget *AgentSummaryPage = nullptr;
    QWidget *WithholdingPage = nullptr;

    TGXSCZT *Thread = nullptr;  // owned; ended and freed by the close
    ManualResetEvent UploadStopEvent{false};

    // The net-tax identity dialog, shown modally; true for OK. Tests replace it.
    std::function<bool()> VerifyIdentity;

    void StartHeartbeat();
    void btn2Click();
    void btnscsjClick();
    void btn4Click();
    bool UploadRegistration(TMySQLQuery &query, QString &message);
    // Stops the heartbeat and waits for it; always allows closing.
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void embed(QWidget *page, int tab);
    void showTabsOfKind();
    void handleOneSided(const QString &text);
    void runUpload();
    void endProgram();

    Ui::Tfrmsjsc *ui;
};

extern Tfrmsjsc *frmsjsc;

// The opener of the main menu's five upload items: the window with its
// heartbeat running and the tab of UploadKind selected.
QWidget *CreateUploadWindow(QWidget *owner);
void RegisterUploadWindow();
