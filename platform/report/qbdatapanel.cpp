/*
 * Edits parts of a report design, held as XML elements, in four dialogs: its parameters, datasets
 * and bands, one object's data binding, the page, and one object's own properties. A constructor
 * reads attributes into widgets; accept() checks what must be given, warns and stays open when it
 * is wrong, and otherwise writes the attributes back, so Cancel leaves the element untouched. The
 * design data dialog works on lists of copies: list rows and items share an index, the show
 * functions fill the fields from the current row, and the fields' edits go back into that item
 * unless filling_ is set. The properties dialog makes just the widgets the object's kind needs,
 * and its accept() tells the kind by which of them exist.
 */
#include "qbdatapanel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "messages.h"
#include "qbshapes.h"

namespace {

std::shared_ptr<XmlElement> element(const QString &name)
{
    auto e = std::make_shared<XmlElement>();
    e->name = name;
    return e;
}

// The child of that name, made (after the elements that come before it) when missing.
std::shared_ptr<XmlElement> section(XmlElement &root, const QString &name)
{
    if (auto found = root.child(name))
        return found;
    auto made = element(name);
    static const QStringList order{QStringLiteral("Page"), QStringLiteral("Parameters"), QStringLiteral("Datasets"),
                                   QStringLiteral("Bands")};
    // A name that is not in the order list gets rank -1; no child ranks below that, so the new
    // element goes to the front.
    const int rank = int(order.indexOf(name));
    // Ends just past the last child that ranks lower. With children Page and Bands and the name
    // Datasets (rank 2), Page (0) sets it to 1 and Bands (3) leaves it, so Datasets goes between
    // them. Children with names outside the list never move it.
    int at = 0;
    for (int i = 0; i < root.children.size(); ++i)
        if (order.indexOf(root.children.at(i)->name) >= 0 && order.indexOf(root.children.at(i)->name) < rank)
            at = i + 1;
    root.children.insert(at, made);
    return made;
}

// Drops every attribute whose key matches exactly, case included; a missing key changes nothing.
void removeAttribute(XmlElement &e, const QString &key)
{
    e.attributes.removeIf([&key](const QPair<QString, QString> &a) { return a.first == key; });
}

// For optional attributes: an empty value takes the attribute away instead of writing it empty, so
// the design does not fill up with blank ones.
void setOrRemove(XmlElement &e, const QString &key, const QString &value)
{
    if (value.isEmpty())
        removeAttribute(e, key);
    else
        e.setAttribute(key, value);
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A push button in a dialog is an auto-default button unless told otherwise, so Enter in a
    // field could press Add, Remove or Browse. This leaves Enter to the OK button.
    b->setAutoDefault(false);
    return b;
}

QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // accept() is virtual, so this connection reaches the override of the dialog at hand, which
    // checks and writes before it closes. Cancel goes to reject(), which writes nothing.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// A list on the left with add and remove buttons, the entry's fields on the right.
QWidget *listPage(QListWidget *list, QWidget *fields, QPushButton *add, QPushButton *remove)
{
    // The page has no parent here; it belongs to the tab widget once added as a tab. The layouts
    // move the list, the fields and the buttons under the page, although the buttons were made as
    // children of the dialog.
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(list);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    left->addLayout(buttons);
    row->addLayout(left, 1);
    row->addWidget(fields, 2);
    return page;
}

// Tries 1, 2, 3 and so on until a name is free, so gaps are reused: with P1 and p3 taken the stem
// P gives P2. Case is ignored, as problem() ignores it when it looks for duplicates.
QString uniqueName(const QString &stem, const QStringList &taken)
{
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        bool used = false;
        for (const QString &t : taken)
            used = used || t.compare(name, Qt::CaseInsensitive) == 0;
        if (!used)
            return name;
    }
}

// Remove drops the list's current item and shows the one that takes its
// place.
template <class Item, class Show>
void wireRemoveButton(QWidget *owner, QListWidget *list, QList<Item> &items, QPushButton *remove, Show show)
{
    // items is held by reference, so it must live as long as owner; here both are the dialog and
    // its member lists.
    QObject::connect(remove, &QPushButton::clicked, owner, [list, &items, show] {
        const int r = list->currentRow();
        if (r < 0)
            return;
        // The item goes before its row. Taking the row can make the list report a new current row
        // while the old one is still counted, so the fields may be filled from a shifted index;
        // the show() at the end fills them again once rows and items agree.
        items.removeAt(r);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list->takeItem(r);
        show();
    });
}

// Of a list page over items: a field's edit (apply) made to the list's
// current item, whose label is refreshed; none while the fields are filled.
template <class Item>
auto itemEdits(const bool &filling, QListWidget *list, QList<Item> &items, QString Item::*label)
{
    // Works in two steps: the first call binds the list, the items and the label member, and the
    // function it returns turns an apply into a slot. The slot holds its own copies of the list
    // pointer, label and apply, so it outlives the local it was made from; filling and items stay
    // references to the dialog's members.
    return [&filling, list, &items, label](auto apply) {
        return [&filling, list, &items, label, apply] {
            const int r = list->currentRow();
            // Filling a field by code can fire the same signals as typing. Without the filling
            // test, values half set for a newly chosen row would be written into its item. The row
            // test covers an empty list and a moment when rows and items differ in number.
            if (filling || r < 0 || r >= items.size())
                return;
            apply(items[r]);
            list->item(r)->setText(items[r].*label);
        };
    };
}

// Add appends an item named stem and a number no other item has, selected
// with its name ready to be typed over; remove as above.
template <class Item, class Show>
void wireNamedListButtons(QWidget *owner, QListWidget *list, QList<Item> &items, const QString &stem,
                          QLineEdit *nameEdit, QPushButton *add, QPushButton *remove, Show show)
{
    QObject::connect(add, &QPushButton::clicked, owner, [list, &items, stem, nameEdit] {
        QStringList taken;
        for (const Item &i : std::as_const(items))
            taken << i.name;
        Item item{};
        item.name = uniqueName(stem, taken);
        // The item must be in items before its row becomes current: setCurrentRow fires the show
        // function, which reads items at that row. That also puts the new name into the name
        // field, so the selectAll below marks the new name and not the old one.
        items.append(item);
        list->addItem(item.name);
        list->setCurrentRow(int(items.size()) - 1);
        nameEdit->setFocus();
        nameEdit->selectAll();
    });
    wireRemoveButton(owner, list, items, remove, show);
}

}  // namespace

// ---- design data

