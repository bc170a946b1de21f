/*
 * Keeps a document's path, title and modified flag, and runs Save, Save As and the close question,
 * while the view writes the content. DoFileSave chooses between the known path and asking for one,
 * DoSave settles the target, and OnSaveDocument has the view store it and clears the flag only on
 * success. A list shared by the documents records which are open; the font boxes go off when it
 * becomes empty.
 */
#include "cqbreaderdoc.h"

#include <QFileInfo>

#include "cdesignerapp.h"
#include "cdesignerview.h"
#include "cdropdowntoolbar.h"
#include "cmainframe.h"
#include "cpathstring.h"
#include "designerstrings.h"
#include "messages.h"
#include "qbdocument.h"

namespace {

QList<CQBReaderDoc *> &openDocuments()
{
    // A local static is created on first use, so it does not depend on the initialisation order of
    // other files.
    static QList<CQBReaderDoc *> documents;
    return documents;
}

}  // namespace

CQBReaderDoc::CQBReaderDoc(CDocTemplate *tmpl, const QString &path, const QString &title, QObject *parent)
    : QObject(parent), m_pTemplate(tmpl), m_strPathName(path), m_strTitle(title)
{
    openDocuments().append(this);
    enableFontCombos(true);
}

CQBReaderDoc::~CQBReaderDoc()
{
    // Covers a document destroyed without OnCloseDocument; after a normal close there is nothing
    // left to remove.
    openDocuments().removeAll(this);
}

// Returned by value, so a caller can loop over it while closing documents changes the real list.
QList<CQBReaderDoc *> CQBReaderDoc::Documents() { return openDocuments(); }

void CQBReaderDoc::enableFontCombos(bool on)
{
    CDesignerApp *app = theApp();
    CMainFrame *frame = app ? app->MainFrame() : nullptr;
    if (!frame || !frame->m_wndFontBar)
        return;
    frame->m_wndFontBar->m_wndFontName.setEnabled(on);
    frame->m_wndFontBar->m_wndFontSize.setEnabled(on);
}

bool CQBReaderDoc::IsDesign() const
{
    // The templates' names are the program's own and stay Chinese whatever
    // language file is loaded, so the name is compared as written there.
    return m_pTemplate && m_pTemplate->GetDocString(CDocTemplate::docName) == QStringLiteral("设计");
}

bool CQBReaderDoc::IsData() const
{
    return m_pTemplate && m_pTemplate->GetDocString(CDocTemplate::docName) == QLatin1String("QBP");
}

void CQBReaderDoc::SetPathName(const QString &path)
{
    // Stored as an absolute path, the form in which DoSave compares its target.
    m_strPathName = QFileInfo(path).absoluteFilePath();
    m_strTitle = CPathString(m_strPathName).GetFileName();
    if (CDesignerApp *app = theApp())
        app->AddToRecentFileList(m_strPathName);
    emit pathNameChanged(m_strPathName);
}

void CQBReaderDoc::SetModifiedFlag(bool modified)
{
    m_bModified = modified;
}

bool CQBReaderDoc::OnSaveDocument(const QString &path)
{
    if (m_pView) {
        try {
            // A control that did not store the content has told the user why.
            if (!m_pView->SaveDocument(path))
                return false;
        } catch (const ReportError &e) {
            // Reporting success here would let the close question pass edits
            // that never reached the file.
            ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
            return false;
        }
    }
    SetModifiedFlag(false);
    return true;
}

bool CQBReaderDoc::DoFileSave()
{
    const QFileInfo info(m_strPathName);
    // An empty path makes DoSave ask for a file. A file that does not exist yet is not taken as
    // write-protected and is saved to directly.
    if (m_strPathName.isEmpty() || (info.exists() && !info.isWritable()))
        return DoSave(QString());
    return DoSave(m_strPathName);
}

bool CQBReaderDoc::DoSave(const QString &path, bool replace)
{
    QString target = path;
    if (target.isEmpty()) {
        const QString ext = m_pTemplate ? m_pTemplate->GetDocString(CDocTemplate::filterExt) : QString();
        // Suggests the current path, or else the title with the kind's extension: with ".qbr",
        // "Report1" becomes "Report1.qbr", while a title that contains a dot is left alone.
        QString suggested = m_strPathName;
        if (suggested.isEmpty()) {
            suggested = m_strTitle;
            if (!ext.isEmpty() && !suggested.contains(u'.'))
                suggested += ext;
        }
        QStringList filters;
        if (m_pTemplate && !m_pTemplate->GetDocString(CDocTemplate::filterName).isEmpty())
            filters << m_pTemplate->GetDocString(CDocTemplate::filterName);
        filters << LoadResString(61442);
        target = theApp() ? theApp()->ChooseFile({true, QStringLiteral("另存为"), suggested, filters}) : QString();
        if (target.isEmpty())
            return false;
        // Only a name without a suffix gets the extension: with ".qbr", "sales" becomes
        // "sales.qbr", but "sales.txt" stays.
        if (!ext.isEmpty() && QFileInfo(target).suffix().isEmpty())
            target += ext;
    }
    if (!OnSaveDocument(target))
        return false;
    // The path changes only after a successful save, so a failed Save As leaves the document tied
    // to its old file. With replace false the old path is kept in any case.
    if (replace && QFileInfo(target).absoluteFilePath() != m_strPathName)
        SetPathName(target);
    return true;
}

bool CQBReaderDoc::SaveModified()
{
    if (!IsModified())
        return true;
    const QString name = m_strPathName.isEmpty() ? m_strTitle : CPathString(m_strPathName).GetFileName();
    switch (ui::showMessage({DesignerTitle(), QStringLiteral("是否保存对 %1 的更改？").arg(name), ui::Icon::Warning,
                             ui::Buttons::YesNoCancel})) {
    case ui::Answer::Cancel: return false;
    case ui::Answer::No: return true;
    // The Yes answer. The result of the save decides, so cancelling the file dialog also stops the
    // close.
    default: return DoFileSave();
    }
}

void CQBReaderDoc::OnCloseDocument()
{
    // A repeated call does nothing.
    if (m_bClosed)
        return;
    m_bClosed = true;
    openDocuments().removeAll(this);
    if (openDocuments().isEmpty())
        enableFontCombos(false);
}

bool CQBReaderDoc::OnCommand(int id)
{
    switch (id) {
    // True says only that the command was taken, not that the save succeeded.
    case 57603: DoFileSave(); return true;
    case 57604: DoSave(QString()); return true;
    default: return false;
    }
}
