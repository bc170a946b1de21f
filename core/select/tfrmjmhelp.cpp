/*
 * Shows a short help text beside a hovered field. ShowFieldHelpFor filters the hovers, creates the
 * pop-up if needed, places it and hands the Tag to ShowHelp, which looks it up in the table loaded
 * once by the constructor.
 */
#include "tfrmjmhelp.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "ui_tfrmjmhelp.h"

Tfrmjmhelp *frmjmhelp = nullptr;

Tfrmjmhelp::Tfrmjmhelp(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmjmhelp), tmr1_(new QTimer(this))
{
    ui->setupUi(this);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    tmr1_->setInterval(2500);
    connect(tmr1_, &QTimer::timeout, this, &QWidget::hide);
    table_ = ParseHelpLines(LoadHelpLines());
    hide();
}

Tfrmjmhelp::~Tfrmjmhelp()
{
    if (frmjmhelp == this)
        frmjmhelp = nullptr;
    delete ui;
}

QString Tfrmjmhelp::ShownText() const
{
    return isVisible() ? ui->lbl1->text() : QString();
}

void Tfrmjmhelp::ShowHelp()
{
    // Both ends count: 1000 and 2000 are looked up, 999 and 2001 give no text.
    const QString text = HelpNumber < 1000 || HelpNumber > 2000 ? QString() : table_.value(HelpNumber).Text;
    if (text.isEmpty()) {
        hide();
        return;
    }
    ui->lbl1->setText(BreakHelpText(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    ui->lbl1->adjustSize();
    ui->lbl1->move(0, 0);
    resize(ui->lbl1->size());
    ui->shp1->setGeometry(rect());
    show();
    raise();
    // Starting a running timer begins its 2.5 seconds anew, so a new text gets the full time.
    tmr1_->start();
}

void ShowFieldHelpFor(QWidget *form, QWidget *hovered, QWidget *&last)
{
    if (hovered == last)
        return;
    // Stored even when null, so leaving a field and coming back to it shows its help again.
    last = hovered;
    if (!hovered)
        return;
    const bool kind = qobject_cast<QLineEdit *>(hovered) || qobject_cast<QComboBox *>(hovered)
        || qobject_cast<QAbstractButton *>(hovered);
    const int tag = hovered->property("Tag").toInt();
    if (!kind || tag == 0)
        return;
    if (!frmjmhelp)
        frmjmhelp = new Tfrmjmhelp(form);
    int top = 0;
    int left = 0;
    CalcHintPos(hovered, top, left);
    frmjmhelp->move(left, top);
    frmjmhelp->HelpNumber = tag;
    frmjmhelp->ShowHelp();
}
