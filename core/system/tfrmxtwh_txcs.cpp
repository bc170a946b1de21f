/*
 * Loads the Tuxedo client settings from config.ini into the dialog and stores them back to
 * config.ini and the registry. Showing the dialog fills TuxedoSettings and then the edits from it;
 * confirming sends the edit texts through SaveTuxedoSettings, which replaces blank ones by
 * TuxedoDefaults. Those defaults must therefore be set before either direction runs.
 */
#include "tfrmxtwh_txcs.h"

#include <QShowEvent>

#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "services.h"
#include "systemsettings.h"
#include "tuxedosettings.h"
#include "ui_tfrmxtwh_txcs.h"

TFrmXTWH_TXCS *FrmXTWH_TXCS = nullptr;

namespace {

const QString kSection = QStringLiteral("Tuxedo");

// Trimming serves only the blank test: three spaces give the default, while " 7.1 " comes back
// with its spaces.
QString orDefault(const QString &typed, const QString &defaultValue)
{
    return typed.trimmed().isEmpty() ? defaultValue : typed;
}

}  // namespace

// Each key falls back to its default separately, so a partly filled [Tuxedo] section still gives
// four usable values. TuxedoDefaults must be initialised first.
TuxedoValues ReadTuxedoConfig()
{
    const TIniFile ini(ProgramDir + QStringLiteral("config.ini"));
    TuxedoValues v;
    v.Version = ini.ReadString(kSection, QStringLiteral("Version"), TuxedoDefaults.Version);
    v.NlsPath = ini.ReadString(kSection, QStringLiteral("NLS_Path"), TuxedoDefaults.NlsPath);
    v.TuxDir = ini.ReadString(kSection, QStringLiteral("TUX_Dir"), TuxedoDefaults.TuxDir);
    v.WsnAddr = ini.ReadString(kSection, QStringLiteral("WSN_Addr"), TuxedoDefaults.WsnAddr);
    return v;
}

bool SaveTuxedoSettings(const TuxedoValues &typed, QString &error)
{
    // An empty edit stores its default in the registry as in config.ini: an
    // empty version would put the Environment key under "Tuxedo\\\\Environment".
    const TuxedoValues v{orDefault(typed.Version, TuxedoDefaults.Version),
                         orDefault(typed.NlsPath, TuxedoDefaults.NlsPath),
                         orDefault(typed.TuxDir, TuxedoDefaults.TuxDir),
                         orDefault(typed.WsnAddr, TuxedoDefaults.WsnAddr)};
    const QList<QPair<QString, QString>> keys{{QStringLiteral("Version"), v.Version},
                                              {QStringLiteral("NLS_Path"), v.NlsPath},
                                              {QStringLiteral("TUX_Dir"), v.TuxDir},
                                              {QStringLiteral("WSN_Addr"), v.WsnAddr}};
    TIniFile ini(ProgramDir + QStringLiteral("config.ini"));
    // Stops at the first failed write, before the registry is touched, so the registry never
    // receives values that config.ini refused.
    for (const auto &[key, value] : keys) {
        if (!ini.WriteString(kSection, key, value)) {
            error = ini.LastError();
            return false;
        }
    }
    return WriteTuxedoRegistry(v.Version, v.NlsPath, v.TuxDir, v.WsnAddr, error);
}

TFrmXTWH_TXCS::TFrmXTWH_TXCS(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmXTWH_TXCS)
{
    ui->setupUi(this);
    // no border icons: the dialog is left through its own buttons
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    grpBxtcs = ui->grpBxtcs;
    edtVer = ui->edtVer;
    edtWSNADDR = ui->edtWSNADDR;
    edtNLSPATH = ui->edtNLSPATH;
    edtTUXDIR = ui->edtTUXDIR;
    btnSBtnNLSPATH = ui->btnSBtnNLSPATH;
    btnSBtnTUXDIR = ui->btnSBtnTUXDIR;
    btn1 = ui->btn1;
    btn2 = ui->btn2;
    connect(btnSBtnNLSPATH, &QToolButton::clicked, this, &TFrmXTWH_TXCS::btnSBtnNLSPATHClick);
    connect(btnSBtnTUXDIR, &QToolButton::clicked, this, &TFrmXTWH_TXCS::btnSBtnTUXDIRClick);
    connect(btn1, &QPushButton::clicked, this, &TFrmXTWH_TXCS::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &TFrmXTWH_TXCS::btn2Click);
}

TFrmXTWH_TXCS::~TFrmXTWH_TXCS()
{
    // Leaves the global alone when it already points to another instance.
    if (FrmXTWH_TXCS == this)
        FrmXTWH_TXCS = nullptr;
    delete ui;
}

void TFrmXTWH_TXCS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Reloading then would overwrite what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TFrmXTWH_TXCS::FormShow()
{
    // An empty Version marks defaults that were never filled; ReadTuxedoConfig below depends on
    // them.
    if (TuxedoDefaults.Version.isEmpty())
        InitTuxedoDefaults(ProgramDir);
    const TuxedoValues v = ReadTuxedoConfig();
    TuxedoSettings.Version = v.Version;
    TuxedoSettings.NlsPath = v.NlsPath;
    TuxedoSettings.TuxDir = v.TuxDir;
    TuxedoSettings.SetWsnAddr(v.WsnAddr);
    edtVer->setText(TuxedoSettings.Version);
    // Shows the held address rather than v.WsnAddr, and the two can differ in letter case: with
    // //HOST:2048 held and //host:2048 in the file, the edit shows //HOST:2048.
    edtWSNADDR->setText(TuxedoSettings.WsnAddr());
    edtNLSPATH->setText(TuxedoSettings.NlsPath);
    edtTUXDIR->setText(TuxedoSettings.TuxDir);
    // Disabling a group box also disables the widgets inside it, so for other operators its
    // contents can be read but not changed.
    grpBxtcs->setEnabled(OperatorId == SystemOperatorCode());
}

void TFrmXTWH_TXCS::chooseFolderInto(QLineEdit *edit)
{
    const QString folder = ChooseFolder(this, QStringLiteral("请选择路径："), edit->text());
    // An empty result keeps the present text, so leaving the folder dialog loses nothing.
    if (!folder.isEmpty())
        edit->setText(folder);
}

void TFrmXTWH_TXCS::btnSBtnNLSPATHClick()
{
    chooseFolderInto(edtNLSPATH);
}

void TFrmXTWH_TXCS::btnSBtnTUXDIRClick()
{
    chooseFolderInto(edtTUXDIR);
}

void TFrmXTWH_TXCS::btn1Click()
{
    QString error;
    // The braces fill TuxedoValues in its declaration order: version, NLS path, Tuxedo folder,
    // address. Swapping two texts would still compile, as all four are strings.
    if (!SaveTuxedoSettings({edtVer->text(), edtNLSPATH->text(), edtTUXDIR->text(), edtWSNADDR->text()}, error)) {
        ShowError(error);
        return;
    }
    close();
}

void TFrmXTWH_TXCS::btn2Click()
{
    close();
}
