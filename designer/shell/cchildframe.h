#pragma once

#include <QMdiSubWindow>
#include <QString>

class CDocTemplate;

// The frame of one document inside the main frame: always maximised. Until
// the design and reader views exist it holds a plain view area; a view placed
// in it is told to lay its controls out again whenever the frame is activated.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CDocTemplate *tmpl, const QString &path, const QString &title, QWidget *parent = nullptr);

    CDocTemplate *Template() const { return m_pTemplate; }
    QString PathName() const { return m_strPathName; }

    // Shows the frame maximised and asks its view to lay itself out again.
    void ActivateFrame();

signals:
    // The request of ActivateFrame to the view (notification code 100).
    void layoutRequested(int code);

private:
    CDocTemplate *m_pTemplate;
    QString m_strPathName;
};
