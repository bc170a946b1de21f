/*
 * Does the database work for the houses of a project and their owners: listing, checking, saving
 * and exporting houses, and storing the owners of a house as a dated set. SaveHouseRows checks the
 * edited rows, logs them and applies them, in that order and in one transaction. Owner shares are
 * percentages on the forms and fractions in the table, so SaveOwnerSet and ReadOwnerSet convert in
 * opposite directions. Functions given a query put their own statement into it, so a result the
 * caller still has open there is lost.
 */
#include "housesave.h"

#include <stdexcept>

#include <QHash>
#include <QThread>

#include "changelog.h"
#include "datamodule.h"
#include "dictionary.h"
#include "ds2excel.h"
#include "globals.h"
#include "money.h"
#include "selectlist.h"
#include "servertime.h"

namespace {

const QString kHouseTable = QStringLiteral("BDC_FCDJB");
const QString kValidDate = QStringLiteral("99991231");

QString text(const TClientDataSet &ds, const char *field)
{
    return ds.FieldString(QString::fromLatin1(field)).trimmed();
}

// Location and number as the server compares them (gbk_chinese_ci ignores
// letter case and trailing blanks).
QString locationKey(const QString &dzbm, const QString &fh)
{
    // Only blanks at the end are cut; those in front or inside still tell two numbers apart.
    QString number = fh;
    while (number.endsWith(QLatin1Char(' ')))
        number.chop(1);
    // The separator keeps the parts distinct: without it location "1" with number "12" and
    // location "11" with number "2" would both read "112".
    return dzbm + QLatin1Char('\x1f') + number.toLower();
}

}  // namespace

std::unique_ptr<TMySQLServer> OpenOwnConnection()
{
    auto server = std::make_unique<TMySQLServer>();
    // ConnectServer reports failure by its result; it is turned into a DbError so that callers
    // handle it like any other database error.
    if (!ConnectServer(*server))
        throw DbError(kClientSideError, QStringLiteral("无法连接数据库服务器"));
    return server;
}

bool IsRealDate(const QString &text)
{
    // An empty text, 0 and the open date all stand for "no date". Any other text counts as a date;
    // it is not parsed.
    const QString t = text.trimmed();
    return !t.isEmpty() && t != QLatin1String("0") && t != kValidDate;
}

QString HouseStateText(int fcsx, const QString &zxrq, const QString &czrqFcbgb, bool invoiced)
{
    QString kind;
    if (fcsx == kHouseCommercial)
        kind = QStringLiteral("一手房");
    else if (fcsx == kHouseSecondHand)
        kind = QStringLiteral("二手房");
    else if (fcsx == kHouseOwnUse)
        kind = QStringLiteral("自用房");
    // The order of the tests decides: a cancelled house shows that whatever else is true of it.
    // Next comes a commercial house with a change date, which counts as presold even without an
    // invoice.
    if (IsRealDate(zxrq))
        return kind + QStringLiteral("[注销]");
    if (IsRealDate(czrqFcbgb) && fcsx == kHouseCommercial)
        return kind + QStringLiteral("[预售]");
    if (fcsx == kHouseSecondHand || fcsx == kHouseOwnUse)
        return kind;
    // Reached by commercial houses without a change date and by unknown kinds, whose name is
    // empty. A commercial house without an invoice gives "一手房[未售]".
    return kind + QLatin1Char('[') + (invoiced ? QStringLiteral("预售") : QStringLiteral("未售")) + QLatin1Char(']');
}

bool HouseInvoiced(TMySQLQuery &query, const QString &fcnm)
{
    query.Close();
    query.SetSQL(QStringLiteral("SELECT sum(a.JE) as je FROM FP_BDC_PMMX a, FP_BDC_ZB b where b.ZFBJ=0 and "
                                "a.FCNM=:FCNM and a.FPHM=b.FPHM and a.FPBM=b.FPBM and a.ZGBM=b.ZGBM "));
    query.SetParam(QStringLiteral("FCNM"), fcnm);
    query.Open();
    // A sum without grouping returns a row even when nothing matches, with NULL as its value, so
    // the NULL test is what finds a house without invoice lines.
    if (query.IsEmpty() || query.FieldByName(QStringLiteral("je")).IsNull())
        return false;
    // Lines that cancel out, such as 500 and -500, leave a sum of zero and count as not invoiced.
    return !Money::parseOrZero(query.FieldByName(QStringLiteral("je")).AsString()).isZero();
}

