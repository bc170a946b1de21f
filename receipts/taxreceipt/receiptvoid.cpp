/*
 * Changes the state of saved tax receipts: voids one, makes a void one valid again, or voids one
 * and issues its lines on the next number. LoadReceiptByNumber fills the form with a receipt;
 * VoidReceipt and CancelVoidReceipt then act on the number, kind and series held there, each
 * inside inTransaction. VoidAndReprint instead hands its check and void to SaveReceiptRun as
 * callbacks, so they belong to saving the new receipt. The state lives in two tables, BDC_KP and
 * BDC_KJBGB, which setReceiptState updates as a pair. The window reaches these functions through
 * the hooks that RegisterReceiptVoiding sets.
 */
#include "receiptvoid.h"

#include <QApplication>
#include <QDebug>
#include <QLineEdit>
#include <QTableWidget>
#include <stdexcept>

#include "ui_tfrmspkj_spkjke.h"

#include "datamodule.h"
#include "fixedamount.h"
#include "formstock.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "receiptissue.h"
#include "receiptprint.h"
#include "tfrmpopup.h"
#include "tfrmspkj_spkjke.h"

namespace {

const QString kReprintFailed = QStringLiteral("无法更新数据库，作废重打操作不成功。请重试！");
const QString kNoReceipt = QStringLiteral("当前税票号码不存在！");
// Written as the void date when a void is cancelled, in the same yyyyMMdd integer form as a real
// one.
constexpr int kOpenDate = 99991231;

using Params = std::initializer_list<std::pair<const char *, QVariant>>;

// Closes the query before giving it new SQL, because callers send several statements through one
// object. Nothing runs here: exec or the caller's Open does that.
void bind(TMySQLQuery &q, const QString &sql, Params params)
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(QLatin1String(p.first), p.second);
}

quint64 exec(TMySQLQuery &q, const QString &sql, Params params)
{
    bind(q, sql, params);
    q.ExecSQL();
    return q.RowsAffected();
}

// Dates of a void come from the workstation's clock.
int todayOfWorkstation() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt(); }

