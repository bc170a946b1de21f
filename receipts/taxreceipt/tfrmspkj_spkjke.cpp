/*
 * Runs the tax receipt window in the mode copied from ReceiptFormMode when it is built: 1 issues,
 * 2 voids, 3 issues for sub-contractors. In the issuing modes the work goes from the kind of
 * receipt to its number series, then to the payer, the template and the lines. Lines holds the
 * data and the grid shows it: an edited cell goes through gridItemChanged into Lines, and
 * ShowLines writes the grid and the footers back with the grid's signals blocked. Issuing, voiding
 * and printing are reached through the hooks of TaxReceiptHooks, which may be empty.
 */
#include "tfrmspkj_spkjke.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "ui_tfrmspkj_spkjke.h"

#include "datamodule.h"
#include "formopeners.h"
#include "formstock.h"
#include "globals.h"
#include "gridrows.h"
#include "messages.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "sysparams.h"
#include "tfrkpaddzrr.h"
#include "tfrmpopup.h"
#include "tfrmqkpqyxx.h"

TfrmSPKJ_SPKJke *frmSPKJ_SPKJke = nullptr;

// The object is created on the first call, so hooks can be set before a window exists. It is one
// object for the whole program: setting a hook changes every window.
TaxReceiptPlugins &TaxReceiptHooks()
{
    static TaxReceiptPlugins hooks;
    return hooks;
}

namespace {

// The order is that of the grid. The header labels in the constructor and the list of texts in
// ShowLines follow it by position, so a new column has to be added in all three places; cColumns
// must stay last because it serves as the count.
enum Column { cSZMC, cSMMC, cKSSL, cYSSR, cSL, cKJS, cYZSJ, cColumns };

// The line editors pass their keys through the window's key filter.
class LineEditorDelegate : public QStyledItemDelegate {
public:
    LineEditorDelegate(TfrmSPKJ_SPKJke *form) : QStyledItemDelegate(form), form_(form) {}
    // Marks the editor with its column, which eventFilter reads to choose the key rule. Without
    // the property the filter would let the keys through unchecked.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setProperty("gridColumn", index.column());
        editor->installEventFilter(form_);
        return editor;
    }

private:
    TfrmSPKJ_SPKJke *form_;
};

// Changes the colour and nothing else; whether the box can be edited is set separately with
// setReadOnly.
void setGrey(QLineEdit *edit, bool grey)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, grey ? QApplication::palette().color(QPalette::Button)
                                    : QApplication::palette().color(QPalette::Base));
    edit->setPalette(p);
}

// Calling an empty std::function would throw, so a hook that nobody set is skipped and its button
// does nothing.
void runHook(const std::function<void(TfrmSPKJ_SPKJke &)> &hook, TfrmSPKJ_SPKJke *form)
{
    if (hook)
        hook(*form);
}

}  // namespace

// FormShow comes last because it needs Mode and relies on the connections: the number it puts into
// edtSPHM reaches the printed number through edtSPHMChange.
TfrmSPKJ_SPKJke::TfrmSPKJ_SPKJke(QWidget *parent) : QWidget(parent)
{
    ui = new Ui::TfrmSPKJ_SPKJke;
    ui->setupUi(this);
    // The lines are the template's: its amounts are typed, no line is added
    // or deleted through the grid's keys.
    TGridRows::Attach(ui->dgeWare, TGridRows::Rows::NoAppend, {});
    setWindowFlag(Qt::Window);
    // The window deletes itself when closed, so it must be created with new, and a pointer to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    Mode = ReceiptFormMode;
    // The pick list is a global object. It is created here when missing and given up in
    // closeEvent.
    if (!frmPopup)
        frmPopup = new TfrmPopup;

    ui->cbPJLX->addItem(QStringLiteral("中华人民共和国税收通用完税证"));
    QTableWidget *g = ui->dgeWare;
    g->setColumnCount(cColumns);
    g->setHorizontalHeaderLabels({QStringLiteral("税种"), QStringLiteral("品目名称"), QStringLiteral("课税数量"),
                                  QStringLiteral("计税金额或销售收入"), QStringLiteral("税率或单位税额"),
                                  QStringLiteral("已缴或扣除额"), QStringLiteral("应纳金额")});
    g->verticalHeader()->hide();
    g->setItemDelegate(new LineEditorDelegate(this));
    ui->cbNSRSBH->lineEdit()->setMaxLength(20);
    ui->cbNSRSBH->lineEdit()->installEventFilter(this);
    // The box's edit hands its focus to the box: the keys a user types reach
    // the box first, which passes them on to the edit without its filters.
    ui->cbNSRSBH->installEventFilter(this);
    ui->edtSPHM->installEventFilter(this);
    ui->edt_jkd->installEventFilter(this);
    ui->cbPJLX->installEventFilter(this);

    // While FormShow fills the combo, the first addItem selects an entry before its code is in
    // KindCodes. showing_ keeps cbPJLXChange from running on that half-filled pair.
    connect(ui->cbPJLX, &QComboBox::currentIndexChanged, this, [this] {
        if (!showing_)
            cbPJLXChange();
    });
    connect(ui->edtSPHM, &QLineEdit::textChanged, this, &TfrmSPKJ_SPKJke::edtSPHMChange);
    connect(ui->cbNSRSBH, &QComboBox::editTextChanged, this, &TfrmSPKJ_SPKJke::cbNSRSBHChange);
    connect(ui->edtNSRMC, &QLineEdit::textChanged, this, &TfrmSPKJ_SPKJke::edtNSRMCChange);
    connect(ui->btn_SPHM, &QPushButton::clicked, this, &TfrmSPKJ_SPKJke::btnSPHMClick);
    connect(ui->btn1, &QPushButton::clicked, this, &TfrmSPKJ_SPKJke::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &TfrmSPKJ_SPKJke::btn2Click);
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmSPKJ_SPKJke::btn3Click);
    connect(ui->btn4, &QPushButton::clicked, this, &TfrmSPKJ_SPKJke::btn4Click);
    connect(ui->btnNew, &QPushButton::clicked, this, &TfrmSPKJ_SPKJke::btnNewClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TfrmSPKJ_SPKJke::Button1Click);
    // activated reports choices made by the user, so filling the combo in PayerChosen loads no
    // template.
    connect(ui->cbb_ZSHDLX, &QComboBox::activated, this, &TfrmSPKJ_SPKJke::cbb_ZSHDLXChange);
    // cellChanged also fires when the program writes a cell, which is why ShowLines has to block
    // the grid's signals.
    connect(ui->dgeWare, &QTableWidget::cellChanged, this, &TfrmSPKJ_SPKJke::gridItemChanged);
    // Mode and hook are read at the click, so a hook set after the window was opened still counts.
    connect(ui->btnOK, &QPushButton::clicked, this,
            [this] { runHook(Mode == 2 ? TaxReceiptHooks().Void : TaxReceiptHooks().Issue, this); });
    connect(ui->btn_jkddy, &QPushButton::clicked, this, [this] { runHook(TaxReceiptHooks().PrintVoucher, this); });
    connect(ui->btnPrint, &QPushButton::clicked, this, [this] { runHook(TaxReceiptHooks().PrintAgain, this); });
    connect(ui->btnReprint, &QPushButton::clicked, this, [this] { runHook(TaxReceiptHooks().VoidAndReprint, this); });
    connect(ui->Bt_QXZF, &QPushButton::clicked, this, [this] { runHook(TaxReceiptHooks().CancelVoid, this); });
    FormShow();
}

