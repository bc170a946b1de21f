#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class TFrmXTWH_XZCZY;
}

// Adds an operator (mode 1) or changes one (mode 2). Made once, owned by the
// window that first needs it, and kept; the caller sets the mode (and the
// operator) before every show.
class TFrmXTWH_XZCZY : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXTWH_XZCZY(QWidget *parent = nullptr);
    ~TFrmXTWH_XZCZY() override;

    void SetMode(int mode);
    // enabledText "启用" enables, anything else disables.
    void SetOperator(const QString &id, const QString &login, const QString &name, const QString &enabledText);
    QString SavedOperatorId;

    void FormShow();
    void btn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmXTWH_XZCZY *ui;
    int mode_ = 1;
    QString id_, login_, name_, enabled_ = QStringLiteral("1");
};

extern TFrmXTWH_XZCZY *FrmXTWH_XZCZY;
