#pragma once

#include <QPointer>

#include "cdesignerview.h"

class QBPrinterControl;
class CChildFrame;

// The view of books (".bok") and data documents (".qbp"): the viewer control
// shows a book as papers and its reports page by page, edits it in design
// mode and runs it as a full-screen slide show.
class CQBReaderView : public CDesignerView {
    Q_OBJECT
public:
    explicit CQBReaderView(CQBReaderDoc *document, QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    bool OnCommand(int id) override;
    bool HandlesCommand(int id) const override;
    std::optional<CommandUi> OnUpdateCommand(int id) const override;
    void OnFontName(const QString &face) override;
    void OnFontSize(const QString &size) override;
    bool SaveDocument(const QString &path) override;

    // The current paper's position in the paper list, from 1; 0 when its
    // name is not in the list.
    int FindCurrentPaper() const;
    // The slide show started (full screen, the frame hidden) or ended.
    void OnExhibit(bool started);

    ReaderViewState State() const;

    QBPrinterControl *m_wndViewer;  // control 1007

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setBounds();

    bool m_bEvenSpacing = false, m_bObjectAlign = false;
    bool m_bUndo = false, m_bRedo = false, m_bCopy = false, m_bCut = false, m_bPaste = false;
    // The frame the view left for its slide show.
    QPointer<CChildFrame> m_pShowParent;
};
