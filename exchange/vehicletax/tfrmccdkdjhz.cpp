/*
 * Shows one batch's vehicle-tax report as a ruled form and prints it. The constructor lays three
 * sheets of captions and places a grid over the empty figure cells of two of them. The opener then
 * copies the batch key from VehicleTaxSummaryRequest and calls FormShow, which loads the heading,
 * the tax lines and the relief lines by row position. Printing lends the same report widget to a
 * temporary sheet and returns it to the scroll area afterwards.
 */
#include "tfrmccdkdjhz.h"

#include <QDate>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "qbrender.h"
#include "tfrmccdkdj.h"
#include "tfrmccdkdjhzsheet.h"
#include "ui_tfrmccdkdjhz.h"

using namespace Qt::StringLiterals;

TFrmCCDKDJHZ *FrmCCDKDJHZ = nullptr;

namespace {

// The order is binding: FormShow puts the line at index r of the loaded list into row r, so moving
// a caption here without moving its line puts figures under the wrong kind.
const char16_t *const kTaxRows[] = {
    u"1.0升(含)以下乘用车", u"1.0升以上至1.6升(含)乘用车", u"1.6升以上至2.0升(含)乘用车",
    u"2.0升以上至2.5升(含)乘用车", u"2.5升以上至3.0升(含)乘用车", u"3.0升以上至4.0升(含)乘用车",
    u"4.0升以上乘用车", u"小  计", u"大型客车（核定载客人数20（含）人以上）",
    u"中型客车（核定载客人数大于9人且小于20人）", u"货车", u"小  计", u"挂  车", u"专用作业车", u"轮式专用机械车",
    u"摩托车", u"合  计"};
// Must equal the number of captions above, since layTaxSheet indexes the array up to it, and it
// also sets the height of the grid and the cap on loaded lines.
constexpr int kTaxRowCount = 17;
const char16_t *const kReliefRows[] = {u"军警及港澳台车辆", u"使用新能源及节能车辆", u"外国使领馆专用车辆",
                                       u"机场港口铁路内部车辆", u"城市农村公交车辆", u"城市农村公交车辆",
                                       u"其他需减免车辆", u"合  计"};
constexpr int kReliefRowCount = 8;

// Tracks of the ruled tables, in pixels of the dialog.
constexpr int kRowHeight = 22;
// The figures start below the header rows and right of the caption columns. AddBlank and FitGrid
// are given the same values, which keeps the grid exactly over the ruled blanks.
constexpr int kTaxHeaderRows = 2, kTaxFigureColumn = 3;
constexpr int kReliefHeaderRows = 1, kReliefFigureColumn = 2;

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    // The table takes ownership of the item and deletes any item it replaces. With only
    // ItemIsEnabled set, the cell can be neither selected nor edited.
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->setItem(row, column, item);
}

