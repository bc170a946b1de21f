#include "uploadwriteback.h"

#include <stdexcept>

#include "dictionary.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "uploadstaging.h"

namespace {

QStringList upperNames(const QString &list)
{
    QStringList names;
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            names << item.trimmed().toUpper();
    return names;
}

}  // namespace

bool MarkUploadedByType(TMySQLQuery *query, const QString &recordType, const QString &enterpriseKeys,
                        const QString &newCsbj, QString &message, const QString &projectOrHouseKeys)
{
    if (!query) {
        message = QStringLiteral("数据集为NIL，没有创建。");
        return false;
    }
    try {
        QString table, fieldCount;
        if (!GetCodeMapping(recordType, table, fieldCount)) {
            message = QStringLiteral("代码找不到对应表！");
            return false;
        }
        // The registry's table and the dictionary's columns become
        // identifiers: only what the unit database holds is taken.
        QStringList columns;
        bool stateValid = false;
        const int state = newCsbj.trimmed().toInt(&stateValid);
        if (!uploadstaging::TableColumns(*query->Server(), table, columns) || !columns.contains(QStringLiteral("CSBJ")) ||
            !stateValid) {
            message = QStringLiteral("代码找不到对应表！");
            return false;
        }
        query->Close();
        query->SetSQL(QStringLiteral("set names gbk;select name,bj from bdjcb_zdlb where tablename=:T order by xh"));
        query->SetParam(QStringLiteral("T"), table);
        query->Open();
        if (query->IsEmpty()) {
            message = QLatin1Char('[') + table + QStringLiteral("]取字段列表失败！");
            return false;
        }
        const QStringList enterprise = upperNames(enterpriseKeys);
        const QStringList wide = upperNames(projectOrHouseKeys);
        QStringList matches;
        int shift = 0;
        int position = 0;
        for (query->First(); !query->Eof(); query->Next()) {
            ++position;
            if (query->Fields(1).AsString().compare(QLatin1String("P"), Qt::CaseInsensitive) != 0)
                continue;
            const QString name = query->Fields(0).AsString().trimmed();
            if (!columns.contains(name.toUpper())) {
                message = QLatin1Char('[') + table + QStringLiteral("]取字段列表失败！");
                return false;
            }
            const int staged = position + 1 + shift;
            if (staged > 70) {
                message = QLatin1Char('[') + table + QStringLiteral("]取字段列表失败！");
                return false;
            }
            matches << QStringLiteral("a.%1=b.zd%2").arg(TMySQLServer::QuoteIdentifier(name)).arg(staged);
            if (enterprise.contains(name.toUpper()))
                shift += 1;
            else if (wide.contains(name.toUpper()))
                shift += 3;
        }
        query->Close();
        if (matches.isEmpty()) {
            message = QLatin1Char('[') + table + QStringLiteral("]取字段列表失败！");
            return false;
        }
        query->SetSQL(QStringLiteral("update bdc_djbgqkb set csbj=1 where bgbm=:T and csbj=3"));
        query->SetParam(QStringLiteral("T"), table);
        query->ExecSQL();
        query->Close();
        // Only staged rows of this record type count: another type's staged
        // fields at the same places say nothing about this table.
        query->SetSQL(QStringLiteral("set names gbk;update ") + TMySQLServer::QuoteIdentifier(table) +
                      QStringLiteral(" a, bdc_sjsc_temp b set a.CSBJ=:N where a.CSBJ=2 and b.zd1=:DM and ") +
                      matches.join(QStringLiteral(" and ")));
        query->SetParam(QStringLiteral("N"), state);
        query->SetParam(QStringLiteral("DM"), recordType);
        query->ExecSQL();
        query->Close();
        return true;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
        throw std::runtime_error(e.what());
    }
}
