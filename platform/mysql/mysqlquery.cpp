/*
 * Runs a statement text on the server, copies what comes back into memory, and gives typed access
 * to it. A run starts in Open or ExecSQL, fills in the parameters, converts the text to GBK, sends
 * it, and collects one DbResult per row-returning statement. The navigation, field lookup and
 * filter then work on the current result alone, without asking the server again. Filtering swaps
 * in a reduced copy and sets the full rows aside, so they can be restored. A TField only points
 * into a result and converts the cell at the moment it is asked.
 */
#include "mysqlquery.h"

#include <errmsg.h>
#include <mysql.h>

#include <QRegularExpression>

#include "gbk.h"
#include "sqlparams.h"

int DbResult::columnIndex(const QString &name) const
{
    // The first match wins, so when a join returns two columns named ID, the later one can be
    // reached by index only.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TField::FieldName() const { return column_ ? column_->name : QString(); }

// A field without a cell, as Fields gives it past the last row, counts as NULL just like a cell
// the server sent as NULL. The getters test this first, because they dereference the cell
// afterwards.
bool TField::IsNull() const { return !cell_ || !cell_->has_value(); }

QString TField::AsString() const
{
    if (IsNull())
        return {};
    // Binary cells are mapped byte for byte to characters, since decoding them as GBK could merge
    // or replace bytes.
    return column_->binary ? QString::fromLatin1(**cell_) : gbk::decode(**cell_);
}

int TField::AsInteger() const
{
    return int(AsLargeInt());
}

qint64 TField::AsLargeInt() const
{
    if (IsNull())
        return 0;
    const QByteArray t = (**cell_).trimmed();
    bool ok = false;
    qint64 v = t.toLongLong(&ok);
    // Texts with a fraction or an exponent fail as integers and go through double, which cuts
    // toward zero: "12.70" gives 12 and "-3.9" gives -3. Whole numbers take the first path and
    // keep all 64 bits, which a double could not hold.
    if (!ok) {
        const double d = t.toDouble(&ok);
        v = ok ? qint64(d) : 0;
    }
    return v;
}

double TField::AsFloat() const
{
    return IsNull() ? 0.0 : (**cell_).trimmed().toDouble();
}

bool TField::AsBoolean() const
{
    // Goes through the integer value, so "0.5" is cut to 0 and reads as false.
    return AsLargeInt() != 0;
}

QDateTime TField::AsDateTime() const
{
    if (IsNull())
        return {};
    const QString t = AsString();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Fractional seconds make the exact format fail; the first 19 characters are the part up to
    // the seconds, so "2024-05-01 10:20:30.125" reads as 10:20:30.
    if (!dt.isValid())
        dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A bare date becomes midnight of that day. A text that fits none of the forms, such as a zero
    // date, leaves the result invalid.
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

QByteArray TField::AsBytes() const
{
    return IsNull() ? QByteArray() : **cell_;
}

QVariant TField::Value() const
{
    if (IsNull())
        return {};
    // Decimals come out as double, so "12.50" gives 12.5, and the other numeric types as 64-bit
    // integers. Dates are neither numeric nor binary and fall through to their text.
    if (column_->numeric) {
        switch (column_->type) {
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return AsFloat();
        default:
            return AsLargeInt();
        }
    }
    if (column_->binary)
        return AsBytes();
    return AsString();
}

void TMySQLQuery::SetSQL(const QString &sql)
{
    Close();
    // Values belong to the statement they were set for: a new text starts
    // without any, so a parameter it forgets to set is an error, never a
    // value left over from the statement before.
    if (sql != sql_) {
        params_.clear();
        ClearFilter();
    }
    sql_ = sql;
}

void TMySQLQuery::SetPrefixFilter(const QString &field, const QString &prefix)
{
    filterField_ = field;
    filterPrefix_ = prefix;
    // This text is only for display through Filter(); the matching uses the raw prefix. For field
    // NAME and prefix O'B it reads NAME like 'O''B%', while a % typed in the prefix is matched as
    // a plain character.
    filter_ = field + QStringLiteral(" like '") + QString(prefix).replace(QLatin1Char('\''), QLatin1String("''")) +
              QStringLiteral("%'");
    // Start again from the full rows, otherwise a second prefix would search only among the rows
    // the first one left.
    if (unfiltered_)
        result_ = unfiltered_;
    applyFilter();
}

void TMySQLQuery::ClearFilter()
{
    filter_.clear();
    filterField_.clear();
    filterPrefix_.clear();
    if (unfiltered_)
        result_ = std::move(unfiltered_);
    unfiltered_.reset();
    row_ = 0;
}

void TMySQLQuery::UseResult(int index)
{
    // The index counts from 0 over row-returning statements only, while the message counts from 1.
    if (index < 0 || index >= results_.size())
        throw DbError(kClientSideError, QStringLiteral("没有第%1个结果").arg(index + 1), sql_);
    result_ = results_.at(index);
    // The rows set aside belong to the result shown before; keeping them would let ClearFilter
    // bring back the wrong one.
    unfiltered_.reset();
    applyFilter();
}

void TMySQLQuery::applyFilter()
{
    // The position is reset even when no filter is on, because UseResult relies on this to start
    // at the first row.
    row_ = 0;
    if (filter_.isEmpty() || !result_)
        return;
    const int column = result_->columnIndex(filterField_);
    if (column < 0)
        return;
    auto shown = std::make_shared<DbResult>();
    shown->columns = result_->columns;
    // NULL reads as an empty text here, so a non-empty prefix never matches it.
    for (const auto &row : result_->rows)
        if (TField(&result_->columns[column], &row[column]).AsString().startsWith(filterPrefix_, Qt::CaseInsensitive))
            shown->rows.append(row);
    // The full result is moved aside, not changed, so the entry in results_ that shares it keeps
    // all its rows.
    unfiltered_ = std::move(result_);
    result_ = std::move(shown);
}

void TMySQLQuery::SetParam(const QString &name, const QVariant &value)
{
    // Names are stored in upper case, so SetParam and Param treat "id" and "ID" as the same
    // parameter.
    params_.insert(name.toUpper(), value);
}

QVariant TMySQLQuery::Param(const QString &name) const
{
    return params_.value(name.toUpper());
}

QString TMySQLQuery::ExpandedSQL() const
{
    if (!ParamCheck)
        return sql_;
    return sqlparams::substitute(sql_, [this](const QString &name) -> QString {
        const auto it = params_.constFind(name);
        // A parameter never set is an error, whereas one set to a null value is sent as NULL.
        if (it == params_.constEnd())
            throw DbError(kClientSideError, QStringLiteral("参数 %1 没有赋值").arg(name), sql_);
        const QVariant &v = it.value();
        if (v.isNull())
            return QStringLiteral("NULL");
        switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return v.toString();
        case QMetaType::Double:
        case QMetaType::Float:
            // Seventeen significant digits are enough to get the same double back; 0.1 is written
            // as 0.10000000000000001.
            return QString::number(v.toDouble(), 'g', 17);
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // The bytes 01 FF become X'01ff', which needs no escaping and does not depend on the
            // character set.
            return b.isEmpty() ? QStringLiteral("''") : QStringLiteral("X'") + QString::fromLatin1(b.toHex()) + QLatin1Char('\'');
        }
        case QMetaType::QDate:
            return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        case QMetaType::QDateTime:
            return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
        default:
            if (!server_)
                throw DbError(kClientSideError, QStringLiteral("数据库未连接"), sql_);
            // Every other type goes as its text. Escaping needs an open connection, which is why
            // run prepares the connection before it expands the text.
            return server_->QuoteString(v.toString());
        }
    });
}

