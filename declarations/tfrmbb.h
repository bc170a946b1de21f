#pragma once

#include <memory>

#include <QWidget>

class QBPrinterControl;
class QBReportEngine;

namespace Ui {
class TFrmBB;
}

// "报表查询": the statistical report chosen by ReportNo, shown in the main
// window's work space. It has no border icons: the viewer's close command
// closes it, or the main menu when it closes the active child.
class TFrmBB : public QWidget {
    Q_OBJECT
public:
    explicit TFrmBB(QWidget *parent = nullptr);
    ~TFrmBB() override;

    void FormCreate();
    void FormShow();
    void QBPrinter1Close();

    Ui::TFrmBB *ui;
    QBPrinterControl *QBPrinter1;
    std::unique_ptr<QBReportEngine> Engine;

protected:
    void showEvent(QShowEvent *event) override;
    // FormClose: the window is freed and the global cleared.
    void closeEvent(QCloseEvent *event) override;

private:
    bool shown_ = false;
};

extern TFrmBB *FrmBB;
