/*
 * Computes new rectangles for a group of objects from a command code. arrangeRects passes the two
 * spacing codes to evenSpacing and handles the others by comparing each rectangle with the first.
 * Both work on copies, so the caller's list is unchanged.
 */
#include "qbarrange.h"

#include <algorithm>
#include <cmath>

namespace {

QList<QRect> evenSpacing(QList<QRect> rects, bool horizontal)
{
    if (rects.size() < 3)
        return rects;
    auto start = [&](const QRect &r) { return horizontal ? r.x() : r.y(); };
    auto length = [&](const QRect &r) { return horizontal ? r.width() : r.height(); };
    QList<int> order(rects.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indexes, not rectangles, so the result keeps the caller's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return start(rects.at(a)) < start(rects.at(b)); });
    const QRect &first = rects.at(order.first());
    const QRect &last = rects.at(order.last());
    double occupied = 0;
    for (int i : order)
        occupied += length(rects.at(i));
    const double span = start(last) + length(last) - start(first);
    // With starts 0, 15, 90 and lengths of 10, the span is 100 and 30 is occupied, so the gap is
    // 35 and the middle one moves to 45. Overlapping objects can make the gap negative.
    const double gap = (span - occupied) / (order.size() - 1);
    double at = start(first);
    for (int k = 0; k < order.size(); ++k) {
        QRect &r = rects[order.at(k)];
        // Positions are rounded, never the running sum, so no error builds up.
        if (k > 0 && k < order.size() - 1) {
            if (horizontal)
                r.moveLeft(int(std::lround(at)));
            else
                r.moveTop(int(std::lround(at)));
        }
        at += length(r) + gap;
    }
    return rects;
}

}  // namespace

QList<QRect> arrangeRects(const QList<QRect> &rects, int code)
{
    if (rects.size() < 2)
        return rects;
    if (code == kEvenHorizontalSpacing || code == kEvenVerticalSpacing)
        return evenSpacing(rects, code == kEvenHorizontalSpacing);
    const QRect ref = rects.first();
    QList<QRect> out = rects;
    for (int i = 1; i < out.size(); ++i) {
        QRect &r = out[i];
        switch (code) {
        case 13: r.moveLeft(ref.x()); break;
        // A reference at 100 of width 50 puts a width of 20 at 100 + 15 = 115.
        case 14: r.moveLeft(ref.x() + (ref.width() - r.width()) / 2); break;
        case 15: r.moveLeft(ref.x() + ref.width() - r.width()); break;
        case 16: r.moveTop(ref.y()); break;
        case 17: r.moveTop(ref.y() + (ref.height() - r.height()) / 2); break;
        case 18: r.moveTop(ref.y() + ref.height() - r.height()); break;
        case 19: r.setWidth(ref.width()); break;
        case 20: r.setHeight(ref.height()); break;
        case 21: r.setSize(ref.size()); break;
        default: return rects;
        }
    }
    return out;
}
