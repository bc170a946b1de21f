#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "calllog.h"
#include "qbrender.h"

class QBPrinterControl;

// A laid-out report: its sheets, ready for the viewer and the printer.
struct QBReportData {
    QList<PageContent> pages;
    QString templatePath;
};

// Where one data source's rows come from. With Server set, the direct fields
// are used: Server as "host" or "host:port", Database, User (root when empty)
// and Password. Otherwise ConnectionString, an ODBC-style text such as
// "Provider=MSDASQL.1;Persist Security Info=False;Data Source=<name>": a Data
// Source (or DSN) that names an ODBC entry of the registry is looked up there
// (server, port, database, user; the password from the string, else from
// setPasswordSource); any other Data Source (or Server) is the database
// server itself, with "Port", "Initial Catalog" (or "Database"), "User ID"
// (or "UID") and "Password" (or "Pwd") taken from the string.
struct QBDataSourceSettings {
    QString ConnectionString;
    QString Server, Database, User, Password;
    bool isEmpty() const { return ConnectionString.trimmed().isEmpty() && Server.trimmed().isEmpty(); }
    // A data source of a designer project by its connection type: 0 and 3
    // connect through the connection string, the others through the fields.
    static QBDataSourceSettings fromProjectSource(int connectionType, const QString &connectionString,
                                                  const QString &server, const QString &database,
                                                  const QString &user, const QString &password);
};

// The engine's data connection: the default data source (the fields above)
// and the named data sources a dataset may choose with its Source attribute.
struct QBDataConnection : QBDataSourceSettings {
    QHash<QString, QBDataSourceSettings> Named;  // keys upper-cased
};

// One parameter of a template: its name, the label shown for it, its default,
// and the value given by the program (the default while none is given).
struct QBReportParameter {
    QString name;
    QString label;
    QString defaultValue;
    QVariant value;
    bool given = false;
};

// The report engine ("QuorbelReport.QBReport"): opens a ".qbr" template (see
// QBR-FORMAT.md), takes its parameters, runs its queries on the data source of
// the connection string with the parameters bound, and lays the rows out on
// sheets for the viewer. The data source name is looked up in the ODBC entries
// of the registry (server, port, database, user); the password comes from the
// program's settings through setPasswordSource, never from the entry.
class QBReportEngine : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kProgId = "QuorbelReport.QBReport";

    // Throws ReportError when the engine is not installed.
    explicit QBReportEngine(QObject *parent = nullptr);
    ~QBReportEngine() override;

    // Whether creating an engine succeeds. Starts false when the environment's
    // TAVIMO_REPORT_ENGINE is "absent".
    static void setInstalled(bool installed);
    static bool installed();
    static void setPasswordSource(std::function<QString()> source);
    // The connection an engine runs on while its own names no data source:
    // the designer hands over its project's data sources this way, so that
    // every engine of the program (preview, paper setup, report query, the
    // project bar's open and print) reads the project's database.
    static void setConnectionSource(std::function<QBDataConnection()> source);

    // Opens a template file; false (after telling the user) when it is missing
    // or unreadable: the report is then empty.
    bool Open(const QString &path);
    // Takes a template as text (the designer's export).
    bool OpenText(const QString &templateText);
    // Opens the template and shows its report on the viewer given to SetViewer.
    bool OpenAndShow(const QString &path);
    void SetViewer(QBPrinterControl *viewer);

    QBDataConnection &DataConnection() { return connection_; }

    // Sets a named parameter. The long form passes twelve more values; the
    // second of them, when it is text, is the label shown for the parameter.
    void SetParameter(const QString &name, const QVariant &value, const QVariant &o1 = {}, const QVariant &o2 = {},
                      const QVariant &o3 = {}, const QVariant &o4 = {}, const QVariant &o5 = {},
                      const QVariant &o6 = {}, const QVariant &o7 = {}, const QVariant &o8 = {},
                      const QVariant &o9 = {}, const QVariant &o10 = {}, const QVariant &o11 = {},
                      const QVariant &o12 = {});
    const QList<QBReportParameter> &Parameters() const { return parameters_; }

    // The report of the open template with the current parameters, run on first
    // use and kept until the template or a parameter changes. Query and
    // connection errors are told to the user and leave the report without rows.
    std::shared_ptr<QBReportData> Report();
    std::shared_ptr<QBReportData> GetDataObject() { return Report(); }
    // The open template as XML text without an XML declaration.
    QString GetReportText() const;

    QString TemplatePath() const { return path_; }
    // The column names a dataset of the open template returned at the run
    // (the report is run when it has not been); none when it did not run.
    QStringList DatasetColumns(const QString &dataset);
    // Off: failures are only logged and kept in LastError, no box is shown
    // (the designer's quiet reads and its error-report setting).
    void SetShowErrors(bool on) { showErrors_ = on; }
    // The last error of opening or running ("" when none).
    QString LastError() const { return lastError_; }
    CallLog &Log() { return *log_; }

private:
    bool takeTemplate(const QString &text);
    void fail(const QString &message);

    std::shared_ptr<CallLog> log_;
    QString path_;
    std::shared_ptr<XmlElement> template_;
    QList<QBReportParameter> parameters_;
    QBDataConnection connection_;
    std::shared_ptr<QBReportData> report_;
    QHash<QString, QStringList> columns_;
    bool showErrors_ = true;
    QPointer<QBPrinterControl> viewer_;
    QString lastError_;
};

// The rows a dataset returned: column names in order and the texts of each row
// (empty for NULL).
struct ReportRows {
    QStringList columns;
    QList<QStringList> rows;
    QString value(int row, const QString &column) const;
};

// Lays a template out with its parameter values and its datasets' rows.
// Exposed for tests of the layout without a database.
std::shared_ptr<QBReportData> layoutReport(const XmlElement &templateRoot, const QHash<QString, QString> &parameters,
                                           const QHash<QString, ReportRows> &datasets);

// A decimal text shown in a number format such as "#,##0.00": "," groups
// the whole digits by three, the "0"s and "#"s after "." give the decimals
// (rounded half away from zero; a "#" drops a trailing zero), the "0"s
// before it the least whole digits; other characters around the digits stay
// as written ("¥#,##0.00元"). A text that is no number, or an empty format,
// comes back unchanged.
QString formatDecimalText(const QString &text, const QString &format);

// The exact sum of decimal texts ("12.50" + "0.125" = "12.625"); texts that are
// no number are skipped.
class DecimalSum {
public:
    void add(const QString &text);
    QString text() const;

private:
    __int128 units_ = 0;
    int scale_ = 0;
};
