/*
 * Turns an XML report template, parameter values and query results into sheets of positioned
 * objects. An engine holds the parsed template, its parameters and a cached report; opening a
 * template or setting a parameter drops the cache, and the next Report() runs the queries and lays
 * the pages out again. Layout walks the rows of the detail dataset once, placing bands from top to
 * bottom and keeping group and report sums as exact decimals. The password and connection sources
 * are shared by the whole process, so the program sets them before the first report that needs
 * data. Template and data errors end in fail(), which records them, and the caller still gets a
 * report to show.
 */
#include "qbreport.h"

#include <map>

#include <QFile>
#include <QFileInfo>

#include "messages.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "qbprinter.h"
#include "qbshapes.h"
#include "registry.h"

namespace {

// Read once at program start: an unset variable counts as installed, and setInstalled can change
// the value later.
bool g_installed = qEnvironmentVariable("TAVIMO_REPORT_ENGINE") != QLatin1String("absent");
// Asked when a registry entry supplies the server and the connection string carries no password.
std::function<QString()> g_passwordSource;
// Asked by Report() when the engine has no connection settings of its own or no named sources.
std::function<QBDataConnection()> g_connectionSource;

const QString kO = QStringLiteral("O");

// "Key=Value;Key=Value" with keys compared without case.
QHash<QString, QString> connectionParts(const QString &text)
{
    QHash<QString, QString> parts;
    for (const QString &item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(QLatin1Char('='));
        // An item without "=" or with nothing before it is skipped.
        if (eq > 0) {
            QString value = item.mid(eq + 1).trimmed();
            if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            // A repeated key keeps its last value: "Server=a;SERVER=b" gives b under "server".
            parts.insert(item.left(eq).trimmed().toLower(), value);
        }
    }
    return parts;
}

// Splits "host", "host:port" or "host,port".
void setHostAndPort(TMySQLServer &server, const QString &text, const QString &port)
{
    QString host = text.trimmed();
    QString portText = port.trimmed();
    // The last colon or comma counts, and only when no port came separately: "db1,3307" becomes
    // host db1 and port 3307.
    const int sep = qMax(host.lastIndexOf(QLatin1Char(':')), host.lastIndexOf(QLatin1Char(',')));
    if (sep > 0 && portText.isEmpty()) {
        portText = host.mid(sep + 1);
        host = host.left(sep);
    }
    server.Host = host;
    // toInt gives 0 for empty or non-numeric text, so both end at MySQL's usual port 3306.
    const int p = portText.toInt();
    server.Port = p > 0 ? p : 3306;
}

// Points the connection at a data source. Returns an error text, empty on
// success.
QString configureFromDataSource(const QBDataSourceSettings &source, TMySQLServer &server)
{
    server.Options.connectTimeout = 30;
    // Explicit server fields win, and the connection string is then not looked at.
    if (!source.Server.trimmed().isEmpty()) {
        setHostAndPort(server, source.Server, QString());
        server.DatabaseName = source.Database.trimmed();
        server.UserName = source.User.trimmed().isEmpty() ? QStringLiteral("root") : source.User.trimmed();
        server.Password = source.Password;
        return QString();
    }
    const auto parts = connectionParts(source.ConnectionString);
    // The keys are tried in the order listed and the first one present decides, so each call puts
    // its preferred spelling first.
    auto part = [&parts](std::initializer_list<const char *> keys) {
        for (const char *k : keys)
            if (parts.contains(QLatin1String(k)))
                return parts.value(QLatin1String(k));
        return QString();
    };
    const QString dsn = part({"data source", "dsn", "server", "host"});
    if (dsn.isEmpty())
        // The designer's preview is where this is met: the user is told where the connection is set.
        return QStringLiteral("报表没有数据源：请在项目管理器的“数据库连接”中为项目添加数据库连接，并“设为默认”。");
    const QString password = part({"password", "pwd"});
    TRegistry reg(RegistryHive::LocalMachine);
    // The name is first looked up as a machine-wide ODBC entry, which then supplies host, port,
    // database and user. Of the string only the password is still used.
    if (reg.OpenKey(QStringLiteral("Software\\ODBC\\ODBC.INI\\") + dsn, false)) {
        server.Host = reg.ReadString(QStringLiteral("SERVER"));
        const int port = reg.ReadString(QStringLiteral("PORT")).toInt();
        server.Port = port > 0 ? port : 3306;
        server.DatabaseName = reg.ReadString(QStringLiteral("DATABASE"));
        const QString user = reg.ReadString(QStringLiteral("UID"));
        server.UserName = user.isEmpty() ? QStringLiteral("root") : user;
        server.Password = !password.isEmpty() ? password : g_passwordSource ? g_passwordSource() : QString();
        return QString();
    }
    // Not an entry: the name is the server itself, as OLE DB strings give it.
    const QString database = part({"initial catalog", "database"});
    // A database in the string is what tells a plain server name from the name of an entry that
    // does not exist.
    if (database.isEmpty())
        return QStringLiteral("数据源 %1 不存在").arg(dsn);
    setHostAndPort(server, dsn, part({"port"}));
    server.DatabaseName = database;
    const QString user = part({"user id", "uid", "user"});
    server.UserName = user.isEmpty() ? QStringLiteral("root") : user;
    server.Password = password;
    return QString();
}

QString paramText(const QVariant &v)
{
    // A null variant of a typed value such as a number would otherwise turn into text like "0".
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

QString ReportRows::value(int row, const QString &column) const
{
    // An unknown column or a row outside the data gives an empty string, so callers need not check
    // first. Names compare without case, and of two equal names the first column is read.
    int c = -1;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0) {
            c = i;
            break;
        }
    if (c < 0 || row < 0 || row >= rows.size())
        return QString();
    return rows.at(row).value(c);
}

// ---- exact sums

void DecimalSum::add(const QString &text)
{
    // The sum is a whole number of units of 10 to the minus scale_, so no binary rounding creeps
    // in. With 1.5 held as 15 at scale 1, adding 2.25 first makes it 150 at scale 2, then adds
    // 225: 375 units, or 3.75.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // Text that is no plain number adds nothing, so a column of names sums to 0; "1,234" is left
    // out too, for its comma. The limits allow 36 digits in one value, which a 128-bit integer can
    // hold.
    if (t.isEmpty() || (whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 12 || whole.size() > 24)
        return;
    for (const QChar c : whole + fraction)
        if (!c.isDigit())
            return;
    // The scale only grows, to the longest fraction met, and the units already held must be raised
    // with it before anything is added.
    while (scale_ < fraction.size()) {
        units_ *= 10;
        ++scale_;
    }
    __int128 v = 0;
    for (const QChar c : whole + fraction)
        v = v * 10 + (c.unicode() - '0');
    // A value with a shorter fraction is brought to the sum's scale: 2 at scale 2 counts as 200
    // units.
    for (int i = int(fraction.size()); i < scale_; ++i)
        v *= 10;
    units_ += negative ? -v : v;
}

QString DecimalSum::text() const
{
    __int128 v = units_ < 0 ? -units_ : units_;
    QString digits;
    do {
        digits.prepend(QChar('0' + int(v % 10)));
        v /= 10;
    } while (v > 0);
    // Leaves at least one digit before the point: 5 units at scale 2 go from "5" to "005" and come
    // out as "0.05".
    while (digits.size() <= scale_)
        digits.prepend(QLatin1Char('0'));
    if (scale_ > 0)
        digits.insert(digits.size() - scale_, QLatin1Char('.'));
    return units_ < 0 ? QLatin1Char('-') + digits : digits;
}

// Works on the digits as text, so long amounts keep every digit. A text that is no plain number,
// or a format without a digit pattern, gives the text back unchanged. For example "-1234.565" with
// "¥#,##0.00" rounds to 1234.57, is grouped to 1,234.57 and returns "-¥1,234.57", the sign
// standing before the prefix.
QString formatDecimalText(const QString &text, const QString &format)
{
    if (format.isEmpty())
        return text;
    // The number: sign, whole digits, fraction digits.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int dot = int(t.indexOf(QLatin1Char('.')));
    QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    if (t.isEmpty() || (whole.isEmpty() && fraction.isEmpty()))
        return text;
    for (const QChar c : whole + fraction)
        if (!c.isDigit())
            return text;

    // The digit pattern of the format: from its first to its last "0", "#", "," or ".".
    static const QString kPatternChars = QStringLiteral("0#,.");
    int first = -1, last = -1;
    for (int i = 0; i < format.size(); ++i)
        if (kPatternChars.contains(format.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return text;
    const QString pattern = format.mid(first, last - first + 1);
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const int pdot = int(pattern.indexOf(QLatin1Char('.')));
    const QString wholePattern = pdot < 0 ? pattern : pattern.left(pdot);
    const QString fractionPattern = pdot < 0 ? QString() : pattern.mid(pdot + 1);
    const bool grouping = wholePattern.contains(QLatin1Char(','));
    const int minWhole = int(wholePattern.count(QLatin1Char('0')));
    // decimals is the most fraction digits shown, mandatory the position of the last "0" among
    // them: "0.0#" gives 2 and 1, so 1.50 prints as 1.5 and 1.00 as 1.0.
    int decimals = 0, mandatory = 0;
    for (const QChar c : fractionPattern) {
        if (c == QLatin1Char('0'))
            mandatory = ++decimals;
        else if (c == QLatin1Char('#'))
            ++decimals;
    }

    // Round half away from zero at the wanted decimals, on the digits themselves.
    if (fraction.size() > decimals) {
        // The first dropped digit alone decides, as anything from 5 up is at least half.
        const bool up = fraction.at(decimals).unicode() >= '5';
        fraction.truncate(decimals);
        if (up) {
            // Whole and fraction are joined so that a carry can cross the point: 9.996 at two
            // decimals turns 999 into 000, gains a leading 1 and splits again into 10 and 00.
            QString digits = whole + fraction;
            int i = int(digits.size()) - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9'))
                digits[i--] = QLatin1Char('0');
            if (i >= 0)
                digits[i] = QChar(digits.at(i).unicode() + 1);
            else
                digits.prepend(QLatin1Char('1'));
            whole = digits.left(digits.size() - decimals);
            fraction = digits.right(decimals);
        }
    }
    while (fraction.size() < decimals)
        fraction += QLatin1Char('0');
    while (fraction.size() > mandatory && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // Without a "0" before the point the lone zero is dropped: 0.5 with "#.00" prints as .50.
    if (whole == QLatin1String("0") && minWhole == 0 && !fraction.isEmpty())
        whole.clear();
    while (whole.size() < minWhole)
        whole.prepend(QLatin1Char('0'));
    // Commas go in from the right, so that an insertion does not shift the positions still to
    // come; stopping above 0 keeps 123456 from starting with one.
    if (grouping)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString out = whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    // Reached by input such as ".4" with "#", where neither whole nor fraction digits remain.
    if (out.isEmpty())
        out = QStringLiteral("0");
    // A negative number that rounds to zero loses its sign: -0.004 with "0.00" prints as 0.00.
    bool zero = true;
    for (const QChar c : out)
        zero = zero && (c == QLatin1Char('0') || !c.isDigit());
    return (negative && !zero ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

// ---- layout

namespace {

struct Band {
    QString kind;
    int height = 0;
    QString field;    // group field of a group band
    QString dataset;  // dataset of a detail band
    std::shared_ptr<XmlElement> element;
};

// Good for one run: y_, the sums and the pages build up from the state the constructor leaves. It
// refers to the caller's parameters and datasets without copying them, so both must outlive it.
class Layout {
public:
    Layout(const XmlElement &root, const QHash<QString, QString> &params, const QHash<QString, ReportRows> &datasets)
        : params_(params), datasets_(datasets)
    {
        data_ = std::make_shared<QBReportData>();
        // A4 unless the template's Page gives a positive number; width and height are in
        // centimetres there, while margins are already in twips.
        size_ = QSizeF(21 * kTwipsPerCm, 29.7 * kTwipsPerCm);
        if (const auto page = root.child(QStringLiteral("Page"))) {
            bool ok = false;
            const double w = page->attribute(QStringLiteral("Width")).toDouble(&ok);
            if (ok && w > 0)
                size_.setWidth(w * kTwipsPerCm);
            const double h = page->attribute(QStringLiteral("Height")).toDouble(&ok);
            if (ok && h > 0)
                size_.setHeight(h * kTwipsPerCm);
            top_ = page->intAttribute(QStringLiteral("TopMargin"), top_);
            bottom_ = page->intAttribute(QStringLiteral("BottomMargin"), bottom_);
            left_ = page->intAttribute(QStringLiteral("LeftMargin"), left_);
        }
        // A negative height counts as 0, so a band cannot move the next one upwards.
        if (const auto bands = root.child(QStringLiteral("Bands")))
            for (const auto &b : bands->childrenNamed(QStringLiteral("Band")))
                bands_.append(Band{b->attribute(QStringLiteral("Kind")), qMax(0, b->intAttribute(QStringLiteral("Height"))),
                                   b->attribute(QStringLiteral("Field")), b->attribute(QStringLiteral("Dataset")), b});
        // The first dataset listed feeds the rows when there is no Detail band or it names no
        // dataset.
        if (const auto ds = root.child(QStringLiteral("Datasets"))) {
            const auto list = ds->childrenNamed(QStringLiteral("Dataset"));
            if (!list.isEmpty())
                firstDataset_ = list.first()->attribute(QStringLiteral("Name"));
        }
    }

    std::shared_ptr<QBReportData> run()
    {
        const Band *detail = band(QStringLiteral("Detail"));
        const QString datasetName = detail && !detail->dataset.isEmpty() ? detail->dataset : firstDataset_;
        rows_ = datasets_.value(datasetName);
        const Band *groupHeader = band(QStringLiteral("GroupHeader"));
        const Band *groupFooter = band(QStringLiteral("GroupFooter"));
        const QString groupField = groupHeader ? groupHeader->field : groupFooter ? groupFooter->field : QString();

        // The first sheet is made before any row is looked at, so a report without data still
        // shows its title and headers.
        newPage(true);
        const int n = int(rows_.rows.size());
        for (int r = 0; r < n; ++r) {
            // A group ends where the field differs from the row before, so the query must sort by
            // it: values A, A, B, A make three groups.
            const bool newGroup = !groupField.isEmpty()
                                  && (r == 0 || rows_.value(r, groupField) != rows_.value(r - 1, groupField));
            if (newGroup) {
                // The footer belongs to the group just ended, so it is placed with that group's
                // last row and before its sums are cleared.
                if (r > 0 && groupFooter)
                    place(*groupFooter, r - 1, groupSums_);
                groupSums_.clear();
                if (groupHeader)
                    place(*groupHeader, r, groupSums_);
            }
            // The row is added before its Detail band is placed, so a Sum object there shows a
            // running total including that row: 10, 20, 30 print as 10, 30, 60. Without a group
            // field these sums run through the whole report.
            for (int c = 0; c < rows_.columns.size(); ++c) {
                groupSums_[rows_.columns.at(c).toUpper()].add(rows_.rows.at(r).value(c));
                totalSums_[rows_.columns.at(c).toUpper()].add(rows_.rows.at(r).value(c));
            }
            if (detail)
                place(*detail, r, groupSums_);
        }
        // No later row follows to close the last group, so its footer is placed here.
        if (n > 0 && !groupField.isEmpty() && groupFooter)
            place(*groupFooter, n - 1, groupSums_);
        // With no rows this passes row -1, for which fields come out empty and sums as 0.
        if (const Band *summary = band(QStringLiteral("Summary")))
            place(*summary, n - 1, totalSums_);
        return data_;
    }

private:
    // The first band of a kind counts. The pointer stays valid because bands_ does not change
    // after construction.
    const Band *band(const QString &kind) const
    {
        for (const Band &b : bands_)
            if (b.kind.compare(kind, Qt::CaseInsensitive) == 0)
                return &b;
        return nullptr;
    }

    // The bands here go through put rather than place, as place could call back into this method.
    // Row -1 makes their fields show the first data row, and their sums are the report totals
    // reached when the sheet begins.
    void newPage(bool first)
    {
        data_->pages.append(PageContent{size_, {}});
        y_ = top_;
        if (first)
            if (const Band *title = band(QStringLiteral("Title")))
                put(*title, -1, totalSums_);
        if (const Band *header = band(QStringLiteral("PageHeader")))
            put(*header, -1, totalSums_);
        if (const Band *header = band(QStringLiteral("ColumnHeader")))
            put(*header, -1, totalSums_);
        headerEnd_ = y_;
    }

    // Places a band, on a new sheet when it does not fit (unless the sheet holds
    // only its headers, where it could never fit better).
    void place(const Band &b, int row, const QHash<QString, DecimalSum> &sums)
    {
        // On a sheet 16838 twips high with a bottom margin of 720 the limit is 16118: a band of
        // 300 at 15900 moves to a new sheet, while one at 15818 just fits.
        if (y_ + b.height > size_.height() - bottom_ && y_ > headerEnd_)
            newPage(false);
        put(b, row, sums);
    }

    // Each object is cloned, since the same template band is placed again for other rows and must
    // keep its own positions and bindings.
    void put(const Band &b, int row, const QHash<QString, DecimalSum> &sums)
    {
        for (const auto &o : b.element->childrenNamed(kO)) {
            auto placed = o->clone();
            placed->setAttribute(QStringLiteral("Left"), QString::number(left_ + o->intAttribute(QStringLiteral("Left"))));
            // y_ adds up whole margins and band heights, so the text written has no fraction and
            // can be read back as an integer.
            placed->setAttribute(QStringLiteral("Top"), QString::number(y_ + o->intAttribute(QStringLiteral("Top"))));
            placed->setAttribute(QStringLiteral("Text"), valueOf(*o, row, sums));
            fillObjectData(*placed, datasets_, rows_);
            data_->pages.last().objects.append(placed);
        }
        // The band's height alone moves the position; objects reaching below it overlap the next
        // band.
        y_ += b.height;
    }

    QString valueOf(const XmlElement &o, int row, const QHash<QString, DecimalSum> &sums) const
    {
        const QString value = rawValueOf(o, row, sums);
        // An object with both Text and a binding counts as bound, so its value still takes the
        // Format.
        if (o.hasAttribute(QStringLiteral("Text")) && !o.hasAttribute(QStringLiteral("Param"))
            && !o.hasAttribute(QStringLiteral("Sum")) && !o.hasAttribute(QStringLiteral("Field")))
            return value;  // fixed text is shown as written
        return formatDecimalText(value, o.attribute(QStringLiteral("Format")));
    }

    // When an object has several bindings, Param comes before Sum, Sum before Field, and Text is
    // last. Parameters and sums are looked up in upper case, the way their keys were stored.
    QString rawValueOf(const XmlElement &o, int row, const QHash<QString, DecimalSum> &sums) const
    {
        if (o.hasAttribute(QStringLiteral("Param")))
            return params_.value(o.attribute(QStringLiteral("Param")).toUpper());
        if (o.hasAttribute(QStringLiteral("Sum"))) {
            const auto it = sums.constFind(o.attribute(QStringLiteral("Sum")).toUpper());
            // A column has no entry until a row was added, as in a group header, which is placed
            // right after the sums are cleared.
            return it == sums.constEnd() ? QStringLiteral("0") : it->text();
        }
        if (o.hasAttribute(QStringLiteral("Field"))) {
            const QString field = o.attribute(QStringLiteral("Field"));
            const int dot = field.indexOf(QLatin1Char('.'));
            // "Shop.Name" reads Name from the first row of Shop. The dataset's name must match in
            // case, the column's need not.
            if (dot > 0)  // another dataset's first row
                return datasets_.value(field.left(dot)).value(0, field.mid(dot + 1));
            // Headers pass -1 and so read row 0; with no rows that gives an empty text.
            return rows_.value(qMax(0, row), field);
        }
        return o.attribute(QStringLiteral("Text"));
    }

    const QHash<QString, QString> &params_;
    const QHash<QString, ReportRows> &datasets_;
    std::shared_ptr<QBReportData> data_;
    QList<Band> bands_;
    QString firstDataset_;
    ReportRows rows_;
    QSizeF size_;
    int top_ = 720, bottom_ = 720, left_ = 720;
    double y_ = 0;
    double headerEnd_ = 0;
    QHash<QString, DecimalSum> groupSums_, totalSums_;
};

}  // namespace

// Parameter keys must be in upper case, as Report() stores them, or Param objects stay empty.
std::shared_ptr<QBReportData> layoutReport(const XmlElement &templateRoot, const QHash<QString, QString> &parameters,
                                           const QHash<QString, ReportRows> &datasets)
{
    return Layout(templateRoot, parameters, datasets).run();
}

// ---- engine

void QBReportEngine::setInstalled(bool installed)
{
    // Checked in the constructor, so engines that already exist go on working.
    g_installed = installed;
}

bool QBReportEngine::installed()
{
    return g_installed;
}

void QBReportEngine::setPasswordSource(std::function<QString()> source)
{
    g_passwordSource = std::move(source);
}

void QBReportEngine::setConnectionSource(std::function<QBDataConnection()> source)
{
    g_connectionSource = std::move(source);
}

QBDataSourceSettings QBDataSourceSettings::fromProjectSource(int connectionType, const QString &connectionString,
                                                             const QString &server, const QString &database,
                                                             const QString &user, const QString &password)
{
    QBDataSourceSettings s;
    // These two types use the connection string alone; the other types use the separate fields.
    if (connectionType == 0 || connectionType == 3) {
        s.ConnectionString = connectionString;
        return s;
    }
    s.Server = server;
    s.Database = database;
    s.User = user;
    s.Password = password;
    // A source whose fields are empty may still carry a string.
    if (s.Server.trimmed().isEmpty())
        s.ConnectionString = connectionString;
    return s;
}

QBReportEngine::QBReportEngine(QObject *parent) : QObject(parent), log_(std::make_shared<CallLog>())
{
    // Creating an engine fails here, before any call can be made on it.
    if (!g_installed)
        throw ReportError(QStringLiteral("没有安装报表引擎 %1").arg(QLatin1String(kProgId)));
}

QBReportEngine::~QBReportEngine() = default;

void QBReportEngine::fail(const QString &message)
{
    // Does not throw, so the caller itself has to return or go on after it.
    lastError_ = message;
    log_->add(QStringLiteral("error: ") + message);
    if (showErrors_)
        ShowWarning(message);
}

bool QBReportEngine::Open(const QString &path)
{
    log_->call(QStringLiteral("Open"), {path});
    // The old template and report go first, so a failed open leaves none and Report() gives a
    // blank sheet. Parameters stay, since they may be set before the template is opened.
    path_ = path;
    template_.reset();
    report_.reset();
    lastError_.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("报表文件不存在：%1").arg(QFileInfo(path).fileName()));
        return false;
    }
    return takeTemplate(QString::fromUtf8(f.readAll()));
}

bool QBReportEngine::OpenText(const QString &templateText)
{
    // The log gets the length of the text, not the text.
    log_->call(QStringLiteral("OpenText"), {templateText.size()});
    path_.clear();
    template_.reset();
    report_.reset();
    lastError_.clear();
    return takeTemplate(templateText);
}

bool QBReportEngine::takeTemplate(const QString &text)
{
    try {
        auto root = parseXmlElement(text);
        if (root->name != QLatin1String("QBReport"))
            throw ReportError(QStringLiteral("不是报表模板：根元素是 %1").arg(root->name));
        // Set only after the root element was checked, so template_ is either a report or null.
        template_ = root;
    } catch (const ReportError &e) {
        fail(QStringLiteral("报表文件 %1 无法读取：%2").arg(QFileInfo(path_).fileName(), e.Message()));
        return false;
    }
    // Parameters given before the template was opened keep their values.
    QList<QBReportParameter> declared;
    if (const auto params = template_->child(QStringLiteral("Parameters")))
        for (const auto &p : params->childrenNamed(QStringLiteral("Parameter"))) {
            QBReportParameter param;
            param.name = p->attribute(QStringLiteral("Name"));
            param.label = p->attribute(QStringLiteral("Label"));
            param.defaultValue = p->attribute(QStringLiteral("Default"));
            // Only values that were set are carried over; a default from an earlier template gives
            // way to the new one.
            for (const QBReportParameter &given : std::as_const(parameters_))
                if (given.given && given.name.compare(param.name, Qt::CaseInsensitive) == 0) {
                    param.value = given.value;
                    param.given = true;
                }
            declared.append(param);
        }
    // Parameters the template does not declare follow the declared ones, so their values still
    // reach the queries.
    for (const QBReportParameter &given : std::as_const(parameters_)) {
        bool known = false;
        for (const QBReportParameter &d : declared)
            known = known || d.name.compare(given.name, Qt::CaseInsensitive) == 0;
        if (!known)
            declared.append(given);
    }
    parameters_ = declared;
    return true;
}

bool QBReportEngine::OpenAndShow(const QString &path)
{
    log_->call(QStringLiteral("OpenAndShow"), {path});
    const bool opened = Open(path);
    // The viewer is refreshed even when opening failed, so it shows a blank sheet instead of the
    // previous report. Item(0) is taken for the new paper, which relies on the list being emptied
    // first.
    if (viewer_) {
        viewer_->PaperList().RemoveAll();
        viewer_->AddPaper(QStringLiteral("Demo"));
        QBPaperPtr paper = viewer_->PaperList().Item(0);
        paper->SetReport(Report());
        viewer_->SetPaper(paper);
    }
    return opened;
}

void QBReportEngine::SetParameter(const QString &name, const QVariant &value, const QVariant &o1, const QVariant &o2,
                                  const QVariant &o3, const QVariant &o4, const QVariant &o5, const QVariant &o6,
                                  const QVariant &o7, const QVariant &o8, const QVariant &o9, const QVariant &o10,
                                  const QVariant &o11, const QVariant &o12)
{
    QVariantList args{name, value};
    // The optional arguments are logged as given, but only o2 has an effect here: a text in it
    // becomes the label.
    for (const QVariant *o : {&o1, &o2, &o3, &o4, &o5, &o6, &o7, &o8, &o9, &o10, &o11, &o12})
        if (o->isValid())
            args << *o;
    log_->call(QStringLiteral("SetParameter"), args);
    // The cached report was made with the old value; the next Report() runs the queries again.
    report_.reset();
    for (QBReportParameter &p : parameters_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            p.given = true;
            // An empty label does not wipe the one from the template or an earlier call.
            if (o2.typeId() == QMetaType::QString && !o2.toString().isEmpty())
                p.label = o2.toString();
            return;
        }
    QBReportParameter p;
    p.name = name;
    p.value = value;
    p.given = true;
    if (o2.typeId() == QMetaType::QString)
        p.label = o2.toString();
    parameters_.append(p);
}

std::shared_ptr<QBReportData> QBReportEngine::Report()
{
    // One result serves repeated calls until a template is opened or a parameter set, so showing
    // it again runs no query.
    if (report_)
        return report_;
    log_->call(QStringLiteral("Run"));
    columns_.clear();
    QHash<QString, QString> values;
    for (const QBReportParameter &p : std::as_const(parameters_))
        values.insert(p.name.toUpper(), p.given ? paramText(p.value) : p.defaultValue);

    if (!template_) {
        // No template: one empty sheet, so the viewer shows a blank page.
        report_ = std::make_shared<QBReportData>();
        report_->templatePath = path_;
        report_->pages.append(PageContent{QSizeF(21 * kTwipsPerCm, 29.7 * kTwipsPerCm), {}});
        return report_;
    }

    QHash<QString, ReportRows> datasets;
    const auto datasetElements = template_->child(QStringLiteral("Datasets"))
                                     ? template_->child(QStringLiteral("Datasets"))->childrenNamed(QStringLiteral("Dataset"))
                                     : QList<std::shared_ptr<XmlElement>>();
    if (!datasetElements.isEmpty()) {
        // The engine's own connection, else the one the program hands to every engine.
        QBDataConnection connection = connection_;
        if (g_connectionSource && (connection.isEmpty() || connection.Named.isEmpty())) {
            const QBDataConnection given = g_connectionSource();
            // The cast assigns the connection settings without Named, which is filled separately
            // below; an engine with its own settings can so still use the program's named sources.
            if (connection.isEmpty())
                static_cast<QBDataSourceSettings &>(connection) = given;
            if (connection.Named.isEmpty())
                connection.Named = given.Named;
        }
        // One server connection per data source the datasets use.
        std::map<QString, std::unique_ptr<TMySQLServer>> servers;
        try {
            for (const auto &ds : datasetElements) {
                const QString sourceName = ds->attribute(QStringLiteral("Source")).trimmed().toUpper();
                // An empty slot means not connected yet. Datasets with the same Source share one
                // connection, and those without a Source share the one under the empty name.
                std::unique_ptr<TMySQLServer> &server = servers[sourceName];
                if (!server) {
                    QBDataSourceSettings source = connection;
                    if (!sourceName.isEmpty()) {
                        const auto it = connection.Named.constFind(sourceName);
                        if (it != connection.Named.constEnd())
                            source = *it;
                        else if (!connection.Named.isEmpty())
                            throw DbError(kClientSideError, QStringLiteral("数据源 %1 不存在")
                                                                .arg(ds->attribute(QStringLiteral("Source"))));
                        // A program that names no data sources runs every dataset on its one database.
                    }
                    server = std::make_unique<TMySQLServer>();
                    const QString problem = configureFromDataSource(source, *server);
                    if (!problem.isEmpty())
                        throw DbError(kClientSideError, problem);
                    server->Connect();
                }
                TMySQLQuery query(server.get());
                query.SetSQL(ds->text);
                // Values reach the statement only as bound parameters.
                for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                    query.SetParam(it.key(), it.value());
                query.Open();
                ReportRows rows;
                for (int c = 0; c < query.FieldCount(); ++c)
                    rows.columns << query.FieldName(c);
                // All rows are read as text before layout starts, because an object may refer to
                // any dataset.
                for (query.First(); !query.Eof(); query.Next()) {
                    QStringList row;
                    for (int c = 0; c < query.FieldCount(); ++c)
                        row << query.Fields(c).AsString();
                    rows.rows.append(row);
                }
                // Kept apart from the rows, so the columns are known even when a query returns
                // none.
                columns_.insert(ds->attribute(QStringLiteral("Name")), rows.columns);
                datasets.insert(ds->attribute(QStringLiteral("Name")), rows);
            }
        } catch (const DbError &e) {
            fail(QStringLiteral("报表数据读取失败：%1").arg(e.Message()));
            // One failure drops the rows of every dataset, so no report mixes filled and missing
            // data. Title, headers and summary are still laid out, and this result is cached like
            // any other.
            datasets.clear();
        }
    }
    report_ = layoutReport(*template_, values, datasets);
    report_->templatePath = path_;
    log_->add(QStringLiteral("pages=%1").arg(report_->pages.size()));
    return report_;
}

QStringList QBReportEngine::DatasetColumns(const QString &dataset)
{
    // Run for its side effect of filling columns_, so asking for columns may connect and query.
    Report();
    for (auto it = columns_.constBegin(); it != columns_.constEnd(); ++it)
        if (it.key().compare(dataset, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QString QBReportEngine::GetReportText() const
{
    return template_ ? writeXmlElement(*template_) : QString();
}

void QBReportEngine::SetViewer(QBPrinterControl *viewer)
{
    // With null, OpenAndShow only opens the template.
    viewer_ = viewer;
}
