/*
 * Runs the window in which real estate sale invoices are entered, printed and voided.
 * InvoiceFormMode decides its shape: 0 for the unit's own invoices, 1 for those issued on behalf
 * of others, 2 for voiding and 3 for second-hand houses. Lines holds the invoice lines and their
 * rules, and the grid is only a picture of them: an edit or a pick goes into Lines, which checks
 * and derives, and RefreshGrid then redraws the cells. Totals come back through OnTotalsChanged
 * into the boxes and the footer. Parties, receipts and the chosen project live in globals shared
 * with other dialogs, so they are cleared when the form is set up. Issuing and voiding are called
 * through replaceable functions.
 */
#include "tfrmkjfp_bdc.h"
#include "ui_tfrmkjfp_bdc.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "grideditbutton.h"
#include "gridrows.h"
#include "globals.h"
#include "messages.h"
#include "popuppick.h"
#include "publicfunctions.h"
#include "realestateentry.h"
#include "realestateissue.h"
#include "registrationforms.h"
#include "servertime.h"
#include "sysparams.h"
#include "tfrkpaddzrr.h"
#include "tfrmcxgpopup.h"
#include "tfrmpopup.h"
#include "tfrmqkpqyxx.h"
#include "tfrmselectfskf.h"
#include "upublic.h"

// The form last created by the opener, or null; the constructor's destroyed handler resets it.
TFrmkjfp_BDC *Frmkjfp_BDC = nullptr;

// A replacement must return true only after a party was saved, because quickAdd then reads that
// party from the AddedParty globals.
std::function<bool(QWidget *)> TFrmkjfp_BDC::OpenEnterpriseQuickAdd = [](QWidget *owner) {
    return OpenQuickEnterpriseRegistration(owner);
};
// The leading :: is needed: inside this initializer the plain name means the static member itself,
// and the lambda would call itself without end.
std::function<bool(QWidget *)> TFrmkjfp_BDC::OpenPersonQuickAdd = [](QWidget *owner) {
    return ::OpenPersonQuickAdd(owner);
};
// Static, so a replacement holds for all instances of the form. These three may be left empty, as
// their callers test them first.
std::function<void(TFrmkjfp_BDC &)> TFrmkjfp_BDC::OnIssue = realestate::IssueRealEstateInvoice;
std::function<void(TFrmkjfp_BDC &)> TFrmkjfp_BDC::OnVoid = realestate::VoidRealEstateInvoice;
std::function<void(TFrmkjfp_BDC &)> TFrmkjfp_BDC::OnVoidNumberPick = realestate::PickVoidInvoice;

namespace {
// More than a title: ResetEntry compares the window title with it to recognise the voiding form.
const QString kVoidCaption = QStringLiteral("发票作废");

// Sets the statement, binds its values by name and opens it. On false the database error has
// already been shown, so callers simply return. Exceptions other than DbError pass through.
bool openBound(TMySQLQuery &q, const TBoundSql &s)
{
    try {
        q.SetSQL(QStringLiteral("set names gbk;") + s.sql);
        for (const auto &[name, value] : s.params)
            q.SetParam(name, value);
        q.Open();
        return true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
}
// The number cells take digits, one point with a column's places and a
// leading minus only: area 4 places, unit price 6, amount 2.
class SignedAmountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Chooses the editor by column: a combo box for the area type in column 3, and for columns 4,
    // 5 and 6 a line edit that carries its number of decimal places as a property for eventFilter.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The area type is picked from its two names; nothing else can be typed.
        if (index.column() == 3) {
            auto *pick = new QComboBox(parent);
            pick->addItems(AreaKindNames());
            return pick;
        }
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        const int places = index.column() == 4 ? 4 : index.column() == 5 ? 6 : index.column() == 6 ? 2 : -1;
        if (places >= 0 && qobject_cast<QLineEdit *>(editor)) {
            editor->setProperty("places", places);
            // An event filter must be a non-const object, while Qt declares createEditor const,
            // hence the cast.
            editor->installEventFilter(const_cast<SignedAmountDelegate *>(this));
        }
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *pick = qobject_cast<QComboBox *>(editor)) {
            // An empty or unknown name gives index -1, which is raised to 0, so the first area
            // type is preselected.
            pick->setCurrentIndex(qMax(0, int(AreaKindNames().indexOf(index.data().toString()))));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *pick = qobject_cast<QComboBox *>(editor)) {
            // Stores the displayed name; the resulting cellChanged signal reaches gridCellEdited,
            // which turns it into the code.
            model->setData(index, pick->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    // Offers each printable key to FilterSignedAmountKey together with the text, the cursor
    // position and the allowed places. A null answer means the key is refused, and returning true
    // swallows it. Keys without printable text, such as arrows and Backspace, go on to the base
    // class.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (edit && event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (!text.isEmpty() && text.at(0).isPrint()
                && FilterSignedAmountKey(edit->text(), edit->cursorPosition(), edit->property("places").toInt(),
                                         text.at(0))
                       .isNull())
                return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }
};
}  // namespace