TfrmSPKJ_SPKJke::~TfrmSPKJ_SPKJke()
{
    delete ui;
    // The pointer is reset only if it still names this window; it may already belong to another
    // one.
    if (frmSPKJ_SPKJke == this)
        frmSPKJ_SPKJke = nullptr;
}

void TfrmSPKJ_SPKJke::closeEvent(QCloseEvent *e)
{
    if (frmPopup) {
        // Deleted later and not at once, so that the list can finish an event it is still
        // handling. With the pointer at null the next window creates a new list.
        frmPopup->deleteLater();
        frmPopup = nullptr;
    }
    e->accept();
}

// Formats the time of the database server, not that of this machine. If the query gives no row,
// the time stays invalid and its text is empty.
QString TfrmSPKJ_SPKJke::ReceiptServerTimeText(int kind)
{
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    const QString sql = QStringLiteral("select now() as Servertime");
    q.SetSQL(sql);
    QDateTime now;
    if (OpenSql(q, sql) > 0)
        now = q.FieldByName(QStringLiteral("Servertime")).AsDateTime();
    switch (kind) {
    case 2:
        // now() has whole seconds, so the milliseconds come from the local clock: 14:05:09 on the
        // server and 37 ms here give "140509037".
        return now.toString(QStringLiteral("HHmmss")) + QTime::currentTime().toString(QStringLiteral("zzz"));
    case 3:
        return now.toString(QStringLiteral("yyyyMMddHHmmss"));
    case 4:
        return now.toString(QStringLiteral("yyyy    MM    dd"));
    default:
        return now.toString(QStringLiteral("yyyyMMdd"));
    }
}

// ---- Showing and the receipt number -------------------------------------------

void TfrmSPKJ_SPKJke::setPayerNameEditable(bool editable)
{
    ui->edtNSRMC->setReadOnly(!editable);
    setGrey(ui->edtNSRMC, !editable);
    ui->edtNSRMC->setFixedWidth(editable ? 226 : 290);
}

// Called at the end of the constructor. What the modes share is set first and the differences
// follow. The order matters in mode 2: choosing the kind puts the next number into edtSPHM, and
// the mode's own branch then empties it.
void TfrmSPKJ_SPKJke::FormShow()
{
    showing_ = true;
    RegisteredPayer = 1;
    setPayerNameEditable(false);
    ui->cbb_ZSHDLX->setEnabled(false);

    ui->edt_Date->setText(ReceiptServerTimeText(1));
    ui->dtpSKSSSQ_Begin->setDate(FirstDayOfLastMonth().date());
    ui->dtpSKSSSQ_End->setDate(LastDayOfLastMonth().date());
    LoadUnitInfo();
    ui->edtZSJG->setText(UnitInfo.TaxOfficeName);

    ui->cbPJLX->clear();
    // KindCodes runs parallel to the combo's entries; cbPJLXChange uses the position of the text
    // as index into it.
    KindCodes.clear();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // An operator can hold several segments of one kind, and distinct reduces them to one entry.
    const QString sql = QStringLiteral(
        "select  distinct  a.PJBM,b.PJMC from BDC_PJDT  a  , BM_PJBM  b  where   a.PJBM = b.PJBM and a.PJLX =2 "
        "and a.PJLX = b.PJLX  and  a.KPYBM = :KPYBM");
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("KPYBM"), OperatorId);
    if (OpenSql(q, sql) > 0) {
        for (q.First(); !q.Eof(); q.Next()) {
            ui->cbPJLX->addItem(q.FieldByName(QStringLiteral("PJMC")).AsString());
            KindCodes << q.FieldByName(QStringLiteral("PJBM")).AsString();
        }
    }
    showing_ = false;
    if (KindCodes.isEmpty()) {
        // "0" stands for no kind; btn1Click tests for it before it opens the payer pick.
        PJBM = QStringLiteral("0");
    } else {
        // The first entry is already current from addItem, so this line may emit no signal.
        // cbPJLXChange is therefore called directly.
        ui->cbPJLX->setCurrentIndex(0);
        cbPJLXChange();
    }

    switch (Mode) {
    case 2:
        setWindowTitle(QStringLiteral("税票作废"));
        ui->lbl_HDLX->hide();
        ui->cbb_ZSHDLX->hide();
        ui->edtSPHM->clear();
        ui->edtSPHM->setFixedWidth(160);
        ui->btnOK->setText(QStringLiteral("作废"));
        // Stays off until a key is typed into the number box; edtSPHMKeyPress turns it on.
        ui->btnOK->setEnabled(false);
        for (QWidget *w : {static_cast<QWidget *>(ui->lbl_jhd), static_cast<QWidget *>(ui->edt_jkd),
                           static_cast<QWidget *>(ui->btn_jkddy), static_cast<QWidget *>(ui->btn_xzjkd),
                           static_cast<QWidget *>(ui->btn_SPHM), static_cast<QWidget *>(ui->btn1),
                           static_cast<QWidget *>(ui->btn2)})
            w->hide();
        ui->cbNSRSBH->setFixedWidth(285);
        ui->edtNSRDM->setFixedWidth(285);
        setGrey(ui->cbNSRSBH->lineEdit(), true);
        // In this mode the lines are only shown, so no cell may open an editor.
        ui->dgeWare->setEditTriggers(QAbstractItemView::NoEditTriggers);
        break;
    case 3:
        setWindowTitle(QStringLiteral("总包代征开票"));
        ui->lbl_HDLX->setText(QStringLiteral("项目类别"));
        ui->btn_SPHM->setText(QStringLiteral("..."));
        ui->btnOK->setText(QStringLiteral("开票(&O)"));
        ui->edtNSR_DZ->setReadOnly(true);
        setGrey(ui->edtNSR_DZ, true);
        break;
    default:
        setWindowTitle(QStringLiteral("代征开票"));
        ui->btn_SPHM->setText(QStringLiteral("..."));
        ui->btnOK->setText(QStringLiteral("开票(&O)"));
        ui->dgeWare->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
        ui->edtNSR_DZ->setReadOnly(false);
        setGrey(ui->edtNSR_DZ, false);
        break;
    }
    ResetLines();
}

