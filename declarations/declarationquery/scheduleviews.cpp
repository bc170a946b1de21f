/*
 * Defines the declaration's schedule views, each as a column list, a statement with its key, and
 * for some a double-click that leads deeper. The opener sets the key members of a view and runs
 * it; FormShow then copies them to the labels and loads, except in the two supplementary views,
 * where LoadLines is called directly. Schedule 1 leads to 1-1 and on to the project ledger,
 * schedule 2 to equipment, materials or a ledger, schedule 3 to the levy line view, and the
 * supplementary projects to their lines. Each view has a global pointer that its constructor
 * arranges to clear.
 */
#include "scheduleviews.h"

#include <QLabel>
#include <QPushButton>

#include "declarationquerysql.h"
#include "drilldown.h"
#include "ui_tformbl.h"
#include "ui_tformblmx.h"
#include "ui_tformfb1.h"
#include "ui_tformfb11.h"
#include "ui_tformfb2.h"
#include "ui_tformfb22.h"
#include "ui_tformfb23.h"
#include "ui_tformfb3.h"
#include "ui_tformfb4.h"
#include "ui_tformfb5.h"

TFormFB1 *FormFB1 = nullptr;
TFormFB11 *FormFB11 = nullptr;
TFormFB2 *FormFB2 = nullptr;
TFormFB23 *FormFB23 = nullptr;
TFormFB22 *FormFB22 = nullptr;
TFormFB3 *FormFB3 = nullptr;
TFormFB4 *FormFB4 = nullptr;
TFormFB5 *FormFB5 = nullptr;
TFormBL *FormBL = nullptr;
TFormBLMX *FormBLMX = nullptr;

namespace {

using C = QueryGridColumn;
// The plain format shows 1234.5 as "1234.50", the grouped one as "1,234.50".
const QString k2 = QStringLiteral("0.00");
const QString kGrouped = QStringLiteral("#,##0.00");

// With no number format the value is shown as stored, left-aligned, and the footer can only be a
// fixed text such as the total's caption.
C text(const char *field, const QString &title, const QString &footer = QString())
{
    return {QString::fromLatin1(field), title, {}, footer, {}};
}
// The cell format and the sum format are separate: passing only a grouped format leaves the footer
// at "0.00", so cells read "1,234.50" above a total of "1234.50".
C amount(const char *field, const QString &title, const QString &format = k2, const QString &sum = k2)
{
    return {QString::fromLatin1(field), title, format, {}, sum};
}
// Hidden columns are left out of the grid, its footer and the exported footer. Drill-downs do not
// depend on them, as CurrentValue reads the row by field name whether or not a column exists.
C hidden(const char *field, const QString &title)
{
    return {QString::fromLatin1(field), title, {}, {}, {}, true};
}

// The nine income columns of schedules 1 and 1-1.
QList<C> realEstateIncomeColumns(const QString &format)
{
    return {
        amount("xssr", QStringLiteral("销售收入"), format),
        amount("YSkSR", QStringLiteral("预收款收入"), format),
        amount("qtwkpsr", QStringLiteral("其他未开票收入"), format),
        amount("srhj", QStringLiteral("收入合计"), format),
        amount("yszxs", QStringLiteral("应税减除项目金额|预收款转销售收入部分"), format),
        amount("YSKTH", QStringLiteral("应税减除项目金额|预收款多收退回金额"), format),
        amount("HZFPJE", QStringLiteral("应税减除项目金额|红字发票金额"), format),
        amount("WKPSRBK", QStringLiteral("应税减除项目金额|未开票收入补开发票"), format),
        amount("yssr", QStringLiteral("应税收入"), format),
    };
}

// A view's global, cleared when the view closes (it is freed later) or goes,
// so that the next opening makes a new one.
template <typename View>
void clearOnDestroy(View *view, View *&global)
{
    // The view frees itself some time after it finishes, and a new one may stand in the global by
    // then. Comparing with the captured pointer keeps the late destroyed signal from clearing the
    // newer view; the pointer is only compared there, never followed. The global is captured by
    // reference, which holds because it lives as long as the program.
    const auto clear = [view, &global] {
        if (global == view)
            global = nullptr;
    };
    QObject::connect(view, &QDialog::finished, clear);
    QObject::connect(view, &QObject::destroyed, clear);
}

using Params = QList<QPair<QString, QString>>;
// Parameter names are the statement's placeholders without the colon. This key names the declaring
// unit (QYNM), whereas levyKey below names the operator (CZYBM), so the two cannot stand in for
// each other even though date and serial match.
Params declarationKey(const QString &date, const QString &unit, const QString &serial)
{
    return {{QStringLiteral("CZRQ"), date}, {QStringLiteral("QYNM"), unit}, {QStringLiteral("SBH"), serial}};
}
Params levyKey(const QString &date, const QString &operatorCode, const QString &serial)
{
    return {{QStringLiteral("CZRQ"), date}, {QStringLiteral("CZYBM"), operatorCode}, {QStringLiteral("SBH"), serial}};
}

}  // namespace

