/*
 * Shows a report sheet and lets the user edit it with mouse, keyboard, menu and clipboard. The
 * sheet is a list of regions, each with a container whose "O" children are the objects; edits go
 * straight into those XML elements. Object geometry is in twips relative to its region, while
 * events and painting are in pixels, with scale() and objectRectPx converting. A drag runs from
 * press through move to release and shares drag_, dragOrigins_ and pending_, whose entries match
 * selection_ by index. Edits that alter the sheet emit changed().
 */
#include "qbcanvas.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSet>
#include <QToolTip>

#include "qbarrange.h"
#include "qbrender.h"

namespace {

// Side of the resize handle in screen pixels, and also the reach around the corner within which a
// press starts a resize.
constexpr int kHandlePx = 6;

// The rectangle is in twips, with Top counted from the top of the object's region, not of the
// sheet.
QRect geometryOf(const XmlElement &o)
{
    return QRect(o.intAttribute(QStringLiteral("Left")), o.intAttribute(QStringLiteral("Top")),
                 o.intAttribute(QStringLiteral("Width")), o.intAttribute(QStringLiteral("Height")));
}

// Stores width and height rather than right and bottom, since QRect's right() is left + width - 1.
void setGeometryOf(XmlElement &o, const QRect &r)
{
    o.setAttribute(QStringLiteral("Left"), QString::number(r.left()));
    o.setAttribute(QStringLiteral("Top"), QString::number(r.top()));
    o.setAttribute(QStringLiteral("Width"), QString::number(r.width()));
    o.setAttribute(QStringLiteral("Height"), QString::number(r.height()));
}

}  // namespace

QBCanvas::QBCanvas(QWidget *parent) : QWidget(parent)
{
    // Strong focus lets the canvas take the keyboard by click or Tab, which keyPressEvent needs
    // for the Delete key.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
}

void QBCanvas::setSheet(const QSizeF &sizeTwips, const QList<CanvasRegion> &regions)
{
    // Comes first so that text still in the editor goes into its old object, and changed() is
    // emitted, before the regions are replaced.
    finishEdit();
    sheet_ = sizeTwips;
    regions_ = regions;
    // The selection is emptied without selectionChanged(), and a running drag is dropped, because
    // both refer to objects of the old sheet.
    selection_.clear();
    drag_ = Drag::None;
    updateGeometry();
    resize(sizeHint());
    update();
}

void QBCanvas::clearSheet()
{
    // An empty region list is the "no sheet" state that sizeHint, paintEvent, insertAt and
    // pasteObjects test for.
    setSheet(QSizeF(), {});
}

void QBCanvas::setZoom(int percent)
{
    // Percent is held within 10 to 800, so scale() cannot become zero and toTwips can divide by
    // it.
    zoom_ = qBound(10, percent, 800);
    updateGeometry();
    resize(sizeHint());
    update();
}

void QBCanvas::setDesignable(bool on)
{
    designable_ = on;
    // Leaving design mode keeps the text being edited but drops the selection, again without
    // selectionChanged().
    if (!on) {
        finishEdit();
        selection_.clear();
    }
    update();
}

void QBCanvas::setReportLook(bool background, bool raisedGuides)
{
    reportBackground_ = background;
    raisedGuides_ = raisedGuides;
    update();
}

void QBCanvas::setGridPoints(int spacingPx)
{
    // Zero switches the points off, and a negative spacing counts as zero.
    gridPx_ = qMax(0, spacingPx);
    update();
}

void QBCanvas::setCells(int rowPx, int columnPx)
{
    // Cell lines are drawn only when both sizes are above zero.
    cellRowPx_ = qMax(0, rowPx);
    cellColumnPx_ = qMax(0, columnPx);
    update();
}

double QBCanvas::scale() const
{
    // Screen pixels per twip at the zoom: the logical DPI of the screen.
    return logicalDpiX() / 1440.0 * zoom_ / 100.0;
}

QSize QBCanvas::sizeHint() const
{
    if (regions_.isEmpty())
        return QSize(200, 200);
    return QSize(int(sheet_.width() * scale()) + 2 * kMarginPx, int(sheet_.height() * scale()) + 2 * kMarginPx);
}

QPointF QBCanvas::toTwips(const QPointF &pixel) const
{
    // Gives sheet coordinates; a caller that wants a place inside a region must still subtract the
    // region's top.
    return (pixel - QPointF(kMarginPx, kMarginPx)) / scale();
}

