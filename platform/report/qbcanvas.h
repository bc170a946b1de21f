#pragma once

#include <memory>

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "qbdocument.h"

class QLineEdit;

// A part of the sheet that holds objects: a whole paper, or one band of a
// template in the designer. Object positions are relative to the region's top.
struct CanvasRegion {
    QString label;   // drawn at the left edge in design mode (band names)
    double top = 0;  // twips from the sheet's top
    double height = 0;
    std::shared_ptr<XmlElement> container;  // its "O" children are the objects
};

// Draws one sheet at a zoom and, in design mode, lets the mouse select, move and
// resize text objects, edit their text (double click) and add new ones.
class QBCanvas : public QWidget {
    Q_OBJECT
public:
    explicit QBCanvas(QWidget *parent = nullptr);

    void setSheet(const QSizeF &sizeTwips, const QList<CanvasRegion> &regions);
    void clearSheet();
    bool hasSheet() const { return !regions_.isEmpty(); }
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    void setGuides(bool on) { guides_ = on; update(); }
    void setDesignable(bool on);
    bool designable() const { return designable_; }
    void setNoDelete(bool on) { noDelete_ = on; }
    // The next click on the sheet adds a text object there.
    void armInsert(bool on) { insertArmed_ = on; }
    bool insertArmed() const { return insertArmed_; }

    std::shared_ptr<XmlElement> selected() const { return selected_; }
    void select(const std::shared_ptr<XmlElement> &object);
    // Removes the selected object unless deleting is barred; true when removed.
    bool deleteSelected();

    QSize sizeHint() const override;

signals:
    void changed();
    void clicked();
    void objectAdded(bool added);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // In design mode: insert a text box, or name, font, size and alignment of
    // the object under the pointer.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    double scale() const;  // pixels per twip
    QPointF toTwips(const QPointF &pixel) const;
    QRectF objectRectPx(const CanvasRegion &region, const XmlElement &o) const;
    bool hit(const QPointF &pixel, CanvasRegion *region, std::shared_ptr<XmlElement> *object) const;
    void finishEdit();
    void insertAt(const QPointF &pixel);
    void format(int code, const QVariant &value);

    static constexpr int kMarginPx = 12;
    QSizeF sheet_;
    QList<CanvasRegion> regions_;
    int zoom_ = 100;
    bool guides_ = true;
    bool designable_ = false;
    bool noDelete_ = false;
    bool insertArmed_ = false;

    std::shared_ptr<XmlElement> selected_;
    CanvasRegion selectedRegion_;
    enum class Drag { None, Move, Resize } drag_ = Drag::None;
    QPointF dragStart_;
    QRect dragOrigin_;
    QPointer<QLineEdit> editor_;
    std::shared_ptr<XmlElement> editing_;
};

// The formatting commands shared by the designer and the viewer on one object:
// 1 font name (text), 2 font size (points), 3-6 bold, italic, underline,
// strikeout (toggles), 7-9 left, centre, right, 10-12 top, middle, bottom text
// alignment, kObjectNameCommand the object's name (text; an empty name is
// refused). False for any other code.
constexpr int kObjectNameCommand = 100;
bool applyFormatCommand(XmlElement &object, int code, const QVariant &value);
