/*
 * Builds toolbars from a fixed table of command ids, gives their buttons icons cut from image
 * strips, and fills the font combos. LoadToolBar must run before the image loaders, because they
 * match pictures to buttons through the id and action lists it records. Those two lists run in
 * parallel, with a null action wherever a separator or a widget stands. The font toolbar hooks
 * into loading to put its combos in place of two ids.
 */
#include "cdropdowntoolbar.h"

#include <algorithm>

#include <QAction>
#include <QFontDatabase>
#include <QHash>

#include "designerstrings.h"

namespace {

struct ToolBarResource {
    int id;
    QList<int> buttons;
};

const QList<ToolBarResource> &toolBarResources()
{
    static const QList<ToolBarResource> table = {
        {129, {57600, 32889, 57601, 32886, 57603, 32887, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 32788, 0, 57664, 57669}},
        {130, {32772, 32774, 32775, 32776, 32777, 32778, 32779, 32780, 32781, 32782, 32783}},
        {168, {32813, 32814, 32815, 0, 32816, 32817, 32818, 0, 32819, 32820, 32821, 0, 32822, 32823, 32824, 0,
               32825, 32826, 32827, 0, 32846, 32847}},
        {172, {32840, 32841, 32842, 32843, 0, 32836, 32837, 32838, 32839, 0, 32832, 32833, 32834, 32835, 0, 32845, 0,
               32897, 0, 32898}},
        {226, {32878, 32879, 32844, 32890}},
        {160, {57610, 57611, 0, 32809, 32810, 32811, 32812, 0, 32875}},
    };
    return table;
}

}  // namespace

CDropDownToolBar::CDropDownToolBar(const QString &title, QWidget *parent) : QToolBar(title, parent)
{
    setIconSize(QSize(16, 16));
    setContentsMargins(1, 1, 1, 1);
}

QList<int> CDropDownToolBar::ToolBarButtons(int resourceId)
{
    for (const ToolBarResource &r : toolBarResources())
        if (r.id == resourceId)
            return r.buttons;
    return {};
}

// An unknown resource returns before anything changes, so the recorded ids and actions stay as
// they were.
bool CDropDownToolBar::LoadToolBar(int resourceId, const std::function<QAction *(int)> &actionFor)
{
    const QList<int> ids = ToolBarButtons(resourceId);
    if (ids.isEmpty())
        return false;
    m_nResourceId = resourceId;
    m_ids = ids;
    m_actions.clear();
    for (int id : ids) {
        if (id == 0) {
            addSeparator();
            // The null entry keeps m_actions at the same index as m_ids, which ButtonAction and
            // LoadImageList rely on.
            m_actions.append(nullptr);
        } else if (placeSpecial(id)) {
            m_actions.append(nullptr);
        } else {
            QAction *a = actionFor(id);
            addAction(a);
            m_actions.append(a);
        }
    }
    return true;
}

// Null can mean an id that is not on the bar, a separator or a place taken by a widget.
QAction *CDropDownToolBar::ButtonAction(int id) const
{
    const qsizetype i = m_ids.indexOf(id);
    return i < 0 ? nullptr : m_actions[i];
}

bool CDropDownToolBar::placeSpecial(int) { return false; }

QList<QPixmap> CDropDownToolBar::SplitStrip(const QImage &strip, int cx)
{
    QList<QPixmap> images;
    if (strip.isNull() || cx <= 0 || strip.width() < cx)
        return images;
    // The 32-bit format makes the QRgb cast of each scan line valid and provides the alpha channel
    // that the masking needs.
    QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, since the loop clears this very pixel along with the others of its
    // colour.
    const QRgb mask = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Alpha is left out of the comparison, so only the colour decides; a match becomes 0,
        // fully transparent.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF))
                line[x] = 0;
    }
    // Columns left over are dropped: a strip 40 wide cut at 16 gives two images and ignores the
    // last 8 columns.
    const int count = image.width() / cx;
    for (int i = 0; i < count; ++i)
        images.append(QPixmap::fromImage(image.copy(i * cx, 0, cx, image.height())));
    return images;
}