const QStringList &QBDesignDataDialog::bandKinds()
{
    // The order is the print order and has a use beyond the combo: write() sorts the bands by
    // their index here. Moving an entry therefore changes the order of the bands in the designs
    // saved afterwards.
    static const QStringList kinds{QStringLiteral("Title"),       QStringLiteral("PageHeader"),
                                   QStringLiteral("ColumnHeader"), QStringLiteral("GroupHeader"),
                                   QStringLiteral("Detail"),       QStringLiteral("GroupFooter"),
                                   QStringLiteral("Summary")};
    return kinds;
}

// Copies the parameters, datasets and bands out of the design, builds the three pages, and then
// fills the lists. The design itself is not touched until write(), which runs when OK finds no
// problem.
QBDesignDataDialog::QBDesignDataDialog(const std::shared_ptr<XmlElement> &design, const QStringList &sources,
                                       Page page, QWidget *parent)
    : QDialog(parent), design_(design)
{
    setObjectName(QStringLiteral("QBDesignDataDialog"));
    setWindowTitle(QStringLiteral("报表数据"));
    if (const auto p = design_->child(QStringLiteral("Parameters")))
        for (const auto &e : p->childrenNamed(QStringLiteral("Parameter")))
            parameters_.append({e->attribute(QStringLiteral("Name")), e->attribute(QStringLiteral("Type")),
                                e->attribute(QStringLiteral("Default")), e->attribute(QStringLiteral("Label"))});
    if (const auto d = design_->child(QStringLiteral("Datasets")))
        for (const auto &e : d->childrenNamed(QStringLiteral("Dataset")))
            datasets_.append({e->attribute(QStringLiteral("Name")), e->attribute(QStringLiteral("Source")), e->text});
    // Besides its values a band keeps its element. write() uses that element again, so the objects
    // inside the band survive an edit of its kind or height.
    if (const auto b = design_->child(QStringLiteral("Bands")))
        for (const auto &e : b->childrenNamed(QStringLiteral("Band")))
            bands_.append({e->attribute(QStringLiteral("Kind")), e->intAttribute(QStringLiteral("Height")),
                           e->attribute(QStringLiteral("Dataset")), e->attribute(QStringLiteral("Field")), e});

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(parametersPage(), QStringLiteral("参数"));
    tabs_->addTab(datasetsPage(), QStringLiteral("数据集"));
    tabs_->addTab(bandsPage(), QStringLiteral("报表带"));
    // Added after the tabs, since datasetsPage() is what makes this combo. The first entry carries
    // an empty value, which is how a dataset without a source of its own is stored.
    datasetSource_->addItem(QStringLiteral("（项目默认连接）"), QString());
    for (const QString &s : sources)
        datasetSource_->addItem(s, s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(okCancel(this));
    // The value of page is used directly as a tab index, so the tabs above must be added in the
    // order of the Page values.
    tabs_->setCurrentIndex(int(page));

    for (const Parameter &p : std::as_const(parameters_))
        parameterList_->addItem(p.name);
    for (const Dataset &d : std::as_const(datasets_))
        datasetList_->addItem(d.name);
    for (const Band &b : std::as_const(bands_))
        bandList_->addItem(b.kind);
    // Row -1 means no current entry. For an empty list the row does not change and no signal
    // comes, so the three show calls below are needed to clear and disable the fields.
    parameterList_->setCurrentRow(parameters_.isEmpty() ? -1 : 0);
    datasetList_->setCurrentRow(datasets_.isEmpty() ? -1 : 0);
    bandList_->setCurrentRow(bands_.isEmpty() ? -1 : 0);
    showParameter();
    showDataset();
    showBand();
    resize(640, 420);
}

QWidget *QBDesignDataDialog::parametersPage()
{
    parameterList_ = new QListWidget;
    parameterList_->setObjectName(QStringLiteral("parameterList"));
    auto *fields = new QWidget;
    auto *form = new QFormLayout(fields);
    parameterName_ = new QLineEdit;
    parameterName_->setObjectName(QStringLiteral("parameterName"));
    parameterType_ = new QComboBox;
    parameterType_->setObjectName(QStringLiteral("parameterType"));
    // The shown words are themselves what gets stored as the type, so changing one of them changes
    // what is written to designs and which stored types are recognised.
    parameterType_->addItems({QStringLiteral("文本"), QStringLiteral("整数"), QStringLiteral("小数"), QStringLiteral("日期")});
    parameterDefault_ = new QLineEdit;
    parameterDefault_->setObjectName(QStringLiteral("parameterDefault"));
    parameterLabel_ = new QLineEdit;
    parameterLabel_->setObjectName(QStringLiteral("parameterLabel"));
    form->addRow(QStringLiteral("名称："), parameterName_);
    form->addRow(QStringLiteral("类型："), parameterType_);
    form->addRow(QStringLiteral("默认值："), parameterDefault_);
    form->addRow(QStringLiteral("提示："), parameterLabel_);
    auto *add = button(QStringLiteral("添加"), QStringLiteral("addParameter"), this);
    auto *remove = button(QStringLiteral("删除"), QStringLiteral("removeParameter"), this);

    connect(parameterList_, &QListWidget::currentRowChanged, this, &QBDesignDataDialog::showParameter);
    const auto edit = itemEdits(filling_, parameterList_, parameters_, &Parameter::name);
    // textEdited fires for typing but not for setText, so filling this field does not call the
    // slot. The name is trimmed here, which lets problem() test for an empty name directly.
    connect(parameterName_, &QLineEdit::textEdited, this, edit([this](Parameter &p) { p.name = parameterName_->text().trimmed(); }));
    connect(parameterDefault_, &QLineEdit::textEdited, this, edit([this](Parameter &p) { p.defaultValue = parameterDefault_->text(); }));
    connect(parameterLabel_, &QLineEdit::textEdited, this, edit([this](Parameter &p) { p.label = parameterLabel_->text(); }));
    // The first type, text, is stored as an empty string, and write() then leaves the Type
    // attribute out. Index 0 gives an empty type; index 1 gives the word shown there.
    connect(parameterType_, &QComboBox::currentIndexChanged, this,
            edit([this](Parameter &p) { p.type = parameterType_->currentIndex() > 0 ? parameterType_->currentText() : QString(); }));
    wireNamedListButtons(this, parameterList_, parameters_, QStringLiteral("P"), parameterName_, add, remove,
                         [this] { showParameter(); });
    return listPage(parameterList_, fields, add, remove);
}

QWidget *QBDesignDataDialog::datasetsPage()
{
    datasetList_ = new QListWidget;
    datasetList_->setObjectName(QStringLiteral("datasetList"));
    auto *fields = new QWidget;
    auto *form = new QFormLayout(fields);
    datasetName_ = new QLineEdit;
    datasetName_->setObjectName(QStringLiteral("datasetName"));
    datasetSource_ = new QComboBox;
    datasetSource_->setObjectName(QStringLiteral("datasetSource"));
    datasetSql_ = new QPlainTextEdit;
    datasetSql_->setObjectName(QStringLiteral("datasetSql"));
    // Tab moves on to the next field instead of putting a tab character into the SQL.
    datasetSql_->setTabChangesFocus(true);
    form->addRow(QStringLiteral("名称："), datasetName_);
    form->addRow(QStringLiteral("数据库连接："), datasetSource_);
    form->addRow(QStringLiteral("SQL 语句（参数写作 :名称）："), datasetSql_);
    auto *add = button(QStringLiteral("添加"), QStringLiteral("addDataset"), this);
    auto *remove = button(QStringLiteral("删除"), QStringLiteral("removeDataset"), this);

    connect(datasetList_, &QListWidget::currentRowChanged, this, &QBDesignDataDialog::showDataset);
    const auto edit = itemEdits(filling_, datasetList_, datasets_, &Dataset::name);
    connect(datasetName_, &QLineEdit::textEdited, this, edit([this](Dataset &d) { d.name = datasetName_->text().trimmed(); }));
    // A plain text edit has no signal for typing alone: textChanged also fires when showDataset()
    // sets the SQL. It is filling_ that keeps that from being taken as an edit.
    connect(datasetSql_, &QPlainTextEdit::textChanged, this, edit([this](Dataset &d) { d.sql = datasetSql_->toPlainText(); }));
    connect(datasetSource_, &QComboBox::currentIndexChanged, this,
            edit([this](Dataset &d) { d.source = datasetSource_->currentData().toString(); }));
    wireNamedListButtons(this, datasetList_, datasets_, QStringLiteral("DS"), datasetName_, add, remove,
                         [this] { showDataset(); });
    return listPage(datasetList_, fields, add, remove);
}

QWidget *QBDesignDataDialog::bandsPage()
{
    bandList_ = new QListWidget;
    bandList_->setObjectName(QStringLiteral("bandList"));
    auto *fields = new QWidget;
    auto *form = new QFormLayout(fields);
    bandKind_ = new QComboBox;
    bandKind_->setObjectName(QStringLiteral("bandKind"));
    bandKind_->addItems(bandKinds());
    bandHeight_ = new QSpinBox;
    bandHeight_->setObjectName(QStringLiteral("bandHeight"));
    // The limits apply to what the box shows. A loaded height above 20000 shows as 20000, but the
    // band keeps its own number until the box is changed, because showBand() fills it with
    // filling_ set. The step of 20 twips is one point.
    bandHeight_->setRange(0, 20000);
    bandHeight_->setSingleStep(20);
    bandDataset_ = new QComboBox;
    bandDataset_->setObjectName(QStringLiteral("bandDataset"));
    // Editable, so a dataset name can also be typed; problem() refuses one that no dataset has.
    bandDataset_->setEditable(true);
    bandField_ = new QLineEdit;
    bandField_->setObjectName(QStringLiteral("bandField"));
    form->addRow(QStringLiteral("类型："), bandKind_);
    form->addRow(QStringLiteral("高度（缇）："), bandHeight_);
    form->addRow(QStringLiteral("数据集（明细带）："), bandDataset_);
    form->addRow(QStringLiteral("分组字段："), bandField_);
    auto *add = button(QStringLiteral("添加"), QStringLiteral("addBand"), this);
    auto *remove = button(QStringLiteral("删除"), QStringLiteral("removeBand"), this);

    connect(bandList_, &QListWidget::currentRowChanged, this, &QBDesignDataDialog::showBand);
    const auto edit = itemEdits(filling_, bandList_, bands_, &Band::kind);
    connect(bandKind_, &QComboBox::currentIndexChanged, this, edit([this](Band &b) { b.kind = bandKind_->currentText(); }));
    connect(bandHeight_, &QSpinBox::valueChanged, this, edit([this](Band &b) { b.height = bandHeight_->value(); }));
    // This signal comes both for a chosen entry and for typed text, and also when showBand()
    // clears and refills the combo, which filling_ holds off.
    connect(bandDataset_, &QComboBox::currentTextChanged, this,
            edit([this](Band &b) { b.dataset = bandDataset_->currentText().trimmed(); }));
    connect(bandField_, &QLineEdit::textEdited, this, edit([this](Band &b) { b.field = bandField_->text().trimmed(); }));
    connect(add, &QPushButton::clicked, this, [this] {
        // OK puts the bands in the order they print.
        const QString kind = QStringLiteral("Detail");
        // Several bands may be of one kind, so no unique name is made as for parameters and
        // datasets. The height of 360 twips is a quarter of an inch (360 / 1440). The null element
        // tells write() to make a new one.
        bands_.append({kind, 360, QString(), QString(), nullptr});
        bandList_->addItem(kind);
        bandList_->setCurrentRow(int(bands_.size()) - 1);
        bandKind_->setFocus();
    });
    wireRemoveButton(this, bandList_, bands_, remove, [this] { showBand(); });
    return listPage(bandList_, fields, add, remove);
}

// Fills the fields from the current row. With no valid row it works on an empty Parameter, which
// blanks the fields, and disables them so nothing can be typed without an item to take it.
void QBDesignDataDialog::showParameter()
{
    const int r = parameterList_->currentRow();
    const bool on = r >= 0 && r < parameters_.size();
    const Parameter p = on ? parameters_.at(r) : Parameter{};
    filling_ = true;
    parameterName_->setText(p.name);
    parameterDefault_->setText(p.defaultValue);
    parameterLabel_->setText(p.label);
    // An empty type, or one not among the choices, is not found (-1) and shows as the first entry,
    // text. The item keeps its stored type until the user picks another.
    parameterType_->setCurrentIndex(qMax(0, parameterType_->findText(p.type)));
    for (QWidget *w : {static_cast<QWidget *>(parameterName_), static_cast<QWidget *>(parameterDefault_),
                       static_cast<QWidget *>(parameterLabel_), static_cast<QWidget *>(parameterType_)})
        w->setEnabled(on);
    filling_ = false;
}

// Works as showParameter() does, with filling_ set from before the first field is changed until
// the last is done, since both the SQL edit and the source combo signal changes made by code.
void QBDesignDataDialog::showDataset()
{
    const int r = datasetList_->currentRow();
    const bool on = r >= 0 && r < datasets_.size();
    const Dataset d = on ? datasets_.at(r) : Dataset{};
    filling_ = true;
    datasetName_->setText(d.name);
    datasetSql_->setPlainText(d.sql);
    int source = datasetSource_->findData(d.source);
    if (source < 0 && !d.source.isEmpty()) {  // a connection the project no longer has stays chosen
        // The added entry stays in the combo, so it can be chosen for the other datasets as well.
        // The change of index that follows is not written back, because filling_ is set.
        datasetSource_->addItem(d.source, d.source);
        source = datasetSource_->count() - 1;
    }
    datasetSource_->setCurrentIndex(qMax(0, source));
    for (QWidget *w : {static_cast<QWidget *>(datasetName_), static_cast<QWidget *>(datasetSql_),
                       static_cast<QWidget *>(datasetSource_)})
        w->setEnabled(on);
    filling_ = false;
}

void QBDesignDataDialog::showBand()
{
    const int r = bandList_->currentRow();
    const bool on = r >= 0 && r < bands_.size();
    const Band b = on ? bands_.at(r) : Band{};
    filling_ = true;
    // Rebuilt whenever a band is shown, because the datasets can be renamed, added or removed on
    // their own tab. Clearing empties the shown text, and without filling_ that would wipe the
    // band's dataset.
    bandDataset_->clear();
    bandDataset_->addItem(QString());
    for (const Dataset &d : std::as_const(datasets_))
        bandDataset_->addItem(d.name);
    bandKind_->setCurrentIndex(qMax(0, bandKind_->findText(b.kind)));
    bandHeight_->setValue(b.height);
    // The combo is editable, so a name missing from the list is still shown and not silently
    // swapped for another one.
    bandDataset_->setCurrentText(b.dataset);
    bandField_->setText(b.field);
    for (QWidget *w : {static_cast<QWidget *>(bandKind_), static_cast<QWidget *>(bandHeight_),
                       static_cast<QWidget *>(bandDataset_), static_cast<QWidget *>(bandField_)})
        w->setEnabled(on);
    filling_ = false;
}

// Gives the text of the first problem found, or an empty string when the data may be written.
// Names are compared in upper case, so a parameter p1 after P1 counts as a duplicate.
QString QBDesignDataDialog::problem() const
{
    QSet<QString> names;
    for (const Parameter &p : parameters_) {
        if (p.name.isEmpty())
            return QStringLiteral("参数的名称不能为空。");
        // A parameter is written in the SQL as a colon and its name, so the name has to be a plain
        // identifier: P1 and _from pass, 1P and a-b do not.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!identifier.match(p.name).hasMatch())
            return QStringLiteral("参数名称 %1 只能由字母、数字和下划线组成，且不以数字开头。").arg(p.name);
        if (names.contains(p.name.toUpper()))
            return QStringLiteral("参数 %1 重复。").arg(p.name);
        names.insert(p.name.toUpper());
    }
    // Starting afresh lets a parameter and a dataset have the same name. After the loop below the
    // set holds exactly the dataset names.
    names.clear();
    for (const Dataset &d : datasets_) {
        if (d.name.isEmpty())
            return QStringLiteral("数据集的名称不能为空。");
        if (names.contains(d.name.toUpper()))
            return QStringLiteral("数据集 %1 重复。").arg(d.name);
        names.insert(d.name.toUpper());
        if (d.sql.trimmed().isEmpty())
            return QStringLiteral("数据集 %1 没有 SQL 语句。").arg(d.name);
    }
    // Relies on the set left by the dataset loop, so it must come after it. A band naming ds1
    // matches a dataset DS1, and a band without a dataset passes.
    for (const Band &b : bands_)
        if (!b.dataset.isEmpty() && !names.contains(b.dataset.toUpper()))
            return QStringLiteral("报表带 %1 的数据集 %2 不存在。").arg(b.kind, b.dataset);
    return QString();
}

// Reached from the OK button. On a problem the dialog stays open with the edits still in it and
// the design as it was.
void QBDesignDataDialog::accept()
{
    const QString why = problem();
    if (!why.isEmpty()) {
        ShowWarning(why);
        return;
    }
    write();
    QDialog::accept();
}

// Puts the edited lists into the design, making a missing section on the way. Call it after
// problem() has found nothing, since it checks nothing itself.
void QBDesignDataDialog::write()
{
    auto parameters = section(*design_, QStringLiteral("Parameters"));
    // Parameter elements are made anew from the four values held, so an attribute added to the
    // format must also be read in the constructor and written here, or OK drops it. The same goes
    // for the datasets below.
    parameters->children.clear();
    for (const Parameter &p : std::as_const(parameters_)) {
        auto e = element(QStringLiteral("Parameter"));
        e->setAttribute(QStringLiteral("Name"), p.name);
        e->setAttribute(QStringLiteral("Label"), p.label);
        e->setAttribute(QStringLiteral("Default"), p.defaultValue);
        if (!p.type.isEmpty())
            e->setAttribute(QStringLiteral("Type"), p.type);
        parameters->children.append(e);
    }
    auto datasets = section(*design_, QStringLiteral("Datasets"));
    datasets->children.clear();
    for (const Dataset &d : std::as_const(datasets_)) {
        auto e = element(QStringLiteral("Dataset"));
        e->setAttribute(QStringLiteral("Name"), d.name);
        if (!d.source.isEmpty())
            e->setAttribute(QStringLiteral("Source"), d.source);
        e->text = d.sql;
        datasets->children.append(e);
    }
    auto bands = section(*design_, QStringLiteral("Bands"));
    QList<std::shared_ptr<XmlElement>> kept;
    for (const Band &b : std::as_const(bands_)) {
        // Using the loaded element again keeps the objects the band holds and the attributes this
        // dialog does not know. A band removed from the list is missing from kept, so its element
        // and its objects leave the design.
        auto e = b.element ? b.element : element(QStringLiteral("Band"));
        e->setAttribute(QStringLiteral("Kind"), b.kind);
        e->setAttribute(QStringLiteral("Height"), QString::number(b.height));
        const bool detail = b.kind == QLatin1String("Detail");
        const bool group = b.kind == QLatin1String("GroupHeader") || b.kind == QLatin1String("GroupFooter");
        // Dataset belongs to Detail bands and Field to group headers and footers. A Detail band
        // with DS1 that is changed to Summary therefore loses its Dataset attribute here.
        setOrRemove(*e, QStringLiteral("Dataset"), detail ? b.dataset : QString());
        setOrRemove(*e, QStringLiteral("Field"), group ? b.field : QString());
        kept.append(e);
    }
    // Bands print in the order of their kinds; bands of one kind keep theirs.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        // For Detail, Title, Detail the indexes are 4, 0, 4, so Title comes first and the two
        // Detail bands stay in their order. A kind that is not in the list has index -1 and goes
        // ahead of the rest.
        return bandKinds().indexOf(a->attribute(QStringLiteral("Kind")))
               < bandKinds().indexOf(b->attribute(QStringLiteral("Kind")));
    });
    bands->children = kept;
}

