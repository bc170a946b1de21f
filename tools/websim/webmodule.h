#pragma once

#include <functional>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include "loopbackserver.h"

class QTcpSocket;

// The simulated web module on a loopback port: the pages LoginAction,
// CreateProjectFile and CreateReportFile, each with the extensions .asp,
// .jsp, .php and .aspx, below any web folder. It decodes posts as the real
// module does: the form decoding of every field ("+" is a space, "%XX" a
// byte), the numbered Content parts joined in order, the tokens <QU> <BR>
// <gt> <lt> <amp> <Crlf> turned back into the text they stand for, and the
// result taken as GBK. One request per connection.
//
// It also serves the designer's usage statistics pages below any folder
// (recieveUserInfo, recieveOptDetail, recieveErrorReport, recieveFeedbackInfo,
// recieveClientMsg, recieveUpdateLog, recievTemplateUpdateLog, with the same
// extensions): the body's escaping is undone, its first 8 bytes deciphered
// with the statistics key, and the fields read in the page's order; each
// report is kept as one line in the store and answered "OK", a body that does
// not read so is answered "ERR".
class WebModule : public LoopbackServer {
    Q_OBJECT
public:
    struct Faults {
        int status = 0;            // send every answer with this HTTP status
        int chunkBytes = 0;        // send bodies chunked, without a Content-Length
        int extraBytes = 0;        // send this many bytes beyond the Content-Length
        int shortBytes = 0;        // state this many bytes more than are sent
        bool drop = false;         // close the connection instead of answering
        bool stall = false;        // keep the connection open and never answer
        int refuseReport = 0;      // answer the n-th CreateReportFile (from 1) with "ERR"
        QHash<QByteArray, QByteArray> answers;  // action -> fixed answer text
    };

    // Accounts that may log in (name -> password) and the user and role list
    // texts the login answers with.
    struct Fixture {
        QHash<QString, QString> accounts;
        QString users;
        QString roles;
    };

    explicit WebModule(const Fixture &fixture, QObject *parent = nullptr);

    void setFaults(const Faults &faults) { faults_ = faults; }
    // The statistics key (the designer's setting unless changed).
    void setStatKey(const QByteArray &key) { statKey_ = key; }

    // Every request goes to the log (setLogFile) as one JSON line: time,
    // method, target, headers, body (its first 64 KiB, the Password field
    // masked) and bodyLength.
    // Every accepted upload is appended as one JSON line: action, target,
    // project, and for reports report, category, fieldCount, parts (the
    // decoded size of each part); text holds the decoded document. Every
    // usage report is appended too: action (the page), target, block (the
    // received cipher block in hex) and fields ([name, value] pairs in order).
    bool setStoreFile(const QString &fileName);

    // The form fields of a body, decoded, in order (name -> raw bytes).
    static QList<std::pair<QByteArray, QByteArray>> decodeForm(const QByteArray &body);
    // The tokens turned back into the text they stand for.
    static QByteArray untoken(QByteArray text);
    // A statistics body with the form post's escaping undone (the tokens, then
    // "+" and the "%XX" it wrote).
    static QByteArray unescapeFormText(QByteArray text);
    // The fields of a deciphered statistics body, read by their expected
    // names in order (a value is taken as it is, "&" included); false when
    // the body does not hold exactly these fields.
    static bool readStatFields(const QByteArray &body, const QList<QByteArray> &names,
                               QList<std::pair<QByteArray, QByteArray>> &fields);
    // The form body or address with the value of every password-like field
    // ("...password", "pwd", any case) and of "authId" replaced by "***".
    static QByteArray maskPassword(const QByteArray &body);

private:
    using Fields = QList<std::pair<QByteArray, QByteArray>>;
    struct Request {
        QByteArray target;
        QByteArray folder;  // the path before the page, "" for none
        QByteArray ext;
        Fields fields;
        QByteArray body;
    };
    using Page = std::function<QByteArray(const Request &)>;

    void acceptConnections();
    void readRequest(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);
    QByteArray answer(const QByteArray &method, const QByteArray &target, const QByteArray &body, int *status);
    QByteArray login(const Request &request);
    QByteArray createProjectFile(const Request &request);
    QByteArray createReportFile(const Request &request);
    QByteArray statistics(const QByteArray &page, const QList<QByteArray> &names, const Request &request);
    QByteArray reply(int status, const QByteArray &body) const;
    void logRequest(const QByteArray &head, const QByteArray &body);
    void store(const QJsonObject &entry);

    Fixture fixture_;
    QHash<QByteArray, Page> pages_;
    QFile store_;
    Faults faults_;
    QByteArray statKey_;
    int reportPosts_ = 0;
    QHash<QTcpSocket *, QByteArray> pending_;
};