// The order matters towards the end: OnTotalsChanged is set before FormCreate prepares the lines,
// and makeFooter comes last because it copies the number of columns FormCreate gives the grid.
TFrmkjfp_BDC::TFrmkjfp_BDC(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmkjfp_BDC)
{
    ui->setupUi(this);
    // Closing deletes the form, and the handler below then clears the global pointer so that it
    // cannot be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QObject::destroyed, [] { Frmkjfp_BDC = nullptr; });
    connect(ui->btncancle, &QPushButton::clicked, this, [this] { btncancleClick(); });
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btn3, &QToolButton::clicked, this, [this] { btn3Click(); });
    connect(ui->btn1, &QToolButton::clicked, this, [this] { btn1Click(); });
    connect(ui->btn2, &QToolButton::clicked, this, [this] { btn2Click(); });
    connect(ui->btnAddfkf, &QToolButton::clicked, this, [this] { btnAddfkfClick(); });
    connect(ui->btnaddskf, &QToolButton::clicked, this, [this] { btnaddskfClick(); });
    connect(ui->btnBitBtn5, &QToolButton::clicked, this, [this] { btnBitBtn5Click(); });
    // "正  税" and "免  税" are one choice of their own: left to the form, the
    // kind buttons on its panel would take part in it, and a click on "免  税"
    // would clear "正常开票" instead of "正  税".
    auto *taxChoice = new QButtonGroup(this);
    taxChoice->addButton(ui->RBZHEN);
    taxChoice->addButton(ui->RBMIAN);
    connect(ui->RBZHEN, &QRadioButton::clicked, this, [this] { RBZHENClick(); });
    connect(ui->RBMIAN, &QRadioButton::clicked, this, [this] { RBMIANClick(); });
    // The tax box follows the template the save will take.
    connect(ui->CBZHEN, &QComboBox::currentIndexChanged, this, [this](int at) {
        Lines.TemplateCode = at >= 0 && at < TemplateCodes.size() ? QString::number(TemplateCodes.at(at)) : QString();
        if (Lines.Bound() && Lines.Data.RecordCount() > 0)
            Lines.RefreshAgentTaxAmount();
    });
    // textChanged fires for setText as well as for typing, which is why both handlers guard
    // themselves with totalsBusy_.
    connect(ui->edtKPJE_BDC, &QLineEdit::textChanged, this, [this] { edtKPJE_BDCChange(); });
    connect(ui->edtHJDX_BDC, &QLineEdit::textChanged, this, [this] { edtHJDX_BDCChange(); });
    // Also fires when RefreshGrid replaces items; refreshing_ keeps those out of the edit handler.
    connect(ui->dbgrdhWare_BDC, &QTableWidget::cellChanged, this, [this](int r, int c) { gridCellEdited(r, c); });
    connect(ui->dbgrdhWare_BDC, &QTableWidget::cellDoubleClicked, this,
            [this](int, int c) { dbgrdhWare_BDCEditButtonClick(c); });
    ui->edtFPHM->installEventFilter(this);
    ui->dbgrdhWare_BDC->setItemDelegate(new SignedAmountDelegate(ui->dbgrdhWare_BDC));
    ui->dbgrdhWare_BDC->installEventFilter(this);
    attachGridRows();
    // The picked columns: project, house, payment nature, contract type.
    TGridEditButton::Attach(ui->dbgrdhWare_BDC, {0, 2, 7, 10}, [this](int c) { dbgrdhWare_BDCEditButtonClick(c); });
    Lines.OnTotalsChanged = [this] { setTotals(); };
    FormCreate();
    makeFooter();
}

// Frees just the Ui structure; the widgets are children of the form and go with it.
TFrmkjfp_BDC::~TFrmkjfp_BDC() { delete ui; }

QWidget *TFrmkjfp_BDC::Control(const char *name) const { return findChild<QWidget *>(QString::fromLatin1(name)); }

// Looks for a line edit of that name first, then for a label. Any other widget, or an unknown
// name, gives an empty string.
QString TFrmkjfp_BDC::Text(const char *name) const
{
    if (auto *e = findChild<QLineEdit *>(QString::fromLatin1(name)))
        return e->text();
    if (auto *l = findChild<QLabel *>(QString::fromLatin1(name)))
        return l->text();
    return QString();
}

QString TFrmkjfp_BDC::OkCaption() const { return ui->btnOK->text(); }
// The caption is state as well as text: btnOKClick reads it to choose between voiding and issuing.
void TFrmkjfp_BDC::SetOkCaption(const QString &caption) { ui->btnOK->setText(caption); }

// Builds the grid's columns from RealEstateLineColumns and prepares an empty line set. An
// exception becomes a warning, so the form still opens.
void TFrmkjfp_BDC::FormCreate()
{
    try {
        // The popup is a global shared by the picks. closeEvent sets it to null, so each user
        // creates it again when needed.
        if (!frmPopup)
            frmPopup = new TfrmPopup;
        const auto &columns = RealEstateLineColumns();
        ui->dbgrdhWare_BDC->setColumnCount(int(columns.size()));
        QStringList captions;
        for (const TLineColumn &c : columns)
            captions << QString::fromUtf8(c.caption);
        ui->dbgrdhWare_BDC->setHorizontalHeaderLabels(captions);
        Lines.PrepareLineDataset();
    } catch (const std::exception &) {
        ShowWarning(QStringLiteral("界面初始化出错！"));
    }
}

void TFrmkjfp_BDC::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A window can be shown more than once, for example after being hidden. Only the first time
    // may set up the mode, or a half-entered invoice would be wiped.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFrmkjfp_BDC::FormShow() { SetupForMode(); }

// Releases what outlives the form: the shared popup and the party globals, which would otherwise
// turn up in the next invoice.
void TFrmkjfp_BDC::closeEvent(QCloseEvent *e)
{
    if (frmPopup) {
        frmPopup->close();
        // Deletion waits for the event loop, but the global is cleared at once so that nobody
        // picks up the dying popup.
        frmPopup->deleteLater();
        frmPopup = nullptr;
    }
    ClearInvoiceParties();
    UnlockEntry();
    QWidget::closeEvent(e);
}

