/*
 * Asks for the kind of a new document and, for kind 1, the template to start from. Kind 2 ends the
 * wizard on the first page. The constructor fills both pages at once, so each has a valid choice
 * even if it is never visited: kind 1 and no template. The choices stay in the pages' members, and
 * DoModal tells only whether the wizard was finished or cancelled.
 */
#include "cnewdocwizard.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>

#include "cprojectitemdlgs.h"
#include "designerstrings.h"
#include "messages.h"
#include "registry.h"
#include "ui_cdoctypepage.h"
#include "ui_ctemplatepage.h"

namespace {

// The pictures of the two kinds: a page of a design with its grid, and a book.
QPixmap kindPicture(int docType)
{
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::darkGray, 2));
    if (docType == 2) {
        p.drawRect(20, 14, 56, 68);
        p.drawLine(28, 14, 28, 82);
        for (int y = 30; y < 70; y += 10)
            p.drawLine(36, y, 68, y);
    } else {
        p.drawRect(14, 14, 68, 68);
        p.setPen(QPen(Qt::gray, 1));
        // The 68-pixel square is divided into 17-pixel steps, giving lines at 14, 31, 48 and 65
        // and so four cells each way; the frame itself closes the last one at 82.
        for (int x = 14; x < 82; x += 17)
            p.drawLine(x, 14, x, 82);
        for (int y = 14; y < 82; y += 17)
            p.drawLine(14, y, 82, y);
    }
    return pixmap;
}

QString chooseTemplateFile()
{
    QString filter = LoadResString(60164);
    // The resource text separates its parts with '|', which Qt does not understand as a filter
    // separator, so only the first non-empty part is passed on.
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        filter = parts.first();
    QFileDialog dialog(nullptr, QString(), QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("qbr"));
    dialog.selectFile(QStringLiteral("*.qbr"));
    // Cancelling returns an empty string, which OnChooseOther takes as no change.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

}  // namespace

// ---------------------------------------------------------------------------

CDocTypePage::CDocTypePage(QWidget *parent) : QWizardPage(parent), ui(new Ui::CDocTypePage)
{
    ui->setupUi(this);
    setTitle(windowTitle());
    connect(ui->IDC_1023, &QListWidget::currentRowChanged, this, &CDocTypePage::OnSelChangeType);
}

CDocTypePage::~CDocTypePage() = default;

void CDocTypePage::OnInitDialog()
{
    // Clearing the list and setting the row would otherwise call OnSelChangeType halfway, with no
    // current row and so kind 0. The explicit call at the end runs it once on the finished list.
    const QSignalBlocker block(ui->IDC_1023);
    ui->IDC_1023->clear();
    ui->IDC_1023->addItem(LoadResString(60130));
    ui->IDC_1023->addItem(LoadResString(60131));
    ui->IDC_1023->setCurrentRow(0);
    OnSelChangeType();
}

void CDocTypePage::OnSelChangeType()
{
    // Row 0 is kind 1 and row 1 is kind 2, so the order in which OnInitDialog adds the entries
    // matters.
    m_nDocType = ui->IDC_1023->currentRow() + 1;
    ui->IDC_1057->setPixmap(kindPicture(m_nDocType));
    // A book file is the last step: Finish in place of Next.
    setFinalPage(m_nDocType == 2);
}

int CDocTypePage::nextId() const
{
    // QWizard takes -1 as the end of the path.
    return m_nDocType == 2 ? -1 : CNewDocWizard::TemplatePageId;
}

// ---------------------------------------------------------------------------

std::function<QString()> CTemplatePage::s_chooseTemplateFile = chooseTemplateFile;
const QString CTemplatePage::kTemplateKey = QStringLiteral("SOFTWARE\\Quorbel\\QuorbelReport");

CTemplatePage::CTemplatePage(QWidget *parent) : QWizardPage(parent), ui(new Ui::CTemplatePage)
{
    ui->setupUi(this);
    setTitle(windowTitle());
    connect(ui->IDC_1022, &QListWidget::currentRowChanged, this, &CTemplatePage::OnSelChangeTemplate);
    connect(ui->IDC_1024, &QPushButton::clicked, this, &CTemplatePage::OnChooseOther);
}

CTemplatePage::~CTemplatePage() = default;

