#include "webmodule.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

#include "gbk.h"
#include "statbody.h"

namespace {

const qsizetype kMaxRequest = qsizetype(256) << 20;
const qsizetype kLoggedBody = 64 * 1024;
const QByteArray kExtensions[] = {".aspx", ".asp", ".jsp", ".php"};

qsizetype contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            const qsizetype n = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok ? n : -1;
        }
    }
    return 0;
}

QByteArray field(const QList<std::pair<QByteArray, QByteArray>> &fields, const QByteArray &name, bool *found = nullptr)
{
    for (const auto &[n, v] : fields)
        if (n == name) {
            if (found)
                *found = true;
            return v;
        }
    if (found)
        *found = false;
    return {};
}

QString text(const QByteArray &bytes) { return gbk::decode(bytes); }

// The entities the post wrote as tokens, back as they were.
void entitiesFromTokens(QByteArray &text)
{
    text.replace("<QU>", "&quot;");
    text.replace("<BR>", "&#xA;");
    text.replace("<gt>", "&gt;");
    text.replace("<lt>", "&lt;");
    text.replace("<amp>", "&amp;");
}

}  // namespace

WebModule::WebModule(const Fixture &fixture, QObject *parent) : LoopbackServer(parent), fixture_(fixture)
{
    connect(&server_, &QTcpServer::newConnection, this, &WebModule::acceptConnections);
    pages_.insert("LoginAction", [this](const Request &r) { return login(r); });
    pages_.insert("CreateProjectFile", [this](const Request &r) { return createProjectFile(r); });
    pages_.insert("CreateReportFile", [this](const Request &r) { return createReportFile(r); });
    statKey_ = StatSettings::FromSettings().key;
    const std::pair<QByteArray, QList<QByteArray>> statPages[] = {
        {"recieveUserInfo", {"MAC", "IP", "installTime", "reinstallTime", "isAutoUpdate"}},
        {"recieveOptDetail", {"OptID", "StartTime", "EndTime"}},
        {"recieveErrorReport", {"MAC", "OptID", "ErrorNo"}},
        {"recieveFeedbackInfo", {"MAC", "OptID", "OS", "DB", "ApplyType", "DevTool", "DevOther", "ErrorMsg", "NeedReply"}},
        {"recieveClientMsg", {"MAC", "OptID", "Message"}},
        {"recieveUpdateLog", {"MAC", "OptID", "UpdateVersion"}},
        {"recievTemplateUpdateLog", {"MAC", "OptID", "TempateID"}},
    };
    for (const auto &[page, names] : statPages)
        pages_.insert(page, [this, page, names](const Request &r) { return statistics(page, names, r); });
}

bool WebModule::setStoreFile(const QString &fileName) { return openAppend(store_, fileName); }

QList<std::pair<QByteArray, QByteArray>> WebModule::decodeForm(const QByteArray &body)
{
    QList<std::pair<QByteArray, QByteArray>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.append({QByteArray::fromPercentEncoding(name), QByteArray::fromPercentEncoding(value)});
    }
    return fields;
}

QByteArray WebModule::untoken(QByteArray text)
{
    entitiesFromTokens(text);
    text.replace("<Crlf>", "\r\n");
    return text;
}

QByteArray WebModule::unescapeFormText(QByteArray text)
{
    // The post wrote "%" "+" " " as "%25" "%2B" "+" first and the entities as
    // tokens after: undo the tokens, then read "+" and "%XX" in one pass.
    entitiesFromTokens(text);
    text.replace('+', ' ');
    return QByteArray::fromPercentEncoding(text);
}

bool WebModule::readStatFields(const QByteArray &body, const QList<QByteArray> &names,
                               QList<std::pair<QByteArray, QByteArray>> &fields)
{
    fields.clear();
    if (names.isEmpty() || !body.startsWith(names.first() + '='))
        return false;
    qsizetype at = names.first().size() + 1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        qsizetype end = body.size();
        if (i + 1 < names.size()) {
            end = body.indexOf('&' + names.at(i + 1) + '=', at);
            if (end < 0)
                return false;
        }
        fields.append({names.at(i), body.mid(at, end - at)});
        if (i + 1 < names.size())
            at = end + names.at(i + 1).size() + 2;
    }
    return true;
}

