#pragma once

#include <memory>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>

#include "qbdocument.h"

class QPainter;
struct ReportRows;

// The kinds of objects a band or a paper holds. Every object is an "O"
// element; its Kind attribute names the kind, and an object without one is a
// text object. A kind this program does not know is kept as it was read and
// drawn only as a frame in design.
enum class ObjectKind { Text, Picture, Box, RoundBox, Ellipse, Line, Legend, Chart, Barcode, CrossTable, Unknown };

ObjectKind objectKind(const XmlElement &object);
// The Kind attribute's value of a kind ("" for text).
QString kindName(ObjectKind kind);
// The kind's name for people ("图表").
QString kindCaption(ObjectKind kind);
// The kind the toolbox tool places: 2 picture, 3 text box, 4 box, 5 rounded
// box, 6 circle, 7 line, 8 legend, 9 chart, 10 barcode, 11 cross table. The
// arrow and the selection tool (0, 1) place nothing: Unknown.
ObjectKind kindOfTool(int tool);

// A new object of the kind at the position (twips within its band), with
// the kind's default size and attributes.
std::shared_ptr<XmlElement> makeObject(ObjectKind kind, const QString &name, const QPoint &topLeft);

// The font of an object's Font* attributes, sized for a painter that works in
// twips.
QFont objectFont(const XmlElement &object);
// A colour attribute written as the number 0x00BBGGRR.
QColor objectColour(const XmlElement &object, const QString &key, const QColor &fallback = Qt::black);

// The colours of a chart's series and a legend's entries, in order.
QColor seriesColour(int index);

// Draws an object that is not a text object, with the painter in twips.
// Objects that show data (chart, cross table) draw a sample of their layout
// until the engine has filled them; design adds the frames and marks that
// help placing objects that draw nothing yet (a picture without a file, an
// unknown kind).
void paintShape(QPainter &painter, const XmlElement &object, bool design);

// The engine's step for a placed copy of a chart or a cross table: reads the
// rows of its Dataset (the band's own rows when it names none) into the
// copy's Data element, so that drawing needs nothing else. Other kinds are
// left as they are.
void fillObjectData(XmlElement &placed, const QHash<QString, ReportRows> &datasets, const ReportRows &bandRows);
