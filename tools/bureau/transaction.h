#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "deptmsgheader.h"

// One request as the simulated bureau receives it: the service called and the
// message (header and body) the workstation sent.
struct BureauRequest {
    QByteArray service;
    QByteArray message;
    // Set when a --reply-code fault hits this request: an upload answers with
    // this reply code and text instead of taking the records.
    QString replyCode;
    QString replyMessage;

    // A header field, trimmed of spaces.
    QByteArray field(const DeptMsgField &f) const { return HeaderField(message, f).trimmed(); }
    QByteArray transCode() const { return field(DeptMsgHeader::TransCode); }
    QByteArray body() const { return message.mid(DeptMsgHeader::Size); }
    QString bodyText() const;
    // The body's records (ended by "~@~"), each as its fields (ended by "~|~").
    QList<QStringList> records() const;
    // One field of the first record, read without decoding the rest of the body
    // (empty when the record has fewer fields).
    QString firstRecordField(int index) const;
};

// The bureau's answer: a return code with its message, and the payload behind the
// header.
struct BureauReply {
    QByteArray returnCode = "0000";
    QString message;
    QByteArray payload;

    static BureauReply accept(const QString &payload);
    static BureauReply refuse(const QByteArray &code, const QString &message);
};

// A transaction of the bureau: adding one to the simulator is one such handler.
using TransactionHandler = std::function<BureauReply(const BureauRequest &)>;

// Joins fields as the exchange texts do: each field followed by "~|~", then "~@~".
QString ExchangeRecord(const QStringList &fields);
