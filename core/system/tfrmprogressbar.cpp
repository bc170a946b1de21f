/*
 * Exports a grid to an .xlsx workbook, either to a chosen path or to a temporary file that is
 * opened at once. The caller fills Para and Grid before showing the window; the click handler
 * settles the target and then calls Export. An empty Para.FilePath tells Export to use the
 * temporary file.
 */
#include "tfrmprogressbar.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTemporaryFile>

#include "messages.h"
#include "services.h"
#include "ui_tfrmprogressbar.h"

TFrmProgressBar *FrmProgressBar = nullptr;

TFrmProgressBar::TFrmProgressBar(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmProgressBar)
{
    ui->setupUi(this);
    // a single border with the system menu only
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(338, 111);
    setAttribute(Qt::WA_DeleteOnClose);
    edtpath = ui->edtpath;
    SpeedButton1 = ui->SpeedButton1;
    ProgressBar1 = ui->ProgressBar1;
    btnToExcel = ui->btnToExcel;
    btnquit = ui->btnquit;
    CheckBox1 = ui->CheckBox1;
    btnCanle = ui->btnCanle;
    // A resting state only; Export sets the range again from the size of the grid.
    ProgressBar1->setRange(1, 100);
    ProgressBar1->setValue(1);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmProgressBar::SpeedButton1Click);
    connect(btnToExcel, &QPushButton::clicked, this, &TFrmProgressBar::btnToExcelClick);
    connect(btnquit, &QPushButton::clicked, this, &TFrmProgressBar::btnquitClick);
}

TFrmProgressBar::~TFrmProgressBar()
{
    if (FrmProgressBar == this)
        FrmProgressBar = nullptr;
    delete ui;
}

void TFrmProgressBar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps a path the user has typed since.
    if (!event->spontaneous())
        FormShow();
}

void TFrmProgressBar::FormShow()
{
    if (!Para.FilePath.isEmpty())
        edtpath->setText(Para.FilePath);
}

void TFrmProgressBar::SpeedButton1Click()
{
    const QString name = ChooseSaveFile(this, windowTitle(), edtpath->text(), ExcelExportFilter, ExcelExportSuffix);
    if (!name.isEmpty())
        edtpath->setText(name);
}

void TFrmProgressBar::btnToExcelClick()
{
    if (!CheckBox1->isChecked() && edtpath->text().isEmpty()) {
        ShowInfo(QStringLiteral("请选择导出的文件存放路径！"));
        return;
    }
    if (CheckBox1->isChecked()) {
        // Clearing the path selects the temporary workbook even when the edit holds a name.
        Para.FilePath.clear();
    } else {
        Para.FilePath = edtpath->text();
        // The old file is replaced only once the new workbook is complete.
        if (QFile::exists(Para.FilePath) && !ConfirmYesNo(QStringLiteral("该文件已经存在，是否覆盖！")))
            return;
    }
    // Nothing is said here on false: Export has shown its own error, or the grid was unusable and
    // it ends silently.
    if (Export())
        ShowInfo(QStringLiteral("导出成功！"));
}

void TFrmProgressBar::btnquitClick()
{
    close();
}

bool TFrmProgressBar::Export()
{
    XlsxGridExport grid;
    if (!GridToXlsxExport(Grid, Para, grid))
        return false;
    ProgressBar1->setRange(0, XlsxGridProgressMaximum(grid));
    grid.progress = [this](int position) { ProgressBar1->setValue(position); };

    QString path = Para.FilePath;
    if (path.isEmpty()) {
        // Kept after the export: the spreadsheet program reads it after we return.
        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("tavimo-export-XXXXXX.xlsx")));
        file.setAutoRemove(false);
        // Opening creates the file and replaces the XXXXXX with a unique part, so the real name is
        // known only afterwards.
        if (!file.open()) {
            ShowError(file.errorString());
            return false;
        }
        // The file object closes at the end of this block, but the file stays on disk and holds
        // the name until the workbook is written.
        path = file.fileName();
    }
    QString error;
    if (!WriteXlsxGrid(path, grid, &error)) {
        // A failed temporary file is removed here, while a path chosen by the user is left alone.
        if (Para.FilePath.isEmpty())
            QFile::remove(path);
        ShowError(error);
        return false;
    }
    // Only a temporary workbook is opened. If that fails, the result is false although the file
    // was written, so no success message follows.
    if (Para.FilePath.isEmpty() && !OpenDocument(path)) {
        ShowError(QStringLiteral("无法打开Xls文件，请确认已经安装EXCEL！"));
        return false;
    }
    return true;
}
