#include "tfrmjdt.h"

#include <QCoreApplication>
#include <QPointer>

#include "ui_tfrmjdt.h"

Tfrmjdt *frmjdt = nullptr;

TJDTXS::TJDTXS(Tfrmjdt *window) : window_(window) {}

void TJDTXS::run()
{
    while (!stop_) {
        QThread::msleep(10);
        if (stop_)
            break;
        if (!QMetaObject::invokeMethod(window_, "Tick", Qt::BlockingQueuedConnection))
            break;
    }
}

Tfrmjdt::Tfrmjdt(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmjdt)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // No close box until the work seems to stand still.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(330, 108);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::close);
}

Tfrmjdt::~Tfrmjdt()
{
    stopTicker();
    if (frmjdt == this)
        frmjdt = nullptr;
    delete ui;
}

void Tfrmjdt::SetMax(int n)
{
    ui->ProgressBar1->setMaximum(n);
}

void Tfrmjdt::SetMin(int n)
{
    ui->ProgressBar1->setMinimum(n);
}

void Tfrmjdt::StartProgress()
{
    if (!ticker_) {
        ticker_ = new TJDTXS(this);
        ticker_->start();
    }
    show();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
}

void Tfrmjdt::Tick()
{
    if (ui->Label1->text() != LabelText)
        ui->Label1->setText(LabelText);
    const int position = GetPosition ? GetPosition() : 0;
    ui->ProgressBar1->setValue(position);
    if (position == last_) {
        ++idle_;
    } else {
        last_ = position;
        idle_ = 0;
    }
    if (idle_ > 30 && !HasCloseBox()) {
        setWindowFlag(Qt::WindowCloseButtonHint, true);
        show();
    }
    // Messages are served by the loop that runs this tick; processing them
    // here could close the window under its own tick.
}

bool Tfrmjdt::HasCloseBox() const
{
    return windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

QString Tfrmjdt::LabelShown() const
{
    return ui->Label1->text();
}

int Tfrmjdt::BarPosition() const
{
    return ui->ProgressBar1->value();
}

void Tfrmjdt::stopTicker()
{
    if (!ticker_)
        return;
    ticker_->RequestStop();
    // The ticker may be waiting for its tick on this thread: keep serving it.
    while (!ticker_->wait(5))
        QCoreApplication::processEvents();
    delete ticker_;
    ticker_ = nullptr;
}

void Tfrmjdt::done(int r)
{
    stopTicker();
    QDialog::done(r);
}

void Tfrmjdt::StopProgress()
{
    stopTicker();
    close();
}