// The tax table: vehicle kind captions under their group titles, the figure
// columns under their two-level titles. Subtotals, motorcycles and the total
// span the group and caption columns.
void layTaxSheet(VehicleTaxSheet *sheet)
{
    // Three caption columns (24 + 56 + 300 = 380 pixels) and seven figure columns (580) make 960,
    // the same total as the other two sheets, so their outer edges line up. The 2 + 17 rows of 22
    // pixels give a height of 418.
    sheet->SetTracks({24, 56, 300, 70, 85, 85, 85, 85, 95, 75}, QList<int>(kTaxHeaderRows + kTaxRowCount, kRowHeight));
    sheet->AddCell(0, 0, 2, 3, u"车辆类型"_s);
    sheet->AddCell(0, 3, 1, 2, u"应税数量(计税依据)"_s);
    sheet->AddCell(1, 3, 1, 1, u"辆数"_s);
    sheet->AddCell(1, 4, 1, 1, u"整备质量"_s);
    const QString spanning[] = {u"年税额标准"_s, u"当年应缴"_s, u"抵补税额"_s, u"实际代收税额"_s, u"滞纳金"_s};
    // These five titles take columns 5 to 9 and both header rows, as they have no second level
    // like the two columns before them.
    for (int c = 0; c < 5; ++c)
        sheet->AddCell(0, 5 + c, 2, 1, spanning[c]);
    const int top = kTaxHeaderRows;
    sheet->AddCell(top, 0, kTaxRowCount, 1, u"完税车辆"_s, Qt::AlignCenter, true);
    // Group title and first row, row count of each group of kinds.
    const struct {
        // The rows are counted from the first tax row, not from the top of the sheet. Rows 0-6,
        // 8-10 and 12-14 are grouped, which leaves 7, 11, 15 and 16 for the spanning captions.
        const char16_t *title;
        int first, rows;
    } groups[] = {{u"乘用车", 0, 7}, {u"商用车", 8, 3}, {u"其他\n车辆", 12, 3}};
    QList<bool> grouped(kTaxRowCount, false);
    for (const auto &g : groups) {
        sheet->AddCell(top + g.first, 1, g.rows, 1, QString::fromUtf16(g.title));
        for (int r = g.first; r < g.first + g.rows; ++r)
            grouped[r] = true;
    }
    for (int r = 0; r < kTaxRowCount; ++r) {
        const QString caption = QString::fromUtf16(kTaxRows[r]);
        // Row 0 lies in a group, so its caption takes column 2 beside the group title. Row 7, a
        // subtotal, has no group title and its caption covers columns 1 and 2; without the span,
        // column 1 would have no ruled cell there.
        if (grouped.at(r))
            sheet->AddCell(top + r, 2, 1, 1, caption, Qt::AlignLeft | Qt::AlignVCenter);
        else
            sheet->AddCell(top + r, 1, 1, 2, caption);
    }
    // Adds 17 x 7 = 119 empty cells that only draw the lines; the texts come from the grid on top.
    sheet->AddBlank(top, kTaxFigureColumn, kTaxRowCount, 7);
}

// Same scheme as the tax sheet with one header row and no groups: two caption columns (360 pixels)
// and four figure columns (600) again make 960.
void layReliefSheet(VehicleTaxSheet *sheet)
{
    sheet->SetTracks({24, 336, 145, 145, 145, 165}, QList<int>(kReliefHeaderRows + kReliefRowCount, kRowHeight));
    sheet->AddCell(0, 0, 1, 2, u"减免类型"_s);
    const QString titles[] = {u"辆数"_s, u"减征税额"_s, u"免征税额"_s, u"减免合计"_s};
    for (int c = 0; c < 4; ++c)
        sheet->AddCell(0, kReliefFigureColumn + c, 1, 1, titles[c]);
    const int top = kReliefHeaderRows;
    sheet->AddCell(top, 0, kReliefRowCount, 1, u"减免车辆"_s, Qt::AlignCenter, true);
    for (int r = 0; r < kReliefRowCount; ++r)
        sheet->AddCell(top + r, 1, 1, 1, QString::fromUtf16(kReliefRows[r]),
                       r == kReliefRowCount - 1 ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignLeft | Qt::AlignVCenter);
    sheet->AddBlank(top, kReliefFigureColumn, kReliefRowCount, 4);
}

// The declaration under the tables: the agent's statement beside the
// signature lines of the agent and of a proxy filing for it.
void layDeclarationSheet(VehicleTaxSheet *sheet)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    sheet->SetTracks({320, 320, 320}, QList<int>(4, kRowHeight + 2));
    // The statement fills all four rows of the first column. The other two columns must each fill
    // four rows as well, which is why the second one's last cell spans two.
    sheet->AddCell(0, 0, 4, 1, u"扣缴义务人或代理人声明：本表所填\n数据真实、完整，愿意承担法律责任。"_s, left);
    sheet->AddCell(0, 1, 1, 1, u"如扣缴义务人填报，由扣缴义务人填写以下各栏："_s, left);
    sheet->AddCell(1, 1, 1, 1, u"办税人员:"_s, left);
    sheet->AddCell(2, 1, 2, 1, u"财务负责人:"_s, Qt::AlignLeft | Qt::AlignTop);
    sheet->AddCell(0, 2, 1, 1, u"如委托代理人填报，由代理人填写以下各栏："_s, left);
    sheet->AddCell(1, 2, 1, 1, u"代理人名称"_s, left);
    sheet->AddCell(2, 2, 1, 1, u"经办人"_s, left);
    sheet->AddCell(3, 2, 1, 1, u"财务负责人:"_s, left);
}

}  // namespace

