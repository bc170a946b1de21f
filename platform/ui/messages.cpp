/*
 * Turns each message into an answer through the currently installed sink. The form-level functions
 * at the end build a Message with a fixed caption and pass it to showMessage; the default sink
 * opens a modal box, or logs when no window system can show one. Questions nobody can answer go to
 * a shared handler and are declined. ScriptedMessages puts itself in the sink's place for its
 * lifetime and restores the previous sink when destroyed.
 */
#include "messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace ui {
namespace {

void logUnanswered(const Message &m)
{
    qCritical("unanswered question, declined: %s: %s", qPrintable(m.caption), qPrintable(m.text));
}

// Initialised with a constant, so it is ready before any static constructor runs, and a handler
// installed by one isn't overwritten later.
UnansweredQuestionHandler unansweredHandler = logUnanswered;

Answer unanswered(const Message &m)
{
    unansweredHandler(m);
    return declineAnswer(m.buttons);
}

class WidgetSink : public MessageSink {
public:
    Answer show(const Message &m) override
    {
        // Without a window system (offscreen tests, no application object) a
        // modal box would wait forever: the message goes to the log instead.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())
            || QGuiApplication::platformName() == QLatin1String("offscreen")
            || QGuiApplication::platformName() == QLatin1String("minimal")) {
            if (isQuestion(m))
                return unanswered(m);
            qWarning("%s: %s", qPrintable(m.caption), qPrintable(m.text));
            return Answer::Ok;
        }
        const std::unique_ptr<QMessageBox> box = makeMessageBox(m, QApplication::activeWindow());
        switch (box->exec()) {
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        // Covers the OK button and any other result of the box.
        default: return Answer::Ok;
        }
    }
};

WidgetSink defaultSink;
MessageSink *currentSink = &defaultSink;

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const Message &m, QWidget *parent)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (m.icon) {
    case Icon::Information: icon = QMessageBox::Information; break;
    case Icon::Warning: icon = QMessageBox::Warning; break;
    case Icon::Error: icon = QMessageBox::Critical; break;
    case Icon::Question: icon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (m.buttons) {
    case Buttons::Ok: buttons = QMessageBox::Ok; break;
    case Buttons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QString text = m.text;
    // The pairs must go first: replacing single carriage returns first would turn each pair into
    // two line breaks. "a\r\nb\r" becomes "a\nb\n", and the loop below leaves "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    auto box = std::make_unique<QMessageBox>(icon, m.caption, text, buttons, parent);
    // Otherwise Qt may take text that looks like markup for rich text and not show it as written.
    box->setTextFormat(Qt::PlainText);
    return box;
}

MessageSink *setMessageSink(MessageSink *sink)
{
    MessageSink *previous = currentSink;
    currentSink = sink ? sink : &defaultSink;
    return previous;
}

MessageSink *messageSink() { return currentSink; }

Answer showMessage(const Message &message) { return currentSink->show(message); }

UnansweredQuestionHandler setUnansweredQuestionHandler(UnansweredQuestionHandler handler)
{
    const UnansweredQuestionHandler previous = unansweredHandler;
    unansweredHandler = handler ? handler : logUnanswered;
    return previous;
}

bool isQuestion(const Message &message) { return message.buttons != Buttons::Ok; }

Answer declineAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::No;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::Ok: break;
    }
    return Answer::Ok;
}

// Scripts may be nested, provided they are destroyed in reverse order; each puts back the sink it
// found.
ScriptedMessages::ScriptedMessages() : previous_(setMessageSink(this)) {}

ScriptedMessages::~ScriptedMessages() { setMessageSink(previous_); }

Answer ScriptedMessages::show(const Message &message)
{
    // Recorded before the hook runs, so the hook already finds this box in shown(). An answer the
    // hook queues can serve this same box, since the queue is read afterwards.
    shown_.append(message);
    if (hook_)
        hook_(message);
    // Taken in order and returned as it is, without checking that the box has such a button.
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    return isQuestion(message) ? unanswered(message) : Answer::Ok;
}

QStringList ScriptedMessages::texts() const
{
    QStringList result;
    for (const Message &m : shown_)
        result.append(m.text);
    return result;
}

}  // namespace ui

using ui::Answer;
using ui::Buttons;
using ui::Icon;

void ShowInfo(const QString &text)
{
    ui::showMessage({QStringLiteral("信息提示"), text, Icon::Information, Buttons::Ok});
}

void ShowWarning(const QString &text)
{
    ui::showMessage({QStringLiteral("错误提示"), text, Icon::Warning, Buttons::Ok});
}

void ShowError(const QString &text)
{
    ui::showMessage({QStringLiteral("错误提示"), text, Icon::Error, Buttons::Ok});
}

bool ConfirmOkCancel(const QString &text)
{
    // Only OK counts as consent; a question declined because nobody could answer it returns Cancel
    // and so gives false.
    return ui::showMessage({QStringLiteral("确认提示"), text, Icon::Question, Buttons::OkCancel}) == Answer::Ok;
}

bool ConfirmYesNo(const QString &text)
{
    return ui::showMessage({QStringLiteral("确认提示"), text, Icon::Question, Buttons::YesNo}) == Answer::Yes;
}

int AskYesNo(const QString &text)
{
    // Every answer but Yes becomes IDNO, so callers can compare with either code.
    return ui::showMessage({QStringLiteral("系统询问："), text, Icon::Question, Buttons::YesNo}) == Answer::Yes
               ? IDYES : IDNO;
}

int ShowSysWarning(const QString &text)
{
    ui::showMessage({QStringLiteral("系统提示："), text, Icon::Warning, Buttons::Ok});
    return IDOK;
}