// ---- object binding

QBObjectBindingDialog::QBObjectBindingDialog(const std::shared_ptr<XmlElement> &object, const QStringList &parameters,
                                             QWidget *parent)
    : QDialog(parent), object_(object)
{
    setObjectName(QStringLiteral("QBObjectBindingDialog"));
    setWindowTitle(QStringLiteral("数据绑定"));
    kind_ = new QComboBox;
    kind_->setObjectName(QStringLiteral("bindingKind"));
    // The order matters: the index is the kind, and it must match the keys Field, Param and Sum
    // used in this constructor and in accept(). Index 0 is the fixed text, which has no key.
    kind_->addItems({QStringLiteral("固定文字"), QStringLiteral("字段"), QStringLiteral("参数"), QStringLiteral("合计")});
    name_ = new QComboBox;
    name_->setObjectName(QStringLiteral("bindingName"));
    name_->setEditable(true);
    text_ = new QLineEdit;
    text_->setObjectName(QStringLiteral("bindingText"));
    format_ = new QComboBox;
    format_->setObjectName(QStringLiteral("bindingFormat"));
    format_->setEditable(true);
    // The empty first entry stands for no format; accept() then removes the Format attribute.
    // Other formats can be typed.
    format_->addItems({QString(), QStringLiteral("#,##0.00"), QStringLiteral("0.00"), QStringLiteral("#,##0"),
                       QStringLiteral("0")});
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("内容："), kind_);
    form->addRow(QStringLiteral("字段/参数："), name_);
    form->addRow(QStringLiteral("文字："), text_);
    form->addRow(QStringLiteral("格式："), format_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));

    // Takes the first of Field, Param and Sum the object has, so with both Field and Sum it is
    // shown as a field. With none of them the kind stays 0, a fixed text.
    int kind = 0;
    QString name;
    for (int k = 1; k <= 3; ++k) {
        static const char *const keys[] = {nullptr, "Field", "Param", "Sum"};
        if (object_->hasAttribute(QLatin1String(keys[k]))) {
            kind = k;
            name = object_->attribute(QLatin1String(keys[k]));
            break;
        }
    }
    // Clearing and refilling would lose the typed name, so it is put back: a field name survives a
    // change from field to total. Names are offered for parameters (index 2); a field has to be
    // typed. The parameters are captured by value because the slot runs after the constructor has
    // returned.
    auto fillNames = [this, parameters] {
        const QString keep = name_->currentText();
        name_->clear();
        if (kind_->currentIndex() == 2)
            name_->addItems(parameters);
        name_->setCurrentText(keep);
        name_->setEnabled(kind_->currentIndex() != 0);
        text_->setEnabled(kind_->currentIndex() == 0);
    };
    connect(kind_, &QComboBox::currentIndexChanged, this, fillNames);
    kind_->setCurrentIndex(kind);
    // The combo starts at index 0, so setting kind 0 sends no signal; this call sets the enabled
    // state of the name and text fields in that case too.
    fillNames();
    name_->setCurrentText(name);
    text_->setText(object_->attribute(QStringLiteral("Text")));
    format_->setCurrentText(object_->attribute(QStringLiteral("Format")));
}

