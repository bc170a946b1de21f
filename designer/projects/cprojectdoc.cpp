#include "cprojectdoc.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "cdesignerapp.h"
#include "cpathstring.h"
#include "csecretstore.h"
#include "designerstrings.h"
#include "messages.h"

namespace {

void showReadMessage(unsigned id)
{
    ui::showMessage({DesignerTitle(), LoadResString(id), ui::Icon::Warning, ui::Buttons::Ok});
}

// Leading sign and digits of text as a number; 0 when there are none.
qint64 leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < (qint64(1) << 40))
            value = value * 10 + (text[i].unicode() - u'0');
    return negative ? -value : value;
}

QString defaultSavePath()
{
    QString filter = LoadResString(60102);
    // "name|pattern|" in the string table; the dialog wants "name (pattern)".
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    if (parts.size() >= 1)
        filter = parts.first();
    QFileDialog dialog(nullptr, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("prj"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(QStringLiteral("*.prj"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Where each data source's secrets are kept: under the project file's full path.
QString secretScope(const QString &projectFile)
{
    return QStringLiteral("project:") + QFileInfo(projectFile).absoluteFilePath();
}
const QString kPasswordSecret = QStringLiteral("password:");
const QString kConnectionSecret = QStringLiteral("connection:");

// Attribute text of the current element; "" when absent.
QString attr(const QXmlStreamReader &xml, const char *name)
{
    return xml.attributes().value(QLatin1String(name)).toString();
}

}  // namespace

qint16 ShortFromText(const QString &text)
{
    return qint16(leadingNumber(text));
}

QString ConnectionStringWithoutPassword(const QString &connectionString)
{
    // Parts are "key=value" separated by ";"; a value may be quoted with " or '
    // and then hold ";" itself.
    const QString &s = connectionString;
    const qsizetype n = s.size();
    QString out;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && s[i] != u'=' && s[i] != u';')
            ++i;
        const QString key = s.mid(start, i - start).trimmed();
        const bool hasValue = i < n && s[i] == u'=';
        if (hasValue) {
            ++i;
            while (i < n && s[i] == u' ')
                ++i;
            if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
                const QChar quote = s[i++];
                while (i < n && s[i] != quote)
                    ++i;
                if (i < n)
                    ++i;
            }
            while (i < n && s[i] != u';')
                ++i;
        }
        const qsizetype end = i < n ? i + 1 : i;  // the separator goes with its part
        // Every password-like key: Password, Pwd, and the provider's own
        // "...Password" keys (e.g. "Jet OLEDB:Database Password").
        if (!(hasValue && (key.endsWith(QLatin1String("Password"), Qt::CaseInsensitive)
                           || key.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0)))
            out += s.mid(start, end - start);
        i = end;
    }
    return out;
}

// ---------------------------------------------------------------------------

bool CProjectDocBase::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CProjectDocBase::OnOpenDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_strPathName = path;
    DeleteContents();
    SetModifiedFlag(true);
    const bool ok = ReadProjectFile(path);
    file.close();
    SetModifiedFlag(false);
    return ok;
}

bool CProjectDocBase::OnSaveDocument()
{
    SetModifiedFlag(false);
    return true;
}

bool CProjectDocBase::ReadProjectFile(const QString &)
{
    return true;
}

// ---------------------------------------------------------------------------

std::function<QString()> CProjectDoc::s_askSavePath = defaultSavePath;
int CProjectDoc::s_nNewProjectCount = 0;

CProjectDoc::CProjectDoc() = default;

CProjectDoc::~CProjectDoc()
{
    DeleteAllItems();
}

bool CProjectDoc::OnNewDocument()
{
    CProjectDocBase::OnNewDocument();
    m_strName = LoadResString(60089).replace(QLatin1String("%d"), QString::number(++s_nNewProjectCount));
    return true;
}

bool CProjectDoc::OnOpenDocument(const QString &path)
{
    if (QFile file(path); !file.open(QIODevice::ReadOnly))
        return false;  // nothing read, nothing changed
    if (CProjectDocBase::OnOpenDocument(path))
        return true;
    // Nothing of a file that could not be read whole may be saved over it:
    // the project is left empty and without a path.
    DeleteAllItems();
    DeleteContents();
    m_strPathName.clear();
    return false;
}

