/*
 * Collects the data of one land parcel in a modal dialog and inserts it through InsertLand.
 * OpenLandRegistration creates or reuses the form, sets AddMode and runs it; the first show resets
 * the inputs and loads the lists; btn1Click checks, asks, saves and accepts. Each list is a pair
 * of combo boxes, names and codes, that must stay in step because SelectedCode takes both to find
 * the code. An unchecked date box stands for "no date" throughout. The event filter handles Enter
 * and the number fields while the user types.
 */
#include "tfrmtddj.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include "datamodule.h"
#include "dictionary.h"
#include "enterprisefields.h"
#include "landsave.h"
#include "messages.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "servertime.h"
#include "tepdatetimepickerfornull.h"
#include "ui_tfrmtddj.h"

Tfrmtddj *Frmtddj = nullptr;

Tfrmtddj::Tfrmtddj(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmtddj)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btn1, &QPushButton::clicked, this, &Tfrmtddj::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::reject);
    for (QComboBox *c : {ui->cbbtddj, ui->cbbhdfs, ui->cbbsyzffdw})
        EnableInitialJump(c);
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->installEventFilter(this);
}

Tfrmtddj::~Tfrmtddj()
{
    // The global is cleared only when it still points here, so destroying some other instance
    // would not lose the one in use.
    if (Frmtddj == this)
        Frmtddj = nullptr;
    delete ui;
}

QWidget *Tfrmtddj::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

TepDateTimePickerForNull *Tfrmtddj::DateBox(const char *name) const
{
    return findChild<TepDateTimePickerForNull *>(QLatin1String(name));
}