// Brings the whole form into the state its mode asks for: globals first, then the current invoice
// number and date, visibility, line events, and finally what is special to the mode. Later steps
// override earlier ones, as when voiding clears the number and date just filled in.
void TFrmkjfp_BDC::SetupForMode()
{
    const int mode = InvoiceFormMode;
    Lines.Mode = mode;
    // Must come before SetOwnUnitAsPayee further down, which fills the payee side again for mode
    // 0.
    ClearInvoiceParties();
    LoadUnitInfo();
    QString today;
    try {
        // If the server date cannot be read, the string stays empty and the date box is not
        // filled, but the form still opens.
        today = GetServerDate();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    Number = TNumberState();
    ChosenProjectKey.clear();
    ChosenProjectName.clear();
    ClearSelectedReceipts();
    TIssuerInvoiceNo current;
    // Proposes the operator's current number. Without one, the boxes are not filled and Number
    // keeps the blank state set above.
    if (GetIssuerCurrentInvoiceNo(OperatorId, QStringLiteral("8"), current)) {
        ui->edtFPHM->setText(current.DQSYHM);
        ui->edtfpdm->setText(current.PJDM);
        Number.PJMC = current.PJMC;
        Number.PJLXBM = current.PJLXBM;
        Number.PJBM = current.PJBM;
        Number.ZGBM = current.ZGBM;
        Number.QSHM = current.QSHM;
    }
    ui->pnl1->hide();
    // Turns "20240105" into 2024年01月05日.
    if (today.size() == 8)
        ui->edtdate->setText(today.left(4) + QStringLiteral("年") + today.mid(4, 2) + QStringLiteral("月")
                             + today.mid(6, 2) + QStringLiteral("日"));

    static const char *const titles[] = {"销售不动产统一发票 ( 自  开 )", "销售不动产统一发票 ( 代  开 )",
                                         "销售不动产统一发票", "销售不动产统一发票 ( 代  开)"};
    // The mode is clamped to the four titles, so a value outside 0 to 3 cannot read past the
    // array.
    ui->lbl_FPMC_BDC->setText(QString::fromUtf8(titles[qBound(0, mode, 3)]));
    ui->pnl1->setVisible(mode == 0 || mode == 2);
    ui->pnl1->setEnabled(mode != 2);
    for (QWidget *w : {static_cast<QWidget *>(ui->RBZHEN), static_cast<QWidget *>(ui->RBMIAN),
                       static_cast<QWidget *>(ui->CBZHEN)})
        w->setVisible(mode == 3);
    const bool tax = mode == 1 || mode == 3;
    for (QWidget *w : {static_cast<QWidget *>(ui->lblSL), static_cast<QWidget *>(ui->lblSE),
                       static_cast<QWidget *>(ui->lblWSPZHM), static_cast<QWidget *>(ui->Panel1),
                       static_cast<QWidget *>(ui->edt_WSPZHM_BDC), static_cast<QWidget *>(ui->btnBitBtn5)})
        w->setVisible(tax);
    ui->btn2->setVisible(mode != 0);
    ui->btnaddskf->setVisible(tax);
    // A number to be voided is picked and not typed.
    ui->edtFPHM->setReadOnly(mode == 2);
    for (int c = 0; c < ui->dbgrdhWare_BDC->columnCount(); ++c) {
        const TLineColumn &col = RealEstateLineColumns().at(c);
        // Columns from 16 on belong to second-hand invoices and ignore their own visible flag; the
        // others follow it in each mode.
        ui->dbgrdhWare_BDC->setColumnHidden(c, c >= 16 ? mode != 3 : !col.visible);
    }
    // Runs after the columns were hidden or shown, because the footer copies that from the grid.
    updateFooter();
    ui->dbgrdhWare_BDC->setMinimumHeight(mode == 0 || mode == 2 ? 235 : 195);
    SetOkCaption(mode == 2 ? QStringLiteral("作废") : QStringLiteral("打印"));

    if (mode != 2)
        Lines.BindLineFieldEvents();
    else
        Lines.UnbindLineFieldEvents();
    if (TGridRows *rows = TGridRows::Of(ui->dbgrdhWare_BDC))
        rows->SetRows(mode == 2 ? TGridRows::Rows::ReadOnly : TGridRows::Rows::Editable);
    if (mode == 0) {
        SetOwnUnitAsPayee();
        ui->edtSKFMC_BDC->setText(UnitInfo.QYMC);
        ui->edt_NSRSBH_SKF_BDC->setText(UnitInfo.NSRSBH);
    } else if (mode == 2) {
        // The title has to be set here, since ResetEntry relies on it to leave the line events
        // unbound.
        setWindowTitle(kVoidCaption);
        ui->edtdate->clear();
        ui->edtFPHM->clear();
        ui->edtfpdm->clear();
        LockEntry();
    } else if (mode == 3) {
        LoadSecondHandTemplates();
    }
    // Read after the form is arranged: only a second-hand invoice with 免税 chosen counts as
    // tax-free.
    Lines.TaxFree = mode == 3 && ui->RBMIAN->isChecked();
    RefreshGrid();
}

// Fills the template box from the codes in a system parameter. Codes 12 and 15 give "xmmbbm=:MB0
// or xmmbbm=:MB1" with the two codes as bound values.
void TFrmkjfp_BDC::LoadSecondHandTemplates()
{
    TemplateCodes.clear();
    ui->CBZHEN->clear();
    QString setting = GetSysParam(200, QStringLiteral("2sfxnxmbh"));
    if (setting.trimmed().isEmpty())
        setting = QStringLiteral("0");
    const QList<qint64> codes = ParseSecondHandTemplateCodes(setting);
    // Without a single code the statement would end in a bare "where".
    if (codes.isEmpty())
        return;
    TBoundSql s;
    QStringList terms;
    for (qint64 code : codes) {
        // The count of values bound so far serves as the number, so the names run MB0, MB1 and so
        // on without repeats.
        const QString name = QStringLiteral("MB%1").arg(s.params.size());
        terms << QStringLiteral("xmmbbm=:%1").arg(name);
        s.params.append({name, code});
    }
    s.sql = QStringLiteral("select xmmbbm,xmmb from bdc_xmmbdyb where ") + terms.join(QStringLiteral(" or "));
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (!openBound(q, s))
        return;
    for (q.First(); !q.Eof(); q.Next()) {
        // The code goes in before the item: adding the first item moves the box to index 0, and
        // the handler in the constructor reads TemplateCodes at that moment.
        TemplateCodes << q.FieldByName(QStringLiteral("xmmbbm")).AsLargeInt();
        ui->CBZHEN->addItem(q.FieldByName(QStringLiteral("xmmb")).AsString());
    }
    if (ui->CBZHEN->count() > 0)
        ui->CBZHEN->setCurrentIndex(0);
}

// Empties the entry before another number is picked. The form keeps its mode, so mode-dependent
// parts are spared and not set up again.
void TFrmkjfp_BDC::ResetEntry()
{
    // These flags hold for the whole grid, not per line. RefreshGrid turns them into cell flags,
    // and choosing a payment nature sets them anew.
    Lines.AmountReadOnly = true;
    Lines.AreaReadOnly = Lines.PriceReadOnly = false;
    ui->rb1->setChecked(true);
    // The starting number is the one part of Number carried over the reset.
    const QString qshm = Number.QSHM;
    Number = TNumberState();
    Number.QSHM = qshm;
    ui->edtfpdm->clear();
    ui->edtFPHM->clear();
    ui->edtFKFMC_BDC->clear();
    ui->edt_NSRSBH_FKF_BDC->clear();
    // In mode 0 the payee is the own unit, filled in once by SetupForMode, so its boxes must keep
    // their text.
    if (InvoiceFormMode != 0) {
        ui->edtSKFMC_BDC->clear();
        ui->edt_NSRSBH_SKF_BDC->clear();
    }
    ui->edt_WSPZHM_BDC->clear();
    ui->edt_SL_BDC->clear();
    ChosenProjectKey.clear();
    ChosenProjectName.clear();
    try {
        Lines.PrepareLineDataset();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    if (windowTitle() != kVoidCaption)
        Lines.BindLineFieldEvents();
    ClearSelectedReceipts();
    RefreshGrid();
}

// Text boxes become read-only so their content stays readable and can be copied, while buttons and
// the grid are disabled outright. UnlockEntry undoes the same list, so a widget added here must be
// added there too.
void TFrmkjfp_BDC::LockEntry()
{
    for (QLineEdit *e : {ui->edtFKFMC_BDC, ui->edtSKFMC_BDC, ui->edt_BZ_BDC})
        e->setReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(ui->btn1), static_cast<QWidget *>(ui->btnAddfkf),
                       static_cast<QWidget *>(ui->btn2), static_cast<QWidget *>(ui->btnaddskf),
                       static_cast<QWidget *>(ui->dbgrdhWare_BDC), static_cast<QWidget *>(ui->edt_WSPZHM_BDC),
                       static_cast<QWidget *>(ui->btnBitBtn5)})
        w->setEnabled(false);
}

