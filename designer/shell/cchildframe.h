#pragma once

#include <QMdiSubWindow>
#include <QString>

class CDesignerView;
class CDocTemplate;
class CQBReaderDoc;

// The frame of one document inside the main frame: always maximised. It
// holds the document and its view (the design view for designs, the reader
// view for books and data); the view is told to lay its controls out again
// whenever the frame is activated.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CDocTemplate *tmpl, const QString &path, const QString &title, QWidget *parent = nullptr);

    CDocTemplate *Template() const { return m_pTemplate; }
    QString PathName() const;
    CQBReaderDoc *GetDocument() const { return m_pDocument; }
    CDesignerView *GetActiveView() const { return m_pView; }

    // The view's first update, once the frame is in the main frame.
    void InitialUpdateFrame();
    // Shows the frame maximised and asks its view to lay itself out again.
    void ActivateFrame();

signals:
    // The request of ActivateFrame to the view (notification code 100).
    void layoutRequested(int code);

protected:
    // Asks to save a modified document; a Cancel keeps the frame open.
    void closeEvent(QCloseEvent *event) override;

private:
    CDocTemplate *m_pTemplate;
    CQBReaderDoc *m_pDocument;
    CDesignerView *m_pView;
};
