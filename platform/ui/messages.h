#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>

class QMessageBox;
class QWidget;

// The program's message boxes. Every box goes through one replaceable sink: the
// default shows a modal QMessageBox owned by the active window; tests install a
// scripted sink that records caption, text and kind and answers from a script.
namespace ui {

enum class Icon { Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Message {
    QString caption;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual Answer show(const Message &message) = 0;
};

// Installs a sink (nullptr restores the default); returns the previous one.
MessageSink *setMessageSink(MessageSink *sink);
MessageSink *messageSink();

Answer showMessage(const Message &message);

// A question (a box with more than an OK button) that nobody can answer: no
// answer was scripted for it, or no window system can show it. It is answered
// No (Cancel where there is no No), never Yes, and reported to this handler.
// The default logs it; the test fixture makes the running test fail with its
// text. A plain function pointer, so that a handler can be installed while
// the program initialises its statics.
using UnansweredQuestionHandler = void (*)(const Message &message);
UnansweredQuestionHandler setUnansweredQuestionHandler(UnansweredQuestionHandler handler);
bool isQuestion(const Message &message);
// The answer that changes nothing: No, else Cancel, else Ok.
Answer declineAnswer(Buttons buttons);

// The box the default sink shows for a message (not yet shown). The
// program's texts break their lines with a carriage return, as the message
// boxes they were written for did: the box breaks them into lines and
// leaves none dangling after the last one.
std::unique_ptr<QMessageBox> makeMessageBox(const Message &message, QWidget *parent);

// Records every box and answers from a queue. With the queue empty an
// information box is answered Ok and a question is declined and reported as
// unanswered (see above). Installs itself while it lives.
class ScriptedMessages : public MessageSink {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    Answer show(const Message &message) override;

    void answer(Answer a) { answers_.append(a); }
    // Called for every box before it is answered (a test may act on the window).
    void onShow(std::function<void(const Message &)> f) { hook_ = std::move(f); }

    const QList<Message> &shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); answers_.clear(); }

private:
    MessageSink *previous_;
    QList<Message> shown_;
    QList<Answer> answers_;
    std::function<void(const Message &)> hook_;
};

}  // namespace ui

// The boxes the forms call, with their fixed captions.
void ShowInfo(const QString &text);         // "信息提示"
void ShowWarning(const QString &text);      // "错误提示", warning icon
void ShowError(const QString &text);        // "错误提示", error icon
bool ConfirmOkCancel(const QString &text);  // "确认提示": true for OK
bool ConfirmYesNo(const QString &text);     // "确认提示": true for Yes

// Button codes of AskYesNo and ShowSysWarning, as the message-box API numbers them.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
int AskYesNo(const QString &text);        // "系统询问：": IDYES or IDNO
int ShowSysWarning(const QString &text);  // "系统提示：": IDOK
