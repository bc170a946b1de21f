/*
 * Turns the filters a user picks into an invoice query, shows the rows in a grid and offers
 * drill-down, Excel export and a re-upload mark on them. The pickers go through the shared
 * SelectParams and leave a key in a member beside the text shown in the edit; Filter() gathers
 * these keys with the dates, numbers and operator, and Button1Click runs the query into Model. A
 * successful query sets queried_, while resultMode_ and resultKind_ keep the mode and kind it ran
 * with. Double-click and re-upload go by these, because the radio buttons can change while old
 * rows are still on screen. Changing the invoice kind empties the grid until the next query.
 */
#include "tfrmfpkjqkcx.h"
#include "ui_tfrmfpkjqkcx.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "datamodule.h"
#include "declarationpage.h"
#include "dictionary.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "servertime.h"
#include "texthelpers.h"
#include "paperinvoiceform.h"
#include "tfrmselect.h"

Tfrmfpkjqkcx *frmfpkjqkcx = nullptr;

namespace {

// Runs the shared selection dialog; the chosen row, or an empty list.
TDynamicString chooseRow(const QString &title, const QString &table, const QString &captions, int count,
                         const QString &fields, const QString &where, int pageId)
{
    // SelectParams is shared state, so every field is set again on each call; a condition value or
    // result left from an earlier selection would otherwise mix into this one.
    SelectParams.Title = title;
    SelectParams.TableName = table;
    SelectParams.SearchCaptions = captions;
    SelectParams.SearchCount = count;
    SelectParams.Fields = fields;
    SelectParams.Where = where;
    SelectParams.WhereValues.clear();
    SelectParams.ShowTempHouse = 0;
    SelectParams.Result.clear();
    // Created on first need and then reused, so the page has to be set again before each showing.
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = pageId;
    if (ShowSelectForm() != QDialog::Accepted || SelectParams.Result.isEmpty())
        return {};
    // The chosen row comes back as one string with its parts separated by "|"; named() then picks
    // the parts by field name, not by position.
    return SplitString(SelectParams.Result, QStringLiteral("|"));
}

QString named(const TDynamicString &row, const QString &name)
{
    QString v;
    GetNamedValue(name, row, v);
    return v;
}

}  // namespace

Tfrmfpkjqkcx::Tfrmfpkjqkcx(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmfpkjqkcx), Model(new QueryRowsModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->DBGridEh1->setModel(Model);
    // There is nothing to export until Button1Click has loaded a result.
    ui->Button2->setEnabled(false);
    ui->Memo1->setPlainText(QStringLiteral("操作说明：1、按退格(Backspace)键删除当前选择条件！2、双击具体项目名称钻取该项目的台帐信息；\n"
                                           "          3、双击发票代码或发票名称了钻取该发票的式样。"));
    // Zero to ten digits, so an empty box stays valid. The number is kept as text up to the
    // filter, so leading zeros survive: "00012345" is passed on as typed.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this);
    ui->edtstateNo->setValidator(digits);
    ui->edtendNo->setValidator(digits);
    // These three edits show what a picker chose; eventFilter keeps typed keys out of them.
    for (QWidget *w : {ui->edtxmmc, ui->edtfh, ui->edtfkf})
        w->installEventFilter(this);
    // Connected after setupUi, so filling the combo box there does not call the slot on a
    // half-built form.
    connect(ui->cbbxmlb, &QComboBox::currentIndexChanged, this, &Tfrmfpkjqkcx::cbbxmlbChange);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &Tfrmfpkjqkcx::SpeedButton3Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &Tfrmfpkjqkcx::SpeedButton4Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &Tfrmfpkjqkcx::SpeedButton5Click);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmfpkjqkcx::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tfrmfpkjqkcx::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrmfpkjqkcx::Button3Click);
    connect(ui->btn1, &QPushButton::clicked, this, &Tfrmfpkjqkcx::btn1Click);
    connect(ui->rbhzcx, &QRadioButton::clicked, this, &Tfrmfpkjqkcx::rbhzcxClick);
    connect(ui->rbmxcx, &QRadioButton::clicked, this, &Tfrmfpkjqkcx::rbmxcxClick);
    connect(ui->DBGridEh1, &QTableView::doubleClicked, this, &Tfrmfpkjqkcx::DBGridEh1DblClick);
    ChooseExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QStringLiteral("*.xls"),
                                            QStringLiteral("Excel 文件(*.xls)"));
    };
}

