/*
 * Edits one line of a withholding template as a main tax or as a surcharge on one. The mode,
 * SetTemplate and SetLine must be set before the dialog shows, because FormShow reads them to fill
 * the controls. The combos hold only names; kindCodes_, items_ and formulas_ hold the codes at the
 * same indexes, so a list and its combo are refilled together. filling_ mutes the change handlers
 * while code fills the combos. OK collects Input, checks it, saves it, reloads the template window
 * and closes.
 */
#include "tfrmxtwh_addhysz.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include "datamodule.h"
#include "messages.h"
#include "publicfunctions.h"
#include "tfrmxtwh_sjzd_hy.h"
#include "ui_tfrmxtwh_addhysz.h"

int TemplateLineDialogMode = 1;
TFrmXTWH_AddHYSZ *FrmXTWH_AddHYSZ = nullptr;

namespace {

const QString kMain = QStringLiteral("主税");
const QString kSurcharge = QStringLiteral("附加税");
// Formula codes offered for each mark. Code 5 is in both sets.
const QList<int> kMainFormulas{0, 5};
const QList<int> kSurchargeFormulas{1, 2, 5};

}  // namespace

TFrmXTWH_AddHYSZ::TFrmXTWH_AddHYSZ(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmXTWH_AddHYSZ)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A rate fits the column: five places before the point, six after.
    ui->edt_SL->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}(\\.\\d{0,6})?")), ui->edt_SL));
    // Other methods select these by index, so main tax has to stay at 0 and surcharge at 1.
    ui->cbb_ZSZBJ->addItems({kMain, kSurcharge});
    ui->cbb_SZMC->installEventFilter(this);
    ui->cbb_SMMC->installEventFilter(this);
    connect(ui->cbb_SZMC, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cbb_SZMCChange();
    });
    connect(ui->cbb_SMMC, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cbb_SMMCChange();
    });
    connect(ui->cbb_ZSZBJ, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cbb_ZSZBJChange();
    });
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmXTWH_AddHYSZ::~TFrmXTWH_AddHYSZ()
{
    if (FrmXTWH_AddHYSZ == this)
        FrmXTWH_AddHYSZ = nullptr;
    delete ui;
}

void TFrmXTWH_AddHYSZ::SetTemplate(const QString &code, const QString &name, bool hasLines)
{
    templateCode_ = code.isEmpty() ? QStringLiteral("0") : code;
    templateName_ = name;
    hasLines_ = hasLines;
}

void TFrmXTWH_AddHYSZ::SetLine(const TemplateLine &line)
{
    line_ = line;
}

void TFrmXTWH_AddHYSZ::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A show event from the window system, such as restoring the window, must not refill the form
    // and lose the user's entries.
    if (!e->spontaneous())
        FormShow();
}

bool TFrmXTWH_AddHYSZ::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->cbb_SZMC || watched == ui->cbb_SMMC) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter moves on to the next control. Returning true keeps the key from reaching the
        // dialog, where it could press the default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty kindCode lists the items of all enabled kinds. filling_ ends as false whatever it was
// before, so a caller that is still filling has to set it again, as FormShow does.
void TFrmXTWH_AddHYSZ::fillItems(const QString &kindCode)
{
    filling_ = true;
    items_ = LoadTaxItems(DM->mysqlqryh1, kindCode);
    ui->cbb_SMMC->clear();
    for (const TaxItem &item : items_)
        ui->cbb_SMMC->addItem(item.name);
    ui->cbb_SMMC->setCurrentIndex(-1);
    filling_ = false;
}

// chosen is a row of the list, not a formula code: 0 takes the first formula, -1 none.
void TFrmXTWH_AddHYSZ::fillFormulas(const QList<int> &codes, int chosen)
{
    formulas_ = LoadFormulas(DM->mysqlqryh1, codes);
    ui->cbb_JSGS->clear();
    for (const CodeName &f : formulas_)
        ui->cbb_JSGS->addItem(f.name);
    ui->cbb_JSGS->setCurrentIndex(formulas_.isEmpty() ? -1 : chosen);
}

