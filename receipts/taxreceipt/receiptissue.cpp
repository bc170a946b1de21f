/*
 * Turns the lines of the receipt window into saved and printed papers. IssueReceipts checks the
 * window, splits the lines into pages, asks for confirmation and finds a print style before
 * SaveReceiptRun writes the pages in one transaction. Printing starts after the commit, so a
 * printer failure leaves saved papers to be printed again. A payment voucher is saved open;
 * LoadPaymentVoucher can bring it back, and CheckReceiptNumber then turns the next issue into the
 * receipt of that voucher. The window's ReceiptIssueKind and HM_JKD carry this state between the
 * steps.
 */
#include "receiptissue.h"

#include <climits>

#include <QApplication>
#include <QDebug>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "ui_tfrmspkj_spkjke.h"

#include "datamodule.h"
#include "formstock.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "receiptprint.h"
#include "servertime.h"
#include "tfrmspkj_spkjke.h"

namespace {

const QString kFailed = QStringLiteral("无法保存税票，税票填开操作不成功。请重试！");
const QString kNoVoucher = QStringLiteral("没有此缴款单号码或者此缴款单已经开票！");
// A date that means "not yet": a collection record with this RKRQ is still open, and the updates
// below match on it so that a record is not receipted twice.
constexpr int kOpenDate = 99991231;

// A run that cannot go on; message (may be empty) is shown before the
// failure message.
struct RunFailed {
    QString message;
};

// The largest values of the columns the amounts go to: YSSR DECIMAL(16,2),
// the taxes DECIMAL(12,2), rates DECIMAL(11,6).
const Money kMaxBase = Money::fromCents(9999999999999999LL);
// In cents: 9,999,999,999.99, ten digits before the point and two after.
const Money kMaxTax = Money::fromCents(999999999999LL);
// In millionths: 99999.999999, five digits before the point and six after.
const Rate kMaxRate = Rate::fromMillionths(99999999999LL);

// Tests both signs, since a column's limit holds for negative amounts too.
bool fits(const Money &m, const Money &max) { return m <= max && -m <= max; }

// The member pointer picks the amount to add up, so KJS and YZSJ share one loop; an empty list
// gives zero.
Money pageTotal(const QList<TaxLine> &lines, Money TaxLine::*field)
{
    Money total;
    for (const TaxLine &l : lines)
        total += l.*field;
    return total;
}

// Lines of different groups may not share a receipt. Code 11 gives group 0, 21 gives group 1, and
// everything else, including blank or non-numeric text (which reads as 0), gives group 2.
int budgetGroup(const TaxLine &l)
{
    const int level = l.YSJCBM.trimmed().toInt();
    return level == 11 ? 0 : level == 21 ? 1 : 2;
}

// A line counts only with a positive YSSR; missing, zero and negative ones are skipped. The
// writers below dereference YSSR without a test, so they must be given lines that passed this one.
bool hasAmount(const TaxLine &l) { return l.YSSR && *l.YSSR > Money(); }

QVariant money(const Money &m) { return m.toText(); }

// One multi-row insert: a receipt's lines go to the server in one statement.
class RowInsert {
public:
    RowInsert(const char *table, const QStringList &columns) : table_(QLatin1String(table)), columns_(columns) {}
    void add(const QVariantList &values) { rows_.append(values); }
    // Builds one placeholder per cell, named by row and column: two rows of two columns become
    // (:P0_0,:P0_1),(:P1_0,:P1_1). Without rows no statement is sent, as an insert with no tuples
    // would be a syntax error.
    void exec(TMySQLQuery &q) const
    {
        if (rows_.isEmpty())
            return;
        QStringList tuples;
        for (int r = 0; r < rows_.size(); ++r) {
            QStringList names;
            for (int c = 0; c < columns_.size(); ++c)
                names << QStringLiteral(":P%1_%2").arg(r).arg(c);
            tuples << QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        q.Close();
        q.SetSQL(QStringLiteral("insert into %1 (%2) values %3").arg(table_, columns_.join(QLatin1Char(',')),
                                                                    tuples.join(QLatin1Char(','))));
        // Values are matched to columns by position alone. A row that is too short binds a null
        // for the rest instead of stopping, so column list and values must be changed together.
        for (int r = 0; r < rows_.size(); ++r)
            for (int c = 0; c < columns_.size(); ++c)
                q.SetParam(QStringLiteral("P%1_%2").arg(r).arg(c), rows_.at(r).value(c));
        q.ExecSQL();
    }

private:
    QString table_;
    QStringList columns_;
    QList<QVariantList> rows_;
};

QStringList columns(const char *list)
{
    QStringList out;
    for (const QString &c : QString::fromLatin1(list).split(QLatin1Char(',')))
        out << c.trimmed();
    return out;
}

using Params = std::initializer_list<std::pair<const char *, QVariant>>;

// Runs a statement with bound values; the number of rows it changed.
quint64 exec(TMySQLQuery &q, const QString &sql, Params params)
{
    q.Close();
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(QLatin1String(p.first), p.second);
    q.ExecSQL();
    return q.RowsAffected();
}

// What every receipt of a run shares, and the stamp of the one before.
struct RunClock {
    int today = 0;
    qint64 lastStamp = 0;
};

// Writes one receipt (one page); raises on any failure.
void saveReceipt(TMySQLQuery &q, const ReceiptRun &run, const ReceiptPaper &paper, RunClock &clock)
{
    const bool voucher = run.kind == kPaymentVoucher;
    // Two receipts of one payer within one millisecond must still differ in
    // their key (CZRQ, QYNM, SBH, XH).
    const qint64 stamp = qMax(GetServerTimeMs().toLongLong(), clock.lastStamp + 1);
    // Kept for the next page: if the server still reads 1000 after a stamp of 1000, that page gets
    // 1001. It also keeps stamps rising if the server clock steps back during the run.
    clock.lastStamp = stamp;
    // A voucher has no receipt time yet; KPSJ is filled in when the voucher is receipted.
    const qint64 time = voucher ? 0 : TfrmSPKJ_SPKJke::ReceiptServerTimeText(2).toLongLong();
    const qint64 op = OperatorId.toLongLong();
    const qint64 PJBM = paper.PJBM.toLongLong(), ZGBM = paper.ZGBM.toLongLong();

    if (run.kind == kVoucherReceipt) {
        // The voucher's rows become the receipt's; a voucher receipted by
        // someone else meanwhile matches nothing.
        const quint64 claimed =
            exec(q, QStringLiteral("update BDC_KP set KPRQ = :TODAY, KPSJ = :KPSJ, CZYBM_KPY = :OP, SPH = :SPH, ZT = 0 "
                                   "where SPH = :VOUCHER and PZBM = :PJBM and ZGBM = :ZGBM and ZT = 2"),
                 {{"TODAY", clock.today}, {"KPSJ", time}, {"OP", op}, {"SPH", paper.number}, {"VOUCHER", run.voucherNo},
                  {"PJBM", PJBM}, {"ZGBM", ZGBM}});
        // The exception undoes the whole run, including the number already cut from the operator's
        // stock.
        if (claimed == 0)
            throw RunFailed{kNoVoucher};
        // The collection rows are found through HM_JKD, which still holds the voucher number after
        // the update above has replaced SPH. Mode 3 keeps these rows in BDC_KJBGB, the other modes
        // in BDC_ZSQK.
        if (run.mode == 3)
            exec(q, QStringLiteral("update BDC_KJBGB set ZT = 0, SPH = :SPH, KPRQ = :TODAY where HM_JKD = :VOUCHER "
                                   "and PZBM = :PJBM and ZGBM = :ZGBM and ZT = 2"),
                 {{"SPH", paper.number}, {"TODAY", clock.today}, {"VOUCHER", run.voucherNo}, {"PJBM", PJBM}, {"ZGBM", ZGBM}});
        else
            exec(q, QStringLiteral("update BDC_ZSQK set RKRQ = :TODAY, KPRQ = :TODAY where HM_JKD = :VOUCHER "
                                   "and RKRQ = :OPEN"),
                 {{"TODAY", clock.today}, {"VOUCHER", run.voucherNo}, {"OPEN", kOpenDate}});
        return;
    }

    // A voucher is stored as an open paper: open date, ZT 2 and its own number in HM_JKD, with the
    // operator and day that made it. A receipt gets the date of the window, ZT 0 and zeros in the
    // three voucher columns.
    const int KPRQ = voucher ? kOpenDate : run.dateBox;
    const int ZT = voucher ? 2 : 0;
    const qint64 HM_JKD = voucher ? paper.number : 0;
    const qint64 KPR_JKD = voucher ? op : 0;
    const int KPRQ_JKD = voucher ? clock.today : 0;
    const int SSQSRQ = DateToInt(paper.periodBegin), SSZZRQ = DateToInt(paper.periodEnd);
    if (run.mode == 3) {
        RowInsert kp("BDC_KP", columns("KPXH,SPH,PZBM,ZGBM,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,ZT,YHBM,YHZH,CZYBM_KPY"));
        RowInsert lines("BDC_KJBGB", columns("KPRQ,CZYBM,NSRSBH,NSRMC,ZSPMBM,SKSRLXBM,YSJCBM,SSQSRQ,SSZZRQ,YSSR,SL,YZSJ,"
                                             "KJS,SPH,PZBM,ZGBM,XH,FBGCNM,ZBGCNM,HM_JKD,KPR_JKD,KPRQ_JKD,ZT,CZRQ_ZF,CSBJ"));
        int n = 0;
        for (const TaxLine &l : paper.lines) {
            ++n;
            kp.add({n, paper.number, PJBM, ZGBM, KPRQ, time, money(l.YZSJ), clock.today, run.QYNM, stamp, n, ZT, 0, 0, op});
            lines.add({KPRQ, op, paper.NSRSBH, paper.NSRMC, l.SMBM.trimmed().toLongLong(), 10,
                       l.YSJCBM.trimmed().toLongLong(), SSQSRQ, SSZZRQ, money(*l.YSSR), l.SL.toText(6), money(l.YZSJ),
                       money(l.KJS), paper.number, PJBM, ZGBM, n, run.FBGCNM, run.ZBGCNM, HM_JKD, KPR_JKD, KPRQ_JKD, ZT,
                       kOpenDate, 2});
        }
        kp.exec(q);
        lines.exec(q);
    } else {
        // A blank remark is stored as "0".
        const QString BZ = paper.BZ.trimmed().isEmpty() ? QStringLiteral("0") : paper.BZ.trimmed();
        RowInsert kp("BDC_KP",
                     columns("KPXH,SPH,PZBM,ZGBM,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,BZ,CZYBM_KPY,ZT,CSBJ,YHBM,YHZH,KPZFRQ"));
        RowInsert lines("BDC_ZSQK", columns("CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,SZBM,ZSPMBM,YSJCBM,DKDJBM,"
                                            "YSSR,SL,KJS,YZSJ,KPRQ,RKRQ,HM_JKD,KPR_JKD,KPRQ_JKD,KPJE,SBJSJ,SBZFRQ,LSBBJ,KPS,DZ"));
        // The page's tax total is repeated in KPJE of each BDC_ZSQK row, whereas KPJE in BDC_KP
        // holds the tax of the single line.
        const QVariant total = money(paper.totalYZSJ);
        int n = 0;
        if (run.fixedAmount) {
            // Each line is the bureau's record it was loaded from: the record is
            // marked as receipted and re-keyed to the payer, and the receipt row
            // names it. A record receipted meanwhile elsewhere matches nothing.
            for (const TaxLine &l : paper.lines) {
                ++n;
                // The receipt row takes the record's own CZRQ, SBH and XH instead of today's date
                // and a new stamp, because joins between the two tables go over these columns.
                kp.add({n, paper.number, PJBM, ZGBM, KPRQ, time, money(l.YZSJ), l.recordCZRQ.toLongLong(), run.QYNM,
                        l.recordSBH.toLongLong(), l.XH.toLongLong(), BZ, op, ZT, 2, 0, 0, kOpenDate});
                const quint64 marked =
                    exec(q, QStringLiteral("update BDC_ZSQK set CZYBM = :OP, KPRQ = :KPRQ, RKRQ = :TODAY, QYNM = :QYNM "
                                           "where CZRQ = :CZRQ and QYNM = :DEQYNM and SBH = :SBH and XH = :XH and "
                                           "RKRQ = :OPEN"),
                         {{"OP", op}, {"KPRQ", KPRQ}, {"TODAY", clock.today}, {"QYNM", run.QYNM},
                          {"CZRQ", l.recordCZRQ.toLongLong()}, {"DEQYNM", l.recordQYNM}, {"SBH", l.recordSBH.toLongLong()},
                          {"XH", l.XH.toLongLong()}, {"OPEN", kOpenDate}});
                // A match moves RKRQ away from the open date, so one marked record reports one
                // changed row. Any other count fails the run, without a message of its own.
                if (marked != 1)
                    throw RunFailed{};
            }
            // Written after every record of the page has been marked. No collection rows are
            // inserted, since the assessed records themselves play that part.
            kp.exec(q);
            return;
        }
        for (const TaxLine &l : paper.lines) {
            ++n;
            kp.add({n, paper.number, PJBM, ZGBM, KPRQ, time, money(l.YZSJ), clock.today, run.QYNM, stamp, n, BZ, op, ZT, 2,
                    0, 0, kOpenDate});
            // Today's date, the payer, the stamp and n repeat the key of the BDC_KP row above.
            // RKRQ stays open for a voucher, which is what lets the later receipt claim these
            // lines.
            lines.add({clock.today, run.QYNM, stamp, n, op, run.DJZCLXBM.trimmed().toLongLong(),
                       run.CZFPBM.trimmed().toLongLong(), SSQSRQ, SSZZRQ, l.SZBM.trimmed().toLongLong(),
                       l.SMBM.trimmed().toLongLong(), l.YSJCBM.trimmed().toLongLong(), 2, money(*l.YSSR), l.SL.toText(6),
                       money(l.KJS), money(l.YZSJ), KPRQ, voucher ? kOpenDate : clock.today, HM_JKD, KPR_JKD, KPRQ_JKD,
                       total, money(*l.YSSR), kOpenDate, l.YZSJ.isZero() ? 1 : 0, money(l.YZSJ), paper.ADDR});
        }
        kp.exec(q);
        lines.exec(q);
    }
    // An unregistered payer's name, address and identity document are kept once per paper, under
    // the key of its rows; loading a voucher reads the name and address back from here.
    if (run.walkIn)
        exec(q, QStringLiteral("insert into BDC_ZSQK_MZ (CZRQ,QYNM,SBH,CZYBM,ZJLXBM,ZJH,NSHMC,NSHDZ) values "
                               "(:CZRQ, :QYNM, :SBH, :CZYBM, :ZJLXBM, :ZJH, :NSHMC, :NSHDZ)"),
             {{"CZRQ", clock.today}, {"QYNM", run.QYNM}, {"SBH", stamp}, {"CZYBM", op},
              {"ZJLXBM", run.ZJLXBM.trimmed().toLongLong()}, {"ZJH", run.ZJH}, {"NSHMC", paper.NSRMC},
              {"NSHDZ", paper.ADDR}});
}

QString kindName(const TfrmSPKJ_SPKJke &form) { return form.ui->cbPJLX->currentText(); }

}  // namespace

// Ends the transaction after a failure. If the rollback itself raises a database error, the
// connection is made anew, since the server drops an unfinished transaction when its connection
// ends.
void RollBackReceiptWork(TMySQLQuery &q)
{
    try {
        q.Close();
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
    } catch (const DbError &e) {
        qWarning() << "receipt run: rollback failed, reconnecting:" << e.Message();
        ConnectServer(DM->mysqlsrvrSelect);
    }
}

// Returns a reference to one shared function object, so a caller installs a hook by assigning to
// it. SaveReceiptRun calls it after each page, before the commit; a standard exception thrown from
// it makes the run roll back.
std::function<void(int page)> &ReceiptSavedHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Gives each page as positions in the given list, group by group and in list order within a group.
// With two lines per form and codes 21, 11, 11, 11 the pages are [1,2], [3] and [0]: the third 11
// line starts a page of its own and the 21 line comes last.
QList<QList<int>> SplitReceiptLineIndexes(const QList<TaxLine> &lines, int perForm)
{
    // A size below 1 would keep the loop over a group from advancing, so it is raised to 1.
    const int size = qMax(1, perForm);
    QList<QList<int>> pages;
    for (int group = 0; group < 3; ++group) {
        QList<int> in;
        for (int i = 0; i < lines.size(); ++i)
            if (hasAmount(lines.at(i)) && budgetGroup(lines.at(i)) == group)
                in.append(i);
        for (int at = 0; at < in.size(); at += size)
            pages.append(in.mid(at, size));
    }
    return pages;
}

// Copies the lines page by page in the order of the indexes, so a range check made on indexes
// speaks of the same pages that are saved.
QList<QList<TaxLine>> SplitReceiptLines(const QList<TaxLine> &lines, int perForm)
{
    QList<QList<TaxLine>> pages;
    for (const QList<int> &indexes : SplitReceiptLineIndexes(lines, perForm)) {
        QList<TaxLine> page;
        for (int i : indexes)
            page.append(lines.at(i));
        pages.append(page);
    }
    return pages;
}

// Returns the position of the first offending line counted from 1, as the user's message shows it,
// or 0 when everything fits. perForm must be the value used for splitting, because page totals are
// tested too.
int FirstLineOutOfRange(const QList<TaxLine> &lines, int perForm)
{
    for (int i = 0; i < lines.size(); ++i) {
        const TaxLine &l = lines.at(i);
        if (!hasAmount(l))
            continue;
        if (!fits(*l.YSSR, kMaxBase) || !fits(l.KJS, kMaxTax) || !fits(l.YZSJ, kMaxTax) || l.SL > kMaxRate
            || -l.SL.millionths() > kMaxRate.millionths())
            return i + 1;
    }
    // A receipt's total goes to a column of the same size as a line's tax.
    for (const QList<int> &indexes : SplitReceiptLineIndexes(lines, perForm)) {
        // Two lines of 6,000,000,000.00 tax each pass alone, but together they make
        // 12,000,000,000.00, above the limit of 9,999,999,999.99; the second line is then the one
        // reported.
        Money total;
        for (int i : indexes) {
            total += lines.at(i).YZSJ;
            if (!fits(total, kMaxTax))
                return i + 1;
        }
    }
    return 0;
}

// With showError the database error is shown and false returned; without it the error is passed
// on, which is how the begin and commit of a run reach the run's own failure handling.
bool ExecReceiptSql(TMySQLQuery &query, const QString &statement, bool showError)
{
    try {
        query.Close();
        query.SetSQL(statement);
        query.ExecSQL();
        return true;
    } catch (const DbError &e) {
        if (!showError)
            throw;
        ShowError(SqlErrorText(e));
        return false;
    }
}

// Saves all pages or none. The outcome carries the saved papers on success; on failure it carries
// an optional message and the last number tried. It shows nothing itself, leaving that to the
// caller.
ReceiptRunOutcome SaveReceiptRun(const ReceiptRun &run)
{
    ReceiptRunOutcome out;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const int PJBM = run.header.PJBM.toInt(), ZGBM = run.header.ZGBM.toInt();
    qint64 number = run.firstNumber;
    try {
        RunClock clock;
        // Read once, so a run that passes midnight keeps one date on all its papers.
        clock.today = TfrmSPKJ_SPKJke::ReceiptServerTimeText(1).toInt();
        ExecReceiptSql(q, QStringLiteral("begin;"), false);
        // Runs inside the transaction, so what it writes through q is undone together with a
        // failed run.
        if (run.beforeSave)
            run.beforeSave(q);
        int page = 0;
        for (const QList<TaxLine> &lines : run.pages) {
            ++page;
            // Each page starts from a fresh copy of the shared header and gets its own lines,
            // totals and number.
            ReceiptPaper paper = run.header;
            paper.lines = lines;
            paper.totalKJS = pageTotal(lines, &TaxLine::KJS);
            paper.totalYZSJ = pageTotal(lines, &TaxLine::YZSJ);
            if (run.kind == kPaymentVoucher) {
                // Each page is a voucher of its own: the next number sees the
                // vouchers this run wrote before.
                paper.number = GetNextPaymentSlipNo();
                paper.voucher = true;
                // Noted before the save, so a failure can name the number that was being used.
                out.failedNumber = paper.number;
            } else {
                // The first page uses the number the user confirmed. Later pages ask again after
                // the previous number has been cut from the stock, so they can go on in another
                // segment; numbers need not be consecutive.
                if (page > 1)
                    number = GetIssuerFirstReceiptNo(QString(), PJBM, ZGBM);
                // Set before the stock cut, so a refused number is reported as well. The lookup
                // result is tested like the first number: zero, a negative value or one beyond the
                // int range ends the run.
                out.failedNumber = number;
                // The cut locks the segment first: a second workstation with
                // the same number waits here and then finds it gone.
                if (number <= 0 || number > INT_MAX
                    || TakeRangeFromIssuerStock(q, OperatorId, kReceiptClass, PJBM, ZGBM, int(number), int(number), -1) != 0)
                    throw RunFailed{};
                paper.number = number;
            }
            saveReceipt(q, run, paper, clock);
            out.papers.append(paper);
            if (ReceiptSavedHook())
                ReceiptSavedHook()(page);
        }
        // Still before the commit: an exception here undoes the receipts too.
        if (run.afterSave)
            run.afterSave(q, out.papers);
        ExecReceiptSql(q, QStringLiteral("commit;"), false);
        // Set after the commit has returned, so a commit that raises an error counts as a failed
        // run.
        out.saved = true;
        return out;
    } catch (const RunFailed &f) {
        out.message = f.message;
    } catch (const std::exception &e) {
        qWarning() << "receipt run failed:" << e.what();
    }
    RollBackReceiptWork(q);
    // Papers collected before the failure were rolled back and must not reach the printer.
    // failedNumber is kept for the window.
    out.papers.clear();
    return out;
}

// Returns true when the number must be refused and false when work can go on. Kind 1 checks a
// number about to be issued, kind 6 an existing receipt. Besides checking, kind 1 can change the
// window's ReceiptIssueKind, so callers have to read it again afterwards.
bool CheckReceiptNumber(TfrmSPKJ_SPKJke &form, const QString &PJBM, const QString &ZGBM, int checkKind)
{
    QLineEdit *box = form.ui->edtSPHM;
    if (CheckEditEmpty(box, QStringLiteral("请输入税票号码！")))
        return true;
    bool ok = false;
    const qint64 number = box->text().trimmed().toLongLong(&ok);
    if (!ok || number <= 0 || number > INT_MAX) {
        ShowInfo(QStringLiteral("您输入了无效的税票号码，请重新输入。"));
        box->setFocus();
        return true;
    }
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    auto open = [&q](const QString &sql, Params params) {
        q.Close();
        q.SetSQL(sql);
        for (const auto &p : params)
            q.SetParam(QLatin1String(p.first), p.second);
        return OpenSql(q, sql);
    };
    if (checkKind == 1) {
        // Refused without a message when no series is chosen.
        if (ZGBM.trimmed().isEmpty())
            return true;
        // Rows with ZT 2 are left out because their SPH is a voucher number, which may equal a
        // receipt number without clashing with it.
        if (open(QStringLiteral("SELECT SPH FROM BDC_KP WHERE ZT <> 2 and PZBM = :PJBM and ZGBM = :ZGBM and SPH = :SPH "
                                "limit 1"),
                 {{"PJBM", PJBM.toLongLong()}, {"ZGBM", ZGBM.toLongLong()}, {"SPH", number}})
            > 0) {
            ShowInfo(QStringLiteral("税票号码%1已经被使用，请重新选择。").arg(number));
            box->setFocus();
            return true;
        }
        // Looks for a stock segment of this operator that contains the number, both ends included.
        open(QStringLiteral("SELECT count(*) AS RecordCount FROM BDC_PJDT Where PJLX = 2 and PJBM = :PJBM and ZGBM = :ZGBM "
                            "and KPYBM = :KPYBM and :SPH between QSHM and ZZHM"),
             {{"PJBM", PJBM.toLongLong()}, {"ZGBM", ZGBM.toLongLong()}, {"KPYBM", OperatorId.toLongLong()}, {"SPH", number}});
        const int inStock = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("RecordCount")).AsInteger();
        // A loaded voucher still open makes this the receipt of that voucher.
        bool openVoucher = false;
        if (form.ReceiptIssueKind != kPaymentVoucher && !form.HM_JKD.trimmed().isEmpty())
            openVoucher = open(QStringLiteral("SELECT ZT from BDC_KP Where SPH = :VOUCHER and PZBM = :PJBM and ZGBM = :ZGBM "
                                              "and ZT = 2 limit 1"),
                               {{"VOUCHER", form.HM_JKD.trimmed().toLongLong()}, {"PJBM", PJBM.toLongLong()},
                                {"ZGBM", ZGBM.toLongLong()}})
                          > 0;
        if (openVoucher) {
            // From here on the run updates the voucher's rows instead of inserting new ones.
            form.ReceiptIssueKind = kVoucherReceipt;
        } else if (form.ReceiptIssueKind != kPaymentVoucher && !form.HM_JKD.trimmed().isEmpty()) {
            // The voucher shown was receipted elsewhere since it was loaded:
            // its lines must not be collected a second time.
            ShowInfo(kNoVoucher);
            return true;
        }
        // An open voucher passes this test without a matching segment; the stock cut in
        // SaveReceiptRun still has to succeed.
        if (inStock == 0 && !openVoucher) {
            ShowInfo(QStringLiteral("您尚未领用该税票，请重新输入。"));
            box->setFocus();
            return true;
        }
        return false;
    }
    // The receipt must exist, must not be voided (ZT 1) and must not have been summarised (HZBJ
    // 1). The tests stop at the first refusal, so the fields are read only when a row was found.
    if (checkKind == 6) {
        QString refusal;
        if (open(QStringLiteral("SELECT ZT, HZBJ FROM BDC_KP WHERE PZBM = :PJBM and ZGBM = :ZGBM and SPH = :SPH limit 1"),
                 {{"PJBM", PJBM.toLongLong()}, {"ZGBM", ZGBM.toLongLong()}, {"SPH", number}})
            == 0)
            refusal = QStringLiteral("您输入了无效的税票号码，请重新输入。");
        else if (q.FieldByName(QStringLiteral("ZT")).AsInteger() == 1)
            refusal = QStringLiteral("该税票已经作废了！");
        else if (q.FieldByName(QStringLiteral("HZBJ")).AsInteger() == 1)
            refusal = QStringLiteral("该税票已经汇总到缴款书了！");
        if (refusal.isEmpty())
            return false;
        ShowInfo(refusal);
        box->setFocus();
        return true;
    }
    // An unknown kind of check refuses the number.
    return true;
}

