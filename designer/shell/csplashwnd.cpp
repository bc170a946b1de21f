/*
 * Puts up a frameless start window and takes it down again on a timer or on a key or mouse press.
 * ShowSplash makes the window together with an event filter on the application; the filter hands
 * events to FilterAppMessage, which calls HideSplash and drops the press. Closing leads to the
 * destructor, which clears the shared pointers, so window and filter live and go as a pair.
 */
#include "csplashwnd.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

bool g_enabled = true;
CSplashWnd *g_splash = nullptr;
// Set on the first show and not cleared afterwards, so a later ShowSplash does nothing even once
// the window is gone.
bool g_shown = false;

// Catches the input events of the whole program while the splash exists.
class SplashFilter : public QObject {
public:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        return CSplashWnd::FilterAppMessage(receiver, event);
    }
};

SplashFilter *g_filter = nullptr;

}  // namespace

void CSplashWnd::EnableSplash(bool enable) { g_enabled = enable; }

bool CSplashWnd::IsSplashEnabled() { return g_enabled; }

CSplashWnd *CSplashWnd::Current() { return g_splash; }

QPixmap CSplashWnd::Bitmap()
{
    QPixmap pixmap(400, 240);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 0, 240);
    g.setColorAt(0, QColor(40, 70, 140));
    g.setColorAt(1, QColor(10, 25, 60));
    p.fillRect(pixmap.rect(), g);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 60, 400, 60), Qt::AlignCenter, QStringLiteral("Ordenna"));
    QFont sub = p.font();
    sub.setPixelSize(16);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(0, 125, 400, 30), Qt::AlignCenter, QStringLiteral("报表设计器"));
    return pixmap;
}

CSplashWnd::CSplashWnd(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_bitmap(Bitmap())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_bitmap.size());
    const QRect area = parent ? parent->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
    // Both centres are whole pixels: an area of 1000 by 800 at 0,0 has its centre at 499,399 and
    // the window its own at 199,119, so the window lands at 300,280.
    move(area.center() - rect().center());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWnd::HideSplash);
    m_timer.start(750);
}

CSplashWnd::~CSplashWnd()
{
    if (g_splash == this)
        g_splash = nullptr;
    if (g_filter) {
        qApp->removeEventFilter(g_filter);
        delete g_filter;
        g_filter = nullptr;
    }
}

void CSplashWnd::ShowSplash(QWidget *parent)
{
    if (!g_enabled || g_splash || g_shown)
        return;
    g_shown = true;
    g_splash = new CSplashWnd(parent);
    g_filter = new SplashFilter;
    qApp->installEventFilter(g_filter);
    g_splash->show();
    g_splash->update();
}

void CSplashWnd::HideSplash()
{
    if (!g_splash)
        return;
    QWidget *parent = g_splash->parentWidget();
    // WA_DeleteOnClose makes this a deferred delete: g_splash and the filter stay set until the
    // event loop destroys the window, so presses that arrive before then are swallowed too.
    g_splash->close();
    if (parent)
        parent->update();
}

bool CSplashWnd::FilterAppMessage(QObject *, QEvent *event)
{
    if (!g_splash)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so no shortcut runs; the key press that follows closes us.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        HideSplash();
        return true;
    default:
        return false;
    }
}

void CSplashWnd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_bitmap);
}