// Sets the state of every row of one receipt: BDC_KP then BDC_KJBGB.
quint64 setReceiptState(TMySQLQuery &q, qint64 number, int PJBM, int ZGBM, int ZT, int date)
{
    // The operator is written on a cancel as well as on a void, so both tables name whoever
    // changed the state last.
    const qint64 op = OperatorId.toLongLong();
    // Only this count is returned, so a receipt counts as found by its BDC_KP rows; the count of
    // the second update is not looked at.
    const quint64 changed =
        exec(q, QStringLiteral("update BDC_KP set KPZFRQ = :DATE, SPZFR = :OP, ZT = :ZT where SPH = :SPH and PZBM = :PJBM "
                               "and ZGBM = :ZGBM"),
             {{"DATE", date}, {"OP", op}, {"ZT", ZT}, {"SPH", number}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
    // A failure here leaves BDC_KP changed and BDC_KJBGB not, which the caller's rollback has to
    // undo.
    if (ReceiptVoidStepHook())
        ReceiptVoidStepHook()();
    exec(q, QStringLiteral("update BDC_KJBGB set CZRQ_ZF = :DATE, CZYBM_ZFR = :OP, ZT = :ZT where SPH = :SPH and "
                           "PZBM = :PJBM and ZGBM = :ZGBM"),
         {{"DATE", date}, {"OP", op}, {"ZT", ZT}, {"SPH", number}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
    return changed;
}

// Exactly one of btnOK and Bt_QXZF is left enabled: a valid receipt can be voided, a void one can
// only be restored.
void showVoidState(Ui::TfrmSPKJ_SPKJke *ui, bool isVoid)
{
    ui->lbl_ZFXX->setVisible(isVoid);
    ui->btnOK->setEnabled(!isVoid);
    ui->Bt_QXZF->setVisible(isVoid);
    ui->Bt_QXZF->setEnabled(isVoid);
}

// Runs work in one transaction on the main connection; a refusal it returns
// rolls back and is shown; true when committed. A database error rolls back
// (making the connection again if it died), is logged as kind logKind and shown.
bool inTransaction(TfrmSPKJ_SPKJke &form, int logKind, const std::function<QString(TMySQLQuery &)> &work)
{
    // The begin, the work and the commit all go through this one query; a statement that work sent
    // over another connection would stand outside the transaction.
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    try {
        ExecReceiptSql(q, QStringLiteral("begin;"), false);
        const QString refusal = work(q);
        if (!refusal.isEmpty()) {
            // A refusal also has to end the transaction, since the checks lock rows with "for
            // update" and those locks last until commit or rollback.
            ExecReceiptSql(q, QStringLiteral("rollback;"), false);
            ShowInfo(refusal);
            return false;
        }
        ExecReceiptSql(q, QStringLiteral("commit;"), false);
        return true;
    } catch (const DbError &e) {
        // DbError has its own handler ahead of the general one so that the message can be built by
        // SqlErrorText. In both, the rollback comes before the logging and the message, so no lock
        // is held while the user reads.
        RollBackReceiptWork(q);
        LogReceiptFailure(form, logKind);
        ShowError(SqlErrorText(e));
    } catch (const std::exception &e) {
        RollBackReceiptWork(q);
        LogReceiptFailure(form, logKind);
        ShowError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

}  // namespace

std::function<void()> &ReceiptVoidStepHook()
{
    // A function-local static returned by reference lets a caller assign the hook. It starts
    // empty, and calling an empty std::function throws, so setReceiptState tests it first.
    static std::function<void()> hook;
    return hook;
}

// Runs the checks from the receipt's own rows first and the invoice lookup last, returning the
// first reason that applies. The locks it takes last only as long as the caller's transaction, so
// the void must follow in that same transaction.
QString VoidRefusal(TMySQLQuery &q, qint64 number, int PJBM, int ZGBM)
{
    bind(q, QStringLiteral("select ZT, CSBJ, HZBJ from BDC_KP where SPH = :SPH and PZBM = :PJBM and ZGBM = :ZGBM "
                           "order by KPXH for update"),
         {{"SPH", number}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
    q.Open();
    if (q.IsEmpty())
        return kNoReceipt;
    // Only the first row by KPXH is examined. That is enough for ZT because setReceiptState gives
    // every row of a receipt the same state.
    if (q.FieldByName(QStringLiteral("ZT")).AsInteger() == 1)
        return QStringLiteral("税票已经作废，不允许重复作废！");
    if (q.FieldByName(QStringLiteral("CSBJ")).AsInteger() == 1)
        return QStringLiteral("税票已经上传成功，不允许作废！");
    // The summary payment document already counts this receipt's tax.
    if (q.FieldByName(QStringLiteral("HZBJ")).AsInteger() == 1)
        return QStringLiteral("该税票已经汇总到缴款书了！");
    // Goes from the receipt through its collection record (ZS_BDC_FXMNSMX) to invoices in
    // FP_BDC_ZB. One invoice whose ZFBJ is not 1 blocks the void; invoices with ZFBJ 1 do not
    // count.
    bind(q, QStringLiteral("select 1 from BDC_KP a join ZS_BDC_FXMNSMX c on c.CZRQ_ZS = a.CZRQ and c.QYNM_ZS = a.QYNM and "
                           "c.SBH_ZS = a.SBH where a.SPH = :SPH and a.PZBM = :PJBM and a.ZGBM = :ZGBM and exists(select 1 "
                           "from FP_BDC_ZB d where d.CZRQ = c.CZRQ and d.CZYBM = c.CZYBM and d.SBH = c.SBH and d.ZFBJ <> 1) "
                           "limit 1"),
         {{"SPH", number}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
    q.Open();
    if (!q.IsEmpty())
        return QStringLiteral("此税票已经开具相应发票，不允许作废！");
    return QString();
}

bool VoidReceiptRows(TMySQLQuery &q, qint64 number, int PJBM, int ZGBM)
{
    return setReceiptState(q, number, PJBM, ZGBM, 1, todayOfWorkstation()) > 0;
}

void VoidReceipt(TfrmSPKJ_SPKJke &form)
{
    Ui::TfrmSPKJ_SPKJke *ui = form.ui;
    bool ok = false;
    // An empty or non-numeric number stops here, before a transaction is opened.
    const qint64 number = form.SPH.trimmed().toLongLong(&ok);
    if (!ok) {
        ShowInfo(kNoReceipt);
        return;
    }
    const int PJBM = form.PJBM.toInt(), ZGBM = form.ZGBM.toInt();
    // The lambda's result decides the outcome: an empty text commits the void, any other text
    // rolls back and is shown. The row count can be ignored because VoidRefusal has just found and
    // locked the rows. The 3 is the kind under which a failure is logged; a cancel uses 5 and a
    // void with reprint 4.
    const bool voided = inTransaction(form, 3, [&](TMySQLQuery &q) {
        const QString refusal = VoidRefusal(q, number, PJBM, ZGBM);
        if (refusal.isEmpty())
            VoidReceiptRows(q, number, PJBM, ZGBM);
        return refusal;
    });
    if (!voided)
        return;
    ShowInfo(QStringLiteral("税票作废成功！"));
    // The window now offers only the way back, Bt_QXZF.
    ui->btnOK->setEnabled(false);
    ui->Bt_QXZF->show();
    ui->Bt_QXZF->setEnabled(true);
}

void CancelVoidReceipt(TfrmSPKJ_SPKJke &form)
{
    bool ok = false;
    const qint64 number = form.SPH.trimmed().toLongLong(&ok);
    if (!ok) {
        ShowInfo(kNoReceipt);
        return;
    }
    const int PJBM = form.PJBM.toInt(), ZGBM = form.ZGBM.toInt();
    const bool restored = inTransaction(form, 5, [&](TMySQLQuery &q) {
        // Locks the rows as VoidRefusal does, so that the link to a replacement cannot change
        // between the check and the update.
        bind(q, QStringLiteral("select ZT, CDSPDYYSPHM from BDC_KP where SPH = :SPH and PZBM = :PJBM and ZGBM = :ZGBM "
                               "order by KPXH for update"),
             {{"SPH", number}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
        q.Open();
        if (q.IsEmpty())
            return kNoReceipt;
        // Its replacement is valid: both would be owed.
        if (q.FieldByName(QStringLiteral("CDSPDYYSPHM")).AsInteger() > 0)
            return QStringLiteral("此税票已经作废重打，不允许取消作废！");
        // State 0 makes the receipt valid, and kOpenDate overwrites the date of the void.
        setReceiptState(q, number, PJBM, ZGBM, 0, kOpenDate);
        return QString();
    });
    if (!restored)
        return;
    form.ui->btnOK->setEnabled(true);
    form.ui->Bt_QXZF->setEnabled(false);
    form.ui->lbl_ZFXX->hide();
}

void LoadReceiptByNumber(TfrmSPKJ_SPKJke &form)
{
    Ui::TfrmSPKJ_SPKJke *ui = form.ui;
    const int kindAt = ui->cbPJLX->currentIndex();
    // The current index is used to look up KindCodes, so it must lie inside that list. The
    // findText test also turns away text typed into the box that matches no item.
    if (kindAt < 0 || kindAt >= form.KindCodes.size() || ui->cbPJLX->findText(ui->cbPJLX->currentText()) < 0) {
        ShowSysWarning(QStringLiteral("请选择税票类型！"));
        ui->cbPJLX->setFocus();
        return;
    }
    bool ok = false;
    const qint64 number = ui->edtSPHM->text().trimmed().toLongLong(&ok);
    TMySQLQuery &q = DM->mysqldtsth2;
    // The series is not part of the condition, so one number may give several receipts of the same
    // kind; the popup below lets the user choose. "distinct" folds the rows of one receipt that
    // agree in these columns.
    bind(q, QStringLiteral(
                "select distinct a.PZBM, a.ZGBM, a.SPH, a.KPRQ, a.QYNM, a.CZRQ, a.CZYBM_KPY, b.PJZGMC, c.PJMC, d.NSRSBH, "
                "d.MZHBJ, d.QYID, d.DYQYNM, d.QYMC, d.DJZCLXBM, d.DZ from BDC_KP a, BM_PZZGB b, BM_PJBM c, BDC_SWDJZB d "
                "where a.ZGBM = b.PJZGBM and a.PZBM = b.PJBM and b.PJLXBM = 2 and c.PJLX = 2 and a.PZBM = c.PJBM and "
                "a.QYNM = d.QYNM and a.SPH = :SPH and a.PZBM = :PJBM"),
         {{"SPH", number}, {"PJBM", form.KindCodes.at(kindAt).toLongLong()}});
    // A number that does not parse was bound as 0, but the ok test comes first and keeps that
    // query from being opened.
    if (!ok || OpenSql(q, q.SQL()) <= 0) {
        ShowInfo(QStringLiteral("没有该税票！"));
        return;
    }
    std::array<QString, 3> values;
    // The fields are read from q afterwards and not from values, so this relies on the popup
    // leaving q on the chosen row.
    if (!frmPopup->SelectThree(ui->edtSPHM, q, {QStringLiteral("SPH"), QStringLiteral("PJZGMC"), QStringLiteral("PJMC")},
                               {QStringLiteral("税票号码"), QStringLiteral("字轨"), QStringLiteral("税票名称")}, {64, 100, 100},
                               values))
        return;
    try {
        auto f = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
        form.PJBM = f("PZBM").trimmed();
        form.ZGBM = f("ZGBM").trimmed();
        form.PJZGMC = f("PJZGMC");
        const QString SPH = f("SPH").trimmed();
        const qint64 PJBM = form.PJBM.toLongLong(), ZGBM = form.ZGBM.toLongLong(), sph = SPH.toLongLong();
        form.QYNM = f("QYNM");
        form.DYQYNM = f("DYQYNM");
        form.MZHBJ = f("MZHBJ").trimmed();
        const QString NSRSBH = f("NSRSBH");
        const QString KPRQ = f("KPRQ").trimmed();
        QString name = f("QYMC"), address = f("DZ");
        ui->edtSPHM->setText(SPH);
        form.SPH = SPH;
        ui->cbNSRSBH->setEditText(NSRSBH);
        ui->edtNSRDM->setText(NSRSBH);
        TMySQLQuery r(&DM->mysqlsrvrSelect);
        // For these payers the name and address come from the record of this collection, taken
        // from the row with the highest KPXH. When there is none, the registered name and address
        // read above remain.
        if (form.MZHBJ == QLatin1String("1")) {
            bind(r, QStringLiteral("select m.NSHMC, m.NSHDZ from BDC_KP a join BDC_ZSQK_MZ m on m.CZRQ = a.CZRQ and m.QYNM = "
                                   "a.QYNM and m.SBH = a.SBH and m.CZYBM = a.CZYBM_KPY where a.SPH = :SPH and a.PZBM = :PJBM "
                                   "and a.ZGBM = :ZGBM order by a.KPXH desc limit 1"),
                 {{"SPH", sph}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
            if (OpenSql(r, r.SQL()) > 0) {
                name = r.FieldByName(QStringLiteral("NSHMC")).AsString();
                address = r.FieldByName(QStringLiteral("NSHDZ")).AsString();
            }
        }
        ui->edtNSRMC->setText(name);
        ui->edtNSR_DZ->setText(address);
        ui->edt_Date->setText(KPRQ);
        bind(r, QStringLiteral("select b.ZCLX from BDC_SWDJZB a, BM_QYZCLX b where a.DJZCLXBM = b.ZCLXBM and a.QYNM = :QYNM"),
             {{"QYNM", form.QYNM}});
        ui->edt_ZCLX->setText(OpenSql(r, r.SQL()) > 0 ? r.FieldByName(QStringLiteral("ZCLX")).AsString() : QString());

        bind(r, QStringLiteral("select ZT from BDC_KP where SPH = :SPH and PZBM = :PJBM and ZGBM = :ZGBM order by KPXH"),
             {{"SPH", sph}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
        OpenSql(r, r.SQL());
        // Set before the lines are loaded, so the buttons match the receipt's state even if no
        // lines are found below.
        showVoidState(ui, !r.IsEmpty() && r.FieldByName(QStringLiteral("ZT")).AsInteger() == 1);

        // Both queries return the same column names, so TaxLineOfRow can read either result. This
        // one takes the lines from the collection records in BDC_ZSQK.
        const QString collection = QStringLiteral(
            "select b.XH, b.SZBM, c.ZSPM as SZMC, b.ZSPMBM as SMBM, d.ZSPM as SMMC, b.YSJCBM, b.YSSR, b.SL, b.KJS, b.YZSJ, "
            "b.SSQSRQ, b.SSZZRQ, b.DZ from BDC_ZSQK b join BDC_KP a on a.CZRQ = b.CZRQ and a.QYNM = b.QYNM and a.SBH = "
            "b.SBH and a.XH = b.XH left join BM_ZSPM d on d.ZSPMBM = b.ZSPMBM left join BM_ZSPM c on c.ZSPMBM = b.SZBM "
            "where a.SPH = :SPH and a.PZBM = :PJBM and a.ZGBM = :ZGBM order by a.KPXH");
        // Takes the lines from BDC_KJBGB. The tax kind is derived from the levy item by clearing
        // its last four digits, so an item 30020 gives floor(3.002) * 10000 = 30000. DZ is a blank
        // constant because only the other query has an address.
        const QString contract = QStringLiteral(
            "select a.XH, floor(a.ZSPMBM / 10000) * 10000 as SZBM, c.ZSPM as SZMC, a.ZSPMBM as SMBM, d.ZSPM as SMMC, "
            "a.YSJCBM, a.YSSR, a.SL, a.KJS, a.YZSJ, a.SSQSRQ, a.SSZZRQ, '' as DZ from BDC_KJBGB a join BDC_KP k on k.SPH = "
            "a.SPH and k.PZBM = a.PZBM and k.ZGBM = a.ZGBM and k.XH = a.XH left join BM_ZSPM d on d.ZSPMBM = a.ZSPMBM "
            "left join BM_ZSPM c on c.ZSPMBM = floor(a.ZSPMBM / 10000) * 10000 where a.SPH = :SPH and a.PZBM = :PJBM and "
            "a.ZGBM = :ZGBM order by a.XH");
        // Role "0" tries the collection records and falls back to BDC_KJBGB; any other role reads
        // BDC_KJBGB alone. fromCollection stays false after a fallback, which keeps the blank DZ
        // from being considered.
        const bool collectionFirst = UnitRoleKind == QLatin1String("0");
        auto open = [&](const QString &sql) {
            bind(r, sql, {{"SPH", sph}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
            return OpenSql(r, sql) > 0;
        };
        bool found = open(collectionFirst ? collection : contract);
        const bool fromCollection = found && collectionFirst;
        if (!found && collectionFirst)
            found = open(contract);
        if (!found) {
            ShowInfo(QStringLiteral("此税票号码不存在！"));
            return;
        }
        QList<TaxLine> lines;
        for (r.First(); !r.Eof(); r.Next()) {
            // The window has one tax period and one address, so they are taken from the first line
            // only.
            if (lines.isEmpty()) {
                if (fromCollection && !r.FieldByName(QStringLiteral("DZ")).AsString().trimmed().isEmpty())
                    ui->edtNSR_DZ->setText(r.FieldByName(QStringLiteral("DZ")).AsString());
                ui->dtpSKSSSQ_Begin->setDate(IntToDate(r.FieldByName(QStringLiteral("SSQSRQ")).AsInteger()));
                ui->dtpSKSSSQ_End->setDate(IntToDate(r.FieldByName(QStringLiteral("SSZZRQ")).AsInteger()));
            }
            lines.append(TaxLineOfRow(r));
        }
        // The list is replaced only after every row has been read, so an exception in the loop
        // leaves the previous lines in place.
        form.Lines.lines() = lines;
        form.ShowLines();
    } catch (const std::exception &e) {
        // What was loaded stays; the receipt cannot be shown whole.
        qWarning() << "receipt load:" << e.what();
    }
}

// Works in three stages: find the issued paper and a new number, save the new receipt while
// voiding the old one, then print. Every exit before the save leaves the database unchanged by
// this function, and once the boxes show the new number a failed or declined run puts the old
// texts back.
void VoidAndReprint(TfrmSPKJ_SPKJke &form)
{
    Ui::TfrmSPKJ_SPKJke *ui = form.ui;
    if (IsFixedAmountPayer(ui->cbNSRSBH->currentText().trimmed())) {
        ShowWarning(QStringLiteral("定额税用户不允许作废重打！"));
        return;
    }
    const int kindAt = ui->cbPJLX->currentIndex();
    if (kindAt < 0 || kindAt >= form.KindCodes.size()) {
        ShowWarning(QStringLiteral("请选择有效的税票类型！"));
        ui->cbPJLX->setFocus();
        return;
    }
    form.PJBM = form.KindCodes.at(kindAt);
    if (form.Mode == 2)
        return;
    const QString oldText = ui->edtSPHM->text().trimmed();
    const qint64 oldNumber = oldText.toLongLong();
    // Only a receipt this window issued can be put on paper again.
    int paperAt = -1;
    // The loop does not stop at a match, so the last paper with this number wins. Vouchers are
    // skipped because they may carry the same number as a receipt.
    for (int i = 0; i < form.IssuedPapers.size(); ++i)
        if (form.IssuedPapers.at(i).number == oldNumber && !form.IssuedPapers.at(i).voucher)
            paperAt = i;
    if (paperAt < 0)
        return;
    // A copy, because form.IssuedPapers is replaced after the save.
    const ReceiptPaper old = form.IssuedPapers.at(paperAt);
    const int PJBM = old.PJBM.toInt(), ZGBM = old.ZGBM.toInt();
    const qint64 newNumber = GetIssuerFirstReceiptNo(QString(), PJBM, ZGBM);
    if (newNumber <= 0) {
        ShowWarning(QStringLiteral("您没有可用的税票号码！"));
        return;
    }
    const QString oldDate = ui->edt_Date->text();
    // The boxes show the new number and date while the user is asked, so each way out before a
    // successful save has to call this.
    auto restore = [&] {
        ui->edtSPHM->setText(oldText);
        ui->edt_Date->setText(oldDate);
    };
    ui->edtSPHM->setText(QString::number(newNumber));
    ui->edt_Date->setText(TfrmSPKJ_SPKJke::ReceiptServerTimeText(1));
    const QString kindName = ui->cbPJLX->currentText();
    if (!ConfirmOkCancel(QStringLiteral("系统将作废税票号[%1]的税票，打印新税票。请确认！").arg(oldNumber)
                         + QStringLiteral("\r票据：") + kindName + QStringLiteral("\r字轨：") + form.PJZGMC
                         + QStringLiteral("\r税票号码：%1").arg(newNumber))) {
        restore();
        return;
    }
    // Nothing is written unless it can go on paper.
    QString style;
    if (!FindReceiptStyle(old.PJBM, old.ZGBM, kindName, false, style)) {
        restore();
        return;
    }

    ReceiptRun run;
    run.mode = form.Mode;
    run.kind = kTaxReceipt;
    run.firstNumber = newNumber;
    // The header data comes from the old paper, but its number and lines are cleared: the number
    // is given by firstNumber and the lines by pages. The single page holds the old lines, so the
    // content is the same.
    run.header = old;
    run.header.number = 0;
    run.header.lines.clear();
    run.QYNM = form.QYNM;
    run.DJZCLXBM = form.DJZCLXBM;
    run.CZFPBM = form.CZFPBM;
    run.FBGCNM = form.FBGCNM;
    run.ZBGCNM = form.ZBGCNM;
    run.dateBox = ui->edt_Date->text().trimmed().toInt();
    run.walkIn = form.RegisteredPayer == 0;
    run.ZJLXBM = form.ZJLXBM;
    run.ZJH = form.ZJH;
    run.pages = {old.lines};
    QString refusal;
    // The check is repeated at saving time, when the rows are locked, since the receipt may have
    // been uploaded or voided at another workstation meanwhile. Throwing makes the save fail; the
    // reason travels in refusal, captured by reference, for the message afterwards.
    run.beforeSave = [&](TMySQLQuery &q) {
        refusal = VoidRefusal(q, oldNumber, PJBM, ZGBM);
        if (!refusal.isEmpty())
            throw std::runtime_error("receipt cannot be voided");
        VoidReceiptRows(q, oldNumber, PJBM, ZGBM);
    };
    // Stores the new number, kind and series in the old receipt's rows. CancelVoidReceipt refuses
    // a receipt carrying this link, which keeps the old and new ones from both being valid.
    run.afterSave = [&](TMySQLQuery &q, const QList<ReceiptPaper> &) {
        exec(q, QStringLiteral("update BDC_KP set CDSPDYYSPHM = :NEW, CDSPDYPZBM = :PJBM, CDSPDYZGBM = :ZGBM, ZT = 1 where "
                               "SPH = :OLD and PZBM = :PJBM and ZGBM = :ZGBM"),
             {{"NEW", newNumber}, {"PJBM", PJBM}, {"ZGBM", ZGBM}, {"OLD", oldNumber}});
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReceiptRunOutcome outcome = SaveReceiptRun(run);
    QApplication::restoreOverrideCursor();
    if (!outcome.saved) {
        LogReceiptFailure(form, 4);
        restore();
        // refusal is filled only when VoidRefusal objected; after any other failure just the
        // general message appears.
        if (!refusal.isEmpty())
            ShowWarning(refusal);
        ShowWarning(kReprintFailed);
        return;
    }

    // Relies on a saved outcome holding at least one paper.
    const ReceiptPaper paper = outcome.papers.last();
    form.IssuedPapers = outcome.papers;
    form.UnprintedPapers.clear();
    ui->edtSPHM->setText(QString::number(paper.number));
    ui->Panel1->setEnabled(false);
    ui->btnOK->setEnabled(false);
    for (QPushButton *b : {ui->btnReprint, ui->btnPrint}) {
        b->show();
        b->setEnabled(true);
    }
    // The receipt is already saved, so a printer error cannot undo it. The paper is put in
    // UnprintedPapers instead, from where the print button can take it again, and an empty outcome
    // replaces what the form showed about printing.
    try {
        form.ShowPrintOutcome(PrintReceiptPaper(style, paper));
    } catch (const std::exception &e) {
        form.ShowPrintOutcome(PrintOutcome());
        qWarning() << "receipt print failed:" << e.what();
        form.UnprintedPapers = outcome.papers;
        ShowWarning(QStringLiteral("税票已经保存，但号码为%1的税票没有打印出来，请按“打印”重新打印！").arg(paper.number));
    }
}

void RegisterReceiptVoiding()
{
    // Each assignment replaces what the hook held, so a second call only sets the same functions
    // again.
    TaxReceiptPlugins &hooks = TaxReceiptHooks();
    hooks.ShowVoidReceipt = [](TfrmSPKJ_SPKJke &form) { LoadReceiptByNumber(form); };
    hooks.Void = [](TfrmSPKJ_SPKJke &form) { VoidReceipt(form); };
    hooks.CancelVoid = [](TfrmSPKJ_SPKJke &form) { CancelVoidReceipt(form); };
    hooks.VoidAndReprint = [](TfrmSPKJ_SPKJke &form) { VoidAndReprint(form); };
    hooks.LoadFixedAmount = [](TfrmSPKJ_SPKJke &form) { LoadFixedAmountLines(form); };
}
