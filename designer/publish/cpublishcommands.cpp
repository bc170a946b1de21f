#include "cpublishcommands.h"

#include <algorithm>
#include <deque>
#include <future>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "cdesignerapp.h"
#include "cdesignercommandlineinfo.h"
#include "cmainframe.h"
#include "cprogressdlg.h"
#include "cprojectdoc.h"
#include "cprojectmanagerbar.h"
#include "cpublishlogindlg.h"
#include "cpublishmanagerdlg.h"
#include "designerprojects.h"
#include "designerstrings.h"
#include "gbk.h"
#include "messages.h"
#include "posthttpform.h"

namespace {

void say(const QString &text, ui::Icon icon = ui::Icon::Warning)
{
    ui::showMessage({DesignerTitle(), text, icon, ui::Buttons::Ok});
}

// The GBK bytes of a text that goes into a post; a text GBK cannot hold is
// refused with a message.
std::optional<QByteArray> toGbk(const QString &text)
{
    QString bad;
    std::optional<QByteArray> bytes = gbk::encode(text, &bad);
    if (!bytes)
        say(gbk::outsideGbkMessage(bad));
    return bytes;
}

// Restores the cursor however the command ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CPublishCommands::CPublishCommands(CDesignerApp *app, CProjectDoc *project)
    : QObject(app), m_pApp(app), m_pProject(project)
{
}

bool CPublishCommands::OnUpdatePublishProject() const { return !m_pProject->GetName().isEmpty(); }

QString CPublishCommands::ObjectName(short serverType, const QString &webPath, const QString &action)
{
    static const char *const extensions[] = {".asp", ".jsp", ".php", ".aspx"};
    QString name = action;
    if (serverType >= 0 && serverType < 4)
        name += QLatin1String(extensions[serverType]);
    return webPath.isEmpty() ? name : webPath + u'/' + name;
}

QString CPublishCommands::ObjectName(const QString &action) const
{
    return ObjectName(m_pApp->m_nServerType, m_pApp->m_strWebPath, action);
}

QString CPublishCommands::reportFile(const CReportItem &report) const
{
    QString path = m_pProject->GetReportFilePath(report);
    path.replace(u'\\', u'/');
    return QDir::cleanPath(path);
}

QStringList CPublishCommands::ReportsOutsideProjectFolder() const
{
    QStringList outside;
    const QString project = m_pProject->GetPathName();
    QString folder = project.isEmpty() ? QString() : QFileInfo(project).absolutePath();
    if (!folder.isEmpty()) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        folder = (real.isEmpty() ? folder : real) + u'/';
    }
    for (const CReportItem *r : m_pProject->GetReports()) {
        const QFileInfo info(reportFile(*r));
        // Links are followed: what is sent is where the file really lies.
        const QString real = info.canonicalFilePath();
        const QString path = real.isEmpty() ? info.absoluteFilePath() : real;
        if (folder.isEmpty() || !path.startsWith(folder))
            outside << info.fileName();
    }
    return outside;
}

void CPublishCommands::OnPublishProject()
{
    m_pApp->LoadSettings(false);
    // Files from elsewhere go out only when the user says so.
    if (const QStringList outside = ReportsOutsideProjectFolder(); !outside.isEmpty()) {
        const ui::Answer answer =
            ui::showMessage({DesignerTitle(),
                             QStringLiteral("以下报表不在项目目录中，是否发布？") + QStringLiteral("\r\n")
                                 + outside.join(QStringLiteral("\r\n")),
                             ui::Icon::Question, ui::Buttons::YesNo});
        if (answer != ui::Answer::Yes)
            return;
    }

    QString password;
    {
        CPublishLoginDlg login;
        login.m_nServerType = m_pApp->m_nServerType;
        login.m_strServer = m_pApp->m_strWebServer;
        login.m_strPort = m_pApp->m_strServerPort;
        login.m_strUserName = m_pApp->m_strUserName;
        login.m_strWebPath = m_pApp->m_strWebPath;
        if (m_pApp->RunModal(login) != QDialog::Accepted)
            return;
        m_pApp->m_nServerType = short(login.m_nServerType);
        m_pApp->m_strWebServer = login.m_strServer;
        m_pApp->m_strServerPort = login.m_strPort;
        m_pApp->m_strUserName = login.m_strUserName;
        m_pApp->m_strWebPath = login.m_strWebPath;
        password = login.m_strPassword;
        login.m_strPassword.clear();
    }
    // Saved before any traffic: a refused login keeps what was typed.
    m_pApp->SaveSettings(false, QString());

    const QString server = m_pApp->m_strWebServer;
    const int port = int(CrtAtol(m_pApp->m_strServerPort));
    QString answer;
    {
        const std::optional<QByteArray> user = toGbk(m_pApp->m_strUserName);
        std::optional<QByteArray> secret = user ? toGbk(password) : std::nullopt;
        password.fill(u'\0');
        password.clear();
        if (!secret)
            return;
        const bool posted =
            PostHttpForm(server, port, ObjectName(QStringLiteral("LoginAction")),
                         {{"UserName", *user}, {"Password", *secret}}, answer);
        secret->fill('\0');
        if (!posted)
            return;
    }
    const qsizetype bar = answer.indexOf(QLatin1String("||"));
    if (bar < 0) {
        say(LoadResString(60072));
        return;
    }

    CMainFrame *frame = m_pApp->MainFrame();
    CPublishManagerDlg manager(m_pProject, ProjectTree(frame));
    manager.m_strUserList = answer.left(bar);
    manager.m_strRoleList = answer.mid(bar + 2);
    if (m_pApp->RunModal(manager) != QDialog::Accepted)
        return;

    const std::optional<QByteArray> content = toGbk(manager.m_strDocument);
    const std::optional<QByteArray> projectName = content ? toGbk(m_pProject->GetName()) : std::nullopt;
    if (!projectName)
        return;
    answer.clear();
    if (!PostHttpForm(server, port, ObjectName(QStringLiteral("CreateProjectFile")),
                      {{"Content", *content}, {"ProjectName", *projectName}}, answer))
        return;
    answer = answer.toUpper();
    if (answer != QLatin1String("OK")) {
        say(QStringLiteral("返回值:") + answer + QStringLiteral("\r\n") + LoadResString(60071));
        return;
    }

    CProgressDlg progress(frame);
    progress.show();
    WaitCursor wait;
    progress.SetPos(100 / (int(m_pProject->GetReports().size()) + 1));
    if (!PublishReportFiles(server, port, &progress))
        return;
    if (m_skipped.isEmpty())
        say(LoadResString(60070), ui::Icon::Information);
    else
        say(QStringLiteral("以下报表文件未能发布：") + QStringLiteral("\r\n") + m_skipped.join(QStringLiteral("\r\n")));
}

