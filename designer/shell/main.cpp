/*
 * Starts the designer: optional features are compiled in when their headers are found, and each is
 * installed on the application object before InitInstance runs.
 */
#include <QApplication>

#include "cdesignerapp.h"
#include "qttranslation.h"
#if __has_include("designerprojects.h")
#include "designerprojects.h"
#define QBDESIGN_HAS_PROJECTS 1
#endif
#if __has_include("designerpublish.h")
#include "designerpublish.h"
#define QBDESIGN_HAS_PUBLISHING 1
#endif
#if __has_include("usagereports.h")
#include "usagereports.h"
#define QBDESIGN_HAS_USAGE 1
#endif
#if __has_include("designerserver.h")
#include "designerserver.h"
#define QBDESIGN_HAS_SERVER 1
#endif

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    InstallQtChineseTranslation(&qapp);
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program name, which InitInstance does not get.
    arguments.removeFirst();
    CDesignerApp app;
#ifdef QBDESIGN_HAS_PROJECTS
    InstallDesignerProjects(app);
#endif
#ifdef QBDESIGN_HAS_PUBLISHING
    InstallDesignerPublishing(app);
#endif
#ifdef QBDESIGN_HAS_SERVER
    InstallDesignerServer(app);
#endif
#ifdef QBDESIGN_HAS_USAGE
    InstallDesignerUsage(app);
#endif
    int result = 0;
    // When InitInstance fails the event loop is skipped, but ExitInstance still runs.
    if (app.InitInstance(arguments))
        result = qapp.exec();
    const int exitResult = app.ExitInstance();
    // The loop's code takes precedence: 3 and 5 give 3, while 0 and 5 give 5.
    return result ? result : exitResult;
}
