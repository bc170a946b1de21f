/*
 * Edits a project's payment plan in a buffered dataset that a grid mirrors. Load fills the buffer,
 * LineClick puts one line into edit, and AmountExit and DateChange write the two controls into
 * that line. Append and Toggle change lines in the buffer as well, and nothing is stored until
 * Save; Cancel drops it all. The dataset's state shows whether a line is open, and filling_ marks
 * the moments when the code itself sets the controls. Load must come before Append, because it
 * supplies the last line number.
 */
#include "planeditor.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "gridrows.h"
#include "projectledger.h"
#include "tfrmbdcxmdj.h"

LedgerPlanEditor::LedgerPlanEditor(const Controls &controls) : c_(controls)
{
    c_.grid->setColumnCount(3);
    c_.grid->setHorizontalHeaderLabels({QStringLiteral("付款日期"), QStringLiteral("金额"), QStringLiteral("状态")});
    c_.grid->verticalHeader()->setVisible(false);
    for (int col = 0; col < 3; ++col)
        c_.grid->setColumnWidth(col, col == 2 ? 100 : 150);
    // Plan lines come from 新增 and are cancelled by 注销, never added or
    // deleted through the grid's keys.
    TGridRows::Attach(c_.grid, TGridRows::Rows::ReadOnly, {});
}

// Fills the buffer and the grid but leaves the edit controls and buttons alone; Reset is what puts
// those in their starting state.
void LedgerPlanEditor::Load(TMySQLQuery &query, const QString &key)
{
    lastLineNo_ = LoadSalesPlan(query, plan_, key);
    refresh();
}

// Rebuilds the whole grid from the buffer. Dataset records count from 1 and grid rows from 0,
// hence the shifts by one.
void LedgerPlanEditor::refresh()
{
    QTableWidget *grid = c_.grid;
    // Keeps the grid from emitting its own signals while cells are replaced and the current row is
    // selected again.
    const QSignalBlocker block(grid);
    grid->setRowCount(plan_.RecordCount());
    for (int r = 1; r <= plan_.RecordCount(); ++r) {
        const auto value = [&](const char *name) { return plan_.RowFieldValue(r, QLatin1String(name)).toString(); };
        // An end date of 99991231 marks a line still in force; any other value shows it as
        // cancelled.
        const bool valid = value("zxrq") == QLatin1String("99991231");
        const struct {
            QString text;
            Qt::Alignment align;
        } cells[] = {{value("fkrq"), Qt::AlignCenter},
                     {PlanAmountText(value("je")), Qt::AlignRight | Qt::AlignVCenter},
                     {valid ? QStringLiteral("正常") : QStringLiteral("作废"), Qt::AlignCenter}};
        for (int col = 0; col < 3; ++col)
            grid->setItem(r - 1, col, ledger::cell(cells[col].text, cells[col].align));
    }
    if (plan_.RecordCount() > 0)
        grid->selectRow(plan_.RecNo() - 1);
}

void LedgerPlanEditor::Reset()
{
    // Setting the date can trigger DateChange, and without the flag today's date would be written
    // into a line still in edit.
    filling_ = true;
    c_.amount->setText(QStringLiteral("0"));
    c_.paymentDate->setDate(QDate::currentDate());
    filling_ = false;
    c_.save->setEnabled(false);
    c_.add->setEnabled(true);
    c_.toggle->setEnabled(false);
}

void LedgerPlanEditor::LineClick(int row)
{
    if (row < 0 || row >= plan_.RecordCount())
        return;
    // Posts the line being edited before moving, so its changes stay in the buffer.
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Post();
    plan_.SetRecNo(row + 1);
    filling_ = true;
    c_.amount->setText(plan_.FieldString(QStringLiteral("je")));
    const QDate paid = QDate::fromString(plan_.FieldString(QStringLiteral("fkrq")), QStringLiteral("yyyyMMdd"));
    // A stored date that cannot be read leaves the date box as it was.
    if (paid.isValid())
        c_.paymentDate->setDate(paid);
    filling_ = false;
    c_.toggle->setText(PlanLineValid(plan_) ? QStringLiteral("注销") : QStringLiteral("反注销"));
    c_.toggle->setEnabled(true);
    // Comes last: from here on AmountExit and DateChange find a line in edit and pass their values
    // to it.
    plan_.Edit();
}

void LedgerPlanEditor::AmountExit()
{
    if (c_.amount->text().trimmed().isEmpty())
        c_.amount->setText(QStringLiteral("0"));
    // With no line in edit the amount just stays in the control, where Append picks it up for a
    // new line.
    if (filling_ || plan_.GetState() == TClientDataSet::State::Browse)
        return;
    plan_.SetFieldValue(QStringLiteral("je"), c_.amount->text().trimmed());
    c_.save->setEnabled(true);
}

void LedgerPlanEditor::DateChange()
{
    if (filling_ || plan_.GetState() == TClientDataSet::State::Browse)
        return;
    // Dates are stored as whole numbers: 5 March 2024 becomes 20240305.
    plan_.SetFieldValue(QStringLiteral("fkrq"), c_.paymentDate->date().toString(QStringLiteral("yyyyMMdd")).toInt());
    c_.save->setEnabled(true);
}

void LedgerPlanEditor::Append(const PlanLineProject &project)
{
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Post();
    AppendPlanLine(plan_, project, lastLineNo_ + 1, c_.amount->text(), c_.paymentDate->date());
    // Counted after the append, so if AppendPlanLine throws, the number is not used up.
    ++lastLineNo_;
    refresh();
    LineClick(plan_.RecNo() - 1);
    c_.save->setEnabled(true);
    c_.add->setEnabled(false);
    // Must follow LineClick, which turns this button on.
    c_.toggle->setEnabled(false);
}

void LedgerPlanEditor::Toggle()
{
    if (plan_.RecordCount() == 0)
        return;
    // Posts first, so an amount or date just entered is kept along with the change of state.
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Post();
    TogglePlanLine(plan_, QDate::currentDate());
    refresh();
    c_.save->setEnabled(true);
}

void LedgerPlanEditor::Cancel()
{
    // Drops the open edit first; CancelUpdates then takes back the changes already posted to the
    // buffer.
    if (plan_.GetState() != TClientDataSet::State::Browse)
        plan_.Cancel();
    plan_.CancelUpdates();
    refresh();
    Reset();
}

QString LedgerPlanEditor::Save(TMySQLQuery &query, const QString &key)
{
    QString message;
    // A dataset without fields has never been filled, so there is nothing to save and the message
    // stays empty. If SaveSalesPlan throws, the lines below are skipped and 保存 stays as it was.
    if (!plan_.FieldNames().isEmpty())
        message = SaveSalesPlan(query, plan_, key);
    refresh();
    c_.save->setEnabled(false);
    c_.add->setEnabled(true);
    c_.toggle->setEnabled(false);
    return message;
}
