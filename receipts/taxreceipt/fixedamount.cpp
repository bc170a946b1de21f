/*
 * Recognises payers whose tax is assessed as a fixed amount and loads their open collection
 * records into the receipt window. LoadFixedAmountLines locks the grid and period, counts the
 * pending batches, lets the user pick one if there are several, and replaces the window's lines.
 * Each line keeps the key of its source record, which saving needs to mark that record.
 */
#include "fixedamount.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>

#include "ui_tfrmspkj_spkjke.h"

#include "datamodule.h"
#include "messages.h"
#include "publicfunctions.h"
#include "tfrmselectderecord.h"
#include "tfrmspkj_spkjke.h"

bool IsFixedAmountPayer(const QString &NSRSBH)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString sql = QStringLiteral("SELECT DEQYBJ from BDC_SWDJZB where NSRSBH = :NSRSBH");
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("NSRSBH"), NSRSBH);
    if (OpenSql(q, sql) <= 0)
        return false;
    // One id can have several registration rows; a single row marked "1" is enough.
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(QStringLiteral("DEQYBJ")).AsString().trimmed() == QLatin1String("1"))
            return true;
    return false;
}

TaxLine TaxLineOfRow(TMySQLQuery &q)
{
    auto f = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
    TaxLine l;
    // XH must remain the record's own line number, since saving uses it to find the record again.
    l.XH = l.ZSXH = f("XH").trimmed();
    l.SZBM = f("SZBM");
    l.SZMC = f("SZMC");
    l.SMBM = f("SMBM");
    l.SMMC = f("SMMC");
    l.YSJCBM = f("YSJCBM");
    l.YSSR = Money::parseOrZero(f("YSSR"));
    l.SL = Rate::parse(f("SL"));
    l.KJS = Money::parseOrZero(f("KJS"));
    l.YZSJ = Money::parseOrZero(f("YZSJ"));
    return l;
}

void LoadFixedAmountLines(TfrmSPKJ_SPKJke &form)
{
    Ui::TfrmSPKJ_SPKJke *ui = form.ui;
    // The bureau's assessment is what is paid: no editing, no other period.
    ui->dgeWare->setEnabled(false);
    ui->dtpSKSSSQ_Begin->setEnabled(false);
    ui->dtpSKSSSQ_End->setEnabled(false);
    form.DE_CZRQ.clear();
    form.DE_QYNM.clear();
    form.DE_SBH.clear();

    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // RKRQ 99991231 marks a record as still open. A batch is one CZRQ and QYNM pair, so records
    // that differ just in SBH count as one batch.
    QString sql = QStringLiteral("select count(distinct CZRQ, QYNM) as N from BDC_ZSQK where RKRQ = 99991231 and QYNM = :DYQYNM");
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("DYQYNM"), form.DYQYNM);
    if (OpenSql(q, sql) <= 0)
        return;
    // A count query returns a row even when nothing is pending; N is then 0 and the line query
    // below reports it.
    const int batches = q.FieldByName(QStringLiteral("N")).AsInteger();
    if (batches >= 1)
        ui->cbb_ZSHDLX->setEnabled(false);
    // The inner select pairs an active item with its parent, leaving out entries that are their
    // own parent. The left join keeps records without such a match, with empty names.
    sql = QStringLiteral(
        "select distinct a.*, g.sz as SZMC, g.pmbm as SMBM, g.pm as SMMC from BDC_ZSQK a left join (select a.zspm as pm, "
        "b.zspm as sz, a.ZSPMBM as pmbm, b.ZSPMBM as szbm from BM_ZSPM a, BM_ZSPM b where a.QYBJ = 1 and b.QYBJ = 1 and "
        "a.szbm = b.ZSPMBM and a.szbm <> a.ZSPMBM) g on a.ZSPMBM = g.pmbm where a.RKRQ = 99991231 and a.QYNM = :DYQYNM");
    if (batches > 1) {
        QString CZRQ, QYNM, SBH;
        if (!SelectFixedAmountBatch(CZRQ, QYNM, SBH, form.DYQYNM))
            return;
        form.DE_CZRQ = CZRQ;
        form.DE_QYNM = QYNM;
        form.DE_SBH = SBH;
        sql += QStringLiteral(" and a.CZRQ = :CZRQ and a.QYNM = :BATCHQYNM");
    }
    sql += QStringLiteral(" order by a.CZRQ, a.SBH, a.XH");
    q.Close();
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("DYQYNM"), form.DYQYNM);
    // Bound under the same condition that added the two placeholders to the SQL.
    if (batches > 1) {
        q.SetParam(QStringLiteral("CZRQ"), form.DE_CZRQ.toLongLong());
        q.SetParam(QStringLiteral("BATCHQYNM"), form.DE_QYNM);
    }
    if (OpenSql(q, sql) <= 0) {
        ShowInfo(QStringLiteral("当前选择的定额税用户没有未开票的定额税信息！"));
        return;
    }
    QList<TaxLine> lines;
    for (q.First(); !q.Eof(); q.Next()) {
        TaxLine l = TaxLineOfRow(q);
        l.recordCZRQ = q.FieldByName(QStringLiteral("CZRQ")).AsString().trimmed();
        l.recordQYNM = q.FieldByName(QStringLiteral("QYNM")).AsString();
        l.recordSBH = q.FieldByName(QStringLiteral("SBH")).AsString().trimmed();
        // The window has one period, taken from the first record in CZRQ, SBH, XH order.
        if (lines.isEmpty()) {
            ui->dtpSKSSSQ_Begin->setDate(IntToDate(q.FieldByName(QStringLiteral("SSQSRQ")).AsInteger()));
            ui->dtpSKSSSQ_End->setDate(IntToDate(q.FieldByName(QStringLiteral("SSZZRQ")).AsInteger()));
        }
        lines.append(l);
    }
    form.Lines.lines() = lines;
    form.ShowLines();
}
