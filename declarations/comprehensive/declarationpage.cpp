/*
 * Checks and stores the debit dates of a declaration, prepares its project list, and loads and
 * exports the data shown around it. Dates are handled as yyyymmdd integers, whose numeric order is
 * the calendar order, so plain comparisons suffice. The update functions take the connection from
 * their caller, while the header and bank loaders use the data module's select connection.
 * Failures reach the caller in two ways: as exceptions from the updates and exports, and as false
 * from the two loaders.
 */
#include "declarationpage.h"

#include <QDate>
#include <QSaveFile>

#include "biffwriter.h"
#include "datamodule.h"
#include "globals.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "settlement.h"
#include "sysparams.h"

bool IsValidYmd(const QString &text)
{
    if (text.size() != 8)
        return false;
    // The digit test keeps out signs and blanks, so that AcceptLineDebitDate can turn the text
    // into a number. The calendar test then refuses days such as 20240230.
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}

bool AcceptLineDebitDate(const QString &typed, int present, int today)
{
    if (!IsValidYmd(typed))
        return false;
    const int date = typed.toInt();
    // Both bounds count as valid. With present 20240315 and today 20240301, 20240310 is taken,
    // while 20240316 and 20240229 are refused.
    return date <= present && date >= today;
}

QString CheckDeclarationDebitDate(int firstDeadline, int today, int picked)
{
    // No line, no deadline: there is no debit to date (not a passed deadline).
    if (firstDeadline == 0)
        return QStringLiteral("本期没有需要申报缴纳的税款，无需设置预约扣款日期！");
    // A passed deadline is tested before the picked date, since no date could then satisfy both
    // later tests and the user should read the real reason.
    if (firstDeadline < today)
        return QStringLiteral("当前日期已大于申报限缴日期，预约扣款日期不允许修改！");
    if (picked < today)
        return QStringLiteral("预约扣款日期不能小于当前日期！");
    // Today and the deadline itself are both allowed: for today 20240301 and a deadline of
    // 20240315, the picks 20240301 and 20240315 return an empty text.
    if (picked > firstDeadline)
        return QStringLiteral("预约扣款日期不能大于申报限缴日期！");
    return {};
}

void SetDeclarationDebitDate(TMySQLServer &update, int date)
{
    TMySQLQuery q(&update);
    // Neither update has a WHERE clause, so dates set for single lines earlier are overwritten as
    // well.
    q.SetSQL(QStringLiteral("UPDATE bdcjzy_zhsbzb_tmp SET YYKKRQ = :D; UPDATE bm_hymb_tmp SET YYKKRQ = :D"));
    q.SetParam(QStringLiteral("D"), date);
    q.ExecSQL();
}

void SetLineDebitDate(TMySQLServer &update, const MainSheetLineKey &line, bool zeroDeclaration, int date)
{
    // The main sheet sums the declared projects' lines by item, period, rate,
    // finance area (the project's), deadline, budget level, withholding and
    // date; the zero lines take every due line of item, period, rate and
    // deadline. The same keys find the lines here.
    QString sql = QStringLiteral(
        "UPDATE bdcjzy_zhsbzb_tmp SET YYKKRQ = :D WHERE ROWID = :ROWID;"
        "UPDATE bm_hymb_tmp h JOIN bdcjzy_xm_tmp x ON x.XMNM = h.XMNM AND x.XMLBBM = h.XMLBBM SET h.YYKKRQ = :D "
        "WHERE h.ZSPMBM <=> :ZSPMBM AND h.SSQSRQ <=> :SSQSRQ AND h.SSJSRQ <=> :SSJSRQ AND h.SL <=> :SL "
        "AND h.SBXJRQ <=> :SBXJRQ AND h.YYKKRQ <=> :YYKKRQ");
    // A zero declaration also takes projects with FLAG 0 and leaves finance area, budget level and
    // withholding out of the search.
    if (zeroDeclaration)
        sql += QStringLiteral(" AND x.FLAG >= 0");
    else
        sql += QStringLiteral(" AND x.FLAG > 0 AND x.CZFP_BM <=> :CZFPBM AND h.YSJCBM <=> :YSJCBM AND h.DKDJBJ <=> :DKDJBJ");
    TMySQLQuery q(&update);
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("D"), date);
    q.SetParam(QStringLiteral("ROWID"), line.rowId);
    q.SetParam(QStringLiteral("ZSPMBM"), line.zspmbm);
    q.SetParam(QStringLiteral("SSQSRQ"), line.ssqsrq);
    q.SetParam(QStringLiteral("SSJSRQ"), line.ssjsrq);
    q.SetParam(QStringLiteral("SL"), line.sl);
    q.SetParam(QStringLiteral("SBXJRQ"), line.sbxjrq);
    q.SetParam(QStringLiteral("YYKKRQ"), line.yykkrq);
    // These three names occur in the SQL only for a normal declaration, so this condition must
    // stay in step with the one that builds the text.
    if (!zeroDeclaration) {
        q.SetParam(QStringLiteral("CZFPBM"), line.czfpbm);
        q.SetParam(QStringLiteral("YSJCBM"), line.ysjcbm);
        q.SetParam(QStringLiteral("DKDJBJ"), line.dkdjbj);
    }
    q.ExecSQL();
}

void SeedLandAppreciationProjects(TMySQLServer &update)
{
    TMySQLQuery q(&update);
    // TRUNCATE commits implicitly in MySQL, so a caller's transaction cannot bring the old rows
    // back if the insert fails.
    q.SetSQL(QStringLiteral("TRUNCATE TABLE bdcjzy_xm_tmp; TRUNCATE TABLE bm_hymb_tmp;") + LatProjectListInsertSql());
    q.ExecSQL();
}