// Writes one binding and clears the others. A bound object needs a name that is not blank; a fixed
// text may be empty.
void QBObjectBindingDialog::accept()
{
    const int kind = kind_->currentIndex();
    const QString name = name_->currentText().trimmed();
    if (kind != 0 && name.isEmpty()) {
        ShowWarning(QStringLiteral("请填写要显示的字段或参数。"));
        return;
    }
    // The old binding has to go first. After a change from Field to Sum a leftover Field would be
    // found first the next time this dialog reads the object.
    for (const char *key : {"Field", "Param", "Sum"})
        removeAttribute(*object_, QLatin1String(key));
    static const char *const keys[] = {nullptr, "Field", "Param", "Sum"};
    // For a bound object the Text attribute is left alone, so the fixed text shows again in the
    // dialog when it is opened later.
    if (kind == 0)
        object_->setAttribute(QStringLiteral("Text"), text_->text());
    else
        object_->setAttribute(QLatin1String(keys[kind]), name);
    setOrRemove(*object_, QStringLiteral("Format"), format_->currentText().trimmed());
    QDialog::accept();
}

// ---- page

namespace {

// Width must not exceed height in an entry: the page dialog matches the shorter side against width
// and turns the sheet itself for landscape.
struct PaperSize {
    const char *name;
    double width, height;  // centimetres, upright
};
// Row i of the paper combo is entry i here, and the custom entry follows the last one. A new size
// added here appears in the combo without further changes.
constexpr PaperSize kPapers[] = {
    {"A3", 29.7, 42}, {"A4", 21, 29.7}, {"A5", 14.8, 21}, {"B5", 17.6, 25}, {"Letter", 21.59, 27.94},
};

}  // namespace