QByteArray WebModule::maskPassword(const QByteArray &body)
{
    QList<QByteArray> pairs = body.split('&');
    for (QByteArray &pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = pair.left(eq < 0 ? pair.size() : eq);
        name = name.mid(name.indexOf('?') + 1);  // an address's first field follows its path
        name.replace('+', ' ');
        const QByteArray key = QByteArray::fromPercentEncoding(name).trimmed().toLower();
        if (key.endsWith("password") || key == "pwd" || key == "authid")
            pair = pair.left(eq < 0 ? pair.size() : eq) + "=***";
    }
    return pairs.join('&');
}

void WebModule::acceptConnections()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void WebModule::readRequest(QTcpSocket *socket)
{
    if (!pending_.contains(socket) && socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray &buffer = pending_[socket];
    buffer += socket->readAll();
    // The head is looked for once; a large body is not searched again on
    // every read.
    qsizetype headEnd = socket->property("headEnd").toLongLong() - 1;
    if (headEnd < 0) {
        headEnd = buffer.left(64 * 1024 + 4).indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > 64 * 1024)
                socket->abort();
            return;
        }
        socket->setProperty("headEnd", qlonglong(headEnd + 1));
    }
    const QByteArray head = buffer.left(headEnd);
    const qsizetype length = contentLength(head);
    if (length < 0 || length > kMaxRequest) {
        socket->abort();
        return;
    }
    if (buffer.size() < headEnd + 4 + length)
        return;
    const QByteArray body = buffer.mid(headEnd + 4, length);
    pending_.remove(socket);
    socket->setProperty("answered", true);
    handle(socket, head, body);
}

void WebModule::handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    logRequest(head, body);
    if (faults_.drop) {
        socket->abort();
        return;
    }
    if (faults_.stall)
        return;
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    int status = 200;
    const QByteArray page = answer(requestLine.value(0), requestLine.value(1), body, &status);
    socket->write(reply(faults_.status ? faults_.status : status, page));
    socket->disconnectFromHost();
}

QByteArray WebModule::answer(const QByteArray &method, const QByteArray &target, const QByteArray &body, int *status)
{
    QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    if (method != "POST" || !path.startsWith('/')) {
        *status = 404;
        return "not found";
    }
    path = QByteArray::fromPercentEncoding(path.mid(1));
    const qsizetype slash = path.lastIndexOf('/');
    Request request;
    request.target = target;
    request.folder = slash < 0 ? QByteArray() : path.left(slash);
    QByteArray name = path.mid(slash + 1);
    for (const QByteArray &ext : kExtensions)
        if (name.endsWith(ext)) {
            request.ext = ext;
            name.chop(ext.size());
            break;
        }
    const auto page = pages_.constFind(name);
    if (request.ext.isEmpty() || page == pages_.cend()) {
        *status = 404;
        return "not found";
    }
    if (faults_.answers.contains(name)) {
        if (name == "CreateReportFile")
            ++reportPosts_;
        return faults_.answers.value(name);
    }
    request.fields = decodeForm(body);
    request.body = body;
    return (*page)(request);
}

QByteArray WebModule::login(const Request &request)
{
    const QString user = text(untoken(field(request.fields, "UserName")));
    const QString password = text(untoken(field(request.fields, "Password")));
    const auto account = fixture_.accounts.constFind(user);
    if (account == fixture_.accounts.cend() || *account != password)
        return gbk::encodeLossy(QStringLiteral("用户名或密码错误"));
    return gbk::encodeLossy(fixture_.users + QStringLiteral("||") + fixture_.roles);
}

QByteArray WebModule::createProjectFile(const Request &request)
{
    bool hasContent = false;
    const QByteArray content = untoken(field(request.fields, "Content", &hasContent));
    const QString project = text(untoken(field(request.fields, "ProjectName")));
    if (!hasContent || content.isEmpty() || project.isEmpty())
        return "ERR";
    QJsonObject entry;
    entry.insert(QStringLiteral("action"), QStringLiteral("CreateProjectFile"));
    entry.insert(QStringLiteral("target"), QString::fromUtf8(maskPassword(request.target)));
    entry.insert(QStringLiteral("project"), project);
    entry.insert(QStringLiteral("text"), text(content));
    store(entry);
    return "OK";
}

