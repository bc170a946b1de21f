// Creates a unit database the way the unit database form does (tables, base
// rows, first settings), for the set-up script on a fresh machine:
//   newunit HOST PORT NAME [STYLE_SOURCE]
// The password is the program's DbPassword setting. Exit code 0 when the
// database exists afterwards (made now or before), 1 with the reason otherwise.
#include <cstdio>

#include <QCoreApplication>

#include "mysqlserver.h"
#include "systemsettings.h"
#include "unitdatabase.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: newunit HOST PORT NAME [STYLE_SOURCE]\n");
        return 2;
    }
    TMySQLServer server;
    server.Host = args[1];
    server.Port = args[2].toInt();
    server.Password = DbPassword();
    try {
        server.Connect();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
    if (UseDatabase(server, args[3]))
        return 0;
    QString error;
    if (!CreateUnitDatabase(server, args[3], args.value(4), error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
