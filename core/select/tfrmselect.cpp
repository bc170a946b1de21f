/*
 * Runs a modal dialog that lists the rows of one database table, lets the operator search them and
 * returns the chosen row as text. The global SelectParams carries the request in and the result
 * out, so it must be filled before the dialog is shown. The first show event builds the statement
 * from the field dictionary, opens the model and sets the columns from a stored layout or from the
 * dictionary. A search reopens the same statement with a narrower condition. Every accept or
 * reject ends in done, which may store the column layout.
 */
#include "tfrmselect.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "pagesettings.h"
#include "publicfunctions.h"
#include "tfrmjmpz.h"
#include "ui_tfrmselect.h"

TFrmselect *Frmselect = nullptr;

namespace {

const QString kConfigureItem = QStringLiteral("配置...");

// ProgramDir is joined without a separator, so it has to end in one.
QString layoutFile()
{
    return ProgramDir + QStringLiteral("temp/1.bak");
}

}  // namespace

TFrmselect::TFrmselect(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmselect)
{
    ui->setupUi(this);
    // The dialog deletes itself once closed, so it must be created with new, and no pointer to it
    // may be used after exec returns. The destructor resets Frmselect, which makes ShowSelectForm
    // create a new one next time.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(448, 304);
    model_ = new TSelectListModel(&DM->mysqlsrvrSelect, this);
    connect(model_, &TSelectListModel::pageFailed, this, [](const QString &message) { ShowError(message); });
    ui->dbgrdh1->setModel(model_);
    ui->dbgrdh1->horizontalHeader()->setSectionsMovable(true);
    ui->dbgrdh1->verticalHeader()->setDefaultSectionSize(ui->dbgrdh1->fontMetrics().height() + 6);
    ui->cbb1->installEventFilter(this);
    ui->dbgrdh1->installEventFilter(this);

    connect(ui->btnSelect, &QPushButton::clicked, this, &TFrmselect::btnSelectClick);
    connect(ui->edt1, &QLineEdit::returnPressed, this, &TFrmselect::btnSelectClick);
    connect(ui->btn1, &QPushButton::clicked, this, &TFrmselect::btn1Click);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmselect::btn1Click);
    connect(ui->btnquit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btn3, &QPushButton::clicked, this, &TFrmselect::btn3Click);
    // The activated signal comes only from a choice by the user, so filling the box and setting
    // its index in code do not run cbb1Select.
    connect(ui->cbb1, &QComboBox::activated, this, &TFrmselect::cbb1Select);
    // A toggle before the first show does nothing, because btnSelectClick returns while shown_ is
    // false.
    connect(ui->chk1, &QCheckBox::toggled, this, [this] { btnSelectClick(); });
    connect(ui->dbgrdh1, &QTableView::doubleClicked, this, [this] {
        if (model_->rowCount() > 0)
            btn1Click();
    });
    FormCreate();
}

TFrmselect::~TFrmselect()
{
    if (Frmselect == this)
        Frmselect = nullptr;
    delete ui;
}

QTableView *TFrmselect::Grid() const
{
    return ui->dbgrdh1;
}

// Gives nullptr when no child has that object name. ShowSelectForm uses the result directly, so
// the panels it names must keep their names in the form.
QWidget *TFrmselect::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

// A row outside the list, such as -1, is ignored and the current row stays.
void TFrmselect::SetCurrentRow(int row)
{
    if (row >= 0 && row < model_->rowCount()) {
        const QModelIndex index = model_->index(row, 0);
        ui->dbgrdh1->setCurrentIndex(index);
        ui->dbgrdh1->scrollTo(index);
    }
}

// Runs from the constructor and resets PageId, so a caller has to set PageId after creating the
// dialog and before showing it. A failure to create the directory is only noted here; showEvent
// reports it.
void TFrmselect::FormCreate()
{
    const QString temp = ProgramDir + QStringLiteral("temp");
    if (QDir(temp).exists())
        QFile::remove(layoutFile());
    else if (!QDir().mkpath(temp))
        createFailed_ = true;
    PageId = 0;
    QuitSave = 0;
}

void TFrmselect::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Show events can come more than once, for instance after minimising; the list is set up on
    // the first only. The flag also lets btnSelectClick work from here on.
    if (shown_)
        return;
    shown_ = true;
    if (createFailed_) {
        ShowInfo(QStringLiteral("创建临时目录失败！"));
        // Queued so that the dialog closes once exec is running its event loop; a reject inside
        // the show event would come before that loop exists.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    FormShow();
}

