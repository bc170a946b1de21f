/*
 * Shows the About box and collects the facts it lists. The constructor runs FormCreate, which
 * writes the title and version once, while each show runs FormShow, which builds a fresh
 * TGetSysInfo and writes the system and memory labels. The dialog deletes itself on closing, so
 * its destructor resets the global frmAbout.
 */
#include "tfrmabout.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include "globals.h"
#include "menus.h"
#include "ui_tfrmabout.h"

TfrmAbout *frmAbout = nullptr;

namespace {

// A "/proc/meminfo" value in kB; 0 when the line is missing.
qint64 memInfoKiB(const QByteArray &meminfo, const char *key)
{
    // MultilineOption lets ^ match at the start of each line, not just of the whole text.
    const QRegularExpression re(QStringLiteral("^%1:\\s*(\\d+)").arg(QLatin1String(key)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(meminfo));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

}  // namespace

TGetSysInfo::TGetSysInfo()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    QByteArray meminfo;
    if (file.open(QIODevice::ReadOnly))
        meminfo = file.readAll();
    // From kB to MiB: 8388608 >> 10 = 8192. If the file cannot be opened, meminfo stays empty and
    // both sizes become 0.
    TotalMemory = int(memInfoKiB(meminfo, "MemTotal") >> 10);
    FreeMemory = int(memInfoKiB(meminfo, "MemAvailable") >> 10);
    UsedMemory = TotalMemory - FreeMemory;

    QString platform = QSysInfo::kernelType();
    if (platform == QLatin1String("linux"))
        platform = QStringLiteral("Linux");
    // "6.1.0-18-amd64": major, minor and build are the leading numbers
    const QRegularExpressionMatch version =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?")).match(QSysInfo::kernelVersion());
    // Stays empty for a version without two leading numbers; a missing third one becomes 0, so
    // "6.1" gives "6.1.0".
    QString numbers;
    if (version.hasMatch())
        numbers = version.captured(1) + QLatin1Char('.') + version.captured(2) + QLatin1Char('.')
            + (version.captured(3).isEmpty() ? QStringLiteral("0") : version.captured(3));
    SystemText = platform + QLatin1Char('\n') + numbers + QLatin1Char('\n') + QSysInfo::prettyProductName();
}

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmAbout)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(346, 220);
    QFont big = ui->lblProductName->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    ui->lblProductName->setFont(big);
    connect(ui->OKButton, &QPushButton::clicked, this, &TfrmAbout::OKButtonClick);
    FormCreate();
}

TfrmAbout::~TfrmAbout()
{
    // Leaves the pointer alone when it already refers to another dialog.
    if (frmAbout == this)
        frmAbout = nullptr;
    delete ui;
}

void TfrmAbout::FormCreate()
{
    setWindowTitle(QStringLiteral("关于") + ProductFamilyTitle() + QLatin1Char('[') + App.Title + QLatin1Char(']'));
    ui->lblProductName->setText(App.Title);
    ui->LblVersion->setText(QStringLiteral("程序版本 ") + App.Version);
}

void TfrmAbout::FormShow()
{
    const TGetSysInfo info;
    ui->LblLocalSysInfo->setText(info.SystemText);
    ui->LblMemory->setText(QStringLiteral("总内存:%1M  可用内存:%2M").arg(info.TotalMemory).arg(info.FreeMemory));
}

void TfrmAbout::OKButtonClick() { accept(); }

// The labels are the store for these four texts. FormShow fills the system and memory ones, so
// read those after the dialog has been shown.
QString TfrmAbout::ProductNameText() const { return ui->lblProductName->text(); }
QString TfrmAbout::VersionText() const { return ui->LblVersion->text(); }
QString TfrmAbout::SystemInfoText() const { return ui->LblLocalSysInfo->text(); }
QString TfrmAbout::MemoryText() const { return ui->LblMemory->text(); }

// At the fixed size of 346 x 220 rect().center() is (172, 109), so a main window centred at (960,
// 540) puts the top left corner at (788, 431). Without a parent the dialog is not moved.
void TfrmAbout::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // centred on the main window
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    FormShow();
}
