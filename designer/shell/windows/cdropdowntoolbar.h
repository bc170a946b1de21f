#pragma once

#include <functional>

#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QToolBar>

class QAction;

// The main frame's toolbars. A toolbar is loaded from its resource number (its
// command ids in button order, 0 for a separator) and takes its images from
// strips of 16-pixel-wide pictures, one strip for the normal look and,
// optionally, one for the hot (pointer over it) and one for the disabled look.
class CDropDownToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CDropDownToolBar(const QString &title, QWidget *parent = nullptr);

    // The command ids of toolbar resource id in button order (0: separator);
    // empty for an unknown resource.
    static QList<int> ToolBarButtons(int resourceId);

    // Fills the bar from resource id with the actions actionFor gives; false
    // for an unknown resource. Subclasses put widgets in place of some ids.
    bool LoadToolBar(int resourceId, const std::function<QAction *(int)> &actionFor);

    // Normal list first; hot and disabled only when their id is not 0. False
    // at the first list that cannot be loaded.
    bool LoadImageLists(int cx, int normalId, int hotId, int disabledId);
    bool LoadImageList(QIcon::Mode mode, int bitmapId, int cx);

    QList<int> ButtonIds() const { return m_ids; }
    QAction *ButtonAction(int id) const;
    int ResourceId() const { return m_nResourceId; }

    // Cuts a strip into images of width cx, taking the colour of the first
    // stored pixel (bottom-left, as bitmaps are stored bottom-up) as
    // transparent. Empty when the strip is narrower than one image.
    static QList<QPixmap> SplitStrip(const QImage &strip, int cx);

protected:
    // Called for each id in place of an action; returns true when the subclass
    // put something there itself.
    virtual bool placeSpecial(int id);

    QList<int> m_ids;
    QList<QAction *> m_actions;  // per id, nullptr for separators and widgets
    int m_nResourceId = 0;
};

// The font toolbar: font-name and font-size combos in front of the style
// buttons. Both combos start disabled; the documents enable them.
class CFontToolBar : public CDropDownToolBar {
    Q_OBJECT
public:
    explicit CFontToolBar(const QString &title, QWidget *parent = nullptr);

    QComboBox m_wndFontSize;
    QComboBox m_wndFontName;
    QFont m_font;

protected:
    bool placeSpecial(int id) override;
};

// The painted image strips of the toolbars, by bitmap number; a null image for
// an unknown number.
QImage ToolBarBitmap(int bitmapId);

// Fills a combo (or list) with the installed font families, each name once
// whatever its case; scalable faces carry item data -135. The item whose name
// equals select exactly becomes the current one.
void FillFontNameCombo(QComboBox *combo, const QString &select);
// The 22 sizes from 8 to 96, then text as the current text.
void FillFontSizeCombo(QComboBox *combo, const QString &text);