QByteArray WebModule::createReportFile(const Request &request)
{
    const int index = ++reportPosts_;
    if (faults_.refuseReport == index)
        return "ERR";
    bool ok = false;
    const int count = field(request.fields, "FieldCount").toInt(&ok);
    if (!ok || count < 1)
        return "ERR";
    // The parts must be Content0 .. Content<n-1>, all of them, and no others.
    QByteArray joined;
    QJsonArray parts;
    int seen = 0;
    for (const auto &[name, value] : request.fields)
        if (name.startsWith("Content"))
            ++seen;
    for (int i = 0; i < count; ++i) {
        bool found = false;
        const QByteArray part = field(request.fields, "Content" + QByteArray::number(i), &found);
        if (!found)
            return "ERR";
        joined += part;
        parts.append(double(part.size()));
    }
    if (seen != count)
        return "ERR";
    const QString report = text(untoken(field(request.fields, "ReportName")));
    const QString project = text(untoken(field(request.fields, "ProjectName")));
    if (report.isEmpty() || project.isEmpty())
        return "ERR";
    QJsonObject entry;
    entry.insert(QStringLiteral("action"), QStringLiteral("CreateReportFile"));
    entry.insert(QStringLiteral("target"), QString::fromUtf8(maskPassword(request.target)));
    entry.insert(QStringLiteral("project"), project);
    entry.insert(QStringLiteral("report"), report);
    entry.insert(QStringLiteral("category"), text(untoken(field(request.fields, "CategoryId"))));
    entry.insert(QStringLiteral("fieldCount"), count);
    entry.insert(QStringLiteral("parts"), parts);
    entry.insert(QStringLiteral("text"), text(untoken(joined)));
    store(entry);
    return "OK";
}

QByteArray WebModule::statistics(const QByteArray &page, const QList<QByteArray> &names, const Request &request)
{
    QByteArray body = unescapeFormText(request.body);
    const QByteArray block = body.left(8);
    QList<std::pair<QByteArray, QByteArray>> fields;
    if (!DecipherBody(body, statKey_) || !readStatFields(body, names, fields))
        return "ERR";
    QJsonArray list;
    for (const auto &[name, value] : fields)
        list.append(QJsonArray{QString::fromLatin1(name), text(value)});
    QJsonObject entry;
    entry.insert(QStringLiteral("action"), QString::fromLatin1(page));
    entry.insert(QStringLiteral("target"), QString::fromUtf8(maskPassword(request.target)));
    entry.insert(QStringLiteral("block"), QString::fromLatin1(block.toHex().toUpper()));
    entry.insert(QStringLiteral("fields"), list);
    store(entry);
    return "OK";
}

QByteArray WebModule::reply(int status, const QByteArray &body) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Simulated")
        + "\r\nContent-Type: text/html; charset=GBK\r\nConnection: close\r\n";
    if (faults_.chunkBytes > 0) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < body.size(); at += faults_.chunkBytes) {
            const QByteArray piece = body.mid(at, faults_.chunkBytes);
            head += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        return head + "0\r\n\r\n";
    }
    head += "Content-Length: " + QByteArray::number(body.size() + faults_.shortBytes) + "\r\n\r\n";
    return head + body + QByteArray(faults_.extraBytes, 'x');
}

void WebModule::logRequest(const QByteArray &head, const QByteArray &body)
{
    if (!logging())
        return;
    const QList<QByteArray> lines = head.split('\n');
    QJsonArray headers;
    for (qsizetype i = 1; i < lines.size(); ++i)
        headers.append(QString::fromLatin1(lines.at(i).trimmed()));
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QJsonObject entry;
    entry.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    entry.insert(QStringLiteral("method"), QString::fromLatin1(requestLine.value(0)));
    entry.insert(QStringLiteral("target"), QString::fromLatin1(maskPassword(requestLine.value(1))));
    entry.insert(QStringLiteral("version"), QString::fromLatin1(requestLine.value(2)));
    entry.insert(QStringLiteral("headers"), headers);
    // The masked body is cut after masking, so a cut never uncovers a password.
    entry.insert(QStringLiteral("body"), QString::fromLatin1(maskPassword(body).left(kLoggedBody)));
    entry.insert(QStringLiteral("bodyLength"), double(body.size()));
    logEntry(entry);
}

void WebModule::store(const QJsonObject &entry) { appendJsonLine(store_, entry); }
