#pragma once

#include <QList>
#include <QString>

class TMySQLQuery;

// The rules of the operator window, its add/modify dialog and the password
// change, free of any window. Each runs its statements on the query given and
// reports database errors through the shared error box.

struct OperatorRow {
    QString id;
    QString login;
    QString name;
    bool enabled = false;
};

struct RoleEntry {
    int code = 0;
    QString name;
    bool operator==(const RoleEntry &other) const { return code == other.code && name == other.name; }
};

// The built-in administrator: the operator whose code is SystemOperatorCode.
bool IsBuiltInAdministrator(const QString &operatorId);

// Every operator, without the stored password.
QList<OperatorRow> LoadOperators(TMySQLQuery &query);
// The offered roles (a row with QYBJ 1) the operator has not and has, by JSBM.
void LoadOperatorRoles(TMySQLQuery &query, const QString &operatorId, QList<RoleEntry> &unassigned,
                       QList<RoleEntry> &assigned);
QList<RoleEntry> OfferedRoles(TMySQLQuery &query);

// Writes the role lists of the screen in one transaction: new assigned roles
// get line numbers after the largest stored; roles left unassigned lose their
// rows. False after a database error (rolled back, reported).
bool SaveOperatorRoles(TMySQLQuery &query, const QString &operatorId, const QList<RoleEntry> &assigned,
                       const QList<RoleEntry> &unassigned);

// Why the operator may not be deleted before the question ("" when it may).
QString OperatorDeleteRefusal(const QString &operatorId);
// Deletes the operator's roles and row in one transaction; refused (with its
// box) while blank-form stock was ever issued to the operator.
bool DeleteOperator(TMySQLQuery &query, const QString &operatorId);

// The code of a new operator: SystemOperatorCode for the first, else one more
// than the largest code taken as a number.
QString NextOperatorId(TMySQLQuery &query);

// What the add/modify dialog saves. Texts as typed; the routine trims.
struct OperatorInput {
    int mode = 1;           // 1 add, 2 modify
    QString id;             // mode 2: the operator changed
    QString login;
    QString name;
    QString password;       // mode 1: the password; mode 2: the old password
    QString newPassword;    // mode 1: the confirmation; mode 2: the new password (empty keeps it)
    bool enabled = true;
};
// Field whose check failed, for the dialog's focus.
enum class OperatorField { None, Login, Name, Password };
struct OperatorSaveResult {
    bool saved = false;
    QString message;                      // shown by the caller when not empty
    OperatorField focus = OperatorField::None;
    QString savedId;
};
// The checks that need the database (login name taken, old password) and the
// write; the enabled flag and empty boxes are checked by the dialog first.
OperatorSaveResult SaveOperator(TMySQLQuery &query, const OperatorInput &input);

// The password change of the logged-in operator (by login name). "" when
// changed; else the refusal to show (or, after a database error already
// shown, the empty refusal with ok false).
struct PasswordChangeResult {
    bool changed = false;
    QString message;
};
PasswordChangeResult ChangeOwnPassword(TMySQLQuery &query, const QString &login, const QString &oldPassword,
                                       const QString &newPassword, const QString &confirmation);

QString EmptyNewPasswordText();  // "新密码不能为空！"
