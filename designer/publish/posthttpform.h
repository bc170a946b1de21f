#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Form posts to the web module that takes published projects (and to the
// usage-statistics pages): a small HTTP/1.1 client on a plain TCP socket, one
// request per connection, every step judged the way the module's answers
// need. Everything runs synchronously on the calling thread.

// One form field: its name and its value as GBK bytes (a report's text is
// cut into parts by bytes, so a value need not be whole characters).
using FormField = std::pair<QByteArray, QByteArray>;

// The module's escaping of a text, each step over the whole text in this
// order: "%" -> "%25", "+" -> "%2B", " " -> "+", then the entities
// "&quot;" "&#xA;" "&gt;" "&lt;" "&amp;" -> the tokens <QU> <BR> <gt> <lt>
// <amp>. Works on GBK bytes: none of these characters is ever the second byte
// of a GBK character.
QByteArray EscapeFormText(QByteArray text);
// A field value: EscapeFormText, then "&" -> "%26" and "=" -> "%3D", so the
// value stays one field whatever it holds.
QByteArray EscapeFormValue(const QByteArray &value);
// name "=" escaped value, joined with "&", in order.
QByteArray BuildFormBody(const QList<FormField> &fields);

// The port a post goes to: the low 16 bits of port, 80 for 0.
quint16 HttpPort(int port);

// How long a post may take, in milliseconds: to connect, and for the whole
// exchange after that. Read from the designer's settings ("HttpConnectTimeout",
// "HttpTimeout"); 15 s and 5 min when unset or not a positive number.
struct HttpPostTimeouts {
    int connectMs = 15000;
    int exchangeMs = 300000;
    static HttpPostTimeouts FromSettings();
};

// Posts a form to "/" + objectName on server:port and puts the answer body
// (GBK, up to its first zero byte) into answer. True when the exchange
// completed with status 200 and exactly Content-Length bytes of body,
// whatever the text says. On any failure the user has already been told
// (owner-less boxes: 60077 and 60081 when the server cannot be reached or
// does not answer, 60081 for a status other than 200, 60078 for an answer
// without a readable Content-Length, 60079 for a body longer or shorter than
// it) and answer is left as it was.
bool PostHttpForm(const QString &server, int port, const QString &objectName, const QList<FormField> &fields,
                  QString &answer);
// The same with a body BuildFormBody made, sent as it is.
bool PostHttpBody(const QString &server, int port, const QString &objectName, const QByteArray &formBody,
                  QString &answer);
// The same with a whole body, escaped in place with EscapeFormText's steps
// and sent as GBK; a body with a character outside GBK is refused with a
// message before anything is sent.
bool PostHttpForm(const QString &server, int port, const QString &objectName, QString &body, QString &answer);
// The same with a body of bytes (a usage report's enciphered block may hold
// any byte, a zero included): escaped in place and sent as it is.
bool PostHttpForm(const QString &server, int port, const QString &objectName, QByteArray &body, QString &answer);
