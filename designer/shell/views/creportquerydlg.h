#pragma once

#include <QDialog>

namespace Ui { class CReportQueryDlg; }

// Shows one or several reports of the open project, or prints them in a batch.
class CReportQueryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReportQueryDlg(QWidget *parent = nullptr);
    ~CReportQueryDlg() override;

    QString m_strReports;        // one path, or several joined with "|"
    QString m_strProjectFolder;  // ends with the separator
    QString m_strFirstReport;
    bool m_bPrint = false;

    // Handlers (tests call them as the controls would).
    void OnInitDialog();
    void LoadReports(const QString &reports, bool print);

    Ui::CReportQueryDlg *ui;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_bInitialised = false;
};
