/*
 * Registers one enterprise from a modal dialog and passes its number, name and address to the
 * caller through shared variables. The input widgets are handled by EnterpriseFields, while this
 * class adds the selection of a walk-in account, the save and the closing question. A chosen
 * account lands in CurrentRow, which the save passes on together with the input. filling_ is
 * raised while code fills the fields, and the modified state is reset once the form is ready or
 * saved.
 */
#include "tfrmqkpqyxx.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QResizeEvent>

#include "datamodule.h"
#include "formopeners.h"
#include "dictionary.h"
#include "messages.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "selectlist.h"
#include "tfrmselect.h"
#include "ui_tfrmqkpqyxx.h"

TFrmqKPQYXX *FrmqKPQYXX = nullptr;

TFrmqKPQYXX::TFrmqKPQYXX(QWidget *parent) : RegistrationForm(parent), ui(new Ui::TFrmqKPQYXX)
{
    ui->setupUi(this);
    saveButton_ = ui->btnsave;
    askOnClose_ = true;
    setAttribute(Qt::WA_DeleteOnClose);
    fields_ = new EnterpriseFields(this);
    connect(ui->btnsave, &QPushButton::clicked, this, &TFrmqKPQYXX::btnsaveClick);
    connect(ui->btnquit, &QPushButton::clicked, this, &TFrmqKPQYXX::btnquitClick);
    connect(ui->btn5, &QPushButton::clicked, this, &TFrmqKPQYXX::btn5Click);
    // A button below the visible area, reached only with the Tab key: it
    // opens the statistics report of registered enterprises.
    auto *statistics = new QPushButton(QStringLiteral("btn1"), this);
    // resizeEvent finds the button again by this name.
    statistics->setObjectName(QStringLiteral("btn1"));
    // Push buttons in a QDialog are auto-default, so without this Enter could open the report.
    statistics->setAutoDefault(false);
    connect(statistics, &QPushButton::clicked, this, &TFrmqKPQYXX::btn1Click);
    WatchInputs(false);
    // the construction qualification alone does not count as a change
    for (QComboBox *c : {fields_->cbbkfzz, fields_->cbbkfzzpzjg, fields_->cbbjazzpzjg})
        connect(c, &QComboBox::currentIndexChanged, this, &TFrmqKPQYXX::inputChanged);
}

TFrmqKPQYXX::~TFrmqKPQYXX()
{
    if (FrmqKPQYXX == this)
        FrmqKPQYXX = nullptr;
    // ui is only the structure of pointers; the widgets themselves are destroyed with the dialog.
    delete fields_;
    delete ui;
}