void CTemplatePage::OnInitDialog()
{
    const QSignalBlocker block(ui->IDC_1022);
    ui->IDC_1022->clear();
    // Row 0 stands for starting without a template; OnSelChangeTemplate relies on it being first.
    ui->IDC_1022->addItem(LoadResString(60163));
    m_strTemplateFolder.clear();
    TRegistry reg(RegistryHive::LocalMachine);
    // If the key cannot be opened the folder stays empty, and the list holds just the entry above.
    if (reg.OpenKey(kTemplateKey, false))
        m_strTemplateFolder = reg.ReadString(QStringLiteral("TemplatePath"));
    // Without a template folder there is nothing to list; no other folder is
    // searched in its place.
    if (!m_strTemplateFolder.isEmpty()) {
        const QDir folder(m_strTemplateFolder);
        const QStringList names =
            folder.entryList({QStringLiteral("*.qbr")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        ui->IDC_1022->addItems(names);
    }
    ui->IDC_1022->setCurrentRow(0);
    OnSelChangeTemplate();
}

void CTemplatePage::OnSelChangeTemplate()
{
    const int row = ui->IDC_1022->currentRow();
    // Covers row 0 and also -1, when nothing is selected; both give an empty path.
    if (row <= 0) {
        m_strTemplatePath.clear();
        return;
    }
    // Entries from the folder are bare file names and need the folder in front. Example: with the
    // folder D:/forms, "a.qbr" becomes "D:/forms/a.qbr", while "C:/b.qbr" contains a colon and is
    // used as it stands.
    const QString text = ui->IDC_1022->item(row)->text();
    // An entry added by "choose other" is a full path already.
    if (text.contains(u':') || text.startsWith(u'/'))
        m_strTemplatePath = text;
    else
        m_strTemplatePath = QDir(m_strTemplateFolder).filePath(text);
}

void CTemplatePage::OnChooseOther()
{
    // The chooser is a replaceable function; an unset one counts as a cancelled dialog, and the
    // current selection stays.
    const QString path = s_chooseTemplateFile ? s_chooseTemplateFile() : QString();
    if (path.isEmpty())
        return;
    // The path is already known, so the selection handler is kept from running and the path is set
    // directly below.
    const QSignalBlocker block(ui->IDC_1022);
    ui->IDC_1022->addItem(path);
    ui->IDC_1022->setCurrentRow(ui->IDC_1022->count() - 1);
    m_strTemplatePath = path;
}

// ---------------------------------------------------------------------------

CNewDocWizard::CNewDocWizard(const QString &caption, QWidget *parent, int startPage)
    : QWizard(parent), m_pTemplatePage(new CTemplatePage(this)), m_pDocTypePage(new CDocTypePage(this))
{
    setWindowTitle(caption);
    setWizardStyle(QWizard::ClassicStyle);
    // Back, Next, Finish and Cancel are always there; each page enables its own.
    setOptions(QWizard::HaveFinishButtonOnEarlyPages | QWizard::HaveNextButtonOnLastPage | QWizard::NoDefaultButton);
    setPage(DocTypePageId, m_pDocTypePage);
    setPage(TemplatePageId, m_pTemplatePage);
    // With startPage 1 the type page is skipped, and its kind stays 1 from the initialization
    // below.
    setStartId(startPage == 1 ? TemplatePageId : DocTypePageId);
    m_pDocTypePage->OnInitDialog();
    m_pTemplatePage->OnInitDialog();
}

int CNewDocWizard::DoModal()
{
    return exec() == QDialog::Accepted ? ID_WIZFINISH : IDCANCEL;
}

void CNewDocWizard::keyPressEvent(QKeyEvent *event)
{
    // Only plain F1 opens the help; with a modifier held, the key goes on to QWizard.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OpenDesignerHelp(2100);
        return;
    }
    // Enter goes on as a default button would: Finish where the page allows
    // it, else Next. The buttons' own default marks are off because both stay
    // visible on every page and each page enables its own.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Finish is tried first. On the type page it is enabled for kind 2, while for kind 1 the
        // search moves on to Next. The keypad modifier is masked out above because the Enter key
        // of the numeric keypad carries it.
        for (WizardButton which : {FinishButton, NextButton})
            if (QAbstractButton *b = button(which); b && b->isVisible() && b->isEnabled()) {
                b->click();
                return;
            }
        // With neither button enabled, Enter is swallowed here and does not reach the dialog's own
        // key handling.
        return;
    }
    QWizard::keyPressEvent(event);
}
