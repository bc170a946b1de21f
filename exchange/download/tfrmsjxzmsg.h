#pragma once

#include <functional>

#include <QDialog>

#include "manualresetevent.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TGXSCZT;
class TMySQLQuery;

namespace Ui {
class TFrmsjxzmsg;
}

// "数据下载设置": fetches the bureau's data into the local database, as a full
// download (the local data replaced once everything has been fetched), a
// basic download (unit attribute, code tables, registrations) or an
// incremental one (what changed since the last download). It checks the
// identity, the connection and the permission first, and repairs a one-sided
// account left by an upload. While it is open its heartbeat keeps the exchange
// lock; closing stops the heartbeat, which frees the lock. Closing is refused
// while a download runs. Created on demand into Frmsjxzmsg, freed when closed.
class TFrmsjxzmsg : public QDialog {
    Q_OBJECT
public:
    explicit TFrmsjxzmsg(QWidget *parent = nullptr);
    ~TFrmsjxzmsg() override;

    QPushButton *btnxz = nullptr;  // 下载
    QGroupBox *grp2 = nullptr;     // 下载数据
    QCheckBox *chkqbxz = nullptr;  // 全部下载
    QCheckBox *chkjcxz = nullptr;  // 基础数据下载
    QCheckBox *chkzlxz = nullptr;  // 增量下载
    QProgressBar *GaugeUpDownData = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

    TGXSCZT *Thread = nullptr;  // owned; ended and freed by the close
    ManualResetEvent DownloadStopEvent{false};

    bool DownloadIdle = true;
    bool DownloadSucceeded = false;
    bool VerifyIdentity = true;
    QString DownloadBatch;
    // The net-tax identity dialog, shown modally; true for OK. Tests replace it.
    std::function<bool()> IdentityDialog;

    void StartHeartbeat();
    void FormShow();
    void chkqbxzClick();
    void chkjcxzClick();
    void chkzlxzClick();
    void btnxzClick();
    void AddLog(const QString &text);
    bool SaveIncrementalDate(TMySQLQuery &query);
    bool DownloadMapping();
    // Refused while downloading; otherwise stops the heartbeat and waits for it.
    bool FormCloseQuery();

    // 0 full, 1 basic, 2 incremental; -1 when no box is ticked.
    int DownloadKind() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    enum class End { Done, Stopped };
    End download();
    bool repairOneSidedAccount(const QString &text, TMySQLQuery &query);
    bool basicDownload(QString &message);
    void walkInEnterprises();
    void tickOnly(QCheckBox *box);

    Ui::TFrmsjxzmsg *ui;
};

extern TFrmsjxzmsg *Frmsjxzmsg;

// The opener of the main menu's "信息下载(&D)": the window with its heartbeat
// running, to be shown modally.
QWidget *CreateDownloadWindow(QWidget *owner);
void RegisterDownloadWindow();

// The first-use full download of the start-up initialisation: the window
// with a heartbeat, shown without modality, no identity check, "全部下载"
// ticked and "下载" clicked; the window is closed afterwards. True when the
// download succeeded.
bool RunFirstUseFullDownload(QWidget *owner = nullptr);
// The mapping download of the edition migration, on a window shown without a
// heartbeat and closed afterwards.
bool RunMappingDownload(QWidget *owner = nullptr);
