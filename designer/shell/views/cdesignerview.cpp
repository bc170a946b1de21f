#include "cdesignerview.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>

#include "cdesignerapp.h"
#include "cdropdowntoolbar.h"
#include "cmainframe.h"
#include "cqbreaderdoc.h"

CDesignerView::CDesignerView(CQBReaderDoc *document, QWidget *parent) : QWidget(parent), m_pDocument(document)
{
    setFocusPolicy(Qt::StrongFocus);
}

CMainFrame *CDesignerView::MainFrame() const
{
    return theApp() ? theApp()->MainFrame() : nullptr;
}

void CDesignerView::PressButton(int id, bool pressed) const
{
    if (CMainFrame *frame = MainFrame())
        frame->CommandAction(id)->setChecked(pressed);
}

void CDesignerView::SelectFont(const QString &face, const QString &size) const
{
    CMainFrame *frame = MainFrame();
    if (!frame || !frame->m_wndFontBar)
        return;
    for (auto [combo, text] : {std::pair{&frame->m_wndFontBar->m_wndFontName, face},
                               std::pair{&frame->m_wndFontBar->m_wndFontSize, size}}) {
        // An object without a face or size names no item: every item would
        // match, and a later kill-focus would apply the first one to it.
        if (text.isEmpty())
            continue;
        const int index = combo->findText(text, Qt::MatchStartsWith);
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
}

QString CDesignerView::ProjectPath()
{
    CDesignerApp *app = theApp();
    return app && app->m_projectHooks.path ? app->m_projectHooks.path() : QString();
}

void CDesignerView::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+S saves this view's document wherever the key lands in it, even
    // while the save button is off or the view is away on a slide show.
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        m_pDocument->OnCommand(57603);
        return;
    }
    QWidget::keyPressEvent(event);
}
