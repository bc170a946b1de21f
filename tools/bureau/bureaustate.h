#pragma once

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "accountbook.h"

class Fixtures;
class QJsonObject;

// What the simulated bureau keeps of each enterprise (by its enterprise
// code): the control codes it handed out, every record its uploads took,
// and from those the rows its downloads serve (AccountBook, over the
// account's download fixtures). Every change is appended to the state file
// as one JSON line; a restarted simulator reads the file back and goes on
// from it:
//   {"enterprise":E,"record":TEXT}      a record taken
//   {"enterprise":E,"duplicate":TEXT}   a record that was already there
//   {"enterprise":E,"code":C,"previous":P,"declare":D}   an accepted upload
//   {"enterprise":E,"vehicle":V}        an accepted vehicle-tax batch
// Control codes move on as the bureau's do: every accepted upload gets a
// new exchange control code (the one before it kept as the previous); one
// that carried a declaration gives the declaration control code the same new
// value; a vehicle-tax batch moves only the vehicle-tax code, which the
// unit does not keep from the reply.
class BureauState {
public:
    struct Enterprise {
        QString code, previous, declare, vehicle;
        QSet<QString> records;
        int accepted = 0;
        int batches = 0;
        AccountBook book;
    };

    BureauState(const Fixtures &fixtures, const QString &stateFile);

    const Enterprise *find(const QString &enterprise) const;
    // The records of one packet (each its fields joined by "~|~").
    void take(const QString &enterprise, const QStringList &records);
    // The last packet of an upload was accepted: the new exchange control
    // code. declareSent is the declaration code the upload carried, which
    // the bureau takes while it has none of its own.
    QString acceptUpload(const QString &enterprise, const QString &declareSent);
    QString acceptVehicleBatch(const QString &enterprise);
    void flush() { state_.flush(); }

private:
    Enterprise &enterprise(const QString &code);
    void append(const QJsonObject &entry);
    QString nextCode(int n) const;

    const Fixtures &fixtures_;
    QFile state_;
    QHash<QString, Enterprise> enterprises_;
};
