#pragma once

#include <QColor>
#include <QPushButton>

// A push button drawn with a rounded outline, a vertical colour gradient and,
// while the pointer rests on it or it has the focus, a coloured frame.
class CHoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit CHoverButton(QWidget *parent = nullptr);
    explicit CHoverButton(const QString &text, QWidget *parent = nullptr);

    // The gradient: colour of step i (0..63) and the step of row y of a fill
    // rectangle of height h (y counted like the rectangle's top, never above 63).
    static QColor FillColor(int step, bool hover, bool emphasis);
    static int FillStep(int y, int height);

    bool IsHover() const { return m_bHover; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    virtual void DrawFill(QPainter &p, const QRect &rect);
    virtual void DrawFrame(QPainter &p, const QRect &rect);

private:
    int m_bHover = 0;
    int m_bTracking = 0;
    int m_bFocus = 0;
    int m_bEmphasis = 0;
};