// ---- Schedule 1 ----------------------------------------------------------------

TFormFB1::TFormFB1(QWidget *parent) : DeclarationScheduleView(parent)
{
    // The ui struct may be local: setupUi makes the widgets children of the dialog, and
    // BindControls finds them again by name.
    Ui::TFormFB1 ui;
    ui.setupUi(this);
    QList<C> columns{text("xmmc", QStringLiteral("项目名称"), QStringLiteral("合   计："))};
    columns += realEstateIncomeColumns(k2);
    // The last column has an empty field name, which makes its cells and footer blank and
    // CurrentField return "".
    columns << hidden("XMNM", QStringLiteral("项目编号")) << hidden("", QStringLiteral("备注"));
    BindControls(columns, false);
    clearOnDestroy(this, FormFB1);
}

// DeclDate, DeclUnit and DeclSerial must be set before the view is shown, since this runs once
// only.
void TFormFB1::FormShow()
{
    Value1->setText(DeclDate);
    LoadLines(DeclDate, DeclUnit, DeclSerial);
}

void TFormFB1::LoadLines(const QString &date, const QString &unit, const QString &serial)
{
    OpenLines(Schedule1Sql(), declarationKey(date, unit, serial));
}

void TFormFB1::DBGridEh1DblClick()
{
    // An empty field name means there is no current cell or the column has no field; either way
    // there is nothing to open.
    if (CurrentField().isEmpty())
        return;
    // The global is null after the last view closed, so normally a new one is made. It has no
    // parent and frees itself on close.
    if (!FormFB11)
        FormFB11 = new TFormFB11;
    FormFB11->DeclDate = DeclDate;
    FormFB11->DeclUnit = DeclUnit;
    FormFB11->DeclSerial = DeclSerial;
    // The project comes from the clicked row, while date, unit and serial are those this view was
    // opened with. All must be in place before the modal call, in which FormShow reads them.
    FormFB11->ProjectCode = CurrentValue(QStringLiteral("XMNM"));
    FormFB11->ProjectName = CurrentValue(QStringLiteral("xmmc"));
    ExecScheduleView(FormFB11);
}

// ---- Schedule 1-1 --------------------------------------------------------------

TFormFB11::TFormFB11(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormFB11 ui;
    ui.setupUi(this);
    // This button belongs to this view alone and BindControls does not look it up, so it is taken
    // from the ui struct before that goes out of scope.
    btnProject = ui.btnProject;
    QList<C> columns{text("fclx", QStringLiteral("房产类型"), QStringLiteral("合    计：")),
                     text("dz", QStringLiteral("房屋座落地点")), text("fh", QStringLiteral("房号"))};
    columns += realEstateIncomeColumns(kGrouped);
    columns << hidden("FCNM", QStringLiteral("房产编号")) << hidden("", QStringLiteral("备注"));
    BindControls(columns, true);
    connect(btnProject, &QPushButton::clicked, this, &TFormFB11::btnProjectClick);
    clearOnDestroy(this, FormFB11);
}

void TFormFB11::FormShow()
{
    Value1->setText(ProjectName);
    Value2->setText(DeclDate);
    LoadLines(DeclDate, DeclUnit, DeclSerial, ProjectCode);
}

void TFormFB11::LoadLines(const QString &date, const QString &unit, const QString &serial, const QString &project)
{
    // The same key as schedule 1, narrowed to one project by the fourth parameter.
    Params params = declarationKey(date, unit, serial);
    params.append({QStringLiteral("XMNM"), project});
    OpenLines(Schedule11Sql(), params);
}

