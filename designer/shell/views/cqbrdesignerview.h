#pragma once

#include "cdesignerview.h"

class QBPrinterControl;
class QBRDesignerControl;

// The view of a design (".qbr"): the design page, where the designer control
// edits the design, and the preview page, where the viewer control shows it
// run through a fresh report engine. Format, edit, toolbox and navigation
// commands become control calls; the controls' state events press toolbar
// buttons and feed the command enables.
class CQBRDesignerView : public CDesignerView {
    Q_OBJECT
public:
    explicit CQBRDesignerView(CQBReaderDoc *document, QWidget *parent = nullptr);

    void OnInitialUpdate() override;
    void OnActivateView(bool activate) override;
    bool OnCommand(int id) override;
    bool HandlesCommand(int id) const override;
    std::optional<CommandUi> OnUpdateCommand(int id) const override;
    void OnFontName(const QString &face) override;
    void OnFontSize(const QString &size) override;
    bool SaveDocument(const QString &path) override;

    // Reads the settings again and hands the eleven designer options over.
    void ApplySettings();
    // Builds page 0 (design) or 1 (preview).
    void ShowPage(int page);
    void OnDesign();
    void OnPreview();
    // Page setup on the preview page: the choice becomes the design's page
    // and the preview is built again on it.
    void OnPreviewPageSetup();
    // Saves the design back to the report server, or uploads it as a new file.
    void OnSaveRemote();

    DesignViewState State() const;
    int CurrentPage() const { return m_nPage; }
    bool ReportIdle() const { return m_bReportIdle; }

    QBRDesignerControl *m_wndDesigner;  // control 1020
    QBPrinterControl *m_wndViewer;      // control 1007, hidden on the design page

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutControls();
    void pressPageButtons(int page) const;

    // The hidden tab control only keeps the page: 0 design, 1 preview.
    int m_nPage = 0;
    // Enables the designer's events give.
    bool m_bEvenSpacing = false, m_bObjectAlign = false;
    bool m_bUndo = false, m_bRedo = false, m_bCopy = false, m_bCut = false, m_bPaste = false;
    // False from a preview's start until its report ends or is stopped.
    bool m_bReportIdle = true;
};
