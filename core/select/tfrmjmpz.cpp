#include "tfrmjmpz.h"

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "pagesettings.h"
#include "ui_tfrmjmpz.h"

Tfrmjmpz *frmjmpz = nullptr;

Tfrmjmpz::Tfrmjmpz(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmjmpz)
{
    ui->setupUi(this);
    // The desktop offers no named input methods to choose between; the empty
    // item means none, and a stored name is kept as an item of its own.
    ui->ComboBox1->addItem(QString());
    ui->ComboBox1->setCurrentIndex(0);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmjmpz::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tfrmjmpz::Button2Click);
}

Tfrmjmpz::~Tfrmjmpz()
{
    if (frmjmpz == this)
        frmjmpz = nullptr;
    delete ui;
}

void Tfrmjmpz::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfrmjmpz::FormShow()
{
    if (PageId == 0)
        return;
    InputMethod.clear();
    QuitSave = false;
    try {
        const TPageSettings s = ReadPageSettings(DM->mysqlsrvrSelect, PageId, OperatorId);
        InputMethod = s.InputMethod;
        QuitSave = s.QuitSave;
    } catch (const DbError &e) {
        ShowError(e.Message());
    }
    int index = ui->ComboBox1->findText(InputMethod);
    if (index < 0) {
        ui->ComboBox1->addItem(InputMethod);
        index = ui->ComboBox1->count() - 1;
    }
    ui->ComboBox1->setCurrentIndex(index);
    ui->CheckBox1->setChecked(QuitSave);
}

void Tfrmjmpz::Button1Click()
{
    InputMethod = ui->ComboBox1->currentText();
    QuitSave = ui->CheckBox1->isChecked();
    // Without a page number there is no row to keep the choice in; it holds
    // for this use of the dialog only.
    if (PageId != 0) {
        try {
            SavePageOptions(DM->mysqlsrvrSelect, PageId, OperatorId, InputMethod, QuitSave);
        } catch (const DbError &e) {
            ShowError(e.Message());
            return;
        }
    }
    accept();
}

void Tfrmjmpz::Button2Click()
{
    try {
        ClearPageSettings(DM->mysqlsrvrSelect, PageId, OperatorId);
    } catch (const DbError &e) {
        ShowError(e.Message());
        return;
    }
    ShowInfo(QStringLiteral("清除该页面的格式！"));
}
