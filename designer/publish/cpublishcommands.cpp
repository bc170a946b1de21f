#include "cpublishcommands.h"

#include <algorithm>
#include <future>
#include <map>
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

// Every CR LF of the text as "<Crlf>", in one pass over it.
QByteArray markLineBreaks(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.count("\r\n") * 4);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf("\r\n"); at >= 0; at = text.indexOf("\r\n", from)) {
        out.append(text.constData() + from, at - from);
        out.append("<Crlf>");
        from = at + 2;
    }
    out.append(text.constData() + from, text.size() - from);
    return out;
}

// One report's form body, made ready to post (escaped and joined); nothing
// when the file cannot be read or written as GBK.
std::optional<QByteArray> reportBody(const QString &path, const QString &name, const QString &category,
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
    const QList<QByteArray> parts = SplitReportText(markLineBreaks(*bytes));
    bytes.reset();
    QList<FormField> fields{{"FieldCount", QByteArray::number(parts.size())}};
    for (qsizetype j = 0; j < parts.size(); ++j)
        fields.append({"Content" + QByteArray::number(j), parts[j]});
    fields.append({"ReportName", *gbkName});
    fields.append({"ProjectName", *project});
    fields.append({"CategoryId", *gbkCategory});
    return BuildFormBody(fields);
}

// Preparing a byte of a report (reading, re-writing, GBK, escaping) takes
// about this many times as long as posting it.
constexpr qint64 kPrepareCost = 4;

}  // namespace

bool CPublishCommands::PublishReportFiles(const QString &server, int port, CProgressDlg *progress)
{
    m_skipped.clear();
    const QString object = ObjectName(QStringLiteral("CreateReportFile"));
    const QList<CReportItem *> reports = m_pProject->GetReports();
    const QString projectName = m_pProject->GetName();
    const int n = int(reports.size());
    // The reports are posted one after another in the project's order while
    // the next ones are made ready on other threads, a few at a time so that
    // a large project is not held in memory whole. A report is started when
    // it must be to be ready for its turn: the posts before it take time in
    // proportion to their size, its preparation in proportion to its own, so
    // a large report late in the list is started early.
    QList<QString> files;
    QList<int> order;
    QList<qint64> latestStart;
    qint64 before = 0;
    for (int i = 0; i < n; ++i) {
        files << reportFile(*reports[i]);
        const qint64 size = std::max<qint64>(0, QFileInfo(files.last()).size());
        latestStart << before - kPrepareCost * size;
        before += size;
        order << i;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return latestStart[a] < latestStart[b]; });
    const int ahead = std::max(2, QThread::idealThreadCount());
    std::map<int, std::future<std::optional<QByteArray>>> ready;
    int next = 0;  // into order
    auto start = [&](int i) {
        ready.emplace(i, std::async(std::launch::async, reportBody, files[i], reports[i]->m_strName,
                                    reports[i]->m_strCategoryId, projectName));
    };
    auto startMore = [&] {
        while (next < n && int(ready.size()) < ahead) {
            const int i = order[next++];
            if (!ready.count(i))
                start(i);
        }
    };
    for (int i = 0; i < n; ++i) {
        if (progress) {
            progress->SetPos((100 / (n + 1)) * (i + 2));
            progress->repaint();
        }
        startMore();
        if (!ready.count(i))
            start(i);  // its turn came before the window reached it
        std::optional<QByteArray> body = ready.at(i).get();
        ready.erase(i);
        startMore();
        if (!body) {
            m_skipped << QFileInfo(files[i]).fileName();
            continue;
        }
        // A failed post has said why; its empty answer is then a refusal.
        QString answer;
        PostHttpBody(server, port, object, *body, answer);
        body.reset();
        answer = answer.toUpper();
        if (answer != QLatin1String("OK")) {
            say(QStringLiteral("返回值:") + answer + QStringLiteral("\r\n") + LoadResString(60082)
                + QFileInfo(files[i]).fileName() + LoadResString(60083));
            return false;  // the reports still being made ready are waited for and dropped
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