// Takes number, kind and series from the row the query stands on. Setting edtSPHM also runs
// edtSPHMChange, which updates the printed number.
void TfrmSPKJ_SPKJke::takeSegmentRow(TMySQLQuery &q)
{
    auto f = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
    // Saved before ZGBM is overwritten below. Lines entered under series 5 are dropped when the
    // row brings series 6, and kept when the series stays the same.
    const QString previousSeries = ZGBM;
    ui->edtSPHM->setText(f("DQSYHM"));
    SPH = f("DQSYHM");
    PJBM = f("PJBM");
    ZGBM = f("ZGBM");
    PJSL = f("PJSL");
    QSHM = f("QSHM");
    ZZHM = f("ZZHM");
    PJZGMC = f("PJZGMC");
    PJMC = f("PJMC");
    if (ZGBM != previousSeries)
        ResetLines();
}

// With openOnly the first segment with ZZSYBJ 1 is taken without asking. Otherwise the operator's
// segments of this kind are offered in the pick list.
void TfrmSPKJ_SPKJke::loadSegment(bool openOnly)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString sql = QStringLiteral(
        " select a.PJBM,a.ZGBM,a.PJSL,a.QSHM,a.ZZHM,b.PJZGMC,c.PJMC,a.DQSYHM  from BDC_PJDT a  ,BM_PZZGB b, BM_PJBM  c   "
        "where  a.ZGBM =b.PJZGBM and   a.PJBM = b.PJBM   and a.PJLX = b.PJLXBM and a.pjlx= c.pjlx and a.pjbm= c.pjbm  "
        "and a.PJLX = 2 and a.KPYBM = :KPYBM and a.PJBM = :PJBM") + (openOnly ? QStringLiteral(" and a.ZZSYBJ = 1") : QString());
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("KPYBM"), OperatorId);
    q.SetParam(QStringLiteral("PJBM"), PJBM);
    // Without a row the number and the series shown before stay in place.
    if (OpenSql(q, sql) == 0)
        return;
    if (openOnly) {
        takeSegmentRow(q);
        return;
    }
    std::array<QString, 3> values{ui->edtSPHM->text(), QString(), QString()};
    // After a pick the query stands on the chosen row, and takeSegmentRow reads the row from
    // there; the values array itself is not used further.
    if (frmPopup->SelectThree(ui->edtSPHM, q, {QStringLiteral("DQSYHM"), QStringLiteral("PJZGMC"), QStringLiteral("PJMC")},
                              {QStringLiteral("税票号码"), QStringLiteral("字轨"), QStringLiteral("税票名称")}, {64, 100, 100},
                              values))
        takeSegmentRow(q);
}

void TfrmSPKJ_SPKJke::cbPJLXChange()
{
    // A text without a match, such as that of an empty combo, ends here with kind and series
    // unchanged.
    const int i = ui->cbPJLX->findText(ui->cbPJLX->currentText(), Qt::MatchExactly);
    if (i < 0 || i >= KindCodes.size())
        return;
    ui->lblSPTitle->setText(ui->cbPJLX->currentText());
    PJBM = KindCodes.at(i);
    loadSegment(true);
}

// Makes the list as wide as its longest name plus 15 pixels: a name of 180 pixels gives 195.
// eventFilter calls it on the mouse press, before the list opens.
void TfrmSPKJ_SPKJke::cbPJLXDropDown()
{
    int widest = 0;
    for (int i = 0; i < ui->cbPJLX->count(); ++i)
        widest = qMax(widest, ui->cbPJLX->fontMetrics().horizontalAdvance(ui->cbPJLX->itemText(i)));
    ui->cbPJLX->view()->setMinimumWidth(widest + 15);
}

void TfrmSPKJ_SPKJke::btnSPHMClick()
{
    if (Mode == 2) {
        ShowInfo(QStringLiteral("从数据库中读取当前税票号码的税票信息。"));
        return;
    }
    loadSegment(false);
}

