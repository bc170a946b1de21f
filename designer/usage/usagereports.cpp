/*
 * Gathers small name=value reports, posts them to the statistics host and shows the outcome in a
 * message box. Most reports collect their fields and hand them to report(), which joins them, has
 * postReport() encipher and send them, and passes the answer and the sent bytes to showAnswer().
 * The operation details call postReport() once per log item instead and show one box at the end.
 * InstallDesignerUsage() owns the one live object and points the application's hooks at it.
 */
#include "usagereports.h"

#include "cdesignerapp.h"
#include "cxmldocument.h"
#include "messages.h"
#include "operationlog.h"
#include "posthttpform.h"
#include "registry.h"
#include "cerrorfeedbackdlg.h"
#include "gbk.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

QByteArray BuildReportBody(const QList<ReportField> &fields)
{
    QByteArray body;
    for (const ReportField &f : fields) {
        // The separator depends on the body built so far, so the first field gets none. Each field
        // adds at least "=", which keeps this true even for an empty name and value. {"A","1"} and
        // {"B","2"} give "A=1&B=2"; no fields give an empty body.
        if (!body.isEmpty())
            body += '&';
        body += f.first + '=' + f.second;
    }
    return body;
}

namespace {

// The local clock reduced to digits, used as OptID by the reports that do not take one from the
// operation log.
QByteArray digitsNow()
{
    return DateTimeDigits(QDateTime::currentDateTime()).toLatin1();
}

}  // namespace