void TFormFB11::DBGridEh1DblClick()
{
    if (CurrentField().isEmpty())
        return;
    // The row's FCNM limits the ledger to that house; btnProjectClick passes an empty code for the
    // whole project. Both set withHouse, so both also hand over EditEnabled false.
    OpenProjectLedgerCopy(QStringLiteral("Tfrmbdcxmtz_xs"), ProjectCode, true, CurrentValue(QStringLiteral("FCNM")));
}

void TFormFB11::btnProjectClick()
{
    OpenProjectLedgerCopy(QStringLiteral("Tfrmbdcxmtz_xs"), ProjectCode, true, QString());
}

// ---- Schedule 2 ----------------------------------------------------------------

TFormFB2::TFormFB2(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormFB2 ui;
    ui.setupUi(this);
    BindControls({text("xmmc", QStringLiteral("项目名称"), QStringLiteral("合    计：")),
                  amount("XSSR", QStringLiteral("已开票收入")),
                  amount("JGC", QStringLiteral("建设单位提供的建筑材料价款")),
                  amount("qtwkpsr", QStringLiteral("其它未开票收入")), amount("srhj", QStringLiteral("收入合计")),
                  amount("sbjk", QStringLiteral("应税减除项目金额|允许减除的设备价款")),
                  amount("HZFPJE", QStringLiteral("应税减除项目金额| 红字发票金额")),
                  amount("YKPDKDJSR", QStringLiteral("应税减除项目金额|已开票中代扣代缴收入")),
                  amount("WKPSRBK", QStringLiteral("应税减除项目金额|其它未开票收入补开发票")),
                  amount("yssr", QStringLiteral("应税收入"))},
                 false);
    clearOnDestroy(this, FormFB2);
}

void TFormFB2::FormShow()
{
    Value1->setText(DeclDate);
    LoadLines(DeclDate, DeclUnit, DeclSerial);
}

void TFormFB2::LoadLines(const QString &date, const QString &unit, const QString &serial)
{
    OpenLines(Schedule2Sql(), declarationKey(date, unit, serial));
}

void TFormFB2::DBGridEh1DblClick()
{
    // The column list spells its fields in mixed case ("sbjk", "JGC", "xmmc"), so the name is
    // raised to upper case once before it is compared.
    const QString field = CurrentField().toUpper();
    // These three fields have no column in this grid; they are read from the result row and must
    // therefore stay in the select list of Schedule2Sql. They form the levy key of the row, which
    // can differ from row to row, unlike the declaration key of the view.
    const QString date = CurrentValue(QStringLiteral("CZRQ"));
    const QString serial = CurrentValue(QStringLiteral("SBH"));
    const QString operatorCode = CurrentValue(QStringLiteral("CZYBM"));
    // The column decides the target: SBJK opens the equipment list, JGC the materials, XMMC the
    // project ledger. A double-click on another column does nothing.
    if (field == QLatin1String("SBJK")) {
        if (!FormFB23)
            FormFB23 = new TFormFB23;
        FormFB23->LevyDate = date;
        FormFB23->LevySerial = serial;
        FormFB23->LevyOperator = operatorCode;
        ExecScheduleView(FormFB23);
    } else if (field == QLatin1String("JGC")) {
        if (!FormFB22)
            FormFB22 = new TFormFB22;
        FormFB22->LevyDate = date;
        FormFB22->LevySerial = serial;
        FormFB22->LevyOperator = operatorCode;
        ExecScheduleView(FormFB22);
    } else if (field == QLatin1String("XMMC")) {
        // With withHouse false only the project code is handed over, neither a house code nor
        // EditEnabled.
        OpenProjectLedgerCopy(QStringLiteral("Tfrmjzxmtz_xs"), CurrentValue(QStringLiteral("XMNM")), false);
    }
}

// ---- Schedules 2-1 and 2-2 -------------------------------------------------------

TFormFB23::TFormFB23(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormFB23 ui;
    ui.setupUi(this);
    // No column carries a total caption here, yet both amount columns still show their sums in the
    // footer.
    BindControls({text("xmmc", QStringLiteral("项目名称")), text("grsbmc", QStringLiteral("购入设备名称")),
                  text("fpdm", QStringLiteral("发票代码")), text("fphm", QStringLiteral("发票号码")),
                  text("grrq", QStringLiteral("购买时间")), amount("je", QStringLiteral("金额")),
                  amount("syje", QStringLiteral("使用金额"))},
                 false);
    clearOnDestroy(this, FormFB23);
}