// Shows the paper in centimetres and the margins in whole millimetres, although the element stores
// the margins in twips. The signals are connected last, so that setting the first values does not
// run paperChosen() on a half filled form.
QBPageSetupDialog::QBPageSetupDialog(const std::shared_ptr<XmlElement> &page, QWidget *parent)
    : QDialog(parent), page_(page)
{
    setObjectName(QStringLiteral("QBPageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    paper_ = new QComboBox;
    paper_->setObjectName(QStringLiteral("paperSize"));
    for (const PaperSize &p : kPapers)
        paper_->addItem(QLatin1String(p.name));
    paper_->addItem(QStringLiteral("自定义"));
    portrait_ = new QRadioButton(QStringLiteral("纵向"));
    portrait_->setObjectName(QStringLiteral("portrait"));
    landscape_ = new QRadioButton(QStringLiteral("横向"));
    landscape_->setObjectName(QStringLiteral("landscape"));
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(portrait_);
    orientation->addWidget(landscape_);
    auto spinCm = [](const char *name) {
        auto *s = new QDoubleSpinBox;
        s->setObjectName(QLatin1String(name));
        s->setRange(1, 500);
        s->setDecimals(2);
        s->setSuffix(QStringLiteral(" 厘米"));
        return s;
    };
    auto spinMm = [](const char *name) {
        auto *s = new QSpinBox;
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 200);
        s->setSuffix(QStringLiteral(" 毫米"));
        return s;
    };
    width_ = spinCm("paperWidth");
    height_ = spinCm("paperHeight");
    top_ = spinMm("marginTop");
    bottom_ = spinMm("marginBottom");
    left_ = spinMm("marginLeft");
    right_ = spinMm("marginRight");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("纸张："), paper_);
    form->addRow(QStringLiteral("方向："), orientation);
    form->addRow(QStringLiteral("宽度："), width_);
    form->addRow(QStringLiteral("高度："), height_);
    form->addRow(QStringLiteral("上边距："), top_);
    form->addRow(QStringLiteral("下边距："), bottom_);
    form->addRow(QStringLiteral("左边距："), left_);
    form->addRow(QStringLiteral("右边距："), right_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));

    // A size that is missing, not a number or not above zero falls back to upright A4, for width
    // and height separately.
    bool ok = false;
    double w = page_->attribute(QStringLiteral("Width")).toDouble(&ok);
    if (!ok || w <= 0)
        w = 21;
    double h = page_->attribute(QStringLiteral("Height")).toDouble(&ok);
    if (!ok || h <= 0)
        h = 29.7;
    // An inch is 1440 twips or 25.4 mm. The default margin of 720 twips is 12.7 mm and shows as
    // 13.
    const double mmPerTwip = 25.4 / 1440.0;
    top_->setValue(qRound(page_->intAttribute(QStringLiteral("TopMargin"), 720) * mmPerTwip));
    bottom_->setValue(qRound(page_->intAttribute(QStringLiteral("BottomMargin"), 720) * mmPerTwip));
    left_->setValue(qRound(page_->intAttribute(QStringLiteral("LeftMargin"), 720) * mmPerTwip));
    right_->setValue(qRound(page_->intAttribute(QStringLiteral("RightMargin"), 720) * mmPerTwip));
    width_->setValue(w);
    height_->setValue(h);
    (w > h ? landscape_ : portrait_)->setChecked(true);
    // Starts as the custom entry and is replaced when a known size matches. Comparing the shorter
    // and the longer side makes 29.7 by 21 match A4 just as 21 by 29.7 does.
    int chosen = paper_->count() - 1;
    for (int i = 0; i < int(std::size(kPapers)); ++i)
        if (qFuzzyCompare(qMin(w, h), kPapers[i].width) && qFuzzyCompare(qMax(w, h), kPapers[i].height))
            chosen = i;
    paper_->setCurrentIndex(chosen);
    paperChosen();
    connect(paper_, &QComboBox::currentIndexChanged, this, &QBPageSetupDialog::paperChosen);
    // The two radio buttons exclude each other, so this one toggles on either change of
    // orientation; connecting the other as well would run the slot twice.
    connect(portrait_, &QRadioButton::toggled, this, &QBPageSetupDialog::paperChosen);
}

