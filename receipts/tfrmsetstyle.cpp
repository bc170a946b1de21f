/*
 * Edits one print style and moves it between the database row, the printer control and ".bok"
 * files. Showing the dialog loads StyleText into the control; saving reads the control back,
 * checks that the text fits the column and updates the row. Import checks a file and stores it
 * before displaying it, while export writes StyleText. StyleText changes only after a successful
 * store, so it can lag behind the design on screen. The row's code comes from DM->mysqlqryh1,
 * which must stay open on that row while the editor is in use.
 */
#include "tfrmsetstyle.h"

#include "ui_tfrmsetstyle.h"

#include <QFile>
#include <QFileDialog>
#include <QShowEvent>

#include "adminsql.h"
#include "datamodule.h"
#include "gbk.h"
#include "messages.h"
#include "tfrmpreview.h"

TfrmSetStyle *frmSetStyle = nullptr;

namespace {

const QString kBookFilter = QStringLiteral("样式文件(*.bok);;所有文件(*.*)");

}  // namespace

// ---- style texts and ".bok" files

QString StyleTextStoreProblem(const QString &text)
{
    QString bad;
    const std::optional<QByteArray> bytes = gbk::encode(text, &bad);
    if (!bytes)
        return QStringLiteral("样式内容含有不能保存的字符“%1”。").arg(bad);
    // The limit counts GBK bytes, not characters. At two bytes each, 32767 Chinese characters take
    // 65534 bytes and fit; one more makes 65536 and is refused.
    if (bytes->size() > kMaxStyleTextBytes)
        return QStringLiteral("样式内容太长（%1 字节），打印样式最多可保存 %2 字节。")
            .arg(bytes->size())
            .arg(kMaxStyleTextBytes);
    return QString();
}

// Accepts LF and CRLF alike: "a\r\nb\n" splits into "a\r", "b" and "", and comes out as "a\r\nb".
// Only one empty last line is dropped, so blank lines at the end of a style survive.
QString BookFileToStyleText(const QByteArray &content)
{
    QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // The break that ends the last line opens no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray StyleTextToBookFile(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    QString out = text;
    // Existing CRLF pairs are reduced to LF first; replacing LF directly would turn them into CR
    // CR LF. The break added at the end is the one BookFileToStyleText drops, so an exported text
    // reads back the same.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return (out + QStringLiteral("\r\n")).toUtf8();
}

QString StyleTextLoadProblem(const QString &text)
{
    // A throwaway document does the parsing, so a bad text is found before the control on screen
    // is touched.
    QBDocument document;
    try {
        document.Load(text);
    } catch (const ReportError &e) {
        return e.Message();
    }
    if (document.papers().isEmpty())
        return QStringLiteral("没有任何样式页面");
    return QString();
}

bool SaveStyleText(TMySQLQuery &query, const QString &code, const QString &text)
{
    // "set names gbk" tells the server how the text's bytes are encoded and must come before the
    // update. It stays in force for the connection's session.
    return ExecBound(query, QStringLiteral("set names gbk;update BM_DYSY set DYSYNR=:DYSYNR where DYSYBM=:DYSYBM"),
                     {{QStringLiteral("DYSYNR"), text}, {QStringLiteral("DYSYBM"), code}});
}

// ---- the editor

