/*
 * Presents a select statement as a table fetched page by page while the view draws it. Open runs
 * page 0 and works out the row count; after that data and RowValues get their rows through page,
 * which answers from a bounded cache or runs the statement again with another limit. Open and
 * SetColumns both call mapColumns, which ties grid columns to result positions. Database errors
 * inside page are recorded and signalled, while Open and FindRow let those of their own queries
 * through.
 */
#include "selectlistmodel.h"

namespace {

constexpr int kKeptPages = 50;

QString whereClause(const QString &where)
{
    return where.isEmpty() ? QString() : QStringLiteral(" where ") + where;
}

}  // namespace

TSelectListModel::TSelectListModel(TMySQLServer *server, QObject *parent)
    : QAbstractTableModel(parent), server_(server), query_(server)
{
}

QString TSelectListModel::StatementText() const
{
    return QStringLiteral("select ") + statement_.Columns + QStringLiteral(" from ") + statement_.From
        + whereClause(where_);
}

// The key columns follow the chosen field as a tie-break: rows with equal values there would
// otherwise have no fixed order, and successive limit pages could repeat or skip some. Sorting by
// T.A with key T.K gives " order by T.A,T.K".
QString TSelectListModel::orderClause() const
{
    QStringList order;
    if (!orderField_.isEmpty())
        order << orderField_;
    order << statement_.KeyColumns;
    return order.isEmpty() ? QString() : QStringLiteral(" order by ") + order.join(QLatin1Char(','));
}

void TSelectListModel::runPage(TMySQLQuery &query, int number, Page &rows) const
{
    QString sql = StatementText() + orderClause();
    // With 100 rows a page, page 3 would read "limit 300,100". The 64-bit product keeps a high
    // page number from overflowing int.
    if (paged_)
        sql += QStringLiteral(" limit %1,%2").arg(qint64(number) * kPageRows).arg(kPageRows);
    query.Close();
    query.SetSQL(sql);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.Open();
    const auto result = query.Result();
    rows.clear();
    if (!result)
        return;
    if (number == 0) {
        fieldNames_.clear();
        for (const DbColumn &c : result->columns)
            fieldNames_ << c.name;
    }
    rows.reserve(result->rows.size());
    for (const auto &cells : result->rows) {
        QStringList values;
        values.reserve(cells.size());
        for (int i = 0; i < cells.size(); ++i)
            values << TField(&result->columns[i], &cells[i]).AsString();
        rows << values;
    }
    query.Close();
}

void TSelectListModel::Open(const TSelectStatement &statement, const QString &where,
                            const QHash<QString, QVariant> &params, const QString &orderField)
{
    beginResetModel();
    statement_ = statement;
    where_ = where;
    params_ = params;
    orderField_ = orderField;
    pages_.clear();
    recent_.clear();
    failedPages_.clear();
    rows_ = 0;
    fieldNames_.clear();
    // Without key columns a page boundary could move between two reads.
    paged_ = !statement_.KeyColumns.isEmpty();
    try {
        Page first;
        runPage(query_, 0, first);
        rows_ = int(first.size());
        pages_.insert(0, first);
        recent_ << 0;
        // A first page that is not full is already the whole list, so the count query runs only
        // for a full one.
        if (paged_ && rows_ == kPageRows) {
            TMySQLQuery count(server_);
            count.SetSQL(QStringLiteral("select count(*) from ") + statement_.From + whereClause(where_));
            for (auto it = params_.cbegin(); it != params_.cend(); ++it)
                count.SetParam(it.key(), it.value());
            count.Open();
            rows_ = count.Fields(0).AsInteger();
        }
    } catch (...) {
        // Leaves an empty model and closes the reset before rethrowing; attached views would
        // otherwise be left in the middle of a reset.
        rows_ = 0;
        pages_.clear();
        endResetModel();
        throw;
    }
    mapColumns();
    endResetModel();
}

void TSelectListModel::Reopen()
{
    Open(statement_, where_, params_, orderField_);
}

void TSelectListModel::Clear()
{
    beginResetModel();
    pages_.clear();
    recent_.clear();
    failedPages_.clear();
    rows_ = 0;
    endResetModel();
}

// An index of -1 marks a grid column the result does not have, which data draws as empty. When the
// table and a look-up share a column name, the first one in the result wins.
void TSelectListModel::mapColumns()
{
    columnIndex_.clear();
    for (const TGridColumn &c : columns_) {
        int index = -1;
        for (int j = 0; j < fieldNames_.size() && index < 0; ++j)
            if (fieldNames_[j].compare(c.Field, Qt::CaseInsensitive) == 0)
                index = j;
        columnIndex_ << index;
    }
}

void TSelectListModel::SetColumns(const QList<TGridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    mapColumns();
    endResetModel();
}

