/*
 * Recomputes, checks and stores the amounts typed in the construction-project schedules. A
 * confirmed cell goes through ApplyIncomeEntry or ApplyBaseEntry, which parse the text first and
 * touch the buffer only when it is an amount, then write the cell and the sums that depend on it.
 * Before a save the check functions look for cells left empty, since the save functions themselves
 * would store an empty amount as zero. Both saves do their writing inside RunSaveTransaction,
 * where a false from the lambda gives up the whole save.
 */
#include "projectschedulerules.h"

#include <QList>
#include <QStringList>

#include "clientdataset.h"
#include "money.h"
#include "mysqlquery.h"
#include "schedulesaves.h"

namespace {

// Trimmed, so a cell holding only blanks counts as empty in the checks below.
QString text(const TClientDataSet &ds, int recNo, const QString &field)
{
    return ds.RowFieldValue(recNo, field).toString().trimmed();
}

// For the operands of a sum: an empty or unreadable cell counts as zero here instead of stopping
// the calculation.
Money amount(const TClientDataSet &ds, int recNo, const char *field)
{
    return Money::parseOrZero(text(ds, recNo, QString::fromLatin1(field)));
}

// The amount a rule runs with: the typed text, or the cell's value when
// nothing was typed. False for a text that is no amount.
bool confirmedValue(const TClientDataSet &ds, int recNo, const QString &field, const QString &typed, QString &value,
                    Money &v)
{
    // When cell and typed text are both empty, value stays empty and only v becomes a default
    // Money. The sums can still be worked out, while the cell written back stays empty and the row
    // checks go on reporting it.
    value = typed.trimmed().isEmpty() ? text(ds, recNo, field) : typed.trimmed();
    if (value.isEmpty()) {
        v = Money();
        return true;
    }
    return Money::tryParse(value, v);
}

}  // namespace

bool ContractorIncomeTypable(const QString &setting, const QString &sfczfbgc)
{
    return setting == QLatin1String("0") || sfczfbgc.trimmed() == QLatin1String("1");
}

QString NegativeTaxableText()
{
    return QStringLiteral("应税收入小于零，请确认总包代征金额是否正确！如输入错误请修正。") + QChar(u'\r') +
           QStringLiteral("如总包代征金额正确，请单击第一列（【申报】列）选择 'X' ");
}

IncomeEntry ApplyIncomeEntry(TClientDataSet &ds, int recNo, const QString &field, const QString &typed)
{
    // Record numbers count from 1, so 0 and anything past the last row are refused before a cell
    // is read.
    if (recNo < 1 || recNo > ds.RecordCount())
        return IncomeEntry::Refused;
    QString value;
    Money v;
    if (!confirmedValue(ds, recNo, field, typed, value, v))
        return IncomeEntry::Refused;
    const Money kpsr = amount(ds, recNo, "kpsr"), dkdjsr = amount(ds, recNo, "dkdjsr"),
                jgcsr = amount(ds, recNo, "jgcsr"), qtwkpsr = amount(ds, recNo, "qtwkpsr"),
                sbjk = amount(ds, recNo, "sbjk"), fpzf = amount(ds, recNo, "fpzf"),
                ykpdkdj = amount(ds, recNo, "ykpdkdj"), bkfp = amount(ds, recNo, "bkfp");
    IncomeEntry result = IncomeEntry::Applied;
    // SetFieldValue writes to the current record, unlike the reads above, which name their row;
    // the cursor has to be moved first.
    ds.SetRecNo(recNo);
    const QString name = field.toLower();
    if (name == QLatin1String("ykpdkdj")) {
        // v takes the place of the stored ykpdkdj. With kpsr 100, dkdjsr 50, sbjk 20 and the rest
        // 0, a typed 140 gives 150 - 20 - 140 = -10: the cell becomes 0 and yssr 130.00. A typed
        // 30 stands and gives 100.00. Rounding comes before the sign test, so the test sees the
        // same cents as the cell. srhj does not contain ykpdkdj and is left alone.
        Money taxable = (kpsr + dkdjsr + jgcsr + qtwkpsr - sbjk - fpzf - v - bkfp).roundedToCents();
        if (taxable.isNegative()) {
            value = QStringLiteral("0");
            taxable = (kpsr + dkdjsr + jgcsr + qtwkpsr - sbjk - fpzf - bkfp).roundedToCents();
            result = IncomeEntry::NegativeTaxable;
        }
        ds.SetFieldValue(QStringLiteral("ykpdkdj"), value);
        ds.SetFieldValue(QStringLiteral("yssr"), PlainMoneyText(taxable));
    } else {
        // Any field other than dkdjsr is summed as qtwkpsr. v replaces the stored amount of the
        // typed field, so the old value is not counted beside the new one. With kpsr 100, dkdjsr
        // 50 and qtwkpsr 0, typing 80 in dkdjsr makes srhj 180.00.
        const bool contractor = name == QLatin1String("dkdjsr");
        const Money income = kpsr + jgcsr + (contractor ? v + qtwkpsr : dkdjsr + v);
        ds.SetFieldValue(field, value);
        ds.SetFieldValue(QStringLiteral("srhj"), PlainMoneyText(income));
        ds.SetFieldValue(QStringLiteral("yssr"), PlainMoneyText(income - sbjk - fpzf - ykpdkdj - bkfp));
    }
    ds.Post();
    return result;
}