QRectF QBCanvas::objectRectPx(const CanvasRegion &region, const XmlElement &o) const
{
    const QRect g = geometryOf(o);
    const double s = scale();
    // The region's top is added before scaling, which turns the region-relative Top into a place
    // on the sheet.
    return QRectF(kMarginPx + g.left() * s, kMarginPx + (region.top + g.top()) * s, g.width() * s, g.height() * s);
}

bool QBCanvas::hit(const QPointF &pixel, CanvasRegion *region, std::shared_ptr<XmlElement> *object) const
{
    // The last drawn object is on top.
    for (auto r = regions_.crbegin(); r != regions_.crend(); ++r) {
        // Searches regions and objects backwards, against the drawing order. Each box is grown by
        // 2 pixels per side, so an object without width or height can still be hit. The two
        // outputs are set only when the result is true.
        const auto objects = r->container->childrenNamed(QStringLiteral("O"));
        for (auto o = objects.crbegin(); o != objects.crend(); ++o)
            if (objectRectPx(*r, **o).adjusted(-2, -2, 2, 2).contains(pixel)) {
                *region = *r;
                *object = *o;
                return true;
            }
    }
    return false;
}

const CanvasRegion *QBCanvas::regionOf(const std::shared_ptr<XmlElement> &object) const
{
    if (!object)
        return nullptr;
    // The result points into regions_ and is good only until that list is replaced. Null means the
    // object is null or lies in no region.
    for (const CanvasRegion &r : regions_)
        if (r.container->children.contains(object))
            return &r;
    return nullptr;
}

void QBCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (regions_.isEmpty())
        return;
    const double s = scale();
    const QRectF sheetPx(kMarginPx, kMarginPx, sheet_.width() * s, sheet_.height() * s);
    // A dark copy shifted by 3 pixels, painted first, shows as the sheet's shadow.
    p.fillRect(sheetPx.translated(3, 3), QColor(60, 60, 60));
    p.fillRect(sheetPx, reportBackground_ && !designable_ ? QColor(255, 250, 232) : QColor(Qt::white));
    if (designable_)
        paintDesignAids(p, sheetPx);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const CanvasRegion &r : regions_) {
        // Inside save and restore the painter's unit is a twip and its origin the region's top
        // left, so stored geometry is drawn unchanged. The restore lets the next region start
        // again from widget pixels.
        p.save();
        p.translate(kMarginPx, kMarginPx);
        p.scale(s, s);
        p.translate(0, r.top);
        if (designable_ && !r.label.isEmpty()) {
            // Width 0 is a cosmetic pen, one pixel wide at any zoom.
            p.setPen(QPen(QColor(150, 170, 210), 0, Qt::DashLine));
            p.drawLine(QPointF(0, r.height), QPointF(sheet_.width(), r.height));
            QFont f;
            // Measured in twips because of the painter's scale: 160 twips are 8 points, and the
            // label grows with the zoom.
            f.setPixelSize(160);
            p.setFont(f);
            p.setPen(QColor(120, 140, 180));
            p.drawText(QRectF(40, 0, 3000, 220), Qt::AlignLeft | Qt::AlignTop, r.label);
        }
        const auto objects = r.container->childrenNamed(QStringLiteral("O"));
        // The raised frames replace the ordinary guides, so the flag passed to paintObjects is
        // false when they are drawn.
        const bool raised = raisedGuides_ && guides_ && !designable_;
        paintObjects(p, objects, (guides_ || designable_) && !raised);
        if (raised) {
            // Light above and left, shadow below and right: the frames stand out of the sheet.
            const double px = 1 / s;
            for (const auto &o : objects) {
                const QRectF g = geometryOf(*o);
                // A pen of 2 * px is two screen pixels wide at any zoom, as px is one pixel
                // expressed in twips.
                p.setPen(QPen(QColor(250, 250, 250), 2 * px));
                p.drawLine(g.topLeft(), g.topRight());
                p.drawLine(g.topLeft(), g.bottomLeft());
                p.setPen(QPen(QColor(110, 110, 110), 2 * px));
                p.drawLine(g.bottomLeft(), g.bottomRight());
                p.drawLine(g.topRight(), g.bottomRight());
            }
        }
        p.restore();
    }
    if (!designable_)
        return;
    // From here on the painter is back in widget pixels, so selection lines keep their width at
    // any zoom.
    p.setRenderHint(QPainter::Antialiasing, false);
    // pending_ holds rectangles only during a drag that is not live. The size check keeps the two
    // lists in step before they are read by index.
    if (!pending_.isEmpty() && pending_.size() == selection_.size()) {
        // Where the objects go when the button is let go.
        p.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < selection_.size(); ++i)
            if (const CanvasRegion *region = regionOf(selection_.at(i))) {
                // A temporary element carries the pending rectangle through objectRectPx; the real
                // object is not changed until the release.
                XmlElement outline;
                setGeometryOf(outline, pending_.at(i));
                p.drawRect(objectRectPx(*region, outline));
            }
    }
    for (int i = 0; i < selection_.size(); ++i) {
        const CanvasRegion *region = regionOf(selection_.at(i));
        if (!region)
            continue;
        const QRectF box = objectRectPx(*region, *selection_.at(i));
        p.setPen(QPen(QColor(0, 90, 220), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        // The first selected object, the one the others are arranged by, has
        // a filled handle.
        const QRectF handle(box.bottomRight() - QPointF(kHandlePx, kHandlePx), QSizeF(kHandlePx, kHandlePx));
        if (i == 0)
            p.fillRect(handle, QColor(0, 90, 220));
        else
            p.drawRect(handle);
    }
}

void QBCanvas::paintDesignAids(QPainter &p, const QRectF &sheetPx) const
{
    p.save();
    // Cell and grid spacings are pixels and do not follow the zoom. The loops start one step
    // inside the sheet and stop before its far edge, so nothing is drawn on the border.
    if (cellRowPx_ > 0 && cellColumnPx_ > 0) {
        p.setPen(QPen(QColor(225, 232, 245), 1));
        for (double x = sheetPx.left() + cellColumnPx_; x < sheetPx.right(); x += cellColumnPx_)
            p.drawLine(QPointF(x, sheetPx.top()), QPointF(x, sheetPx.bottom()));
        for (double y = sheetPx.top() + cellRowPx_; y < sheetPx.bottom(); y += cellRowPx_)
            p.drawLine(QPointF(sheetPx.left(), y), QPointF(sheetPx.right(), y));
    }
    if (gridPx_ > 0) {
        QPolygonF points;
        for (double y = sheetPx.top() + gridPx_; y < sheetPx.bottom(); y += gridPx_)
            for (double x = sheetPx.left() + gridPx_; x < sheetPx.right(); x += gridPx_)
                points << QPointF(x, y);
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.drawPoints(points);
    }
    p.restore();
}

bool QBCanvas::event(QEvent *e)
{
    // Other events, and tool tips outside design mode or with autoTip_ off, take the normal widget
    // path.
    if (e->type() != QEvent::ToolTip || !autoTip_ || !designable_)
        return QWidget::event(e);
    auto *help = static_cast<QHelpEvent *>(e);
    CanvasRegion region;
    std::shared_ptr<XmlElement> object;
    if (!hit(help->pos(), &region, &object)) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), objectTip(*object), this);
    return true;
}

void QBCanvas::select(const std::shared_ptr<XmlElement> &object)
{
    // Null clears the selection.
    setSelection(object ? QList<std::shared_ptr<XmlElement>>{object} : QList<std::shared_ptr<XmlElement>>{});
}

void QBCanvas::setSelection(const QList<std::shared_ptr<XmlElement>> &objects)
{
    selection_.clear();
    // Objects that lie in no region and repeats are dropped. The order is kept because the first
    // object is the reference for arranging and the one that takes a new name.
    for (const auto &o : objects)
        if (regionOf(o) && !selection_.contains(o))
            selection_.append(o);
    update();
    emit selectionChanged();
}

bool QBCanvas::deleteSelected()
{
    if (!designable_ || noDelete_ || selection_.isEmpty())
        return false;
    for (const auto &o : std::as_const(selection_))
        if (const CanvasRegion *r = regionOf(o))
            r->container->children.removeOne(o);
    // Emptied before the signals, so that listeners do not find removed objects in the selection.
    selection_.clear();
    update();
    emit selectionChanged();
    emit changed();
    return true;
}

bool QBCanvas::formatSelection(int code, const QVariant &value)
{
    bool any = false;
    // A name belongs to one object: only the first selected takes it.
    const auto targets = code == kObjectNameCommand ? selection_.mid(0, 1) : selection_;
    // The command stands before "|| any", so it runs for every target even after one has
    // succeeded. No signal is emitted here; format() does that.
    for (const auto &o : targets)
        any = applyFormatCommand(*o, code, value) || any;
    if (any)
        update();
    return any;
}

