/*
 * Builds a modal question box on the stack, runs it and hands the typed text back through the
 * caller's pointer. Show sets the member pointers before the box runs, and the event filter relies
 * on them to copy the text out each time the field loses the focus. One object serves one box at a
 * time, since those pointers are shared.
 */
#include "cinputbox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "cdesignerapp.h"
#include "messages.h"

CInputBox::CInputBox(QWidget *centre) : m_pCentre(centre) {}

int CInputBox::Show(const QString &prompt, QString *result, int /*helpId*/)
{
    m_pResult = result;
    QDialog box(m_pCentre ? m_pCentre : QApplication::activeWindow());
    box.setWindowTitle(DesignerTitle());
    m_pBox = &box;

    auto *icon = new QLabel(&box);
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(prompt, &box);
    text->setObjectName(QStringLiteral("0xFFFF"));
    text->setWordWrap(true);
    m_pInput = new QPlainTextEdit(&box);
    m_pInput->setObjectName(QStringLiteral("11476"));
    m_pInput->setFont(text->font());
    // Tab leads on to the OK button instead of entering a tab character.
    m_pInput->setTabChangesFocus(true);
    // Room for two text lines and 20 pixels more: a line height of 15 gives 50.
    m_pInput->setMinimumHeight(20 + m_pInput->fontMetrics().height() * 2);
    m_pInput->installEventFilter(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    // Escape and the close box end a one-button box with its button too.
    connect(&box, &QDialog::rejected, &box, [&box] { box.setResult(QDialog::Accepted); });

    auto *right = new QVBoxLayout;
    right->addWidget(text);
    right->addWidget(m_pInput, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(&box);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);
    m_pInput->setFocus();

    // The timer fires once exec runs its event loop, so receivers of the signal find Box and
    // InputField set.
    QTimer::singleShot(0, this, &CInputBox::shown);
    box.exec();
    *m_pResult = m_pInput->toPlainText();
    // The field dies with the box on return; the filter and both pointers go first so that neither
    // outlives it.
    m_pInput->removeEventFilter(this);
    m_pBox = nullptr;
    m_pInput = nullptr;
    return IDOK;
}

bool CInputBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pInput && event->type() == QEvent::FocusOut && m_pResult)
        *m_pResult = m_pInput->toPlainText();
    return QObject::eventFilter(watched, event);
}
