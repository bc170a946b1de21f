#pragma once

#include <QString>

// The enterprise's net-tax account: every bureau request is made in its name
// over one carrier line, and the bureau tells which unit the account belongs
// to, so a workstation cannot exchange as another unit.

// Set only when the identity dialog TfrmXXJH closes with OK; empty at start and
// never stored. The password is never logged, shown or written anywhere; it is
// wiped from memory at program end.
extern QString NetTaxLoginName;
extern QString NetTaxPassword;
extern QString CarrierLine;  // "TC" or "CNC": the line selector of every gateway call

// The message of a successful reply that lacks the codes (fewer than five fields).
QString IncompleteIdentityReplyText();

// Asks the bureau (transaction 1300001 through SendDeptGetUserInfo) for the
// account's codes. 0 when the bureau answered: message is the reply text
// (without a final "~@~"), taxOfficeCode its field 0, ownCode field 3,
// enterpriseCode field 4. -1 when the call failed (message: the library's
// text) or the reply has fewer than five fields (message:
// IncompleteIdentityReplyText()); the codes are then left as they were.
int QueryNetTaxUser(const QString &login, const QString &password, const QString &line, QString &message,
                    QString &ownCode, QString &enterpriseCode, QString &taxOfficeCode);

// QueryNetTaxUser, then the account's codes compared exactly with this unit's:
// another tax office gives -1 "税务局编码不符", otherwise another own code -1
// "企业编码不符". enterpriseCode is the account's field 4 whenever the bureau
// answered with the codes, also when they do not match.
int VerifyNetTaxUser(const QString &login, const QString &password, const QString &line,
                     const QString &expectedOwnCode, const QString &expectedTaxOfficeCode, QString &message,
                     QString &enterpriseCode);

// The connection test of a line (ConnectTest of the gateway library): true
// with "连接测试成功", false with the library's text.
bool TestCarrierLine(const QString &line, QString &message);
