/*
 * Displays the unit's details in a fixed-size dialog. Every show event reloads the unit
 * information and then copies UnitInfoTwin into the edits, so reopening the dialog refreshes it.
 */
#include "tfrmxtwh_qyxx.h"

#include <QLineEdit>

#include "globals.h"
#include "sysparams.h"
#include "ui_tfrmxtwh_qyxx.h"

TFrmXTWH_QYXX *FrmXTWH_QYXX = nullptr;

TFrmXTWH_QYXX::TFrmXTWH_QYXX(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmXTWH_QYXX)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmXTWH_QYXX"));
    setAttribute(Qt::WA_DeleteOnClose);
    // a dialog border without border icons: "退出" is the way out
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // its design size, or what its texts need in the font of the machine
    setFixedSize(QSize(395, 220).expandedTo(minimumSizeHint()));
    connect(ui->btn1, &QPushButton::clicked, this, &TFrmXTWH_QYXX::btn1Click);
}

TFrmXTWH_QYXX::~TFrmXTWH_QYXX()
{
    if (FrmXTWH_QYXX == this)
        FrmXTWH_QYXX = nullptr;
    delete ui;
}

void TFrmXTWH_QYXX::FormShow()
{
    LoadUnitInfo(true);
    ui->edt_DSBM->setText(UnitInfoTwin.LocalTaxCode);
    ui->edt_dwmc->setText(UnitInfoTwin.QYMC);
    ui->edt_JYDZ->setText(UnitInfoTwin.DZ);
    ui->edt_lxdh->setText(UnitInfoTwin.LXDH);
    ui->edt_zgswjg->setText(UnitInfoTwin.TaxOfficeName);
}

void TFrmXTWH_QYXX::btn1Click() { close(); }

QString TFrmXTWH_QYXX::EditText(const QString &name) const
{
    // The search covers nested children too; an unknown name gives an empty string, the same as an
    // empty edit.
    const QLineEdit *edit = findChild<QLineEdit *>(name);
    return edit ? edit->text() : QString();
}

void TFrmXTWH_QYXX::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Half the dialog's own size is subtracted from the owner's centre: at width 395 and a centre
    // x of 700, the left edge lands at 503. Without a parent the position is left alone.
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    FormShow();
}
