/*
 * Backs a viewer widget that shows, edits and prints papers. A style text is loaded into
 * document_, and papers_ wraps its paper elements, so what the canvas or the page dialog changes
 * in a paper's element is what GetPaperText and SaveDocument write out. A report bound to a paper
 * takes the place of the paper's own objects for viewing and printing. State changes that affect
 * the view go through refresh(), which reads current_ and page_ and hands one sheet to the canvas.
 * Edits are recorded as undo steps before OnChange is raised, while loading, adding or removing
 * papers restarts the history.
 */
#include "qbprinter.h"

#include <QAction>
#include <QFile>
#include <QSaveFile>
#include <QKeyEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "messages.h"
#include "qbcanvas.h"

// ---- papers

QString QBPaper::PaperName() const
{
    return element_->attribute(QStringLiteral("title"));
}

namespace {

// The sheets of the reports of a "|"-joined list of template paths, run one
// after another; a template that does not open was told to the user and adds
// nothing. Throws ReportError when no engine is installed.
std::shared_ptr<QBReportData> runReports(const QString &list)
{
    // The result is never null, but it has no sheets when no template opened, so callers check
    // pages. Empty parts of the list are skipped: "a||b" runs two templates. templatePath becomes
    // the first path that opened, even when earlier ones failed.
    auto data = std::make_shared<QBReportData>();
    for (const QString &path : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        QBReportEngine engine;
        if (!engine.Open(path))
            continue;
        data->pages.append(engine.Report()->pages);
        if (data->templatePath.isEmpty())
            data->templatePath = path;
    }
    return data;
}

}  // namespace

// SetSourceKind has to come first, because the kind decides here how the path is read. An empty
// path is only stored and logged; a report bound earlier stays. A paper has no link back to the
// viewer, so the new content shows at the viewer's next refresh, for instance through SetPaper.
void QBPaper::SetSourceFile(const QString &path)
{
    sourceFile_ = path;
    log_->set(QStringLiteral("Paper[%1].SourceFile").arg(PaperName()), path);
    if (path.isEmpty())
        return;
    if (sourceKind_ != 1) {
        report_ = runReports(path);
        return;
    }
    // A data file (a papers document) shows its first paper here, so that
    // saving the viewer's document writes its objects back.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("不能打开数据文件：%1").arg(path));
    // Parsed into a document of its own before the paper is touched, so a file that fails to load
    // leaves the paper's objects as they were.
    QBDocument data;
    data.Load(QString::fromUtf8(f.readAll()));
    const auto papers = data.papers();
    if (papers.isEmpty())
        return;
    // Only the children are replaced; the paper's attributes, its title among them, stay.
    element_->children.clear();
    for (const auto &child : papers.first()->children)
        element_->children.append(child->clone());
}

void QBPaper::SetSourceKind(int kind)
{
    sourceKind_ = kind;
    log_->set(QStringLiteral("Paper[%1].SourceKind").arg(PaperName()), kind);
}

// A null engine unbinds the report, and the paper shows its own objects again.
void QBPaper::SetEngineObject(QBReportEngine *engine)
{
    log_->call(QStringLiteral("Paper[%1].EngineObject").arg(PaperName()), {engine ? engine->TemplatePath() : QString()});
    report_ = engine ? engine->Report() : nullptr;
}

void QBPaper::SetDataObject(std::shared_ptr<QBReportData> report)
{
    log_->call(QStringLiteral("Paper[%1].DataObject").arg(PaperName()),
               {report ? report->templatePath : QString(), report ? int(report->pages.size()) : 0});
    // Moved only after the log call above has read the path and the sheet count from it.
    report_ = std::move(report);
}

// A plain paper is exactly one page, made of its "O" children. A bound report wins even when it
// has no sheets; the list is then empty and PageCount() gives 0.
QList<PageContent> QBPaper::pages() const
{
    if (report_)
        return report_->pages;
    return {PageContent{paperSizeTwips(*element_), element_->childrenNamed(QStringLiteral("O"))}};
}

