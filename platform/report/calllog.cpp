/*
 * Formats calls and property assignments as text lines and hands them to add(), which stores each
 * line and passes it to the listener.
 */
#include "calllog.h"

namespace {

QString argText(const QVariant &v)
{
    // An invalid argument leaves an empty place: "Name(,true)".
    if (!v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

}  // namespace

void CallLog::call(const QString &name, const QVariantList &args)
{
    QStringList parts;
    for (const QVariant &a : args)
        parts << argText(a);
    add(name + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')'));
}

void CallLog::set(const QString &name, const QVariant &value)
{
    add(name + QLatin1Char('=') + argText(value));
}