// Rows are checked one after the other: a missing ykpdkdj in row 1 gives 3 even if row 2 lacks its
// dkdjsr. A typed 0 counts as filled.
int CheckIncomeRows(const TClientDataSet &ds)
{
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        if (text(ds, r, QStringLiteral("dkdjsr")).isEmpty())
            return 1;
        if (text(ds, r, QStringLiteral("qtwkpsr")).isEmpty())
            return 2;
        if (text(ds, r, QStringLiteral("ykpdkdj")).isEmpty())
            return 3;
    }
    return 0;
}

QString IncomeCheckMessage(int code)
{
    switch (code) {
    case 1: return QStringLiteral("对不起，请输入总包代征收入！");
    case 2: return QStringLiteral("对不起，请输入其它未开票收入！");
    case 3: return QStringLiteral("对不起，请输入已开票中总包代征收入！");
    case 0: return {};
    default: return QStringLiteral("出现异常！");
    }
}

bool SaveIncomeRows(TMySQLQuery &query, TClientDataSet &ds)
{
    if (ds.ChangeCount() == 0)
        return true;
    // RowUpdateStatus tells only about the current record, so the loop has to walk the cursor; the
    // position is put back afterwards if there was a valid one.
    const int current = ds.RecNo();
    QList<int> changed;
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        ds.SetRecNo(r);
        if (ds.RowUpdateStatus() != TClientDataSet::UpdateStatus::Unmodified)
            changed << r;
    }
    if (current >= 1 && current <= ds.RecordCount())
        ds.SetRecNo(current);
    if (changed.isEmpty())
        return true;
    return RunSaveTransaction(query, [&] {
        for (int r : changed) {
            const QString project = text(ds, r, QStringLiteral("xmnm"));
            const std::pair<int, const char *> typedIncome[] = {{11, "dkdjsr"}, {3, "qtwkpsr"}, {12, "ykpdkdj"}};
            for (const auto &[type, field] : typedIncome) {
                const QList<std::pair<QString, QVariant>> key{{QStringLiteral("XMNM"), project},
                                                              {QStringLiteral("XMSRLXBM"), type}};
                // An empty or unreadable amount is stored as zero, so CheckIncomeRows has to run
                // before the save if gaps are to be reported.
                const QString je = Money::parseOrZero(text(ds, r, QString::fromLatin1(field))).toText();
                const QString where = QStringLiteral("XMLBBM = 200 and XMNM = :XMNM and XMSRLXBM = :XMSRLXBM");
                bool ok;
                // One line per project and income type: a count of 0 inserts it, any other result
                // updates it. Repeating a save therefore updates the lines of the first one
                // instead of adding more.
                if (CountBound(query, QStringLiteral("select count(*) from BDC_FPDYB_TMP where ") + where, key) == 0)
                    ok = ExecBound(query,
                                   QStringLiteral("insert into BDC_FPDYB_TMP (XMNM, XMLBBM, JE, XMSRLXBM, FCNM, FPHM, FPBM, "
                                                  "ZGBM, XH) values (:XMNM, 200, :JE, :XMSRLXBM, '0', 0, 0, 0, 0)"),
                                   {key[0], {QStringLiteral("JE"), je}, key[1]});
                else
                    ok = ExecBound(query, QStringLiteral("update BDC_FPDYB_TMP set JE = :JE where ") + where,
                                   {{QStringLiteral("JE"), je}, key[0], key[1]});
                if (!ok)
                    return false;
            }
            // The flag is written for both states, so taking the mark out of sbbj sets FLAG back
            // to 0.
            const bool declared = text(ds, r, QStringLiteral("sbbj")) == QStringLiteral("√");
            if (!ExecBound(query, QStringLiteral("update BDCJZY_XM_TMP set FLAG = :FLAG where XMNM = :XMNM and XMLBBM = 200"),
                           {{QStringLiteral("FLAG"), declared ? 1 : 0}, {QStringLiteral("XMNM"), project}}))
                return false;
        }
        return true;
    });
}