bool QBCanvas::arrangeSelection(int code)
{
    if (!designable_ || selection_.size() < 2)
        return false;
    // Objects of different bands are arranged by where they lie on the sheet.
    QList<QRect> rects;
    QList<const CanvasRegion *> regions;
    for (const auto &o : std::as_const(selection_)) {
        // An object without a region cancels the command before anything has been changed.
        regions << regionOf(o);
        if (!regions.last())
            return false;
        // In a region at 2000, a Top of 100 becomes 2100 for the comparison. The way back
        // subtracts the same truncated region top, so no rounding difference arises.
        rects << geometryOf(*o).translated(0, int(regions.last()->top));
    }
    const QList<QRect> arranged = arrangeRects(rects, code);
    bool any = false;
    for (int i = 0; i < selection_.size(); ++i) {
        QRect g = arranged.at(i).translated(0, -int(regions.at(i)->top));
        // Keeps the object from starting left of or above its own region, even if the command
        // asked for that.
        g.moveTopLeft(QPoint(qMax(0, g.left()), qMax(0, g.top())));
        if (g != geometryOf(*selection_.at(i))) {
            setGeometryOf(*selection_.at(i), g);
            any = true;
        }
    }
    if (any) {
        update();
        emit changed();
    }
    return any;
}

QString QBCanvas::copySelection() const
{
    if (selection_.isEmpty())
        return QString();
    XmlElement clip;
    clip.name = QStringLiteral("QBObjects");
    // Objects in sheet order, grouped by the band they lie in.
    for (const CanvasRegion &r : regions_) {
        std::shared_ptr<XmlElement> band;
        // Walks the region's objects rather than the selection, so the order of the clicks does
        // not affect the text.
        for (const auto &o : r.container->childrenNamed(QStringLiteral("O"))) {
            if (!selection_.contains(o))
                continue;
            // A band is created at its first selected object, so regions without one leave no
            // empty band.
            if (!band) {
                band = std::make_shared<XmlElement>();
                band->name = QStringLiteral("Band");
                band->setAttribute(QStringLiteral("Kind"), r.label);
                clip.children.append(band);
            }
            // Cloned so that the clip's tree does not share elements with the sheet.
            band->children.append(o->clone());
        }
    }
    return writeXmlElement(clip);
}

QString QBCanvas::freeName(const QString &wanted) const
{
    QSet<QString> names;
    for (const CanvasRegion &r : regions_)
        for (const auto &o : r.container->childrenNamed(QStringLiteral("O")))
            names.insert(o->attribute(QStringLiteral("Name")).toLower());
    // Names are compared in lower case. The wanted name is returned when free, else the lowest
    // free number is taken: with "O1" and "o2" in use the result is "O3".
    if (!wanted.isEmpty() && !names.contains(wanted.toLower()))
        return wanted;
    int n = 1;
    while (names.contains(QStringLiteral("o%1").arg(n)))
        ++n;
    return QStringLiteral("O%1").arg(n);
}

bool QBCanvas::pasteObjects(const QString &clipText)
{
    if (!designable_ || regions_.isEmpty())
        return false;
    std::shared_ptr<XmlElement> clip;
    // Text that cannot be parsed is refused like any other foreign text, with false and no change.
    try {
        clip = parseXmlElement(clipText);
    } catch (const ReportError &) {
        return false;
    }
    if (clip->name != QLatin1String("QBObjects"))
        return false;
    const CanvasRegion *selectedRegion = regionOf(selected());
    QList<std::shared_ptr<XmlElement>> pasted;
    for (const auto &band : clip->childrenNamed(QStringLiteral("Band"))) {
        // A region found through selected() takes all bands. Otherwise a band goes to the first
        // region whose label equals its Kind, and failing that to the first region.
        const CanvasRegion *target = selectedRegion;
        for (const CanvasRegion &r : regions_)
            if (!target && r.label == band->attribute(QStringLiteral("Kind")))
                target = &r;
        if (!target)
            target = &regions_.first();
        const auto objects = band->childrenNamed(QStringLiteral("O"));
        // One offset for the whole group, so the pasted objects keep their
        // places to each other.
        auto occupied = [&](int offset) {
            for (const auto &o : objects)
                for (const auto &there : target->container->childrenNamed(QStringLiteral("O")))
                    if (geometryOf(*there) == geometryOf(*o).translated(offset, offset))
                        return true;
            return false;
        };
        int offset = 0;
        // Pasting over the original at (500, 300) finds offset 0 taken and uses 120, giving (620,
        // 420); the next paste gets 240. The search ends at 6000 even if that place is taken.
        while (occupied(offset) && offset < 120 * 50)
            offset += 120;
        for (const auto &o : objects) {
            auto copy = o->clone();
            setGeometryOf(*copy, geometryOf(*o).translated(offset, offset));
            // Each copy is appended before the next name is sought, so two objects of one paste
            // cannot receive the same name.
            copy->setAttribute(QStringLiteral("Name"), freeName(o->attribute(QStringLiteral("Name"))));
            target->container->children.append(copy);
            pasted.append(copy);
        }
    }
    if (pasted.isEmpty())
        return false;
    setSelection(pasted);
    emit changed();
    return true;
}