void TFrmXTWH_AddHYSZ::FormShow()
{
    mode_ = TemplateLineDialogMode;
    setWindowTitle(mode_ == 1 ? QStringLiteral("添加行业模板明细") : QStringLiteral("修改行业模板明细"));
    ui->edt_HYMBMC->setText(templateName_);
    ui->edt_SL->clear();
    ui->edt_ysjc->clear();
    ui->edt_YSJCMC->clear();
    ui->cbb_ZSZBJ->setEnabled(true);
    ui->cbb_ZSXH->setEnabled(true);

    filling_ = true;
    const QList<CodeName> kinds = LoadTaxKinds(DM->mysqlqryh1);
    kindCodes_.clear();
    ui->cbb_SZMC->clear();
    for (const CodeName &k : kinds) {
        kindCodes_.append(k.code);
        ui->cbb_SZMC->addItem(k.name);
    }
    ui->cbb_SZMC->setCurrentIndex(-1);
    ui->cbb_ZSZBJ->setCurrentIndex(-1);
    filling_ = false;
    fillItems(QString());

    if (!hasLines_) {
        // The first line of a template is its main tax number 1.
        filling_ = true;
        ui->cbb_ZSZBJ->setCurrentIndex(0);
        filling_ = false;
        ui->cbb_ZSZBJ->setEnabled(false);
        // Only an editable combo shows a text that is not among its entries.
        ui->cbb_ZSXH->setEditable(true);
        ui->cbb_ZSXH->clear();
        ui->cbb_ZSXH->setEditText(QStringLiteral("1"));
        ui->cbb_ZSXH->setEnabled(false);
        fillFormulas(kMainFormulas, 0);
    } else {
        ui->cbb_ZSXH->setEditable(false);
        ui->cbb_ZSXH->clear();
        ui->cbb_JSGS->clear();
        formulas_.clear();
    }
    if (mode_ != 2 || line_.xh.isEmpty())
        return;

    filling_ = true;
    // A kind that is no longer enabled is not in kindCodes_. indexOf then gives -1 and the box
    // stays empty until a kind is chosen.
    ui->cbb_SZMC->setCurrentIndex(int(kindCodes_.indexOf(line_.kindCode)));
    filling_ = false;
    fillItems(line_.kindCode);
    filling_ = true;
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].name == line_.itemName || items_[i].code == line_.itemCode)
            ui->cbb_SMMC->setCurrentIndex(i);
    // Set while muted, with showMain or showSurcharge called directly below, so loading a line
    // does not run the surcharge check of cbb_ZSZBJChange.
    ui->cbb_ZSZBJ->setCurrentIndex(line_.isMain() ? 0 : 1);
    filling_ = false;
    if (line_.isMain()) {
        showMain();
    } else {
        showSurcharge();
        // Entries read like "1 建筑业"; their first word is the line number that zsxh holds.
        for (int i = 0; i < ui->cbb_ZSXH->count(); ++i)
            if (FirstWord(ui->cbb_ZSXH->itemText(i)) == line_.zsxh)
                ui->cbb_ZSXH->setCurrentIndex(i);
    }
    // Drops the formula showMain has just preselected. If the line's own formula is not offered
    // for its mark, the box stays empty and has to be filled before saving.
    ui->cbb_JSGS->setCurrentIndex(-1);
    for (int i = 0; i < formulas_.size(); ++i)
        if (formulas_[i].name == line_.formulaName || formulas_[i].code == line_.formulaCode)
            ui->cbb_JSGS->setCurrentIndex(i);
    // The stored rate may differ from the item's default. It survives because cbb_SMMCChange was
    // muted while the item was selected.
    ui->edt_SL->setText(line_.rate);
    ui->edt_ysjc->setText(line_.levelCode);
    ui->edt_YSJCMC->setText(BudgetLevelName(DM->mysqlqryh1, line_.levelCode));
}

void TFrmXTWH_AddHYSZ::cbb_SZMCChange()
{
    const int index = ui->cbb_SZMC->currentIndex();
    fillItems(index >= 0 ? kindCodes_.value(index) : QString());
    // Rate and level belonged to the previous item, and the refilled item box has no selection.
    ui->edt_SL->clear();
    ui->edt_ysjc->clear();
    ui->edt_YSJCMC->clear();
}

void TFrmXTWH_AddHYSZ::cbb_SMMCChange()
{
    const int index = ui->cbb_SMMC->currentIndex();
    if (index < 0 || index >= items_.size())
        return;
    const TaxItem &item = items_[index];
    ui->edt_SL->setText(item.rate);
    ui->edt_ysjc->setText(item.levelCode);
    ui->edt_YSJCMC->setText(BudgetLevelName(DM->mysqlqryh1, item.levelCode));
}

