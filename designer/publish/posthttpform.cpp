#include "posthttpform.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include "cdesignerapp.h"
#include "designerstrings.h"
#include "gbk.h"
#include "messages.h"
#include "registry.h"

namespace {

// An answer is read into memory whole; anything larger is no answer of the module.
const qsizetype kMaxAnswer = qsizetype(64) << 20;
// After the stated body has arrived, how long to watch for bytes beyond it.
const int kTrailingWaitMs = 2000;

void say(unsigned id, ui::Icon icon, const QString &caption = QString())
{
    ui::showMessage({caption, LoadResString(id), icon, ui::Buttons::Ok});
}

// The server could not be reached, or did not answer.
bool unreachable()
{
    say(60077, ui::Icon::Error);
    say(60081, ui::Icon::Information);
    return false;
}

// A host name or address, nothing a request head could be bent with.
bool plainHost(const QString &server)
{
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9._\\-]+$|^\\[?[0-9A-Fa-f:.]+\\]?$"));
    return !server.isEmpty() && host.match(server).hasMatch();
}

QByteArray requestHead(const QString &server, quint16 port, const QString &objectName, qsizetype length)
{
    QString host = server;
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    if (port != 80)
        host += u':' + QString::number(port);
    // The object name comes from settings: anything that is not a plain path
    // character is percent-encoded, so it cannot end the request line.
    const QByteArray path = "/" + objectName.toUtf8().toPercentEncoding("/-._~!$&'()*+,;=:@%");
    return "POST " + path + " HTTP/1.1\r\nHost: " + host.toLatin1()
        + "\r\nUser-Agent: http generic\r\nCache-Control: no-cache\r\nPragma: no-cache"
          "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
}

// The value of a header of the head (the lines after the status line), and
// whether there is one.
bool header(const QByteArray &head, const QByteArray &name, QByteArray *value)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().toLower() == name) {
            *value = lines[i].mid(colon + 1).trimmed();
            return true;
        }
    }
    return false;
}

bool postBytes(const QString &server, int port, const QString &objectName, const QByteArray &body, QString &answer)
{
    const HttpPostTimeouts limits = HttpPostTimeouts::FromSettings();
    const quint16 target = HttpPort(port);
    if (!plainHost(server))
        return unreachable();
    QTcpSocket socket;
    socket.connectToHost(server.startsWith(u'[') ? server.mid(1, server.size() - 2) : server, target);
    if (!socket.waitForConnected(limits.connectMs))
        return unreachable();
    QElapsedTimer clock;
    clock.start();
    auto left = [&] { return int(std::max<qint64>(0, limits.exchangeMs - clock.elapsed())); };

    socket.write(requestHead(server, target, objectName, body.size()));
    socket.write(body);
    while (socket.bytesToWrite() > 0)
        if (left() == 0 || !socket.waitForBytesWritten(left()))
            return unreachable();

    QByteArray data;
    qsizetype headEnd = -1;
    while ((headEnd = data.indexOf("\r\n\r\n")) < 0) {
        if (data.size() > 64 * 1024)
            return unreachable();
        const bool more = left() > 0 && socket.waitForReadyRead(left());
        data += socket.readAll();
        if (!more && data.indexOf("\r\n\r\n") < 0)
            return unreachable();
    }
    const QByteArray head = data.left(headEnd);
    QByteArray received = data.mid(headEnd + 4);

    const QList<QByteArray> statusLine = head.left(head.indexOf("\r\n")).split(' ');
    if (!statusLine.value(0).startsWith("HTTP/1.") || statusLine.value(1) != "200") {
        say(60081, ui::Icon::Information);
        return false;
    }
    // A chunked answer states no length of its own; a Content-Length beside
    // it would not be the body's.
    QByteArray lengthText, encoding;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (header(head, "transfer-encoding", &encoding) || !header(head, "content-length", &lengthText)
        || !digits.match(QString::fromLatin1(lengthText)).hasMatch()) {
        say(60078, ui::Icon::Error, QStringLiteral("QBReport"));
        return false;
    }
    const qsizetype length = lengthText.toLongLong();
    if (length > kMaxAnswer) {
        say(60079, ui::Icon::Error, QStringLiteral("QBReport"));
        return false;
    }
    while (received.size() < length) {
        if (left() == 0 || !socket.waitForReadyRead(left())) {
            received += socket.readAll();
            break;
        }
        received += socket.readAll();
    }
    // The module closes the connection after its answer; bytes beyond the
    // stated length mean the answer cannot be trusted.
    if (received.size() == length && socket.state() == QAbstractSocket::ConnectedState)
        while (socket.waitForReadyRead(std::min(left(), kTrailingWaitMs)) && received.size() <= length)
            received += socket.readAll();
    received += socket.readAll();
    if (received.size() != length) {
        say(60079, ui::Icon::Error, QStringLiteral("QBReport"));
        return false;
    }
    const qsizetype zero = received.indexOf('\0');
    answer = gbk::decode(zero < 0 ? received : received.left(zero));
    return true;
}

}  // namespace

