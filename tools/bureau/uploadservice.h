#pragma once

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>

#include "transaction.h"

class Fixtures;

// The bureau's side of an upload (transactions 1336421 and 1336501 through the
// gateway, 6501 through the relay library). Per enterprise it keeps the
// current, previous and declaration control codes and the records it took;
// a record that arrives again is counted as a duplicate and not stored twice.
// Every change is appended to the state file as one JSON line, and a restarted
// simulator reads the file back and continues from it:
//   {"enterprise":E,"record":TEXT}      a record taken
//   {"enterprise":E,"duplicate":TEXT}   a record that was already there
//   {"enterprise":E,"code":C,"previous":P,"declare":D}   a new control code
// An upload is taken whatever control code its header holds. The last packet
// accepted gets a new code; its reply carries the renumbering records of the
// fixture "renumbering.txt" (one record's fields per line, "~|~" between them).
class UploadService {
public:
    UploadService(const Fixtures &fixtures, const QString &stateFile);

    BureauReply upload(const BureauRequest &request);       // 1336421, 1336501
    BureauReply relayUpload(const BureauRequest &request);  // 6501
    // 1336411 kind 3, the permission to exchange: "0" when the request's
    // control code (field 4) is the enterprise's current one or the enterprise
    // has none yet, else "1" with the current, declaration and previous codes.
    BureauReply permission(const BureauRequest &request) const;

private:
    struct Enterprise {
        QString code, previous, declare;
        QSet<QString> records;
        int accepted = 0;
    };
    void append(const QJsonObject &entry);
    void take(Enterprise &e, const QString &enterprise, const QStringList &records);
    QString newCode(Enterprise &e, const QString &enterprise, const QString &declare);
    QString renumbering() const;

    const Fixtures &fixtures_;
    QFile state_;
    QHash<QString, Enterprise> enterprises_;
};