bool QBCanvas::copyToClipboard() const
{
    const QString text = copySelection();
    if (text.isEmpty())
        return false;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kObjectsMimeType), text.toUtf8());
    // The clipboard takes ownership of data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool QBCanvas::clipboardHasObjects()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Only the canvas's own format counts; plain text on the clipboard does not.
    return data && data->hasFormat(QString::fromLatin1(kObjectsMimeType));
}

bool QBCanvas::pasteFromClipboard()
{
    if (!clipboardHasObjects())
        return false;
    return pasteObjects(
        QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kObjectsMimeType))));
}

void QBCanvas::mousePressEvent(QMouseEvent *event)
{
    // Ends an open text edit before the press can change the selection or start a drag.
    finishEdit();
    setFocus();
    // Emitted for any button and also outside design mode, hence before the check below.
    emit clicked();
    if (!designable_ || event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    CanvasRegion region;
    std::shared_ptr<XmlElement> object;
    if (insertArmed_) {
        // Disarmed before inserting, so one arming gives one object.
        insertArmed_ = false;
        insertAt(pos);
        return;
    }
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    dragStart_ = pos;
    if (!hit(pos, &region, &object)) {
        // Empty sheet: a rubber band selects what it touches.
        if (!adding)
            select(nullptr);
        drag_ = Drag::Band;
        bandAdds_ = adding;
        if (!rubberBand_)
            rubberBand_ = new QRubberBand(QRubberBand::Rectangle, this);
        rubberBand_->setGeometry(QRect(pos.toPoint(), QSize()));
        rubberBand_->show();
        return;
    }
    // Shift or Ctrl toggles the object in the selection and starts no drag.
    if (adding) {
        auto objects = selection_;
        if (objects.contains(object))
            objects.removeOne(object);
        else
            objects.append(object);
        setSelection(objects);
        return;
    }
    // A press on an object that is already selected keeps the whole group, so that it can be
    // dragged together.
    if (!selection_.contains(object))
        select(object);
    const QRectF box = objectRectPx(region, *object);
    const QPointF corner = box.bottomRight();
    // With the corner at (200, 100), a press at (195, 96) resizes. Outside the box the reach is
    // only 2 pixels, because hit() has to accept the press first.
    const bool onHandle = qAbs(pos.x() - corner.x()) <= kHandlePx && qAbs(pos.y() - corner.y()) <= kHandlePx;
    drag_ = onHandle ? Drag::Resize : Drag::Move;
    // Holds the pressed object for moves as well as for resizes.
    resized_ = object;
    // Later moves are computed from these rectangles, not from the last position, so rounding does
    // not add up during a drag.
    dragOrigins_.clear();
    for (const auto &o : std::as_const(selection_))
        dragOrigins_ << geometryOf(*o);
}

void QBCanvas::insertAt(const QPointF &pixel)
{
    if (regions_.isEmpty())
        return;
    const QPointF t = toTwips(pixel);
    // A click outside all regions falls back to the first one. Where regions overlap, the last
    // match wins.
    CanvasRegion target = regions_.first();
    for (const CanvasRegion &r : regions_)
        if (t.y() >= r.top && t.y() < r.top + r.height)
            target = r;
    const ObjectKind kind = insertKind_ == ObjectKind::Unknown ? ObjectKind::Text : insertKind_;
    // The region's top is subtracted because objects store their place relative to it; negative
    // results become 0.
    auto o = makeObject(kind, freeName(QString()), QPoint(qMax(0, qRound(t.x())), qMax(0, qRound(t.y() - target.top))));
    target.container->children.append(o);
    select(o);
    emit objectAdded(true);
    emit changed();
}

void QBCanvas::format(int code, const QVariant &value)
{
    // No signal is sent when the command changed no object, for example for a blank name.
    if (formatSelection(code, value)) {
        emit selectionChanged();
        emit changed();
    }
}

void QBCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    if (!designable_ || regions_.isEmpty())
        return;
    finishEdit();
    const QPointF pos = event->pos();
    CanvasRegion region;
    std::shared_ptr<XmlElement> object;
    QMenu menu(this);
    if (!hit(pos, &region, &object)) {
        menu.addAction(QStringLiteral("插入文本框"), this, [this, pos] {
            // This also stays the kind used by later insertions, until it is set again.
            insertKind_ = ObjectKind::Text;
            insertAt(pos);
        });
        menu.exec(event->globalPos());
        return;
    }
    // A right click inside the selection keeps it, so the font and alignment entries act on the
    // whole group.
    if (!selection_.contains(object))
        select(object);
    // The entry appears only while something is connected to the signal.
    if (isSignalConnected(QMetaMethod::fromSignal(&QBCanvas::propertiesRequested))) {
        menu.addAction(QStringLiteral("属性..."), this, [this, object] { emit propertiesRequested(object); });
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("对象名称..."), this, [this, object] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("对象名称"), QStringLiteral("名称："), QLineEdit::Normal,
                                                   object->attribute(QStringLiteral("Name")), &ok);
        if (ok) {
            // formatSelection gives a name only to the first selected object, so the clicked one
            // must be selected alone first.
            select(object);
            format(kObjectNameCommand, name.trimmed());
        }
    });
    menu.addAction(QStringLiteral("字体..."), this, [this, object] {
        bool ok = false;
        const QString face = QInputDialog::getText(this, QStringLiteral("字体"), QStringLiteral("字体名称："), QLineEdit::Normal,
                                                   object->attribute(QStringLiteral("FontName")), &ok);
        if (ok)
            format(1, face.trimmed());
    });
    menu.addAction(QStringLiteral("字号..."), this, [this, object] {
        bool ok = false;
        const double now = object->attribute(QStringLiteral("FontSize")).toDouble();
        // The dialog starts at 10 when the object has no usable size, and drops any fraction of
        // the present one.
        const int size = QInputDialog::getInt(this, QStringLiteral("字号"), QStringLiteral("字号（磅）："),
                                              now > 0 ? int(now) : 10, 1, 200, 1, &ok);
        if (ok)
            format(2, size);
    });
    menu.addSeparator();
    menu.addAction(QStringLiteral("左对齐"), this, [this] { format(7, {}); });
    menu.addAction(QStringLiteral("居中"), this, [this] { format(8, {}); });
    menu.addAction(QStringLiteral("右对齐"), this, [this] { format(9, {}); });
    menu.exec(event->globalPos());
}

void QBCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (drag_ == Drag::Band) {
        rubberBand_->setGeometry(QRect(dragStart_.toPoint(), event->position().toPoint()).normalized());
        return;
    }
    // If the selection has changed size since the press, the indexes no longer match dragOrigins_,
    // so the move is ignored.
    if (drag_ == Drag::None || selection_.size() != dragOrigins_.size())
        return;
    // The pointer's path is turned into twips: at 1/15 pixel per twip, 30 pixels are 450 twips.
    QPointF d = (event->position() - dragStart_) / scale();
    const qsizetype pressed = selection_.indexOf(resized_);
    if (snapEdges_ && pressed >= 0) {
        // The object under the pointer leads; the others keep their places to it.
        QRect g = dragOrigins_.at(pressed);
        if (drag_ == Drag::Move)
            g.translate(qRound(d.x()), qRound(d.y()));
        else
            g.setHeight(qMax(60, qRound(g.height() + d.y())));
        // Snapping alters only the vertical distance, and the result is applied to all objects of
        // a move alike.
        d.ry() += snapShift(g, drag_ == Drag::Resize);
    }
    pending_.clear();
    for (int i = 0; i < selection_.size(); ++i) {
        QRect g = dragOrigins_.at(i);
        // A move shifts each selected object and holds it at 0 or above. A resize changes only the
        // pressed object, to no less than 60 twips each way, and the others keep their rectangles.
        if (drag_ == Drag::Move)
            g.moveTopLeft(QPoint(qMax(0, qRound(g.left() + d.x())), qMax(0, qRound(g.top() + d.y()))));
        else if (selection_.at(i) == resized_)
            g.setSize(QSize(qMax(60, qRound(g.width() + d.x())), qMax(60, qRound(g.height() + d.y()))));
        if (liveDrag_)
            setGeometryOf(*selection_.at(i), g);
        else
            pending_ << g;
    }
    update();
}