void TFrmkjfp_BDC::UnlockEntry()
{
    for (QLineEdit *e : {ui->edtFKFMC_BDC, ui->edtSKFMC_BDC, ui->edt_BZ_BDC})
        e->setReadOnly(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->btn1), static_cast<QWidget *>(ui->btnAddfkf),
                       static_cast<QWidget *>(ui->btn2), static_cast<QWidget *>(ui->btnaddskf),
                       static_cast<QWidget *>(ui->dbgrdhWare_BDC), static_cast<QWidget *>(ui->edt_WSPZHM_BDC),
                       static_cast<QWidget *>(ui->btnBitBtn5)})
        w->setEnabled(true);
}

void TFrmkjfp_BDC::btncancleClick() { close(); }

void TFrmkjfp_BDC::btnOKClick()
{
    // Checking, saving, voiding and printing belong to the save, which
    // plugs in here.
    if (OkCaption() == QStringLiteral("作废")) {
        if (OnVoid)
            OnVoid(*this);
    } else if (OnIssue) {
        OnIssue(*this);
    }
}

// Picks the invoice number. The entry is emptied first, so a cancelled pick leaves an empty form
// and not the old invoice. When voiding, the pick is handed to OnVoidNumberPick.
void TFrmkjfp_BDC::btn3Click()
{
    ResetEntry();
    if (InvoiceFormMode == 2) {
        if (OnVoidNumberPick)
            OnVoidNumberPick(*this);
        return;
    }
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (!openBound(q, {NumberPickSql(), {{QStringLiteral("KPYBM"), OperatorId.trimmed()}}}) || q.IsEmpty())
        return;
    q.First();
    Money end;
    Money next;
    // Compared as numbers, since as text "99" would sort after "100". With an end of 200, a next
    // number of 200 can still be used and 201 means the range is finished. If either does not
    // parse, the test is skipped. Only the first row is tested.
    if (Money::tryParse(q.FieldByName(QStringLiteral("ZZHM")).AsString(), end)
        && Money::tryParse(q.FieldByName(QStringLiteral("DQSYHM")).AsString(), next) && end < next) {
        ShowInfo(QStringLiteral("开票号码已经用完，请重新申请！"));
        return;
    }
    std::array<QString, 7> values;
    if (!frmPopup)
        frmPopup = new TfrmPopup;
    // values comes back in the order of the field list, so the indexes 0 to 6 below depend on that
    // order. False means nothing was picked.
    if (!frmPopup->SelectSeven(ui->edtFPHM, q,
                               {QStringLiteral("DQSYHM"), QStringLiteral("pjdm"), QStringLiteral("pjmc"),
                                QStringLiteral("PJLXBM"), QStringLiteral("PJBM"), QStringLiteral("ZGBM"),
                                QStringLiteral("QSHM")},
                               {QStringLiteral("发票号码"), QStringLiteral("发票代码"), QStringLiteral("发票种类"),
                                QStringLiteral("发票种类编码"), QStringLiteral("发票编码"), QStringLiteral("字轨编码"),
                                QStringLiteral("起始号码")},
                               {110, 110, 110, 110, 110, 110, 110}, {true, true, true, true, true, true, true}, values))
        return;
    ui->edtFPHM->setText(values[0].toUpper());
    ui->edtfpdm->setText(values[1].toUpper());
    Number.PJMC = values[2].toUpper();
    Number.PJLXBM = values[3].toUpper();
    Number.PJBM = values[4].toUpper();
    Number.ZGBM = values[5].toUpper();
    Number.QSHM = values[6].toUpper();
}

