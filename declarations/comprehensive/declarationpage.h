#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TMySQLServer;

// The rules and statements behind the comprehensive declaration page.

// ---- Debit dates (whole-number dates are yyyymmdd) --------------------------

// A typed yyyymmdd text that names a real day ("20260231" does not).
bool IsValidYmd(const QString &text);

// Whether a debit date typed into one main-sheet line is taken: exactly eight
// characters, a real day, not before today and not after the line's present
// date (a line may only be debited earlier).
bool AcceptLineDebitDate(const QString &typed, int present, int today);

// The refusal of "√" for the whole declaration, empty when the picked date is
// taken: the deadline already passed, the date lies before today, or after
// the deadline.
QString CheckDeclarationDebitDate(int firstDeadline, int today, int picked);

// Every line of the main sheet and of the template lines gets the date; on
// one connection, the main sheet first. Throws DbError.
void SetDeclarationDebitDate(TMySQLServer &update, int date);

// The keys that group template lines into one main-sheet line.
struct MainSheetLineKey {
    QVariant rowId;  // ROWID of BDCJZY_ZHSBZB_TMP
    QVariant zspmbm, ssqsrq, ssjsrq, sl, sbxjrq, ysjcbm, dkdjbj, czfpbm, yykkrq;
};
// One line's date, written to its main-sheet row and to the template lines
// summed into it, so that it survives a recomputation and reaches the upload.
// For a zero declaration the line stands for every due line of its item,
// period, rate and deadline. Throws DbError.
void SetLineDebitDate(TMySQLServer &update, const MainSheetLineKey &line, bool zeroDeclaration, int date);

// ---- Preparation --------------------------------------------------------------

// Empties the project list and the template lines and lists every real-estate
// project not cancelled (state 4) for the land appreciation chain. Throws DbError.
void SeedLandAppreciationProjects(TMySQLServer &update);

// The header of the page from the unit identity and two queries.
struct DeclarationHeader {
    QString localTaxCode, name, address, economicKind, banks, accounts;
};
// False after the query's error box.
bool LoadDeclarationHeader(DeclarationHeader &header);
// The bank names and account numbers of an enterprise's BDC_QYYHZH rows in
// their order, each list joined by ",". False after the query's error box.
bool LoadUnitBankTexts(const QString &QYNM, QString &banks, QString &accounts);

// ---- Exports -----------------------------------------------------------------

// The houses sold before the server's month: project, house number, signed
// area, invoice number, form kind name and code. Throws DbError.
struct SoldAreaList {
    QStringList fields;
    QList<QStringList> rows;
};
SoldAreaList LoadSoldAreaList(TMySQLServer &select, const QString &serverDate);

// Writes a titled table as a bare .xls worksheet, replacing the file only when
// the whole sheet was written. Throws biff::BiffError.
void SaveTableToXls(const QString &fileName, const QStringList &titles, const QList<QStringList> &rows);
