#pragma once

#include <memory>

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "qbdocument.h"
#include "qbshapes.h"

class QLineEdit;
class QPainter;
class QRubberBand;

// A part of the sheet that holds objects: a whole paper, or one band of a
// template in the designer. Object positions are relative to the region's top.
struct CanvasRegion {
    QString label;   // drawn at the left edge in design mode (band names)
    double top = 0;  // twips from the sheet's top
    double height = 0;
    std::shared_ptr<XmlElement> container;  // its "O" children are the objects
};

// Draws one sheet at a zoom and, in design mode, lets the mouse select
// objects (a click, Shift or Ctrl and a click to add or drop one, a rubber
// band dragged over empty sheet), move the selection, resize an object at
// its corner handle, edit a text (double click) and add new objects.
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
    // How a report is shown: on a tinted sheet (its background) and with the
    // guides drawn raised (3-D grid lines).
    void setReportLook(bool background, bool raisedGuides);
    // Design aids drawn on the sheet in design mode: grid points every
    // spacing pixels (0 none) and cells of rows and columns (0 none).
    void setGridPoints(int spacingPx);
    void setCells(int rowPx, int columnPx);
    // A tip over an object tells its name, kind and what it shows.
    void setAutoTip(bool on) { autoTip_ = on; }
    // Off: while dragging only an outline follows the mouse; the objects
    // move when the button is let go.
    void setLiveDrag(bool on) { liveDrag_ = on; }
    // On: an object of a band labelled "Detail" that is dragged lower or made
    // taller pushes the band's objects below it down by as much.
    void setPushBelow(bool on) { pushBelow_ = on; }
    void setDesignable(bool on);
    bool designable() const { return designable_; }
    void setNoDelete(bool on) { noDelete_ = on; }
    // The next click on the sheet adds an object of the kind there.
    void armInsert(bool on, ObjectKind kind = ObjectKind::Text)
    {
        insertArmed_ = on;
        insertKind_ = kind;
    }
    bool insertArmed() const { return insertArmed_; }
    // Top-bottom alignment while designing: an object dragged or sized with
    // its top or bottom edge near the top or bottom of another object of its
    // band is set flush with it.
    void setSnapEdges(bool on) { snapEdges_ = on; }
    bool snapEdges() const { return snapEdges_; }
    // How near an edge must come to be set flush, in twips.
    static constexpr int kSnapTwips = 60;

    // The first selected object (the one the others are arranged by, whose
    // format the toolbars show); null when none is selected.
    std::shared_ptr<XmlElement> selected() const { return selection_.value(0); }
    // The selected objects in the order they were selected.
    QList<std::shared_ptr<XmlElement>> selection() const { return selection_; }
    // Selects only the object (none for null or an object not on the sheet).
    void select(const std::shared_ptr<XmlElement> &object);
    void setSelection(const QList<std::shared_ptr<XmlElement>> &objects);
    // Removes the selected objects unless deleting is barred; true when removed.
    bool deleteSelected();
    // Applies a format command (applyFormatCommand) to every selected
    // object; true when one changed.
    bool formatSelection(int code, const QVariant &value);
    // Arranges the selection by an arranging command (qbarrange.h); true when
    // an object moved or changed size.
    bool arrangeSelection(int code);
    // The selected objects as a clipboard text (their bands' kinds kept);
    // empty when nothing is selected.
    QString copySelection() const;
    // Adds the objects of a clipboard text: into the band of the selected
    // object, else the band of the kind they came from, else the first band;
    // where an equal object already lies they are moved down and right so
    // both can be seen. Names taken on the sheet are replaced by free ones.
    // The pasted objects become the selection; false when the text holds none.
    bool pasteObjects(const QString &clipText);
    // The clipboard of objects, shared by every design and book of the
    // session: the selection put on it (false when none is selected), and
    // its objects pasted as pasteObjects does.
    static constexpr const char *kObjectsMimeType = "application/x-qbreport-objects";
    bool copyToClipboard() const;
    bool pasteFromClipboard();
    static bool clipboardHasObjects();

    QSize sizeHint() const override;

signals:
    void changed();
    // A double click on an object that is not a text, or "属性..." of its
    // context menu (offered while someone listens).
    void propertiesRequested(const std::shared_ptr<XmlElement> &object);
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
    bool event(QEvent *event) override;

private:
    double scale() const;  // pixels per twip
    QPointF toTwips(const QPointF &pixel) const;
    QRectF objectRectPx(const CanvasRegion &region, const XmlElement &o) const;
    bool hit(const QPointF &pixel, CanvasRegion *region, std::shared_ptr<XmlElement> *object) const;
    // The region that holds the object; null when it is on none.
    const CanvasRegion *regionOf(const std::shared_ptr<XmlElement> &object) const;
    QString freeName(const QString &wanted) const;
    void finishEdit();
    void insertAt(const QPointF &pixel);
    void format(int code, const QVariant &value);
    void finishRubberBand(const QRect &band, bool add);
    // The vertical shift that sets one of the edges (top and, unless only
    // the bottom moves, bottom) flush with another object's; 0 when none is near.
    int snapShift(const QRect &g, bool bottomOnly) const;
    void paintDesignAids(QPainter &p, const QRectF &sheetPx) const;
    void pushObjectsBelow(const CanvasRegion &region, const QRect &before, const QRect &after);

    static constexpr int kMarginPx = 12;
    QSizeF sheet_;
    QList<CanvasRegion> regions_;
    int zoom_ = 100;
    bool guides_ = true;
    bool designable_ = false;
    bool noDelete_ = false;
    bool insertArmed_ = false;
    ObjectKind insertKind_ = ObjectKind::Text;
    bool snapEdges_ = false;
    bool reportBackground_ = false, raisedGuides_ = false;
    int gridPx_ = 0, cellRowPx_ = 0, cellColumnPx_ = 0;
    bool autoTip_ = false, liveDrag_ = true, pushBelow_ = false;
    // Where the dragged objects would go while only their outline follows the mouse.
    QList<QRect> pending_;

    QList<std::shared_ptr<XmlElement>> selection_;
    enum class Drag { None, Move, Resize, Band } drag_ = Drag::None;
    QPointF dragStart_;
    bool bandAdds_ = false;
    // Geometry of each selected object when the drag began.
    QList<QRect> dragOrigins_;
    std::shared_ptr<XmlElement> resized_;
    QRubberBand *rubberBand_ = nullptr;
    QPointer<QLineEdit> editor_;
    std::shared_ptr<XmlElement> editing_;
};

// The formatting commands shared by the designer and the viewer on one object:
// 1 font name (text), 2 font size (points), 3-6 bold, italic, underline,
// strikeout (toggles), 7-9 left, centre, right, 10-12 top, middle, bottom text
// alignment, kObjectNameCommand the object's name (text; an empty name is
// refused). False for any other code.
constexpr int kObjectNameCommand = 100;
// The tip of an object: its name and kind, then what it shows, a line each.
QString objectTip(const XmlElement &object);
bool applyFormatCommand(XmlElement &object, int code, const QVariant &value);
