#pragma once

#include <QDockWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

// The main frame's docking output window: one tab holding a text field to
// which lines are appended. The user may type into the field too.
class COutputBar : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputBar(const QString &title, QWidget *parent = nullptr);

    // Appends text and a line break at the end, as a change that cannot be
    // undone, and gives the field the keyboard focus (taking it from whatever
    // had it). No line is ever removed.
    void AddLine(const QString &text);

    // The frame's look (XP or 2003 drawing style).
    void StyleDispl(int look);
    int Look() const { return m_nLook; }

    QTabWidget *TabContainer() { return &m_wndTab; }
    QPlainTextEdit *OutputField() { return &m_wndOutput; }

private:
    QTabWidget m_wndTab;
    QPlainTextEdit m_wndOutput;
    int m_nLook = 0;
};
