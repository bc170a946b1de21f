// The design control's editing commands: undo and redo over whole-design
// snapshots, and the object clipboard shared by every design in the session.

#include "qbcanvas.h"
#include "qbdesigner.h"

void QBRDesignerControl::RecordChange()
{
    // An object larger than its band grows the band, whatever changed it.
    if (growBands()) {
        const auto selected = canvas_->selection();
        refresh();
        canvas_->setSelection(selected);
    }
    if (!history_.record(DesignText()))
        return;
    emit OnUndoState(history_.canUndo(), history_.canRedo());
    emit OnDocumentChange();
}

void QBRDesignerControl::startHistory()
{
    history_.reset(DesignText());
    emit OnUndoState(false, false);
}

void QBRDesignerControl::restoreDesign(const QString &text)
{
    // The root element stays the same object: whoever holds design() keeps
    // looking at the design being edited.
    const auto root = parseXmlElement(text);
    design_->attributes = root->attributes;
    design_->children = root->children;
    design_->text = root->text;
    refresh();
    reportSelection();
    emit OnUndoState(history_.canUndo(), history_.canRedo());
    emit OnDocumentChange();
}

void QBRDesignerControl::reportClipboard()
{
    const bool any = !canvas_->selection().isEmpty();
    emit OnClipboardState(any, any, QBCanvas::clipboardHasObjects());
}

bool QBRDesignerControl::runEditCommand(int code)
{
    switch (code) {
    case 30:
        if (history_.canUndo())
            restoreDesign(history_.undo());
        return true;
    case 31:
        if (history_.canRedo())
            restoreDesign(history_.redo());
        return true;
    case 32:
    case 33: {
        if (!canvas_->copyToClipboard())
            return true;
        if (code == 33)
            canvas_->deleteSelected();  // recorded through the canvas's change
        reportClipboard();
        return true;
    }
    case 34:
        canvas_->pasteFromClipboard();
        return true;
    default:
        return false;
    }
}
