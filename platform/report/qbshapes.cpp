/*
 * Creates, fills and draws the graphic objects of a report sheet, with an XML element as the whole
 * state of an object. makeObject gives a new element its default attributes. For charts and cross
 * tables, fillObjectData then condenses dataset rows into a Data child, and paintShape picks a
 * painter by objectKind and draws from the element alone, apart from a picture's file.
 * fillObjectData has to come before paintShape, otherwise those two kinds show a sample in place
 * of real rows. Positions and sizes are in twips, so the painter must already be scaled to them.
 */
#include "qbshapes.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageReader>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QValueAxis>

#include <zint.h>

#include "qbreport.h"

namespace {

const QString kKind = QStringLiteral("Kind");
// Child element written by fillObjectData and read by the chart and cross-table painters. Its mere
// presence marks an object as filled, even when it holds nothing.
const QString kData = QStringLiteral("Data");

// One table row per kind: the name stored in the Kind attribute and the size a new object gets.
// Text has an empty name because its elements carry no Kind attribute.
struct KindInfo {
    ObjectKind kind;
    const char *name;
    int width, height;
};

// Default sizes in twips, chosen so that a new object is large enough to grab
// and to read on the sheet.
const KindInfo kKinds[] = {
    {ObjectKind::Text, "", 1500, 300},           {ObjectKind::Picture, "Picture", 1440, 1440},
    {ObjectKind::Box, "Box", 1500, 800},          {ObjectKind::RoundBox, "RoundBox", 1500, 800},
    {ObjectKind::Ellipse, "Ellipse", 1000, 1000}, {ObjectKind::Line, "Line", 2000, 120},
    {ObjectKind::Legend, "Legend", 1600, 700},    {ObjectKind::Chart, "Chart", 5000, 3000},
    {ObjectKind::Barcode, "Barcode", 2800, 800},  {ObjectKind::CrossTable, "CrossTable", 4500, 1200},
};

// Returns a pointer into the constant table, or null for a kind without a row, such as Unknown, so
// callers have to check it.
const KindInfo *infoOf(ObjectKind kind)
{
    for (const KindInfo &k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

QRectF rectOf(const XmlElement &o)
{
    return QRectF(o.intAttribute(QStringLiteral("Left")), o.intAttribute(QStringLiteral("Top")),
                  o.intAttribute(QStringLiteral("Width")), o.intAttribute(QStringLiteral("Height")));
}

// The width is in twips; the default 15 is three quarters of a point. It is held at 1 or more
// because Qt draws a pen of width 0 one device pixel wide at any scale, which would make the line
// ignore the zoom.
QPen linePen(const XmlElement &o)
{
    return QPen(objectColour(o, QStringLiteral("LineColor")), qMax(1, o.intAttribute(QStringLiteral("LineWidth"), 15)));
}

// Without a FillColor attribute the default QBrush paints nothing, so the shape stays hollow and
// what lies beneath shows through. An attribute that is present but unreadable still fills, with
// the fallback of objectColour.
QBrush fillBrush(const XmlElement &o)
{
    return o.hasAttribute(QStringLiteral("FillColor")) ? QBrush(objectColour(o, QStringLiteral("FillColor"))) : QBrush();
}

// A design-time mark for an object that has nothing to show yet.
void placeholder(QPainter &p, const QRectF &r, const QString &caption)
{
    p.save();
    // Width 0 keeps the dashes one device pixel thin at any zoom.
    p.setPen(QPen(QColor(150, 150, 150), 0, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    QFont f;
    // 180 twips, that is 9 points. The caption is drawn unclipped, so it stays readable on an
    // object smaller than its text.
    f.setPixelSize(180);
    p.setFont(f);
    p.setPen(QColor(110, 110, 110));
    p.drawText(r, Qt::AlignCenter | Qt::TextDontClip, caption);
    p.restore();
}

// Loads the file again at each paint; nothing is cached. A missing path, a directory or a file
// that cannot be decoded leaves a null image, which shows as a placeholder in the designer and as
// blank space otherwise.
void paintPicture(QPainter &p, const XmlElement &o, const QRectF &r, bool design)
{
    // A field-bound picture shows the file the row names (the engine puts the
    // value into Text); otherwise the fixed File.
    const QString path = o.hasAttribute(QStringLiteral("Field")) ? o.attribute(QStringLiteral("Text"))
                                                                 : o.attribute(QStringLiteral("File"));
    QImage image;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        // Applies the orientation stored in the file, so a photo taken sideways stands upright;
        // the size used below is then that of the turned image.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull()) {
        if (design)
            placeholder(p, r, QStringLiteral("图片"));
        return;
    }
    // The whole picture, as large as fits, centred.
    QSizeF size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
    // A 400 x 200 image in a 1440 x 1440 object scales to 1440 x 720 and starts 360 twips below
    // the object's top.
    const QRectF target(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
    p.drawImage(target, image);
}

// Splits Items at "|" and shares the height equally among the entries. Entry i takes
// seriesColour(i), the colour a bar or line chart gives its series i, so the legend matches a
// chart when both list their series in the same order. Empty parts are dropped and use up no
// colour.
void paintLegend(QPainter &p, const XmlElement &o, const QRectF &r)
{
    const QStringList items = o.attribute(QStringLiteral("Items")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Also keeps the row height below from being divided by zero.
    if (items.isEmpty())
        return;
    const double rowHeight = r.height() / items.size();
    // Six tenths of the row, at most 240 twips: two entries in an object 700 high give rows of 350
    // and swatches of 210.
    const double swatch = qMin(rowHeight * 0.6, 240.0);
    p.setFont(objectFont(o));
    for (int i = 0; i < items.size(); ++i) {
        const QRectF row(r.left(), r.top() + i * rowHeight, r.width(), rowHeight);
        const QRectF box(row.left() + 40, row.center().y() - swatch / 2, swatch, swatch);
        p.fillRect(box, seriesColour(i));
        p.setPen(objectColour(o, QStringLiteral("FontColor")));
        // The swatch starts 40 twips from the left edge, so the text begins 60 twips after it.
        p.drawText(row.adjusted(box.width() + 100, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, items.at(i));
    }
}

// The filled series of a chart: name and (label, value) points.
struct Series {
    QString name;
    QList<QPair<QString, double>> points;
};

// Turns the Data child into series, or makes up sample series when there is none. A Data child
// without series gives an empty list, so a run that returned no rows draws an empty chart and not
// the sample.
QList<Series> chartSeries(const XmlElement &o, bool *filled)
{
    QList<Series> out;
    const auto data = o.child(kData);
    *filled = bool(data);
    if (data) {
        for (const auto &s : data->childrenNamed(QStringLiteral("Series"))) {
            Series series{s->attribute(QStringLiteral("Name")), {}};
            // The exact decimal text becomes a double only here, for drawing; a text that is no
            // number counts as 0.
            for (const auto &pt : s->childrenNamed(QStringLiteral("P")))
                series.points.append({pt->attribute(QStringLiteral("L")), pt->attribute(QStringLiteral("V")).toDouble()});
            out.append(series);
        }
        return out;
    }
    // Before a run: a sample in the chart's own shape, so the designer sees it.
    QStringList names = o.attribute(QStringLiteral("Values")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // At least one name is needed for the sample to have a series to draw.
    if (names.isEmpty())
        names << QStringLiteral("1");
    // Shifts the first two points by the series number so that the series can be told apart: the
    // first gets 2, 4, 3 and the third 4, 2, 3.
    for (int s = 0; s < names.size(); ++s)
        out.append(Series{names.at(s).trimmed(), {{QStringLiteral("1"), 2.0 + s}, {QStringLiteral("2"), 4.0 - s}, {QStringLiteral("3"), 3.0}}});
    return out;
}

// Builds a chart for this one paint and throws it away. The local scene owns the chart, and the
// chart takes over the series and axes added to it, so everything created with new here is freed
// when the scene goes out of scope.
void paintChart(QPainter &p, const XmlElement &o, const QRectF &r)
{
    bool filled = false;
    const QList<Series> series = chartSeries(o, &filled);
    const QString type = o.attribute(QStringLiteral("ChartType"), QStringLiteral("Bar")).toLower();

    // The chart is laid out at screen size and drawn scaled into the object.
    const QSizeF px(qMax(40.0, r.width() / 15.0), qMax(30.0, r.height() / 15.0));
    QGraphicsScene scene;
    auto *chart = new QChart;
    scene.addItem(chart);
    // The scene is rendered once, right after it is built; an animation would be caught at its
    // start.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setTitle(o.attribute(QStringLiteral("Title")));
    // For a pie the legend names the slices; otherwise it names the series and is left out when
    // there is only one.
    chart->legend()->setVisible(type == QLatin1String("pie") || series.size() > 1);
    chart->legend()->setAlignment(Qt::AlignRight);

    // The labels come from the first series alone. That is enough because fillObjectData builds
    // each series from the same rows and category column, so their labels agree in number and
    // order.
    QStringList labels;
    if (!series.isEmpty())
        for (const auto &pt : series.first().points)
            labels << pt.first;
    if (type == QLatin1String("pie")) {
        auto *pie = new QPieSeries;
        int i = 0;
        if (!series.isEmpty())
            for (const auto &pt : series.first().points) {
                // A pie shows the first series only, coloured by slice. Negative values become 0,
                // as a slice cannot have a negative share.
                QPieSlice *slice = pie->append(pt.first, qMax(0.0, pt.second));
                slice->setColor(seriesColour(i++));
                slice->setBorderColor(Qt::white);
            }
        chart->addSeries(pie);
    } else {
        auto *axisX = new QBarCategoryAxis;
        axisX->append(labels);
        auto *axisY = new QValueAxis;
        // Both limits start at 0 so that the zero line stays on the axis: values 3 and 8 give 0 to
        // 8, values -2 and 5 give -2 to 5.
        double top = 0, bottom = 0;
        for (const Series &s : series)
            for (const auto &pt : s.points) {
                top = qMax(top, pt.second);
                bottom = qMin(bottom, pt.second);
            }
        // With no points, or with zeros only, the range would have no height, so it becomes 0 to
        // 1.
        axisY->setRange(bottom, top > bottom ? top : bottom + 1);
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        if (type == QLatin1String("line")) {
            for (int s = 0; s < series.size(); ++s) {
                auto *line = new QLineSeries;
                line->setName(series.at(s).name);
                // The category axis centres category i on x = i, so using the index as x puts each
                // point above its label.
                for (int i = 0; i < series.at(s).points.size(); ++i)
                    line->append(i, series.at(s).points.at(i).second);
                line->setPen(QPen(seriesColour(s), 2));
                chart->addSeries(line);
                // Qt attaches an axis only to a series of the same chart, so addAxis and addSeries
                // both have to come first.
                line->attachAxis(axisX);
                line->attachAxis(axisY);
            }
        } else {
            // Any ChartType other than "pie" and "line" ends up here as bars.
            auto *bars = new QBarSeries;
            for (int s = 0; s < series.size(); ++s) {
                auto *set = new QBarSet(series.at(s).name);
                for (const auto &pt : series.at(s).points)
                    set->append(pt.second);
                set->setColor(seriesColour(s));
                set->setBorderColor(seriesColour(s));
                bars->append(set);
            }
            chart->addSeries(bars);
            bars->attachAxis(axisX);
            bars->attachAxis(axisY);
        }
    }
    // Chart and scene share one size, so rendering maps the whole chart onto the object: 5000 x
    // 3000 twips are laid out at about 333 x 200 pixels and drawn 15 times larger.
    chart->setGeometry(QRectF(QPointF(0, 0), px));
    scene.setSceneRect(QRectF(QPointF(0, 0), px));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The proportions differ only when the minimum layout size took effect. An object 300 wide and
    // 3000 high is laid out at 40 x 200 and squeezed sideways to fit.
    scene.render(&p, r, QRectF(QPointF(0, 0), px), Qt::IgnoreAspectRatio);
    p.restore();
}

// Encodes Text with zint and draws the resulting rectangles itself. Any Symbology other than "QR"
// is treated as Code 128. Empty text or text that cannot be encoded leaves the place blank on a
// run and a placeholder in the designer.
void paintBarcode(QPainter &p, const XmlElement &o, const QRectF &r, bool design)
{
    const bool qr = o.attribute(QStringLiteral("Symbology")).compare(QLatin1String("QR"), Qt::CaseInsensitive) == 0;
    QString text = o.attribute(QStringLiteral("Text"));
    // The designer has no row to take a value from, so a bound barcode encodes its field's name
    // instead.
    if (design && text.isEmpty() && o.hasAttribute(QStringLiteral("Field")))
        text = o.attribute(QStringLiteral("Field"));
    if (text.isEmpty()) {
        if (design)
            placeholder(p, r, QStringLiteral("条形码"));
        return;
    }
    // The deleter frees the symbol together with its vector on each way out of the function.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return;
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    // UTF-8 is what UNICODE_MODE expects, and the length passed is in bytes, not characters.
    const QByteArray bytes = text.toUtf8();
    const int encoded = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                        int(bytes.size()));
    // Codes below ZINT_ERROR are warnings, and such a symbol is still drawn. The vector is built
    // only after a successful encoding, and its width and height must be positive because they are
    // divisors below.
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector
        || symbol->vector->width <= 0 || symbol->vector->height <= 0) {
        // Data the symbology cannot hold (Code 128 takes Latin-1 only).
        if (design)
            placeholder(p, r, QString::fromLatin1(symbol->errtxt));
        return;
    }
    const zint_vector *v = symbol->vector;
    // A QR symbol keeps its squares square; the bars of Code 128 fill the object.
    double sx = r.width() / v->width, sy = r.height() / v->height;
    QPointF origin = r.topLeft();
    // Both directions take the smaller scale and the symbol is centred. A 50 x 50 vector in a 2800
    // x 800 object scales by 16 to 800 x 800 and starts 1000 twips from the left.
    if (qr) {
        sx = sy = qMin(sx, sy);
        origin += QPointF((r.width() - v->width * sx) / 2, (r.height() - v->height * sy) / 2);
    }
    p.save();
    // Smoothed edges would blur the bars and leave faint seams between touching squares.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const zint_vector_rect *rect = v->rectangles; rect; rect = rect->next)
        if (rect->colour == -1 || rect->colour == 7)
            p.fillRect(QRectF(origin.x() + rect->x * sx, origin.y() + rect->y * sy, rect->width * sx, rect->height * sy),
                       objectColour(o, QStringLiteral("LineColor")));
    p.restore();
}

// A filled cross table: Rows x Cols cells of text, the first row and column
// the headers.
void paintCrossTable(QPainter &p, const XmlElement &o, const QRectF &r)
{
    QList<QStringList> grid;
    if (const auto data = o.child(kData)) {
        const int rows = data->intAttribute(QStringLiteral("Rows")), cols = data->intAttribute(QStringLiteral("Cols"));
        // Checked before the grid is allocated, as the sizes come from the element. They count the
        // header row and column, so at most 9999 row keys and 999 column keys are drawn; a larger
        // table is left out entirely.
        if (rows <= 0 || cols <= 0 || rows > 10000 || cols > 1000)
            return;
        // Starts with empty texts, so a position without a C element is painted as an empty cell.
        grid = QList<QStringList>(rows, QStringList(cols));
        for (const auto &c : data->childrenNamed(QStringLiteral("C"))) {
            // A missing R or C reads as -1 and fails the range check, so the cell is skipped and
            // not written outside the grid.
            const int row = c->intAttribute(QStringLiteral("R"), -1), col = c->intAttribute(QStringLiteral("C"), -1);
            if (row >= 0 && row < rows && col >= 0 && col < cols)
                grid[row][col] = c->attribute(QStringLiteral("T"));
        }
    } else {
        // Before a run, a 2 x 2 pattern shows the chosen fields in brackets: the column field on
        // top, the row field at the left, the value field in the cell.
        grid = {{QString(), QLatin1Char('[') + o.attribute(QStringLiteral("ColumnField")) + QLatin1Char(']')},
                {QLatin1Char('[') + o.attribute(QStringLiteral("RowField")) + QLatin1Char(']'),
                 QLatin1Char('[') + o.attribute(QStringLiteral("ValueField")) + QLatin1Char(']')}};
    }
    const int rows = int(grid.size()), cols = int(grid.first().size());
    const double w = r.width() / cols;
    // Rows are never lower than 240 twips, so a long table grows past the object's bottom edge: 11
    // rows in an object 1200 high take 2640. Columns have no such minimum and always share the
    // object's width.
    const double h = qMax(240.0, r.height() / rows);
    p.save();
    p.setFont(objectFont(o));
    p.setPen(QPen(objectColour(o, QStringLiteral("LineColor")), 10));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const QRectF cell(r.left() + j * w, r.top() + i * h, w, h);
            p.drawRect(cell);
            const int align = (i == 0 || j == 0) ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter;
            p.drawText(cell.adjusted(30, 0, -30, 0), align, grid.at(i).at(j));
        }
    p.restore();
}

}  // namespace

// A missing or empty Kind means Text, and case does not matter. A name that is not in the table
// gives Unknown, so the element can be kept and marked without being mistaken for text.
ObjectKind objectKind(const XmlElement &o)
{
    const QString kind = o.attribute(kKind);
    if (kind.isEmpty() || kind.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        return ObjectKind::Text;
    for (const KindInfo &k : kKinds)
        if (kind.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0 && k.kind != ObjectKind::Text)
            return k.kind;
    return ObjectKind::Unknown;
}

// Empty for Text as well as for Unknown, so the result alone does not tell the two apart.
QString kindName(ObjectKind kind)
{
    const KindInfo *k = infoOf(kind);
    return k ? QString::fromLatin1(k->name) : QString();
}

// The switch lists each kind and has no default, which lets a compiler warn when a new kind lacks
// its caption.
QString kindCaption(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return QStringLiteral("文本框");
    case ObjectKind::Picture: return QStringLiteral("图片");
    case ObjectKind::Box: return QStringLiteral("方框");
    case ObjectKind::RoundBox: return QStringLiteral("圆角方框");
    case ObjectKind::Ellipse: return QStringLiteral("圆");
    case ObjectKind::Line: return QStringLiteral("直线");
    case ObjectKind::Legend: return QStringLiteral("图例");
    case ObjectKind::Chart: return QStringLiteral("图表");
    case ObjectKind::Barcode: return QStringLiteral("条形码");
    case ObjectKind::CrossTable: return QStringLiteral("交叉表");
    case ObjectKind::Unknown: break;
    }
    return QStringLiteral("对象");
}

// Tool numbers 2 to 11 index the array after subtracting 2: 2 is Picture, 3 Text, 11 CrossTable.
// The order differs from kKinds, and the bounds have to change together with the array.
ObjectKind kindOfTool(int tool)
{
    static const ObjectKind tools[] = {ObjectKind::Picture, ObjectKind::Text,   ObjectKind::Box,
                                       ObjectKind::RoundBox, ObjectKind::Ellipse, ObjectKind::Line,
                                       ObjectKind::Legend,  ObjectKind::Chart,  ObjectKind::Barcode,
                                       ObjectKind::CrossTable};
    return tool >= 2 && tool <= 11 ? tools[tool - 2] : ObjectKind::Unknown;
}

// Returns a new element that belongs to no parent yet; the caller inserts it. The position is in
// twips, and a kind without a table row produces a Text object.
std::shared_ptr<XmlElement> makeObject(ObjectKind kind, const QString &name, const QPoint &topLeft)
{
    const KindInfo *info = infoOf(kind);
    if (!info)
        info = infoOf(ObjectKind::Text);
    auto o = std::make_shared<XmlElement>();
    o->name = QStringLiteral("O");
    o->setAttribute(QStringLiteral("Name"), name);
    // Text is stored without a Kind attribute, which objectKind reads back as Text.
    if (info->kind != ObjectKind::Text)
        o->setAttribute(kKind, QString::fromLatin1(info->name));
    o->setAttribute(QStringLiteral("Left"), QString::number(topLeft.x()));
    o->setAttribute(QStringLiteral("Top"), QString::number(topLeft.y()));
    o->setAttribute(QStringLiteral("Width"), QString::number(info->width));
    o->setAttribute(QStringLiteral("Height"), QString::number(info->height));
    // Gives content to the kinds that would otherwise have nothing to show. Attributes not set
    // here, such as LineWidth or Radius, fall back to the defaults in the painters.
    switch (info->kind) {
    case ObjectKind::Text:
        o->setAttribute(QStringLiteral("Text"), QStringLiteral("文本"));
        break;
    case ObjectKind::Legend:
        o->setAttribute(QStringLiteral("Items"), QStringLiteral("系列1|系列2"));
        break;
    case ObjectKind::Chart:
        o->setAttribute(QStringLiteral("ChartType"), QStringLiteral("Bar"));
        break;
    case ObjectKind::Barcode:
        o->setAttribute(QStringLiteral("Symbology"), QStringLiteral("Code128"));
        o->setAttribute(QStringLiteral("Text"), QStringLiteral("123456"));
        break;
    case ObjectKind::Line:
        o->setAttribute(QStringLiteral("LineDirection"), QStringLiteral("H"));
        break;
    default:
        break;
    }
    return o;
}

// Sets the size in pixels, not points, because one painter unit is a twip here; a point size would
// be converted with the device's resolution and come out wrong.
QFont objectFont(const XmlElement &o)
{
    // A missing attribute, or any value other than these three, counts as off.
    auto flag = [&](const char *key) {
        const QString v = o.attribute(QString::fromLatin1(key)).trimmed().toLower();
        return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("-1");
    };
    QFont font;
    const QString face = o.attribute(QStringLiteral("FontName"));
    if (!face.isEmpty())
        font.setFamily(face);
    // A size that is missing, not a number or not positive becomes 10.5 points, which is 210
    // twips.
    bool ok = false;
    double points = o.attribute(QStringLiteral("FontSize")).toDouble(&ok);
    if (!ok || points <= 0)
        points = 10.5;
    // The painter works in twips: 20 twips to the point.
    font.setPixelSize(qMax(1, int(points * 20 + 0.5)));
    font.setBold(flag("FontBold"));
    font.setItalic(flag("FontItalic"));
    font.setUnderline(flag("FontUnderline"));
    font.setStrikeOut(flag("FontStrikeout"));
    return font;
}

// Reads a decimal number with red in the lowest byte: 255 is pure red and 16711680 pure blue.
// Anything else, such as "#FF0000" or a negative number, gives the fallback.
QColor objectColour(const XmlElement &o, const QString &key, const QColor &fallback)
{
    bool ok = false;
    const uint v = o.attribute(key).trimmed().toUInt(&ok);
    if (!ok)
        return fallback;
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

// Eight colours that repeat, so index 8 has the first one again. qAbs keeps a negative index
// inside the array.
QColor seriesColour(int index)
{
    static const QColor colours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                                     QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                     QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f)};
    return colours[qAbs(index) % int(std::size(colours))];
}

// Draws one object inside its own save and restore, so the branches may change pen and brush
// without affecting the next object. Nothing is drawn for Text, whose content the caller has to
// paint.
void paintShape(QPainter &p, const XmlElement &o, bool design)
{
    const QRectF r = rectOf(o);
    p.save();
    switch (objectKind(o)) {
    case ObjectKind::Text:
        break;
    case ObjectKind::Picture:
        paintPicture(p, o, r, design);
        break;
    case ObjectKind::Box:
        p.setPen(linePen(o));
        p.setBrush(fillBrush(o));
        p.drawRect(r);
        break;
    case ObjectKind::RoundBox: {
        // Limited to half the shorter side, where the corners meet: a box 800 high with a Radius
        // of 1000 is drawn with 400.
        const double radius = qMin(o.intAttribute(QStringLiteral("Radius"), 150) * 1.0, qMin(r.width(), r.height()) / 2);
        p.setPen(linePen(o));
        p.setBrush(fillBrush(o));
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case ObjectKind::Ellipse:
        p.setPen(linePen(o));
        p.setBrush(fillBrush(o));
        p.drawEllipse(r);
        break;
    case ObjectKind::Line: {
        p.setPen(linePen(o));
        // "V" and "H" run through the middle of the object, "D" falls from the top left, "U" rises
        // from the bottom left. Any other value is drawn as "H".
        const QString d = o.attribute(QStringLiteral("LineDirection"), QStringLiteral("H")).toUpper();
        if (d == QLatin1String("V"))
            p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        else if (d == QLatin1String("D"))
            p.drawLine(r.topLeft(), r.bottomRight());
        else if (d == QLatin1String("U"))
            p.drawLine(r.bottomLeft(), r.topRight());
        else
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    }
    case ObjectKind::Legend:
        paintLegend(p, o, r);
        break;
    case ObjectKind::Chart:
        paintChart(p, o, r);
        break;
    case ObjectKind::Barcode:
        paintBarcode(p, o, r, design);
        break;
    case ObjectKind::CrossTable:
        paintCrossTable(p, o, r);
        break;
    case ObjectKind::Unknown:
        // The designer shows the unrecognised kind's own text, so the user can see what the object
        // claims to be.
        if (design)
            placeholder(p, r, o.attribute(kKind));
        break;
    }
    p.restore();
}

// Changes the element in place and leaves kinds other than Chart and CrossTable untouched. Calling
// it again replaces the earlier result.
void fillObjectData(XmlElement &placed, const QHash<QString, ReportRows> &datasets, const ReportRows &bandRows)
{
    const ObjectKind kind = objectKind(placed);
    if (kind != ObjectKind::Chart && kind != ObjectKind::CrossTable)
        return;
    const QString datasetName = placed.attribute(QStringLiteral("Dataset"));
    // Without a Dataset attribute the object uses the rows of its band. A name not found in the
    // hash gives empty rows, so the object counts as filled but has no values.
    const ReportRows rows = datasetName.isEmpty() ? bandRows : datasets.value(datasetName);
    placed.children.removeIf([](const std::shared_ptr<XmlElement> &e) { return e->name == kData; });
    auto data = std::make_shared<XmlElement>();
    data->name = kData;
    auto element = [](const QString &name, const QList<QPair<QString, QString>> &attributes) {
        auto e = std::make_shared<XmlElement>();
        e->name = name;
        e->attributes = attributes;
        return e;
    };

    if (kind == ObjectKind::Chart) {
        // One point per category, the exact sum of its rows, in the order the
        // categories first occur; without a category column, one per row.
        const QString category = placed.attribute(QStringLiteral("Category"));
        // Each name in Values becomes one series, in the order written; with no names the Data
        // child stays empty.
        for (const QString &name : placed.attribute(QStringLiteral("Values")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString column = name.trimmed();
            // Two parallel lists: sums[i] belongs to labels[i], so both have to grow together.
            // Rows A 1.5, B 2, A 0.25 give the points A 1.75 and B 2.
            QStringList labels;
            QList<DecimalSum> sums;
            for (int i = 0; i < rows.rows.size(); ++i) {
                const QString label = category.isEmpty() ? QString::number(i + 1) : rows.value(i, category);
                qsizetype at = labels.indexOf(label);
                if (at < 0) {
                    labels << label;
                    sums << DecimalSum();
                    at = labels.size() - 1;
                }
                sums[at].add(rows.value(i, column));
            }
            auto series = element(QStringLiteral("Series"), {{QStringLiteral("Name"), column}});
            for (int i = 0; i < labels.size(); ++i)
                series->children.append(element(QStringLiteral("P"), {{QStringLiteral("L"), labels.at(i)},
                                                                      {QStringLiteral("V"), sums.at(i).text()}}));
            data->children.append(series);
        }
    } else {
        // Row and column headers in the order they first occur; each cell the
        // exact sum of the values of its rows.
        const QString rowField = placed.attribute(QStringLiteral("RowField"));
        const QString colField = placed.attribute(QStringLiteral("ColumnField"));
        const QString valueField = placed.attribute(QStringLiteral("ValueField"));
        QStringList rowKeys, colKeys;
        // Keyed by the zero-based positions in rowKeys and colKeys, without the headers. Only
        // pairs that occur in the rows get an entry.
        QHash<QPair<int, int>, DecimalSum> sums;
        for (int i = 0; i < rows.rows.size(); ++i) {
            const QString rk = rows.value(i, rowField), ck = rows.value(i, colField);
            if (!rowKeys.contains(rk))
                rowKeys << rk;
            if (!colKeys.contains(ck))
                colKeys << ck;
            sums[{int(rowKeys.indexOf(rk)), int(colKeys.indexOf(ck))}].add(rows.value(i, valueField));
        }
        // One more than the keys, for the header line. Without rows this gives a 1 x 1 table,
        // painted as a single empty cell.
        data->setAttribute(QStringLiteral("Rows"), QString::number(rowKeys.size() + 1));
        data->setAttribute(QStringLiteral("Cols"), QString::number(colKeys.size() + 1));
        // Positions written here include the headers, so the sum at key pair (0, 0) goes to R 1, C
        // 1, and the corner R 0, C 0 is never written.
        auto cell = [&](int r, int c, const QString &text) {
            data->children.append(element(QStringLiteral("C"), {{QStringLiteral("R"), QString::number(r)},
                                                                {QStringLiteral("C"), QString::number(c)},
                                                                {QStringLiteral("T"), text}}));
        };
        for (int c = 0; c < colKeys.size(); ++c)
            cell(0, c + 1, colKeys.at(c));
        for (int r = 0; r < rowKeys.size(); ++r) {
            cell(r + 1, 0, rowKeys.at(r));
            for (int c = 0; c < colKeys.size(); ++c) {
                // A pair without rows gets no cell and stays blank, which keeps it distinct from a
                // sum of 0. Rows North/Q1 5, South/Q2 3, North/Q1 1.5 put 6.5 at R 1, C 1 and 3 at
                // R 2, C 2, with the other two value cells blank.
                const auto it = sums.constFind({r, c});
                if (it != sums.constEnd())
                    cell(r + 1, c + 1, it->text());
            }
        }
    }
    placed.children.append(data);
}