void TFormFB23::FormShow()
{
    Value1->setText(LevyDate);
    // LoadLines takes the operator before the serial. All three are plain strings, so a swapped
    // call would compile and look for the wrong levy rows.
    LoadLines(LevyDate, LevyOperator, LevySerial);
}

void TFormFB23::LoadLines(const QString &date, const QString &operatorCode, const QString &serial)
{
    OpenLines(EquipmentSql(), levyKey(date, operatorCode, serial));
}

TFormFB22::TFormFB22(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormFB22 ui;
    ui.setupUi(this);
    BindControls({text("JZXMMC", QStringLiteral("项目名称")), text("CLMC", QStringLiteral("材料名称")),
                  amount("JE", QStringLiteral("金额"))},
                 false);
    clearOnDestroy(this, FormFB22);
}

void TFormFB22::FormShow()
{
    Value1->setText(LevyDate);
    LoadLines(LevyDate, LevyOperator, LevySerial);
}

void TFormFB22::LoadLines(const QString &date, const QString &operatorCode, const QString &serial)
{
    // Takes the same key as the equipment view; only the statement and the columns differ.
    OpenLines(MaterialsSql(), levyKey(date, operatorCode, serial));
}

// ---- Schedules 3, 4, 5 -------------------------------------------------------------

TFormFB3::TFormFB3(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormFB3 ui;
    ui.setupUi(this);
    // The size is fixed before BindControls because that centres the view by its current
    // rectangle; a later change of size would leave it off centre.
    setFixedSize(750, 410);
    BindControls({text("XMMC", QStringLiteral("项目名称"), QStringLiteral("合    计：")),
                  text("zspm", QStringLiteral("征收品目")), amount("YSSR", QStringLiteral("计税依据")),
                  text("sl", QStringLiteral("税(费)率")), amount("YZSJ", QStringLiteral("应纳税(费)额")),
                  amount("YZSJ", QStringLiteral("应补(退)税额"))},
                 false);
    clearOnDestroy(this, FormFB3);
}

void TFormFB3::FormShow()
{
    Value1->setText(DeclDate);
    LoadLines(DeclDate, DeclUnit, DeclSerial);
}

void TFormFB3::LoadLines(const QString &date, const QString &unit, const QString &serial)
{
    OpenLines(Schedule3Sql(), declarationKey(date, unit, serial));
}

void TFormFB3::DBGridEh1DblClick()
{
    // The model may be closed or empty, or no row current; the request below would then consist of
    // empty keys.
    if (!Model->IsOpen() || Model->rowCount() == 0 || !DBGridEh1->currentIndex().isValid())
        return;
    LatLineRequest line;
    line.projectCode = CurrentValue(QStringLiteral("XMNM"));
    line.projectName = CurrentValue(QStringLiteral("XMMC"));
    // Date and serial come from the declaration, operator and line number from the row; together
    // they name a single levy line. The period is passed on from the opener and serves the heading
    // and the cut-off date.
    line.date = DeclDate;
    line.operatorCode = CurrentValue(QStringLiteral("CZYBM"));
    line.serial = DeclSerial;
    line.lineNo = CurrentValue(QStringLiteral("XH"));
    line.periodStart = PeriodStart;
    line.periodEnd = PeriodEnd;
    // The result is not used: for a line without saved deduction items the double-click simply
    // opens nothing.
    OpenLatLineView(nullptr, line);
}

TFormFB4::TFormFB4(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormFB4 ui;
    ui.setupUi(this);
    setFixedSize(750, 410);
    BindControls({text("XMMC", QStringLiteral("项目名称"), QStringLiteral("合    计：")),
                  text("KFDTMJ", QStringLiteral("开发土地面积")), text("ksmj", QStringLiteral("可售面积")),
                  text("BQWSMJ", QStringLiteral("未售面积")),
                  {QStringLiteral("BL"), QStringLiteral("未售面积占可售面积比重"), QStringLiteral("0.000000")},
                  text("YSSR", QStringLiteral("应税面积")), text("sl", QStringLiteral("单位税额")),
                  amount("YZSJ", QStringLiteral("应纳税款"))},
                 false);
    clearOnDestroy(this, FormFB4);
}

void TFormFB4::FormShow()
{
    Value1->setText(DeclDate);
    LoadLines(DeclDate, DeclUnit, DeclSerial);
}

void TFormFB4::LoadLines(const QString &date, const QString &unit, const QString &serial)
{
    OpenLines(Schedule4Sql(), declarationKey(date, unit, serial));
}