Tfrmfpkjqkcx::~Tfrmfpkjqkcx()
{
    delete ui;
    // Cleared only when it points to this object, so destroying another instance does not lose the
    // global one.
    if (frmfpkjqkcx == this)
        frmfpkjqkcx = nullptr;
}

void Tfrmfpkjqkcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show sets up the form; hiding and showing it again keeps the filters the user
    // has entered. The flag is set before FormShow runs, so a further show event during the setup
    // does not start it again.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrmfpkjqkcx::FormShow()
{
    // Also set here, so that calling FormShow directly before the first show does not lead to a
    // second setup.
    shown_ = true;
    // The two combo boxes are filled side by side, names in one and codes in the other. Filter()
    // relies on equal indexes to get the code of the chosen name.
    FillCodeNameCombos(QStringLiteral("bm_czy"), QStringLiteral("CZYNAME"), QStringLiteral("CZYID"),
                       QStringLiteral("CZYNAME"), ui->cbbczy, ui->cbbczybm, true);
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyyMMdd"));
    const QDate first(today.year(), today.month(), 1);
    // The range defaults to the server's current month. The last day is found by going one month
    // on and one day back: in February 2024, 1 February becomes 1 March and then 29 February.
    ui->dtpstate->setDate(first);
    ui->dtpend->setDate(first.addMonths(1).addDays(-1));
    LoadMzhbjFilters();
    QString error;
    // A failure without an error text passes silently, and the combo box keeps its present kind.
    if (!LoadUnitKind(error)) {
        if (!error.isEmpty())
            ShowInfo(error);
    } else if (UnitKind == QLatin1String("3") || UnitKind == QLatin1String("4")) {
        // Signals are held back so the new index does not run cbbxmlbChange by itself; the call at
        // the end runs it once on every path.
        const QSignalBlocker block(ui->cbbxmlb);
        ui->cbbxmlb->setCurrentIndex(1);
    }
    cbbxmlbChange();
}

InvoiceKind Tfrmfpkjqkcx::Kind() const
{
    // Any index other than 1 counts as real estate, including -1 when nothing is selected.
    return ui->cbbxmlb->currentIndex() == 1 ? InvoiceKind::Construction : InvoiceKind::RealEstate;
}

InvoiceQueryMode Tfrmfpkjqkcx::Mode() const
{
    return ui->rbhzcx->isChecked() ? InvoiceQueryMode::Summary : InvoiceQueryMode::Detail;
}

void Tfrmfpkjqkcx::cbbxmlbChange()
{
    // The old rows go first because they belong to the old columns. With queried_ false,
    // double-click and re-upload refuse to work until a new query succeeds.
    Model->Clear();
    queried_ = false;
    const bool realEstate = Kind() == InvoiceKind::RealEstate;
    if (Mode() == InvoiceQueryMode::Detail) {
        // Index 0 makes SpeedButton5Click list companies and index 1 natural persons, so real
        // estate starts with persons and construction with companies. Button1Click also comes
        // through here, so a detail query sets this choice again. The house filter is shown for
        // real estate only.
        ui->ComboBox1->setCurrentIndex(realEstate ? 1 : 0);
        ui->Label_fc->setVisible(realEstate);
        ui->edtfh->setVisible(realEstate);
        ui->SpeedButton4->setVisible(realEstate);
    }
    Model->SetColumns(InvoiceQueryColumns(Mode(), Kind()));
    SetUpQueryGrid(ui->DBGridEh1, Model);
}

