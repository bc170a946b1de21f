#pragma once

#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "datamodule.h"
#include "globals.h"
#include "ledgersforms.h"
#include "paperinvoiceform.h"
#include "partylists.h"
#include "sysparams.h"
#include "testdatabase.h"

// What the tests of both paper invoice forms share: the program on a private
// database holding the own unit, one invoice kind with its code and a
// received run of numbers 100-199, and two registered persons; a form opened
// in a mode; the header of a new invoice.
class TPaperFormTest {
protected:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QString today_;

    // False when the database is not there (db_->error() says why).
    bool startProgram(const QString &kind, const QString &kindName, const QString &code)
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        if (!db_->ok())
            return false;
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        if (!ConnectAllServers())
            return false;
        RegisterLedgersForms();
        OperatorId = QStringLiteral("7");
        today_ = db_->value(QStringLiteral("select date_format(now(), '%Y%m%d')"));
        if (!SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")))
            return false;
        db_->exec(QStringLiteral(
                      "delete from BDC_SWDJZB; delete from BM_PJBM; delete from BM_PZZGB; delete from BDC_LSFPLY;"
                      "delete from BDC_ZRRXXB;"
                      "insert into BDC_SWDJZB (QYNM, QYID, NSRSBH, QYMC, MZHBJ) values (1, 'ID1', 'OWN1', '本单位', 5);"
                      "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, %1, '%2', 1);"
                      "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, %1, 1, '甲', '%3', 1);"
                      "insert into BDC_LSFPLY (GUID, FPBM, ZGBM, QSHM, ZZHM) values ('G1', %1, 1, 100, 199);"
                      "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ) values "
                      "('张三', 1, '110', 1, 1, 1, 1), ('李四', 1, '120', 1, 1, 1, 1);")
                      .arg(kind, kindName, code));
        return true;
    }

    // A form of the kind shown in a mode; a real-estate form also takes the
    // invoice's supplementary mark.
    template <class Form>
    static Form *showForm(Form *&global, bool entry, bool modify, const QString &fphm, const QString &fpbm,
                          const QString &zgbm, int mark = 0)
    {
        global = new Form;
        global->InvoiceNo = fphm;
        global->InvoiceKind = fpbm;
        global->InvoiceSeries = zgbm;
        global->EntryMode = entry;
        global->ModifyMode = modify;
        if constexpr (requires(Form *f) { f->SupplementaryMark; })
            global->SupplementaryMark = mark;
        global->show();
        return global;
    }
    static void close(QWidget *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static Tkjlist person(const QString &name, const QString &number, const QString &share)
    {
        Tkjlist p;
        p.ZJLXBM = 1;
        p.ZJH = number;
        p.Name = name;
        p.Share = Rate::parse(share);
        return p;
    }
    // The header of a new self-issued invoice of today: the kind from its
    // list, the first code, the number.
    void newHeader(TPaperInvoiceForm *form, const QString &kindResult, const QString &number)
    {
        form->KindChosen(kindResult);
        static_cast<QComboBox *>(form->Control("cbbfpdm"))->setCurrentIndex(0);
        static_cast<QLineEdit *>(form->Control("edtFPHM"))->setText(number);
        static_cast<QComboBox *>(form->Control("cbbkpbj"))->setCurrentIndex(1);
        static_cast<QDateEdit *>(form->Control("dtpkprq"))->setDate(QDate::fromString(today_, "yyyyMMdd"));
    }
    // Both payers of a new invoice, at half each, in the payer boxes.
    static void twoPersonPayers(TPaperInvoiceForm *form)
    {
        PayerList = {person(QStringLiteral("张三"), QStringLiteral("110"), QStringLiteral("50")),
                     person(QStringLiteral("李四"), QStringLiteral("120"), QStringLiteral("50"))};
        form->ShowParties(true);
    }
};