int QBPaperList::Count() const
{
    return int(control_->papers_.size());
}

QBPaperPtr QBPaperList::Item(int index) const
{
    control_->log_->call(QStringLiteral("PaperList.Item"), {index});
    if (index < 0 || index >= control_->papers_.size())
        throw ReportError(QStringLiteral("没有第 %1 张纸（共 %2 张）").arg(index).arg(control_->papers_.size()));
    return control_->papers_.at(index);
}

// The current paper is dropped before refresh(), which would otherwise still draw it. The history
// starts anew because an undo step is put back paper by paper and needs the same number of papers.
void QBPaperList::RemoveAll()
{
    control_->log_->call(QStringLiteral("PaperList.RemoveAll"));
    control_->document_.removeAllPapers();
    control_->papers_.clear();
    control_->current_.reset();
    control_->refresh();
    control_->startHistory();
}

// ---- control

namespace {
// Shared by all controls of the process; while it is empty, PageSetup opens the real dialog.
std::function<bool(QPageLayout &)> g_pageSetupHook;
}

QBPrinterControl::QBPrinterControl(QWidget *parent) : QWidget(parent), log_(std::make_shared<CallLog>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("viewerToolbar"));
    auto add = [this](const QString &text, auto slot) {
        QAction *a = toolbar_->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("首页"), [this] { ExecuteCommand(30); });
    add(QStringLiteral("上页"), [this] { ExecuteCommand(31); });
    add(QStringLiteral("下页"), [this] { ExecuteCommand(32); });
    add(QStringLiteral("尾页"), [this] { ExecuteCommand(33); });
    // A disabled action serves as plain text between the buttons; refresh() fills it in.
    pageLabel_ = toolbar_->addAction(QString());
    pageLabel_->setEnabled(false);
    toolbar_->addSeparator();
    add(QStringLiteral("放大"), [this] { SetZoomRatio(ZoomRatio() + 25); });
    add(QStringLiteral("缩小"), [this] { SetZoomRatio(ZoomRatio() - 25); });
    toolbar_->addSeparator();
    add(QStringLiteral("页面设置"), [this] { PageSetup(qintptr(winId())); })->setObjectName(QStringLiteral("viewerPageSetup"));
    add(QStringLiteral("打印"), [this] {
        // An exception must not escape from a slot into Qt's event loop, so a print error ends
        // here as a warning.
        try {
            PrintOut(false, false, false, false, true);
        } catch (const ReportError &e) {
            ShowWarning(e.Message());
        }
    });
    add(QStringLiteral("关闭"), [this] { requestClose(); });
    layout->addWidget(toolbar_);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // Created without a parent: setWidget below passes ownership to the scroll area.
    canvas_ = new QBCanvas;
    canvas_->setObjectName(QStringLiteral("viewerCanvas"));
    scroll_->setWidget(canvas_);
    layout->addWidget(scroll_);

    // With LogDisplay on, the host sees every call as it happens.
    log_->setListener([this](const QString &line) {
        if (logDisplay_)
            emit OnLog(line);
    });
    connect(canvas_, &QBCanvas::clicked, this, &QBPrinterControl::OnClick);
    // Recorded first, so that a host handling OnChange finds the undo state already up to date.
    connect(canvas_, &QBCanvas::changed, this, [this] {
        recordChange();
        emit OnChange();
    });
    connect(canvas_, &QBCanvas::objectAdded, this, &QBPrinterControl::OnObjectAdded);
    connect(canvas_, &QBCanvas::selectionChanged, this, &QBPrinterControl::reportSelection);
    refresh();
}

QBPrinterControl::~QBPrinterControl() = default;