void TfrmSPKJ_SPKJke::edtSPHMChange()
{
    SPH = ui->edtSPHM->text().trimmed();
    if (Mode == 1 || Mode == 3) {
        bool ok = false;
        const qint64 n = SPH.toLongLong(&ok);
        // Fills the number up to ten digits: 7 becomes 0000000007. Text that is no number leaves
        // the last printed number as it was.
        if (ok)
            ui->edtSPHMPrint->setText(QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')));
    }
}

// Returns the key if the box may have it, or QChar(0) if it is used up or refused; eventFilter
// turns the null into a swallowed key.
QChar TfrmSPKJ_SPKJke::edtSPHMKeyPress(QChar key)
{
    if (Mode == 2) {
        // A number being typed is no longer the receipt shown.
        ui->lbl_ZFXX->hide();
        ui->Panel1->setEnabled(false);
        ui->btnOK->setEnabled(true);
    }
    if (key == QChar(kEnter)) {
        if (Mode == 2) {
            // Enter in mode 2 asks for the receipt with the typed number to be shown; in the other
            // modes it opens the pick of segments.
            runHook(TaxReceiptHooks().ShowVoidReceipt, this);
        } else {
            if (Mode == 1)
                focusNextChild();
            btnSPHMClick();
        }
        return QChar(0);
    }
    if (key == QChar(kBackspace) || key.isDigit())
        return key;
    return QChar(0);
}

// ---- Payer ---------------------------------------------------------------------------

void TfrmSPKJ_SPKJke::cbNSRSBHChange()
{
    const QString text = ui->cbNSRSBH->currentText();
    if (text != text.toUpper()) {
        QLineEdit *e = ui->cbNSRSBH->lineEdit();
        // setText moves the caret to the end, so its place is saved and put back; otherwise typing
        // in the middle of an id would jump. setText also runs this handler once more, which ends
        // at once because the text is now in capitals.
        const int caret = e->cursorPosition();
        e->setText(text.toUpper());
        e->setCursorPosition(caret);
    }
}

QChar TfrmSPKJ_SPKJke::cbNSRSBHKeyPress(QChar key)
{
    if (key == QChar(kEnter)) {
        btn1Click();
        return QChar(0);
    }
    // isLetterOrNumber also accepts Chinese characters and full-width digits; the test for codes
    // below 128 keeps those out.
    if (key == QChar(kBackspace) || (key.unicode() < 128 && (key.isLetterOrNumber() || key == u'-')))
        return key;
    return QChar(0);
}

// The four fields describe one person and are cleared together, so that no part of one person is
// left beside another.
void TfrmSPKJ_SPKJke::clearWalkIn()
{
    ZJLXBM.clear();
    ZJH.clear();
    NSHMC.clear();
    NSHDZ.clear();
}

// Choices, name and address are emptied before the checks, so they are gone even when a check
// refuses or the user cancels the list. What is picked goes to PayerChosen, which fills them
// again.
void TfrmSPKJ_SPKJke::btn1Click()
{
    ui->cbb_ZSHDLX->clear();
    TemplateChoices.clear();
    ui->edtNSR_DZ->clear();
    ui->edtNSRMC->clear();
    const QString typed = ui->cbNSRSBH->currentText().trimmed();
    // This query belongs to the data module and is used by btn3Click as well, so it is closed
    // before it gets a new statement.
    TMySQLQuery &q = DM->mysqldtsth2;
    q.Close();
    QString sql;
    if (Mode == 1) {
        if (ui->cbPJLX->currentText().trimmed().isEmpty() || PJBM == QLatin1String("0")) {
            ShowSysWarning(QStringLiteral("请选择票证类型！"));
            return;
        }
        if (ui->edtSPHM->text().trimmed().isEmpty()) {
            ShowSysWarning(QStringLiteral("请选择或者输入税票号码！"));
            return;
        }
        RegisteredPayer = 1;
        // The statement ends inside its where clause, so that the id filter can be appended with
        // "and". The statement from SubContractorPickSql has to allow the same.
        sql = QStringLiteral("select a.*, b.ZCLX  from BDC_SWDJZB   a  left join BM_QYZCLX b on a.DJZCLXBM  = b.ZCLXBM "
                             "where   a.MZHBJ in (1,2,4)  ");
    } else if (Mode == 3) {
        RegisteredPayer = 1;
        LoadUnitInfo();
        sql = SubContractorPickSql();
    } else {
        return;
    }
    // The filter compares the beginning of the id: NSR4 typed in the box becomes the parameter
    // NSR4%. An empty box adds no condition, and no parameter may be set for it.
    if (!typed.isEmpty())
        sql += QStringLiteral(" and a.NSRSBH like :PREFIX");
    q.SetSQL(sql);
    if (Mode == 3)
        q.SetParam(QStringLiteral("OWNQYNM"), UnitInfo.QYNM.isEmpty() ? QStringLiteral("0") : UnitInfo.QYNM);
    if (!typed.isEmpty())
        q.SetParam(QStringLiteral("PREFIX"), typed + QLatin1Char('%'));
    OpenSql(q, sql);
    std::array<QString, 2> values;
    if (!frmPopup->SelectTwo(ui->cbNSRSBH, q, {QStringLiteral("QYMC"), QStringLiteral("NSRSBH")},
                             {QStringLiteral("纳税人名称"), QStringLiteral("纳税人识别号")}, {200, 140}, values, false))
        return;
    // The query stands on the row picked. Only its key is handed on; PayerChosen reads the payer
    // afresh.
    PayerChosen(q.FieldByName(QStringLiteral("QYNM")).AsString());
}

// Makes the payer with this key the current one, fills the choices for the mode and empties the
// lines. If the key cannot be read, the payer shown before stays as it is.
void TfrmSPKJ_SPKJke::PayerChosen(const QString &key)
{
    ReceiptPayer payer;
    if (!ReadReceiptPayer(key, payer))
        return;
    // The walk-in fields belong to the payer they were picked for; a walk-in
    // row starts with no name or address of the payer before.
    clearWalkIn();
    ui->edtNSRMC->clear();
    ui->edtNSR_DZ->clear();
    ui->cbNSRSBH->setEditText(payer.NSRSBH.toUpper());
    ui->edtNSRDM->setText(payer.NSRSBH.toUpper());
    // MZHBJ 1 is the shared row for walk-in payers. Its name is not that of the person, so name
    // and address stay empty until a person is typed or picked.
    if (payer.MZHBJ != QLatin1String("1")) {
        ui->edtNSR_DZ->setText(payer.DZ);
        ui->edtNSRMC->setText(payer.QYMC);
    }
    DJZCLXBM = payer.DJZCLXBM;
    CZFPBM = payer.CZFPBM;
    ui->edt_ZCLX->setText(payer.ZCLX);
    QYNM = payer.QYNM;
    DYQYNM = payer.DYQYNM;
    DEQYBJ = payer.DEQYBJ;
    // Set after the name box was filled, so edtNSRMCChange judged those changes by the previous
    // payer. That clears nothing, because the walk-in fields were emptied at the start.
    MZHBJ = payer.MZHBJ;

    if (Mode == 3) {
        RegisteredPayer = 1;
        TemplateChoices = SubContractChoices(QYNM);
    } else {
        const bool walkIn = MZHBJ == QLatin1String("1");
        // For a walk-in payer the person buttons appear and the name can be typed; for a
        // registered payer both are taken back.
        ui->btn3->setVisible(walkIn);
        ui->btn3->setEnabled(walkIn);
        ui->btn4->setVisible(walkIn);
        ui->btn4->setEnabled(walkIn);
        setPayerNameEditable(walkIn);
        RegisteredPayer = walkIn ? 0 : 1;
        TemplateChoices = PayerTemplateChoices(payer);
    }
    // The combo takes its entries from TemplateChoices in the same order, since cbb_ZSHDLXChange
    // uses its index in that list. It ends with no selection: the user has to choose before lines
    // are loaded.
    const QSignalBlocker block(ui->cbb_ZSHDLX);
    ui->cbb_ZSHDLX->clear();
    for (const TemplateChoice &c : std::as_const(TemplateChoices))
        ui->cbb_ZSHDLX->addItem(c.text);
    ui->cbb_ZSHDLX->setCurrentIndex(-1);

    ui->cbb_ZSHDLX->setEnabled(true);
    ResetLines();
    // Drops the batch chosen for the previous payer. LoadFixedAmount runs after ResetLines, so
    // lines it loads are not emptied again.
    if (RegisteredPayer == 1) {
        DE_CZRQ.clear();
        DE_QYNM.clear();
        DE_SBH.clear();
        ui->dgeWare->setEnabled(true);
        if (DEQYBJ == 1)
            runHook(TaxReceiptHooks().LoadFixedAmount, this);
    }
}

// Registers an enterprise and then sends it through the ordinary pick, with its new id as the
// filter. Nothing happens while that registration dialog is already open.
void TfrmSPKJ_SPKJke::btn2Click()
{
    if (Mode == 2 || FrmqKPQYXX)
        return;
    if (!OpenQuickEnterpriseRegistration(this))
        return;
    ui->cbNSRSBH->setEditText(AddedPartyIdNo);
    ui->edtNSRMC->setText(AddedPartyName);
    ui->edtNSR_DZ->setText(AddedPartyAddress);
    btn1Click();
}

void TfrmSPKJ_SPKJke::btn3Click()
{
    TMySQLQuery &q = DM->mysqldtsth2;
    q.Close();
    const QString sql = QStringLiteral(" select    *  from BDC_ZRRXXB ");
    q.SetSQL(sql);
    if (OpenSql(q, sql) == 0)
        return;
    // The name typed so far is handed to the pick list as its starting value.
    std::array<QString, 2> values{ui->edtNSRMC->text().trimmed(), QString()};
    if (!frmPopup->SelectTwo(ui->edtNSRMC, q, {QStringLiteral("XM"), QStringLiteral("ZJH")},
                             {QStringLiteral("纳税人名称"), QStringLiteral("纳税人识别号")}, {200, 140}, values, true))
        return;
    PersonChosen(q.FieldByName(QStringLiteral("XM")).AsString(), q.FieldByName(QStringLiteral("JTDZ")).AsString(),
                 q.FieldByName(QStringLiteral("ZJLXBM")).AsString(), q.FieldByName(QStringLiteral("ZJH")).AsString());
}

void TfrmSPKJ_SPKJke::PersonChosen(const QString &XM, const QString &JTDZ, const QString &personZJLXBM,
                                   const QString &personZJH)
{
    // NSHMC has to be set before the name box: edtNSRMCChange compares the two and would take a
    // new name for one typed over the previous person. Type and number follow last, so that
    // nothing clears them.
    NSHMC = XM.toUpper();
    ui->edtNSRMC->setText(XM.toUpper());
    ui->edtNSR_DZ->setText(JTDZ);
    NSHDZ = JTDZ;
    ZJLXBM = personZJLXBM;
    ZJH = personZJH;
}

void TfrmSPKJ_SPKJke::btn4Click()
{
    // Returns when the dialog is already open or was left without a person; the AddedParty values
    // are read only after a success.
    if (FrKPAddzrr || !OpenPersonQuickAdd(this))
        return;
    PersonChosen(AddedPartyName, AddedPartyAddress, AddedPartyIdType, AddedPartyIdNo);
}

void TfrmSPKJ_SPKJke::edtNSRMCChange()
{
    // A registered payer's name comes from the register and has no person attached, so there is
    // nothing to check.
    if (MZHBJ != QLatin1String("1"))
        return;
    ui->cbNSRSBH->setEditText(ui->cbNSRSBH->currentText().toUpper());
    // A name typed over the picked person prints someone else: the picked
    // person's certificate must not go with it.
    if (!NSHMC.isEmpty() && ui->edtNSRMC->text() != NSHMC) {
        // With WANG picked, deleting one letter is enough to get here. NSHMC is empty afterwards,
        // so typing WANG again does not bring the certificate back; the person has to be picked
        // again.
        clearWalkIn();
    }
}

// Clears the payer and everything tied to it, then prepares the next number of the current series.
// The payer is cleared before the number is looked up, so it is gone even when no number is left.
void TfrmSPKJ_SPKJke::btnNewClick()
{
    ui->btn3->hide();
    ui->btn3->setEnabled(false);
    ui->btn4->hide();
    ui->btn4->setEnabled(false);
    MZHBJ.clear();
    setPayerNameEditable(false);
    ui->cbNSRSBH->setEditText(QString());
    ui->edt_jkd->clear();
    ui->memoBZ->clear();
    SPH.clear();
    HM_JKD.clear();
    clearWalkIn();
    // 0 means that no number is left. The controls tagged 2 are then the ones left for use, and
    // the rest of the reset is skipped.
    const int next = GetIssuerFirstReceiptNo(QString(), PJBM.toInt(), ZGBM.toInt());
    if (next == 0) {
        ShowInfo(QStringLiteral("您没有可用的税票号码！"));
        EnableControlsByTags(this, {2});
        return;
    }
    // Setting the text runs edtSPHMChange, which fills SPH again after it was cleared above and
    // updates the printed number.
    ui->edtSPHM->setText(QString::number(next));
    ResetLines();
    ui->edt_ZCLX->clear();
    ClearControlsByTag(this, 10);
    ui->cbNSRSBH->setEditText(QString());
    // The choices belong to the payer just removed, so they go and the combo stays locked until
    // PayerChosen fills it.
    ui->cbb_ZSHDLX->clear();
    TemplateChoices.clear();
    ui->cbb_ZSHDLX->setEnabled(false);
    ui->Panel1->setEnabled(true);
    ui->Panel2->setEnabled(true);
    ui->dgeWare->setEnabled(true);
    for (QPushButton *b : {ui->btnReprint, ui->btnPrint, ui->btnNew}) {
        b->hide();
        b->setEnabled(false);
    }
    ui->btnOK->setEnabled(true);
    for (QWidget *w : {static_cast<QWidget *>(ui->lbl_jhd), static_cast<QWidget *>(ui->edt_jkd),
                       static_cast<QWidget *>(ui->btn_jkddy)}) {
        w->show();
        w->setEnabled(true);
    }
}

void TfrmSPKJ_SPKJke::Button1Click()
{
    close();
}

// ---- Lines ---------------------------------------------------------------------------

QString TfrmSPKJ_SPKJke::currentZSXH() const
{
    // Gives an empty text when no row is current, or when the grid still has a row that Lines has
    // lost.
    const int row = ui->dgeWare->currentRow();
    return row >= 0 && row < Lines.count() ? Lines.line(row).ZSXH : QString();
}

void TfrmSPKJ_SPKJke::ShowPrintOutcome(const PrintOutcome &written)
{
    ui->lblPrintOutcome->setText(written.target.isEmpty() ? QString() : written.text());
}

// Writes Lines into the grid and works out the footers. Whatever changes Lines has to call this,
// or the grid shows old values.
void TfrmSPKJ_SPKJke::ShowLines()
{
    QTableWidget *g = ui->dgeWare;
    // Without the block each setText below would return through gridItemChanged as if the user had
    // typed it, and call this method again.
    const QSignalBlocker block(g);
    const int row = g->currentRow();
    g->setRowCount(Lines.count());
    for (int r = 0; r < Lines.count(); ++r) {
        const TaxLine &l = Lines.line(r);
        // In the order of Column. The quantity is left blank, and so is an amount not yet set,
        // which differs from an amount of zero.
        const QStringList texts{l.SZMC, l.SMMC, QString(), l.YSSR ? GroupedMoneyText(*l.YSSR) : QString(),
                                RateText(l.SL), PlainMoneyText(l.KJS), GroupedMoneyText(l.YZSJ)};
        for (int c = 0; c < cColumns; ++c) {
            // Items are kept and written over: this runs inside the grid's
            // own change of an item.
            if (QTableWidgetItem *item = g->item(r, c)) {
                item->setText(texts.at(c));
                continue;
            }
            auto *item = new QTableWidgetItem(texts.at(c));
            // Names, quantity and rate are locked; amount, paid tax and due tax stay open for
            // typing.
            if (c == cSZMC || c == cSMMC || c == cKSSL || c == cSL)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c >= cKSSL)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    }
    // The number of rows may have changed, so the old row is selected again only if it still
    // exists.
    if (row >= 0 && row < Lines.count())
        g->setCurrentCell(row, g->currentColumn() < 0 ? 0 : g->currentColumn());
    ui->lblFooterCount->setText(QString::number(Lines.count()));
    // The totals are added up from the cell texts, so they have to come after the loop that writes
    // them.
    RefreshLineTotals(QStringLiteral("KJS"));
    RefreshLineTotals(QStringLiteral("YZSJ"));
}

void TfrmSPKJ_SPKJke::ResetLines()
{
    Lines.clear();
    FooterKJS = FooterYZSJ = QStringLiteral("0.00");
    ShowLines();
}

void TfrmSPKJ_SPKJke::cbb_ZSHDLXChange()
{
    try {
        ui->dgeWare->setEnabled(true);
        ResetLines();
        // With no selection the index is -1 and value() gives an empty choice, which
        // LoadTemplateLines then reads as template 0.
        const TemplateChoice choice = TemplateChoices.value(ui->cbb_ZSHDLX->currentIndex());
        if (Mode == 1) {
            // A walk-in payer prefers code2 and falls back to code: with code 904, a code2 of "0"
            // or no text keeps 904, while 901 would replace it.
            if (RegisteredPayer == 1)
                TemplateCode = choice.code;
            else
                TemplateCode = choice.code2.isEmpty() || choice.code2 == QLatin1String("0") ? choice.code : choice.code2;
            LoadTemplateLines(QStringLiteral("0"));
        } else if (Mode == 3) {
            TemplateCode = choice.code;
            FBGCNM = choice.code2;
            // Looked up from FBGCNM, which must therefore be set first.
            ZBGCNM = PrimeProjectOf(FBGCNM);
            if (IssuingPeriodAllows(ui->edt_Date->text().toInt())) {
                ui->btn1->setEnabled(true);
                ui->btn2->setEnabled(true);
                LoadTemplateLines(QStringLiteral("0"));
            } else {
                ShowInfo(QStringLiteral("允许开票时间已经过期，请先进行申报再开票！"));
                // Empties the choices, so the payer has to be chosen again before the next try.
                ui->cbb_ZSHDLX->clear();
                TemplateChoices.clear();
                ui->cbb_ZSHDLX->setEnabled(false);
                ui->dgeWare->setEnabled(false);
            }
        }
    } catch (const std::exception &) {
        // A failed choice leaves the lines empty; the database error was shown.
    }
}

// Rebuilds the lines from the current template for one base amount. A newly chosen template comes
// with "0"; an edited amount comes back here when AmountEdited asks for a reload.
void TfrmSPKJ_SPKJke::LoadTemplateLines(const QString &amountText)
{
    const int row = ui->dgeWare->currentRow();
    Money amount;
    // Grouped text such as "1,200.50" is read as 1200.50. Text that is no amount leaves the lines
    // as they are.
    if (!Money::tryParse(RemoveCommas(amountText), amount))
        return;
    const QString code = TemplateCode.isEmpty() ? QStringLiteral("0") : TemplateCode;
    // Read before Lines is replaced, because it comes from the row current now; Load needs it
    // along with the amount.
    const QString zsxh = currentZSXH();
    QList<TaxTemplateRow> rows;
    // When the read fails the lines are emptied, so those of the previous template do not stay
    // under the new code.
    if (!ReadTemplateRows(code, DYQYNM, rows)) {
        Lines.clear();
        ShowLines();
        return;
    }
    Lines.Load(rows, code, amount, zsxh);
    ShowLines();
    if (row >= 0 && row < Lines.count())
        ui->dgeWare->setCurrentCell(row, qMax(0, ui->dgeWare->currentColumn()));
}

// Takes an edited cell into Lines and shows the result. text may be changed on the way: an
// unreadable amount becomes "0" and an empty paid tax "0.00".
void TfrmSPKJ_SPKJke::dgeWareColumns4UpdateData(int column, int row, QString &text)
{
    if (row < 0 || row >= Lines.count())
        return;
    // LoadTemplateLines finds the edited line through the current row, so the two have to agree
    // before an edit is applied.
    if (ui->dgeWare->currentRow() != row)
        ui->dgeWare->setCurrentCell(row, column);
    switch (column) {
    case cYSSR: {
        Money amount;
        if (!Money::tryParse(RemoveCommas(text), amount)) {
            text = QStringLiteral("0");
            amount = Money();
        }
        // Further decimals are rounded before the tax is worked out: 12.348 counts as 12.35.
        amount = amount.roundedToCents();
        // True means that the template has to be read again for this amount. LoadTemplateLines
        // shows the lines itself, hence the return.
        if (Lines.AmountEdited(row, amount)) {
            LoadTemplateLines(amount.toText());
            return;
        }
        break;
    }
    case cSL: {
        Rate rate;
        // A rate that cannot be read changes nothing; ShowLines below puts the old one back into
        // the cell.
        if (Rate::tryParse(text, rate))
            Lines.RateEdited(row, rate);
        break;
    }
    case cKJS: {
        if (text.trimmed().isEmpty())
            text = QStringLiteral("0.00");
        Money paid;
        if (Money::tryParse(RemoveCommas(text), paid))
            Lines.PaidEdited(row, paid.roundedToCents());
        break;
    }
    case cYZSJ: {
        Money due;
        // Written straight into the line: a due tax typed by hand does not recompute other lines,
        // though the footer follows.
        if (Money::tryParse(RemoveCommas(text), due))
            Lines.lines()[row].YZSJ = due.roundedToCents();
        break;
    }
    default:
        break;
    }
    // Also reached after input that was not accepted, and then replaces the typed text with the
    // stored value.
    ShowLines();
}

// Receives the cells changed by typing. The text is a copy: the corrected value gets back to the
// cell through Lines and ShowLines.
void TfrmSPKJ_SPKJke::gridItemChanged(int row, int column)
{
    QTableWidgetItem *item = ui->dgeWare->item(row, column);
    if (!item)
        return;
    QString text = item->text();
    dgeWareColumns4UpdateData(column, row, text);
    // Loading the template again may have left fewer lines than before, so the row is tested once
    // more.
    if (row < Lines.count())
        ds2PostError(row);
}

void TfrmSPKJ_SPKJke::UpdateDependentLines(const QString &mainXH, const Money &tax)
{
    Lines.UpdateDependentLines(mainXH, tax);
    ShowLines();
}

void TfrmSPKJ_SPKJke::RefreshLineTotals(const QString &field)
{
    // KJS in upper or lower case selects the paid tax; another name counts as the due tax.
    const int column = field.compare(QLatin1String("KJS"), Qt::CaseInsensitive) == 0 ? cKJS : cYZSJ;
    QStringList texts;
    for (int r = 0; r < ui->dgeWare->rowCount(); ++r)
        if (QTableWidgetItem *item = ui->dgeWare->item(r, column))
            texts << item->text();
    const QString total = FooterTotal(texts);
    if (column == cKJS) {
        FooterKJS = total;
        ui->lblFooterKJS->setText(total);
    } else {
        FooterYZSJ = total;
        ui->lblFooterYZSJ->setText(total);
        // The due total also drives TotalDue and the sum in words, so they are refreshed with it.
        dgeWareGetFooterParams();
    }
}

void TfrmSPKJ_SPKJke::dgeWareGetFooterParams()
{
    TotalDue = Money::parseOrZero(RemoveCommas(FooterYZSJ));
    try {
        // A total that cannot be put into words throws out_of_range. The box is then emptied, so
        // the words of an earlier total do not stay beside the new figure.
        ui->edtHJDX->setText(TotalInWords(TotalDue));
    } catch (const std::out_of_range &) {
        ui->edtHJDX->clear();
    }
}

QChar TfrmSPKJ_SPKJke::dgeWareKeyPress(int column, const QString &text, int caret, QChar key)
{
    switch (column) {
    case cKSSL:
    case cYSSR:
    case cKJS:
    case cYZSJ:
        // Judged with the caret's position: at the end of "1.23" another digit is refused, because
        // the cents are already there.
        return FilterMoneyKey(text, caret, key);
    case cSL:
        return FilterDecimalKey(text, caret, key);
    default:
        return QChar(0);
    }
}

// Checks the typed number in mode 1 and takes over the series it belongs to. eventFilter calls it
// on Enter in a name column.
void TfrmSPKJ_SPKJke::dgeWareEditButtonClick()
{
    if (Mode != 1)
        return;
    if (ui->edtSPHM->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请选择或输入税票号码！"));
        ui->edtSPHM->setFocus();
        return;
    }
    if (ui->cbPJLX->currentText().trimmed().isEmpty())
        return;
    QString series, seriesName;
    switch (CheckReceiptNumber(OperatorId, PJBM, ui->edtSPHM->text().trimmed(), series, seriesName)) {
    case ReceiptNumberState::NoSegment:
        ShowInfo(QStringLiteral("请重新输入或者选择税票号。"));
        ui->edtSPHM->setFocus();
        return;
    // The number exists in the stock, so its series is taken over although the number itself is
    // refused. Without a segment the series stays as it was.
    case ReceiptNumberState::Issued:
        ZGBM = series;
        PJZGMC = seriesName;
        ShowInfo(QStringLiteral("该税票号码已被开具,请使用其他的税票号码！"));
        ui->edtSPHM->setFocus();
        return;
    case ReceiptNumberState::Free:
        ZGBM = series;
        PJZGMC = seriesName;
        return;
    }
}

// Reports the first thing missing on a line and stops there, so the user sees one message per
// edit. A row outside Lines has nothing to check and passes.
bool TfrmSPKJ_SPKJke::ds2PostError(int row)
{
    if (row < 0 || row >= Lines.count())
        return true;
    const TaxLine &l = Lines.line(row);
    if (l.SZMC.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("税种不允许为空！，请选择税种！"));
        return false;
    }
    if (l.SMMC.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("品目名称不允许为空！，请选择税种！"));
        return false;
    }
    // Tests for an amount never entered; an amount of 0.00 is a value and passes.
    if (!l.YSSR) {
        ShowInfo(QStringLiteral("计税金额或销售收入不允许为空！，请输入计税金额或销售收入！"));
        return false;
    }
    return true;
}

