// Compiled into every program that links the test fixtures: a question that a
// test did not script an answer for fails the running test and names its text
// (the question itself is declined, so nothing is deleted or voided by it).
#include <cstdio>
#include <string>

#include <QtTest>

#include <QDir>

#include "messages.h"

namespace {

void failRunningTest(const ui::Message &m)
{
    const QByteArray text = QStringLiteral("unscripted question \"%1\": %2").arg(m.caption, m.text).toUtf8();
    if (QTest::currentTestFunction())
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    else
        qCritical("%s", text.constData());
}

[[maybe_unused]] const bool installed = (ui::setUnansweredQuestionHandler(failRunningTest), true);

// A print that a test did not point at a file of its own goes into a file of
// the test program's run: a print dialog that nobody answers would hold the
// test until its time runs out. The file goes away when the program ends.
struct RunPrintFile {
    std::string path;
    RunPrintFile()
    {
        if (!qEnvironmentVariableIsEmpty("TAVIMO_PRINT_PDF"))
            return;
        path = QDir(QDir::tempPath())
                   .filePath(QStringLiteral("tavimo-test-prints-%1.pdf").arg(QCoreApplication::applicationPid()))
                   .toStdString();
        qputenv("TAVIMO_PRINT_PDF", QByteArray::fromStdString(path));
    }
    ~RunPrintFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};
const RunPrintFile runPrintFile;

}  // namespace