// Starts with empty, editable fields, always in EditMode 1. A failure while clearing is reported,
// yet the dialog still becomes usable, and filling_ is lowered in either case.
void TFrmqKPQYXX::FormShow()
{
    filling_ = true;
    try {
        fields_->ClearFields();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    filling_ = false;
    EditMode = 1;
    fields_->SetReadOnly(false);
    setModified(false);
    ui->btnadd->setVisible(false);
    ui->btncancel->setVisible(false);
}

void TFrmqKPQYXX::resizeEvent(QResizeEvent *event)
{
    RegistrationForm<QDialog>::resizeEvent(event);
    // Keeps the button 8 pixels under the lower edge at every size: with a height of 400 it sits
    // at y 408. The null check covers a resize before the button exists.
    if (auto *statistics = findChild<QPushButton *>(QStringLiteral("btn1"), Qt::FindDirectChildrenOnly))
        statistics->move(8, height() + 8);
}

void TFrmqKPQYXX::btn1Click()
{
    QWidget *report = nullptr;
    try {
        report = RegisteredForm(QStringLiteral("TfrmTJBB"), this);
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // The method is called by name through the meta-object system, so this code needs no header of
    // the report, but ShowReport must stay invokable with a QWidget * argument.
    if (report)
        QMetaObject::invokeMethod(report, "ShowReport", Q_ARG(QWidget *, this));
}

void TFrmqKPQYXX::btn5Click()
{
    if (PickWalkInAccount(0))
        WalkInChosen(SelectParams.Result);
}

// Takes the chosen row as "|"-separated text. CurrentRow is kept beyond the display because
// btnsaveClick hands it to QuickAddEnterprise; without a selection it stays empty.
void TFrmqKPQYXX::WalkInChosen(const QString &result)
{
    CurrentRow = SplitString(result, QStringLiteral("|"));
    filling_ = true;
    try {
        fields_->ShowWalkIn(CurrentRow);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    filling_ = false;
}

// The checks run from the form to the database, and the user confirms before the first query.
void TFrmqKPQYXX::btnsaveClick()
{
    if (!CheckRequiredFields(this, ui->grp1))
        return;
    if (!fields_->CheckQualifications())
        return;
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    EnterpriseInput input = fields_->Input();
    // codes of the qualifications by their names, none when the name is unknown
    auto codeOf = [](const QString &table, const QString &nameField, const QString &name, const QString &codeField) {
        const QString code = name.trimmed().isEmpty()
                                 ? QString()
                                 : GetFieldValue(table, nameField, name.trimmed(), codeField, QStringLiteral("VARCHAR"));
        // A blank or unknown name gives an invalid QVariant, not an empty string, so the two cases
        // look the same to the insert.
        return code.isEmpty() ? QVariant() : QVariant(code);
    };
    TMySQLQuery &query = DM->mysqlqryh2;
    try {
        input.KFZZBM = codeOf(QStringLiteral("BM_BDCKFZZ"), QStringLiteral("BDCKFZZ"), fields_->cbbkfzz->currentText(),
                              QStringLiteral("BDCKFZZBM"));
        input.JAZZBM = codeOf(QStringLiteral("BM_JAZZB"), QStringLiteral("JAZZ"), fields_->cbbjazz->currentText(),
                              QStringLiteral("JAZZBM"));
        // Checked before anything is written; on a duplicate the dialog stays open with the focus
        // on the number.
        if (TaxpayerNumberExists(query, input.NSRSBH)) {
            ShowError(QStringLiteral("纳税人识别号已经存在！不允许新增！"));
            fields_->edtnsrsbh->setFocus();
            return;
        }
        QuickAddEnterprise(query, input, CurrentRow);
        // Read back so that CurrentRow holds the stored row instead of the walk-in account.
        CurrentRow = SplitString(GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("NSRSBH"), input.NSRSBH),
                                 QStringLiteral("|"));
    } catch (const DbError &e) {
        ShowError(QStringLiteral("保存数据错误！") + QLatin1Char('\r') + SqlErrorText(e));
        return;
    }
    // Set only after the insert went through and before accept(), so a caller that sees Accepted
    // finds them filled.
    AddedPartyIdNo = fields_->edtnsrsbh->text();
    AddedPartyName = fields_->edtdwmc->text();
    AddedPartyAddress = fields_->edtjydz->text();
    ShowInfo(QStringLiteral("保存成功！"));
    setModified(false);
    accept();
}

void TFrmqKPQYXX::btnquitClick()
{
    reject();
}

// The quit button and the Esc handling of QDialog both end here, so CloseQuery can keep the dialog
// open in either case.
void TFrmqKPQYXX::reject()
{
    if (CloseQuery())
        QDialog::reject();
}

bool TFrmqKPQYXX::eventFilter(QObject *watched, QEvent *event)
{
    // HandleKey decides what a key does; the two callbacks let it open the selection or move the
    // focus without knowing this class. True means that the key is used up.
    if (event->type() == QEvent::KeyPress
        && fields_->HandleKey(watched, static_cast<QKeyEvent *>(event), [this] { btn5Click(); },
                              [this] { focusNextChild(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool OpenQuickEnterpriseRegistration(QWidget *owner)
{
    // An instance that still exists is reused. The destructor resets the pointer, so a call after
    // closing creates a new dialog.
    if (!FrmqKPQYXX)
        FrmqKPQYXX = new TFrmqKPQYXX(owner);
    return ExecCentredOn(FrmqKPQYXX, owner);
}
