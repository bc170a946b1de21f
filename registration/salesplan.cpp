/*
 * Keeps a project's payment lines in a client-side buffer and writes them back in one transaction.
 * LoadSalesPlan fills the buffer and returns the highest stored number, from which a caller can
 * number the next line passed to AppendPlanLine. Cancelling a line deletes nothing: TogglePlanLine
 * only switches its end date between a real day and 99991231. The edits reach the database when
 * SaveSalesPlan applies them.
 */
#include "salesplan.h"

#include "changelog.h"
#include "globals.h"
#include "servertime.h"

namespace {

// The end date of a line in force; compared as text and stored as a number.
const QString kValid = QStringLiteral("99991231");

QString named(const TDynamicString &row, const char *name)
{
    QString value;
    GetNamedValue(QLatin1String(name), row, value);
    return value;
}

QVariant orNull(const QString &text)
{
    // An invalid QVariant stands for NULL, so an empty text is not stored as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

}  // namespace

int LoadSalesPlan(TMySQLQuery &query, TClientDataSet &plan, const QString &key)
{
    query.Close();
    query.SetSQL(QStringLiteral("select * from BDC_XMSKJHQKB where xmnm = :xmnm order by xh"));
    query.SetParam(QStringLiteral("xmnm"), key);
    query.Open();
    plan.TableName = QStringLiteral("BDC_XMSKJHQKB");
    plan.KeyFields = QStringList{QStringLiteral("xmnm"), QStringLiteral("xh")};
    plan.LoadFrom(query);
    TMySQLQuery max(query.Server());
    max.SetSQL(QStringLiteral("select max(xh) as maxxh from BDC_XMSKJHQKB where xmnm = :xmnm"));
    max.SetParam(QStringLiteral("xmnm"), key);
    max.Open();
    // An aggregate without GROUP BY yields one row even for a project without lines, its value
    // then NULL, so the 0 of that case comes from reading NULL as an integer.
    return max.IsEmpty() ? 0 : max.Fields(0).AsInteger();
}

void AppendPlanLine(TClientDataSet &plan, const TDynamicString &projectRow, int xh, const QString &amount,
                    const QDate &paymentDate)
{
    // The initialisers follow the member order of PlanLineProject; swapping two would compile,
    // since the members are all QString, and fill the wrong columns.
    AppendPlanLine(plan,
                   PlanLineProject{named(projectRow, "BDCXMNM"), named(projectRow, "XMLBBM"), named(projectRow, "BDCXMBM_CZRQ_DS"),
                    named(projectRow, "BDCXMBM_CZYBM_DS"), named(projectRow, "BDCXMBM_SBH_DS")},
                   xh, amount, paymentDate);
}

void AppendPlanLine(TClientDataSet &plan, const PlanLineProject &project, int xh, const QString &amount,
                    const QDate &paymentDate)
{
    // The clock is read before Append, so an error here leaves no half-filled line in the buffer.
    const QString date = GetServerDate();
    const QString stamp = GetServerTimeMs();
    // " 12.5 " becomes "12.5", and an amount of blanks only becomes "0".
    const QString je = amount.trimmed().isEmpty() ? QStringLiteral("0") : amount.trimmed();
    plan.Append();
    plan.SetFieldValue(QStringLiteral("xmnm"), project.key);
    plan.SetFieldValue(QStringLiteral("xh"), xh);
    plan.SetFieldValue(QStringLiteral("czrq_ds"), orNull(project.czrqDs));
    plan.SetFieldValue(QStringLiteral("czybm_ds"), orNull(project.czybmDs));
    plan.SetFieldValue(QStringLiteral("sbh_ds"), orNull(project.sbhDs));
    plan.SetFieldValue(QStringLiteral("xmlbbm"), orNull(project.xmlbbm));
    plan.SetFieldValue(QStringLiteral("je"), je);
    // Dates are stored as yyyyMMdd numbers: 5 March 2024 becomes 20240305.
    plan.SetFieldValue(QStringLiteral("fkrq"), paymentDate.toString(QStringLiteral("yyyyMMdd")).toInt());
    plan.SetFieldValue(QStringLiteral("czrq"), date.toInt());
    plan.SetFieldValue(QStringLiteral("czybm"), OperatorId);
    plan.SetFieldValue(QStringLiteral("sbh"), stamp.toInt());
    plan.SetFieldValue(QStringLiteral("zxrq"), kValid.toInt());
    plan.SetFieldValue(QStringLiteral("zxrbm"), QVariant());
    plan.Post();
}

bool PlanLineValid(const TClientDataSet &plan)
{
    return plan.FieldString(QStringLiteral("zxrq")) == kValid;
}

void TogglePlanLine(TClientDataSet &plan, const QDate &today)
{
    if (plan.RecordCount() == 0)
        return;
    // Read before the edit starts, since the branches below overwrite the field it depends on.
    const bool valid = PlanLineValid(plan);
    plan.Edit();
    if (valid) {
        plan.SetFieldValue(QStringLiteral("zxrq"), today.toString(QStringLiteral("yyyyMMdd")).toInt());
        plan.SetFieldValue(QStringLiteral("zxrbm"), OperatorId);
    } else {
        plan.SetFieldValue(QStringLiteral("zxrq"), kValid.toInt());
        plan.SetFieldValue(QStringLiteral("zxrbm"), QVariant());
    }
    plan.Post();
}

QString SaveSalesPlan(TMySQLQuery &query, TClientDataSet &plan, const QString &key)
{
    // Posts a line still being edited first, so that it counts as a change and is saved with the
    // others.
    plan.Post();
    if (plan.ChangeCount() == 0)
        return QString();
    // The lines join the save's transaction (the buffer begins none of its
    // own while one is open), so that a refusal takes the log row back too.
    // Every line is tried, so that the message counts all refused ones; the
    // user's lines stay pending for a correction.
    struct Refused {
        int count;
    };
    try {
        RunSaveTransaction(query, [&] {
            WriteChangeLog(query, QStringLiteral("bdc_xmskjhqkb"), key);
            // Throwing carries the count out of the transaction callback, so the callback does not
            // end normally and the save is not committed.
            if (const int refused = plan.ApplyUpdatesCountingRefusals(*query.Server()))
                throw Refused{refused};
        });
    } catch (const Refused &r) {
        return QStringLiteral("保存失败！失败记录条数%1").arg(r.count);
    } catch (const DbError &e) {
        return QStringLiteral("保存失败！") + e.Message();
    }
    return QStringLiteral("保存成功！");
}
