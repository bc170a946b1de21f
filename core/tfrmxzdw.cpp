/*
 * Offers the configured units as a column of buttons and copies the chosen unit's connection
 * values from config.ini into program globals. A show that the program itself makes rebuilds the
 * column through FormShow, and a click leads to SpeedButton1Click, which fills the globals and
 * then clicks the hidden Button1 to accept the dialog. Button2 rejects it and leaves the globals
 * as they were.
 */
#include "tfrmxzdw.h"

#include <QShowEvent>
#include <QToolButton>

#include "globals.h"
#include "inifile.h"
#include "ui_tfrmxzdw.h"

TFrmxzdw *Frmxzdw = nullptr;

TFrmxzdw::TFrmxzdw(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmxzdw)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    GroupBox1 = ui->GroupBox1;
    SpeedButton1 = ui->SpeedButton1;
    Panel1 = ui->Panel1;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmxzdw::~TFrmxzdw()
{
    // An older dialog that ends late must not wipe the pointer to a newer one, hence the
    // comparison.
    if (Frmxzdw == this)
        Frmxzdw = nullptr;
    delete ui;
}

void TFrmxzdw::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and need no new buttons.
    if (!event->spontaneous())
        FormShow();
}

void TFrmxzdw::FormShow()
{
    qDeleteAll(unitButtons_);
    unitButtons_.clear();
    const TIniFile ini(ProgramDir + QStringLiteral("config.ini"));
    QRect place = SpeedButton1->geometry();
    for (int n = 1; n <= UnitCount; ++n) {
        // The name serves twice: as the key of the display text here and, through objectName, as
        // the section read after a click.
        const QString name = QStringLiteral("DATEBASE_%1").arg(n);
        auto *button = new QToolButton(GroupBox1);
        button->setObjectName(name);
        button->setText(ini.ReadString(QStringLiteral("DATABASE_DWMC"), name, QString()));
        button->setAutoRaise(SpeedButton1->autoRaise());
        button->setFont(SpeedButton1->font());
        button->setGeometry(place);
        button->show();
        connect(button, &QToolButton::clicked, this, [this, button] { SpeedButton1Click(button); });
        unitButtons_.append(button);
        // With a template top of 20 and a height of 30, three buttons lie at 20, 50 and 80; place
        // ends at 110 and the box gets 110 + 10 = 120.
        place.moveTop(place.top() + place.height());
    }
    // the template stays under the first button; the box grows with the list
    SpeedButton1->hide();
    GroupBox1->setMinimumHeight(place.top() + SpeedButton1->geometry().top() / 2);
    adjustSize();
}

void TFrmxzdw::SpeedButton1Click(QToolButton *sender)
{
    if (!sender)
        return;
    ConfigSection = sender->objectName();
    UnitName = sender->text();
    const TIniFile ini(ProgramDir + QStringLiteral("config.ini"));
    DbHost = ini.ReadString(ConfigSection, QStringLiteral("IPAddress"), QString());
    DbPort = ini.ReadInteger(ConfigSection, QStringLiteral("DBPort"), 3306);
    DbName = ini.ReadString(ConfigSection, QStringLiteral("DBName"), QStringLiteral("bdcjzy"));
    DsnName = ini.ReadString(ConfigSection, QStringLiteral("datasource"), QString());
    // This comes last because accept lets the caller go on, and it then expects the globals to be
    // filled.
    Button1->click();
}