int QBCanvas::snapShift(const QRect &g, bool bottomOnly) const
{
    const CanvasRegion *region = regionOf(resized_);
    if (!region)
        return 0;
    // Top plus height is used because QRect's bottom() is one less.
    const int top = g.top(), bottom = g.top() + g.height();
    // Starts just out of reach, which stands for "nothing found" and makes the result 0.
    int best = kSnapTwips + 1;
    for (const auto &o : region->container->childrenNamed(QStringLiteral("O"))) {
        // Selected objects are left out, as they are part of the drag themselves.
        if (selection_.contains(o))
            continue;
        const QRect other = geometryOf(*o);
        for (const int edge : {other.top(), other.top() + other.height()}) {
            // With a top at 1000 and another object's edge at 1030 the shift is 30, provided that
            // is within kSnapTwips and no edge is nearer. A resize moves only the bottom, so the
            // top is not compared then.
            if (!bottomOnly && qAbs(edge - top) < qAbs(best))
                best = edge - top;
            if (qAbs(edge - bottom) < qAbs(best))
                best = edge - bottom;
        }
    }
    return qAbs(best) <= kSnapTwips ? best : 0;
}

void QBCanvas::pushObjectsBelow(const CanvasRegion &region, const QRect &before, const QRect &after)
{
    const int oldBottom = before.top() + before.height();
    // A bottom going from 300 to 450 gives a shift of 150: an object with Top 300 moves to 450,
    // while one at 290 stays. A bottom that rises or stays moves nothing.
    const int shift = after.top() + after.height() - oldBottom;
    if (shift <= 0)
        return;
    for (const auto &o : region.container->childrenNamed(QStringLiteral("O")))
        if (!selection_.contains(o) && o->intAttribute(QStringLiteral("Top")) >= oldBottom)
            o->setAttribute(QStringLiteral("Top"), QString::number(o->intAttribute(QStringLiteral("Top")) + shift));
}

void QBCanvas::finishRubberBand(const QRect &band, bool add)
{
    // A band too small to count leaves the old selection when adding, and an empty one otherwise.
    auto objects = add ? selection_ : QList<std::shared_ptr<XmlElement>>{};
    // A band of a few pixels is a click on empty sheet.
    if (band.width() > 2 || band.height() > 2)
        for (const CanvasRegion &r : regions_)
            for (const auto &o : r.container->childrenNamed(QStringLiteral("O")))
                if (objectRectPx(r, *o).intersects(band) && !objects.contains(o))
                    objects.append(o);
    setSelection(objects);
}

void QBCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (drag_ == Drag::Band) {
        drag_ = Drag::None;
        rubberBand_->hide();
        finishRubberBand(QRect(dragStart_.toPoint(), event->position().toPoint()).normalized(), bandAdds_);
        return;
    }
    bool moved = false;
    if (drag_ != Drag::None && selection_.size() == dragOrigins_.size()) {
        // Without live dragging this is where the new rectangles reach the objects; with it
        // pending_ is empty and they are already there.
        if (pending_.size() == selection_.size())
            for (int i = 0; i < selection_.size(); ++i)
                setGeometryOf(*selection_.at(i), pending_.at(i));
        // Compared with the start of the drag, so an object brought back to its old place does not
        // count as moved.
        for (int i = 0; i < selection_.size(); ++i)
            moved = moved || geometryOf(*selection_.at(i)) != dragOrigins_.at(i);
        const qsizetype pressed = selection_.indexOf(resized_);
        // Only a region labelled "Detail" pushes its lower objects down, measured by the pressed
        // object alone.
        if (moved && pushBelow_ && pressed >= 0)
            if (const CanvasRegion *region = regionOf(resized_); region && region->label == QLatin1String("Detail"))
                pushObjectsBelow(*region, dragOrigins_.at(pressed), geometryOf(*resized_));
    }
    pending_.clear();
    const bool plainClick = drag_ == Drag::Move && !moved;
    const auto clicked = resized_;
    // The drag state is cleared before the signals, so a listener does not meet a half-finished
    // drag. The pressed object was copied above because resized_ is reset here.
    drag_ = Drag::None;
    resized_.reset();
    if (moved)
        emit changed();
    else if (plainClick && selection_.size() > 1 && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        select(clicked);  // a click that moved nothing picks that object alone
}

void QBCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!designable_)
        return;
    CanvasRegion region;
    std::shared_ptr<XmlElement> object;
    if (!hit(event->position(), &region, &object))
        return;
    select(object);
    // Only text objects are edited in place; for other kinds the request is passed on through the
    // signal.
    if (objectKind(*object) != ObjectKind::Text) {
        emit propertiesRequested(object);
        return;
    }
    editing_ = object;
    editor_ = new QLineEdit(this);
    editor_->setObjectName(QStringLiteral("objectTextEditor"));
    editor_->setText(object->attribute(QStringLiteral("Text")));
    editor_->setGeometry(objectRectPx(region, *object).toAlignedRect().adjusted(0, 0, 0, 4));
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
    // QLineEdit emits this on Enter and on loss of focus, so either one stores the text.
    connect(editor_, &QLineEdit::editingFinished, this, &QBCanvas::finishEdit);
}

void QBCanvas::finishEdit()
{
    if (!editor_)
        return;
    QLineEdit *editor = editor_;
    // Cleared first because hiding the editor can take its focus and lead back into this method,
    // which then returns at the check above.
    editor_ = nullptr;
    if (editing_ && editing_->attribute(QStringLiteral("Text")) != editor->text()) {
        editing_->setAttribute(QStringLiteral("Text"), editor->text());
        emit changed();
    }
    editing_.reset();
    editor->hide();
    // Deleted later because this method can be running inside a signal of the editor itself.
    editor->deleteLater();
    update();
}

void QBCanvas::keyPressEvent(QKeyEvent *event)
{
    // In design mode the key is consumed even when deleteSelected() removes nothing.
    if (designable_ && (event->key() == Qt::Key_Delete)) {
        deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString objectTip(const XmlElement &o)
{
    QStringList lines{o.attribute(QStringLiteral("Name")) + QStringLiteral("（") + kindCaption(objectKind(o))
                      + QStringLiteral("）")};
    static const std::pair<const char *, const char *> shown[] = {
        {"Field", "字段"}, {"Param", "参数"}, {"Sum", "合计"}, {"Dataset", "数据集"}, {"File", "文件"},
        {"Symbology", "码制"}, {"ChartType", "图表类型"}, {"Text", "文本"}};
    // Attributes appear in the table's order, and empty ones add no line, so the tip may consist
    // of the name and kind alone.
    for (const auto &[key, caption] : shown)
        if (const QString v = o.attribute(QLatin1String(key)); !v.isEmpty())
            lines << QString::fromUtf8(caption) + QStringLiteral("：") + v;
    return lines.join(u'\n');
}

bool applyFormatCommand(XmlElement &o, int code, const QVariant &value)
{
    static const char *const toggles[] = {"FontBold", "FontItalic", "FontUnderline", "FontStrikeout"};
    if (code == 1) {
        o.setAttribute(QStringLiteral("FontName"), value.toString());
    } else if (code == 2) {
        o.setAttribute(QStringLiteral("FontSize"), QString::number(value.toInt()));
    } else if (code >= 3 && code <= 6) {
        const QString key = QString::fromLatin1(toggles[code - 3]);
        // A missing attribute, like any value other than "1", is switched to "1".
        o.setAttribute(key, o.attribute(key) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    } else if (code >= 7 && code <= 12) {
        int align = o.intAttribute(QStringLiteral("Align"), kDefaultAlign);
        static const int bits[] = {kAlignLeft, kAlignCenter, kAlignRight, kAlignTop, kAlignMiddle, kAlignBottom};
        const int bit = bits[code - 7];
        // The low four bits hold the horizontal alignment and the next four the vertical. Each
        // command clears only its own group: from 0x24, codes 7 to 9 keep 0x20 and codes 10 to 12
        // keep 0x04 before the new bit is added.
        align = code <= 9 ? (align & ~0x0f) | bit : (align & ~0xf0) | bit;
        o.setAttribute(QStringLiteral("Align"), QString::number(align));
    } else if (code == kObjectNameCommand) {
        const QString name = value.toString().trimmed();
        // A blank name is refused and the old one stays.
        if (name.isEmpty())
            return false;
        o.setAttribute(QStringLiteral("Name"), name);
    } else {
        return false;
    }
    return true;
}