// Sends key presses to the rule for the widget they were typed into. Returning true swallows the
// key, so a rule's QChar(0) becomes true, and an accepted key goes on to the widget.
bool TfrmSPKJ_SPKJke::eventFilter(QObject *watched, QEvent *event)
{
    // The width is set on the press; the event itself goes on, so the combo still opens its list.
    if (watched == ui->cbPJLX && event->type() == QEvent::MouseButtonPress)
        cbPJLXDropDown();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QChar c = key->text().isEmpty() ? QChar(0) : key->text().at(0);
    // Both Enter keys, and Backspace likewise, are turned into one fixed character, so the rules
    // need not know the key codes.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        c = QChar(kEnter);
    else if (key->key() == Qt::Key_Backspace)
        c = QChar(kBackspace);
    // Arrows, function keys and others without a text are not filtered.
    if (c.isNull())
        return QWidget::eventFilter(watched, event);
    if (watched == ui->edtSPHM)
        return edtSPHMKeyPress(c).isNull();
    if (watched == ui->cbNSRSBH->lineEdit() || watched == ui->cbNSRSBH) {
        // Tab, Esc and the copy and paste keys stay the box's own.
        if (!c.isPrint() && c != QChar(kEnter) && c != QChar(kBackspace))
            return QWidget::eventFilter(watched, event);
        return cbNSRSBHKeyPress(c).isNull();
    }
    if (watched == ui->edt_jkd) {
        if (c == QChar(kEnter)) {
            runHook(TaxReceiptHooks().LoadVoucher, this);
            return true;
        }
        return FilterDigitKey(c).isNull();
    }
    const QVariant column = watched->property("gridColumn");
    if (column.isValid()) {
        const int col = column.toInt();
        // Enter is passed on even after the number check, because the editor needs it to write its
        // text to the cell.
        if (c == QChar(kEnter)) {
            if (col == cSZMC || col == cSMMC)
                dgeWareEditButtonClick();
            return QWidget::eventFilter(watched, event);
        }
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // Backspace skips the rule, since deleting adds nothing that could be refused.
        if (edit && c != QChar(kBackspace)) {
            // A key typed over a selection replaces it: the rule sees the text
            // without the selected part ("0.00" selected takes a new amount).
            QString text = edit->text();
            int caret = edit->cursorPosition();
            if (edit->hasSelectedText()) {
                caret = edit->selectionStart();
                // With "50" selected in "1250.00" the rule sees "12.00" and the caret at 2, which
                // is what the new key will be added to.
                text.remove(caret, edit->selectedText().size());
            }
            return dgeWareKeyPress(col, text, caret, c).isNull();
        }
    }
    return QWidget::eventFilter(watched, event);
}