// Refuses a key by setting it to null while the invoice code is empty, as a number means nothing
// without its code.
void TFrmkjfp_BDC::edtFPHMKeyPress(QChar &key)
{
    if (ui->edtfpdm->text().isEmpty())
        key = QChar(0);
}

bool TFrmkjfp_BDC::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Keys without text, such as arrows, pass through. Backspace does have text and is refused
        // like a digit while there is no code.
        if (watched == ui->edtFPHM && !k->text().isEmpty()) {
            QChar key = k->text().at(0);
            edtFPHMKeyPress(key);
            if (key.isNull())
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Rewrites the name and number boxes of one side from its global party list.
void TFrmkjfp_BDC::showParties(bool payee)
{
    QString names;
    QString numbers;
    PartyBoxTexts(payee ? InvoicePayees : InvoicePayers, names, numbers);
    (payee ? ui->edtSKFMC_BDC : ui->edtFKFMC_BDC)->setText(names);
    (payee ? ui->edt_NSRSBH_SKF_BDC : ui->edt_NSRSBH_FKF_BDC)->setText(numbers);
}

// Lets the user choose one side's parties in a modal dialog that works on the global lists, then
// shows the result. The title is the only thing set here that differs between the two sides.
void TFrmkjfp_BDC::pickParties(bool payee)
{
    if (!Frmselectfskf)
        Frmselectfskf = new TFrmselectfskf(this);
    Frmselectfskf->setWindowTitle(payee ? QStringLiteral("选择收款方信息") : QStringLiteral("选择付款方信息"));
    Frmselectfskf->exec();
    const Tjyfinfoarr &side = payee ? InvoicePayees : InvoicePayers;
    if (side.isEmpty())
        return;
    const Tjyfinfo &first = side.first();
    // Only the first party is examined. If it has neither an identity type nor the name field
    // tested for its side, the row counts as blank and the boxes keep their text.
    const bool named = !first.ZJLXBM.trimmed().isEmpty() || !(payee ? first.QYNM : first.QYMC).trimmed().isEmpty();
    if (!named)
        return;
    showParties(payee);
}

void TFrmkjfp_BDC::btn1Click() { pickParties(false); }
void TFrmkjfp_BDC::btn2Click() { pickParties(true); }

// Registers a new enterprise or person in its own dialog and makes it the side's party at once.
// The dialog hands its result over in the AddedParty globals.
void TFrmkjfp_BDC::quickAdd(bool payee)
{
    ui::Message question;
    question.caption = QStringLiteral("选择");
    question.text = QStringLiteral("选择是增加企业\r\n选择否增加自然人");
    question.icon = ui::Icon::Question;
    question.buttons = ui::Buttons::YesNo;
    const bool enterprise = ui::showMessage(question) == ui::Answer::Yes;
    // Only a party the dialog saved: after a cancel the globals still hold
    // the party added before.
    if (!(enterprise ? OpenEnterpriseQuickAdd(this) : OpenPersonQuickAdd(this)) || AddedPartyName.isEmpty())
        return;
    Tjyfinfo party;
    party.mark = 2;
    party.BL = QStringLiteral("100");
    if (enterprise) {
        party.QYMC = AddedPartyName;
        party.NSRSBH = AddedPartyIdNo;
        party.DZ = AddedPartyAddress;
        party.ZJLXBM = QStringLiteral("0");
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // The dialog does not hand back the enterprise's key, so it is looked up by tax number. If
        // that finds nothing, the party is still used, with an empty QYNM.
        if (openBound(q, {QStringLiteral("select qymc,qynm,dz from bdc_swdjzb where nsrsbh=:NSRSBH"),
                          {{QStringLiteral("NSRSBH"), AddedPartyIdNo.trimmed()}}})
            && !q.IsEmpty())
            party.QYNM = q.FieldByName(QStringLiteral("qynm")).AsString();
    } else {
        party.XM = AddedPartyName;
        party.ZJLXBM = AddedPartyIdType;
        party.ZJH = AddedPartyIdNo;
    }
    Tjyfinfoarr &side = payee ? InvoicePayees : InvoicePayers;
    // Replaces the whole side, including several parties chosen earlier.
    side = {party};
    (payee ? ui->edtSKFMC_BDC : ui->edtFKFMC_BDC)->setText(AddedPartyName.toUpper());
    (payee ? ui->edt_NSRSBH_SKF_BDC : ui->edt_NSRSBH_FKF_BDC)->setText(AddedPartyIdNo.toUpper());
}

void TFrmkjfp_BDC::btnAddfkfClick() { quickAdd(false); }
void TFrmkjfp_BDC::btnaddskfClick() { quickAdd(true); }

// Offers the tax receipts that can be attached to an invoice in modes 1 and 3. The statement needs
// the server date, so here, unlike in SetupForMode, a failed date ends the action.
void TFrmkjfp_BDC::btnBitBtn5Click()
{
    const int mode = InvoiceFormMode;
    if (mode != 1 && mode != 3)
        return;
    QString today;
    try {
        today = GetServerDate();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    if (!openBound(q, ReceiptPickSql(mode, !ui->edtSKFMC_BDC->text().trimmed().isEmpty(), InvoicePayees, today)))
        return;
    if (!frmPopup)
        frmPopup = new TfrmPopup;
    std::array<QString, 6> values;
    if (!frmPopup->SelectSixMulti(ui->edt_WSPZHM_BDC, q,
                                  {QStringLiteral("SPH"), QStringLiteral("PJMC"), QStringLiteral("PJZGMC"),
                                   QStringLiteral("je"), QStringLiteral("pjbm"), QStringLiteral("pjzgbm")},
                                  {QStringLiteral("税票号"), QStringLiteral("票据名称"), QStringLiteral("字轨名称"),
                                   QStringLiteral("应征税金"), QStringLiteral("pjbm"), QStringLiteral("pjzgbm")},
                                  {50, 110, 110, 80, 10, 10}, values))
        return;
    // Several rows can be marked, so the result is taken from PickedRows and not from values.
    ReceiptsPicked(frmPopup->PickedRows);
}

// Takes over the marked receipts and lists their numbers in the box, separated by commas. The
// positions 0 to 5 follow the field list given to SelectSixMulti, so both must change together.
void TFrmkjfp_BDC::ReceiptsPicked(const QList<std::array<QString, 6>> &rows)
{
    // A new pick replaces the former one and does not add to it.
    ClearSelectedReceipts();
    QStringList numbers;
    for (const auto &row : rows) {
        TSpinfo r;
        r.SPH = row[0];
        r.PJMC = row[1];
        r.PJZGMC = row[2];
        r.YZSJ = row[3];
        r.PJBM = row[4];
        r.PJZGBM = row[5];
        PickedReceiptsRealEstate << r;
        numbers << row[0].toUpper();
    }
    ui->edt_WSPZHM_BDC->setText(numbers.join(QLatin1Char(',')));
}

// Serves both tax buttons: it reads the state of RBZHEN, so a click on either one sets the
// template box and receipt controls correctly.
void TFrmkjfp_BDC::RBZHENClick()
{
    const bool on = ui->RBZHEN->isChecked();
    ui->CBZHEN->setEnabled(on);
    ui->edt_WSPZHM_BDC->setEnabled(on);
    ui->btnBitBtn5->setEnabled(on);
    // A tax-free invoice shows (and prints) no tax.
    Lines.TaxFree = InvoiceFormMode == 3 && !on;
    if (Lines.Bound() && Lines.Data.RecordCount() > 0)
        Lines.RefreshAgentTaxAmount();
}

void TFrmkjfp_BDC::RBMIANClick() { RBZHENClick(); }

// A one-row table under the grid, column for column, scrolled with it.
void TFrmkjfp_BDC::makeFooter()
{
    QTableWidget *grid = ui->dbgrdhWare_BDC;
    // Without a grid layout around the grid no footer is made; footer_ then stays unset and
    // updateFooter does nothing.
    auto *layout = qobject_cast<QGridLayout *>(grid->parentWidget()->layout());
    if (!layout)
        return;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    // The grid's cell must be read before the grid is taken out, as the box holding grid and
    // footer goes into that same cell.
    layout->getItemPosition(layout->indexOf(grid), &row, &column, &rowSpan, &columnSpan);
    auto *box = new QWidget(grid->parentWidget());
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    layout->removeWidget(grid);
    boxLayout->addWidget(grid);
    footer_ = new QTableWidget(1, grid->columnCount(), box);
    footer_->setObjectName(QStringLiteral("dbgrdhWare_BDCFooter"));
    footer_->horizontalHeader()->hide();
    footer_->verticalHeader()->setVisible(grid->verticalHeader()->isVisible());
    // An empty label keeps the row number 1 from appearing beside the totals.
    footer_->setVerticalHeaderLabels({QString()});
    footer_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    footer_->setFocusPolicy(Qt::NoFocus);
    footer_->setSelectionMode(QAbstractItemView::NoSelection);
    // The footer has no visible scroll bar, but its hidden one still moves the columns and is
    // driven by the grid's bar below.
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height of one row plus the frame above and below it.
    footer_->setFixedHeight(footer_->rowHeight(0) + 2 * footer_->frameWidth());
    boxLayout->addWidget(footer_);
    layout->addWidget(box, row, column, rowSpan, columnSpan);
    // With footer_ as the receiver, the connection ends when the footer is destroyed.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer_,
            [this](int c, int, int width) { footer_->setColumnWidth(c, width); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(),
            &QScrollBar::setValue);
    updateFooter();
}

// Copies columns, widths and hidden state from the grid and writes the sums again. It can run
// before the footer exists, because SetupForMode, setTotals and RefreshGrid call it without
// asking.
void TFrmkjfp_BDC::updateFooter()
{
    if (!footer_)
        return;
    QTableWidget *grid = ui->dbgrdhWare_BDC;
    footer_->setColumnCount(grid->columnCount());
    footer_->verticalHeader()->setFixedWidth(grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0);
    for (int c = 0; c < grid->columnCount(); ++c) {
        footer_->setColumnHidden(c, grid->isColumnHidden(c));
        footer_->setColumnWidth(c, grid->columnWidth(c));
        auto *item = new QTableWidgetItem(FooterText(c));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table owns its items and deletes the one replaced here.
        footer_->setItem(0, c, item);
    }
}

// Maps a grid column to the field summed under it; columns without a sum give an empty text. The
// numbers are grid positions and must follow RealEstateLineColumns.
QString TFrmkjfp_BDC::FooterText(int column) const
{
    const char *field = nullptr;
    switch (column) {
    case 6: field = "JE"; break;
    case 8: field = "wdysk"; break;
    case 9: field = "ybyt"; break;
    case 16: field = "ygrje"; break;
    case 17: field = "ye"; break;
    default: return QString();
    }
    // Columns 16 and 17 are shown only for second-hand invoices, so other modes do not sum them.
    if (column >= 16 && InvoiceFormMode != 3)
        return QString();
    return GroupedMoneyText(Lines.FooterSum(QString::fromLatin1(field)));
}

// Called by Lines whenever its totals change. Setting the amount box also sets off
// edtKPJE_BDCChange, which writes the amount in words.
void TFrmkjfp_BDC::setTotals()
{
    ui->edtKPJE_BDC->setText(RemoveCommas(Lines.AmountFooter));
    ui->edt_SL_BDC->setText(Lines.TaxAmountText);
    updateFooter();
}

// Formats the amount and derives its wording. Its own setText calls would start both handlers
// again, so totalsBusy_ stops them until both boxes are written. Text that is not a number counts
// as zero.
void TFrmkjfp_BDC::edtKPJE_BDCChange()
{
    if (totalsBusy_)
        return;
    totalsBusy_ = true;
    const QString text = ui->edtKPJE_BDC->text();
    Money total;
    if (!Money::tryParse(RemoveCommas(text), total))
        total = Money();
    if (text == QLatin1String("0") || text == QLatin1String("0.00"))
        ui->edtHJDX_BDC->clear();
    else
        ui->edtHJDX_BDC->setText(CapitalText(total));
    ui->edtKPJE_BDC->setText(TotalBoxText(total));
    totalsBusy_ = false;
    edtHJDX_BDCChange();
}

// Reads the amount box and not its own text, so the figure rules: wording typed by hand is
// overwritten with that of the amount.
void TFrmkjfp_BDC::edtHJDX_BDCChange()
{
    if (totalsBusy_)
        return;
    totalsBusy_ = true;
    Money total;
    if (!Money::tryParse(RemoveCommas(ui->edtKPJE_BDC->text()), total))
        total = Money();
    ui->edtHJDX_BDC->setText(CapitalText(total));
    ui->edtKPJE_BDC->setText(TotalBoxText(total));
    totalsBusy_ = false;
}

// ---- Line grid ------------------------------------------------------------------

void TFrmkjfp_BDC::RefreshGrid()
{
    // Setting items raises cellChanged; without this flag each redrawn cell would be treated as
    // typed input and start another redraw.
    refreshing_ = true;
    QTableWidget *g = ui->dbgrdhWare_BDC;
    const auto &columns = RealEstateLineColumns();
    g->setRowCount(Lines.Data.RecordCount());
    for (int r = 0; r < g->rowCount(); ++r) {
        for (const TLineColumn &c : columns) {
            // Dataset rows count from 1 and grid rows from 0.
            QString text = Lines.Data.RowFieldValue(r + 1, QString::fromLatin1(c.field)).toString();
            if (c.index == 3)
                text = AreaKindName(text);
            auto *item = new QTableWidgetItem(text);
            // Area, price and amount take their lock from Lines, which changes with the payment
            // nature; the other columns use their fixed setting.
            bool readOnly = c.readOnly;
            if (c.index == 4)
                readOnly = Lines.AreaReadOnly;
            else if (c.index == 5)
                readOnly = Lines.PriceReadOnly;
            else if (c.index == 6)
                readOnly = Lines.AmountReadOnly;
            if (readOnly)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            g->setItem(r, c.index, item);
        }
    }
    if (Lines.Data.RecordCount() > 0)
        g->setCurrentCell(Lines.Data.RecNo() - 1, g->currentColumn() < 0 ? 0 : g->currentColumn());
    refreshing_ = false;
    updateFooter();
}

// Sends a typed cell to Lines. Area and amount have their own entry methods because other fields
// are derived from them. The closing redraw is needed even for one cell, as a check may have
// emptied it or changed its neighbours.
void TFrmkjfp_BDC::gridCellEdited(int row, int column)
{
    if (refreshing_)
        return;
    // The fields are written to the dataset's current line, so it must first be moved to the
    // edited row.
    Lines.Data.SetRecNo(row + 1);
    const QString text = ui->dbgrdhWare_BDC->item(row, column)->text();
    if (column == 3)
        Lines.SetField(QStringLiteral("MJLXSX"), AreaKindCode(text));  // the code, never the name
    else if (column == 4)
        Lines.AreaEntered(text);
    else if (column == 6)
        Lines.AmountEntered(text);
    else
        Lines.SetField(QString::fromLatin1(RealEstateLineColumns().at(column).field), text);
    RefreshGrid();
}

void TFrmkjfp_BDC::dbgrdhWare_BDCKeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    Lines.DeleteCurrentLine();
    RefreshGrid();
}

// Connects the grid's row handling with the dataset: adding, checking, deleting, posting and
// cancelling a row all act on Lines, and the grid is redrawn where its content changes.
void TFrmkjfp_BDC::attachGridRows()
{
    TGridRows::Hooks hooks;
    hooks.append = [this] {
        Lines.Data.Append();
        // Posted at once, so the new line is a full record in Browse state and not an open edit.
        Lines.Data.Post();
        RefreshGrid();
    };
    // A line without its project is not finished: the next one would have no
    // project to take.
    hooks.rowValid = [this](int row) {
        // A grid row beyond the last record has no line behind it and therefore passes.
        if (row >= Lines.Data.RecordCount()
            || !Lines.Data.RowFieldValue(row + 1, QStringLiteral("bdcxmnm")).toString().trimmed().isEmpty())
            return true;
        ShowInfo(QStringLiteral("当前行输入不完整或非法！"));
        return false;
    };
    hooks.remove = [this](int row) {
        // An open edit is finished before the dataset moves to the row that is to be deleted.
        if (Lines.Data.GetState() != TClientDataSet::State::Browse)
            Lines.Data.Post();
        Lines.Data.SetRecNo(row + 1);
        dbgrdhWare_BDCKeyDown(Qt::Key_Delete);
    };
    hooks.post = [this](int) { dbgrdhWare_BDCExit(); };
    hooks.cancel = [this](int) {
        // With no edit open there is nothing to take back; otherwise the redraw brings the former
        // values back into the cells.
        if (Lines.Data.GetState() != TClientDataSet::State::Browse) {
            Lines.Data.Cancel();
            RefreshGrid();
        }
    };
    hooks.plainDelete = true;
    TGridRows::Attach(ui->dbgrdhWare_BDC, TGridRows::Rows::Editable, hooks);
}

void TFrmkjfp_BDC::dbgrdhWare_BDCExit()
{
    // Posting makes sense only while a line is being edited or added.
    if (Lines.Data.GetState() != TClientDataSet::State::Browse)
        Lines.Data.Post();
}

// Runs the pick for a column: it opens the list over the grid, hands the chosen row to the
// matching Apply method of Lines and redraws. Both the edit button and a double click arrive here.
// Cancelling returns before anything is applied.
void TFrmkjfp_BDC::dbgrdhWare_BDCEditButtonClick(int column)
{
    // Only the picked columns have an edit button; a double click elsewhere
    // opens the cell's editor, which a redraw would close.
    if (column != 0 && column != 2 && column != 7 && column != 10)
        return;
    try {
        // A pick needs a line to go into, so an empty set gets its first one here.
        if (Lines.Data.RecordCount() == 0)
            Lines.Data.Append();
        const int row = ui->dbgrdhWare_BDC->currentRow();
        // The choice must land on the row the user is on, not on the one the dataset last stood
        // on.
        if (row >= 0)
            Lines.Data.SetRecNo(row + 1);
        QWidget *cell = ui->dbgrdhWare_BDC->viewport();
        if (!frmPopup)
            frmPopup = new TfrmPopup;
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        if (column == 0) {
            const QString payeeNo = ui->edt_NSRSBH_SKF_BDC->text();
            // Projects are searched by the payee's number, so without one the pick is refused and
            // the cursor goes to the payee box.
            if (payeeNo.trimmed().isEmpty()) {
                ShowWarning(QStringLiteral("对不起，请输入收款方信息！"));
                ui->edtSKFMC_BDC->setFocus();
                return;
            }
            if (!openBound(q, Lines.ProjectPickSql(payeeNo, InvoicePayees)))
                return;
            QString value;
            if (!frmPopup->SelectOne(cell, q, QStringLiteral("BDCXMMC"), QStringLiteral("不动产项目名称"), 200, value))
                return;
            // Only the name is shown in the list; the key and the type are read from the query,
            // which stands on the chosen row.
            Lines.ApplyProjectChoice(q.FieldByName(QStringLiteral("BDCXMMC")).AsString(),
                                     q.FieldByName(QStringLiteral("BDCXMNM")).AsString(),
                                     q.FieldByName(QStringLiteral("XMLBBM")).AsString());
        } else if (column == 2) {
            const TBoundSql s = Lines.HousePickSql(InvoicePayees);
            HousePickSql = s.sql;
            // The address list's find runs it again, with its values.
            AddressPickBaseSql = s.sql;
            AddressPickParams = s.params;
            if (!openBound(q, s))
                return;
            // These boxes are never shown; they just carry the picked address and room back from
            // the popup.
            QLineEdit address, room, key;
            if (!PopupPickAddress(q, QStringLiteral("dz"), QStringLiteral("fh"), QStringLiteral("state"),
                                  QStringLiteral("地址"), QStringLiteral("房号"), QStringLiteral("状态"), &address, &room,
                                  nullptr, 200, 50, 50, cell))
                return;
            Lines.ApplyHouseChoice(q.FieldByName(QStringLiteral("fcnm")).AsString(), address.text(), room.text());
        } else if (column == 7) {
            if (!openBound(q, {TRealEstateLines::NaturePickSql(), {}}))
                return;
            std::array<QString, 2> values;
            if (!frmPopup->SelectTwo(cell, q, {QStringLiteral("kxxzbm"), QStringLiteral("kxxz")},
                                     {QStringLiteral("款项性质编码"), QStringLiteral("款项性质")}, {100, 75}, values,
                                     false))
                return;
            // The code comes first and the name second, in the order of the field list above.
            Lines.ApplyNatureChoice(values[0], values[1]);
        } else if (column == 10) {
            if (!openBound(q, {TRealEstateLines::ContractPickSql(), {}}))
                return;
            std::array<QString, 2> values;
            if (!frmPopup->SelectTwo(cell, q, {QStringLiteral("htlxbm"), QStringLiteral("htlx")},
                                     {QStringLiteral("合同类型编码"), QStringLiteral("合同类型")}, {70, 80}, values,
                                     false))
                return;
            Lines.ApplyContractChoice(values[0], values[1]);
        }
    } catch (const std::exception &e) {
        // An error inside a pick is shown and the form stays open. The redraw below then displays
        // whatever Lines holds at that point.
        ShowInfo(QString::fromUtf8(e.what()));
    }
    RefreshGrid();
}

// Makes the form available under its class name. The first function returns the open form or null,
// and the second creates one and stores it in the global. It has to run before the form is
// requested by name.
void RegisterRealEstateInvoiceForms()
{
    RegisterFormOpener(QStringLiteral("TFrmkjfp_BDC"), {[]() -> QWidget * { return Frmkjfp_BDC; },
                                                        [](QWidget *owner) -> QWidget * {
                                                            Frmkjfp_BDC = new TFrmkjfp_BDC(owner);
                                                            return Frmkjfp_BDC;
                                                        }});
}