void CProjectDoc::DeleteContents()
{
    m_strName.clear();
    m_strDescription.clear();
    m_strPath.clear();
    qDeleteAll(m_reports);
    m_reports.clear();
}

bool CProjectDoc::DeleteAllItems()
{
    qDeleteAll(m_reports);
    m_reports.clear();
    qDeleteAll(m_dataSources);
    m_dataSources.clear();
    qDeleteAll(m_categories);
    m_categories.clear();
    return true;
}

bool CProjectDoc::ReadProjectFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return false;  // not XML, or no element at all
    const QString name = attr(xml, "Name"), description = attr(xml, "Description"), projectPath = attr(xml, "Path");

    // The whole file is read before anything is taken from it, so a file that
    // is not well-formed changes nothing.
    QList<CReportItem> reports;
    QList<CCategoryItem> categories;
    QList<CDataSourceItem> dataSources;
    bool haveReports = false, haveCategories = false, haveDataSources = false;
    while (xml.readNextStartElement()) {
        const QStringView group = xml.name();
        if (group == QLatin1String("Reports") && !haveReports) {
            haveReports = true;
            while (xml.readNextStartElement()) {
                CReportItem r;
                r.m_strName = attr(xml, "Name");
                r.m_strDescription = attr(xml, "Description");
                r.m_strCategoryId = attr(xml, "CategoryId");
                bool haveFile = false;
                while (xml.readNextStartElement()) {
                    if (!haveFile && xml.name() == QLatin1String("File")) {
                        haveFile = true;
                        r.m_strPath = attr(xml, "Path");
                    }
                    xml.skipCurrentElement();
                }
                reports.append(r);
            }
        } else if (group == QLatin1String("Categorys") && !haveCategories) {
            haveCategories = true;
            while (xml.readNextStartElement()) {
                CCategoryItem c;
                c.m_strId = attr(xml, "Id");
                c.m_strName = attr(xml, "Name");
                c.m_strDescription = attr(xml, "Description");
                c.m_strParentId = attr(xml, "ParentId");
                categories.append(c);
                xml.skipCurrentElement();
            }
        } else if (group == QLatin1String("DataSources") && !haveDataSources) {
            haveDataSources = true;
            while (xml.readNextStartElement()) {
                CDataSourceItem d;
                d.m_strName = attr(xml, "Name");
                d.m_strDescription = attr(xml, "Description");
                d.m_nConnectionType = qint32(leadingNumber(attr(xml, "ConnectionType")));
                d.m_strConnectionString = attr(xml, "ConnectionString");
                d.m_strServer = attr(xml, "Server");
                d.m_strDatabase = attr(xml, "Database");
                d.m_strUser = attr(xml, "User");
                d.m_strPassword = attr(xml, "Password");
                d.m_nDefault = ShortFromText(attr(xml, "Default"));
                dataSources.append(d);
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return false;

    m_strName = name;
    m_strDescription = description;
    m_strPath = projectPath;
    if (!haveReports) {
        showReadMessage(60092);
        return false;
    }
    for (const CReportItem &r : reports)
        m_reports.append(new CReportItem(r));
    if (!haveCategories) {
        showReadMessage(60096);
        return false;
    }
    for (const CCategoryItem &c : categories)
        m_categories.append(new CCategoryItem(c));
    if (!haveDataSources) {
        showReadMessage(60099);
        return false;
    }
    for (const CDataSourceItem &d : dataSources)
        m_dataSources.append(new CDataSourceItem(d));
    restorePasswords();
    return true;
}

QByteArray CProjectDoc::ProjectFileText() const
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(false);
    xml.writeStartElement(QStringLiteral("QBRProject"));
    xml.writeAttribute(QStringLiteral("Name"), m_strName);
    xml.writeAttribute(QStringLiteral("Description"), m_strDescription);
    xml.writeAttribute(QStringLiteral("Path"), m_strPath);

    xml.writeStartElement(QStringLiteral("Reports"));
    for (const CReportItem *r : m_reports) {
        xml.writeStartElement(QStringLiteral("Report"));
        xml.writeAttribute(QStringLiteral("Name"), r->m_strName);
        xml.writeAttribute(QStringLiteral("Description"), r->m_strDescription);
        xml.writeAttribute(QStringLiteral("CategoryId"), r->m_strCategoryId);
        xml.writeEmptyElement(QStringLiteral("File"));
        xml.writeAttribute(QStringLiteral("Path"), r->m_strPath);
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Categorys"));
    for (const CCategoryItem *c : m_categories) {
        xml.writeEmptyElement(QStringLiteral("Category"));
        xml.writeAttribute(QStringLiteral("Id"), c->m_strId);
        xml.writeAttribute(QStringLiteral("Name"), c->m_strName);
        xml.writeAttribute(QStringLiteral("Description"), c->m_strDescription);
        xml.writeAttribute(QStringLiteral("ParentId"), c->m_strParentId);
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("DataSources"));
    for (const CDataSourceItem *d : m_dataSources) {
        xml.writeEmptyElement(QStringLiteral("DataSource"));
        xml.writeAttribute(QStringLiteral("Name"), d->m_strName);
        xml.writeAttribute(QStringLiteral("Description"), d->m_strDescription);
        xml.writeAttribute(QStringLiteral("ConnectionType"), QString::number(d->m_nConnectionType));
        // Passwords stay out of the file; they are kept in the user's store.
        xml.writeAttribute(QStringLiteral("ConnectionString"), ConnectionStringWithoutPassword(d->m_strConnectionString));
        xml.writeAttribute(QStringLiteral("Server"), d->m_strServer);
        xml.writeAttribute(QStringLiteral("Database"), d->m_strDatabase);
        xml.writeAttribute(QStringLiteral("User"), d->m_strUser);
        xml.writeAttribute(QStringLiteral("Password"), QString());
        if (d->m_nDefault != 0)
            xml.writeAttribute(QStringLiteral("Default"), QString::number(d->m_nDefault));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    return text;
}

bool CProjectDoc::OnSaveDocument()
{
    QString target = m_strPathName;
    if (target.isEmpty()) {
        target = s_askSavePath ? s_askSavePath() : QString();
        if (target.isEmpty())
            return false;
        m_strPathName = target;
        m_strPath = QDir::toNativeSeparators(target);
    }
    if (!writeFile(target))
        return false;
    storePasswords(target);
    return CProjectDocBase::OnSaveDocument();
}

bool CProjectDoc::writeFile(const QString &target)
{
    // The old file stays whole until the new one is complete.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = ProjectFileText();
    if (file.write(text) != text.size())
        return false;
    return file.commit();
}

void CProjectDoc::storePasswords(const QString &target) const
{
    const QString scope = secretScope(target);
    CSecretStore store;
    for (const CDataSourceItem *d : m_dataSources) {
        store.Put(scope, kPasswordSecret + d->m_strName, d->m_strPassword);
        const bool hasPasswordPart =
            ConnectionStringWithoutPassword(d->m_strConnectionString) != d->m_strConnectionString;
        store.Put(scope, kConnectionSecret + d->m_strName, hasPasswordPart ? d->m_strConnectionString : QString());
    }
    store.Save();
}

void CProjectDoc::restorePasswords()
{
    const QString scope = secretScope(m_strPathName);
    const CSecretStore store;
    for (CDataSourceItem *d : m_dataSources) {
        // A password still written in an older file is taken as it stands.
        if (d->m_strPassword.isEmpty())
            d->m_strPassword = store.Get(scope, kPasswordSecret + d->m_strName);
        // The stored string comes back only while the file's string is still
        // the same string without its password.
        bool found = false;
        const QString full = store.Get(scope, kConnectionSecret + d->m_strName, &found);
        if (found && ConnectionStringWithoutPassword(full) == d->m_strConnectionString)
            d->m_strConnectionString = full;
    }
}

QString CProjectDoc::GetReportFilePath(const CReportItem &report) const
{
    if (m_strPathName.isEmpty() || report.m_strPath.contains(u':'))
        return report.m_strPath;
    return LocalPathBesideProject(m_strPathName, report.m_strPath);
}

QString CProjectDoc::MakeStoredPath(const QString &file) const
{
    if (m_strPathName.isEmpty())
        return file;
    QString folder = QFileInfo(m_strPathName).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString full = QFileInfo(file).absoluteFilePath();
    if (!full.startsWith(folder, Qt::CaseInsensitive))
        return file;
    return full.mid(folder.size()).replace(u'/', u'\\');
}
