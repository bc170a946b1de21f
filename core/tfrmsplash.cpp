/*
 * Shows start-up progress in a frameless window whose picture is painted at run time from
 * App.Title and App.Version. The constructor wires the form's widgets, starts the timer, centres
 * the window and runs FormCreate, which leaves a marker file on disk. Closing runs FormClose,
 * after which the window deletes itself.
 */
#include "tfrmsplash.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "globals.h"
#include "ui_tfrmsplash.h"

TfrmSplash *frmSplash = nullptr;

namespace {

// The splash picture: the product's title on a plain background.
QPixmap splashPicture(const QSize &size)
{
    QPixmap picture(size);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(24, 86, 160));
    g.setColorAt(1, QColor(12, 44, 96));
    p.fillRect(picture.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    // With a height of 300 the title is centred in the top 225 pixels and the version below in the
    // bottom 225, so they sit about 37 pixels above and below the middle.
    p.drawText(picture.rect().adjusted(0, 0, 0, -size.height() / 4), Qt::AlignCenter, App.Title);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(picture.rect().adjusted(0, size.height() / 4, 0, 0), Qt::AlignCenter,
               QStringLiteral("版本 ") + App.Version);
    return picture;
}

}  // namespace

TfrmSplash::TfrmSplash(QWidget *parent) : QWidget(parent), ui(new Ui::TfrmSplash)
{
    ui->setupUi(this);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    imgClient = ui->imgClient;
    lbl1 = ui->lbl1;
    mmo1 = ui->mmo1;
    mmo1->hide();
    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(500);
    tmr1->start();
    imgClient->setPixmap(splashPicture(imgClient->size()));
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormCreate();
}

TfrmSplash::~TfrmSplash()
{
    if (frmSplash == this)
        frmSplash = nullptr;
    delete ui;
}

QString TfrmSplash::MarkerFile()
{
    return ProgramDir + QStringLiteral("tavimo.log");
}

void TfrmSplash::FormCreate()
{
    QFile marker(MarkerFile());
    // An existing marker is not opened, because WriteOnly would truncate it.
    if (!marker.exists() && marker.open(QIODevice::WriteOnly))
        marker.close();
}

void TfrmSplash::ShowStatus(const QString &text)
{
    lbl1->setText(text);
    lbl1->repaint();
    // Lets pending paint events through during a long start-up step, while clicks and keys stay
    // queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSplash::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmSplash::FormClose()
{
    tmr1->stop();
    // Cleared already here because deletion on close is deferred, so the global does not point at
    // a closed window meanwhile.
    if (frmSplash == this)
        frmSplash = nullptr;
}
