/*
 * Shows the modal property dialogs for a project, a report, a category and a data source, plus a
 * small builder of connection strings. The caller sets a dialog's public members and calls DoModal
 * or exec; showEvent then copies the members into the controls, and OnOK copies the controls back
 * and accepts. After a cancel, or while OnOK refuses a name, the members keep their earlier
 * values. The data source dialog also enables its fields by connection type and gets a built
 * string through a replaceable function.
 */
#include "cprojectitemdlgs.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QPushButton>

#include "cdesignerapp.h"
#include "designerstrings.h"
#include "messages.h"
#include "ui_ccategorypropertiesdlg.h"
#include "ui_cconnectionstringdlg.h"
#include "ui_cdatasourcedlg.h"
#include "ui_cprojectpropertiesdlg.h"
#include "ui_creportpropertiesdlg.h"

namespace {

// Callers of DoModal compare with IDOK and IDCANCEL rather than Qt's codes; a result other than
// Accepted, such as leaving with Escape, counts as a cancel.
int dialogResult(int result)
{
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

// A refused name: the message, and the caret back in the name field.
void refuseName(unsigned message, QWidget *nameEdit)
{
    ui::showMessage({DesignerTitle(), LoadResString(message), ui::Icon::Warning, ui::Buttons::Ok});
    nameEdit->setFocus(Qt::OtherFocusReason);
}

// Removes only the plain space character, so "   " counts as blank while a tab counts as text.
bool blankWithoutSpaces(const QString &text)
{
    return QString(text).remove(u' ').isEmpty();
}

// F1 must come without modifiers; a combination such as Shift+F1 goes on to QDialog.
bool isHelpKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier;
}

}  // namespace

void OpenDesignerHelp(int topic)
{
    // The opener is tested as well as the application, since calling an empty std::function
    // throws.
    if (CDesignerApp *app = theApp(); app && app->m_helpOpener)
        app->m_helpOpener(topic);
}

// ---------------------------------------------------------------------------

CProjectPropertiesDlg::CProjectPropertiesDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CProjectPropertiesDlg)
{
    ui->setupUi(this);
    // OK is bound to OnOK rather than to accept, so the name check and the copy back into the
    // members run before the dialog closes.
    connect(ui->IDOK, &QPushButton::clicked, this, &CProjectPropertiesDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1038, &QPushButton::clicked, this, &CProjectPropertiesDlg::OnHelpButton);
}

// Defaulted here and not in the header, because the unique_ptr needs the complete Ui class to
// delete it, and only the generated headers included above provide that.
CProjectPropertiesDlg::~CProjectPropertiesDlg() = default;

int CProjectPropertiesDlg::DoModal()
{
    return dialogResult(exec());
}

void CProjectPropertiesDlg::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Refilling the controls then would wipe out what the user has typed.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CProjectPropertiesDlg::OnInitDialog()
{
    ui->IDC_1026->setText(m_strName);
    ui->IDC_1027->setPlainText(m_strDescription);
    ui->IDC_1028->setText(m_strPath);
}

void CProjectPropertiesDlg::OnOK()
{
    // Checked before a member is written, so a refused name leaves the stored values untouched and
    // the dialog open.
    if (blankWithoutSpaces(ui->IDC_1026->text())) {
        refuseName(60141, ui->IDC_1026);
        return;
    }
    m_strName = ui->IDC_1026->text();
    m_strDescription = ui->IDC_1027->toPlainText();
    m_strPath = ui->IDC_1028->text();
    accept();
}

void CProjectPropertiesDlg::OnHelpButton()
{
    OpenDesignerHelp(2300);
}

void CProjectPropertiesDlg::keyPressEvent(QKeyEvent *event)
{
    // Other keys must reach QDialog, which handles Enter and Escape.
    if (isHelpKey(event))
        OnHelpButton();
    else
        QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

CReportPropertiesDlg::CReportPropertiesDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CReportPropertiesDlg)
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CReportPropertiesDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1038, &QPushButton::clicked, this, &CReportPropertiesDlg::OnHelpButton);
}

CReportPropertiesDlg::~CReportPropertiesDlg() = default;

int CReportPropertiesDlg::DoModal()
{
    return dialogResult(exec());
}