// The order matters: FitGrid reads cell rectangles, so each sheet is laid before its grid is
// fitted, and fitScreen needs the size hints of the finished sheets.
TFrmCCDKDJHZ::TFrmCCDKDJHZ(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmCCDKDJHZ)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    pnlReport = ui->pnlReport;
    pnlButtons = ui->pnlButtons;
    btnClose = ui->btnClose;
    btnPrint = ui->btnPrint;
    lblNsrsbh = ui->lblNsrsbh;
    lblMc = ui->lblMc;
    lblSbrq = ui->lblSbrq;
    lblKhyh = ui->lblKhyh;
    lblYhzh = ui->lblYhzh;
    lblQsrq = ui->lblQsrq;
    lblZzrq = ui->lblZzrq;
    sheetTax = ui->sheetTax;
    sheetRelief = ui->sheetRelief;
    sheetDeclaration = ui->sheetDeclaration;
    gridTax = ui->gridTax;
    gridRelief = ui->gridRelief;
    layTaxSheet(sheetTax);
    sheetTax->FitGrid(gridTax, kTaxHeaderRows, kTaxFigureColumn, kTaxRowCount, 7);
    layReliefSheet(sheetRelief);
    sheetRelief->FitGrid(gridRelief, kReliefHeaderRows, kReliefFigureColumn, kReliefRowCount, 4);
    layDeclarationSheet(sheetDeclaration);
    scrlReport = ui->scrlReport;
    fitScreen();
    connect(btnClose, &QPushButton::clicked, this, &TFrmCCDKDJHZ::btnCloseClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmCCDKDJHZ::btnPrintClick);
    connect(this, &QObject::destroyed, [] { FrmCCDKDJHZ = nullptr; });
}

TFrmCCDKDJHZ::~TFrmCCDKDJHZ()
{
    if (FrmCCDKDJHZ == this)
        FrmCCDKDJHZ = nullptr;
    delete ui;
}

void TFrmCCDKDJHZ::FormShow()
{
    const VehicleTaxSummaryKey key{{UnitQYID, UnitQYNM, UnitSWJBM}, BatchCZRQ, BatchSBH};
    // Old figures go and printing is disabled before the first query, so a heading that cannot be
    // loaded leaves a report that cannot be printed.
    gridTax->clearContents();
    gridRelief->clearContents();
    btnPrint->setEnabled(false);
    try {
        TMySQLQuery select(&DM->mysqlsrvrSelect);
        const VehicleTaxHeading h = LoadVehicleTaxHeading(select, key, OperatorId, QDate::currentDate());
        lblNsrsbh->setText(h.taxCode);
        lblMc->setText(h.name);
        lblSbrq->setText(h.date);
        lblKhyh->setText(h.bank);
        lblYhzh->setText(h.account);
        lblQsrq->setText(h.periodStart);
        lblZzrq->setText(h.periodEnd);
        // The heading decides whether this batch may be printed.
        btnPrint->setEnabled(h.printable);
        const QList<VehicleTaxLine> lines = LoadVehicleTaxLines(select, key);
        // Both limits are needed: fewer lines than rows leave the remaining rows blank, and lines
        // beyond the 17th are not shown.
        for (int r = 0; r < lines.size() && r < kTaxRowCount; ++r) {
            const VehicleTaxLine &l = lines.at(r);
            // Listed in the order of the figure columns, from the vehicle count to the late fee;
            // values[c] goes to grid column c.
            const QString values[] = {l.count, l.weight, l.rate, l.due, l.offset, l.collected, l.lateFee};
            for (int c = 0; c < 7; ++c)
                setCell(gridTax, r, c, values[c]);
        }
        TMySQLQuery update(&DM->mysqlsrvrUpdate);
        const QList<VehicleTaxReliefLine> relief = LoadVehicleTaxReliefLines(update, key);
        for (int r = 0; r < relief.size() && r < kReliefRowCount; ++r) {
            const VehicleTaxReliefLine &l = relief.at(r);
            const QString values[] = {l.count, l.reduced, l.exempt, l.total};
            for (int c = 0; c < 4; ++c)
                setCell(gridRelief, r, c, values[c]);
        }
    } catch (const DbError &e) {
        // Whatever was filled in before the failing query stays on the form.
        ShowError(e.Message());
    }
}

