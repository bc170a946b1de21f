/*
 * Registers the compiled-in scripts once, by way of a function-local static, and CoreSqlScript
 * does so itself before it reads one.
 */
#include "resources.h"

#include <QFile>

static void initResources()
{
    Q_INIT_RESOURCE(core);
}

void InitCoreResources()
{
    static const bool done = (initResources(), true);
    (void)done;
}

QString CoreSqlScript(const QString &name)
{
    InitCoreResources();
    QFile file(QStringLiteral(":/sql/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
