#pragma once

#include <QList>
#include <QRect>

// The designer's arranging commands on the selected objects, by their
// command codes: 13-15 align left edges, centres, right edges; 16-18 align
// tops, middles, bottoms; 19-21 same width, height, both; 22, 23 even
// horizontal, vertical spacing.
constexpr int kArrangeFirstCode = 13, kArrangeLastCode = 23;
constexpr int kEvenHorizontalSpacing = 22, kEvenVerticalSpacing = 23;

// The objects' rectangles after the command, in the same order. The first
// rectangle is the reference the others are aligned and sized to. Even
// spacing keeps the outermost two in place and gives the ones between equal
// gaps, in their order along the axis; it needs three objects. Any other
// code, or fewer than two rectangles, leaves them as they are.
QList<QRect> arrangeRects(const QList<QRect> &rects, int code);