void TFrmCCDKDJHZ::fitScreen()
{
    // The paper form is taller than many screens: the dialog takes the
    // report's size as far as the screen holds it, the report scrolls
    // inside it and the buttons stay in view under it.
    pnlReport->layout()->activate();
    const QSize report = pnlReport->sizeHint();
    // The scroll bar's width is added so that a vertical bar does not cover part of the report and
    // force a horizontal one too.
    QSize wanted(report.width() + scrlReport->verticalScrollBar()->sizeHint().width(),
                 report.height() + pnlButtons->sizeHint().height());
    if (const QScreen *shown = screen()) {
        const QRect desk = shown->availableGeometry();
        // room for the window's frame and title, which the screen shows too
        const QSize frame(16, 48);
        // On a desk of 1366 x 768 the dialog gets at most 1350 x 720; a smaller report keeps its
        // own size.
        wanted = wanted.boundedTo(desk.size() - frame);
        resize(wanted);
        move(desk.center() - QPoint(wanted.width() / 2, wanted.height() / 2));
    } else {
        resize(wanted);
    }
}

bool TFrmCCDKDJHZ::PrintForm(QString &error)
{
    // The paper is the report without the buttons, moved down to leave the
    // printer's top margin free: the report leaves its scroll area for a
    // sheet of its own while it prints, and comes back.
    QWidget *report = scrlReport->takeWidget();
    QWidget sheet;
    // The sheet must be shown to be laid out and rendered, and this attribute keeps it from
    // appearing on the screen.
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.setPalette(palette());
    sheet.setAutoFillBackground(true);
    // The extra 45 pixels match the downward move of the report, so its bottom edge is not cut
    // off.
    sheet.resize(report->width(), report->height() + kPrintShift);
    report->setParent(&sheet);
    report->move(0, kPrintShift);
    // setParent hides a widget, so without this call the sheet would print empty.
    report->show();
    sheet.show();
    if (QLayout *l = report->layout())
        l->activate();
    bool printed = true;
    try {
        printWidget(sheet, windowTitle());
    } catch (const ReportError &e) {
        error = e.Message();
        printed = false;
    }
    // The local sheet deletes its children when it is destroyed. Returning the report to the
    // scroll area first takes it out of the sheet and keeps pnlReport and the labels and grids on
    // it alive.
    scrlReport->setWidget(report);
    return printed;
}

void TFrmCCDKDJHZ::btnPrintClick()
{
    if (!ConfirmYesNo(u"是否确认打印？"_s))
        return;
    QString error;
    if (!PrintForm(error))
        ShowError(error);
}

void TFrmCCDKDJHZ::btnCloseClick() { close(); }

void RegisterVehicleTaxSummaryWindow()
{
    RegisterFormOpener(u"TFrmCCDKDJHZ"_s, {[] { return static_cast<QWidget *>(FrmCCDKDJHZ); },
                                           [](QWidget *owner) {
                                               // The request is read only when a new window is
                                               // made, so the caller must fill
                                               // VehicleTaxSummaryRequest beforehand. A window that
                                               // is already open is returned with the batch it was
                                               // opened for.
                                               if (!FrmCCDKDJHZ) {
                                                   FrmCCDKDJHZ = new TFrmCCDKDJHZ(owner);
                                                   const VehicleTaxSummaryKey &k = VehicleTaxSummaryRequest;
                                                   FrmCCDKDJHZ->UnitQYID = k.unit.QYID;
                                                   FrmCCDKDJHZ->UnitQYNM = k.unit.QYNM;
                                                   FrmCCDKDJHZ->UnitSWJBM = k.unit.SWJBM;
                                                   FrmCCDKDJHZ->BatchCZRQ = k.CZRQ;
                                                   FrmCCDKDJHZ->BatchSBH = k.SBH;
                                                   // Comes after the key is copied, since FormShow
                                                   // builds its queries' key from these fields.
                                                   FrmCCDKDJHZ->FormShow();
                                               }
                                               return static_cast<QWidget *>(FrmCCDKDJHZ);
                                           }});
}
