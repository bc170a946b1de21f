// The toolbar pictures, painted at run time: one strip per bitmap number, 16
// pixels per button, on a magenta background that the loader takes as
// transparent. The disabled strips are the same pictures in grey.
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "cdropdowntoolbar.h"

namespace {

// Fills a whole strip before the buttons are copied in, so a pixel that no button covers keeps
// exactly this value.
constexpr QRgb kMask = qRgb(255, 0, 255);

// What one bitmap number stands for: the toolbar whose button list sets the order of the pictures,
// and whether they are greyed.
struct StripSource {
    int toolbar;
    bool disabled;
};

// Built at the first call and shared by later ones. Two numbers share each toolbar, one in colour
// and one grey: 156 and 157 both draw toolbar 129. The grey one is not always the higher number
// (229 is in colour, 228 grey), so the flag has to be looked up, not computed.
const QHash<int, StripSource> &strips()
{
    static const QHash<int, StripSource> table = {
        {156, {129, false}}, {157, {129, true}}, {158, {130, false}}, {159, {130, true}},
        {162, {160, false}}, {163, {160, true}}, {164, {168, false}}, {165, {168, true}},
        {166, {172, false}}, {167, {172, true}}, {229, {226, false}}, {228, {226, true}},
    };
    return table;
}

// A sheet with its top right corner cut off, from (10, 1.5) to (13.5, 5). The pen and brush stay
// changed afterwards, so a caller that draws on top sets its own.
void page(QPainter &p, const QColor &fill)
{
    QPainterPath path;
    path.moveTo(3, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(13.5, 5);
    path.lineTo(13.5, 14.5);
    path.lineTo(3, 14.5);
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawPath(path);
}

// Centres text in the 16 by 16 cell. Wider texts need a smaller pixel size, such as 9 for the
// arrow with a question mark. Qt takes another font where DejaVu Sans is missing, so the shapes
// can differ between systems. The font and pen stay set on the painter.
void label(QPainter &p, const QString &text, const QColor &color, bool bold = true, int pixel = 11)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixel);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
}

// Horizontal bars of the given widths, aligned left (0), centre (1) or right (2).
void bars(QPainter &p, int align, bool vertical)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    const int widths[] = {12, 7, 10, 5};
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        // The halves are whole numbers: a width of 7 starts at 8 - 3 = 5 when centred and covers 5
        // to 11; aligned right it starts at 7 and ends at 13. With vertical set the same value is
        // used as y, so left, centre and right become top, middle and bottom.
        const int x = align == 0 ? 2 : align == 1 ? 8 - w / 2 : 14 - w;
        if (vertical)
            p.drawRect(2 + i * 3, x, 2, w);
        else
            p.drawRect(x, 2 + i * 3, w, 2);
    }
}

// Two boxes set against a guide line. With vertical set the line runs across and the boxes stand
// side by side, aligned by their top, middle or bottom; otherwise the line runs down and they are
// stacked.
void objects(QPainter &p, int align, bool vertical)
{
    p.setPen(QPen(QColor(0, 0, 128), 1));
    const int line = align == 0 ? 1 : align == 1 ? 8 : 14;
    if (vertical)
        p.drawLine(1, line, 15, line);
    else
        p.drawLine(line, 1, line, 15);
    p.setBrush(QColor(120, 160, 220));
    const int sizes[] = {9, 5};
    for (int i = 0; i < 2; ++i) {
        const int s = sizes[i];
        // The pen makes an outlined box one pixel larger than s, which is why the right case
        // counts from 13: s = 9 starts at 4 and its outline ends at 13, next to the line at 14. On
        // the left the boxes start at 2, next to the line at 1.
        const int at = align == 0 ? 2 : align == 1 ? 8 - s / 2 : 13 - s;
        if (vertical)
            p.drawRect(2 + i * 7, at, 4, s);
        else
            p.drawRect(at, 2 + i * 7, s, 4);
    }
}