// Takes a snapshot of the window as one paper. Lines without an amount are left out, and the
// totals cover all remaining lines, not a single page; a run therefore replaces lines and totals
// page by page.
ReceiptPaper PaperOfWindow(const TfrmSPKJ_SPKJke &form, qint64 number)
{
    ReceiptPaper p;
    p.number = number;
    p.voucher = form.VoucherPrinting;
    p.PJBM = form.PJBM;
    p.ZGBM = form.ZGBM;
    p.ZCLX = form.ui->edt_ZCLX->text();
    p.ZSJGMC = form.ui->edtZSJG->text();
    p.NSRSBH = form.ui->edtNSRDM->text().trimmed();
    p.NSRMC = form.ui->edtNSRMC->text().trimmed();
    p.ADDR = form.ui->edtNSR_DZ->text();
    p.BZ = form.ui->memoBZ->toPlainText().trimmed();
    p.periodBegin = form.ui->dtpSKSSSQ_Begin->date();
    p.periodEnd = form.ui->dtpSKSSSQ_End->date();
    for (const TaxLine &l : form.Lines.lines())
        if (hasAmount(l))
            p.lines.append(l);
    p.totalKJS = pageTotal(p.lines, &TaxLine::KJS);
    p.totalYZSJ = pageTotal(p.lines, &TaxLine::YZSJ);
    return p;
}