// Replaces all papers and leaves none current, so the sheet is blank until SetPaper is called.
// Paper pointers a caller still holds from before no longer belong to the list.
void QBPrinterControl::SetPaperText(const QString &text)
{
    log_->call(QStringLiteral("SetPaperText"), {text.size()});
    QBDocument loaded;
    loaded.Load(text);  // a bad text leaves the current document in place
    document_ = loaded;
    papers_.clear();
    current_.reset();
    // The wrappers take document_'s elements, not copies of their own, so that edits made through
    // them reach the saved text.
    for (const auto &p : document_.papers())
        papers_.append(std::make_shared<QBPaper>(p, log_));
    refresh();
    startHistory();
}

QString QBPrinterControl::GetPaperText() const
{
    log_->call(QStringLiteral("GetPaperText"));
    return document_.Text();
}

void QBPrinterControl::SaveDocument(const QString &path)
{
    log_->call(QStringLiteral("SaveDocument"), {path});
    // Written beside the file and put in its place whole: a failed write
    // leaves the previous book as it was.
    const QByteArray bytes = document_.Text().toUtf8();
    QSaveFile f(path);
    // The steps run in this order and stop at the first failure. Only commit() replaces the
    // target; without it QSaveFile discards what was written.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        throw ReportError(QStringLiteral("不能保存文件：%1").arg(path));
}

void QBPrinterControl::SetBookFile(const QString &path)
{
    log_->set(QStringLiteral("BookFile"), path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("不能打开样式文件：%1").arg(path));
    SetPaperText(QString::fromUtf8(f.readAll()));
    // Set only after the text has loaded, so a bad file keeps the former name, although the log
    // already shows the attempt.
    bookFile_ = path;
    if (!papers_.isEmpty())
        SetPaper(papers_.first());
}

// The first paper becomes the current one; later ones do not change what is shown. The option is
// only logged.
QBPaperPtr QBPrinterControl::AddPaper(const QString &name, const QVariant &option)
{
    log_->call(QStringLiteral("AddPaper"), {name, option});
    auto paper = std::make_shared<QBPaper>(document_.addPaper(name), log_);
    papers_.append(paper);
    if (!current_)
        SetPaper(paper);
    startHistory();
    return paper;
}

// page_ goes back to 1 before refresh(), which draws by it. Null blanks the canvas. OnReportEnd is
// raised each time a paper with a bound report is set, also when it was current already.
void QBPrinterControl::SetPaper(const QBPaperPtr &paper)
{
    log_->set(QStringLiteral("Paper"), paper ? paper->PaperName() : QString());
    current_ = paper;
    page_ = 1;
    refresh();
    if (paper && paper->DataObject())
        emit OnReportEnd();
}

int QBPrinterControl::PageCount() const
{
    return current_ ? int(current_->pages().size()) : 0;
}

void QBPrinterControl::SetPage(int page)
{
    const int count = PageCount();
    // Pages outside the range are clamped: with 5 pages, 0 gives 1 and 9 gives 5. No pages is
    // handled apart, since qBound needs a maximum that is not below its minimum.
    page_ = count == 0 ? 1 : qBound(1, page, count);
    refresh();
}

void QBPrinterControl::SetZoomRatio(int percent)
{
    log_->set(QStringLiteral("ZoomRatio"), percent);
    canvas_->setZoom(percent);
    refresh();
}

int QBPrinterControl::ZoomRatio() const
{
    return canvas_->zoom();
}

void QBPrinterControl::SetLogDisplay(bool on)
{
    // Logged before the flag changes: switching on is not itself sent to OnLog, while switching
    // off is the last line sent.
    log_->set(QStringLiteral("LogDisplay"), on);
    logDisplay_ = on;
}

bool QBPrinterControl::IsHistoryStart() const
{
    return true;  // one report at a time: there is no browsing history
}

bool QBPrinterControl::IsHistoryEnd() const
{
    return true;
}