bool LoadDeclarationHeader(DeclarationHeader &header)
{
    header.localTaxCode = UnitInfo.LocalTaxCode.trimmed();
    header.name = UnitInfo.QYMC.trimmed();
    header.address = UnitInfo.DZ.trimmed();
    header.economicKind.clear();
    header.banks.clear();
    header.accounts.clear();

    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString kind = QStringLiteral(
        "select t.ZCLX from bdc_swdjzb s join bm_qyzclx t on t.ZCLXBM = s.DJZCLXBM where s.QYNM = :QYNM");
    q.SetSQL(QStringLiteral("set names gbk;") + kind);
    q.SetParam(QStringLiteral("QYNM"), UnitInfo.QYNM);
    // A count of zero has two meanings, and Active tells them apart: an open query without rows
    // leaves economicKind empty and goes on, a failed one ends the loading before the banks are
    // read.
    if (OpenSqlGbk(q, kind) > 0)
        header.economicKind = q.FieldByName(QStringLiteral("ZCLX")).AsString().trimmed();
    else if (!q.Active())
        return false;

    return LoadUnitBankTexts(UnitInfo.QYNM, header.banks, header.accounts);
}

bool LoadUnitBankTexts(const QString &QYNM, QString &banks, QString &accounts)
{
    banks.clear();
    accounts.clear();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString sql = QStringLiteral("select YHMC, YHZH from bdc_qyyhzh where QYNM = :QYNM order by XH, BXH");
    q.SetSQL(QStringLiteral("set names gbk;") + sql);
    q.SetParam(QStringLiteral("QYNM"), QYNM);
    OpenSqlGbk(q, sql);
    if (!q.Active())
        return false;
    // Both lists get an entry for each row, so the n-th bank name and the n-th account number come
    // from the same row. No rows give two empty texts and still true.
    QStringList names, numbers;
    for (q.First(); !q.Eof(); q.Next()) {
        names << q.FieldByName(QStringLiteral("YHMC")).AsString();
        numbers << q.FieldByName(QStringLiteral("YHZH")).AsString();
    }
    banks = names.join(QLatin1Char(','));
    accounts = numbers.join(QLatin1Char(','));
    return true;
}

SoldAreaList LoadSoldAreaList(TMySQLServer &select, const QString &serverDate)
{
    TMySQLQuery q(&select);
    // The sign of the area follows the amount: MJ 80 with JE -5000 comes out as -80. The left
    // joins keep a row whose house or form names are not found.
    q.SetSQL(QStringLiteral(
        "SELECT x.XMMC AS xmmc, f.FH AS fh, IF(m.JE >= 0, ABS(m.MJ), -ABS(m.MJ)) AS mj, m.FPHM AS fphm,"
        " b.PJMC AS pjmc, z.PJDM AS pjdm "
        "FROM fp_bdc_pmmx m JOIN bdcjzy_xm_tmp x ON x.XMNM = m.XMNM AND x.XMLBBM < 200 "
        "JOIN fp_bdc_zb v ON v.FPHM = m.FPHM AND v.FPBM = m.FPBM AND v.ZGBM = m.ZGBM "
        "LEFT JOIN bdc_fcdjb f ON f.FCNM = m.FCNM "
        "LEFT JOIN bm_pjbm b ON b.PJLX = 1 AND b.PJBM = m.FPBM "
        "LEFT JOIN bm_pzzgb z ON z.PJLXBM = 1 AND z.PJBM = m.FPBM AND z.PJZGBM = m.ZGBM "
        "WHERE m.KXXZBM >= 30 AND m.FCSX = 1 AND v.CZRQ < :P AND v.ZFRQ > :P "
        "ORDER BY x.XMMC, f.FH, m.FPHM"));
    // Day 00 lies below every real day of the month and above the previous month. For 20240315 the
    // bound is 20240300, so CZRQ 20240229 is included and 20240301 is not.
    q.SetParam(QStringLiteral("P"), serverDate.left(6) + QStringLiteral("00"));
    q.Open();
    SoldAreaList list;
    // The names are taken before the rows, so an empty result still has its headings.
    for (int c = 0; c < q.FieldCount(); ++c)
        list.fields << q.FieldName(c);
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int c = 0; c < q.FieldCount(); ++c)
            row << q.Fields(c).AsString();
        list.rows << row;
    }
    return list;
}

void SaveTableToXls(const QString &fileName, const QStringList &titles, const QList<QStringList> &rows)
{
    // The title line takes one row, hence the + 1. The test must come before the casts to quint16
    // below, which would wrap larger indexes round to cells already written.
    if (rows.size() + 1 > biff::kMaxCells || titles.size() > biff::kMaxCells)
        throw biff::BiffError(QStringLiteral("行数或列数超过 %1，无法写入 .xls 文件").arg(biff::kMaxCells));
    // QSaveFile writes to a temporary file and puts it in place on commit, so the old file
    // survives a failure up to that point.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw biff::BiffError(file.errorString());
    try {
        biff::SheetWriter sheet(&file);
        sheet.WriteBof();
        const auto writeRow = [&](int r, const QStringList &cells) {
            for (int c = 0; c < cells.size(); ++c) {
                if (cells[c].isEmpty())
                    sheet.WriteBlank(quint16(r), quint16(c));
                else
                    sheet.WriteLabel(quint16(r), quint16(c), cells[c]);
            }
        };
        writeRow(0, titles);
        // Row 0 holds the titles, so data row r lands in sheet row r + 1.
        for (int r = 0; r < rows.size(); ++r)
            writeRow(r + 1, rows[r]);
        sheet.WriteEof();
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // Write errors that went unnoticed so far also show up here, since commit refuses after a
    // failed write.
    if (!file.commit())
        throw biff::BiffError(file.errorString());
}