void LogReceiptFailure(TfrmSPKJ_SPKJke &form, int kind)
{
    static const char *const words[] = {"代征开票操作失败", "总包代征开票操作失败", "作废税票操作失败", "作废重打操作失败",
                                        "取消操作失败"};
    QString text = QStringLiteral("票据类型：") + kindName(form) + QStringLiteral("\r字轨：") + form.PJZGMC
                   + QStringLiteral("\r发票号码：") + form.ui->edtSPHM->text();
    // Kinds 1 to 5 pick the phrase at kind - 1, so 3 gives the third one; for other values the log
    // text goes without a phrase.
    if (kind >= 1 && kind <= 5)
        text += QStringLiteral("\r") + QString::fromUtf8(words[kind - 1]);
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    WriteLog(q, 4, 1, OperatorName, QString(), text);
}

// Expects the kind the user asked for: a receipt or a payment voucher. Until the confirmation is
// given nothing is saved, and each failed check leaves the window open for correction.
void IssueReceipts(TfrmSPKJ_SPKJke &form, int kind)
{
    Ui::TfrmSPKJ_SPKJke *ui = form.ui;
    if (form.Mode == 2) {
        ShowInfo(QStringLiteral("作废税票"));
        return;
    }
    // Must come before the number check, which reads this value and may turn a receipt into the
    // receipt of a loaded voucher.
    form.ReceiptIssueKind = kind;
    if (CheckReceiptNumber(form, form.PJBM, form.ZGBM, 1))
        return;
    if (ui->cbNSRSBH->currentText().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请选择纳税人！"));
        ui->cbNSRSBH->setFocus();
        return;
    }
    if (CheckEditEmpty(ui->edtNSR_DZ, QStringLiteral("纳税人地址不允许为空！"))
        || CheckEditEmpty(ui->edtNSRMC, QStringLiteral("纳税人名称不允许为空！")))
        return;
    if (ui->dtpSKSSSQ_End->date() < ui->dtpSKSSSQ_Begin->date()) {
        ShowWarning(QStringLiteral("税款所属起始日期不能大于终止日期！"));
        return;
    }
    const QList<TaxLine> &all = form.Lines.lines();
    if (all.isEmpty()) {
        ShowInfo(QStringLiteral("请输入税票明细项目信息！"));
        ui->dgeWare->setFocus();
        return;
    }
    TMySQLQuery item(&DM->mysqlsrvrSelect);
    for (int i = 0; i < all.size(); ++i) {
        const TaxLine &l = all.at(i);
        // Lines without an amount are not saved, so they are not checked. Messages still use i +
        // 1, the line's place in the full list, so the user finds the right row.
        if (!hasAmount(l))
            continue;
        if (l.SZMC.trimmed().isEmpty() || l.SMMC.trimmed().isEmpty()) {
            ShowInfo(QStringLiteral("第[%1]条记录的明细项目都不能为空，请重新输入或选择！").arg(i + 1));
            return;
        }
        if (l.YZSJ.isNegative()) {
            ShowInfo(QStringLiteral("应纳税额不能为负数！"));
            ui->dgeWare->setFocus();
            return;
        }
        // The code must be a number and also be found in BM_ZSPM; text that is not a number is
        // refused without a query.
        bool known = false;
        const qint64 code = l.SMBM.trimmed().toLongLong(&known);
        if (known) {
            const QString sql = QStringLiteral("Select ZSPMBM From BM_ZSPM Where ZSPMBM = :ZSPMBM");
            item.Close();
            item.SetSQL(sql);
            item.SetParam(QStringLiteral("ZSPMBM"), code);
            known = OpenSql(item, sql) > 0;
        }
        if (!known) {
            ShowInfo(QStringLiteral("征收品目不对，请重新输入或选择！"));
            ui->dgeWare->setFocus();
            return;
        }
    }
    if (const int bad = FirstLineOutOfRange(all, ReceiptLineCount)) {
        ShowInfo(QStringLiteral("第[%1]条记录的金额超出范围！").arg(bad));
        ui->dgeWare->setFocus();
        return;
    }
    const QList<QList<TaxLine>> pages = SplitReceiptLines(all, ReceiptLineCount);
    if (pages.isEmpty()) {
        ShowInfo(QStringLiteral("没有有效的税票数据！"));
        return;
    }

    const bool voucher = kind == kPaymentVoucher;
    // A voucher could mark the assessed records paid without ever being
    // receipted.
    if (voucher && form.DEQYBJ == 1 && form.RegisteredPayer == 1) {
        ShowWarning(QStringLiteral("定额税用户不允许打印缴款单！"));
        return;
    }
    const qint64 number = ui->edtSPHM->text().trimmed().toLongLong();
    if (voucher) {
        // This number is for the confirmation. SaveReceiptRun asks for the next one again, so the
        // voucher may end up with a different number, and the box is filled anew after the save.
        const qint64 next = GetNextPaymentSlipNo();
        if (!ConfirmOkCancel(QStringLiteral("系统将打印缴款单。请确认！\r缴款单号码：%1\r票据：").arg(next) + kindName(form)))
            return;
        ui->edt_jkd->setText(QString::number(next));
    } else if (!ConfirmOkCancel(QStringLiteral("系统将打印税票。请确认！\r票据类型：") + kindName(form)
                                + QStringLiteral("\r税票号码：%1").arg(number))) {
        return;
    }
    // Nothing is written unless it can go on paper.
    QString style;
    if (!FindReceiptStyle(form.PJBM, form.ZGBM, kindName(form), voucher, style))
        return;

    ReceiptRun run;
    run.mode = form.Mode;
    // Taken from the window and not from the parameter, because the number check may have changed
    // it to kVoucherReceipt.
    run.kind = form.ReceiptIssueKind;
    run.firstNumber = number;
    run.voucherNo = form.HM_JKD.trimmed().toLongLong();
    run.header = PaperOfWindow(form, 0);
    run.header.voucher = voucher;
    // The header holds what all pages share; the lines travel in run.pages.
    run.header.lines.clear();
    run.QYNM = form.QYNM;
    run.DJZCLXBM = form.DJZCLXBM;
    run.CZFPBM = form.CZFPBM;
    run.FBGCNM = form.FBGCNM;
    run.ZBGCNM = form.ZBGCNM;
    run.dateBox = ui->edt_Date->text().trimmed().toInt();
    // A voucher's receipt is left out because the payer's identity was stored when the voucher was
    // saved.
    run.walkIn = form.RegisteredPayer == 0 && run.kind != kVoucherReceipt;
    run.ZJLXBM = form.ZJLXBM;
    run.ZJH = form.ZJH;
    run.pages = pages;
    // Only a direct receipt in mode 1 for a registered fixed-amount payer marks assessed records;
    // other runs insert new collection rows or claim a voucher's.
    run.fixedAmount = run.kind == kTaxReceipt && form.Mode == 1 && form.DEQYBJ == 1 && form.RegisteredPayer == 1;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReceiptRunOutcome outcome = SaveReceiptRun(run);
    QApplication::restoreOverrideCursor();
    if (!outcome.saved) {
        // Shows the number that failed, which on a later page differs from the one the user
        // confirmed.
        if (!voucher && outcome.failedNumber > 0)
            ui->edtSPHM->setText(QString::number(outcome.failedNumber));
        if (!outcome.message.isEmpty())
            ShowWarning(outcome.message);
        LogReceiptFailure(form, form.Mode == 3 ? 2 : 1);
        ShowWarning(kFailed);
        return;
    }

    // Saved: every paper now goes to the printer; one that fails keeps its
    // receipt and those after it for "打印(&P)".
    form.IssuedPapers = outcome.papers;
    form.UnprintedPapers.clear();
    PrintOutcome written;
    for (int i = 0; i < outcome.papers.size(); ++i) {
        try {
            AddPrintOutcome(written, PrintReceiptPaper(style, outcome.papers.at(i)));
        } catch (const std::exception &e) {
            qWarning() << "receipt print failed:" << e.what();
            // Includes the paper that failed: with three papers and a failure at index 1, the
            // second and third are kept. Printing stops there so the forms stay in order.
            form.UnprintedPapers = outcome.papers.mid(i);
            break;
        }
    }
    form.ShowPrintOutcome(written);

    // The lines grid sits outside both panels: what is on paper is what was
    // saved, so its lines take no edit either.
    ui->Panel1->setEnabled(false);
    ui->Panel2->setEnabled(false);
    ui->dgeWare->setEnabled(false);
    ui->lbl_jhd->hide();
    ui->edt_jkd->hide();
    if (voucher) {
        ui->btn_jkddy->setEnabled(false);
        ui->edt_jkd->setText(QString::number(outcome.papers.last().number));
        // One voucher can be receipted from here at once; several are
        // receipted one by one through their numbers.
        form.HM_JKD = outcome.papers.size() == 1 ? QString::number(outcome.papers.first().number) : QString();
        // With several vouchers HM_JKD is empty, so no single one could be receipted from this
        // window.
        ui->btnOK->setEnabled(outcome.papers.size() == 1);
    } else {
        ui->edtSPHM->setText(QString::number(outcome.papers.last().number));
        // The voucher, if there was one, is now receipted, so its number must not mark the next
        // issue as its receipt.
        form.HM_JKD.clear();
        ui->btnOK->setEnabled(false);
        for (QPushButton *b : {ui->btnReprint, ui->btnPrint, ui->btnNew}) {
            b->show();
            b->setEnabled(true);
        }
        ui->btn_jkddy->hide();
    }
    if (!form.UnprintedPapers.isEmpty()) {
        QStringList numbers;
        for (const ReceiptPaper &p : std::as_const(form.UnprintedPapers))
            numbers << QString::number(p.number);
        ui->btnPrint->show();
        ui->btnPrint->setEnabled(true);
        const QString what = voucher ? QStringLiteral("缴款单") : QStringLiteral("税票");
        // Both texts go in through one arg call, which fills the two places of %1 together.
        ShowWarning(QStringLiteral("%1已经保存，但号码为%2的%1没有打印出来，请按“打印”重新打印！")
                        .arg(what, numbers.join(QStringLiteral("、"))));
    }
}

