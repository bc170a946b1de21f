/*
 * Turns a grid on screen into the description of a workbook table, and turns a field's text into a
 * typed value. The export first settles which columns are shown and in what order, then gives each
 * one a title, a format and a number-or-text type. Cell values are not copied: the result holds a
 * function that reads the model on demand, so the model must outlive it and keep its structure
 * until the writing is done.
 */
#include "gridexport.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeView>

QVariant GridNumberValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression whole(QStringLiteral("^[-+]?\\d{1,15}$"));
    static const QRegularExpression decimal(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (whole.match(t).hasMatch())
        return t.toLongLong();
    // The decimal pattern also matches whole numbers of 16 digits or more, so the point is
    // required here: 12.50 becomes 12.5, while 1234567890123456 falls through and stays text.
    if (decimal.match(t).hasMatch() && t.contains(QLatin1Char('.')))
        return t.toDouble();
    return text;
}

bool GridToXlsxExport(const ExportGrid &grid, const TDBGridsToExcelPara &para, XlsxGridExport &out)
{
    if (!grid.view || !grid.view->model())
        return false;
    QAbstractItemModel *model = grid.view->model();
    const QModelIndex root = grid.view->rootIndex();
    QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(grid.view))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(grid.view))
        header = tree->header();

    QList<int> columns;
    const int count = model->columnCount(root);
    for (int v = 0; v < count; ++v) {
        // Walks visual positions, so columns the user has moved come out as displayed; the list
        // keeps their model indexes.
        const int logical = header ? header->logicalIndex(v) : v;
        if (logical >= 0 && !(header && header->isSectionHidden(logical)))
            columns.append(logical);
    }
    if (columns.isEmpty())
        return false;

    // Reset only after the refusals above, so a false return leaves the caller's object as it was.
    out = XlsxGridExport();
    for (int i = 0; i < 6 && !para.Titles[i].isEmpty(); ++i) {
        out.titles << para.Titles[i];
        out.alignments << para.Alignments[i];
        out.fontSizes << para.FontSizes[i];
    }
    out.fontName = para.FontName;
    out.titleLevels = std::max(1, grid.titleLevels);
    const int rows = model->rowCount(root);
    QList<int> roles;
    for (const int c : columns) {
        XlsxGridColumn column;
        // a grid that draws "group|title" as two lines gives the levels back
        column.title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().replace(QLatin1Char('\n'),
                                                                                                 QLatin1Char('|'));
        column.numberFormat = model->headerData(c, Qt::Horizontal, GridDisplayFormatRole).toString();
        const bool fieldValues = model->headerData(c, Qt::Horizontal, GridFieldValueRole).toBool();
        const int role = fieldValues ? GridFieldValueRole : int(Qt::DisplayRole);
        roles.append(role);
        // A field's values are numbers when its field is; a column the model
        // does not type is text when any of its values is.
        const QVariant numeric =
            fieldValues ? model->headerData(c, Qt::Horizontal, GridFieldNumericRole) : QVariant();
        if (numeric.isValid()) {
            column.text = !numeric.toBool();
        } else {
            // The scan stops at the first string: 1, null, "A" makes a text column at the third
            // row. With no rows or only nulls the column is text too.
            bool anyValue = false;
            column.text = false;
            for (int r = 0; r < rows && !column.text; ++r) {
                const QVariant v = model->index(r, c, root).data(role);
                anyValue = anyValue || !v.isNull();
                column.text = v.typeId() == QMetaType::QString;
            }
            column.text = column.text || !anyValue;
        }
        out.columns.append(column);
    }
    out.rowCount = rows;
    // Here c counts shown columns, not model columns; columns and roles run in parallel to
    // translate it.
    out.cell = [model, root, columns, roles](int r, int c) { return model->index(r, columns[c], root).data(roles[c]); };
    out.footer = grid.footer;
    return true;
}