// The codes are tried in order: 30 to 33 turn pages and 34 to 37 switch papers in any mode; 13 to
// 23 arrange, then come the edit commands, and what is left is offered to the canvas as
// formatting, all three in design mode only. A code nobody takes has no effect beyond its log
// line.
void QBPrinterControl::ExecuteCommand(short code, const QVariant &value)
{
    log_->call(QStringLiteral("ExecuteCommand"), {int(code), value});
    if (code >= 30 && code <= 33) {
        // Targets may lie outside the range, as with code 31 on page 1, which asks for page 0;
        // SetPage clamps them.
        const int target[] = {1, page_ - 1, page_ + 1, PageCount()};
        SetPage(target[code - 30]);
        return;
    }
    if (code >= 34 && code <= 37 && !papers_.isEmpty()) {
        // Without a current paper, counting starts at the first one. With three papers and the
        // last current, code 36 asks for index 3 and is held at 2; SetPaper still runs, so the
        // view returns to page 1.
        const int at = current_ ? int(papers_.indexOf(current_)) : 0;
        const int target[] = {0, at - 1, at + 1, int(papers_.size()) - 1};
        SetPaper(papers_.at(qBound(0, target[code - 34], int(papers_.size()) - 1)));
        return;
    }
    if (Designable() && code >= 13 && code <= 23) {
        canvas_->arrangeSelection(code);  // the canvas reports the change
        return;
    }
    if (Designable() && runEditCommand(code))
        return;
    // Here the control repaints, reports and records by itself, unlike the arranging codes, where
    // the canvas's change signal does it.
    if (Designable() && canvas_->formatSelection(code, value)) {
        canvas_->update();
        reportSelection();
        recordChange();
        emit OnChange();
    }
}

void QBPrinterControl::SetDesignable(bool on)
{
    log_->set(QStringLiteral("Designable"), on);
    canvas_->setDesignable(on);
}

bool QBPrinterControl::Designable() const
{
    return canvas_->designable();
}

void QBPrinterControl::SetNoDelete(bool on)
{
    log_->set(QStringLiteral("NoDelete"), on);
    noDelete_ = on;
    canvas_->setNoDelete(on);
}

// Outside design mode, or with tool 0 or 1, the canvas is told not to insert, which also cancels a
// tool chosen before. The two texts and the option are only logged.
void QBPrinterControl::InsertObject(short tool, const QString &a, const QString &b, bool option)
{
    log_->call(QStringLiteral("InsertObject"), {int(tool), a, b, option});
    // Tools 0 and 1 select; every other tool places its kind of object at the next click.
    canvas_->armInsert(Designable() && tool >= 2, kindOfTool(tool));
}

// A batch list takes precedence over the current paper and needs none. If none of its templates
// yields a sheet this throws rather than printing the paper instead. The arguments are only
// logged.
void QBPrinterControl::PrintOut(const QVariant &f1, const QVariant &f2, const QVariant &f3, const QVariant &f4,
                                const QVariant &f5)
{
    log_->call(QStringLiteral("PrintOut"), {f1, f2, f3, f4, f5});
    // A batch list prints its reports, one job for all of them.
    if (!batchPrintFileList_.isEmpty()) {
        const auto batch = runReports(batchPrintFileList_);
        if (batch->pages.isEmpty())
            throw ReportError(QStringLiteral("没有要打印的页面"));
        printSheets(batch->pages);
        return;
    }
    if (!current_)
        throw ReportError(QStringLiteral("没有要打印的页面"));
    printSheets(current_->pages());
}

void QBPrinterControl::printSheets(const QList<PageContent> &pages)
{
    const PrintOutcome outcome = printPages(pages, current_ ? current_->PaperName() : QString());
    // Reached only when printPages returns, so a job that throws is not logged as printed.
    log_->add(QStringLiteral("printed %1 page(s)").arg(pages.size()));
    log_->add(outcome.text());
}

// Prints the current paper even when a batch list is set; the owner and the other arguments are
// only logged.
void QBPrinterControl::PrintWithDialog(qintptr owner, const QVariant &f1, const QVariant &f2, const QVariant &f3,
                                       const QVariant &f4, const QVariant &f5, const QVariant &f6)
{
    log_->call(QStringLiteral("PrintWithDialog"), {qint64(owner), f1, f2, f3, f4, f5, f6});
    if (!current_)
        throw ReportError(QStringLiteral("没有要打印的页面"));
    // the print dialog (or, without a printer, the PDF file) is printPages'
    printSheets(current_->pages());
}