bool ApplyBaseEntry(TClientDataSet &ds, int recNo, const QString &typed)
{
    if (recNo < 1 || recNo > ds.RecordCount())
        return false;
    QString value;
    Money v;
    if (!confirmedValue(ds, recNo, QStringLiteral("sr"), typed, value, v))
        return false;
    // A missing or unreadable sl does not refuse the entry; the tax is then worked out with a
    // default Rate. With sr 1000 and sl 0.05, both tax cells become 50.00.
    Rate rate;
    if (!Rate::tryParse(text(ds, recNo, QStringLiteral("sl")), rate))
        rate = Rate();
    const QString tax = PlainMoneyText(v.times(rate));
    ds.SetRecNo(recNo);
    ds.SetFieldValue(QStringLiteral("sr"), value);
    ds.SetFieldValue(QStringLiteral("bqynse"), tax);
    ds.SetFieldValue(QStringLiteral("bqybytse"), tax);
    ds.Post();
    return true;
}

int CheckBaseRows(const TClientDataSet &ds)
{
    for (int r = 1; r <= ds.RecordCount(); ++r)
        if (text(ds, r, QStringLiteral("sr")).isEmpty())
            return 1;
    return 0;
}

// Every row is written, changed or not, and only by update: a row taken out of the buffer keeps
// its stored SR. The fixed DKDJBJ = 0 stands beside the row's own DKDJBJ, so a row with another
// value matches no line.
bool SaveBaseRows(TMySQLQuery &query, const TClientDataSet &ds, bool landOnly)
{
    const QString sql = QStringLiteral("update BM_HYMB_TMP set SR = :SR where DKDJBJ = 0 and XMNM = :XMNM and "
                                       "ZSPMBM = :ZSPMBM and XMLBBM = :XMLBBM and DKDJBJ = :DKDJBJ and XH = :XH and "
                                       "FCNM = :FCNM") +
                        (landOnly ? QStringLiteral(" and XMLBBM < 200") : QString());
    return RunSaveTransaction(query, [&] {
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            const auto v = [&](const char *field) { return ds.RowFieldValue(r, QString::fromLatin1(field)); };
            if (!ExecBound(query, sql,
                           {{QStringLiteral("SR"), Money::parseOrZero(v("sr").toString()).toText()},
                            {QStringLiteral("XMNM"), v("xmnm")},
                            {QStringLiteral("ZSPMBM"), v("zspmbm")},
                            {QStringLiteral("XMLBBM"), v("xmlbbm")},
                            {QStringLiteral("DKDJBJ"), v("DKDJBJ")},
                            {QStringLiteral("XH"), v("xh")},
                            {QStringLiteral("FCNM"), v("fcnm")}}))
                return false;
        }
        return true;
    });
}