void CReportPropertiesDlg::showEvent(QShowEvent *event)
{
    // A dialog object shown a second time is refilled as well, so text left over from a cancelled
    // run does not come back.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CReportPropertiesDlg::OnInitDialog()
{
    ui->IDC_1026->setText(m_strName);
    ui->IDC_1027->setPlainText(m_strDescription);
    ui->IDC_1028->setText(m_strPath);
}

void CReportPropertiesDlg::OnOK()
{
    m_strName = ui->IDC_1026->text();
    m_strDescription = ui->IDC_1027->toPlainText();
    m_strPath = ui->IDC_1028->text();
    accept();
}

void CReportPropertiesDlg::OnHelpButton()
{
    OpenDesignerHelp(2400);
}

void CReportPropertiesDlg::keyPressEvent(QKeyEvent *event)
{
    if (isHelpKey(event))
        OnHelpButton();
    else
        QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

CCategoryPropertiesDlg::CCategoryPropertiesDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CCategoryPropertiesDlg)
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CCategoryPropertiesDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

CCategoryPropertiesDlg::~CCategoryPropertiesDlg() = default;

int CCategoryPropertiesDlg::DoModal()
{
    return dialogResult(exec());
}

void CCategoryPropertiesDlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CCategoryPropertiesDlg::OnInitDialog()
{
    ui->IDC_1039->setText(m_strName);
    ui->IDC_1040->setPlainText(m_strDescription);
    // The caret starts in the name field whatever the tab order is.
    ui->IDC_1039->setFocus(Qt::OtherFocusReason);
}

void CCategoryPropertiesDlg::OnOK()
{
    if (blankWithoutSpaces(ui->IDC_1039->text())) {
        refuseName(60015, ui->IDC_1039);
        return;
    }
    m_strName = ui->IDC_1039->text();
    m_strDescription = ui->IDC_1040->toPlainText();
    accept();
}

// ---------------------------------------------------------------------------

std::function<std::optional<QString>(QWidget *)> CDataSourceDlg::s_buildConnectionString =
    [](QWidget *parent) -> std::optional<QString> {
    CConnectionStringDlg builder(parent);
    if (builder.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted builder with nothing filled in returns an empty string, not nullopt. The caller
    // then clears its field, while a cancel leaves it alone.
    return builder.ConnectionString();
};

CDataSourceDlg::CDataSourceDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CDataSourceDlg)
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CDataSourceDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1038, &QPushButton::clicked, this, &CDataSourceDlg::OnHelpButton);
    connect(ui->IDC_284, &QPushButton::clicked, this, &CDataSourceDlg::OnBuildConnectionString);
    // The activated signal fires only when the user picks an entry, not on setCurrentIndex, so
    // OnInitDialog has to call the handler itself.
    connect(ui->IDC_202, &QComboBox::activated, this, &CDataSourceDlg::OnConnectionTypeChanged);
}

CDataSourceDlg::~CDataSourceDlg() = default;

int CDataSourceDlg::DoModal()
{
    return dialogResult(exec());
}

void CDataSourceDlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDataSourceDlg::OnInitDialog()
{
    ui->IDC_1031->setText(m_strName);
    ui->IDC_1032->setText(m_strDescription);
    ui->IDC_283->setText(m_strConnectionString);
    ui->IDC_290->setText(m_strServer);
    ui->IDC_291->setText(m_strDatabase);
    ui->IDC_285->setText(m_strUser);
    ui->IDC_286->setText(m_strPassword);
    // The list is refilled on each show; without the clear, a second show would hold every type
    // twice.
    ui->IDC_202->clear();
    ui->IDC_202->addItems({QStringLiteral("0 - OLE DB"), QStringLiteral("1 - Oracle"), QStringLiteral("2 - Sybase"),
                           QStringLiteral("3 - SQL Server"), QStringLiteral("4 - Quorbel DB")});
    // Indexes 0 to 4 are valid. Anything else, such as the initial -1 of a new data source,
    // selects entry 0.
    ui->IDC_202->setCurrentIndex(m_nConnectionType >= 0 && m_nConnectionType < 5 ? m_nConnectionType : 0);
    OnConnectionTypeChanged();
}

