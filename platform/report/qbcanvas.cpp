#include "qbcanvas.h"

#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include "qbrender.h"

namespace {

constexpr int kHandlePx = 6;

QRect geometryOf(const XmlElement &o)
{
    return QRect(o.intAttribute(QStringLiteral("Left")), o.intAttribute(QStringLiteral("Top")),
                 o.intAttribute(QStringLiteral("Width")), o.intAttribute(QStringLiteral("Height")));
}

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
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
}

void QBCanvas::setSheet(const QSizeF &sizeTwips, const QList<CanvasRegion> &regions)
{
    finishEdit();
    sheet_ = sizeTwips;
    regions_ = regions;
    selected_.reset();
    updateGeometry();
    resize(sizeHint());
    update();
}

void QBCanvas::clearSheet()
{
    setSheet(QSizeF(), {});
}

void QBCanvas::setZoom(int percent)
{
    zoom_ = qBound(10, percent, 800);
    updateGeometry();
    resize(sizeHint());
    update();
}

void QBCanvas::setDesignable(bool on)
{
    designable_ = on;
    if (!on) {
        finishEdit();
        selected_.reset();
    }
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
    return (pixel - QPointF(kMarginPx, kMarginPx)) / scale();
}

QRectF QBCanvas::objectRectPx(const CanvasRegion &region, const XmlElement &o) const
{
    const QRect g = geometryOf(o);
    const double s = scale();
    return QRectF(kMarginPx + g.left() * s, kMarginPx + (region.top + g.top()) * s, g.width() * s, g.height() * s);
}