void Tfrmfpkjqkcx::SpeedButton3Click()
{
    const bool realEstate = Kind() == InvoiceKind::RealEstate;
    // The kind list is parsed from a setting into whole numbers before it gets here.
    const TDynamicString row =
        realEstate
            ? chooseRow(QStringLiteral("不动产项目列表"), QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("不动产项目名称"), 1,
                        QStringLiteral("BDCXMMC,XMDZ,QYNM_KFDW"),
                        QStringLiteral("( EXISTS (select 1 from bdc_swdjzb where QYNM_KFDW=QYNM and MZHBJ in (")
                            + MzhbjFilterList + QStringLiteral(")))"),
                        1001)
            : chooseRow(QStringLiteral("选择建筑项目"), QStringLiteral("BDC_JZXMDJB"), QStringLiteral("建筑项目名称"), 1,
                        QStringLiteral("JZXMMC,XMLXBM,GCLXBM,XMZTBM,DZ"),
                        QStringLiteral("( EXISTS (select 1 from bdc_swdjzb where QYNM_SGDW=QYNM and MZHBJ in (")
                            + MzhbjFilterList + QStringLiteral(")) )"),
                        1005);
    // Cancelling leaves the earlier key and text as they were.
    if (row.isEmpty())
        return;
    // The key is what filters the query; the name is only for display. Both must change together.
    ProjectKey = named(row, realEstate ? QStringLiteral("BDCXMNM") : QStringLiteral("JZXMNM"));
    ui->edtxmmc->setText(named(row, realEstate ? QStringLiteral("BDCXMMC") : QStringLiteral("JZXMMC")));
}

void Tfrmfpkjqkcx::SpeedButton4Click()
{
    const TDynamicString row = chooseRow(QStringLiteral("房产列表"), QStringLiteral("BDC_FCDJB"),
                                         QStringLiteral("不动产项目,房产类型,房号"), 3,
                                         QStringLiteral("BDCXMNM,DZBM,FH,FCLXBM,JZMJ"), QString(), 1002);
    if (row.isEmpty())
        return;
    HouseKey = named(row, QStringLiteral("FCNM"));
    ui->edtfh->setText(named(row, QStringLiteral("FH")));
}

void Tfrmfpkjqkcx::SpeedButton5Click()
{
    // A company is identified by one key, QYNM, but a natural person needs both the document
    // number and the document type.
    if (ui->ComboBox1->currentIndex() == 0) {
        const TDynamicString row = chooseRow(QStringLiteral("单位列表"), QStringLiteral("BDC_SWDJZB"),
                                             QStringLiteral("企业名称,地税编码,纳税人识别号"), 3,
                                             QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ"), QString(), 1003);
        if (row.isEmpty())
            return;
        PayerQynm = named(row, QStringLiteral("QYNM"));
        ui->edtfkf->setText(named(row, QStringLiteral("QYMC")));
    } else {
        const TDynamicString row = chooseRow(QStringLiteral("选择自然人"), QStringLiteral("BDC_ZRRXXB"),
                                             QStringLiteral("证件号,姓名"), 2, QStringLiteral("ZJH,XM,ZJLXBM"),
                                             QString(), 1004);
        if (row.isEmpty())
            return;
        PayerZjh = named(row, QStringLiteral("ZJH"));
        PayerZjlxbm = named(row, QStringLiteral("ZJLXBM"));
        ui->edtfkf->setText(named(row, QStringLiteral("XM")));
    }
}

bool Tfrmfpkjqkcx::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Backspace empties the text and its key together, since a key left behind would go on
        // filtering while the edit looks empty.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace) {
            if (watched == ui->edtxmmc) {
                ui->edtxmmc->clear();
                ProjectKey.clear();
            } else if (watched == ui->edtfh) {
                ui->edtfh->clear();
                HouseKey.clear();
            } else if (watched == ui->edtfkf) {
                ui->edtfkf->clear();
                PayerQynm.clear();
                PayerZjh.clear();
                PayerZjlxbm.clear();
            }
        }
        // Returning true stops the key press before it reaches the edit, so typing cannot make the
        // name differ from the stored key.
        return true;  // the filter edits take no other key
    }
    return QWidget::eventFilter(watched, event);
}

