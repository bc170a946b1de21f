/*
 * Fills table widgets for the summary forms, one routine from groups already in memory, the other
 * from the rows of an open query. Both clear the grid first and set the column and row counts
 * before any cell, and both pass amounts through GroupedMoneyText, so money looks the same
 * everywhere.
 */
#include "summarygrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "publicfunctions.h"

void ShowSummaryGroups(QTableWidget *grid, const QList<SummaryGroup> &groups, QLabel *capital, QLabel *numeric)
{
    grid->clear();
    grid->setColumnCount(5);
    grid->setHorizontalHeaderLabels({QStringLiteral("征收品目|编码"), QStringLiteral("征收品目|名称"),
                                     QStringLiteral("税款收入类型"), QStringLiteral("预算级次"),
                                     QStringLiteral("应纳税款")});
    // The extra row is the footer; with no groups it is row 0 and the only row.
    grid->setRowCount(int(groups.size()) + 1);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto cell = [grid](int r, int c, const QString &text) { grid->setItem(r, c, new QTableWidgetItem(text)); };
    for (int r = 0; r < groups.size(); ++r) {
        const SummaryGroup &g = groups[r];
        cell(r, 0, QString::number(g.ZSPMBM));
        cell(r, 1, g.ZSPMMC);
        cell(r, 2, g.SKSRLX);
        cell(r, 3, g.YSJCMC);
        cell(r, 4, GroupedMoneyText(g.YZSJ));
    }
    const Money total = GroupsTotal(groups);
    cell(int(groups.size()), 0, QStringLiteral("合计"));
    cell(int(groups.size()), 4, GroupedMoneyText(total));
    // A zero total leaves the words empty, while the figures still show it as an amount. Either
    // label may be null.
    if (capital)
        capital->setText(total.isZero() ? QString() : MoneyToCapital(total));
    if (numeric)
        numeric->setText(GroupedMoneyText(total));
}

void FillSummaryGrid(QTableWidget *grid, TMySQLQuery &query, const QStringList &fields, const QStringList &headings,
              const QStringList &moneyFields)
{
    grid->clear();
    grid->setColumnCount(int(fields.size()));
    grid->setHorizontalHeaderLabels(headings);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setRowCount(query.RecordCount());
    int r = 0;
    for (query.First(); !query.Eof(); query.Next(), ++r)
        for (int c = 0; c < fields.size(); ++c) {
            QString v = query.FieldByName(fields[c]).AsString();
            // An amount of 1234.5 shows as 1,234.50; other columns keep the field's text.
            if (moneyFields.contains(fields[c]))
                v = GroupedMoneyText(Money::parseOrZero(v));
            grid->setItem(r, c, new QTableWidgetItem(v));
        }
}