bool CDropDownToolBar::LoadImageList(QIcon::Mode mode, int bitmapId, int cx)
{
    const QList<QPixmap> images = SplitStrip(ToolBarBitmap(bitmapId), cx);
    if (images.isEmpty())
        return false;
    // Image i belongs to the i-th button that is not a separator.
    int image = 0;
    for (qsizetype i = 0; i < m_ids.size() && image < images.size(); ++i) {
        if (m_ids[i] == 0)
            continue;
        // A widget has no action but still uses up a picture. With resource 160 on the font
        // toolbar, the two combos take images 0 and 1, the separator takes none, and 32809 gets
        // image 2.
        if (QAction *a = m_actions[i]) {
            // Adding to a copy of the present icon keeps the pixmaps that earlier calls set for
            // other modes.
            QIcon icon = a->icon();
            icon.addPixmap(images[image], mode);
            a->setIcon(icon);
        }
        ++image;
    }
    return true;
}

// A failure does not undo earlier work: if the hot strip cannot be loaded, the normal images stay
// on the buttons.
bool CDropDownToolBar::LoadImageLists(int cx, int normalId, int hotId, int disabledId)
{
    if (!LoadImageList(QIcon::Normal, normalId, cx))
        return false;
    if (hotId != 0 && !LoadImageList(QIcon::Active, hotId, cx))
        return false;
    if (disabledId != 0 && !LoadImageList(QIcon::Disabled, disabledId, cx))
        return false;
    return true;
}

CFontToolBar::CFontToolBar(const QString &title, QWidget *parent) : CDropDownToolBar(title, parent)
{
    m_wndFontName.setObjectName(QStringLiteral("57610"));
    m_wndFontSize.setObjectName(QStringLiteral("57611"));
}

// Called from LoadToolBar for each id that is not a separator; returning false lets the normal
// action be added.
bool CFontToolBar::placeSpecial(int id)
{
    QComboBox *combo = id == 57610 ? &m_wndFontName : id == 57611 ? &m_wndFontSize : nullptr;
    if (!combo)
        return false;
    combo->setFixedWidth(150);
    combo->setEditable(false);
    combo->setEnabled(false);
    combo->setMaxVisibleItems(20);
    addWidget(combo);
    return true;
}

// Items already in the combo keep their text and data, and are merged with the installed families
// before the list is rebuilt.
void FillFontNameCombo(QComboBox *combo, const QString &select)
{
    // The list keeps itself sorted without regard to case, as a sorted
    // drop-down list does; a face already listed in any case is not added
    // again, and only a face added now is selected by its exact name.
    struct Entry {
        QString face;
        QVariant data;
        bool added = false;
    };
    QList<Entry> entries;
    QHash<QString, bool> listed;
    for (int i = 0; i < combo->count(); ++i) {
        entries.append({combo->itemText(i), combo->itemData(i), false});
        listed.insert(combo->itemText(i).toCaseFolded(), true);
    }
    for (const QString &family : QFontDatabase::families()) {
        // Foundry-qualified duplicates ("DejaVu Sans [foundry]") name the same face.
        const QString face = family.section(QStringLiteral(" ["), 0, 0);
        const QString key = face.toCaseFolded();
        if (listed.contains(key))
            continue;
        listed.insert(key, true);
        entries.append({face, QFontDatabase::isSmoothlyScalable(face) ? QVariant(-135) : QVariant(), true});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.face.compare(b.face, Qt::CaseInsensitive) < 0;
    });
    // Keeps clearing, refilling and selecting from reaching slots as if the user had picked a
    // font.
    const QSignalBlocker quiet(combo);
    combo->clear();
    int chosen = -1;
    for (const Entry &e : std::as_const(entries)) {
        combo->addItem(e.face, e.data);
        if (e.added && e.face == select)
            chosen = combo->count() - 1;
    }
    // Needed even when chosen is -1, because Qt makes the first item added to an empty combo
    // current.
    combo->setCurrentIndex(chosen);
}

// Appends without clearing, so the combo should come in empty. A text outside the list, such as
// "11", leaves nothing selected, while "12" selects index 3.
void FillFontSizeCombo(QComboBox *combo, const QString &text)
{
    for (int size : {8, 9, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 44, 48, 54, 60, 66, 72, 80, 88, 96})
        combo->addItem(QString::number(size));
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}
