/*
 * Lets the user edit a list of parties in rows and hands it back only on save. bindDesign must run
 * before the first show, since FormShow uses the widgets it finds. Row height changes pass through
 * heightChanged, which resizes the dialog; saving checks the rows before replacing list_.
 */
#include "partydialog.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

TPartyChoiceDialog::TPartyChoiceDialog(const TPartySide &side, Tkjlistarr &list, QWidget *parent)
    : QDialog(parent), list_(list), side_(side)
{
}

void TPartyChoiceDialog::bindDesign()
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    pnl2_ = findChild<QFrame *>(QStringLiteral("pnl2"));
    pnl1_ = findChild<QFrame *>(QStringLiteral("pnl1"));
    scrlbx1_ = findChild<QScrollArea *>(QStringLiteral("scrlbx1"));
    rows_ = new TPartyRows(side_);
    scrlbx1_->setWidget(rows_);
    connect(rows_, &TPartyRows::HeightChanged, this, &TPartyChoiceDialog::heightChanged);
    connect(findChild<QPushButton *>(QStringLiteral("btnsave")), &QPushButton::clicked, this,
            &TPartyChoiceDialog::btnsaveClick);
    connect(findChild<QPushButton *>(QStringLiteral("btnquit")), &QPushButton::clicked, this,
            &TPartyChoiceDialog::btnquitClick);
    setFixedSize(size());
}

void TPartyChoiceDialog::showEvent(QShowEvent *event)
{
    if (!shown_) {
        // A later show event skips FormShow, so rows already edited are not reloaded from list_.
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TPartyChoiceDialog::FormShow()
{
    // Growth of pnl2_ beyond 52 is subtracted below, so height already added through HeightChanged
    // is not counted twice.
    rows_->SetParties(list_);
    // Rows the list brought with it beyond the first make the dialog taller.
    heightChanged((rows_->RowCount() - 1) * TPartyRows::kRowHeight - (pnl2_->height() - 52));
}

void TPartyChoiceDialog::heightChanged(int delta)
{
    if (delta == 0)
        return;
    pnl2_->resize(pnl2_->width(), pnl2_->height() + delta);
    scrlbx1_->resize(scrlbx1_->width(), scrlbx1_->height() + delta);
    pnl1_->move(pnl1_->x(), pnl1_->y() + delta);
    setFixedSize(width(), height() + delta);
    // Moving up by half the growth keeps the centre in place: a delta of 30 moves it up 15.
    move(x(), y() - delta / 2);
}

void TPartyChoiceDialog::btnsaveClick()
{
    if (!rows_->CheckRows())
        return;
    Tkjlistarr chosen = rows_->Parties();
    // A single row with an empty name means no party, so an empty list is stored.
    if (chosen.size() <= 1 && (chosen.isEmpty() || chosen.first().Name.isEmpty()))
        chosen.clear();
    list_ = chosen;
    accept();
}

void TPartyChoiceDialog::btnquitClick()
{
    reject();
}