// recent_ runs from the longest unused page to the latest, so a hit moves its number to the end.
// The reference points into pages_ and should be used before the next call, which may evict that
// page.
const TSelectListModel::Page &TSelectListModel::page(int number) const
{
    auto it = pages_.find(number);
    if (it != pages_.end()) {
        if (recent_.isEmpty() || recent_.last() != number) {
            recent_.removeOne(number);
            recent_ << number;
        }
        return *it;
    }
    static const Page none;
    // A failed page is not read again until Open or Clear empties failedPages_; otherwise each
    // repaint would repeat the query and the message.
    if (failedPages_.contains(number))
        return none;
    Page rows;
    try {
        runPage(query_, number, rows);
    } catch (const DbError &e) {
        // The page shows empty rows that can never be chosen; the user is
        // told once, outside the drawing that asked for the rows.
        const QString message = QStringLiteral("读取数据失败！") + e.Message();
        failedPages_.insert(number, message);
        auto *self = const_cast<TSelectListModel *>(this);
        QMetaObject::invokeMethod(self, [self, message] { emit self->pageFailed(message); }, Qt::QueuedConnection);
        return none;
    }
    // Makes room before inserting: with 50 pages kept, the front one goes, so the cache stays
    // within kKeptPages.
    while (recent_.size() >= kKeptPages)
        pages_.remove(recent_.takeFirst());
    recent_ << number;
    return *pages_.insert(number, rows);
}

QStringList TSelectListModel::RowValues(int row) const
{
    if (row < 0 || row >= rows_)
        return {};
    // With 100 rows a page, row 250 is entry 50 of page 2. The page can be shorter than expected
    // if it failed or rows were deleted since the count; the row then reads as empty.
    const Page &p = page(paged_ ? row / kPageRows : 0);
    const int at = paged_ ? row % kPageRows : row;
    return at < p.size() ? p.at(at) : QStringList();
}

QString TSelectListModel::RowError(int row) const
{
    if (row < 0 || row >= rows_)
        return {};
    // Called for its side effect: it loads the page if needed, so that a failure is on record
    // before the lookup.
    page(paged_ ? row / kPageRows : 0);
    return failedPages_.value(paged_ ? row / kPageRows : 0);
}

// Searches all fields of the result, so those without a grid column can be read too.
QString TSelectListModel::Value(int row, const QString &field) const
{
    for (int j = 0; j < fieldNames_.size(); ++j)
        if (fieldNames_[j].compare(field, Qt::CaseInsensitive) == 0)
            return RowValues(row).value(j);
    return QString();
}

int TSelectListModel::FindRow(const QString &field, const QString &value)
{
    int column = -1;
    for (int j = 0; j < fieldNames_.size(); ++j)
        if (fieldNames_[j].compare(field, Qt::CaseInsensitive) == 0)
            column = j;
    if (column < 0 || !IsPlainSqlName(field))
        return -1;
    if (!paged_) {
        for (int r = 0; r < rows_; ++r)
            if (RowValues(r).value(column) == value)
                return r;
        return -1;
    }
    // The position in the list's order, numbered by the server.
    TMySQLQuery q(server_);
    // The numbering has to happen in the inner select over the full list; a condition on the value
    // there would number only the matches. The order equals runPage's, so rn 251 is row 250, and
    // the lowest number wins among duplicates.
    q.SetSQL(QStringLiteral("select rn from (select ") + statement_.Table + QLatin1Char('.') + field
             + QStringLiteral(" as findkey, row_number() over (") + orderClause().trimmed() + QStringLiteral(") as rn from ")
             + statement_.From + whereClause(where_)
             + QStringLiteral(") t where t.findkey = :FINDVALUE order by rn limit 1"));
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        q.SetParam(it.key(), it.value());
    q.SetParam(QStringLiteral("FINDVALUE"), value);
    q.Open();
    return q.IsEmpty() ? -1 : q.Fields(0).AsInteger() - 1;
}

int TSelectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TSelectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TSelectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size())
        return {};
    const TGridColumn &c = columns_.at(index.column());
    // This column is not read from the result; it tells whether the row's qynm is in
    // tempHouseKeys_.
    if (c.Field.compare(QLatin1String("ulsh"), Qt::CaseInsensitive) == 0) {
        if (role == Qt::DisplayRole)
            return tempHouseKeys_.contains(Value(index.row(), QStringLiteral("qynm"))) ? QStringLiteral("是")
                                                                                       : QStringLiteral("否");
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    const int field = columnIndex_.value(index.column(), -1);
    const QString value = field < 0 ? QString() : RowValues(index.row()).value(field);
    const TCodeText *replaced = nullptr;
    // Codes are compared as text and per field; the first match supplies the drawn text and also
    // centres the cell.
    for (const TCodeText &t : codeTexts_)
        if (t.Field.compare(c.Field, Qt::CaseInsensitive) == 0 && t.Code == value) {
            replaced = &t;
            break;
        }
    if (role == Qt::DisplayRole)
        return replaced ? replaced->Text : value;
    if (role == Qt::TextAlignmentRole) {
        if (replaced || c.Centered)
            return int(Qt::AlignCenter);
        return int((c.AlignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

QVariant TSelectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section < columns_.size()) {
        if (role == Qt::DisplayRole)
            return columns_.at(section).Caption;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    // Vertical headers and other roles fall back to Qt's defaults, such as row numbers from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}
