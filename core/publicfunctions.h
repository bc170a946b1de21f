#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "messages.h"
#include "money.h"
#include "mysqlquery.h"

class QWidget;
class QComboBox;

// ---- SQL execution -------------------------------------------------------
// With showError true a failure shows the error box and returns the failure
// value; with false it raises DbError carrying the same text as its message.
// Parameters: set the statement text on the query first, then its values,
// then call the routine with that same text (another text clears them; for
// OpenSqlGbk the text set first is "set names gbk;" followed by sql).

// "数据库发生错误\t(错误号：n)\r错误内容：\r<message>\rSQL语句：<sql>"
QString SqlErrorText(const DbError &error);
QString SqlErrorText(unsigned number, const QString &message, const QString &sql);

// Opens the statement; the record count, 0 on an error (after "rollback;").
int OpenSql(TMySQLQuery &query, const QString &sql, bool showError = true);
// Executes the statement; false on an error (after "rollback;"); the box says
// "数据库发生错误" alone.
bool ExecSql(TMySQLQuery &query, const QString &sql, bool showError = true);
// "set names gbk;" + sql, opened; no rollback on an error.
int OpenSqlGbk(TMySQLQuery &query, const QString &sql, bool showError = true);
// Executes without a rollback on an error.
bool ExecSqlNoRollback(TMySQLQuery &query, const QString &sql, bool showError = true);

// One BDC_RZB row. An empty login means the logged-in operator.
void WriteLog(TMySQLQuery &query, int type, int level, const QString &name, const QString &login, const QString &text);

// ---- Key filters: the character to pass, or QChar(0) to drop it -----------
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;
constexpr char16_t kCtrlC = 3;
// Selects the whole text and changes none of it: the number filters let it
// pass, so that an amount can be selected and typed over.
constexpr char16_t kCtrlA = 1;
QChar FilterDigitKey(QChar key);
// text and caret (0-based) of the edit the key goes to
QChar FilterMoneyKey(const QString &text, int caret, QChar key);
QChar FilterDecimalKey(const QString &text, int caret, QChar key);
QChar FilterCodeKey(const QString &text, QChar key);
// The text and caret (0-based) a typed key meets in a line edit or an
// editable combo box: a selected part is replaced by the key, so it is left
// out and the caret stands where it began. False for other controls.
bool KeyEditState(QWidget *w, QString &text, int &caret);
// The same, reading text and caret from the edit or combo box.
QChar FilterMoneyKey(QWidget *edit, QChar key);
QChar FilterDecimalKey(QWidget *edit, QChar key);
QChar FilterCodeKey(QWidget *control, QChar key);

// ---- Controls (a control's Tag is its dynamic property "Tag") --------------
bool CheckEditEmpty(QWidget *control, const QString &message);
void ClearControlsByTag(QWidget *form, int tag);
void EnableControlsByTags(QWidget *form, const QList<int> &tags);
void ClearImeNames(QWidget *form, const QString &name);
void FillStringsFromQuery(QStringList &strings, TMySQLQuery &query, const QString &field);
void FillComboFromQuery(QComboBox *combo, TMySQLQuery &query, const QString &field);
void FillComboYearMonth(QComboBox *combo, TMySQLQuery &query, const QString &field);
void FillComboFromSql(QComboBox *combo, const QString &sql);
inline QString IfThenStr(bool flag, const QString &a, const QString &b) { return flag ? a : b; }

// ---- Amounts, numbers and texts --------------------------------------------
// Both throw std::out_of_range ("您输入的数据太大") beyond their range: more
// than 12 (MoneyToCapitalDigits) or 13 (MoneyToCapital) digits before the point.
QString MoneyToCapitalDigits(double amount);
QString MoneyToCapitalDigits(const Money &amount);  // exact, rounded to cents half away from zero
QString MoneyToCapital(double amount);
// The same for an exact amount, rounded to cents half away from zero.
QString MoneyToCapital(const Money &amount);
QString RemoveCommas(const QString &text);
QString SqlQuote(const QString &text);
QString WrapInTransaction(const QString &statements);
QString FirstWord(const QString &text);

// ---- Dates (whole-number dates are yyyymmdd) ---------------------------------
int DateToInt(const QDate &date);
QString IntDateToStr(int date);
// Throws std::invalid_argument for an impossible date.
QDate IntToDate(int date);
QDateTime ServerNowOnSelect();
QDateTime DayBeforeMonthStart();
QDateTime FirstDayOfLastMonth();
QDateTime LastDayOfLastMonth();
QString GetServerTimeText(int kind);

// ---- Next numbers ----------------------------------------------------------
int GetNextVoucherNo();
int GetNextVoucherNo(TMySQLQuery &query);
int NextBankAccountNo(const QString &QYNM);
int NextRoleCode();
// field and table come from program code only; anything but a plain name is refused
QString NextNumberText(const QString &field, const QString &table);
qint64 NextTemplateCode();
qint64 GetNextPaymentSlipNo();

// ---- Files, paths and machine ------------------------------------------------
QString EnsureTrailingBackslash(const QString &path);  // the platform's separator, "/"
QString EnsureTrailingChar(const QString &text, QChar c);
// Copies a folder tree. A file of the target is replaced only once its new
// copy is complete (copied beside it, then moved over it), so a failed copy
// never costs an existing file. False, with nothing copied, when the source
// is missing or unreadable or when the two trees overlap (the same folder, or
// one inside the other, after resolving links); the first file that fails
// ends the copy with false.
bool CopyFolder(const QString &source, const QString &target, bool overwrite);
// The same, going on past a file that fails (after a warning box); false when any did.
bool CopyFolderWarn(const QString &source, const QString &target, bool overwrite);
// Whether two folders are the same or one lies inside the other, after
// resolving links; a folder that does not exist yet counts by where it would be.
bool FoldersOverlap(const QString &a, const QString &b);
// This workstation's address as the other workstations see it: the local
// address of the connection to the database server, else the first
// non-loopback IPv4 address; a host name given is resolved instead.
QString GetLocalIP(const QString &hostName = QString());
