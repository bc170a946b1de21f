/*
 * Runs the shared half of an invoice entry dialog, from binding the designed controls to
 * committing the typed invoice. bindDesign has to come first, because the other methods use the
 * party rows and panels it stores. The first show then fills the combos and sets the date, and the
 * event filter screens keys in the number boxes. For a save, checkInvoiceDate and checkAmount
 * report bad input, invoiceOfForm gathers the controls into one TFlatInvoice, and
 * saveInTransaction hands that to WriteFlatInvoice.
 */
#include "flatentryform.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include "changelog.h"
#include "datamodule.h"
#include "dictionary.h"
#include "messages.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "servertime.h"

TFlatEntryForm::TFlatEntryForm(QWidget *parent) : QDialog(parent) {}

void TFlatEntryForm::bindDesign(int kind, int personPage, int enterprisePage)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    pnl2_ = control<QFrame>("pnl2");
    pnl1_ = control<QFrame>("pnl1");
    scrlbx1_ = control<QScrollArea>("scrlbx1");
    partyBox_ = new QWidget;
    payees_ = new TPartyRows(TPartySide::Payees(), partyBox_);
    payers_ = new TPartyRows(TPartySide::Payers(), partyBox_);
    payees_->Peer = payers_;
    payers_->Peer = payees_;
    for (TPartyRows *rows : {payees_, payers_}) {
        rows->PersonPageId = personPage;
        rows->EnterprisePageId = enterprisePage;
        connect(rows, &TPartyRows::HeightChanged, this, &TFlatEntryForm::heightChanged);
    }
    // The payer side's first row carries its own design names.
    const char *payerNames[][2] = {{"lblskf", "lblfkfmc"}, {"edtskf", "edtfkfmc"}, {"lblskfbl", "lblfkfbl"},
                                   {"edtskfbl", "edtfkfbl"}, {"ud1", "ud2"},           {"btnskfcx", "btnfkfcx"},
                                   {"btn2", "btn4"}};
    // Both sides start with the same control names, so a findChild from the form for edtskf could
    // meet either row. Renaming inside payers_ only keeps the payee names unique; a name that is
    // not found is skipped.
    for (const auto &n : payerNames)
        if (QWidget *w = payers_->findChild<QWidget *>(QString::fromLatin1(n[0])))
            w->setObjectName(QString::fromLatin1(n[1]));
    payers_->move(0, payees_->height());
    partyBox_->resize(payees_->width(), payees_->height() + payers_->height());
    scrlbx1_->setWidget(partyBox_);

    auto *kindCombo = control<QComboBox>("cbbfpmc");
    LinkCodeNameCombos(kindCombo, control<QComboBox>("cbbfpmcBM"));
    LinkCodeNameCombos(control<QComboBox>("cbbfpdm"), control<QComboBox>("cbbfpzgbm"));
    // Connected before the kinds are filled, so an index change during the filling already loads
    // the matching code combos.
    connect(kindCombo, &QComboBox::currentIndexChanged, this, &TFlatEntryForm::invoiceKindChanged);
    FillFormKindCombos(kindCombo, control<QComboBox>("cbbfpmcBM"), kind);
    if (auto *quit = control<QPushButton>("btnquit"))
        connect(quit, &QPushButton::clicked, this, &TFlatEntryForm::btnquitClick);
    // Pins the designed size. A later change of height must set a new fixed size, as heightChanged
    // does, because a plain resize would have no effect.
    setFixedSize(size());
}

void TFlatEntryForm::invoiceKindChanged(int index)
{
    auto *codes = control<QComboBox>("cbbfpmcBM");
    // The index is -1 while the combo has no selection. Names and codes are parallel lists, so a
    // position without a code leaves the code combos as they are.
    if (index < 0 || index >= codes->count())
        return;
    FillFormCodeCombos(control<QComboBox>("cbbfpdm"), control<QComboBox>("cbbfpzgbm"), codes->itemText(index));
    widenDropDown(control<QComboBox>("cbbfpdm"));
}

