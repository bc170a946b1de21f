// The design control's editing commands: undo and redo over whole-design
// snapshots, and the object clipboard shared by every design in the session.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "qbcanvas.h"
#include "qbdesigner.h"

namespace {

bool clipboardHasObjects()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(QBRDesignerControl::kObjectsMimeType));
}

}  // namespace

void QBRDesignerControl::RecordChange()
{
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
    emit OnClipboardState(any, any, clipboardHasObjects());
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
        const QString text = canvas_->copySelection();
        if (text.isEmpty())
            return true;
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(kObjectsMimeType), text.toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
        if (code == 33)
            canvas_->deleteSelected();  // recorded through the canvas's change
        reportClipboard();
        return true;
    }
    case 34:
        if (clipboardHasObjects())
            canvas_->pasteObjects(QString::fromUtf8(
                QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kObjectsMimeType))));
        return true;
    default:
        return false;
    }
}