void Tfrmtddj::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Qt sends a show event again when a hidden or minimised window comes back. The flag keeps
    // FormShow from wiping what was already typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrmtddj::FormShow()
{
    for (QLineEdit *e : {ui->edttdmc, ui->edttdmj, ui->edtcrj, ui->edthtbh, ui->edtsyzbh})
        e->clear();
    for (TepDateTimePickerForNull *d : {ui->dtpfhtqs, ui->dtpfhtqsrq, ui->dtpfhtzzrq, ui->dtpfsyzqdsj, ui->dtpftdjfrq}) {
        d->setDate(QDate::currentDate());
        // Today is just the picker's starting position. With the box unchecked, btn1Click passes
        // no date to the checks until the user ticks it.
        d->setChecked(false);
    }
    // A failed query is reported but does not stop the form from opening; lists after the failing
    // one stay unfilled.
    try {
        FillCodeNameCombos(QStringLiteral("BM_TDDJ"), QStringLiteral("TDDJ"), QStringLiteral("TDDJBM"),
                           QStringLiteral("TDDJBM"), ui->cbbtddj, ui->cbbtddjBM, false);
        // The integer division keeps codes 400 to 499: 412 div 100 is 4 and passes, 512 div 100 is
        // 5 and does not. Rows must also have QYBJ=1.
        FillCodeNameCombos(QStringLiteral("BM_HDFS"), QStringLiteral("HDFS"), QStringLiteral("HDFSBM"),
                           QStringLiteral("HDFSBM"), ui->cbbhdfs, ui->cbbhdfsBM, false,
                           QStringLiteral(" where (HDFSBM div 100) in (4) and QYBJ=1 "));
        FillCodeNameCombosJoin(QStringLiteral("BDC_SPDW"), QStringLiteral("DWMC"), QStringLiteral("DWBM"),
                               QStringLiteral("DWLXBM"), QStringLiteral("BM_SPDWLX"), QStringLiteral("SPDWLXDM"),
                               QStringLiteral("SPDWLXBM"), QStringLiteral("3"), ui->cbbsyzffdw, ui->cbbsyzffdwBM,
                               true);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // An empty list gets one blank entry in the name box and the code box alike, so index 0 exists
    // in both and they stay aligned.
    if (ui->cbbsyzffdw->count() == 0) {
        ui->cbbsyzffdw->addItem(QString());
        ui->cbbsyzffdwBM->addItem(QString());
    }
    for (QComboBox *c : {ui->cbbtddj, ui->cbbhdfs, ui->cbbsyzffdw})
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
}

// The order is required fields, date rules, add mode, confirmation, insert. A stop at any of these
// returns with the dialog still open and the input kept; the dialog is accepted only after the
// insert succeeded.
void Tfrmtddj::btn1Click()
{
    if (!CheckRequiredFields(this, this))
        return;
    auto dateOf = [](const TepDateTimePickerForNull *box) {
        return box->isChecked() ? std::optional<QDate>(box->date()) : std::nullopt;
    };
    LandDates dates;
    dates.signing = dateOf(ui->dtpfhtqs);
    dates.start = dateOf(ui->dtpfhtqsrq);
    dates.end = dateOf(ui->dtpfhtzzrq);
    dates.delivery = dateOf(ui->dtpftdjfrq);
    dates.certificate = dateOf(ui->dtpfsyzqdsj);
    dates.certificateNumber = ui->edtsyzbh->text();
    dates.issuingUnit = ui->cbbsyzffdw->currentText();
    const QString warning = CheckLandDates(dates);
    if (!warning.isEmpty()) {
        ShowWarning(warning);
        return;
    }
    if (AddMode != 1)
        return;
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    LandInput in;
    in.TDMC = ui->edttdmc->text().trimmed();
    in.TDDJBM = SelectedCode(ui->cbbtddj, ui->cbbtddjBM).toString();
    in.TDMJ = ui->edttdmj->text().trimmed();
    in.HDFSBM = SelectedCode(ui->cbbhdfs, ui->cbbhdfsBM).toString();
    in.HTBH = ui->edthtbh->text().trimmed();
    in.CRJ = ui->edtcrj->text().trimmed();
    in.DWBM_TDSYZ = SelectedCode(ui->cbbsyzffdw, ui->cbbsyzffdwBM).toString();
    in.TDSYZBH = ui->edtsyzbh->text().trimmed();
    in.DKBH = ui->edtdkbh->text().trimmed();
    in.HTQDRQ = GetNullDatePicker(ui->dtpfhtqs);
    in.HTQSRQ = GetNullDatePicker(ui->dtpfhtqsrq);
    in.HTZZRQ = GetNullDatePicker(ui->dtpfhtzzrq);
    in.TDSYZQDSJ = GetNullDatePicker(ui->dtpfsyzqdsj);
    in.TDJFRQ = GetNullDatePicker(ui->dtpftdjfrq);
    // On a database error the function returns before accept(), so OpenLandRegistration does not
    // report a saved parcel and the user can try again.
    TMySQLQuery query(&DM->mysqlsrvrTotal);
    try {
        AddedLandCode = InsertLand(query, in);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    accept();
}

bool Tfrmtddj::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter moves on like Tab and is consumed here; passed on, it could press the dialog's
        // default button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        // Keys that carry no text, such as the arrows, skip the number checks. For the two number
        // fields a null result from FilterNumberKey swallows the key, and a minus sign is
        // swallowed even if that function accepts it.
        if (!key->text().isEmpty()) {
            const QChar c = key->text().at(0);
            if (watched == ui->edttdmj && FilterNumberKey(ui->edttdmj, 4, c).isNull())
                return true;
            if (watched == ui->edtcrj && FilterNumberKey(ui->edtcrj, 2, c).isNull())
                return true;
            if ((watched == ui->edttdmj || watched == ui->edtcrj) && c == QLatin1Char('-'))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool OpenLandRegistration(QWidget *owner)
{
    if (!Frmtddj)
        Frmtddj = new Tfrmtddj(owner);
    QPointer<Tfrmtddj> form = Frmtddj;
    form->setWindowTitle(QStringLiteral("新增土地"));
    form->AddMode = 1;
    // Subtracting the form's own centre turns the screen centre into a top left corner: for a
    // 1920x1080 area and a 400x300 form, (959,539) minus (199,149) gives (760,390).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - form->rect().center());
    // The result is taken from exec() itself because the form deletes itself on closing and must
    // not be read afterwards.
    return form->exec() == QDialog::Accepted;
}