void QBPrinterControl::setPageSetupHook(std::function<bool(QPageLayout &)> hook)
{
    g_pageSetupHook = std::move(hook);
}

void QBPrinterControl::PageSetup(qintptr owner)
{
    log_->call(QStringLiteral("PageSetup"), {qint64(owner)});
    if (!current_)
        return;
    const QSizeF size = paperSizeTwips(*current_->element());
    // 1440 twips make an inch of 25.4 mm, so 11906 twips come to about 210 mm.
    const double mmPerTwip = 25.4 / 1440.0;
    const QSizeF mm(size.width() * mmPerTwip, size.height() * mmPerTwip);
    // The margins a paper keeps (twips) beside its size; none when it has none.
    const auto sizeOf = current_->element()->child(QStringLiteral("QBPaper"));
    auto margin = [&](const char *key) {
        return sizeOf ? sizeOf->intAttribute(QLatin1String(key)) * mmPerTwip : 0.0;
    };
    // The paper's upright size, turned for a sheet wider than high.
    const QSizeF upright(qMin(mm.width(), mm.height()), qMax(mm.width(), mm.height()));
    // QPageLayout takes the upright size plus an orientation: a sheet of 297 x 210 mm goes in as
    // 210 x 297 Landscape, and fullRect() below gives 297 x 210 back. The fuzzy match lets sizes
    // that are slightly off through rounding still find their standard paper.
    QPageLayout layout(QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       mm.width() > mm.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(margin("LeftMargin"), margin("TopMargin"), margin("RightMargin"), margin("BottomMargin")),
                       QPageLayout::Millimeter);
    bool accepted = false;
    if (g_pageSetupHook) {
        accepted = g_pageSetupHook(layout);
    } else {
        QPrinter printer;
        // The dialog edits the printer's layout, so the layout is put in before and read back
        // after. On Cancel it is dropped below.
        printer.setPageLayout(layout);
        QPageSetupDialog dialog(&printer, this);
        accepted = dialog.exec() == QDialog::Accepted;
        layout = printer.pageLayout();
    }
    if (!accepted)
        return;
    const QSizeF chosen = layout.fullRect(QPageLayout::Millimeter).size();
    auto sizeElement = current_->element()->child(QStringLiteral("QBPaper"));
    // A paper that had no size element gets one, but only once the dialog was accepted.
    if (!sizeElement) {
        sizeElement = std::make_shared<XmlElement>();
        sizeElement->name = QStringLiteral("QBPaper");
        current_->element()->children.prepend(sizeElement);
    }
    // Width and Height are written in centimetres, so 210 mm becomes "21", while the margins below
    // are kept in twips.
    sizeElement->setAttribute(QStringLiteral("Width"), QString::number(chosen.width() / 10.0, 'g', 6));
    sizeElement->setAttribute(QStringLiteral("Height"), QString::number(chosen.height() / 10.0, 'g', 6));
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    const std::pair<const char *, double> kept[] = {{"TopMargin", margins.top()}, {"BottomMargin", margins.bottom()},
                                                    {"LeftMargin", margins.left()}, {"RightMargin", margins.right()}};
    // A margin of 0 is written only over an existing attribute: this lets the user clear a margin
    // without adding zeros to a paper that had none. 10 mm is stored as 567 twips.
    for (const auto &[key, value] : kept)
        if (value > 0 || sizeElement->hasAttribute(QLatin1String(key)))
            sizeElement->setAttribute(QLatin1String(key), QString::number(qRound(value / mmPerTwip)));
    refresh();
    // The canvas takes no part in this change, so the undo step and OnChange are raised here.
    recordChange();
    emit OnChange();
}

void QBPrinterControl::SetBounds(int x, int y, int width, int height)
{
    log_->call(QStringLiteral("SetBounds"), {x, y, width, height});
    setGeometry(x, y, width, height);
}

