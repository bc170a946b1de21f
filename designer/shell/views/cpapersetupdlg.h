#pragma once

#include <QDialog>

class QBRDesignerControl;
namespace Ui { class CPaperSetupDlg; }

// Edits the paper settings of the design in the active design view, with the
// viewer in design mode as the editor. Accepted means the design's paper
// settings were replaced, or cleared.
class CPaperSetupDlg : public QDialog {
    Q_OBJECT
public:
    // designer: the design to edit; null takes the active design view's.
    explicit CPaperSetupDlg(QWidget *parent = nullptr, QBRDesignerControl *designer = nullptr);
    ~CPaperSetupDlg() override;

    // Handlers (tests call them as the controls would).
    void OnInitDialog();
    void LoadPaper(const QString &text);
    void OnOK();
    void OnCancel();
    void OnClear();
    void OnHelp();
    void OnChange() { m_bModified = true; }
    // The report laid out again on the paper as it now is, so that the
    // sheets show a new size, orientation or margins at once.
    void ShowSheetsOnPaper();

    void reject() override { OnCancel(); }

    Ui::CPaperSetupDlg *ui;
    QBRDesignerControl *m_pDesigner;
    bool m_bModified = false;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_bInitialised = false;
};