// Makes width and height fit the chosen paper and orientation. A4 in landscape starts as 21 by
// 29.7, is swapped, and shows 29.7 by 21; back in portrait it starts from the table again. A
// custom size is swapped from what the boxes show, and a square one stays as it is.
void QBPageSetupDialog::paperChosen()
{
    const int i = paper_->currentIndex();
    // The entry after the last known size is the custom one; no choice (-1) is treated the same,
    // which also keeps the index inside the table.
    const bool custom = i < 0 || i >= int(std::size(kPapers));
    width_->setEnabled(custom);
    height_->setEnabled(custom);
    double w = custom ? width_->value() : kPapers[i].width;
    double h = custom ? height_->value() : kPapers[i].height;
    // The orientation turns the sheet: its long side across for landscape.
    if ((landscape_->isChecked() && w < h) || (portrait_->isChecked() && w > h))
        std::swap(w, h);
    width_->setValue(w);
    height_->setValue(h);
}

void QBPageSetupDialog::accept()
{
    // The size boxes do not call paperChosen() themselves, so a custom size may still disagree
    // with the orientation: 30 by 20 with portrait chosen becomes 20 by 30 here, before the
    // margins are checked against it.
    paperChosen();
    const double w = width_->value(), h = height_->value();
    const double twipsPerMm = 1440.0 / 25.4;
    // The size is in centimetres and the margins in millimetres, hence the factor 10. On upright
    // A4 the left and right margins together must stay below 210 mm; 210 is refused because
    // nothing would be left between them.
    if ((left_->value() + right_->value()) >= w * 10 || (top_->value() + bottom_->value()) >= h * 10) {
        ShowWarning(QStringLiteral("页边距太大，纸上没有可打印的地方。"));
        return;
    }
    page_->setAttribute(QStringLiteral("Width"), QString::number(w, 'g', 6));
    page_->setAttribute(QStringLiteral("Height"), QString::number(h, 'g', 6));
    // Margins go back from whole millimetres to whole twips: 13 mm is 737.
    page_->setAttribute(QStringLiteral("TopMargin"), QString::number(qRound(top_->value() * twipsPerMm)));
    page_->setAttribute(QStringLiteral("BottomMargin"), QString::number(qRound(bottom_->value() * twipsPerMm)));
    page_->setAttribute(QStringLiteral("LeftMargin"), QString::number(qRound(left_->value() * twipsPerMm)));
    page_->setAttribute(QStringLiteral("RightMargin"), QString::number(qRound(right_->value() * twipsPerMm)));
    QDialog::accept();
}