// A condition of blanks alone counts as none, so callers need only test for empty.
QString TFrmselect::baseWhere() const
{
    return SelectParams.Where.trimmed().isEmpty() ? QString() : SelectParams.Where;
}

// A database error is shown and not passed on, so the caller continues after a failed open. The
// first row becomes current so that there is a row to confirm at once.
void TFrmselect::openList(const QString &where, const QHash<QString, QVariant> &params, const QString &orderField)
{
    try {
        model_->Open(statement_, where, params, orderField);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    if (model_->rowCount() > 0)
        SetCurrentRow(0);
}

void TFrmselect::FormShow()
{
    if (!SelectParams.KeepAddButton)
        ui->btn3->setVisible(SelectParams.TableName == QLatin1String("BDC_TDDJB")
                             || SelectParams.TableName == QLatin1String("BDC_ZRRXXB"));

    ui->cbb1->clear();
    ui->cbb1->addItems(SearchCaptionList(SelectParams.SearchCaptions, SelectParams.SearchCount));
    ui->cbb1->addItem(kConfigureItem);
    ui->cbb1->setCurrentIndex(0);
    // The drop-down is made as wide as its longest entry plus 15 pixels, and never narrower than
    // the box itself.
    int widest = ui->cbb1->width();
    for (int i = 0; i < ui->cbb1->count(); ++i)
        widest = qMax(widest, ui->cbb1->fontMetrics().horizontalAdvance(ui->cbb1->itemText(i)) + 15);
    ui->cbb1->view()->setMinimumWidth(widest);

    setWindowTitle(SelectParams.Title);

    try {
        dict_ = ReadDictFields(DM->mysqlqryh2, SelectParams.TableName);
        statement_ = BuildSelectStatement(SelectParams.TableName, dict_, baseWhere());
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    CodeTextList = statement_.CodeTexts;
    model_->SetCodeTexts(CodeTextList);

    QString where = baseWhere();
    // With the box shown but unchecked, "a=1 or b=2" becomes "(a=1 or b=2) and
    // bdc_jzxmdjb.xmzxrq>=99991231". Without the brackets the date limit would bind to b=2 alone.
    // isVisibleTo asks whether the box itself was hidden, whatever the state of the dialog.
    if (ui->chk1->isVisibleTo(this) && !ui->chk1->isChecked() && !where.isEmpty())
        where = QLatin1Char('(') + where + QStringLiteral(") and bdc_jzxmdjb.xmzxrq>=99991231 ");
    openList(where, SelectParams.WhereValues, QString());

    // LoadPageSettings comes first because a stored layout wins. The dictionary columns are used
    // only when none was applied and the model has at most one column.
    if (!LoadPageSettings() && model_->columnCount() <= 1) {
        QList<TGridColumn> columns = dictionaryColumns();
        if (SelectParams.ShowTempHouse) {
            TGridColumn c;
            c.Field = QStringLiteral("ulsh");
            c.Caption = QStringLiteral("临时户");
            c.Width = 50;
            c.Centered = true;
            columns << c;
        }
        applyColumns(columns);
    }
    if (SelectParams.ShowTempHouse)
        loadTempHouseKeys();
    if (model_->rowCount() > 0)
        SetCurrentRow(0);
}

QList<TGridColumn> TFrmselect::dictionaryColumns() const
{
    QList<TGridColumn> columns;
    for (const TDictField &f : dict_) {
        if (!FieldListed(SelectParams.Fields, f.Name))
            continue;
        TGridColumn c;
        c.Caption = f.IsLookup() ? f.JMXSTEXT : f.zwmc;
        const int textWidth = fontMetrics().horizontalAdvance(c.Caption);
        // Captions up to 70 pixels wide get a 70 pixel column; from 71 on the column is 10 pixels
        // wider than the text, so 71 gives 81.
        c.Width = textWidth < 71 ? 70 : textWidth + 10;
        c.AlignRight = !f.type.contains(QLatin1String("VARCHAR"), Qt::CaseInsensitive);
        // A look-up field is shown through its JMXS column under the JMXSTEXT caption instead of
        // its own name and caption.
        c.Field = f.IsLookup() ? f.JMXS : f.Name;
        c.Centered = f.IsLookup();
        columns << c;
    }
    return columns;
}

// Sections are put back one by one from the left: a visual order of 2,0,1 becomes 0,2,1 and then
// 0,1,2. After that, index i means the same column in the header, the model and the list passed
// in.
void TFrmselect::applyColumns(const QList<TGridColumn> &columns)
{
    QHeaderView *header = ui->dbgrdh1->horizontalHeader();
    // A restored order is the model's order; start from the logical order.
    for (int i = 0; i < header->count(); ++i)
        if (header->visualIndex(i) != i)
            header->moveSection(header->visualIndex(i), i);
    model_->SetColumns(columns);
    for (int i = 0; i < columns.size(); ++i) {
        ui->dbgrdh1->setColumnWidth(i, columns[i].Width);
        ui->dbgrdh1->setColumnHidden(i, !columns[i].Visible);
    }
}

// Walks the header from left to right, so the list holds the order the operator sees. Columns A,
// B, C with C dragged to the front are stored as C, A, B, and applyColumns later takes that as the
// model's own order.
QList<TGridColumn> TFrmselect::currentLayout() const
{
    QList<TGridColumn> layout;
    const QHeaderView *header = ui->dbgrdh1->horizontalHeader();
    const QList<TGridColumn> &columns = model_->Columns();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= columns.size())
            continue;
        TGridColumn c = columns[logical];
        c.Visible = !header->isSectionHidden(logical);
        // A hidden section has size 0, so a hidden column keeps the width the model holds for it.
        if (c.Visible)
            c.Width = header->sectionSize(logical);
        layout << c;
    }
    return layout;
}