// Looks up the row for the chosen type and enables the six controls from it. Type 1, for example,
// enables database, user and password and disables the other three. Disabling a field does not
// clear its text.
void CDataSourceDlg::OnConnectionTypeChanged()
{
    // build, string, server, database, user, password
    static const bool enabled[4][6] = {
        {true, true, false, false, false, false},
        {false, false, false, true, true, true},
        {false, false, true, true, true, true},
        {true, true, false, false, false, false},
    };
    const int type = ui->IDC_202->currentIndex();
    if (type < 0 || type > 3)
        return;  // Quorbel DB keeps what the previous type left
    // Must stay in the column order of the table above, as both are indexed by i.
    QWidget *fields[6] = {ui->IDC_284, ui->IDC_283, ui->IDC_290, ui->IDC_291, ui->IDC_285, ui->IDC_286};
    for (int i = 0; i < 6; ++i)
        fields[i]->setEnabled(enabled[type][i]);
}

void CDataSourceDlg::OnBuildConnectionString()
{
    if (!s_buildConnectionString)
        return;
    if (const std::optional<QString> built = s_buildConnectionString(this))
        ui->IDC_283->setText(*built);
}

void CDataSourceDlg::OnOK()
{
    if (ui->IDC_1031->text().isEmpty()) {
        refuseName(60016, ui->IDC_1031);
        return;
    }
    // Fields that are disabled for the chosen type are read too, so their text is kept if the type
    // is changed back later.
    m_strName = ui->IDC_1031->text();
    m_strDescription = ui->IDC_1032->text();
    m_nConnectionType = ui->IDC_202->currentIndex();
    m_strConnectionString = ui->IDC_283->text();
    m_strServer = ui->IDC_290->text();
    m_strDatabase = ui->IDC_291->text();
    m_strUser = ui->IDC_285->text();
    m_strPassword = ui->IDC_286->text();
    accept();
}

void CDataSourceDlg::OnHelpButton()
{
    OpenDesignerHelp(2600);
}

void CDataSourceDlg::keyPressEvent(QKeyEvent *event)
{
    if (isHelpKey(event))
        OnHelpButton();
    else
        QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

QString BuildConnectionString(const QString &provider, const QString &dataSource, const QString &catalog,
                              const QString &user)
{
    QStringList parts;
    // Adds one key=value part, with surrounding spaces trimmed; a value that is empty after
    // trimming adds nothing, not even its key.
    auto add = [&parts](const char *key, const QString &value) {
        const QString v = value.trimmed();
        if (v.isEmpty())
            return;
        QString text = v;
        // A value with a separator or quote is wrapped so that it stays one part: a;b becomes
        // "a;b". If it holds a double quote, single quotes go round it and inner single quotes are
        // doubled: x"y'z becomes 'x"y''z'.
        if (v.contains(u';') || v.contains(u'"') || v.contains(u'\'') || v.contains(u'='))
            text = v.contains(u'"') ? u'\'' + QString(v).replace(u'\'', QLatin1String("''")) + u'\''
                                    : u'"' + v + u'"';
        parts << QString::fromLatin1(key) + u'=' + text;
    };
    add("Provider", provider);
    add("Data Source", dataSource);
    add("Initial Catalog", catalog);
    add("User ID", user);
    return parts.join(u';');
}

CConnectionStringDlg::CConnectionStringDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CConnectionStringDlg)
{
    ui->setupUi(this);
    ui->provider->addItems({QStringLiteral("MSDASQL"), QStringLiteral("SQLOLEDB"), QStringLiteral("MSDAORA"),
                            QStringLiteral("OraOLEDB.Oracle"), QStringLiteral("ASEOLEDB")});
    // A filled combo box would otherwise start on its first entry. With no selection, the Provider
    // part is left out until the user chooses one.
    ui->provider->setCurrentIndex(-1);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CConnectionStringDlg::~CConnectionStringDlg() = default;

QString CConnectionStringDlg::ConnectionString() const
{
    // Reads the controls directly, so it can be called after the dialog has closed, as long as the
    // object exists.
    return BuildConnectionString(ui->provider->currentText(), ui->dataSource->text(), ui->initialCatalog->text(),
                                 ui->userId->text());
}