namespace {

// The choices of a combo: the text shown and the value written.
void addChoices(QComboBox *combo, std::initializer_list<std::pair<const char *, const char *>> choices,
                const QString &current)
{
    for (const auto &[shown, value] : choices)
        combo->addItem(QString::fromUtf8(shown), QString::fromLatin1(value));
    // Case is ignored, so a stored bar finds Bar. A missing or unknown value gives -1 and shows
    // the first choice, which makes the order of the choices decide the default.
    const int at = combo->findData(current, Qt::UserRole, Qt::MatchFixedString);
    combo->setCurrentIndex(qMax(0, at));
}

// Puts the fields into an editable combo, keeping what it shows.
void offerFields(QComboBox *combo, const QStringList &fields)
{
    // datasetChosen() passes the combos of every kind of object, and those this object's kind does
    // not use are null.
    if (!combo)
        return;
    const QString now = combo->currentText();
    // Keeps the refill from sending signals, which would look like a choice made by the user.
    QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(fields);
    // Adding entries to an empty combo makes the first one current and shows it. Taking the choice
    // away and then setting the text brings back what was there, also when it is not among the new
    // fields.
    combo->setCurrentIndex(-1);
    combo->setEditText(now);
}

}  // namespace

// Builds the form for the object's kind. The widgets of the other kinds are not made, and accept()
// depends on that: a widget shared by two kinds cannot serve there to tell them apart.
QBObjectPropertiesDialog::QBObjectPropertiesDialog(const std::shared_ptr<XmlElement> &object,
                                                   const QStringList &datasets, const QStringList &parameters,
                                                   FieldSource fieldsOf, QWidget *parent)
    : QDialog(parent), object_(object), parameters_(parameters), fieldsOf_(std::move(fieldsOf))
{
    setObjectName(QStringLiteral("QBObjectPropertiesDialog"));
    const ObjectKind kind = objectKind(*object);
    setWindowTitle(kindCaption(kind) + QStringLiteral("属性"));
    auto *form = new QFormLayout;
    auto attr = [&](const char *key) { return object->attribute(QLatin1String(key)); };
    // Connected after the index is set, and so not run while the field combos below it do not
    // exist yet; the constructor calls datasetChosen() itself at its end. The first entry has an
    // empty value, meaning the data of the band.
    auto addDataset = [&] {
        dataset_ = new QComboBox;
        dataset_->setObjectName(QStringLiteral("dataset"));
        dataset_->addItem(QStringLiteral("（报表带的数据）"), QString());
        for (const QString &d : datasets)
            dataset_->addItem(d, d);
        dataset_->setCurrentIndex(qMax(0, dataset_->findData(attr("Dataset"))));
        form->addRow(QStringLiteral("数据集："), dataset_);
        connect(dataset_, &QComboBox::currentIndexChanged, this, &QBObjectPropertiesDialog::datasetChosen);
    };
    switch (kind) {
    case ObjectKind::Chart: {
        chartType_ = new QComboBox;
        chartType_->setObjectName(QStringLiteral("chartType"));
        addChoices(chartType_, {{"柱形图", "Bar"}, {"折线图", "Line"}, {"饼图", "Pie"}}, attr("ChartType"));
        form->addRow(QStringLiteral("图表类型："), chartType_);
        addDataset();
        category_ = fieldCombo("category", attr("Category"));
        form->addRow(QStringLiteral("分类字段："), category_);
        values_ = new QListWidget;
        values_->setObjectName(QStringLiteral("values"));
        form->addRow(QStringLiteral("数值字段："), values_);
        title_ = new QLineEdit(attr("Title"));
        title_->setObjectName(QStringLiteral("title"));
        form->addRow(QStringLiteral("标题："), title_);
        break;
    }
    case ObjectKind::CrossTable:
        addDataset();
        rowField_ = fieldCombo("rowField", attr("RowField"));
        columnField_ = fieldCombo("columnField", attr("ColumnField"));
        valueField_ = fieldCombo("valueField", attr("ValueField"));
        form->addRow(QStringLiteral("行字段："), rowField_);
        form->addRow(QStringLiteral("列字段："), columnField_);
        form->addRow(QStringLiteral("数值字段："), valueField_);
        break;
    case ObjectKind::Picture: {
        file_ = new QLineEdit(attr("File"));
        file_->setObjectName(QStringLiteral("pictureFile"));
        QPushButton *browse = button(QStringLiteral("浏览..."), QStringLiteral("browse"), this);
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), file_->text(),
                                                                QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
            if (!chosen.isEmpty())
                file_->setText(chosen);
        });
        auto *row = new QHBoxLayout;
        row->addWidget(file_);
        row->addWidget(browse);
        form->addRow(QStringLiteral("图片文件："), row);
        break;
    }
    case ObjectKind::Legend:
        // Items are stored in one attribute, parted by bars, and shown a line each: A||B shows as
        // two lines, since empty items are skipped.
        items_ = new QPlainTextEdit(attr("Items").split(u'|', Qt::SkipEmptyParts).join(u'\n'));
        items_->setObjectName(QStringLiteral("legendItems"));
        form->addRow(QStringLiteral("图例项（每行一项）："), items_);
        break;
    case ObjectKind::Line:
        direction_ = new QComboBox;
        direction_->setObjectName(QStringLiteral("lineDirection"));
        addChoices(direction_, {{"水平线", "H"}, {"竖线", "V"}, {"斜线（左上到右下）", "D"}, {"斜线（左下到右上）", "U"}},
                   attr("LineDirection"));
        form->addRow(QStringLiteral("方向："), direction_);
        break;
    case ObjectKind::Barcode: {
        symbology_ = new QComboBox;
        symbology_->setObjectName(QStringLiteral("symbology"));
        addChoices(symbology_, {{"Code 128", "Code128"}, {"QR 码", "QR"}}, attr("Symbology"));
        form->addRow(QStringLiteral("码制："), symbology_);
        barcodeSource_ = new QComboBox;
        barcodeSource_->setObjectName(QStringLiteral("barcodeSource"));
        // The attribute that is present tells the source: Field before Param, and Text when there
        // is neither. Its name serves both as the value of the choice and as the attribute the
        // content is read from.
        const QString source = object->hasAttribute(QStringLiteral("Field"))   ? QStringLiteral("Field")
                               : object->hasAttribute(QStringLiteral("Param")) ? QStringLiteral("Param")
                                                                               : QStringLiteral("Text");
        addChoices(barcodeSource_, {{"固定文本", "Text"}, {"数据字段", "Field"}, {"参数", "Param"}}, source);
        form->addRow(QStringLiteral("内容来自："), barcodeSource_);
        barcodeValue_ = fieldCombo("barcodeValue", object->attribute(source));
        form->addRow(QStringLiteral("内容："), barcodeValue_);
        // Connected after the first choice is set, so that opening the dialog does not clear the
        // content just loaded.
        connect(barcodeSource_, &QComboBox::currentIndexChanged, this, [this] {
            // A text, a field and a parameter name have nothing in common.
            barcodeValue_->setEditText(QString());
            barcodeSourceChosen();
        });
        break;
    }
    default:
        // Such an object has no widgets here, so accept() writes nothing and just closes.
        form->addRow(new QLabel(QStringLiteral("这种对象没有可设置的属性。")));
        break;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
    // Left until the form is complete, because the slot fills the field combos and the value list
    // made in the switch.
    if (dataset_)
        datasetChosen();
    if (barcodeSource_)
        barcodeSourceChosen();
}

