/*
 * Lets the user pick one row of a caller's query and narrow the rows while the list is open.
 * SelectThree waits in ShowAndWait; meanwhile the find button or Return in a find box runs
 * FindByAddress, which reopens that same query object with different SQL. AddressPickBaseSql and
 * AddressPickParams are shared globals that have to match the open query before a find runs.
 */
#include "tfrmcxgpopup.h"

#include <QKeyEvent>

#include "selectlist.h"
#include "ui_tfrmcxgpopup.h"

QString AddressPickBaseSql;
QList<std::pair<QString, QVariant>> AddressPickParams;
TfrmcxgPopup *frmcxgPopup = nullptr;

TfrmcxgPopup::TfrmcxgPopup(QWidget *parent) : TPopupListBase(parent), ui(new Ui::TfrmcxgPopup)
{
    ui->setupUi(this);
    setupList(ui->DBGridEh1, ui->Panel1, ui->sbtnOK, ui->sbtnCancel);
    connect(ui->btnfind, &QPushButton::clicked, this, &TfrmcxgPopup::FindByAddress);
    ui->edtdz->installEventFilter(this);
    ui->edtfh->installEventFilter(this);
}

bool TfrmcxgPopup::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->edtdz || watched == ui->edtfh) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A typed room or address narrows the list; the pick is the
            // user's next Return, on the house found.
            FindByAddress();
            // With no rows the focus stays in the find box, so the text can be corrected at once.
            if (Model()->rowCount() > 0)
                ui->DBGridEh1->setFocus();
            // The key is consumed here, so that it does not also act as the list's own Return.
            return true;
        }
    }
    return TPopupListBase::eventFilter(watched, event);
}

TfrmcxgPopup::~TfrmcxgPopup()
{
    if (frmcxgPopup == this)
        frmcxgPopup = nullptr;
    delete ui;
}

void TfrmcxgPopup::showEvent(QShowEvent *e)
{
    // Showing the list empties both boxes, so texts passed to SetFindTexts beforehand are lost.
    ui->edtdz->clear();
    ui->edtfh->clear();
    TPopupListBase::showEvent(e);
}

void TfrmcxgPopup::SetFindTexts(const QString &address, const QString &room)
{
    ui->edtdz->setText(address);
    ui->edtfh->setText(room);
}

bool TfrmcxgPopup::SelectThree(QWidget *control, TMySQLQuery &query, const std::array<QString, 3> &fields,
                               const std::array<QString, 3> &captions, const std::array<int, 3> &widths,
                               std::array<QString, 3> &values)
{
    QList<TPopupColumn> columns;
    for (int i = 0; i < 3; ++i)
        columns.append({fields[i], captions[i], widths[i], true});
    // A find without matches can leave the list empty, and then there is no row to read values
    // from.
    if (!ShowAndWait(control, query, columns, 250, TKeyMatch::Exact, values[0]) || Model()->rowCount() == 0)
        return false;
    const QStringList picked = CurrentValues(columns);
    for (int i = 0; i < 3; ++i)
        values[i] = picked.value(i);
    return true;
}

void TfrmcxgPopup::FindByAddress()
{
    if (!query_)
        return;
    // The caller's query as it stands (its text, values and rows): a find
    // that fails gives it back unchanged, open with the rows the list shows.
    const TMySQLQuery before = *query_;
    try {
        // The new text is the base statement plus two conditions, not the previous find plus more,
        // so repeated finds do not pile up.
        query_->Close();
        query_->SetSQL(AddressPickBaseSql + QStringLiteral(" and f.dz like :FINDDZ and e.fh like :FINDFH"));
        for (const auto &[name, value] : AddressPickParams)
            query_->SetParam(name, value);
        query_->SetParam(QStringLiteral("FINDDZ"), LikeContainsPattern(ui->edtdz->text().trimmed()));
        query_->SetParam(QStringLiteral("FINDFH"), LikeContainsPattern(ui->edtfh->text().trimmed()));
        query_->Open();
    } catch (const DbError &) {
        // The list keeps what it showed.
        *query_ = before;
        return;
    }
    Model()->Refresh();
    // The old current row means nothing in the new result, so the pick starts at its first row.
    SetCurrentRow(0);
}
