/*
 * Lets the operator pick a print style and, if asked, stores it as the assignment for one form
 * kind and series. SelectPrintStyle sets the codes and the form name before exec, because FormShow
 * reads the name when the dialog appears. The save button checks the choice, asks for confirmation
 * and calls SaveStyleAssignment; the dialog closes as accepted only when that succeeds.
 */
#include "tfrmpzedit.h"

#include "ui_tfrmpzedit.h"

#include <QApplication>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"

TfrmPZEdit::TfrmPZEdit(QWidget *parent) : QDialog(parent)
{
    ui = new Ui::TfrmPZEdit;
    ui->setupUi(this);
    edtPZ = ui->edtPZ;
    cbDYYS = ui->cbDYYS;
    btnSave = ui->btnSave;
    Button2 = ui->Button2;
    setFixedSize(size());
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmPZEdit::btnSaveClick);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmPZEdit::Button2Click);
}

TfrmPZEdit::~TfrmPZEdit()
{
    delete ui;
}

void TfrmPZEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPZEdit::FormShow()
{
    ui->edtPZ->setText(FormName);
    Codes.clear();
    ui->cbDYYS->clear();
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    if (OpenSql(query, QStringLiteral("Select DYSYBM,DYSY From BM_DYSY")) <= 0)
        return;
    for (query.First(); !query.Eof(); query.Next()) {
        Codes << query.FieldByName(QStringLiteral("DYSYBM")).AsString().trimmed();
        ui->cbDYYS->addItem(query.FieldByName(QStringLiteral("DYSY")).AsString().trimmed());
    }
    // Undoes Qt's automatic selection of the first entry, so a style has to be picked
    // deliberately.
    ui->cbDYYS->setCurrentIndex(-1);
}

bool TfrmPZEdit::CheckStyleChosen()
{
    if (ui->cbDYYS->currentText().trimmed().isEmpty() || ui->cbDYYS->currentIndex() < 0) {
        ShowSysWarning(QStringLiteral("请选择打印样式！"));
        ui->cbDYYS->setFocus();
        return false;
    }
    return true;
}

void TfrmPZEdit::btnSaveClick()
{
    if (!CheckStyleChosen())
        return;
    if (AskYesNo(QStringLiteral("确认要保存吗？")) != IDYES)
        return;
    if (SaveStyleAssignment())
        accept();
}

void TfrmPZEdit::Button2Click()
{
    reject();
}

bool TfrmPZEdit::SaveStyleAssignment()
{
    const int at = ui->cbDYYS->currentIndex();
    const QString code = Codes.value(at);
    ChosenCode = code;
    ChosenName = ui->cbDYYS->currentText().trimmed();
    // The choice is already in ChosenCode and ChosenName, so a one-time choice succeeds here
    // without touching the database.
    if (!SaveAssignment)
        return true;
    try {
        TMySQLQuery query(&DM->mysqlsrvrTotal);
        // Run after each SetSQL, so the lookup and the write use the same values. The lookup names
        // four of them; the update and the insert name all five.
        auto bind = [&] {
            query.SetParam(QStringLiteral("CZYBM"), OperatorId);
            query.SetParam(QStringLiteral("PJLXBM"), PJLXBM);
            query.SetParam(QStringLiteral("PJBM"), PJBM);
            query.SetParam(QStringLiteral("PJZGBM"), PJZGBM);
            query.SetParam(QStringLiteral("DYSYBM"), code);
        };
        query.SetSQL(QStringLiteral("Select * from  BM_CZYDYGSDYB where CZYBM = :CZYBM and PJLXBM = :PJLXBM "
                                    "and PJBM   = :PJBM and PJZGBM = :PJZGBM"));
        bind();
        query.Open();
        // An existing row for this operator, kind, series and type is changed and its QYBJ set to
        // 1; otherwise one is inserted. Choosing again thus replaces the earlier style instead of
        // adding a second row.
        if (!query.IsEmpty())
            query.SetSQL(QStringLiteral(" Update BM_CZYDYGSDYB Set DYSYBM=:DYSYBM  , QYBJ = 1  Where PJBM= :PJBM "
                                        "and PJZGBM = :PJZGBM and PJLXBM = :PJLXBM and CZYBM =  :CZYBM"));
        else
            query.SetSQL(QStringLiteral(" insert into BM_CZYDYGSDYB(CZYBM,PJLXBM,PJBM,PJZGBM,DYSYBM,QYBJ)  "
                                        "Values( :CZYBM, :PJLXBM, :PJBM, :PJZGBM, :DYSYBM, 1)"));
        bind();
        query.ExecSQL();
        return true;
    } catch (const DbError &e) {
        // Returning false keeps the dialog open, so the operator can retry or cancel.
        ShowSysWarning(QStringLiteral("保存数据失败：\n") + e.Message());
        return false;
    }
}

bool SelectPrintStyle(const QString &PJBM, const QString &formName, const QString &PJZGBM, const QString &PJLXBM,
                      QString &DYSYBM, bool save)
{
    TfrmPZEdit dialog(QApplication::activeWindow());
    dialog.SaveAssignment = save;
    dialog.PJBM = PJBM;
    dialog.PJZGBM = PJZGBM;
    dialog.PJLXBM = PJLXBM;
    dialog.FormName = formName;
    dialog.ChosenCode.clear();
    dialog.ChosenName.clear();
    // DYSYBM is left untouched on a cancel. ChosenCode alone would not tell, as a failed save
    // followed by a cancel leaves it filled.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    DYSYBM = dialog.ChosenCode;
    return true;
}
