#include "datetyping.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

class DateTyping : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (auto *box = qobject_cast<QDateTimeEdit *>(watched))
                keyPressed(box, static_cast<QKeyEvent *>(event));
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (qobject_cast<QDateTimeEdit *>(watched))
                typing_ = nullptr;
            break;
        case QEvent::MouseButtonPress:
            // A click goes to the box's text; it starts a new entry.
            if (watched->parent() && qobject_cast<QDateTimeEdit *>(watched->parent()))
                typing_ = nullptr;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void keyPressed(QDateTimeEdit *box, const QKeyEvent *key)
    {
        const bool digit = !key->text().isEmpty() && key->text().at(0).isDigit();
        const auto *text = box->findChild<QLineEdit *>(QStringLiteral("qt_spinbox_lineedit"), Qt::FindDirectChildrenOnly);
        if (digit && typing_ != box && text && !text->hasSelectedText() && !box->isReadOnly())
            box->setSelectedSection(box->currentSection());
        // The digits that follow go on into the part as the box takes them.
        typing_ = digit ? box : nullptr;
    }

    QPointer<QDateTimeEdit> typing_;  // the box the last key typed a digit into
};

}  // namespace

void InstallDateTyping()
{
    static QPointer<QObject> installed;
    auto *app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new DateTyping(app);
    app->installEventFilter(installed);
}
