#include "tfrmccdkdjhz.h"

#include <algorithm>
#include <memory>

#include <QDate>
#include <QLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "qbrender.h"
#include "tfrmccdkdj.h"
#include "ui_tfrmccdkdjhz.h"

using namespace Qt::StringLiterals;

TFrmCCDKDJHZ *FrmCCDKDJHZ = nullptr;

namespace {

const char16_t *const kTaxRows[] = {
    u"1.0升(含)以下乘用车", u"1.0升以上至1.6升(含)乘用车", u"1.6升以上至2.0升(含)乘用车",
    u"2.0升以上至2.5升(含)乘用车", u"2.5升以上至3.0升(含)乘用车", u"3.0升以上至4.0升(含)乘用车",
    u"4.0升以上乘用车", u"小  计", u"大型客车（核定载客人数20（含）人以上）",
    u"中型客车（核定载客人数大于9人且小于20人）", u"货车", u"小  计", u"挂  车", u"专用作业车", u"轮式专用机械车",
    u"摩托车", u"合  计"};
constexpr int kTaxRowCount = 17;
const char16_t *const kReliefRows[] = {u"军警及港澳台车辆", u"使用新能源及节能车辆", u"外国使领馆专用车辆",
                                       u"机场港口铁路内部车辆", u"城市农村公交车辆", u"城市农村公交车辆",
                                       u"其他需减免车辆", u"合  计"};
constexpr int kReliefRowCount = 8;

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
}

void prepareGrid(QTableWidget *grid, const QStringList &titles, int rows)
{
    grid->clear();
    grid->setColumnCount(titles.size());
    grid->setHorizontalHeaderLabels(titles);
    grid->setRowCount(rows);
    grid->verticalHeader()->setVisible(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

}  // namespace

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
    gridTax = ui->gridTax;
    gridRelief = ui->gridRelief;
    setFixedSize(size());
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
    prepareGrid(gridTax,
                {u"车辆类型"_s, u"辆数"_s, u"整备质量"_s, u"年税额标准"_s, u"当年应缴"_s, u"抵补税额"_s,
                 u"实际代收税额"_s, u"滞纳金"_s},
                kTaxRowCount);
    prepareGrid(gridRelief, {u"减免类型"_s, u"辆数"_s, u"减征税额"_s, u"免征税额"_s, u"减免合计"_s},
                kReliefRowCount);
    for (int r = 0; r < kTaxRowCount; ++r)
        setCell(gridTax, r, 0, QString::fromUtf16(kTaxRows[r]));
    for (int r = 0; r < kReliefRowCount; ++r)
        setCell(gridRelief, r, 0, QString::fromUtf16(kReliefRows[r]));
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
        btnPrint->setEnabled(h.printable);
        const QList<VehicleTaxLine> lines = LoadVehicleTaxLines(select, key);
        for (int r = 0; r < lines.size() && r < kTaxRowCount; ++r) {
            const VehicleTaxLine &l = lines.at(r);
            const QString values[] = {l.count, l.weight, l.rate, l.due, l.offset, l.collected, l.lateFee};
            for (int c = 0; c < 7; ++c)
                setCell(gridTax, r, c + 1, values[c]);
        }
        TMySQLQuery update(&DM->mysqlsrvrUpdate);
        const QList<VehicleTaxReliefLine> relief = LoadVehicleTaxReliefLines(update, key);
        for (int r = 0; r < relief.size() && r < kReliefRowCount; ++r) {
            const VehicleTaxReliefLine &l = relief.at(r);
            const QString values[] = {l.count, l.reduced, l.exempt, l.total};
            for (int c = 0; c < 4; ++c)
                setCell(gridRelief, r, c + 1, values[c]);
        }
    } catch (const DbError &e) {
        ShowError(e.Message());
    }
}

bool TFrmCCDKDJHZ::PrintForm(QString &error)
{
    const QString pdf = reportoutput::pdfFile();
    std::unique_ptr<QPagedPaintDevice> device;
    if (!pdf.isEmpty()) {
        auto writer = std::make_unique<QPdfWriter>(pdf);
        writer->setTitle(windowTitle());
        writer->setPageSize(QPageSize(QPageSize::A4));
        device = std::move(writer);
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            error = u"没有可用的打印机"_s;
            return false;
        }
        device = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    if (QLayout *l = pnlReport->layout())
        l->activate();
    QPainter painter;
    if (!painter.begin(device.get())) {
        error = u"不能写入打印文件：%1"_s.arg(pdf);
        return false;
    }
    // The form's image scaled to the page's width, its proportions kept.
    const QRect page = painter.viewport();
    const qreal scale = std::min(qreal(page.width()) / width(), qreal(page.height()) / height());
    painter.scale(scale, scale);
    render(&painter);
    painter.end();
    return true;
}

void TFrmCCDKDJHZ::btnPrintClick()
{
    if (!ConfirmYesNo(u"是否确认打印？"_s))
        return;
    // The image is the dialog without its buttons, the report moved down to
    // leave the printer's top margin free; all three undone afterwards.
    const QSize oldSize = size();
    pnlButtons->setVisible(false);
    setFixedSize(oldSize.width(), oldSize.height() + kPrintShift);
    pnlReport->move(pnlReport->x(), pnlReport->y() + kPrintShift);
    QString error;
    const bool printed = PrintForm(error);
    pnlReport->move(pnlReport->x(), pnlReport->y() - kPrintShift);
    setFixedSize(oldSize);
    pnlButtons->setVisible(true);
    if (!printed)
        ShowError(error);
}

void TFrmCCDKDJHZ::btnCloseClick() { close(); }

void RegisterVehicleTaxSummaryWindow()
{
    RegisterFormOpener(u"TFrmCCDKDJHZ"_s, {[] { return static_cast<QWidget *>(FrmCCDKDJHZ); },
                                           [](QWidget *owner) {
                                               if (!FrmCCDKDJHZ) {
                                                   FrmCCDKDJHZ = new TFrmCCDKDJHZ(owner);
                                                   const VehicleTaxSummaryKey &k = VehicleTaxSummaryRequest;
                                                   FrmCCDKDJHZ->UnitQYID = k.unit.QYID;
                                                   FrmCCDKDJHZ->UnitQYNM = k.unit.QYNM;
                                                   FrmCCDKDJHZ->UnitSWJBM = k.unit.SWJBM;
                                                   FrmCCDKDJHZ->BatchCZRQ = k.CZRQ;
                                                   FrmCCDKDJHZ->BatchSBH = k.SBH;
                                                   FrmCCDKDJHZ->FormShow();
                                               }
                                               return static_cast<QWidget *>(FrmCCDKDJHZ);
                                           }});
}