void TFrmXTWH_AddHYSZ::showMain()
{
    // In mode 1 the number is for display: Input leaves mainXh empty for a main tax, and
    // SaveTemplateLine takes the next number itself.
    const QString own =
        mode_ == 1 ? QString::number(NextTemplateLineNo(DM->mysqlqryh1, templateCode_)) : line_.xh;
    ui->cbb_ZSXH->setEditable(true);
    ui->cbb_ZSXH->clear();
    ui->cbb_ZSXH->setEditText(own);
    ui->cbb_ZSXH->setEnabled(false);
    fillFormulas(kMainFormulas, 0);
}

void TFrmXTWH_AddHYSZ::showSurcharge()
{
    ui->cbb_ZSXH->setEditable(false);
    ui->cbb_ZSXH->setEnabled(true);
    // The template's main-tax lines; a line is never its own surcharge.
    QString sql = QStringLiteral(
                      "set names gbk;select a.XH,ifnull(b.ZSPM,'') from BM_HYMB a left join BM_ZSPM b on "
                      "b.ZSPMBM=a.ZSPMBM where a.MBBM=%1 and a.XH=a.ZSXH")
                      .arg(templateCode_.toLongLong());
    // XH is a text, so it is cast and compared as a number.
    if (mode_ == 2)
        sql += QStringLiteral(" and cast(a.XH as unsigned)<>%1").arg(line_.xh.toLongLong());
    sql += QStringLiteral(" order by cast(a.XH as unsigned)");
    FillComboFromSql(ui->cbb_ZSXH, sql);
    ui->cbb_ZSXH->setCurrentIndex(-1);
    fillFormulas(kSurchargeFormulas, -1);
}

void TFrmXTWH_AddHYSZ::cbb_ZSZBJChange()
{
    if (ui->cbb_ZSZBJ->currentText() == kSurcharge) {
        // Only a stored line can already be named by surcharges, so mode 1 needs no check.
        if (mode_ == 2 && LineHasSurcharges(DM->mysqlqryh1, templateCode_, line_.xh)) {
            ShowWarning(QStringLiteral("当前主税存在附加税，请先把附加税的主税是当前税种的附加税先清除掉！"));
            // back to the main tax; its number and formulas are still shown
            filling_ = true;
            ui->cbb_ZSZBJ->setCurrentIndex(0);
            filling_ = false;
            return;
        }
        showSurcharge();
    } else if (ui->cbb_ZSZBJ->currentText() == kMain) {
        showMain();
    }
}

TemplateLineInput TFrmXTWH_AddHYSZ::Input() const
{
    TemplateLineInput in;
    in.mode = mode_;
    in.templateCode = templateCode_;
    in.xh = line_.xh;
    const int kind = ui->cbb_SZMC->currentIndex();
    in.kindCode = kind >= 0 ? kindCodes_.value(kind) : QString();
    const int item = ui->cbb_SMMC->currentIndex();
    in.itemCode = item >= 0 && item < items_.size() ? items_[item].code : QString();
    const int formula = ui->cbb_JSGS->currentIndex();
    in.formulaCode = formula >= 0 && formula < formulas_.size() ? formulas_[formula].code : QString();
    in.rate = ui->edt_SL->text();
    in.levelCode = ui->edt_ysjc->text();
    in.levelName = ui->edt_YSJCMC->text();
    // No mark at all counts as main tax. The formula list is still empty then, so formulaCode is
    // empty and the check refuses the line.
    in.main = ui->cbb_ZSZBJ->currentText() != kSurcharge;
    in.mainXh = in.main ? QString() : ui->cbb_ZSXH->currentText();
    return in;
}

void TFrmXTWH_AddHYSZ::btn1Click()
{
    const TemplateLineInput in = Input();
    const LineCheck check = CheckTemplateLine(DM->mysqlqryh1, in);
    if (!check.message.isEmpty()) {
        ShowWarning(check.message);
        // check.control is the objectName of a widget in the form.
        if (auto *control = findChild<QWidget *>(check.control))
            control->setFocus();
        return;
    }
    // The error has been reported by then; the dialog stays open and keeps the entries.
    if (!SaveTemplateLine(DM->mysqlqryh1, in))
        return;
    if (FrmXTWH_SJZD_HY)
        FrmXTWH_SJZD_HY->ReloadLines();
    accept();
}
