/*
 * Carries out two drill-downs: a project ledger opened by its form class name with a list of
 * properties, and the declared view of one levy line, filled here with looked-up enterprise data.
 * The second first asks the database for saved deduction rows, so a line without them costs no
 * further lookups and creates no form.
 */
#include "drilldown.h"

#include <QDialog>
#include <QVariant>

#include "datamodule.h"
#include "declarationquerysql.h"
#include "formopeners.h"
#include "tfrmbdctdzzjs_chaxun.h"

void OpenProjectLedgerCopy(const QString &formClass, const QString &projectCode, bool withHouse,
                           const QString &houseCode)
{
    QList<std::pair<const char *, QVariant>> properties{{"ProjectCode", projectCode}};
    // withHouse alone decides: an empty houseCode is still handed over, together with EditEnabled
    // false.
    if (withHouse)
        properties += {{"HouseCode", houseCode}, {"EditEnabled", false}};
    OpenRegisteredDialog(formClass, properties);
}

bool OpenLatLineView(QWidget *owner, const LatLineRequest &line)
{
    if (!HasLatDeductionRows(DM->mysqlsrvrSelect, line.lineNo, line.serial, line.operatorCode, line.date))
        return false;
    int dtyzbj = 0;
    QString developer, enterpriseId, enterpriseName;
    DM->GetProjectDeveloper(line.projectCode, dtyzbj, developer);
    DM->GetEnterpriseIdName(developer, enterpriseId, enterpriseName);

    auto *view = new TFrmbdctdzzjs_ChaXun(owner);
    Frmbdctdzzjs_ChaXun = view;
    view->SetHeading(enterpriseId, enterpriseName, line.projectName,
                     ChineseDateText(line.periodStart) + ChineseDateText(line.periodEnd));
    view->ProjectCode = line.projectCode;
    view->CutOffDate = line.periodEnd;
    view->LineCZRQ = line.date.toLongLong();
    view->LineCZYBM = line.operatorCode.toLongLong();
    view->LineSBH = line.serial;
    view->LineXH = line.lineNo.toLongLong();
    view->ViewMode = 0;
    view->LoadView();
    view->exec();
    return true;
}