QString ReformatInstallTime(const QString &text)
{
    // Static, so the pattern is compiled once. It checks digit counts and separators, not the
    // calendar.
    static const QRegularExpression form(QStringLiteral("^(\\d\\d)\\.(\\d\\d)\\.(\\d{4}) (\\d\\d:\\d\\d:\\d\\d)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    // The groups are day, month, year and time: "05.03.2007 08:15:00" becomes "2007-03-05
    // 08:15:00".
    return m.captured(3) + u'-' + m.captured(2) + u'-' + m.captured(1) + u' ' + m.captured(4);
}

QString ShowableBody(const QByteArray &body)
{
    // The first 8 bytes are cipher output and not readable text, so they become up to 16 hex
    // digits; the rest is decoded as GBK. A body shorter than 8 bytes appears as hex alone.
    return QString::fromLatin1(body.left(8).toHex().toUpper()) + gbk::decode(body.mid(8));
}

CUsageReports::CUsageReports(CDesignerApp &app) : app_(app)
{
    m_post = [](const QString &server, int port, const QString &objectName, QByteArray &body, QString &answer) {
        return PostHttpForm(server, port, objectName, body, answer);
    };
}

QByteArray CUsageReports::macField() const { return app_.m_strMacAddress.toLatin1(); }

// The body is taken by value because it is enciphered in place; the caller gets the sent form back
// through posted. The settings are read anew for each post.
bool CUsageReports::postReport(const QString &objectName, QByteArray body, QString &answer, QByteArray &posted)
{
    const StatSettings settings = StatSettings::FromSettings();
    EncipherBody(body, settings.key);
    const bool ok = m_post(app_.m_strStatHost, settings.port, objectName, body, answer);
    posted = body;
    return ok;
}

void CUsageReports::showAnswer(const QString &answer, const QByteArray &posted)
{
    // Only the exact text "OK" shows what was sent. Any other answer, an empty one included, is
    // shown itself, and this box is how a failed post becomes visible, since the callers ignore
    // the result of postReport().
    if (answer == QLatin1String("OK"))
        ui::showMessage({QString(), ShowableBody(posted), ui::Icon::Information, ui::Buttons::Ok});
    else
        ui::showMessage({QStringLiteral("Test"), answer, ui::Icon::Information, ui::Buttons::Ok});
}

void CUsageReports::report(const QString &objectName, const QList<ReportField> &fields)
{
    QString answer;
    QByteArray posted;
    postReport(objectName, BuildReportBody(fields), answer, posted);
    showAnswer(answer, posted);
}

void CUsageReports::ReportUserInfo()
{
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKey(CDesignerApp::kSettingsKey, true))
        return;
    // A missing value or one not in the installer's form: nothing is sent.
    const QString install = ReformatInstallTime(reg.ReadString(QStringLiteral("installTime")));
    const QString reinstall = ReformatInstallTime(reg.ReadString(QStringLiteral("reinstallTime")));
    if (install.isEmpty() || reinstall.isEmpty())
        return;
    report(QStringLiteral("stat/recieveUserInfo.jsp"),
           {{"MAC", macField()},
            {"IP", app_.m_strIpAddress.toLatin1()},
            {"installTime", install.toLatin1()},
            {"reinstallTime", reinstall.toLatin1()},
            {"isAutoUpdate", app_.m_options.AutoUpdate ? "1" : "0"}});
}

void CUsageReports::ReportOperationDetails()
{
    // Without an operation log there is neither a post nor a box.
    if (!app_.m_bOptLogExisted)
        return;
    CXmlDocument log;
    log.LoadFromFile(QDir(app_.m_strLogFolder).filePath(QString::fromLatin1(kOperationLogName)));
    log.ResetPosition();
    QString answer;
    QByteArray posted;
    if (log.FindElement()) {
        while (log.FindChildElement("Item")) {
            log.EnterElement();
            // Cleared per item, so that a post which leaves the answer alone does not show the
            // text of the item before.
            answer.clear();
            postReport(QStringLiteral("stat/recieveOptDetail.jsp"),
                       BuildReportBody({{"OptID", log.GetAttribute("OptID")},
                                        {"StartTime", log.GetAttribute("StartTime")},
                                        {"EndTime", log.GetAttribute("EndTime")}}),
                       answer, posted);
            log.LeaveElement();
        }
    }
    // Three items make three posts but one box, which tells of the last item only.
    showAnswer(answer, posted);
}

void CUsageReports::ReportErrorInfo()
{
    report(QStringLiteral("stat/recieveErrorReport.jsp"),
           {{"MAC", macField()}, {"OptID", digitsNow()}, {"ErrorNo", "8989"}});
}

void CUsageReports::SendFeedback()
{
    CErrorFeedbackDlg dlg;
    if (dlg.DoModal() != IDOK)
        return;
    // The dialog let through only texts GBK can hold. The contact texts are
    // read with the others and go nowhere.
    const auto bytes = [](const QString &text) { return gbk::encode(text).value_or(QByteArray()); };
    // The texts go out as GBK bytes, the encoding ShowableBody() decodes when it shows the body.
    report(QStringLiteral("stat/recieveFeedbackInfo.jsp"),
           {{"MAC", macField()},
            {"OptID", digitsNow()},
            {"OS", bytes(dlg.m_strOS)},
            {"DB", bytes(dlg.m_strDB)},
            {"ApplyType", bytes(dlg.m_strApplyType)},
            {"DevTool", bytes(dlg.m_strDevTool)},
            {"DevOther", bytes(dlg.m_strDevOther)},
            {"ErrorMsg", bytes(dlg.m_strErrorMsg)},
            {"NeedReply", bytes(dlg.m_strNeedReply)}});
}

void CUsageReports::ReportClientMessage()
{
    report(QStringLiteral("stat/recieveClientMsg.jsp"),
           {{"MAC", macField()}, {"OptID", digitsNow()}, {"Message", gbk::encode(QStringLiteral("Gladsheet有可用更新")).value_or(QByteArray())}});
}

void CUsageReports::ReportUpdateLog()
{
    report(QStringLiteral("stat/recieveUpdateLog.jsp"),
           {{"MAC", macField()}, {"OptID", digitsNow()}, {"UpdateVersion", "2007SP1"}});
}

void CUsageReports::ReportTemplateUpdateLog()
{
    report(QStringLiteral("stat/recievTemplateUpdateLog.jsp"),
           {{"MAC", macField()}, {"OptID", digitsNow()}, {"TempateID", "222"}});
}

void InstallDesignerUsage(CDesignerApp &app)
{
    // Being static, the pointer is reached by the hooks without a capture, so they follow
    // whichever object was installed last.
    static CUsageReports *reports = nullptr;
    delete reports;
    // The object keeps a reference to app, so app has to outlive the hooks.
    reports = new CUsageReports(app);
    app.m_usageHooks.reportUserInfo = [] { reports->ReportUserInfo(); };
    app.m_usageHooks.reportOperationDetails = [] { reports->ReportOperationDetails(); };
    app.m_usageHooks.reportErrorInfo = [] { reports->ReportErrorInfo(); };
    app.m_usageHooks.sendFeedback = [] { reports->SendFeedback(); };
    app.m_usageHooks.reportClientMessage = [] { reports->ReportClientMessage(); };
    app.m_usageHooks.reportUpdateLog = [] { reports->ReportUpdateLog(); };
    app.m_usageHooks.reportTemplateUpdateLog = [] { reports->ReportTemplateUpdateLog(); };
}