InvoiceQueryFilter Tfrmfpkjqkcx::Filter() const
{
    InvoiceQueryFilter f;
    // 2 stands for the "all" button, 1 for rbbl and 0 when neither is checked.
    f.blbj = ui->rball->isChecked() ? 2 : ui->rbbl->isChecked() ? 1 : 0;
    f.dateFrom = DateToInt(ui->dtpstate->date());
    f.dateTo = DateToInt(ui->dtpend->date());
    f.numberFrom = ui->edtstateNo->text().trimmed();
    f.numberTo = ui->edtendNo->text().trimmed();
    // With no operator name chosen, operatorCode keeps its default.
    if (!ui->cbbczy->currentText().isEmpty())
        f.operatorCode = ui->cbbczybm->itemText(ui->cbbczy->currentIndex());
    f.projectKey = ProjectKey;
    f.houseKey = HouseKey;
    f.payerQynm = PayerQynm;
    f.payerZjh = PayerZjh;
    f.payerZjlxbm = PayerZjlxbm;
    return f;
}

void Tfrmfpkjqkcx::Button1Click()
{
    // Clears the grid and sets the columns for the current mode and kind before rows are loaded.
    // It also resets queried_, so a query that fails below leaves it false.
    cbbxmlbChange();
    // Remembered with the result, because switching between summary and detail afterwards does not
    // touch the rows already shown.
    resultMode_ = Mode();
    resultKind_ = Kind();
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        PrepareInvoiceQuery(q, resultMode_, resultKind_, Filter());
        q.Open();
        Model->Load(q);
        // Set only after the rows have loaded completely.
        queried_ = true;
        ui->Button2->setEnabled(true);
    } catch (const DbError &e) {
        // Drops whatever was loaded before the failure, so a partial result is neither shown nor
        // exported.
        Model->Clear();
        ui->Button2->setEnabled(false);
        ShowInfo(QStringLiteral("查询错误！错误信息：") + e.Message());
    } catch (const std::exception &e) {
        Model->Clear();
        ui->Button2->setEnabled(false);
        ShowInfo(QStringLiteral("查询错误！错误信息：") + QString::fromUtf8(e.what()));
    }
}

void Tfrmfpkjqkcx::DBGridEh1DblClick(const QModelIndex &index)
{
    if (!queried_ || resultMode_ != InvoiceQueryMode::Detail || !index.isValid())
        return;
    // Compared in upper case, so the spelling of the column definition does not matter.
    const QString field = Model->Columns().value(index.column()).field.toUpper();
    const int row = index.row();
    if (field == QLatin1String("BDCXMMC")) {
        OpenRegisteredDialog(QStringLiteral("Tfrmbdcxmtz_xs"),
                             {{"ProjectCode", Model->Value(row, QStringLiteral("BDCXMNM"))},
                              {"HouseCode", QString()},
                              {"EditEnabled", false}});
    } else if (field == QLatin1String("JZXMMC")) {
        OpenRegisteredDialog(QStringLiteral("Tfrmjzxmtz_xs"),
                             {{"ProjectCode", Model->Value(row, QStringLiteral("JZXMNM"))}});
    } else if (field == QLatin1String("PJDM") || field == QLatin1String("PJMC")) {
        // Taken from the loaded result, not from the combo box, so the paper form matches the
        // invoice in the row.
        const bool realEstate = resultKind_ == InvoiceKind::RealEstate;
        const QString formClass = realEstate ? QStringLiteral("Tfrmbdcfppy") : QStringLiteral("Tfrmjzfppy");
        QWidget *w = RegisteredForm(formClass);
        if (!w)
            return;
        // Number, FPBM and ZGBM are needed together to name one invoice; the number alone is not
        // enough.
        const QString no = Model->Value(row, QStringLiteral("FPHM"));
        const QString kind = Model->Value(row, QStringLiteral("FPBM"));
        const QString series = Model->Value(row, QStringLiteral("ZGBM"));
        // No mode is set: the paper form shows the invoice read-only.
        if (auto *f = qobject_cast<TPaperInvoiceForm *>(w)) {
            f->InvoiceNo = no;
            f->InvoiceKind = kind;
            f->InvoiceSeries = series;
        } else {
            // A form of another class gets the same three values as properties. Either way they
            // must be set before exec(), which returns only once the dialog is closed.
            w->setProperty("InvoiceNo", no);
            w->setProperty("InvoiceKind", kind);
            w->setProperty("InvoiceSeries", series);
        }
        if (auto *d = qobject_cast<QDialog *>(w))
            d->exec();
    }
}

