#pragma once

#include <optional>

#include <QWidget>

#include "viewcommands.h"

class CMainFrame;
class CQBReaderDoc;

// What the design view and the reader view share: their document, the
// commands the main frame routes to the active view first, the two font
// combos and the save of the document through the view's control.
class CDesignerView : public QWidget {
    Q_OBJECT
public:
    explicit CDesignerView(CQBReaderDoc *document, QWidget *parent = nullptr);

    CQBReaderDoc *GetDocument() const { return m_pDocument; }

    // Runs once, after the view's frame was added to the main frame.
    virtual void OnInitialUpdate() = 0;
    // On activation and deactivation alike.
    virtual void OnActivateView(bool activate) { Q_UNUSED(activate) }
    // Runs command id; false when the view does not handle it.
    virtual bool OnCommand(int id) = 0;
    // Whether OnCommand takes id.
    virtual bool HandlesCommand(int id) const = 0;
    // The view's update rule for id; empty when it has none.
    virtual std::optional<CommandUi> OnUpdateCommand(int id) const = 0;
    // The font-name and font-size combos of the font bar were chosen or left.
    virtual void OnFontName(const QString &face) = 0;
    virtual void OnFontSize(const QString &size) = 0;
    // Saves the document's content through the control to path; throws
    // ReportError when the control cannot write it, false when the control
    // did not store it and has said why.
    virtual bool SaveDocument(const QString &path) = 0;

signals:
    // A control's event changed what the commands show.
    void commandStateChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

    CMainFrame *MainFrame() const;
    // Shows a toolbar button pressed or released.
    void PressButton(int id, bool pressed) const;
    // The font bar's combos each select the first item beginning with the
    // given text, ignoring case; an empty text or one matching none leaves
    // the combo as it is.
    void SelectFont(const QString &face, const QString &size) const;
    // The project file's path, "" without a project.
    static QString ProjectPath();

private:
    CQBReaderDoc *m_pDocument;
};