void arrow(QPainter &p, bool right, bool toEnd)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 100, 0));
    QPolygon tri;
    if (right)
        tri << QPoint(5, 3) << QPoint(11, 8) << QPoint(5, 13);
    else
        tri << QPoint(11, 3) << QPoint(5, 8) << QPoint(11, 13);
    p.drawPolygon(tri);
    // The bar stands just beyond the tip: at 12 and 13 for a right arrow with its tip at 11, at 2
    // and 3 for a left one with its tip at 5.
    if (toEnd)
        p.drawRect(right ? 12 : 2, 3, 2, 11);
}

// Draws the picture of one command number into a 16 by 16 cell. It expects a fresh painter,
// because pens, brushes, fonts and the antialiasing that one case turns on are not put back. A
// number without a case of its own gets a dot, so its button still shows something.
void paintButton(QPainter &p, int id)
{
    switch (id) {
    case 57600: page(p, Qt::white); return;
    case 32889: page(p, QColor(255, 255, 200)); label(p, QStringLiteral("+"), QColor(0, 128, 0)); return;
    case 57601:
        p.setPen(Qt::black);
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 5, 13, 9);
        p.drawRect(1, 3, 6, 2);
        return;
    case 32886:
        p.setPen(Qt::black);
        p.setBrush(QColor(160, 200, 240));
        p.drawRect(1, 5, 13, 9);
        p.drawRect(1, 3, 6, 2);
        return;
    case 57603:
    case 32887:
        p.setPen(Qt::black);
        // Both commands share the drawing; only the body colour tells them apart.
        p.setBrush(id == 57603 ? QColor(40, 60, 160) : QColor(40, 130, 90));
        p.drawRect(1, 1, 14, 14);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.drawRect(4, 10, 8, 5);
        return;
    case 57635: label(p, QStringLiteral("✂"), Qt::black, false, 14); return;
    case 57634:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 8, 10);
        // Drawn second, so that its white fill covers the corner of the first sheet and it appears
        // to lie in front.
        p.drawRect(6, 5, 8, 10);
        return;
    case 57637:
        p.setPen(Qt::black);
        p.setBrush(QColor(200, 150, 90));
        p.drawRect(2, 2, 11, 13);
        p.setBrush(Qt::white);
        p.drawRect(6, 6, 8, 9);
        return;
    case 57643: label(p, QStringLiteral("↶"), QColor(0, 0, 160), true, 15); return;
    case 57644: label(p, QStringLiteral("↷"), QColor(0, 0, 160), true, 15); return;
    case 32788:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 6);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 7, 14, 6);
        return;
    case 57664: label(p, QStringLiteral("?"), QColor(0, 0, 160)); return;
    case 57669: label(p, QStringLiteral("↖?"), Qt::black, true, 9); return;
    // toolbox
    case 32772: label(p, QStringLiteral("↖"), Qt::black, false, 15); return;
    case 32774:
        p.setPen(Qt::black);
        p.setBrush(QColor(120, 190, 255));
        p.drawRect(1, 2, 14, 12);
        p.setBrush(QColor(40, 150, 40));
        p.drawPolygon(QPolygon({QPoint(2, 13), QPoint(7, 6), QPoint(12, 13)}));
        return;
    // The frame is drawn after the letter and has to stay unfilled, or it would paint over it.
    // With the pen, a size of 15 reaches column 15, the last of the cell.
    case 32775: label(p, QStringLiteral("A"), Qt::black); p.setPen(Qt::gray); p.setBrush(Qt::NoBrush); p.drawRect(0, 0, 15, 15); return;
    case 32776: p.setPen(QPen(Qt::black, 1)); p.setBrush(Qt::NoBrush); p.drawRect(2, 3, 12, 10); return;
    case 32777: p.setPen(QPen(Qt::black, 1)); p.setBrush(Qt::NoBrush); p.drawRoundedRect(2, 3, 12, 10, 4, 4); return;
    case 32778: p.setRenderHint(QPainter::Antialiasing); p.setPen(QPen(Qt::black, 1)); p.setBrush(Qt::NoBrush); p.drawEllipse(2, 2, 12, 12); return;
    case 32779: p.setPen(QPen(Qt::black, 1)); p.drawLine(2, 13, 13, 2); return;
    case 32780:
        p.setPen(Qt::NoPen);
        // Qt counts pie angles in sixteenths of a degree, hence the factor 16: red covers 0 to 120
        // degrees and blue the remaining 240.
        p.setBrush(QColor(200, 60, 60)); p.drawPie(1, 1, 14, 14, 0, 120 * 16);
        p.setBrush(QColor(60, 60, 200)); p.drawPie(1, 1, 14, 14, 120 * 16, 240 * 16);
        return;
    case 32781:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 120, 200));
        p.drawRect(2, 8, 3, 7); p.drawRect(6, 4, 3, 11); p.drawRect(10, 10, 3, 5);
        return;
    case 32782:
        p.setPen(Qt::black);
        // The step is 2 when x leaves remainder 1 on division by 3, and 1 when x divides evenly.
        // This gives lines at 1, 3, 4, 6, 7, 9, 10, 12 and 13: one alone, then four pairs.
        for (int x = 1; x < 15; x += (x % 3) + 1)
            p.drawLine(x, 2, x, 13);
        return;
    case 32783:
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, 14, 14);
        p.drawLine(1, 5, 15, 5); p.drawLine(1, 10, 15, 10); p.drawLine(5, 1, 5, 15); p.drawLine(10, 1, 10, 15);
        return;
    // format
    case 32813: case 32814: case 32815: bars(p, id - 32813, false); return;
    // The distance from the first number of a group is the align argument: 32817 - 32816 = 1 means
    // centre. The numbers of each group of three must therefore stay consecutive and in this
    // order.
    case 32816: case 32817: case 32818: bars(p, id - 32816, true); return;
    case 32819: case 32820: case 32821: objects(p, id - 32819, false); return;
    case 32822: case 32823: case 32824: objects(p, id - 32822, true); return;
    case 32825: label(p, QStringLiteral("↔"), QColor(0, 0, 128), true, 13); return;
    case 32826: label(p, QStringLiteral("↕"), QColor(0, 0, 128), true, 13); return;
    case 32827: label(p, QStringLiteral("⤡"), QColor(0, 0, 128), true, 13); return;
    case 32846: label(p, QStringLiteral("⇹"), QColor(0, 0, 128), true, 13); return;
    case 32847: label(p, QStringLiteral("⇳"), QColor(0, 0, 128), true, 13); return;
    // navigation
    case 32832: arrow(p, false, true); return;
    case 32833: arrow(p, false, false); return;
    case 32834: arrow(p, true, false); return;
    case 32835: arrow(p, true, true); return;
    case 32836: case 32837: case 32838: case 32839:
        // The distance from 32836 indexes the list, so the order of the texts follows the numbers:
        // 32838 gives entry 2, whose three characters need size 8 to fit.
        label(p, QStringList{QStringLiteral("+"), QStringLiteral("−"), QStringLiteral("1:1"), QStringLiteral("□")}[id - 32836],
              QColor(90, 60, 0), true, id == 32838 ? 8 : 12);
        return;
    case 32840: label(p, QStringLiteral("⇤"), QColor(0, 100, 0), true, 13); return;
    case 32841: label(p, QStringLiteral("←"), QColor(0, 100, 0), true, 13); return;
    case 32842: label(p, QStringLiteral("→"), QColor(0, 100, 0), true, 13); return;
    case 32843: label(p, QStringLiteral("⇥"), QColor(0, 100, 0), true, 13); return;
    case 32845: label(p, QStringLiteral("✎"), Qt::black, false, 13); return;
    case 32897: label(p, QStringLiteral("⇼"), Qt::black, false, 13); return;
    case 32898: label(p, QStringLiteral("Σ"), QColor(120, 0, 120), true, 12); return;
    // design / preview
    case 32878: label(p, QStringLiteral("✐"), QColor(0, 0, 128), false, 13); return;
    case 32879:
        page(p, Qt::white);
        p.setPen(QColor(0, 0, 128));
        p.drawLine(5, 6, 11, 6); p.drawLine(5, 9, 11, 9); p.drawLine(5, 12, 9, 12);
        return;
    case 32844:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(3, 3, 10, 10);
        return;
    case 32890: label(p, QStringLiteral("⇪"), QColor(0, 0, 128), true, 13); return;
    // font
    case 57610: label(p, QStringLiteral("F"), Qt::black); return;
    case 57611: label(p, QStringLiteral("#"), Qt::black); return;
    case 32809: label(p, QStringLiteral("B"), Qt::black, true, 12); return;
    // Sets its own font because label offers neither a serif face nor italics.
    case 32810: {
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(13);
        f.setItalic(true);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("I"));
        return;
    }
    case 32811: label(p, QStringLiteral("U"), Qt::black, true, 12); p.setPen(Qt::black); p.drawLine(4, 14, 11, 14); return;
    // label leaves its own pen set, so the red one has to be chosen after the call.
    case 32812: label(p, QStringLiteral("S"), Qt::black, true, 12); p.setPen(Qt::red); p.drawLine(2, 8, 13, 8); return;
    case 32875: label(p, QStringLiteral("⇕"), QColor(0, 0, 128), true, 13); return;
    default: label(p, QStringLiteral("·"), Qt::black); return;
    }
}

}  // namespace