void OpenProjectHouses(TMySQLQuery &query, const QString &projectKey, const QString &numberPart,
                       const QString &typeCode)
{
    QString sql = QStringLiteral("select * from BDC_FCDJB where BDCXMNM=:myBDCXMNM");
    if (!numberPart.isEmpty())
        sql += QStringLiteral(" and FH like :FH");
    if (!typeCode.isEmpty())
        sql += QStringLiteral(" and fclxbm=:FCLXBM");
    sql += QStringLiteral(" order by DZBM,FH");
    query.Close();
    query.SetSQL(sql);
    query.SetParam(QStringLiteral("myBDCXMNM"), projectKey);
    // Bound under the same test that added the condition above, so the statement and its
    // parameters always match; the type code below follows the same pattern.
    if (!numberPart.isEmpty())
        query.SetParam(QStringLiteral("FH"), LikeContainsPattern(numberPart));
    if (!typeCode.isEmpty())
        query.SetParam(QStringLiteral("FCLXBM"), typeCode.toInt());
    query.Open();
}

QString NewHouseKey()
{
    QString key = NewSerialNo(QStringLiteral("10"), 1);
    // A number that a stored house already has as its key is passed over and the next one is
    // drawn.
    while (ValueExists(key, QStringLiteral("FCNM"), kHouseTable))
        key = NewSerialNo(QStringLiteral("10"), 1);
    return key;
}