void QBPrinterControl::SetOption_BokBackGround(bool v)
{
    bokBackGround_ = v;
    log_->set(QStringLiteral("Option_BokBackGround"), v);
    refresh();
}

// Setting the same state again is logged but raises no signal. The control itself only hides or
// shows its toolbar; the rest of the show is up to whoever handles OnExhibit.
void QBPrinterControl::SetExhibit(bool on)
{
    log_->set(QStringLiteral("Exhibit"), on);
    if (exhibit_ == on)
        return;
    exhibit_ = on;
    toolbar_->setVisible(!on);
    emit OnExhibit(on);
}

void QBPrinterControl::requestClose()
{
    log_->add(QStringLiteral("close command"));
    emit OnClose();
}

void QBPrinterControl::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // During the slide show Esc only ends the show; it takes a second press to ask for
        // closing.
        if (exhibit_)
            SetExhibit(false);
        else
            requestClose();
        return;
    case Qt::Key_PageDown:
        ExecuteCommand(32);
        return;
    case Qt::Key_PageUp:
        ExecuteCommand(31);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Brings label and canvas in line with current_, page_ and the display options; call it after
// changing any of them. It raises no signal of its own and records no undo step.
void QBPrinterControl::refresh()
{
    const int count = PageCount();
    pageLabel_->setText(count ? QStringLiteral("第 %1/%2 页").arg(page_).arg(count) : QString());
    if (!current_) {
        canvas_->clearSheet();
        return;
    }
    const QList<PageContent> pages = current_->pages();
    // Frames of the objects help to read a style laid over a pre-printed form;
    // a report shows them only when grid lines are asked for.
    canvas_->setGuides(current_->DataObject() ? rptGridLine_ : bokBackGround_);
    canvas_->setReportLook(current_->DataObject() && rptBackGround_, current_->DataObject() && rptGridLine3D_);
    if (current_->DataObject()) {
        // A report sheet is shown, never edited.
        auto holder = std::make_shared<XmlElement>();
        holder->name = QStringLiteral("Sheet");
        if (!pages.isEmpty())
            holder->children = pages.at(qBound(0, page_ - 1, int(pages.size()) - 1)).objects;
        // A report without sheets still shows an empty sheet of the paper's own size.
        const QSizeF size = pages.isEmpty() ? paperSizeTwips(*current_->element()) : pages.first().size;
        canvas_->setSheet(size, {CanvasRegion{QString(), 0, size.height(), holder}});
    } else {
        const QSizeF size = paperSizeTwips(*current_->element());
        // The paper's own element is passed, not a copy, so what the user moves on the canvas is
        // changed in the document.
        canvas_->setSheet(size, {CanvasRegion{QString(), 0, size.height(), current_->element()}});
    }
}

// Tells the host which format buttons to enable and what they show. With nothing selected the
// enabling signals still go out, so buttons get switched off, but font and alignment are not
// reported.
void QBPrinterControl::reportSelection()
{
    const auto o = canvas_->selected();
    // Arranging needs a second object to go by, even spacing a third.
    emit OnFormatComate(canvas_->selection().size() >= 2);
    emit OnFormatAverage(canvas_->selection().size() >= 3);
    reportClipboard();
    if (!o)
        return;
    auto on = [&](const char *key) { return o->attribute(QString::fromLatin1(key)) == QLatin1String("1"); };
    emit OnFormatFont(o->attribute(QStringLiteral("FontName")), o->attribute(QStringLiteral("FontSize")), on("FontBold"),
                      on("FontItalic"), on("FontUnderline"), on("FontStrikeout"));
    // One number holds both alignments: the low four bits horizontal, the next four vertical. 0x84
    // is reported as 0x04 and 0x80; the vertical part is not shifted down.
    const int align = o->intAttribute(QStringLiteral("Align"), kDefaultAlign);
    emit OnFormatAlign(short(align & 0x0f), short(align & 0xf0));
}
