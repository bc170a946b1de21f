/*
 * Builds the window around one open document: the document comes first, its kind picks the view,
 * and the two are linked before the window takes the view in. Activation makes the view lay itself
 * out again. Closing asks the document first and goes on to the base class only if it agrees.
 */
#include "cchildframe.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QStyle>

#include "cdesignerapp.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "cqbreaderview.h"

CChildFrame::CChildFrame(CDocTemplate *tmpl, const QString &path, const QString &title, QWidget *parent)
    : QMdiSubWindow(parent), m_pTemplate(tmpl)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_pDocument = new CQBReaderDoc(tmpl, path, title, this);
    if (m_pDocument->IsDesign())
        m_pView = new CQBRDesignerView(m_pDocument, this);
    else
        m_pView = new CQBReaderView(m_pDocument, this);
    m_pDocument->SetView(m_pView);
    setWidget(m_pView);
    setWindowTitle(title);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    connect(m_pDocument, &CQBReaderDoc::pathNameChanged, this,
            [this] { setWindowTitle(m_pDocument->GetTitle()); });
    connect(this, &CChildFrame::layoutRequested, m_pView, [this] {
        // The view lays its controls out again as on a resize.
        m_pView->resize(m_pView->size());
        // Qt sends no resize event for an unchanged size, so one is sent by hand.
        QResizeEvent event(m_pView->size(), m_pView->size());
        QCoreApplication::sendEvent(m_pView, &event);
    });
}

QString CChildFrame::PathName() const { return m_pDocument->GetPathName(); }

void CChildFrame::InitialUpdateFrame() { m_pView->OnInitialUpdate(); }

void CChildFrame::ActivateFrame()
{
    showMaximized();
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
    emit layoutRequested(100);
}

void CChildFrame::closeEvent(QCloseEvent *event)
{
    if (!m_pDocument->SaveModified()) {
        event->ignore();
        return;
    }
    // Runs before the base handler, whose accepted close leads to deletion through
    // WA_DeleteOnClose.
    m_pDocument->OnCloseDocument();
    QMdiSubWindow::closeEvent(event);
}