// Moves the cursor of houses through all rows and does not put it back; SaveHouseRows does that.
// It reads the database but writes nothing.
HouseSaveRefusal CheckPendingHouses(TMySQLQuery &query, TClientDataSet &houses)
{
    // Posts a row still being edited, so that the values just typed are the ones checked.
    if (houses.GetState() != TClientDataSet::State::Browse)
        houses.Post();
    struct Pending {
        int recNo;
        QString fcnm, dzbm, fh, area;
        bool valid;
    };
    QList<Pending> pending;
    // Where the valid rows of the grid stand, by location and number.
    QHash<QString, QList<int>> gridValid;
    const int count = houses.RecordCount();
    for (int r = 1; r <= count; ++r) {
        houses.SetRecNo(r);
        const QString dzbm = text(houses, "DZBM");
        const QString fh = text(houses, "FH");
        const bool valid = houses.FieldString(QStringLiteral("ZXRQ")).trimmed() == kValidDate;
        // Unmodified rows are entered too, since a changed row may collide with one that was not
        // touched. Cancelled rows are left out and may share a location and number with others.
        if (valid)
            gridValid[locationKey(dzbm, fh)].append(r);
        if (houses.RowUpdateStatus() != TClientDataSet::UpdateStatus::Unmodified)
            pending.append({r, text(houses, "FCNM"), dzbm, fh, text(houses, "JZMJ"), valid});
    }

    // Valid houses elsewhere with the location and number of a pending valid
    // row, read in a few statements rather than one scan per row.
    QHash<QString, QStringList> taken;  // location key -> house keys
    // Points into pending, so that list must not grow from here on.
    QList<const Pending *> asked;
    for (const Pending &p : pending)
        if (p.valid && p.dzbm != QLatin1String("0") && p.fh != QLatin1String("0"))
            asked.append(&p);
    constexpr int kPerStatement = 400;
    // With 950 rows to ask for, three statements go out, for 400, 400 and 150 rows. The parameter
    // names use the index over all rows, so the second statement starts at D400.
    for (qsizetype start = 0; start < asked.size(); start += kPerStatement) {
        const qsizetype end = qMin(asked.size(), start + kPerStatement);
        QStringList terms;
        for (qsizetype i = start; i < end; ++i)
            terms.append(QStringLiteral("(:D%1,:F%1)").arg(i));
        query.Close();
        query.SetSQL(QStringLiteral("select FCNM,DZBM,FH from BDC_FCDJB where ZXRQ=99991231 and (DZBM,FH) in (")
                     + terms.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (qsizetype i = start; i < end; ++i) {
            query.SetParam(QStringLiteral("D%1").arg(i), asked[i]->dzbm.toLongLong());
            query.SetParam(QStringLiteral("F%1").arg(i), asked[i]->fh);
        }
        query.Open();
        // Several houses may come back for one location and number, hence a list per key. The key
        // is built by locationKey as for the grid, so "A1" from the server meets "a1" in the grid.
        for (query.First(); !query.Eof(); query.Next())
            taken[locationKey(query.FieldByName(QStringLiteral("DZBM")).AsString(),
                              query.FieldByName(QStringLiteral("FH")).AsString())]
                .append(query.FieldByName(QStringLiteral("FCNM")).AsString());
        query.Close();
    }

    for (const Pending &p : pending) {
        if (p.dzbm == QLatin1String("0") || p.fh == QLatin1String("0") || p.dzbm.isEmpty() || p.fh.isEmpty())
            return {QStringLiteral("房屋座落和房号不允许为空！"), p.recNo};
        // The column holds eight places before the point and four after; the
        // server would cut or clamp anything else without a word.
        Money area;
        // Zero passes, as does 99999999.99; a negative area, 100000000 and a text that is no
        // number are refused.
        if (!Money::tryParse(p.area, area) || area < Money() || area >= Money::fromYuan(100000000))
            return {QStringLiteral("建筑面积不正确！"), p.recNo};
        // A cancelled row needs a location, a number and a proper area, but it may repeat those of
        // another house.
        if (!p.valid)
            continue;
        const QString key = locationKey(p.dzbm, p.fh);
        // A stored house finds itself here, so its own key is skipped. The server is asked before
        // anything of this save is written, so a number that another edited row gives up still
        // counts as taken.
        for (const QString &other : taken.value(key))
            if (other != p.fcnm)
                return {QStringLiteral("房屋座落和房号不允许同时重复！"), p.recNo};
        const QList<int> rows = gridValid.value(key);
        // The row numbers were added in ascending order, so last() is the lowest duplicate in the
        // grid. With rows 2 and 5 alike and both changed, row 2 is refused because 5 > 2.
        if (!rows.isEmpty() && rows.last() > p.recNo)
            return {QStringLiteral("房屋座落和房号不允许重复！"), p.recNo};
    }
    return {};
}

HouseSaveRefusal SaveHouseRows(TMySQLQuery &query, TClientDataSet &houses)
{
    if (houses.GetState() != TClientDataSet::State::Browse)
        houses.Post();
    // Nothing to write counts as a success, and no transaction is opened.
    if (houses.ChangeCount() == 0)
        return {};
    const int recNo = houses.RecNo();
    // The grid as it stood, should the commit fail after the apply took the
    // changes as written.
    const TClientDataSet before = houses;
    // Stands before the try block, since a failure to begin leaves nothing to roll back.
    query.SetSQL(QStringLiteral("begin;"));
    query.ExecSQL();
    try {
        const HouseSaveRefusal refusal = CheckPendingHouses(query, houses);
        if (refusal.refused()) {
            query.SetSQL(QStringLiteral("rollback;"));
            query.ExecSQL();
            // The cursor stays on the row at fault, and its changes remain pending for the
            // operator to correct.
            houses.SetRecNo(refusal.recNo);
            return refusal;
        }
        QStringList keys;
        // The keys are gathered before ApplyUpdates, because afterwards the rows no longer show as
        // changed.
        for (int r = 1; r <= houses.RecordCount(); ++r) {
            houses.SetRecNo(r);
            if (houses.RowUpdateStatus() != TClientDataSet::UpdateStatus::Unmodified)
                keys.append(text(houses, "FCNM"));
        }
        WriteChangeLogs(query, NewChangeLogStamp(), kHouseTable, keys);
        // Applied through the query's own connection; on another one the rows would be written
        // outside the transaction begun above.
        houses.ApplyUpdates(*query.Server());
        query.SetSQL(QStringLiteral("commit;"));
        query.ExecSQL();
    } catch (const DbError &) {
        // The grid is put back before the rollback is tried, so its changes are pending again even
        // if that statement fails.
        houses = before;
        houses.SetRecNo(recNo);
        query.SetSQL(QStringLiteral("rollback;"));
        try {
            query.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
        // Passes on the error that ended the save, not one from the rollback.
        throw;
    }
    houses.SetRecNo(recNo);
    return {};
}

void SetHouseUse(TMySQLQuery &query, const QString &fcnm, int fcsx)
{
    RunSaveTransaction(query, [&] {
        query.SetSQL(QStringLiteral("Update bdc_fcdjb set fcsx=:fcsx where fcnm=:fcnm;"));
        query.SetParam(QStringLiteral("fcsx"), fcsx);
        query.SetParam(QStringLiteral("fcnm"), fcnm);
        query.ExecSQL();
        WriteChangeLog(query, kHouseTable, fcnm);
    });
}

void ExportProjectHouses(TMySQLQuery &query, const QString &projectKey, const QString &fileName)
{
    query.Close();
    // Only houses in state 0 or 2 are exported.
    query.SetSQL(QStringLiteral("select FCLXBM,DZBM,FH,JZMJ from BDC_FCDJB where BDCXMNM=:BDCXMNM and "
                                "(CSBJ = 2 or CSBJ = 0)"));
    query.SetParam(QStringLiteral("BDCXMNM"), projectKey);
    query.Open();
    // The exporter keeps a pointer to the query, which must stay open until SaveToFile returns.
    // Type and address go out as the codes stored, since no names are joined in.
    TDS2Excel excel(&query, {{QStringLiteral("房产类型"), QStringLiteral("FCLXBM")},
                             {QStringLiteral("地址"), QStringLiteral("DZBM")},
                             {QStringLiteral("房号"), QStringLiteral("FH")},
                             {QStringLiteral("建筑面积"), QStringLiteral("JZMJ")}});
    excel.SaveToFile(fileName, true);
}

// ---- Owners ------------------------------------------------------------------

QString ExcludeListedOwners(const QList<OwnerEntry> &owners, int kind, const TMySQLServer &server)
{
    QStringList terms;
    for (const OwnerEntry &o : owners) {
        if (kind == 1) {
            const QString key = o.QYNM.trimmed();
            // An entry without a key cannot be excluded and adds no term; "0" counts as no key.
            if (!key.isEmpty() && key != QLatin1String("0"))
                terms.append(QStringLiteral("BDC_SWDJZB.QYNM=") + server.QuoteString(key));
        } else {
            bool ok = false;
            const int type = o.ZJLXBM.trimmed().toInt(&ok);
            // A person is identified by document type and number together, so both must be
            // present.
            if (ok && type > 0 && !o.ZJH.isEmpty())
                terms.append(QStringLiteral("(BDC_ZRRXXB.ZJLXBM=%1 and BDC_ZRRXXB.zjh=%2)")
                                 .arg(type)
                                 .arg(server.QuoteString(o.ZJH)));
        }
    }
    // Without a term the condition is left out altogether, as "not()" would not be valid SQL.
    if (terms.isEmpty())
        return {};
    // Two enterprises with the keys A and B give not(BDC_SWDJZB.QYNM='A' or BDC_SWDJZB.QYNM='B').
    return QStringLiteral("not(") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

ShareCheck CheckOwnerShares(const QList<OwnerEntry> &owners)
{
    // Added up in whole millionths, so no rounding error of a floating-point sum can tip the test
    // at the end.
    qint64 sum = 0;
    for (int i = 0; i < owners.size(); ++i) {
        if (owners[i].name.trimmed().isEmpty())
            return {i, ShareCheck::Field::Name, QStringLiteral("产权人不能为空！")};
        Rate share;
        if (!Rate::tryParse(owners[i].share, share))
            return {i, ShareCheck::Field::Share, QStringLiteral("付款比例不对！")};
        if (share.isZero())
            return {i, ShareCheck::Field::Share, QStringLiteral("比例不能为0！")};
        sum += share.millionths();
    }
    // Leaves room for shares that do not divide evenly: three times 33.33 make 99.99 and pass,
    // while 100.01 is refused. An empty list sums to 0 and is refused too. The index -1 says that
    // no single owner is at fault.
    if (sum < 99 * Rate::kScale || sum > 100 * Rate::kScale)
        return {-1, ShareCheck::Field::None, QStringLiteral("比例总和必须100！")};
    return {};
}

QString ShareToFraction(const QString &share)
{
    // Dividing the millionths by 100 turns the percentage into a fraction: 33.33 is 33330000
    // millionths and becomes 333300, which is 0.3333. Integer division cuts toward zero, so 50 is
    // added first and negative values are mirrored; 33.33335 becomes 0.333334.
    const qint64 m = Rate::parse(share).millionths();
    // Half away from zero, as the server rounds a DECIMAL.
    const qint64 rounded = m >= 0 ? (m + 50) / 100 : -((-m + 50) / 100);
    return Rate::fromMillionths(rounded).toText(6);
}

QString FractionToShare(const QString &fraction)
{
    Rate r;
    // A text that is no number is handed back as it is, so the form shows what is stored.
    if (!Rate::tryParse(fraction, r))
        return fraction;
    // The way back from ShareToFraction: 0.3333 is 333300 millionths, times 100 gives 33.33.
    return Rate::fromMillionths(r.millionths() * 100).toText(0);
}

QString SaveOwnerSet(TMySQLQuery &query, const OwnerSet &set)
{
    // Checked before anything is sent: a price that is no amount, a share
    // that is no number.
    const QString price = Money::parse(set.price).toText();
    // Runs parallel to set.owners; the insert below takes the fraction of the same index.
    QStringList fractions;
    for (const OwnerEntry &o : set.owners)
        fractions.append(ShareToFraction(o.share));

    QString date;
    RunSaveTransaction(query, [&] {
        int firstXh = 1;
        // Mode 1 creates a set under today's server date, numbered from 1. Any other mode rewrites
        // the set stored under changeDate.
        if (set.mode == 1) {
            date = GetServerDate();
        } else {
            date = set.changeDate.trimmed();
            // Only the owner side is replaced: the other side of the set was
            // written by other forms and stays, so the owners are numbered
            // after it.
            query.Close();
            query.SetSQL(QStringLiteral("delete from BDC_FCBGB where CZRQ=:CZRQ and FCNM=:FCNM and ZRFBJ=2"));
            query.SetParam(QStringLiteral("CZRQ"), date.toInt());
            query.SetParam(QStringLiteral("FCNM"), set.houseKey);
            query.ExecSQL();
            query.SetSQL(QStringLiteral("select coalesce(max(XH),0) as XH from BDC_FCBGB where CZRQ=:CZRQ and FCNM=:FCNM"));
            query.SetParam(QStringLiteral("CZRQ"), date.toInt());
            query.SetParam(QStringLiteral("FCNM"), set.houseKey);
            query.Open();
            // With rows of the other side numbered up to 3 the owners start at 4; with none left,
            // coalesce gives 0 and they start at 1.
            firstXh = query.FieldByName(QStringLiteral("XH")).AsInteger() + 1;
            query.Close();
        }
        QString lastStamp;
        auto log = [&](const QString &table, const QString &key) {
            // Each row has a stamp of its own; wait until the stamp moves on.
            QString stamp = GetServerTimeMs();
            // lastStamp is empty at first, so only later rows may have to wait.
            while (stamp == lastStamp) {
                QThread::msleep(10);
                stamp = GetServerTimeMs();
            }
            lastStamp = stamp;
            query.SetSQL(QStringLiteral("insert into BDC_DJBGQKB (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ)"
                                        "values(:CZRQ,:CZYBM,:SBH,:XH,:BGBM,:NM,:CSBJ)"));
            query.SetParam(QStringLiteral("CZRQ"), GetServerDate().toInt());
            query.SetParam(QStringLiteral("CZYBM"), OperatorId);
            // The stamp fits an int: the largest time of day, 235959999, is well below its limit.
            query.SetParam(QStringLiteral("SBH"), stamp.toInt());
            query.SetParam(QStringLiteral("XH"), 1);
            query.SetParam(QStringLiteral("BGBM"), table);
            query.SetParam(QStringLiteral("NM"), key);
            query.SetParam(QStringLiteral("CSBJ"), 2);
            query.ExecSQL();
        };
        for (int i = 0; i < set.owners.size(); ++i) {
            const OwnerEntry &o = set.owners[i];
            const int xh = firstXh + i;
            // A blank key or "0" marks a person. Either the enterprise key or the document type
            // and number are filled, and the columns of the other kind stay NULL; ReadOwnerSet
            // tells the kinds apart by that.
            const bool enterprise = !o.QYNM.trimmed().isEmpty() && o.QYNM.trimmed() != QLatin1String("0");
            query.SetSQL(QStringLiteral("insert into BDC_FCBGB (CZRQ,FCNM,XH,QYNM,ZJLXBM,ZJH,HDCZFSBM,ZRFBJ,FCBL,ZRJG,"
                                        "CSBJ,JYM) values (:CZRQ,:FCNM,:XH,:QYNM,:ZJLXBM,:ZJH,:HDCZFSBM,2,:FCBL,:ZRJG,0,'')"));
            query.SetParam(QStringLiteral("CZRQ"), date.toInt());
            query.SetParam(QStringLiteral("FCNM"), set.houseKey);
            query.SetParam(QStringLiteral("XH"), xh);
            query.SetParam(QStringLiteral("QYNM"), enterprise ? QVariant(o.QYNM.trimmed()) : QVariant());
            query.SetParam(QStringLiteral("ZJLXBM"), enterprise ? QVariant() : QVariant(o.ZJLXBM.toInt()));
            query.SetParam(QStringLiteral("ZJH"), enterprise ? QVariant() : QVariant(o.ZJH));
            query.SetParam(QStringLiteral("HDCZFSBM"), set.disposalCode.toInt());
            query.SetParam(QStringLiteral("FCBL"), fractions[i]);
            // Each owner's row carries the whole price, not a part by share.
            query.SetParam(QStringLiteral("ZRJG"), price);
            query.ExecSQL();
            log(QStringLiteral("BDC_FCBGB"), date + set.houseKey + QString::number(xh));
        }
        // A new set has a new date, which the house row takes over in CZRQ_FCBGB. A rewritten set
        // keeps its date, so that column stays as it is.
        if (set.mode == 1) {
            query.SetSQL(QStringLiteral("update BDC_FCDJB set CZRQ_FCBGB=:CZRQ where FCNM=:FCNM"));
            query.SetParam(QStringLiteral("CZRQ"), date.toInt());
            query.SetParam(QStringLiteral("FCNM"), set.houseKey);
            query.ExecSQL();
        } else {
            log(kHouseTable, set.houseKey);
        }
    });
    return date;
}

OwnerSetRows ReadOwnerSet(TMySQLQuery &query, const QString &houseKey, const QString &changeDate)
{
    OwnerSetRows set;
    query.Close();
    // The left joins keep an owner whose enterprise or person record is gone; only the name is
    // missing then. Sorting by XH returns the owners in the order they were saved.
    query.SetSQL(QStringLiteral(
        "select a.*, c.QYMC, p.XM from BDC_FCBGB a"
        " left join BDC_SWDJZB c on a.QYNM is not null and a.QYNM<>'' and c.QYNM=a.QYNM"
        " left join BDC_ZRRXXB p on p.ZJH=a.ZJH and p.ZJLXBM=a.ZJLXBM"
        " where a.CZRQ=:CZRQ and a.FCNM=:FCNM and a.ZRFBJ=2 order by a.XH"));
    query.SetParam(QStringLiteral("CZRQ"), changeDate.trimmed().toInt());
    query.SetParam(QStringLiteral("FCNM"), houseKey);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        auto f = [&](const char *name) { return query.FieldByName(QString::fromLatin1(name)).AsString(); };
        OwnerEntry o;
        if (!f("QYNM").trimmed().isEmpty()) {
            o.QYNM = f("QYNM");
            o.name = f("QYMC");
        } else {
            o.ZJLXBM = f("ZJLXBM");
            o.ZJH = f("ZJH");
            o.name = f("XM");
        }
        o.share = FractionToShare(f("FCBL"));
        set.owners.append(o);
        // Code and price are overwritten by each row, which is harmless because SaveOwnerSet
        // writes the same values into all rows of a set. Without rows they keep their initial
        // values.
        set.disposalCode = f("HDCZFSBM");
        set.price = f("ZRJG");
    }
    query.Close();
    return set;
}
