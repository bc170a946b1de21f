#pragma once

#include <memory>

#include <QWidget>

#include "qbprinter.h"
#include "qbreport.h"

// "统计报表": shows the enterprise registration report of the template folder
// through the report engine in its viewer. Creating it fails with the engine's
// ReportError when no engine is installed.
namespace Ui {
class TfrmTJBB;
}

class TfrmTJBB : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTJBB(QWidget *parent = nullptr);
    ~TfrmTJBB() override;

    // The template's path: the program folder's "qbrs/01.企业登记.qbr".
    static QString TemplatePath();

    // Invokable: the registration dialogs reach it through the form registry.
    Q_INVOKABLE void ShowReport(QWidget *caller);
    void FormCreate();
    void FormShow();
    void QBPrinter1Close();

    Ui::TfrmTJBB *ui;
    QBPrinterControl *QBPrinter1;
    std::unique_ptr<QBReportEngine> Engine;
    QString ReportFile;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmTJBB *frmTJBB;
