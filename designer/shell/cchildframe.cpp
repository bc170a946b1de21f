#include "cchildframe.h"

#include <QMdiArea>
#include <QStyle>
#include <QWidget>

CChildFrame::CChildFrame(CDocTemplate *tmpl, const QString &path, const QString &title, QWidget *parent)
    : QMdiSubWindow(parent), m_pTemplate(tmpl), m_strPathName(path)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("viewArea"));
    view->setAutoFillBackground(true);
    view->setBackgroundRole(QPalette::Base);
    setWidget(view);
    setWindowTitle(title);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
}

void CChildFrame::ActivateFrame()
{
    showMaximized();
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
    emit layoutRequested(100);
}