namespace {

// One pass does all the steps: the entities all begin with "&" and end with
// ";", so no two can overlap, and no step makes text a later step matches.
// Appends the escaped text to out.
void escapeInto(QByteArray &out, const QByteArray &text, bool value)
{
    static const std::pair<QByteArrayView, QByteArrayView> entities[] = {
        {"&quot;", "<QU>"}, {"&#xA;", "<BR>"}, {"&gt;", "<gt>"}, {"&lt;", "<lt>"}, {"&amp;", "<amp>"}};
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '%' && *p != '+' && *p != ' ' && *p != '&' && *p != '=')
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        switch (*p) {
        case '%': out.append("%25"); ++p; break;
        case '+': out.append("%2B"); ++p; break;
        case ' ': out.append('+'); ++p; break;
        case '=': out.append(value ? "%3D" : "="); ++p; break;
        case '&': {
            const QByteArrayView rest(p, end - p);
            bool token = false;
            for (const auto &[entity, replacement] : entities)
                if (rest.startsWith(entity)) {
                    out.append(replacement);
                    p += entity.size();
                    token = true;
                    break;
                }
            if (!token) {
                out.append(value ? "%26" : "&");
                ++p;
            }
            break;
        }
        }
    }
}

QByteArray escape(const QByteArray &text, bool value)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16 + 16);
    escapeInto(out, text, value);
    return out;
}

}  // namespace

QByteArray EscapeFormText(QByteArray text) { return escape(text, false); }

QByteArray EscapeFormValue(const QByteArray &value) { return escape(value, true); }

QByteArray BuildFormBody(const QList<FormField> &fields)
{
    // One buffer for the whole body: a report's parts are not copied again.
    qsizetype size = 0;
    for (const auto &[name, value] : fields)
        size += name.size() + value.size() + value.size() / 16 + 2;
    QByteArray body;
    body.reserve(size + 16);
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        escapeInto(body, value, true);
    }
    return body;
}

quint16 HttpPort(int port)
{
    const quint16 low = quint16(unsigned(port) & 0xFFFFu);
    return low ? low : 80;
}

HttpPostTimeouts HttpPostTimeouts::FromSettings()
{
    HttpPostTimeouts limits;
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKey(CDesignerApp::kSettingsKey, false))
        return limits;
    const auto read = [&reg](const char *name, int *target) {
        bool ok = false;
        const int value = reg.ReadString(QString::fromLatin1(name)).toInt(&ok);
        if (ok && value > 0)
            *target = value;
    };
    read("HttpConnectTimeout", &limits.connectMs);
    read("HttpTimeout", &limits.exchangeMs);
    return limits;
}

bool PostHttpForm(const QString &server, int port, const QString &objectName, const QList<FormField> &fields,
                  QString &answer)
{
    return postBytes(server, port, objectName, BuildFormBody(fields), answer);
}

bool PostHttpBody(const QString &server, int port, const QString &objectName, const QByteArray &formBody,
                  QString &answer)
{
    return postBytes(server, port, objectName, formBody, answer);
}

bool PostHttpForm(const QString &server, int port, const QString &objectName, QString &body, QString &answer)
{
    QString bad;
    const std::optional<QByteArray> bytes = gbk::encode(body, &bad);
    if (!bytes) {
        ui::showMessage({QString(), gbk::outsideGbkMessage(bad), ui::Icon::Error, ui::Buttons::Ok});
        return false;
    }
    // The escaping is the same over the text and over its GBK bytes.
    const QByteArray escaped = EscapeFormText(*bytes);
    body = gbk::decode(escaped);
    return postBytes(server, port, objectName, escaped, answer);
}

bool PostHttpForm(const QString &server, int port, const QString &objectName, QByteArray &body, QString &answer)
{
    body = EscapeFormText(body);
    return postBytes(server, port, objectName, body, answer);
}