namespace {

// One report's form, made ready to post; nothing when the file cannot be read
// or written as GBK.
std::optional<QList<FormField>> reportForm(const QString &path, const QString &name, const QString &category,
                                           const QString &projectName)
{
    QFile file(path);
    std::optional<QString> text;
    if (file.open(QIODevice::ReadOnly))
        text = SerializeReportXml(file.readAll());
    std::optional<QByteArray> bytes = text ? gbk::encode(*text) : std::nullopt;
    text.reset();
    const std::optional<QByteArray> gbkName = gbk::encode(name);
    const std::optional<QByteArray> project = gbk::encode(projectName);
    const std::optional<QByteArray> gbkCategory = gbk::encode(category);
    if (!bytes || !gbkName || !project || !gbkCategory)
        return std::nullopt;
    bytes->replace("\r\n", "<Crlf>");
    const QList<QByteArray> parts = SplitReportText(*bytes);
    QList<FormField> fields{{"FieldCount", QByteArray::number(parts.size())}};
    for (qsizetype j = 0; j < parts.size(); ++j)
        fields.append({"Content" + QByteArray::number(j), parts[j]});
    fields.append({"ReportName", *gbkName});
    fields.append({"ProjectName", *project});
    fields.append({"CategoryId", *gbkCategory});
    return fields;
}

}  // namespace

bool CPublishCommands::PublishReportFiles(const QString &server, int port, CProgressDlg *progress)
{
    m_skipped.clear();
    const QString object = ObjectName(QStringLiteral("CreateReportFile"));
    const QList<CReportItem *> reports = m_pProject->GetReports();
    const QString projectName = m_pProject->GetName();
    const int n = int(reports.size());
    // Reading and re-writing a report costs several times its post: the next
    // reports are made ready on other threads while this one is posted, a few
    // at a time so that a large project is not held in memory whole.
    const int ahead = std::max(2, QThread::idealThreadCount());
    std::deque<std::future<std::optional<QList<FormField>>>> ready;
    int started = 0;
    auto startMore = [&] {
        while (started < n && int(ready.size()) < ahead) {
            const CReportItem &report = *reports[started++];
            ready.push_back(std::async(std::launch::async, reportForm, reportFile(report), report.m_strName,
                                       report.m_strCategoryId, projectName));
        }
    };
    for (int i = 0; i < n; ++i) {
        const CReportItem &report = *reports[i];
        if (progress) {
            progress->SetPos((100 / (n + 1)) * (i + 2));
            progress->repaint();
        }
        startMore();
        const QString fileName = QFileInfo(reportFile(report)).fileName();
        std::optional<QList<FormField>> fields = ready.front().get();
        ready.pop_front();
        startMore();
        if (!fields) {
            m_skipped << fileName;
            continue;
        }
        // A failed post has said why; its empty answer is then a refusal.
        QString answer;
        PostHttpForm(server, port, object, *fields, answer);
        fields.reset();
        answer = answer.toUpper();
        if (answer != QLatin1String("OK")) {
            say(QStringLiteral("返回值:") + answer + QStringLiteral("\r\n") + LoadResString(60082) + fileName
                + LoadResString(60083));
            return false;
        }
    }
    return true;
}

void CPublishCommands::AddTreeReportsToXml(QTreeWidgetItem *item, PublishXmlElement &reports, bool fromRoot)
{
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    QTreeWidget *tree = item->treeWidget();
    int first = parent ? parent->indexOfChild(item) : (tree ? tree->indexOfTopLevelItem(item) : 0);
    if (fromRoot)
        first = 0;
    const int count = parent ? parent->childCount() : (tree ? tree->topLevelItemCount() : 1);
    for (int i = first; i < count; ++i) {
        QTreeWidgetItem *node = parent ? parent->child(i) : (tree ? tree->topLevelItem(i) : item);
        if (ProjectNode::Image(node) == 13) {
            if (const CReportItem *r = ProjectNode::Record<CReportItem>(node))
                AppendReportElement(reports, *r);
        } else if (node->childCount()) {
            AddTreeReportsToXml(node->child(0), reports, false);
        }
    }
}

void CPublishCommands::AppendReportElement(PublishXmlElement &reports, const CReportItem &report)
{
    PublishXmlElement &e = reports.Append(QStringLiteral("Report"));
    e.SetAttribute(QStringLiteral("Name"), report.m_strName);
    e.SetAttribute(QStringLiteral("Description"), report.m_strDescription);
    e.SetAttribute(QStringLiteral("CategoryId"), report.m_strCategoryId);
}
