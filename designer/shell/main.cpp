#include <QApplication>

#include "cdesignerapp.h"

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CDesignerApp app;
    int result = 0;
    if (app.InitInstance(arguments))
        result = qapp.exec();
    const int exitResult = app.ExitInstance();
    return result ? result : exitResult;
}
