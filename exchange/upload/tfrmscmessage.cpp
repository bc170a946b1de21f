/*
 * Shows progress lines in a floating window and saves them to a text file on request. The factory
 * makes the window and records it in frmscmessage, and callers then append, clear or raise it
 * through the ExchangeMessageWindow interface. Closing deletes it, and the destructor reports the
 * loss and clears the global.
 */
#include "tfrmscmessage.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

#include "messages.h"
#include "ui_tfrmscmessage.h"

Tfrmscmessage *frmscmessage = nullptr;

Tfrmscmessage::Tfrmscmessage(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmscmessage)
{
    ui->setupUi(this);
    Memo1 = ui->Memo1;
    btnSave = ui->btnSave;
    btnClose = ui->btnClose;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    ChooseSaveFile = [this](const QString &filter) {
        return QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    };
    connect(btnSave, &QPushButton::clicked, this, &Tfrmscmessage::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &Tfrmscmessage::btnCloseClick);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tfrmscmessage::~Tfrmscmessage()
{
    // Reported from the destructor so that it happens whichever way the window ends: its button,
    // CloseWindow or a direct delete.
    ExchangeMessageWindowClosed(this);
    if (frmscmessage == this)
        frmscmessage = nullptr;
    delete ui;
}

void Tfrmscmessage::btnSaveClick()
{
    const QString path = ChooseSaveFile(QStringLiteral("*.txt (*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        ShowError(file.errorString());
        return;
    }
    QTextStream out(&file);
    out << Memo1->toPlainText() << '\n';
}

void Tfrmscmessage::btnCloseClick() { close(); }

void Tfrmscmessage::ShowOnTop()
{
    show();
    raise();
}

void Tfrmscmessage::AddLine(const QString &text)
{
    Memo1->appendPlainText(text);
    // Draws at once instead of waiting for the event loop, so lines appear while a long step still
    // occupies the GUI thread.
    Memo1->repaint();
}

void Tfrmscmessage::ClearLines()
{
    Memo1->clear();
    Memo1->repaint();
}

void Tfrmscmessage::CloseWindow() { close(); }

ExchangeMessageWindow *CreateExchangeMessageWindow()
{
    frmscmessage = new Tfrmscmessage();
    return frmscmessage;
}
