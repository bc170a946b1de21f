/*
 * Paints a push button with a graded fill and a coloured frame that depends on hover and focus.
 * Enter and leave events maintain the hover and tracking flags and request repaints. Each paint
 * refreshes the focus and emphasis flags first, then draws outline, fill, frame and text in that
 * order, so that later layers cover earlier ones.
 */
#include "choverbutton.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace {

// The width of a sunken edge, as the drawing shrinks the face by it.
constexpr int kEdge = 2;

struct FramePens {
    QPen left, right, top, bottom;
};

FramePens hotPens()
{
    return {QPen(QColor(250, 196, 88), 3), QPen(QColor(251, 202, 106), 3), QPen(QColor(252, 210, 121), 2),
            QPen(QColor(229, 151, 0), 2)};
}

FramePens focusPens()
{
    return {QPen(QColor(153, 198, 252), 3), QPen(QColor(162, 189, 252), 3), QPen(QColor(162, 201, 255), 2),
            QPen(QColor(162, 201, 255), 2)};
}

}  // namespace

CHoverButton::CHoverButton(QWidget *parent) : QPushButton(parent) { setAttribute(Qt::WA_Hover); }

CHoverButton::CHoverButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setAttribute(Qt::WA_Hover);
}

// For steps 0 to 63 the channels stay within range. At step 63 a plain button gives (234, 234,
// 243), a bluish tone; with hover and emphasis it gives (240, 240, 234), a yellowish one.
QColor CHoverButton::FillColor(int step, bool hover, bool emphasis)
{
    const int rg = hover ? 255 - step / 4 : 255 - step / 3;
    const int b = emphasis ? (hover ? 255 - step / 3 : 255 - step / 4) : 255 - step / 5;
    return QColor(rg, rg, b);
}

// Maps a row to a step: y 10 of height 20 gives 630 / 20 = 31. The cap matters because DrawFill
// passes rows beyond the height; y 22 would give 69.
int CHoverButton::FillStep(int y, int height)
{
    if (height <= 0)
        return 0;
    return std::min(y * 63 / height, 63);
}

void CHoverButton::enterEvent(QEnterEvent *event)
{
    m_bTracking = 1;
    // The pointer counts as resting after a millisecond on the button.
    QTimer::singleShot(1, this, [this] {
        // If the pointer left before the timer fired, leaveEvent has cleared m_bTracking and the
        // button does not light up. Passing this as context drops the call when the button is
        // destroyed.
        if (m_bTracking && underMouse()) {
            m_bHover = 1;
            update();
        }
    });
    QPushButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent *event)
{
    m_bHover = 0;
    m_bTracking = 0;
    update();
    QPushButton::leaveEvent(event);
}

void CHoverButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect rect = this->rect();
    p.save();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(palette().button());
    p.drawRoundedRect(rect.adjusted(0, 0, -1, -1), 2.5, 2.5);

    const bool pressed = isDown();
    // DrawFill and DrawFrame read these flags, so they must be set before either is called.
    m_bFocus = hasFocus() ? 1 : 0;
    m_bEmphasis = (hasFocus() || pressed || isDefault()) ? 1 : 0;

    rect.adjust(kEdge, kEdge, -kEdge, -kEdge);
    DrawFill(p, rect);
    if (m_bHover || m_bFocus)
        DrawFrame(p, rect);

    p.setFont(font());
    const QFontMetrics fm(font());
    const QString shown = text();
    QString plain = shown;
    // Mnemonic markers are not drawn as characters, so "&Open" is measured as "Open" to keep the
    // text centred.
    plain.remove(u'&');
    const int w = fm.horizontalAdvance(plain);
    const int h = fm.height();
    QRect textRect(rect.center().x() - w / 2, rect.center().y() - h / 2, w + 2, h);
    if (pressed)
        textRect.translate(1, 1);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawItemText(&p, textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(), isEnabled(),
                          shown, QPalette::ButtonText);
    p.restore();
}

void CHoverButton::DrawFill(QPainter &p, const QRect &rect)
{
    const int h = rect.height();
    if (h <= 0)
        return;
    const int w = rect.width();
    // The limits are widget coordinates that fit a rect starting at (2, 2), which is what
    // paintEvent passes after its inset; another origin would need other limits.
    for (int y = rect.top(); y <= h + 2; ++y)
        p.fillRect(QRect(rect.left(), y, w + 2 - rect.left(), 1), FillColor(FillStep(y, h), m_bHover, m_bEmphasis));
}

void CHoverButton::DrawFrame(QPainter &p, const QRect &r)
{
    // Hover wins over focus: a focused button under the pointer gets the hot pens and no focus
    // rectangle.
    const bool focusLook = m_bFocus && !m_bHover;
    const FramePens pens = focusLook ? focusPens() : hotPens();
    // QRect's right() and bottom() name the last pixel inside, so adding 1 gives the edges just
    // past it.
    const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
    p.setPen(pens.left);
    p.drawLine(left, bottom - 1, left, top + 1);
    p.setPen(pens.right);
    p.drawLine(right - 1, bottom - 1, right - 1, top);
    p.setPen(pens.top);
    p.drawLine(left - 1, top, right - 1, top);
    p.setPen(pens.bottom);
    p.drawLine(left, bottom, right - 1, bottom);
    if (focusLook) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = r;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}
