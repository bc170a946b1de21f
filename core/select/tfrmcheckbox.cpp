/*
 * Turns the choice between two radio buttons into the dialog result; closing the dialog then
 * deletes it.
 */
#include "tfrmcheckbox.h"

#include "ui_tfrmcheckbox.h"

Tfrmcheckbox *frmcheckbox = nullptr;

Tfrmcheckbox::Tfrmcheckbox(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmcheckbox)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btn1, &QPushButton::clicked, this, &Tfrmcheckbox::btn1Click);
}

Tfrmcheckbox::~Tfrmcheckbox()
{
    // frmcheckbox may already point to another instance, which must stay reachable.
    if (frmcheckbox == this)
        frmcheckbox = nullptr;
    delete ui;
}

void Tfrmcheckbox::ChoosePerson(bool person)
{
    (person ? ui->rb1 : ui->rb2)->setChecked(true);
}

void Tfrmcheckbox::btn1Click()
{
    done(ui->rb1->isChecked() ? QDialog::Accepted : QDialog::Rejected);
}
