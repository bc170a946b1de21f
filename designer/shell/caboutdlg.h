#pragma once

#include <QDialog>

class CHoverButton;
namespace Ui { class CAboutDlg; }

// The about box: the program's name, version and notice over one OK button.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    ~CAboutDlg() override;

    CHoverButton *m_btnOK;
    Ui::CAboutDlg *ui;
};
