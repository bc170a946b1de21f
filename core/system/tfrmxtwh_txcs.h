#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmXTWH_TXCS;
}

// The transaction-client settings dialog "通信参数设置": version, gateway
// address, NLS folder and Tuxedo folder, kept in config.ini [Tuxedo] and written
// to the client's registry keys. Only the system operator may change them.
// Created on demand into FrmXTWH_TXCS and freed when closed.
class TFrmXTWH_TXCS : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXTWH_TXCS(QWidget *parent = nullptr);
    ~TFrmXTWH_TXCS() override;

    QGroupBox *grpBxtcs = nullptr;
    QLineEdit *edtVer = nullptr;
    QLineEdit *edtWSNADDR = nullptr;
    QLineEdit *edtNLSPATH = nullptr;
    QLineEdit *edtTUXDIR = nullptr;
    QToolButton *btnSBtnNLSPATH = nullptr;
    QToolButton *btnSBtnTUXDIR = nullptr;
    QPushButton *btn1 = nullptr;  // 确定(&O)
    QPushButton *btn2 = nullptr;  // 退出(&E)

    void FormShow();
    void btnSBtnNLSPATHClick();
    void btnSBtnTUXDIRClick();
    void btn1Click();
    void btn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseFolderInto(QLineEdit *edit);

    Ui::TFrmXTWH_TXCS *ui;
};

extern TFrmXTWH_TXCS *FrmXTWH_TXCS;

// The four [Tuxedo] values to store: an empty (after trimming) text becomes
// its default, any other is kept as typed.
struct TuxedoValues {
    QString Version;
    QString NlsPath;
    QString TuxDir;
    QString WsnAddr;
};
TuxedoValues ReadTuxedoConfig();
// Writes config.ini [Tuxedo] and the three registry keys; false with the reason
// in error when a write fails (what was written before stays).
bool SaveTuxedoSettings(const TuxedoValues &typed, QString &error);
