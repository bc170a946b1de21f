#pragma once

#include <functional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

class CDesignerApp;

// The usage reports the error-feedback prompt runs: each builds a body of
// fields, enciphers its first block and posts it to the statistics server.

// The statistics server's port and 15-byte key, shared with the server
// (HKEY_LOCAL_MACHINE SOFTWARE\Quorbel\qbdesign, "StatPort" and "StatKey" in
// hex); port 80 and our own key when unset or unreadable.
struct StatSettings {
    int port = 80;
    QByteArray key;
    static StatSettings FromSettings();
};
extern const char kDefaultStatKeyHex[];

// name "=" value joined with "&", the values as they are.
using ReportField = std::pair<QByteArray, QByteArray>;
QByteArray BuildReportBody(const QList<ReportField> &fields);
// Enciphers (deciphers) the body's first 8 bytes in place; the rest stays
// plain. A body is bytes with a length: a zero byte in the block cuts nothing.
// False for a body shorter than one block.
bool EncipherBody(QByteArray &body, const QByteArray &key);
bool DecipherBody(QByteArray &body, const QByteArray &key);
// "dd.mm.yyyy hh:mm:ss" as "yyyy-mm-dd hh:mm:ss"; empty for any other form.
QString ReformatInstallTime(const QString &text);
// What the "OK" box shows of a posted body: the cipher block as hex, then the
// rest as text.
QString ShowableBody(const QByteArray &body);

class CUsageReports {
public:
    explicit CUsageReports(CDesignerApp &app);

    void ReportUserInfo();
    void ReportOperationDetails();
    void ReportErrorInfo();
    void ReportClientMessage();
    void ReportUpdateLog();
    void ReportTemplateUpdateLog();

    // The post; tests may replace it.
    std::function<bool(const QString &server, int port, const QString &objectName, QByteArray &body,
                       QString &answer)>
        m_post;

private:
    // Common steps: encipher, post, and (show) the answer.
    bool postReport(const QString &objectName, QByteArray body, QString &answer, QByteArray &posted);
    void showAnswer(const QString &answer, const QByteArray &posted);
    void report(const QString &objectName, const QList<ReportField> &fields);
    QByteArray macField() const;

    CDesignerApp &app_;
};

// Fills the application's usage hooks with the reports (once, before
// CDesignerApp::InitInstance).
void InstallDesignerUsage(CDesignerApp &app);