TFormFB5::TFormFB5(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormFB5 ui;
    ui.setupUi(this);
    setFixedSize(750, 410);
    // The tax rate stays a text column so that it keeps the places it was stored with; only the
    // amount columns are rounded to two and summed.
    BindControls({text("XMMC", QStringLiteral("项目名称"), QStringLiteral("合   计：")),
                  text("zspm", QStringLiteral("税目")), amount("YSSR", QStringLiteral("课税数量")),
                  text("sl", QStringLiteral("单位税额")), amount("YZSJ", QStringLiteral("本期应纳税(费)额")),
                  amount("YZSJ", QStringLiteral("本期应补(退)税额")),
                  hidden("BQNSE", QStringLiteral("本期已纳税额"))},
                 false);
    clearOnDestroy(this, FormFB5);
}

void TFormFB5::FormShow()
{
    Value1->setText(DeclDate);
    LoadLines(DeclDate, DeclUnit, DeclSerial);
}

void TFormFB5::LoadLines(const QString &date, const QString &unit, const QString &serial)
{
    OpenLines(Schedule5Sql(), declarationKey(date, unit, serial));
}

// ---- Supplementary entries ---------------------------------------------------------

TFormBL::TFormBL(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormBL ui;
    ui.setupUi(this);
    // The sum format has no 0 before its point, so a total of zero reads ".00" while a zero cell
    // reads "0.00"; 1234.5 gives "1,234.50" in both.
    BindControls({text("XMMC", QStringLiteral("项目名称"), QStringLiteral("合计")),
                  text("XMLBMC", QStringLiteral("项目类别")),
                  amount("BQYNSE", QStringLiteral("本期应纳税额"), kGrouped, QStringLiteral(",###.00")),
                  hidden("XMNM", QStringLiteral("XMNM"))},
                 false);
    // Must follow BindControls, which sets the grid pointer and the columns. The footer column
    // takes the same width through the resize connection made there.
    DBGridEh1->setColumnWidth(0, 320);
    clearOnDestroy(this, FormBL);
}

void TFormBL::LoadLines(const QString &date)
{
    // Kept for the drill-down, which needs the date as a key together with the row's project.
    date_ = date;
    OpenLines(SupplementaryProjectsSql(), {{QStringLiteral("CZRQ"), date}});
}

void TFormBL::DBGridEh1DblClick()
{
    if (CurrentField().isEmpty())
        return;
    if (!FormBLMX)
        FormBLMX = new TFormBLMX;
    // The kind has to be set before LoadLines, which picks the statement by it. A value that is no
    // number gives 0.
    FormBLMX->ProjectKind = CurrentValue(QStringLiteral("XMLB")).toInt();
    // The rows are loaded before the view is shown, and the labels are filled from here as well,
    // because this view is given its keys as arguments and keeps neither project code nor date.
    FormBLMX->LoadLines(CurrentValue(QStringLiteral("XMNM")), date_);
    FormBLMX->Value1->setText(date_);
    FormBLMX->Value2->setText(CurrentValue(QStringLiteral("XMMC")));
    ExecScheduleView(FormBLMX);
}

TFormBLMX::TFormBLMX(QWidget *parent) : DeclarationScheduleView(parent)
{
    Ui::TFormBLMX ui;
    ui.setupUi(this);
    // Only the tax amount is summed; basis and rate have a number format but an empty footer.
    BindControls({text("XMMC", QStringLiteral("项目名称"), QStringLiteral("合计")), text("SZ", QStringLiteral("税种")),
                  text("SM", QStringLiteral("征收品目")),
                  {QStringLiteral("SR"), QStringLiteral("计税依据"), kGrouped},
                  {QStringLiteral("SL"), QStringLiteral("税率"), QStringLiteral("0.000000")},
                  amount("BQYNSE", QStringLiteral("纳税金额"), kGrouped, QStringLiteral(",###.00"))},
                 true);
    clearOnDestroy(this, FormBLMX);
}

void TFormBLMX::LoadLines(const QString &projectCode, const QString &date)
{
    // The project kind selects the statement text and is not a bound parameter; only project and
    // date are.
    OpenLines(SupplementaryLinesSql(ProjectKind),
              {{QStringLiteral("XMNM"), projectCode}, {QStringLiteral("CZRQ"), date}});
}