void TMySQLQuery::Open()
{
    run();
}

void TMySQLQuery::ExecSQL()
{
    run();
}

void TMySQLQuery::Close()
{
    result_.reset();
    unfiltered_.reset();
    results_.clear();
    row_ = 0;
    active_ = false;
}

void TMySQLQuery::run()
{
    // The old result goes first, so a run that fails leaves the query inactive and empty, never
    // showing rows of an earlier text.
    Close();
    rowsAffected_ = 0;
    lastInsertId_ = 0;
    if (!server_)
        throw DbError(kClientSideError, QStringLiteral("数据库未连接"), sql_);
    // A connection the server closed is made again here, before the values
    // are escaped on it.
    server_->PrepareStatement(sql_);
    if (!server_->Connected())
        throw DbError(kClientSideError, QStringLiteral("数据库未连接"), sql_);
    const QString text = ExpandedSQL();
    QString bad;
    const auto bytes = gbk::encode(text, &bad);
    if (!bytes)
        throw DbError(kClientSideError, gbk::outsideGbkMessage(bad), sql_);
    MYSQL *m = server_->Handle();
    // Taken before sending, because it describes the connection as it was when the text started;
    // after a loss the handle is closed.
    const bool inTransaction = server_->InTransaction();

    auto fail = [&]() -> DbError {
        // The error is copied first, since draining the remaining results below would overwrite
        // the handle's error state.
        DbError error(mysql_errno(m), gbk::decode(QByteArray(mysql_error(m))), sql_);
        results_.clear();
        if (error.Number() == CR_SERVER_LOST || error.Number() == CR_SERVER_GONE_ERROR) {
            // Whatever the text did is unknown; it is never sent again, and a
            // transaction it was part of is over.
            static const QRegularExpression begins(QStringLiteral("\\b(begin|start\\s+transaction)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
            // The word is looked for anywhere in the text, so a begin that follows another
            // statement counts too. ConnectionLost closes the handle, so m must not be used after
            // it.
            server_->ConnectionLost(inTransaction || begins.match(text).hasMatch());
            return error;
        }
        // Drain what is left so the connection stays usable.
        while (mysql_more_results(m) && mysql_next_result(m) == 0) {
            if (MYSQL_RES *r = mysql_store_result(m))
                mysql_free_result(r);
        }
        return error;
    };

    if (mysql_real_query(m, bytes->constData(), static_cast<unsigned long>(bytes->size())) != 0)
        throw fail();

    std::shared_ptr<DbResult> last;
    for (;;) {
        // A null result has two meanings: the statement returns no rows, or fetching its rows
        // failed. The field count tells them apart, being nonzero only when rows were expected.
        if (MYSQL_RES *res = mysql_store_result(m)) {
            auto result = std::make_shared<DbResult>();
            const unsigned nFields = mysql_num_fields(res);
            MYSQL_FIELD *fields = mysql_fetch_fields(res);
            for (unsigned i = 0; i < nFields; ++i) {
                DbColumn col;
                col.name = gbk::decode(QByteArray(fields[i].name, fields[i].name_length));
                col.type = fields[i].type;
                // Numbers and dates fail the type test whatever their flags say, so their cells
                // are still read as text.
                col.binary = (fields[i].flags & BINARY_FLAG) && fields[i].charsetnr == 63
                             && (fields[i].type == MYSQL_TYPE_BLOB || fields[i].type == MYSQL_TYPE_TINY_BLOB
                                 || fields[i].type == MYSQL_TYPE_MEDIUM_BLOB || fields[i].type == MYSQL_TYPE_LONG_BLOB
                                 || fields[i].type == MYSQL_TYPE_STRING || fields[i].type == MYSQL_TYPE_VAR_STRING);
                col.numeric = IS_NUM(fields[i].type);
                result->columns.append(col);
            }
            result->rows.reserve(qsizetype(mysql_num_rows(res)));
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                // The lengths hold for the row just fetched only. They are needed because a binary
                // cell may contain zero bytes, where a C string would end.
                const unsigned long *lengths = mysql_fetch_lengths(res);
                QList<std::optional<QByteArray>> cells;
                cells.reserve(nFields);
                for (unsigned i = 0; i < nFields; ++i) {
                    if (row[i])
                        cells.append(QByteArray(row[i], qsizetype(lengths[i])));
                    else
                        cells.append(std::nullopt);
                }
                result->rows.append(std::move(cells));
            }
            mysql_free_result(res);
            results_.append(result);
            last = std::move(result);
        } else if (mysql_field_count(m) != 0) {
            throw fail();
        } else {
            // The count is that of the last statement without rows. The insert id changes only
            // when a statement made one, so an update sent after an insert does not wipe it out.
            rowsAffected_ = mysql_affected_rows(m);
            if (const auto id = mysql_insert_id(m))
                lastInsertId_ = id;
        }
        // Zero means another result follows, -1 that there is none, and a positive value that the
        // next statement failed. In that last case the results already collected are dropped,
        // although the server has run their statements.
        const int status = mysql_next_result(m);
        if (status == -1)
            break;
        if (status > 0)
            throw fail();
    }
    // If no statement returned rows, this leaves the query active with no result, and the record
    // count is 0.
    result_ = std::move(last);
    applyFilter();
    row_ = 0;
    active_ = true;
}

QString TMySQLQuery::FieldName(int index) const
{
    // Out of range gives an empty name here, while Fields throws for the same index.
    return result_ && index >= 0 && index < result_->columns.size() ? result_->columns[index].name : QString();
}

bool TMySQLQuery::HasField(const QString &name) const
{
    return result_ && result_->columnIndex(name) >= 0;
}

TField TMySQLQuery::Fields(int index) const
{
    if (!result_ || index < 0 || index >= result_->columns.size())
        throw DbError(kClientSideError, QStringLiteral("字段序号 %1 不存在").arg(index), sql_);
    // With no current row the field still knows its column and reads as NULL, so an empty result
    // needs no special case when reading values.
    if (row_ >= result_->rows.size())
        return TField(&result_->columns[index], nullptr);
    // The field holds pointers into the result and does not keep it alive; read it before the
    // query is closed, run again or filtered anew.
    return TField(&result_->columns[index], &result_->rows[row_][index]);
}

TField TMySQLQuery::FieldByName(const QString &name) const
{
    // Without a result the lookup fails the same way as an unknown name, so reading from a closed
    // query raises DbError.
    const int index = result_ ? result_->columnIndex(name) : -1;
    if (index < 0)
        throw DbError(kClientSideError, QStringLiteral("字段 %1 不存在").arg(name), sql_);
    return Fields(index);
}