// Looks up the toolbar of a bitmap number and paints its buttons side by side into one image, in
// the order of the button list. A number that is not in the table gives a null image. Drawing text
// needs an existing QGuiApplication.
QImage ToolBarBitmap(int bitmapId)
{
    const auto it = strips().constFind(bitmapId);
    if (it == strips().constEnd())
        return QImage();
    QList<int> ids = CDropDownToolBar::ToolBarButtons(it->toolbar);
    // Zeros in the list take no room in the strip: 5, 0, 7 gives two cells, 32 pixels wide, with 7
    // starting at x = 16. If nothing is left the width is 0 and the image is null.
    ids.removeAll(0);
    QImage strip(16 * int(ids.size()), 16, QImage::Format_RGB32);
    strip.fill(kMask);
    {
        for (int i = 0; i < ids.size(); ++i) {
            // Each button gets a transparent image of its own because the copy below reads from
            // the alpha how far a pixel was covered; painted straight onto the strip, that would
            // be lost.
            QImage button(16, 16, QImage::Format_ARGB32);
            button.fill(Qt::transparent);
            QPainter bp(&button);
            paintButton(bp, ids[i]);
            bp.end();
            // Edges are kept only where mostly painted, so no blend with the
            // mask colour shows; the strip's first stored pixel stays the mask.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QRgb c = button.pixel(x, y);
                    // Alpha 127 is dropped and 128 is kept. Row 15 of column 0 is the first stored
                    // pixel because Windows bitmaps are usually stored with the bottom row first.
                    if (qAlpha(c) < 128 || (i == 0 && x == 0 && y == 15))
                        continue;
                    // A kept pixel loses its alpha and goes in at full strength.
                    QRgb out = qRgb(qRed(c), qGreen(c), qBlue(c));
                    if (it->disabled) {
                        // Squeezes the greys into the range 128 to 213: black gives 128, white 128
                        // + 85 = 213. The picture turns pale but keeps its shades, and no grey can
                        // equal the mask.
                        const int g = 128 + qGray(c) / 3;
                        out = qRgb(g, g, g);
                    }
                    strip.setPixel(16 * i + x, y, out);
                }
        }
    }
    return strip;
}
