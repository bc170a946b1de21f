#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The splash window over the main frame at start: shown at most once per run,
// closed after 750 ms or by the first key press or mouse click that reaches
// the program, which it swallows.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static void EnableSplash(bool enable);
    static bool IsSplashEnabled();
    static void ShowSplash(QWidget *parent);
    static void HideSplash();
    // The splash window while it exists, else nullptr.
    static CSplashWnd *Current();
    // True when event closed the splash (the caller drops it).
    static bool FilterAppMessage(QObject *receiver, QEvent *event);

    // The splash picture.
    static QPixmap Bitmap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit CSplashWnd(QWidget *parent);
    ~CSplashWnd() override;

    QPixmap m_bitmap;
    QTimer m_timer;
};