void TFlatEntryForm::showEvent(QShowEvent *event)
{
    // The filling runs before the base class shows the dialog and only once, so hiding and showing
    // it again keeps what was typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFlatEntryForm::FormShow()
{
    // Must precede the widening, so that items the subclass adds count in the measured widths.
    fillOwnControls();
    widenDropDown(control<QComboBox>("cbbfpmc"));
    widenDropDown(control<QComboBox>("cbbkpbj"));
    // The server's clock is preferred, as in checkInvoiceDate; the workstation's is used only when
    // the server gives no valid time.
    const QDateTime now = GetServerNow();
    control<QDateTimeEdit>("dtpkprq")->setDateTime(now.isValid() ? now : QDateTime::currentDateTime());
}

void TFlatEntryForm::widenDropDown(QComboBox *combo)
{
    if (!combo)
        return;
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    // With a combo 100 pixels wide, a widest item of 150 gives a list of 165, while one of 60
    // keeps the list at 100.
    combo->view()->setMinimumWidth(std::max(widest + 15, combo->width()));
}

void TFlatEntryForm::heightChanged(int delta)
{
    if (delta == 0)
        return;
    // The payer block hangs below the payee block, so its position comes from the payees' height,
    // which must already be the new one when the signal arrives. For a delta of 30 the panel, the
    // scroll box and the window grow by 30, pnl1 moves down 30 and the window moves up 15. A
    // negative delta reverses all of this.
    payers_->move(0, payees_->height());
    partyBox_->resize(std::max(payees_->width(), payers_->width()), payees_->height() + payers_->height());
    pnl2_->resize(pnl2_->width(), pnl2_->height() + delta);
    scrlbx1_->resize(scrlbx1_->width(), scrlbx1_->height() + delta);
    pnl1_->move(pnl1_->x(), pnl1_->y() + delta);
    setFixedSize(width(), height() + delta);
    move(x(), y() - delta / 2);
}

void TFlatEntryForm::btnquitClick()
{
    reject();
}

void TFlatEntryForm::filterNumberKeys(QLineEdit *edit, int decimals)
{
    // The hash gives the decimals and also marks which objects the event filter handles, so only
    // line edits may be entered; eventFilter casts on that basis.
    numberDecimals_.insert(edit, decimals);
    edit->installEventFilter(this);
}

bool TFlatEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && numberDecimals_.contains(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *edit = static_cast<QLineEdit *>(watched);
        // Swallowing Enter keeps it from reaching QDialog, which would press the default button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        // Arrow keys bring no text and Backspace brings a control character, so both skip the
        // filter and reach the edit.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            const QChar c = key->text().at(0);
            // A null character from FilterNumberKey means the key is refused; returning true then
            // drops it.
            if (c == QLatin1Char('-') || FilterNumberKey(edit, numberDecimals_.value(watched), c).isNull())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TFlatInvoice TFlatEntryForm::invoiceOfForm() const
{
    TFlatInvoice inv;
    // Takes the code standing at the position of the selected name, or an empty string when
    // nothing is selected or the code list is shorter.
    auto codeAt = [this](const char *nameCombo, const char *codeCombo) {
        const int i = control<QComboBox>(nameCombo)->currentIndex();
        auto *codes = control<QComboBox>(codeCombo);
        return i >= 0 && i < codes->count() ? codes->itemText(i) : QString();
    };
    inv.keys.FPHM = control<QLineEdit>("edtfphm")->text().trimmed();
    inv.keys.FPBM = codeAt("cbbfpmc", "cbbfpmcBM");
    inv.keys.ZGBM = codeAt("cbbfpdm", "cbbfpzgbm");
    // No selection (-1) counts as index 0.
    inv.issueIndex = std::max(0, control<QComboBox>("cbbkpbj")->currentIndex());
    inv.invoiceDate = control<QDateTimeEdit>("dtpkprq")->date();
    inv.taxCode = control<QLineEdit>("edtskm")->text().trimmed();
    inv.remark = control<QLineEdit>("edtbz")->text().trimmed();
    inv.amount = control<QLineEdit>("edtjg")->text().trimmed();
    inv.payees = payees_->Parties();
    inv.payers = payers_->Parties();
    return inv;
}

bool TFlatEntryForm::checkInvoiceDate()
{
    // The server's date: the workstation's clock may be wrong.
    const QDateTime now = GetServerNow();
    const QDate today = now.isValid() ? now.date() : QDate::currentDate();
    // Today itself passes; only a later day is refused.
    if (control<QDateTimeEdit>("dtpkprq")->date() > today) {
        ShowInfo(QStringLiteral("开票日期不能大于当前日期"));
        return false;
    }
    return true;
}

bool TFlatEntryForm::checkAmount()
{
    auto *edit = control<QLineEdit>("edtjg");
    Money amount;
    if (!Money::tryParse(edit->text().trimmed(), amount) || amount <= Money()) {
        ShowInfo(QStringLiteral("请输入有效的金额！"));
        edit->setFocus();
        return false;
    }
    return true;
}

bool TFlatEntryForm::saveInTransaction(const TFlatInvoice &invoice)
{
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    QString refusal;
    try {
        // Both values are fetched once, so all rows of this save carry the same date and stamp.
        // They are read inside the try, so a DbError here is also reported as a failed save.
        const QString today = GetServerDate();
        const QString stamp = GetServerTimeMs();
        // A refusal comes back as text and not as an exception. WriteFlatInvoice returns it before
        // its first insert, so there is nothing to undo.
        RunSaveTransaction(query, [&] { refusal = WriteFlatInvoice(query, invoice, stamp, today); });
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("保存失败！\r") + QString::fromUtf8(e.what()));
        return false;
    }
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return false;
    }
    ShowInfo(QStringLiteral("保存成功！"));
    accept();
    return true;
}