// Collects the qynm of rows with mzhbj=0 whose DYQYNM also occurs on a row with mzhbj=1. After an
// error the model still gets the keys read so far, which replace its earlier set.
void TFrmselect::loadTempHouseKeys()
{
    QSet<QString> keys;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    try {
        q.SetSQL(QStringLiteral("select qynm from BDC_SWDJZB where mzhbj=0 and DYQYNM in "
                                "(select DISTINCT DYQYNM from BDC_SWDJZB where mzhbj=1)"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            keys.insert(q.Fields(0).AsString());
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    model_->SetTempHouseKeys(keys);
}

// True only when a stored layout was applied. InputMethodName and QuitSave may already be set when
// it returns false, as for a row without a layout. A database error also gives false, without a
// message, and FormShow goes on with its other columns.
bool TFrmselect::LoadPageSettings()
{
    InputMethodName.clear();
    QuitSave = 0;
    if (PageId == 0)
        return false;
    try {
        const TPageSettings s = ReadPageSettings(DM->mysqlsrvrSelect, PageId, OperatorId);
        if (!s.Found)
            return false;
        InputMethodName = s.InputMethod;
        QuitSave = s.QuitSave ? 1 : 0;
        if (!s.Layout)
            return false;
        QFile file(layoutFile());
        // The layout goes through the scratch file: a short write gives up, and the file is closed
        // before it is reopened so that the buffered bytes are on disk when read back.
        if (!file.open(QIODevice::WriteOnly) || file.write(*s.Layout) != s.Layout->size())
            return false;
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<TGridColumn> columns = GridLayoutFromBytes(file.readAll());
        if (columns.isEmpty())
            return false;
        applyColumns(columns);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void TFrmselect::btnSelectClick()
{
    if (!shown_)
        return;
    const QString caption = ui->cbb1->currentText().trimmed();
    QString field;
    try {
        field = GetDictFieldName(caption, SelectParams.TableName);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    if (field.isEmpty()) {
        ShowError(QStringLiteral("查询字段无效：") + caption);
        return;
    }
    // The caller's condition is kept whole, so an "or" inside it cannot
    // swallow the search condition.
    QString where;
    const QString base = baseWhere();
    if (!base.isEmpty()) {
        where = QLatin1Char('(') + base + QLatin1Char(')');
        if (ui->chk1->isVisibleTo(this) && !ui->chk1->isChecked())
            where += QStringLiteral("  and bdc_jzxmdjb.xmzxrq>=99991231 ");
        where += QStringLiteral(" and ");
    }
    where += field + QStringLiteral(" like :SEARCHTEXT");
    // The caller's values are needed again because its condition, placeholders included, is part
    // of the new one. SEARCHTEXT is added to a copy, so SelectParams keeps its own set for the
    // next search; a caller's value of that name would be replaced.
    QHash<QString, QVariant> params = SelectParams.WhereValues;
    params.insert(QStringLiteral("SEARCHTEXT"), LikeContainsPattern(ui->edt1->text().trimmed()));
    openList(where, params, field);
}

void TFrmselect::btn1Click()
{
    // Cleared first, so an old result cannot remain after an unreadable row, which keeps the
    // dialog open, or after confirming an empty list, which accepts with an empty result. Without
    // a current cell, row 0 is taken.
    SelectParams.Result.clear();
    const int row = ui->dbgrdh1->currentIndex().isValid() ? ui->dbgrdh1->currentIndex().row() : 0;
    if (model_->rowCount() > 0) {
        // A row whose page could not be read has no values to give.
        const QString error = model_->RowError(row);
        if (!error.isEmpty()) {
            ShowError(error);
            return;
        }
        SelectParams.Result = NamedValueText(model_->FieldNames(), model_->RowValues(row));
    }
    accept();
}

void TFrmselect::btn3Click()
{
    // The opener belongs to the table; when there is none, or it returns false, the list is not
    // read again.
    const SelectAddOpener opener = GetSelectAddOpener(SelectParams.TableName);
    if (!opener)
        return;
    QString key;
    if (!opener(this, key))
        return;
    try {
        model_->Reopen();
        if (SelectParams.TableName == QLatin1String("BDC_TDDJB") && !key.isEmpty())
            SetCurrentRow(model_->FindRow(QStringLiteral("TDNM"), key));
        else if (model_->rowCount() > 0)
            SetCurrentRow(0);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void TFrmselect::cbb1Select(int index)
{
    if (ui->cbb1->itemText(index) != kConfigureItem)
        return;
    // The configure entry is a command and not a search field, so the box goes back to the first
    // field at once.
    ui->cbb1->setCurrentIndex(0);
    if (!frmjmpz)
        frmjmpz = new Tfrmjmpz;
    // Must be set before exec, because that dialog reads the page's settings when it is shown.
    frmjmpz->PageId = PageId;
    if (frmjmpz->exec() == QDialog::Accepted)
        QuitSave = frmjmpz->QuitSave ? 1 : 0;
}

bool TFrmselect::eventFilter(QObject *watched, QEvent *event)
{
    // Return in the list takes its row, as a double click does: a person at
    // the keyboard could not take a row at all, since Tab only goes from cell
    // to cell in the list.
    if (watched == ui->dbgrdh1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that flag is masked out; with
        // Ctrl, Shift or Alt held, the key is left to the normal handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier) && model_->rowCount() > 0) {
            btn1Click();
            return true;
        }
    }
    // The search field is chosen from the list only.
    if (watched == ui->cbb1 && event->type() == QEvent::KeyPress) {
        // Printable characters, the space included, are swallowed; arrow keys have no text and
        // still move through the list.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Both accept and reject pass through here, so the layout is stored after a cancel too. A failed
// save is reported but does not keep the dialog open.
void TFrmselect::done(int r)
{
    if (PageId != 0 && QuitSave) {
        try {
            SavePageLayout(DM->mysqlsrvrSelect, PageId, OperatorId, GridLayoutToBytes(currentLayout()));
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
        }
    }
    QDialog::done(r);
}

// Reuses a dialog the caller has already created, for example to set its PageId. The window flags
// are set before exec because changing them hides a visible window.
int ShowSelectForm(QLineEdit *edit)
{
    if (!Frmselect)
        Frmselect = new TFrmselect;
    TFrmselect *form = Frmselect;
    auto *grid = form->Grid();
    if (edit) {
        grid->setFrameShape(QFrame::Box);
        grid->setLineWidth(1);
        form->Control("pnl1")->setVisible(true);
        form->Control("pnl3")->setVisible(false);
        form->Control("pnl4")->setVisible(true);
        form->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        // An edit 24 pixels high at screen position (100, 200) puts the dialog at (100, 225), one
        // pixel below its lower edge.
        const QPoint bottomLeft = edit->mapToGlobal(QPoint(0, edit->height()));
        form->move(bottomLeft.x(), bottomLeft.y() + 1);
    } else {
        form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
        }
    }
    return form->exec();
}
