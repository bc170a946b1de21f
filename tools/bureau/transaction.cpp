/*
 * Takes the bureau's exchange texts apart and puts them together. records() decodes the whole
 * body, then splits it into records and each record into fields, while firstRecordField() scans
 * the undecoded bytes and decodes just the field it returns. accept() and refuse() make the reply
 * a handler returns, and ExchangeRecord() writes a record in the form records() reads.
 */
#include "transaction.h"

#include "gbk.h"

QString BureauRequest::bodyText() const
{
    return gbk::decode(body());
}

namespace {

// The parts of text between the separators "~" + middle + "~". Scanning for "~"
// alone keeps long upload bodies fast.
QList<QStringView> splitAt(QStringView text, QChar middle)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    // A "~" that starts no separator moves the scan on by one character, so "a~~|~b" split at "|"
    // gives "a~" and "b".
    for (qsizetype i = text.indexOf(u'~'); i >= 0 && i + 2 < text.size(); i = text.indexOf(u'~', i + 1)) {
        if (text[i + 1] == middle && text[i + 2] == u'~') {
            parts.append(text.mid(start, i - start));
            start = i + 3;
            i += 2;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

}  // namespace

QList<QStringList> BureauRequest::records() const
{
    const QString text = bodyText();
    // The views point into text, which must outlive them. Even an empty text gives one part, so
    // last() is valid.
    QList<QStringView> texts = splitAt(text, u'@');
    if (texts.last().isEmpty())
        texts.removeLast();
    QList<QStringList> result;
    for (const QStringView record : texts) {
        QList<QStringView> fields = splitAt(record, u'|');
        if (fields.size() > 1 && fields.last().isEmpty())
            fields.removeLast();  // the separator that ends the last field
        QStringList strings;
        strings.reserve(fields.size());
        for (const QStringView f : fields)
            strings.append(f.toString());
        result.append(strings);
    }
    return result;
}

QString BureauRequest::firstRecordField(int index) const
{
    const char *s = message.constData();
    const qsizetype n = message.size();
    qsizetype start = DeptMsgHeader::Size;
    int field = 0;
    // Separators are ASCII; the second byte of a GBK character never starts one.
    for (qsizetype i = start; i < n;) {
        // The second byte of a GBK character can be 0x7E, the value of "~", so it is skipped
        // together with its lead byte.
        if (static_cast<unsigned char>(s[i]) >= 0x81) {
            i += 2;
            continue;
        }
        if (s[i] == '~' && i + 2 < n && (s[i + 1] == '|' || s[i + 1] == '@') && s[i + 2] == '~') {
            if (field == index)
                return gbk::decode(s + start, i - start);
            if (s[i + 1] == '@')
                return QString();
            ++field;
            i += 3;
            start = i;
            continue;
        }
        ++i;
    }
    // A last field with no separator behind it is still returned.
    return field == index && start < n ? gbk::decode(s + start, n - start) : QString();
}

BureauReply BureauReply::accept(const QString &payload)
{
    BureauReply reply;
    reply.payload = gbk::encodeLossy(payload);
    return reply;
}

BureauReply BureauReply::refuse(const QByteArray &code, const QString &message)
{
    BureauReply reply;
    reply.returnCode = code;
    reply.message = message;
    return reply;
}

QString ExchangeRecord(const QStringList &fields)
{
    // The fields "0" and "x" become "0~|~x~|~~@~".
    QString text;
    for (const QString &f : fields)
        text += f + QStringLiteral("~|~");
    return text + QStringLiteral("~@~");
}