TfrmSetStyle::TfrmSetStyle(QWidget *parent) : QDialog(parent)
{
    ui = new Ui::TfrmSetStyle;
    ui->setupUi(this);
    QBPrinter1 = ui->QBPrinter1;
    ChooseOpenFile = [this](const QString &filter) {
        QString selected;
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter, &selected);
    };
    ChooseSaveFile = [this](const QString &filter) {
        // A dialog object is used because the static save call has no default suffix; with it, a
        // name typed as "style" becomes "style.bok".
        QFileDialog dialog(this, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("bok"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    connect(ui->Button1, &QPushButton::clicked, this, &TfrmSetStyle::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmSetStyle::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TfrmSetStyle::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TfrmSetStyle::Button4Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TfrmSetStyle::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TfrmSetStyle::Button7Click);
}

TfrmSetStyle::~TfrmSetStyle()
{
    delete ui;
    if (frmSetStyle == this)
        frmSetStyle = nullptr;
}

void TfrmSetStyle::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window brought back by the window manager is not shown anew.
    if (event->spontaneous())
        return;
    // Centres the editor on the parent's window. With that centre at (800, 450) and an editor of
    // 600 by 400, whose own centre is (299, 199), the top left corner goes to (501, 251).
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    // Reloads the control from StyleText, so running it again on a mere restore would discard
    // unsaved changes.
    FormShow();
}

void TfrmSetStyle::FormShow()
{
    QBPrinter1->SetNoDelete(true);
    QBPrinter1->SetDesignable(true);
    // A style without text gets one blank paper, so there is something to design on.
    if (StyleText.isEmpty()) {
        QBPrinter1->SetPaper(QBPrinter1->AddPaper(QStringLiteral("first page")));
        return;
    }
    try {
        loadControl();
    } catch (const ReportError &e) {
        // A stored text the control cannot read: shown empty, kept in the row.
        ShowError(e.Message());
    }
}

void TfrmSetStyle::loadControl()
{
    // Throws ReportError on a text the control cannot read; FormShow catches it, and Button6Click
    // checks the text beforehand.
    QBPrinter1->PaperList().RemoveAll();
    QBPrinter1->SetPaperText(StyleText);
    if (QBPrinter1->PaperList().Count() > 0)
        QBPrinter1->SetPaper(QBPrinter1->PaperList().Item(0));
}

std::optional<QString> TfrmSetStyle::storedStyleCode()
{
    TMySQLQuery &row = DM->mysqlqryh1;
    // The tests run in this order so that a field is read only from an open, non-empty result that
    // has the column.
    const QString code = row.Active() && !row.IsEmpty() && row.HasField(QStringLiteral("DYSYBM"))
                             ? row.FieldByName(QStringLiteral("DYSYBM")).AsString().trimmed()
                             : QString();
    if (code.isEmpty()) {
        ShowInfo(QStringLiteral("该打印样式还没有保存，请先在列表中保存后再编辑样式。"));
        return std::nullopt;
    }
    return code;
}

void TfrmSetStyle::Button1Click()
{
    const QString text = QBPrinter1->GetPaperText();
    if (text.isEmpty())
        return;
    const std::optional<QString> code = storedStyleCode();
    if (!code)
        return;
    const QString problem = StyleTextStoreProblem(text);
    if (!problem.isEmpty()) {
        ShowError(problem + QStringLiteral("未保存。"));
        return;
    }
    // The update goes through mysqlqryh3, which leaves the style row open in mysqlqryh1 for the
    // next save.
    if (SaveStyleText(DM->mysqlqryh3, *code, text))
        StyleText = text;
}

void TfrmSetStyle::Button2Click()
{
    reject();
}

void TfrmSetStyle::Button3Click()
{
    QBPrinter1->PageSetup(qintptr(winId()));
}

void TfrmSetStyle::Button4Click()
{
    try {
        // Prints the design as it stands in the control, unsaved changes included. With no items
        // to fill in, the sample texts are kept, or the test page would show little but the fixed
        // texts.
        PrintStyleDirect(QBPrinter1->GetPaperText(), {}, true);
    } catch (const ReportError &e) {
        ShowError(e.Message());
    }
}

void TfrmSetStyle::Button6Click()
{
    const QString path = ChooseOpenFile(kBookFilter);
    if (path.isEmpty())
        return;
    const std::optional<QString> code = storedStyleCode();
    if (!code)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("不能打开样式文件：%1").arg(path));
        return;
    }
    const QString text = BookFileToStyleText(file.readAll());
    QString problem = StyleTextLoadProblem(text);
    if (!problem.isEmpty()) {
        ShowError(QStringLiteral("文件%1不是打印样式：%2").arg(path, problem));
        return;
    }
    // A text the control accepts can still be too long or hold characters outside GBK, so both
    // checks are needed before the row is overwritten.
    problem = StyleTextStoreProblem(text);
    if (!problem.isEmpty()) {
        ShowError(QStringLiteral("文件%1不能导入：%2").arg(path, problem));
        return;
    }
    // The import is stored at once, before any save.
    if (!SaveStyleText(DM->mysqlqryh3, *code, text))
        return;
    // From here the import replaces the design on screen, including changes not yet saved.
    StyleText = text;
    loadControl();
    raise();
    activateWindow();
}

void TfrmSetStyle::Button7Click()
{
    const QString path = ChooseSaveFile(kBookFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    // Writes the text last loaded, imported or saved, so changes made since then are not in the
    // file. Opening with Truncate empties an existing file first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(StyleTextToBookFile(StyleText)) < 0) {
        ShowError(QStringLiteral("不能保存文件：%1").arg(path));
        return;
    }
}