bool QBCanvas::hit(const QPointF &pixel, CanvasRegion *region, std::shared_ptr<XmlElement> *object) const
{
    // The last drawn object is on top.
    for (auto r = regions_.crbegin(); r != regions_.crend(); ++r) {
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

void QBCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (regions_.isEmpty())
        return;
    const double s = scale();
    const QRectF sheetPx(kMarginPx, kMarginPx, sheet_.width() * s, sheet_.height() * s);
    p.fillRect(sheetPx.translated(3, 3), QColor(60, 60, 60));
    p.fillRect(sheetPx, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const CanvasRegion &r : regions_) {
        p.save();
        p.translate(kMarginPx, kMarginPx);
        p.scale(s, s);
        p.translate(0, r.top);
        if (designable_ && !r.label.isEmpty()) {
            p.setPen(QPen(QColor(150, 170, 210), 0, Qt::DashLine));
            p.drawLine(QPointF(0, r.height), QPointF(sheet_.width(), r.height));
            QFont f;
            f.setPixelSize(160);
            p.setFont(f);
            p.setPen(QColor(120, 140, 180));
            p.drawText(QRectF(40, 0, 3000, 220), Qt::AlignLeft | Qt::AlignTop, r.label);
        }
        paintObjects(p, r.container->childrenNamed(QStringLiteral("O")), guides_ || designable_);
        p.restore();
    }
    if (designable_ && selected_) {
        const QRectF box = objectRectPx(selectedRegion_, *selected_);
        p.setPen(QPen(QColor(0, 90, 220), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.fillRect(QRectF(box.bottomRight() - QPointF(kHandlePx, kHandlePx), QSizeF(kHandlePx, kHandlePx)),
                   QColor(0, 90, 220));
    }
}

void QBCanvas::select(const std::shared_ptr<XmlElement> &object)
{
    selected_.reset();
    for (const CanvasRegion &r : regions_)
        if (r.container->children.contains(object)) {
            selected_ = object;
            selectedRegion_ = r;
        }
    update();
    emit selectionChanged();
}

bool QBCanvas::deleteSelected()
{
    if (!designable_ || noDelete_ || !selected_)
        return false;
    selectedRegion_.container->children.removeOne(selected_);
    selected_.reset();
    update();
    emit selectionChanged();
    emit changed();
    return true;
}

void QBCanvas::mousePressEvent(QMouseEvent *event)
{
    finishEdit();
    setFocus();
    emit clicked();
    if (!designable_ || event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    CanvasRegion region;
    std::shared_ptr<XmlElement> object;
    if (insertArmed_) {
        insertArmed_ = false;
        insertAt(pos);
        return;
    }
    if (!hit(pos, &region, &object)) {
        select(nullptr);
        return;
    }
    select(object);
    const QRectF box = objectRectPx(region, *object);
    const QPointF corner = box.bottomRight();
    drag_ = (qAbs(pos.x() - corner.x()) <= kHandlePx && qAbs(pos.y() - corner.y()) <= kHandlePx) ? Drag::Resize : Drag::Move;
    dragStart_ = pos;
    dragOrigin_ = geometryOf(*object);
}

void QBCanvas::insertAt(const QPointF &pixel)
{
    if (regions_.isEmpty())
        return;
    const QPointF t = toTwips(pixel);
    CanvasRegion target = regions_.first();
    for (const CanvasRegion &r : regions_)
        if (t.y() >= r.top && t.y() < r.top + r.height)
            target = r;
    QSet<QString> names;
    for (const auto &o : target.container->childrenNamed(QStringLiteral("O")))
        names.insert(o->attribute(QStringLiteral("Name")));
    int n = 1;
    while (names.contains(QStringLiteral("O%1").arg(n)))
        ++n;
    auto o = std::make_shared<XmlElement>();
    o->name = QStringLiteral("O");
    o->attributes = {{QStringLiteral("Name"), QStringLiteral("O%1").arg(n)}, {QStringLiteral("Text"), QStringLiteral("文本")}};
    setGeometryOf(*o, QRect(int(t.x()), int(t.y() - target.top), 1500, 300));
    target.container->children.append(o);
    select(o);
    emit objectAdded(true);
    emit changed();
}

void QBCanvas::format(int code, const QVariant &value)
{
    if (selected_ && applyFormatCommand(*selected_, code, value)) {
        update();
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
        menu.addAction(QStringLiteral("插入文本框"), this, [this, pos] { insertAt(pos); });
        menu.exec(event->globalPos());
        return;
    }
    select(object);
    menu.addAction(QStringLiteral("对象名称..."), this, [this, object] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("对象名称"), QStringLiteral("名称："), QLineEdit::Normal,
                                                   object->attribute(QStringLiteral("Name")), &ok);
        if (ok)
            format(kObjectNameCommand, name.trimmed());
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
    if (drag_ == Drag::None || !selected_)
        return;
    const QPointF d = (event->position() - dragStart_) / scale();
    QRect g = dragOrigin_;
    if (drag_ == Drag::Move)
        g.moveTopLeft(QPoint(qMax(0, int(g.left() + d.x())), qMax(0, int(g.top() + d.y()))));
    else
        g.setSize(QSize(qMax(60, int(g.width() + d.x())), qMax(60, int(g.height() + d.y()))));
    setGeometryOf(*selected_, g);
    update();
}

void QBCanvas::mouseReleaseEvent(QMouseEvent *)
{
    if (drag_ != Drag::None && selected_ && geometryOf(*selected_) != dragOrigin_)
        emit changed();
    drag_ = Drag::None;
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
    editing_ = object;
    editor_ = new QLineEdit(this);
    editor_->setObjectName(QStringLiteral("objectTextEditor"));
    editor_->setText(object->attribute(QStringLiteral("Text")));
    editor_->setGeometry(objectRectPx(region, *object).toAlignedRect().adjusted(0, 0, 0, 4));
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
    connect(editor_, &QLineEdit::editingFinished, this, &QBCanvas::finishEdit);
}

void QBCanvas::finishEdit()
{
    if (!editor_)
        return;
    QLineEdit *editor = editor_;
    editor_ = nullptr;
    if (editing_ && editing_->attribute(QStringLiteral("Text")) != editor->text()) {
        editing_->setAttribute(QStringLiteral("Text"), editor->text());
        emit changed();
    }
    editing_.reset();
    editor->hide();
    editor->deleteLater();
    update();
}

void QBCanvas::keyPressEvent(QKeyEvent *event)
{
    if (designable_ && (event->key() == Qt::Key_Delete)) {
        deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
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
        o.setAttribute(key, o.attribute(key) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    } else if (code >= 7 && code <= 12) {
        int align = o.intAttribute(QStringLiteral("Align"), kDefaultAlign);
        static const int bits[] = {kAlignLeft, kAlignCenter, kAlignRight, kAlignTop, kAlignMiddle, kAlignBottom};
        const int bit = bits[code - 7];
        align = code <= 9 ? (align & ~0x0f) | bit : (align & ~0xf0) | bit;
        o.setAttribute(QStringLiteral("Align"), QString::number(align));
    } else if (code == kObjectNameCommand) {
        const QString name = value.toString().trimmed();
        if (name.isEmpty())
            return false;
        o.setAttribute(QStringLiteral("Name"), name);
    } else {
        return false;
    }
    return true;
}
