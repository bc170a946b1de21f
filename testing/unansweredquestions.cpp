// Compiled into every program that links the test fixtures: a question that a
// test did not script an answer for fails the running test and names its text
// (the question itself is declined, so nothing is deleted or voided by it).
#include <QtTest>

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

}  // namespace