// An editable combo that takes any name, since the data source may not be able to list its fields.
// It must be editable before the text is set, as setEditText works on the edit field. NoInsert
// keeps Enter from adding the typed text to the list.
QComboBox *QBObjectPropertiesDialog::fieldCombo(const char *name, const QString &value)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setEditText(value);
    return combo;
}

void QBObjectPropertiesDialog::datasetChosen()
{
    // An empty name asks for the fields of the band's own data. Without a field source nothing is
    // offered, and names can still be typed or kept.
    const QStringList fields = fieldsOf_ ? fieldsOf_(dataset_->currentData().toString()) : QStringList();
    offerFields(category_, fields);
    offerFields(rowField_, fields);
    offerFields(columnField_, fields);
    offerFields(valueField_, fields);
    if (values_) {
        // The columns chosen before stay chosen, also those the data source did not give.
        QStringList chosen;
        for (int i = 0; i < values_->count(); ++i)
            if (values_->item(i)->checkState() == Qt::Checked)
                chosen << values_->item(i)->text();
        // The list is empty on the first call, so the choice comes from the object: "Qty, Amount"
        // gives Qty and Amount. On later calls the check marks above are the choice, including
        // changes not yet saved.
        if (values_->count() == 0)
            for (const QString &v : object_->attribute(QStringLiteral("Values")).split(u',', Qt::SkipEmptyParts))
                chosen << v.trimmed();
        values_->clear();
        // The source's fields come first, then the chosen ones it lacks. With fields Qty and Price
        // and the choice qty and Tax, the list is Qty, Price, Tax with Qty and Tax checked; the
        // source's spelling replaces the stored one.
        QStringList all = fields;
        for (const QString &c : chosen)
            if (!all.contains(c, Qt::CaseInsensitive))
                all << c;
        for (const QString &f : all) {
            // Given the list as parent, the item adds itself to it and is owned by it.
            auto *item = new QListWidgetItem(f, values_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(chosen.contains(f, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
        }
    }
    if (barcodeSource_)
        barcodeSourceChosen();
}

// Offers names that fit the chosen source: the fields of the band's data, the report's parameters,
// or nothing for a fixed text. The content already entered is kept.
void QBObjectPropertiesDialog::barcodeSourceChosen()
{
    const QString source = barcodeSource_->currentData().toString();
    const QStringList offered = source == QLatin1String("Field")   ? (fieldsOf_ ? fieldsOf_(QString()) : QStringList())
                                : source == QLatin1String("Param") ? parameters_
                                                                   : QStringList();
    offerFields(barcodeValue_, offered);
}

// Finds the kind by the widget that was made for it and writes that kind's attributes. Where
// something is required, the check comes before the first write, so a refused OK leaves the object
// unchanged.
void QBObjectPropertiesDialog::accept()
{
    XmlElement &o = *object_;
    auto text = [](QComboBox *c) { return c->currentText().trimmed(); };
    if (chartType_) {
        QStringList values;
        for (int i = 0; i < values_->count(); ++i)
            if (values_->item(i)->checkState() == Qt::Checked)
                values << values_->item(i)->text();
        if (values.isEmpty()) {
            ShowWarning(QStringLiteral("请至少选择一个数值字段。"));
            return;
        }
        o.setAttribute(QStringLiteral("ChartType"), chartType_->currentData().toString());
        // The band's own data has an empty value, which removes the attribute instead of naming a
        // dataset.
        setOrRemove(o, QStringLiteral("Dataset"), dataset_->currentData().toString());
        setOrRemove(o, QStringLiteral("Category"), text(category_));
        // Joined with commas, the form that datasetChosen() splits again when the dialog is next
        // opened.
        o.setAttribute(QStringLiteral("Values"), values.join(u','));
        setOrRemove(o, QStringLiteral("Title"), title_->text().trimmed());
    } else if (rowField_) {
        if (text(rowField_).isEmpty() || text(columnField_).isEmpty() || text(valueField_).isEmpty()) {
            ShowWarning(QStringLiteral("请选择行字段、列字段和数值字段。"));
            return;
        }
        setOrRemove(o, QStringLiteral("Dataset"), dataset_->currentData().toString());
        o.setAttribute(QStringLiteral("RowField"), text(rowField_));
        o.setAttribute(QStringLiteral("ColumnField"), text(columnField_));
        o.setAttribute(QStringLiteral("ValueField"), text(valueField_));
    } else if (file_) {
        setOrRemove(o, QStringLiteral("File"), file_->text().trimmed());
    } else if (items_) {
        QStringList items;
        // Blank lines are left out. A bar parts the items in the attribute, so one typed inside an
        // item becomes a slash: A|B is stored as the single item A/B.
        for (const QString &line : items_->toPlainText().split(u'\n'))
            if (!line.trimmed().isEmpty())
                items << line.trimmed().replace(u'|', u'/');
        o.setAttribute(QStringLiteral("Items"), items.join(u'|'));
    } else if (direction_) {
        o.setAttribute(QStringLiteral("LineDirection"), direction_->currentData().toString());
    } else if (symbology_) {
        const QString value = barcodeValue_->currentText();
        if (value.trimmed().isEmpty()) {
            ShowWarning(QStringLiteral("请填写条形码的内容。"));
            return;
        }
        o.setAttribute(QStringLiteral("Symbology"), symbology_->currentData().toString());
        // Just one source may remain. The constructor looks for Field first, so an old Field would
        // hide a newly chosen parameter or text.
        for (const char *key : {"Text", "Field", "Param"})
            removeAttribute(o, QLatin1String(key));
        const QString source = barcodeSource_->currentData().toString();
        // The source is also the attribute's name. A fixed text keeps its leading and trailing
        // blanks, as they are part of the coded content, while a field or parameter name is
        // trimmed.
        o.setAttribute(source, source == QLatin1String("Text") ? value : value.trimmed());
    }
    QDialog::accept();
}
