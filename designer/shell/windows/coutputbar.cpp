/*
 * Sets up a docked tab with a text field and appends lines to it, moving the cursor and the view
 * to the end each time.
 */
#include "coutputbar.h"

#include <QFontDatabase>
#include <QTextCursor>

#include "designerstrings.h"

COutputBar::COutputBar(const QString &title, QWidget *parent) : QDockWidget(title, parent)
{
    m_wndTab.setObjectName(QStringLiteral("124"));
    m_wndTab.setTabPosition(QTabWidget::South);
    m_wndOutput.setObjectName(QStringLiteral("1014"));
    m_wndOutput.setLineWrapMode(QPlainTextEdit::NoWrap);
    m_wndOutput.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_wndTab.addTab(&m_wndOutput, LoadResString(60140));
    // The tab and the field are members that also have Qt parents. The field is destroyed before
    // the tab, and both before the dock base, so each leaves its parent in time and no parent
    // deletes it.
    setWidget(&m_wndTab);
}

void COutputBar::AddLine(const QString &text)
{
    m_wndOutput.setFocus(Qt::OtherFocusReason);
    QTextCursor cursor(m_wndOutput.document());
    cursor.movePosition(QTextCursor::End);
    QTextDocument *doc = m_wndOutput.document();
    const bool undo = doc->isUndoRedoEnabled();
    // Switching undo off also empties the undo stack, so earlier typing can no longer be undone
    // either.
    doc->setUndoRedoEnabled(false);
    cursor.insertText(text + u'\n');
    doc->setUndoRedoEnabled(undo);
    m_wndOutput.setTextCursor(cursor);
    m_wndOutput.ensureCursorVisible();
}

void COutputBar::StyleDispl(int look) { m_nLook = look; }
