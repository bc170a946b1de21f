/*
 * Edits a report template held as one XML tree, design_, and shown on a canvas below a toolbar.
 * Opening a file or a server document, or starting anew, replaces the tree, redraws it with
 * refresh() and restarts the history. The dialogs write into the elements of that tree, after
 * which changedByDialog() redraws and records an undo step. For a preview or for dataset columns
 * the tree goes out as text to a report engine, together with the connection settings. A save
 * writes the same text, unless a file's design still equals what was loaded.
 */
#include "qbdesigner.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "gbk.h"
#include "messages.h"
#include "qbcanvas.h"
#include "qbdatapanel.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "qbshapes.h"

namespace {

// The Page names no RightMargin, so pageValue() answers 720 for it; insertTitle() counts on that
// default and on the 21 cm width.
const char *const kNewDesign =
    "<QBReport><Page Width=\"21\" Height=\"29.7\" TopMargin=\"720\" BottomMargin=\"720\" LeftMargin=\"720\"/>"
    "<Parameters/><Datasets/><Bands>"
    "<Band Kind=\"Title\" Height=\"800\"/><Band Kind=\"PageHeader\" Height=\"400\"/>"
    "<Band Kind=\"ColumnHeader\" Height=\"400\"/><Band Kind=\"Detail\" Height=\"360\"/>"
    "<Band Kind=\"Summary\" Height=\"400\"/></Bands></QBReport>";

// Put in front of the design text when it goes to the server; a document that arrives with this
// declaration is decoded as GBK by decodeDesign().
const char *const kServerDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";

// What a page and a paper's QBPaper element share: the size in centimetres
// and the margins in twips.
const QStringList kPageKeys{QStringLiteral("Width"),        QStringLiteral("Height"),
                            QStringLiteral("TopMargin"),    QStringLiteral("BottomMargin"),
                            QStringLiteral("LeftMargin"),   QStringLiteral("RightMargin")};

// The text of a design as the server keeps it: in the character set its
// declaration names (GB2312 and its supersets as GBK), else UTF-8.
QString decodeDesign(const QByteArray &bytes)
{
    // Anchored at the start with [^>]* in between, so the word encoding counts only inside the XML
    // declaration and not in an attribute further down. Either kind of quote is accepted.
    static const QRegularExpression encoding(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Latin-1 turns each byte into one character and cannot fail, so the ASCII declaration can be
    // searched before the real character set is known. The first 200 bytes are enough for it.
    const QRegularExpressionMatch m = encoding.match(QString::fromLatin1(bytes.left(200)));
    const QString name = m.hasMatch() ? m.captured(1).toUpper() : QString();
    // The name was put in upper case, so gb2312 matches too. With no declaration the name is empty
    // and the bytes are read as UTF-8.
    if (name == QLatin1String("GB2312") || name == QLatin1String("GBK") || name == QLatin1String("GB18030"))
        return gbk::decode(bytes);
    return QString::fromUtf8(bytes);
}

// The address with the value of authId hidden, for the call log.
QString withoutAuthId(const QString &address)
{
    // The value ends at the next & or #, so ?a=1&authId=abc&b=2 is logged as ?a=1&authId=***&b=2
    // and the other parts stay readable.
    static const QRegularExpression auth(QStringLiteral("([?&]authId=)[^&#]*"));
    QString shown = address;
    shown.replace(auth, QStringLiteral("\\1***"));
    return shown;
}

// For operations that tell their caller of a failure by a return value; the local file operations
// throw ReportError instead.
void showServerFailure(const QString &text)
{
    ui::showMessage({QStringLiteral("QBReport"), text, ui::Icon::Error, ui::Buttons::Ok});
}

}  // namespace

// The control and its connection write to one shared call log, so their entries stand in one
// sequence. Signals are connected before the first design is made.
QBRDesignerControl::QBRDesignerControl(QWidget *parent)
    : QWidget(parent), log_(std::make_shared<CallLog>()), connection_(new QBDesignerConnection(this, log_))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("designDataBar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The action and the button the toolbar made for it get the same object name, so either can be
    // looked up by it.
    auto add = [this](const QString &text, const char *name, auto slot) {
        QAction *a = toolbar_->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        toolbar_->widgetForAction(a)->setObjectName(QLatin1String(name));
    };
    add(QStringLiteral("参数..."), "actParameters", [this] { EditDesignData(QBDesignDataDialog::ParametersPage); });
    add(QStringLiteral("数据集..."), "actDatasets", [this] { EditDesignData(QBDesignDataDialog::DatasetsPage); });
    add(QStringLiteral("报表带..."), "actBands", [this] { EditDesignData(QBDesignDataDialog::BandsPage); });
    add(QStringLiteral("数据绑定..."), "actBinding", [this] { EditObjectBinding(); });
    add(QStringLiteral("页面设置..."), "actPageSetup", [this] { PageSetup(qintptr(winId())); });
    layout->addWidget(toolbar_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    canvas_ = new QBCanvas;
    canvas_->setObjectName(QStringLiteral("designCanvas"));
    canvas_->setDesignable(true);
    scroll_->setWidget(canvas_);
    layout->addWidget(scroll_);
    connect(canvas_, &QBCanvas::changed, this, &QBRDesignerControl::RecordChange);
    connect(canvas_, &QBCanvas::objectAdded, this, [this](bool added) {
        // The new object stays selected through the redraw, so the format
        // commands pressed next land on it.
        const auto added_object = canvas_->selected();
        refresh();
        canvas_->select(added_object);
        emit OnObjectInserted(added);
    });
    connect(canvas_, &QBCanvas::selectionChanged, this, &QBRDesignerControl::reportSelection);
    connect(canvas_, &QBCanvas::propertiesRequested, this, &QBRDesignerControl::EditObjectProperties);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &QBRDesignerControl::reportClipboard);
    // Comes last because it draws through refresh(), which needs canvas_ to exist.
    newDesign();
}

QBRDesignerControl::~QBRDesignerControl() = default;

// Starts from the built-in template. The title goes in before the redraw and before the history
// starts, so it belongs to the starting state and is no edit of its own. With loadedBytes_ empty,
// SaveDocument() cannot mistake the new design for an unedited file.
void QBRDesignerControl::newDesign()
{
    design_ = parseXmlElement(QString::fromUtf8(kNewDesign));
    if (autoInsertTitle_)
        insertTitle();
    loadedBytes_.clear();
    loadedText_.clear();
    refresh();
    startHistory();
}

// An empty path means a new design. Otherwise design_ is replaced only once the file has been
// read, parsed and found to have the root QBReport, so a refusal at one of these steps leaves the
// design on the canvas as it was.
void QBRDesignerControl::SetDocumentPath(const QString &path)
{
    log_->set(QStringLiteral("DocumentPath"), path);
    documentPath_ = path;
    if (path.isEmpty()) {
        newDesign();
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("不能打开报表文件：%1").arg(path));
    const QByteArray bytes = f.readAll();
    auto root = parseXmlElement(QString::fromUtf8(bytes));
    if (root->name != QLatin1String("QBReport"))
        throw ReportError(QStringLiteral("不是报表模板：%1").arg(path));
    design_ = root;
    loadedBytes_ = bytes;
    // The reference is the tree written out again, not the text of the file: spacing or quoting in
    // the file may differ from what the writer produces, and comparing with the file itself would
    // make an untouched design look edited.
    loadedText_ = DesignText();
    refresh();
    startHistory();
    // A zero timer runs on the next pass of the event loop, and with this as its context it is
    // dropped if the control is destroyed first. The read is quiet, so opening a design brings up
    // no message about an unreachable database.
    if (initConnect_)
        // After the program has handed its data sources over.
        QTimer::singleShot(0, this, [this] { readFields(true); });
}

// The engine gets text and shares no element with design_. Edits made after this call reach it
// only through another export.
void QBRDesignerControl::ExportToEngine(QBReportEngine *engine)
{
    log_->call(QStringLiteral("ExportToEngine"));
    if (!engine)
        return;
    engine->OpenText(DesignText());
    engine->DataConnection() = engineConnection();
}

// Builds the settings in three steps: the design's own connection as the default, then the named
// sources under upper-case keys (Sales is stored as SALES), then the first source as the default
// if there is still none. Look a source up in Named by its upper-case name.
QBDataConnection QBRDesignerControl::engineConnection() const
{
    QBDataConnection c;
    // The cast assigns just the settings part of c. The fallback below does the same after Named
    // has been filled, where assigning a whole connection would lose the named sources.
    static_cast<QBDataSourceSettings &>(c) = QBDataSourceSettings::fromProjectSource(
        connection_->ConnectionType(), connection_->ConnectionString(), connection_->Server(),
        connection_->Database(), connection_->User(), connection_->Password());
    for (const QBDesignerConnection::Source &s : connection_->DataSources())
        c.Named.insert(s.name.toUpper(), QBDataSourceSettings::fromProjectSource(s.connectionType, s.connectionString,
                                                                                 s.server, s.database, s.user,
                                                                                 s.password));
    // A design that was handed no connection of its own reads the project's
    // first data source, as a new design of the project does.
    const auto &sources = connection_->DataSources();
    if (c.isEmpty() && !sources.isEmpty()) {
        const QBDesignerConnection::Source &s = sources.first();
        static_cast<QBDataSourceSettings &>(c) = QBDataSourceSettings::fromProjectSource(
            s.connectionType, s.connectionString, s.server, s.database, s.user, s.password);
    }
    return c;
}

// To be called after a dialog was accepted: by then the dialog has altered the tree, and what
// remains is the redraw and the history. The selection is fetched first because the redraw does
// not keep it.
void QBRDesignerControl::changedByDialog()
{
    const auto selected = canvas_->selected();
    refresh();
    canvas_->select(selected);
    RecordChange();  // a step of undo, and the document is changed
}

void QBRDesignerControl::EditDesignData(int page)
{
    log_->call(QStringLiteral("EditDesignData"), {page});
    QStringList sources;
    for (const QBDesignerConnection::Source &s : connection_->DataSources())
        sources << s.name;
    // The dialog shares design_ and writes into it on OK, so nothing has to be copied back here;
    // after Cancel there is nothing to redraw or record. The page number must be one of the
    // dialog's Page values, 0 to 2.
    QBDesignDataDialog dialog(design_, sources, QBDesignDataDialog::Page(page), this);
    if (dialog.exec() == QDialog::Accepted)
        changedByDialog();
}

void QBRDesignerControl::EditObjectBinding()
{
    log_->call(QStringLiteral("EditObjectBinding"));
    const auto object = canvas_->selected();
    if (!object) {
        ShowWarning(QStringLiteral("请先选中一个对象。"));
        return;
    }
    QStringList parameters;
    // Collected from the tree at each call, so a parameter just added in the data dialog is
    // already offered here.
    if (const auto p = design_->child(QStringLiteral("Parameters")))
        for (const auto &e : p->childrenNamed(QStringLiteral("Parameter")))
            parameters << e->attribute(QStringLiteral("Name"));
    QBObjectBindingDialog dialog(object, parameters, this);
    if (dialog.exec() == QDialog::Accepted)
        changedByDialog();
}

QString QBRDesignerControl::DesignText() const
{
    return writeXmlElement(*design_);
}

// An empty path means back to where the design came from: the server for a remote document, else
// documentPath_. A path that is given goes to that file even for a remote document. Without any
// target the result is false; a failed file write throws, while a missing server connection shows
// a message and returns false.
bool QBRDesignerControl::SaveDocument(const QString &path)
{
    log_->call(QStringLiteral("SaveDocument"), {path});
    if (path.isEmpty() && remoteDocument_ != 0) {
        if (!serverSaver_) {
            showServerFailure(QStringLiteral("不能保存到报表服务器：没有连接。"));
            return false;
        }
        return serverSaver_(serverItemId_, QString::fromLatin1(kServerDeclaration) + DesignText());
    }
    const QString target = path.isEmpty() ? documentPath_ : path;
    if (target.isEmpty())
        return false;
    // Content decides, not history: if an edit is later reversed and the text is equal to
    // loadedText_ again, the original bytes are written, with their own declaration and spacing.
    const QString text = DesignText();
    // A design nobody edited goes back as it was read.
    const QByteArray bytes = !loadedBytes_.isEmpty() && text == loadedText_
                                 ? loadedBytes_
                                 : QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + text.toUtf8();
    // Written beside the file and put in its place whole: a failed write
    // leaves the previous file as it was.
    QSaveFile f(target);
    // The steps stop at the first failure. Nothing replaces the target before commit(), and the
    // throw destroys f, which discards its temporary file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        throw ReportError(QStringLiteral("不能保存报表文件：%1").arg(target));
    // The loaded pair describes the file at documentPath_. Saving a copy elsewhere must not touch
    // it, and does not change documentPath_ either.
    if (target == documentPath_) {
        loadedBytes_ = bytes;
        loadedText_ = text;
    }
    return true;
}

// The owner handle is only logged; the dialog has this control as its parent.
void QBRDesignerControl::PageSetup(qintptr owner)
{
    log_->call(QStringLiteral("PageSetup"), {qint64(owner)});
    // This is the element inside design_, so the dialog's OK changes the design directly and the
    // paper loop below already reads the new values through pageValue().
    const auto page = pageElement();
    QBPageSetupDialog dialog(page, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The paper settings keep the same sheet as the page.
    if (const auto papers = design_->child(QStringLiteral("Papers")))
        for (const auto &paper : papers->childrenNamed(QStringLiteral("Paper")))
            if (paper->child(QStringLiteral("QBPaper")))
                ShowPageOnPaper(*paper);
    // Called after the papers were brought into line, so one undo step covers the page and its
    // papers together.
    changedByDialog();
}

// The order of the tests matters: codes 13 to 23 arrange the selection and never reach the later
// branches, and formatSelection() is tried only when runEditCommand() did not take the code. A
// history step is recorded here just for a format command that reports success.
void QBRDesignerControl::ExecuteCommand(short code, const QVariant &value)
{
    log_->call(QStringLiteral("ExecuteCommand"), {int(code), value});
    if (code >= 13 && code <= 23) {
        canvas_->arrangeSelection(code);
    } else if (code == kPreviewCommand) {
        preview();
    } else if (code == kTopBottomAlignCommand) {
        // Toggles. The new state travels as the last argument of OnFontState, which is why the
        // selection is reported again.
        canvas_->setSnapEdges(!canvas_->snapEdges());
        reportSelection();
    } else if (!runEditCommand(code) && canvas_->formatSelection(code, value)) {
        reportSelection();
        RecordChange();
    }
}

void QBRDesignerControl::SelectTool(short tool)
{
    log_->call(QStringLiteral("SelectTool"), {int(tool)});
    // The arrow and the selection tools select; the others place an object
    // of their kind at the next click.
    canvas_->armInsert(tool >= 2, kindOfTool(tool));
}

// Gives an empty string when the design has no paper settings; SetPaperText() takes an empty
// string as an order to remove them, so the two fit together.
QString QBRDesignerControl::PaperText() const
{
    const auto papers = design_->child(QStringLiteral("Papers"));
    return papers ? writeXmlElement(*papers) : QString();
}

void QBRDesignerControl::SetPaperText(const QString &text)
{
    log_->set(QStringLiteral("PaperText"), text);
    // Parsed first, so a text that is no papers document leaves the design as it was.
    std::shared_ptr<XmlElement> papers;
    if (!text.trimmed().isEmpty()) {
        papers = parseXmlElement(text);
        if (papers->name != QLatin1String("Papers"))
            throw ReportError(QStringLiteral("不是纸张属性：根元素是 %1").arg(papers->name));
    }
    // Takes out every Papers child, so the design ends with one at most. After a blank text papers
    // is still null: the settings go, while the page keeps its size and margins.
    design_->children.removeIf([](const std::shared_ptr<XmlElement> &e) { return e->name == QLatin1String("Papers"); });
    if (papers) {
        design_->children.append(papers);
        // The sheet set in the paper settings is the report's page.
        if (const auto first = papers->child(QStringLiteral("Paper")))
            takePage(*first, *pageElement());
    }
    refresh();
    RecordChange();
}

// Changes the page alone. Paper settings stored in the design under Papers are not rewritten here.
void QBRDesignerControl::SetPageFromPaper(const XmlElement &paper)
{
    log_->call(QStringLiteral("SetPageFromPaper"));
    takePage(paper, *pageElement());
    refresh();
    RecordChange();
}

void QBRDesignerControl::takePage(const XmlElement &paper, XmlElement &page) const
{
    // What the paper states of size and margins goes to the page; the rest of
    // the page, and what the paper leaves out, stays as it was.
    const auto size = paper.child(QStringLiteral("QBPaper"));
    if (!size)
        return;
    for (const QString &key : kPageKeys) {
        bool ok = false;
        const double v = size->attribute(key).toDouble(&ok);
        // A width or height must be above 0, but a margin may be 0: LeftMargin "0" is taken, Width
        // "0" is not. Negative values and texts that are no number are passed over, and the page
        // keeps what it had.
        const bool usable = ok && (v > 0 || (v == 0 && key.endsWith(QLatin1String("Margin"))));
        // Compared as numbers and against the defaults of pageValue(). A paper width of "21.0"
        // leaves a page with "21" as it is, and leaves a page without a Width without one, so
        // equal sizes do not make the design look edited.
        if (usable && v != pageValue(key).toDouble())
            page.setAttribute(key, size->attribute(key));
    }
}

// Works on a clone, so neither the design nor its history changes. takePage() compares with the
// page of design_, which fits here because the clone has the same values before the call.
QString QBRDesignerControl::DesignTextOnPaper(const XmlElement &paper) const
{
    const auto copy = design_->clone();
    auto page = copy->child(QStringLiteral("Page"));
    if (!page) {
        page = std::make_shared<XmlElement>();
        page->name = QStringLiteral("Page");
        copy->children.prepend(page);
    }
    takePage(paper, *page);
    return writeXmlElement(*copy);
}

// The reverse of takePage(): the page's size and margins are written to the paper, defaults
// included. A page without RightMargin gives the paper an explicit 720.
void QBRDesignerControl::ShowPageOnPaper(XmlElement &paper) const
{
    auto size = paper.child(QStringLiteral("QBPaper"));
    if (!size) {
        size = std::make_shared<XmlElement>();
        size->name = QStringLiteral("QBPaper");
        paper.children.prepend(size);
    }
    for (const QString &key : kPageKeys)
        size->setAttribute(key, pageValue(key));
}

// Returns the page's own spelling, trimmed, and not a converted number. The default applies when
// the attribute is missing or is no number; a margin of "0" is a number and stays 0.
QString QBRDesignerControl::pageValue(const QString &key) const
{
    const auto page = design_->child(QStringLiteral("Page"));
    const QString v = page ? page->attribute(key).trimmed() : QString();
    bool ok = false;
    v.toDouble(&ok);
    if (ok)
        return v;
    // A page without a size is A4 and without margins has the engine's half inch.
    return key == QLatin1String("Width") ? QStringLiteral("21") : key == QLatin1String("Height") ? QStringLiteral("29.7") : QStringLiteral("720");
}

// Returns the element that is part of the tree, so writing to it edits the design. A missing Page
// is created as the first child, which makes this a changing call; readers use pageValue().
std::shared_ptr<XmlElement> QBRDesignerControl::pageElement()
{
    auto page = design_->child(QStringLiteral("Page"));
    if (!page) {
        page = std::make_shared<XmlElement>();
        page->name = QStringLiteral("Page");
        design_->children.prepend(page);
    }
    return page;
}

// Fetches documentUrl, while url, volume and homeFolderId are only logged and itemId is kept for
// the later save. Each failure shows a message and returns false with design_ unchanged.
bool QBRDesignerControl::OpenServerDocument(const QString &url, const QString &volume, const QString &authId,
                                            const QString &documentUrl, const QString &itemId,
                                            const QString &homeFolderId)
{
    // An empty authId is logged as empty and any other as ***, so the log still tells whether one
    // was passed.
    log_->call(QStringLiteral("OpenServerDocument"), {url, volume, authId.isEmpty() ? QString() : QStringLiteral("***"),
                                                      withoutAuthId(documentUrl), itemId, homeFolderId});
    serverItemId_ = itemId;
    // Strict parsing refuses a malformed address where the default mode would try to repair it.
    // Other schemes, such as file:, end here as well.
    const QUrl address(documentUrl, QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        showServerFailure(QStringLiteral("不能打开服务器上的报表：地址无效。"));
        return false;
    }
    // The fetch blocks the window as a modal call would; only its own reply
    // is awaited, within the bound.
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // When this limit passes, Qt aborts the request with OperationCanceledError; the choice of
    // message below relies on that to tell a slow server from a failed connection.
    request.setTransferTimeout(serverTimeoutMs_);
    // Redirects are not followed: a 302 comes back as status 302 and is reported like any other
    // answer that is not 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that had already finished would not emit finished() again, and the loop would then
    // never quit. User input is held back during the wait, while timers and network events go on.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Without an HTTP answer the attribute is empty and toInt() gives 0, so a status above 0 means
    // that the server did reply.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    // Status, body and error were copied out first. The reply is deleted outside its own signal,
    // after the loop has returned.
    delete reply;
    // The messages leave the address out: it carries the auth id.
    if (status != 200) {
        // A 404 is shown with its number; status 0 becomes "not in time" after a cancelled request
        // and "connection failed" for other errors.
        showServerFailure(status > 0 ? QStringLiteral("不能打开服务器上的报表：服务器回答 %1。").arg(status)
                                     : error == QNetworkReply::OperationCanceledError
                                         ? QStringLiteral("不能打开服务器上的报表：服务器没有及时回答。")
                                         : QStringLiteral("不能打开服务器上的报表：连接失败。"));
        return false;
    }
    // A successful answer without content opens a blank design instead of being handed to the XML
    // parser.
    if (body.trimmed().isEmpty()) {
        newDesign();
        return true;
    }
    // The root check throws into the catch below, so a parse error and a wrong root share one
    // message path, and design_ is assigned after both have passed.
    try {
        auto root = parseXmlElement(decodeDesign(body));
        if (root->name != QLatin1String("QBReport"))
            throw ReportError(QStringLiteral("不是报表模板：根元素是 %1").arg(root->name));
        design_ = root;
        // No file bytes belong to a server document, so a save of it to a file writes the design
        // text under a UTF-8 declaration.
        loadedBytes_.clear();
        loadedText_.clear();
    } catch (const ReportError &e) {
        showServerFailure(QStringLiteral("不能打开服务器上的报表：") + e.Message());
        return false;
    }
    refresh();
    startHistory();
    if (initConnect_)
        QTimer::singleShot(0, this, [this] { readFields(true); });
    return true;
}

// Stacks the bands from top to bottom in document order and gives the canvas one region for each,
// with the band element itself attached. The built-in design has heights 800, 400, 400, 360 and
// 400, so its tops are 0, 800, 1200, 1600 and 1960 and the sheet is 2360 high. A missing or
// unusable width counts as 21 cm.
void QBRDesignerControl::refresh()
{
    QSizeF size(21 * kTwipsPerCm, 0);
    if (const auto page = design_->child(QStringLiteral("Page"))) {
        bool ok = false;
        const double w = page->attribute(QStringLiteral("Width")).toDouble(&ok);
        if (ok && w > 0)
            size.setWidth(w * kTwipsPerCm);
    }
    QList<CanvasRegion> regions;
    double top = 0;
    if (const auto bands = design_->child(QStringLiteral("Bands")))
        for (const auto &b : bands->childrenNamed(QStringLiteral("Band"))) {
            // The minimum of 300 is for display; the band's Height attribute is not changed.
            const double h = qMax(300, b->intAttribute(QStringLiteral("Height")));
            regions.append(CanvasRegion{b->attribute(QStringLiteral("Kind")), top, h, b});
            top += h;
        }
    // A design with no bands still gets a sheet 1000 twips high.
    size.setHeight(qMax(top, 1000.0));
    canvas_->setSheet(size, regions);
}

// Arrange, spacing and clipboard states are sent even when nothing is selected. The font and
// alignment states describe one object, so without one they are not sent.
void QBRDesignerControl::reportSelection()
{
    const auto o = canvas_->selected();
    // Arranging needs a second object to go by, even spacing a third.
    const qsizetype selected = canvas_->selection().size();
    emit OnObjectAlignState(selected >= 2);
    emit OnSpacingState(selected >= 3);
    reportClipboard();
    if (!o)
        return;
    // A flag is on only when its attribute is exactly "1"; a missing attribute counts as off.
    auto on = [&](const char *key) { return o->attribute(QString::fromLatin1(key)) == QLatin1String("1"); };
    const int align = o->intAttribute(QStringLiteral("Align"), kDefaultAlign);
    emit OnFontState(o->attribute(QStringLiteral("FontName")), o->attribute(QStringLiteral("FontSize")), on("FontBold"),
                     on("FontItalic"), on("FontUnderline"), on("FontStrikeout"), canvas_->snapEdges());
    // Align packs two choices into one number, the low four bits and the next four. A value of
    // 0x21 goes out as 0x01 and 0x20.
    emit OnAlignState(short(align & 0x0f), short(align & 0xf0));
}

void QBDesignerConnection::SetConnectionString(const QString &v)
{
    connectionString_ = v;
    // The log is read by people: a password inside the string stays out of it.
    static const QRegularExpression secret(QStringLiteral("((?:^|;)\\s*(?:[^;=]*password|pwd)\\s*=)[^;]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The stored string stays complete; just this copy is masked. Server=a;Pwd=x;Database=b is
    // logged as Server=a;Pwd=***;Database=b, and a key that ends in password, such as User
    // Password, is caught too.
    QString shown = v;
    shown.replace(secret, QStringLiteral("\\1***"));
    log_->set(QStringLiteral("ConnectionString"), shown);
}

// Replaces the whole list. The log gets the names alone, because the records carry connection
// strings and passwords.
void QBDesignerConnection::SetDataSources(const QString &list)
{
    sources_ = SplitDataSources(list);
    QStringList names;
    for (const Source &s : sources_)
        names << s.name;
    log_->call(QStringLiteral("SetDataSources"), {names.join(u',')});
}

// Writes eight fields per source, joined by | and with } between the records, in the order
// SplitDataSources() reads them. A new field has to be added at the same position in both.
QString QBDesignerConnection::JoinDataSources(const QList<Source> &sources)
{
    auto esc = [](QString f) {
        // The backslash must be doubled first; done later, it would also double the ones added
        // before | and }. A name a|b becomes a\|b.
        f.replace(u'\\', QStringLiteral("\\\\"));
        f.replace(u'|', QStringLiteral("\\|"));
        f.replace(u'}', QStringLiteral("\\}"));
        return f;
    };
    QStringList records;
    for (const Source &s : sources)
        records << QStringList{esc(s.name), esc(s.description), QString::number(s.connectionType),
                               esc(s.connectionString), esc(s.server), esc(s.database), esc(s.user),
                               esc(s.password)}
                       .join(u'|');
    return records.join(u'}');
}

// Undoes JoinDataSources() in one pass. The text a\|b|c gives the two fields a|b and c. The early
// return keeps an empty list empty instead of yielding one blank source.
QList<QBDesignerConnection::Source> QBDesignerConnection::SplitDataSources(const QString &list)
{
    QList<Source> out;
    if (list.isEmpty())
        return out;
    // Starts with one record that holds one empty field, and each separator appends another, so
    // last().last() exists at every step.
    QList<QStringList> records{{QString()}};
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        // The character after a backslash is taken literally, whatever it is. A backslash at the
        // very end has nothing to escape and is kept as it stands.
        if (c == u'\\' && i + 1 < list.size())
            records.last().last() += list[++i];
        else if (c == u'|')
            records.last() << QString();
        else if (c == u'}')
            records << QStringList{QString()};
        else
            records.last().last() += c;
    }
    for (const QStringList &f : records) {
        // value() gives an empty string for a field the record does not have, so a short record
        // leaves the rest blank and its connection type 0.
        Source s;
        s.name = f.value(0);
        s.description = f.value(1);
        s.connectionType = f.value(2).toInt();
        s.connectionString = f.value(3);
        s.server = f.value(4);
        s.database = f.value(5);
        s.user = f.value(6);
        s.password = f.value(7);
        out << s;
    }
    return out;
}

// Like the four setters after it, this stores the value, logs it and lets applyDesignAids() work
// everything out anew, so the order in which a program sets these properties does not matter.
void QBRDesignerControl::SetDisplayGridPoint(int v)
{
    displayGridPoint_ = v;
    log_->set(QStringLiteral("DisplayGridPoint"), v);
    applyDesignAids();
}

void QBRDesignerControl::SetGridPointInter(int v)
{
    gridPointInter_ = v;
    log_->set(QStringLiteral("GridPointInter"), v);
    applyDesignAids();
}

void QBRDesignerControl::SetDisplayCell(int v)
{
    displayCell_ = v;
    log_->set(QStringLiteral("DisplayCell"), v);
    applyDesignAids();
}

void QBRDesignerControl::SetCellRowInter(int v)
{
    cellRowInter_ = v;
    log_->set(QStringLiteral("CellRowInter"), v);
    applyDesignAids();
}

void QBRDesignerControl::SetCellColInter(int v)
{
    cellColInter_ = v;
    log_->set(QStringLiteral("CellColInter"), v);
    applyDesignAids();
}

// Passes 0 to the canvas for an aid that is off or too fine, while the stored spacing stays, so
// switching the aid on again brings the same grid back.
void QBRDesignerControl::applyDesignAids()
{
    // A spacing too small to see between the points draws none.
    canvas_->setGridPoints(displayGridPoint_ && gridPointInter_ >= 2 ? gridPointInter_ : 0);
    // Rows and columns go together: a row spacing of 10 with a column spacing of 1 draws no cells
    // at all.
    const bool cells = displayCell_ && cellRowInter_ >= 2 && cellColInter_ >= 2;
    canvas_->setCells(cells ? cellRowInter_ : 0, cells ? cellColInter_ : 0);
}

void QBRDesignerControl::SetAutoMoveObject(bool v)
{
    autoMoveObject_ = v;
    log_->set(QStringLiteral("AutoMoveObject"), v);
    canvas_->setPushBelow(v);
}

void QBRDesignerControl::SetAutoUpdate(int v)
{
    autoUpdate_ = v;
    log_->set(QStringLiteral("AutoUpdate"), v);
    canvas_->setLiveDrag(v != 0);
}

void QBRDesignerControl::SetAutoTip(int v)
{
    autoTip_ = v;
    log_->set(QStringLiteral("AutoTip"), v);
    canvas_->setAutoTip(v != 0);
}

// Adds a heading to design_ without redrawing or recording; newDesign() does that afterwards. A
// design without a Title band is left as it is.
void QBRDesignerControl::insertTitle()
{
    const auto bands = design_->child(QStringLiteral("Bands"));
    std::shared_ptr<XmlElement> title;
    // Without a Bands element the loop runs over an empty list, and title stays null.
    for (const auto &b : bands ? bands->childrenNamed(QStringLiteral("Band")) : QList<std::shared_ptr<XmlElement>>())
        if (b->attribute(QStringLiteral("Kind")) == QLatin1String("Title"))
            title = b;
    if (!title)
        return;
    // Across the printable width of the new design's A4 page.
    const int width = qRound(21 * kTwipsPerCm) - 2 * 720;
    // Starting at 150 with a height of 500 it ends at 650, inside the 800 of the built-in Title
    // band.
    auto o = makeObject(ObjectKind::Text, QStringLiteral("Title"), QPoint(0, 150));
    o->setAttribute(QStringLiteral("Text"), QStringLiteral("报表标题"));
    o->setAttribute(QStringLiteral("Width"), QString::number(width));
    o->setAttribute(QStringLiteral("Height"), QStringLiteral("500"));
    o->setAttribute(QStringLiteral("Align"), QString::number(kAlignCenter | kAlignMiddle));
    o->setAttribute(QStringLiteral("FontSize"), QStringLiteral("16"));
    o->setAttribute(QStringLiteral("FontBold"), QStringLiteral("1"));
    title->children.append(o);
}

// Raises a band's Height to the lowest edge of its objects and never reduces it: an object with
// Top 300 and Height 200 makes a band of 400 one of 500. The result says whether any band changed;
// this method does not redraw.
bool QBRDesignerControl::growBands()
{
    bool grew = false;
    if (const auto bands = design_->child(QStringLiteral("Bands")))
        for (const auto &b : bands->childrenNamed(QStringLiteral("Band"))) {
            int bottom = 0;
            for (const auto &o : b->childrenNamed(QStringLiteral("O")))
                bottom = qMax(bottom, o->intAttribute(QStringLiteral("Top")) + o->intAttribute(QStringLiteral("Height")));
            if (bottom > b->intAttribute(QStringLiteral("Height"))) {
                b->setAttribute(QStringLiteral("Height"), QString::number(bottom));
                grew = true;
            }
        }
    return grew;
}

void QBRDesignerControl::EditObjectProperties(const std::shared_ptr<XmlElement> &object)
{
    if (!object)
        return;
    log_->call(QStringLiteral("EditObjectProperties"), {object->attribute(QStringLiteral("Name"))});
    // Must come before the branch for texts: EditObjectBinding() takes no object and works on the
    // canvas selection.
    canvas_->select(object);
    if (objectKind(*object) == ObjectKind::Text) {
        EditObjectBinding();
        return;
    }
    QStringList datasets, parameters;
    if (const auto d = design_->child(QStringLiteral("Datasets")))
        for (const auto &e : d->childrenNamed(QStringLiteral("Dataset")))
            datasets << e->attribute(QStringLiteral("Name"));
    if (const auto p = design_->child(QStringLiteral("Parameters")))
        for (const auto &e : p->childrenNamed(QStringLiteral("Parameter")))
            parameters << e->attribute(QStringLiteral("Name"));
    // The callback lets the dialog ask for columns when a dataset is chosen. It captures this and
    // lives no longer than the dialog, which ends with this call.
    QBObjectPropertiesDialog dialog(object, datasets, parameters,
                                    [this](const QString &dataset) { return DatasetFields(dataset); }, this);
    if (dialog.exec() == QDialog::Accepted)
        changedByDialog();
}

// Answers from the cache fields_ when it can and reads the database otherwise. An empty result
// means that there is no dataset to ask or that its columns could not be had.
QStringList QBRDesignerControl::DatasetFields(const QString &dataset)
{
    const auto datasets = design_->child(QStringLiteral("Datasets"));
    const auto parameters = design_->child(QStringLiteral("Parameters"));
    QString name = dataset;
    if (name.isEmpty()) {
        // The rows a band's object gets: the detail band's dataset, else the first.
        if (const auto bands = design_->child(QStringLiteral("Bands")))
            for (const auto &b : bands->childrenNamed(QStringLiteral("Band")))
                if (b->attribute(QStringLiteral("Kind")) == QLatin1String("Detail"))
                    name = b->attribute(QStringLiteral("Dataset"));
        if (name.isEmpty() && datasets && datasets->child(QStringLiteral("Dataset")))
            name = datasets->child(QStringLiteral("Dataset"))->attribute(QStringLiteral("Name"));
    }
    if (name.isEmpty())
        return {};
    // The text of datasets and parameters is the cache's key: an edit to either may change the
    // columns. readFields() stores the same two texts joined in the same order; if the two places
    // differed, each call would throw the cache away.
    const QString now = (datasets ? writeXmlElement(*datasets) : QString())
                        + (parameters ? writeXmlElement(*parameters) : QString());
    if (now != fieldsOf_) {
        fields_.clear();
        fieldsOf_ = now;
    }
    // Names are compared without regard to case, so a request for ORDERS finds Orders; a plain
    // lookup by key would miss it and read the database again.
    bool known = false;
    for (auto it = fields_.constBegin(); it != fields_.constEnd() && !known; ++it)
        known = it.key().compare(name, Qt::CaseInsensitive) == 0;
    if (!known)
        readFields(!errReport_);
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// Makes an engine loaded with the current design and its connections, or returns null when
// creating it throws, so callers must test the result. quiet silences both the message here and
// the engine's own.
std::unique_ptr<QBReportEngine> QBRDesignerControl::designEngine(bool quiet) const
{
    std::unique_ptr<QBReportEngine> engine;
    try {
        engine = std::make_unique<QBReportEngine>();
    } catch (const ReportError &e) {
        if (!quiet)
            showServerFailure(e.Message());
        return nullptr;
    }
    engine->SetShowErrors(!quiet);
    engine->OpenText(DesignText());
    engine->DataConnection() = engineConnection();
    return engine;
}

// Reads the columns of all the datasets in one go and does nothing for a design without any. Runs
// shortly after opening if initConnect_ is set, otherwise when DatasetFields() misses a name.
void QBRDesignerControl::readFields(bool quiet)
{
    const auto datasets = design_->child(QStringLiteral("Datasets"));
    if (!datasets || datasets->childrenNamed(QStringLiteral("Dataset")).isEmpty())
        return;
    log_->call(QStringLiteral("ReadFields"));
    const auto engine = designEngine(quiet);
    if (!engine)
        return;
    // Collected apart from fields_, so an error in one dataset leaves the cache as it was instead
    // of half replaced.
    QHash<QString, QStringList> read;
    for (const auto &d : datasets->childrenNamed(QStringLiteral("Dataset")))
        read.insert(d->attribute(QStringLiteral("Name")), engine->DatasetColumns(d->attribute(QStringLiteral("Name"))));
    if (!engine->LastError().isEmpty()) {
        log_->add(QStringLiteral("error: ") + engine->LastError());
        return;  // asked again the next time a list needs them
    }
    fields_ = read;
    fieldsOf_ = writeXmlElement(*datasets)
                + (design_->child(QStringLiteral("Parameters")) ? writeXmlElement(*design_->child(QStringLiteral("Parameters")))
                                                               : QString());
}

// The engine is made before the old window is closed, so if that fails the earlier preview stays
// open.
void QBRDesignerControl::preview()
{
    const auto engine = designEngine(!errReport_);
    if (!engine)
        return;
    if (previewWindow_)
        previewWindow_->close();
    // With Qt::Window it is a window of its own, yet as a child of the control it is destroyed
    // along with it. WA_DeleteOnClose frees it, and the viewer inside, as soon as it is closed.
    auto *window = new QWidget(this, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("designPreview"));
    window->setWindowTitle(QStringLiteral("预览"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *viewer = new QBPrinterControl(window);
    viewer->setObjectName(QStringLiteral("previewViewer"));
    layout->addWidget(viewer);
    connect(viewer, &QBPrinterControl::OnClose, window, &QWidget::close);
    // The viewer needs a paper before Item(0) can be fetched. The paper is given its engine and
    // data object before SetPaper() passes it to the viewer.
    viewer->AddPaper(QStringLiteral("demo"), false);
    const QBPaperPtr paper = viewer->PaperList().Item(0);
    paper->SetEngineObject(engine.get());
    paper->SetDataObject(engine->GetDataObject());
    viewer->SetPaper(paper);
    window->resize(900, 700);
    window->show();
    previewWindow_ = window;
}

// Returns null when there is no preview window. The viewer is found by type, which is enough
// because preview() puts just one into the window.
QBPrinterControl *QBRDesignerControl::PreviewViewer() const
{
    return previewWindow_ ? previewWindow_->findChild<QBPrinterControl *>() : nullptr;
}