void Tfrmfpkjqkcx::Button2Click()
{
    // An unset function and a cancelled dialog both give an empty name and end the export quietly.
    const QString name = ChooseExportFile ? ChooseExportFile() : QString();
    if (name.isEmpty())
        return;
    // Upper or lower case makes no difference: "a.XLS" passes, while "a.xlsx" is refused.
    if (QFileInfo(name).suffix().toLower() != QLatin1String("xls")) {
        ui::showMessage({QStringLiteral("提示"), QStringLiteral("错误的文件名或文件类型！"), ui::Icon::Warning});
        return;
    }
    // Override cursors are stacked, so each path must restore exactly once. The failure path does
    // so before its message, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        SaveTableToXls(name, Model->ShownTitles(), Model->ShownRows());
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &) {
        QApplication::restoreOverrideCursor();
        ShowInfo(QStringLiteral("导出错误！"));
    }
}

void Tfrmfpkjqkcx::btn1Click()
{
    const QModelIndex current = ui->DBGridEh1->currentIndex();
    // Without a current cell the first row is taken; the Rows() check below makes sure that there
    // is one before it is read.
    const int row = current.isValid() ? current.row() : 0;
    // A summary row names no single invoice.
    if (!queried_ || resultMode_ != InvoiceQueryMode::Detail || Model->Rows() == 0) {
        ShowInfo(QStringLiteral("请先选择需要重新上传的发票记录，再重试！"));
        return;
    }
    const QString fphm = Model->Value(row, QStringLiteral("FPHM"));
    if (!ConfirmYesNo(QStringLiteral("你是否确认对发票号码为[") + fphm + QStringLiteral("]设置重新上传成功！")))
        return;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // A result of 0 means no invoice was marked, and the user is asked to select a record
        // again.
        if (MarkInvoiceForReupload(q, fphm, Model->Value(row, QStringLiteral("FPBM")),
                                   Model->Value(row, QStringLiteral("ZGBM")))
            == 0) {
            ShowInfo(QStringLiteral("请先选择需要重新上传的发票记录，再重试！"));
            return;
        }
        ShowInfo(QStringLiteral("对发票号码为[") + fphm + QStringLiteral("]设置重新上传成功，将在数据上传时进行上传！"));
    } catch (const DbError &e) {
        ShowInfo(e.Message());
    } catch (const std::exception &e) {
        ShowInfo(QString::fromUtf8(e.what()));
    }
}

// Only the re-upload button changes here, as it needs single invoices; the grid keeps its rows and
// columns until the next query or change of kind.
void Tfrmfpkjqkcx::rbhzcxClick() { ui->btn1->setVisible(false); }
void Tfrmfpkjqkcx::rbmxcxClick() { ui->btn1->setVisible(true); }
void Tfrmfpkjqkcx::Button3Click() { close(); }
