#pragma once

#include <functional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

#include "statbody.h"

class CDesignerApp;

// The usage reports the error-feedback prompt runs: each builds a body of
// fields, enciphers its first block and posts it to the statistics server.

// name "=" value joined with "&", the values as they are.
using ReportField = std::pair<QByteArray, QByteArray>;
QByteArray BuildReportBody(const QList<ReportField> &fields);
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
    // Runs the error feedback dialog; after a valid send, posts its texts.
    void SendFeedback();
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