// Brings an open voucher back into the window, ready to be receipted. The number is looked up
// first, then form kind, payer and lines are filled in. Modes other than 1 and 3 do nothing.
void LoadPaymentVoucher(TfrmSPKJ_SPKJke &form)
{
    Ui::TfrmSPKJ_SPKJke *ui = form.ui;
    if (form.Mode != 1 && form.Mode != 3)
        return;
    const QString text = ui->edt_jkd->text().trimmed();
    if (text.isEmpty()) {
        ShowSysWarning(QStringLiteral("请输入缴款单号码！"));
        ui->edt_jkd->setFocus();
        return;
    }
    bool ok = false;
    const qint64 voucherNo = text.toLongLong(&ok);
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    auto open = [&q](const QString &sql, Params params) {
        q.Close();
        q.SetSQL(sql);
        for (const auto &p : params)
            q.SetParam(QLatin1String(p.first), p.second);
        return OpenSql(q, sql);
    };
    // The distinct select folds a voucher's lines into one row, so five lines still count as one.
    // Any result other than exactly one row is refused: none means unknown or already receipted,
    // several would be ambiguous.
    const QString find =
        form.Mode == 1
            ? QStringLiteral("select distinct a.SPH,a.PZBM,a.ZGBM from BDC_KP a,BDC_ZSQK b where b.CZRQ = a.CZRQ and "
                             "b.QYNM = a.QYNM and b.SBH = a.SBH and b.HM_JKD = :HM and b.RKRQ = 99991231 and a.ZT = 2")
            : QStringLiteral("select distinct a.SPH,a.PZBM,a.ZGBM from BDC_KJBGB a where a.HM_JKD = :HM and a.zt = 2");
    if (!ok || open(find, {{"HM", voucherNo}}) != 1) {
        ShowInfo(kNoVoucher);
        return;
    }
    // Read into strings now because the next query reuses q.
    const QString SPH = q.FieldByName(QStringLiteral("SPH")).AsString();
    const QString PJBM = q.FieldByName(QStringLiteral("PZBM")).AsString();
    const QString ZGBM = q.FieldByName(QStringLiteral("ZGBM")).AsString();
    // The receipt goes on the voucher's kind of form, on the operator's
    // current number of that kind.
    const int kindAt = int(form.KindCodes.indexOf(PJBM));
    if (kindAt >= 0 && ui->cbPJLX->currentIndex() != kindAt)
        ui->cbPJLX->setCurrentIndex(kindAt);
    // Assigned after the kind box has changed, so that the voucher's own codes are the ones that
    // remain.
    form.PJBM = PJBM;
    form.ZGBM = ZGBM;
    // The number check and the save both look for the open voucher through this value.
    form.HM_JKD = SPH;

    if (open(QStringLiteral(" select distinct a.PZBM,a.ZGBM,a.SPH,a.QYNM,b.PJZGMC,c.PJMC,d.NSRSBH,d.MZHBJ,d.QYID,d.DYQYNM,"
                            "d.QYMC,d.DJZCLXBM,d.DZ from BDC_KP a, BM_PZZGB b, BM_PJBM c, BDC_SWDJZB d where a.ZGBM = "
                            "b.PJZGBM and a.PZBM = b.PJBM and b.PJLXBM = 2 and c.PJLX = 2 and a.pzbm = c.pjbm and a.QYNM = "
                            "d.QYNM and a.SPH = :SPH and a.PZBM = :PJBM and a.ZGBM = :ZGBM"),
             {{"SPH", SPH.toLongLong()}, {"PJBM", PJBM.toLongLong()}, {"ZGBM", ZGBM.toLongLong()}})
        == 0) {
        ShowInfo(QStringLiteral("没有该税票！"));
        return;
    }
    try {
        auto f = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
        const QString NSRSBH = f("NSRSBH");
        form.QYNM = f("QYNM");
        form.DYQYNM = f("DYQYNM");
        form.MZHBJ = f("MZHBJ");
        form.PJZGMC = f("PJZGMC");
        QString name = f("QYMC"), address = f("DZ");
        ui->cbNSRSBH->setEditText(NSRSBH);
        ui->edtNSRDM->setText(NSRSBH);
        // For such a payer the name and address stored with the voucher replace those of the
        // registration. When no stored row is found, the registration's values stay.
        if (form.MZHBJ == QLatin1String("1")) {
            TMySQLQuery mz(&DM->mysqlsrvrSelect);
            const QString sql = QStringLiteral(
                "select m.NSHMC, m.NSHDZ from BDC_KP a join BDC_ZSQK_MZ m on m.CZRQ = a.CZRQ and m.QYNM = a.QYNM and "
                "m.SBH = a.SBH and m.CZYBM = a.CZYBM_KPY where a.SPH = :SPH and a.PZBM = :PJBM and a.ZGBM = :ZGBM "
                "order by a.KPXH desc limit 1");
            mz.SetSQL(sql);
            mz.SetParam(QStringLiteral("SPH"), SPH.toLongLong());
            mz.SetParam(QStringLiteral("PJBM"), PJBM.toLongLong());
            mz.SetParam(QStringLiteral("ZGBM"), ZGBM.toLongLong());
            if (OpenSql(mz, sql) > 0) {
                name = mz.FieldByName(QStringLiteral("NSHMC")).AsString();
                address = mz.FieldByName(QStringLiteral("NSHDZ")).AsString();
            }
        }
        ui->edtNSRMC->setText(name);
        ui->edtNSR_DZ->setText(address);

        if (open(QStringLiteral(" Select a.DJZCLXBM,a.CZFPBM,b.ZCLX from BDC_SWDJZB a,BM_QYZCLX b where a.DJZCLXBM = "
                                "b.ZCLXBM and a.QYNM = :QYNM"),
                 {{"QYNM", form.QYNM}})
            > 0) {
            ui->edt_ZCLX->setText(q.FieldByName(QStringLiteral("ZCLX")).AsString());
            form.DJZCLXBM = q.FieldByName(QStringLiteral("DJZCLXBM")).AsString();
            form.CZFPBM = q.FieldByName(QStringLiteral("CZFPBM")).AsString();
        }

        // Both selects return the same column names, so one loop reads either. Mode 3 has no
        // address of its own and supplies an empty DZ, which leaves the address box as it is.
        const QString lines =
            form.Mode == 1
                ? QStringLiteral("select b.XH, b.SZBM, c.ZSPM as SZMC, b.ZSPMBM as SMBM, d.ZSPM as SMMC, b.YSJCBM, b.YSSR, "
                                 "b.SL, b.KJS, b.YZSJ, b.SSQSRQ, b.SSZZRQ, b.DZ from BDC_ZSQK b join BDC_KP a on a.CZRQ = "
                                 "b.CZRQ and a.QYNM = b.QYNM and a.SBH = b.SBH and a.XH = b.XH left join BM_ZSPM d on "
                                 "d.ZSPMBM = b.ZSPMBM left join BM_ZSPM c on c.ZSPMBM = b.SZBM where a.SPH = :SPH and "
                                 "a.PZBM = :PJBM and a.ZGBM = :ZGBM and b.HM_JKD = :HM order by b.XH")
                : QStringLiteral("select a.XH, d.SZBM, c.ZSPM as SZMC, a.ZSPMBM as SMBM, d.ZSPM as SMMC, a.YSJCBM, a.YSSR, "
                                 "a.SL, a.KJS, a.YZSJ, a.SSQSRQ, a.SSZZRQ, '' as DZ from BDC_KJBGB a left join BM_ZSPM d "
                                 "on d.ZSPMBM = a.ZSPMBM and d.QYBJ = 1 left join BM_ZSPM c on c.ZSPMBM = d.SZBM and "
                                 "c.QYBJ = 1 where a.SPH = :SPH and a.PZBM = :PJBM and a.ZGBM = :ZGBM and a.HM_JKD = :HM "
                                 "order by a.XH");
        open(lines, {{"SPH", SPH.toLongLong()}, {"PJBM", PJBM.toLongLong()}, {"ZGBM", ZGBM.toLongLong()}, {"HM", voucherNo}});
        QList<TaxLine> loaded;
        for (q.First(); !q.Eof(); q.Next()) {
            TaxLine l;
            l.XH = l.ZSXH = f("XH");
            l.SZBM = f("SZBM");
            l.SZMC = f("SZMC");
            l.SMBM = f("SMBM");
            l.SMMC = f("SMMC");
            l.YSJCBM = f("YSJCBM");
            l.YSSR = Money::parseOrZero(f("YSSR"));
            l.SL = Rate::parse(f("SL"));
            l.KJS = Money::parseOrZero(f("KJS"));
            l.YZSJ = Money::parseOrZero(f("YZSJ"));
            // Address and period belong to the whole voucher and are taken from its first line.
            // The period is locked because the receipt only claims rows already saved with it.
            if (loaded.isEmpty()) {
                if (!f("DZ").trimmed().isEmpty())
                    ui->edtNSR_DZ->setText(f("DZ"));
                ui->dtpSKSSSQ_Begin->setDate(IntToDate(q.FieldByName(QStringLiteral("SSQSRQ")).AsInteger()));
                ui->dtpSKSSSQ_End->setDate(IntToDate(q.FieldByName(QStringLiteral("SSZZRQ")).AsInteger()));
                ui->dtpSKSSSQ_Begin->setEnabled(false);
                ui->dtpSKSSSQ_End->setEnabled(false);
            }
            loaded.append(l);
        }
        form.Lines.lines() = loaded;
        form.ShowLines();
        ui->btn_jkddy->hide();
        // Payer and lines are locked for the same reason: claiming the voucher does not write
        // edited values back.
        ui->Panel1->setEnabled(false);
        ui->dgeWare->setEnabled(false);
    } catch (const std::exception &e) {
        // What was loaded stays; the voucher cannot be shown whole.
        qWarning() << "payment voucher load:" << e.what();
    }
}

// Connects the window's actions to the functions here; it has to run before the window uses these
// hooks.
void RegisterReceiptIssuing()
{
    TaxReceiptPlugins &hooks = TaxReceiptHooks();
    hooks.Issue = [](TfrmSPKJ_SPKJke &form) {
        form.ReceiptIssueKind = kTaxReceipt;
        IssueReceipts(form, kTaxReceipt);
    };
    hooks.PrintVoucher = [](TfrmSPKJ_SPKJke &form) {
        form.ReceiptIssueKind = kPaymentVoucher;
        // PaperOfWindow reads this flag while the voucher is being issued; it is reset afterwards
        // so that later papers are not taken for vouchers.
        form.VoucherPrinting = true;
        IssueReceipts(form, kPaymentVoucher);
        form.VoucherPrinting = false;
    };
    hooks.LoadVoucher = [](TfrmSPKJ_SPKJke &form) { LoadPaymentVoucher(form); };
    hooks.PrintAgain = [](TfrmSPKJ_SPKJke &form) { btnPrintClick(form); };
}
