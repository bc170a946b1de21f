// The viewer's editing commands in design mode: undo and redo over
// snapshots of the papers document, and the object clipboard it shares with
// the designer.

#include "qbcanvas.h"
#include "qbprinter.h"

void QBPrinterControl::recordChange()
{
    if (history_.record(document_.Text()))
        emit OnFormatUndoRedo(history_.canUndo(), history_.canRedo());
}

void QBPrinterControl::startHistory()
{
    history_.reset(document_.Text());
    emit OnFormatUndoRedo(false, false);
}

void QBPrinterControl::restoreDocument(const QString &text)
{
    // The papers stay the same objects (the list, the current paper and a
    // report bound to one keep pointing at them): each takes back its content.
    QBDocument restored;
    restored.Load(text);
    const auto now = document_.papers();
    const auto then = restored.papers();
    if (now.size() != then.size())
        return;  // adding a paper starts the steps anew, so this does not happen
    for (int i = 0; i < now.size(); ++i) {
        now.at(i)->attributes = then.at(i)->attributes;
        now.at(i)->children = then.at(i)->children;
        now.at(i)->text = then.at(i)->text;
    }
    refresh();
    reportSelection();
    emit OnFormatUndoRedo(history_.canUndo(), history_.canRedo());
    emit OnChange();
}

void QBPrinterControl::reportClipboard()
{
    const bool any = Designable() && !canvas_->selection().isEmpty();
    emit OnFormatCutCopyPaste(any, any, Designable() && QBCanvas::clipboardHasObjects());
}

bool QBPrinterControl::runEditCommand(int code)
{
    switch (code) {
    case 61:
        if (history_.canUndo())
            restoreDocument(history_.undo());
        return true;
    case 62:
        if (history_.canRedo())
            restoreDocument(history_.redo());
        return true;
    case 63:
    case 64:
        if (canvas_->copyToClipboard() && code == 64)
            canvas_->deleteSelected();  // recorded through the canvas's change
        reportClipboard();
        return true;
    case 65:
        canvas_->pasteFromClipboard();
        return true;
    default:
        return false;
    }
}
