/*
 * Connects the person register's window to a PersonEditor, which does the adding, saving,
 * choosing, key handling and the decision whether the window may close. The window itself handles
 * the export, the mark for another upload and the opening of the import dialog. Button clicks and
 * filtered key presses go to the editor, and the mark for upload reads the current certificate
 * type and number back from it. The export runs in two steps, choosing a name and then writing, so
 * that the second can be called without a dialog.
 */
#include "tfrmzrrdj.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include "biffwriter.h"
#include "datamodule.h"
#include "ds2excel.h"
#include "formopeners.h"
#include "gridcells.h"
#include "messages.h"
#include "personeditor.h"
#include "publicfunctions.h"
#include "ui_tfrmzrrdj.h"

Tfrmzrrdj *Frmzrrdj = nullptr;

namespace {
// The columns of the export grid: title and field.
const QList<TDS2ExcelColumn> kExportColumns = {
    {QStringLiteral("证件类型"), QStringLiteral("ZJLX")},   {QStringLiteral("证件号"), QStringLiteral("ZJH")},
    {QStringLiteral("姓名"), QStringLiteral("XM")},         {QStringLiteral("性别"), QStringLiteral("XBXS")},
    {QStringLiteral("家庭地址"), QStringLiteral("JTDZ")},   {QStringLiteral("手机号码"), QStringLiteral("SJHM")},
    {QStringLiteral("单位电话号码"), QStringLiteral("DWDHHM")}, {QStringLiteral("国籍"), QStringLiteral("GJ")},
    {QStringLiteral("文化程度"), QStringLiteral("WHCD")},   {QStringLiteral("家庭电话"), QStringLiteral("JTDH")},
    {QStringLiteral("出生日期"), QStringLiteral("CSRQ")},
};
}  // namespace

Tfrmzrrdj::Tfrmzrrdj(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmzrrdj)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    editor_ = new PersonEditor(this, PersonEditor::Kind::Register);
    connect(ui->btnadd, &QPushButton::clicked, this, &Tfrmzrrdj::btnaddClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmzrrdj::btnsaveClick);
    connect(ui->btncancel, &QPushButton::clicked, this, &Tfrmzrrdj::btncancelClick);
    connect(ui->btnquit, &QPushButton::clicked, this, &Tfrmzrrdj::btnquitClick);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmzrrdj::Button1Click);
    connect(ui->btndc, &QPushButton::clicked, this, &Tfrmzrrdj::btndcClick);
    connect(ui->btn1, &QPushButton::clicked, this, &Tfrmzrrdj::btn1Click);
    connect(ui->btn6, &QPushButton::clicked, this, &Tfrmzrrdj::btn6Click);
    // Key presses are watched on the input fields alone; buttons and grids keep their normal key
    // handling.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            w->installEventFilter(this);
    ChooseExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QStringLiteral("*.xls"),
                                            QStringLiteral("Excel 文件(*.xls)"));
    };
}

Tfrmzrrdj::~Tfrmzrrdj()
{
    // Cleared only when it points to this instance, so that the global never dangles and another
    // instance is not forgotten.
    if (Frmzrrdj == this)
        Frmzrrdj = nullptr;
    delete ui;
}

QWidget *Tfrmzrrdj::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void Tfrmzrrdj::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The editor is prepared on the first show only; a later show event, as after minimising, must
    // not reset a person being edited.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrmzrrdj::FormShow()
{
    editor_->FormShow();
}

void Tfrmzrrdj::btnaddClick()
{
    editor_->AddClicked();
}

void Tfrmzrrdj::btncancelClick()
{
    editor_->CancelClicked();
}

void Tfrmzrrdj::btnsaveClick()
{
    editor_->Save();
}

void Tfrmzrrdj::btnquitClick()
{
    close();
}

void Tfrmzrrdj::btn6Click()
{
    editor_->ChooseClicked();
}

void Tfrmzrrdj::edtzjhExit()
{
    editor_->IdNoExit();
}

void Tfrmzrrdj::Button1Click()
{
    // The import dialog is looked up by class name in the opener registry, so this form does not
    // depend on its header. Without an entry the user is told that the function is not available.
    const FormOpener *opener = FindFormOpener(QStringLiteral("Tfrmnewdr"));
    if (!opener) {
        ShowInfo(FormNotAvailableText(QStringLiteral("Tfrmnewdr"), QStringLiteral("导入")));
        return;
    }
    // An instance that already exists is left as it is, and no second one is created.
    if (opener->instance())
        return;
    if (auto *dialog = qobject_cast<QDialog *>(opener->create(this)))
        dialog->exec();
}

void Tfrmzrrdj::btndcClick()
{
    // An unset std::function would throw when called, so it is treated like a cancelled dialog: no
    // name, no export.
    const QString fileName = ChooseExportFile ? ChooseExportFile() : QString();
    if (fileName.isEmpty())
        return;
    ExportPersons(fileName);
}

void Tfrmzrrdj::ExportPersons(const QString &fileName)
{
    // The comparison ignores case and needs the full ending: "LIST.XLS" passes, while "list.xlsx"
    // and a name without extension are refused before the database is touched.
    if (!fileName.toLower().endsWith(QStringLiteral(".xls"))) {
        ui::showMessage({QStringLiteral("提示"), QStringLiteral("错误的文件名或文件类型！"), ui::Icon::Warning,
                         ui::Buttons::Ok});
        return;
    }
    TMySQLQuery query(&DM->mysqlsrvrTotal);
    // Qt stacks override cursors, so each way out below must restore exactly once. The error paths
    // do so before their message, or the box would appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        OpenPersonExportList(query);
        QStringList captions, columns;
        // Titles and field names are split in the same order, so the grid on the form and the
        // written file show the same columns.
        for (const TDS2ExcelColumn &c : kExportColumns) {
            captions << c.Title;
            columns << c.FieldName;
        }
        FillGrid(ui->DBGridEh1, query, captions, columns, {});
        TDS2Excel writer(&query, kExportColumns);
        writer.SaveToFile(fileName, true);
    } catch (const DbError &) {
        QApplication::restoreOverrideCursor();
        ShowInfo(QStringLiteral("导出错误！"));
        return;
    } catch (const biff::BiffError &) {
        QApplication::restoreOverrideCursor();
        ShowInfo(QStringLiteral("导出错误！"));
        return;
    }
    QApplication::restoreOverrideCursor();
}

void Tfrmzrrdj::btn1Click()
{
    // Type and number together identify the person, so both must be there before anything is
    // marked.
    if (editor_->CurrentIdType.isEmpty() || editor_->CurrentIdNo.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择需要重新上传的自然人信息，再重试！"));
        return;
    }
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    try {
        MarkPersonForUpload(query, editor_->CurrentIdType, editor_->CurrentIdNo);
    } catch (const DbError &e) {
        ShowInfo(SqlErrorText(e));
        return;
    }
    ShowInfo(QStringLiteral("设置重新上传成功，将在数据上传时进行上传！"));
}

void Tfrmzrrdj::closeEvent(QCloseEvent *e)
{
    // Ignoring the event keeps the window open and, as it deletes itself only on a real close,
    // alive with its unsaved input.
    if (!editor_->CloseQuery()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

bool Tfrmzrrdj::eventFilter(QObject *watched, QEvent *event)
{
    // A key the editor has handled is consumed here; everything else goes on to the field as
    // usual.
    if (event->type() == QEvent::KeyPress && editor_->HandleKey(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}
