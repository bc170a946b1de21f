#include "settlementpageupload.h"

#include "datamodule.h"
#include "declarationservices.h"
#include "globals.h"
#include "messages.h"
#include "mysqlserver.h"
#include "servertime.h"
#include "settlementupload.h"
#include "tfrmbdcjzyjs.h"
#include "tfrmbdctdzzjs_.h"

bool TFrmbdcjzyjs::StageSettlementUpload()
{
    // The sheet still open may yet change the land appreciation tax lines.
    if (Frmbdctdzzjs_ && Frmbdctdzzjs_->isVisible()) {
        ShowInfo(QStringLiteral("请先退出土地增殖税界面！"));
        return false;
    }
    if (Lines().isEmpty())
        return true;
    try {
        SettlementUploadHeader h;
        h.date = GetServerDate();
        h.stamp = GetServerTimeMs();
        h.operatorId = OperatorId;
        h.enterpriseCode = OwnEnterpriseCode;
        h.czfpbm = ProjectCzfpbm;
        h.periodStart = PeriodStart;
        h.periodEnd = PeriodEnd;
        h.projectKind = ProjectKind;
        h.projectCode = ProjectCode;
        ReadSettlementUploadHeader(DM->mysqlsrvrSelect, h);
        StageSettlementRecords(DM->mysqlsrvrSelect, DM->mysqlsrvrscxz, h, Lines());
    } catch (const std::exception &) {
        // The upload window reports "税费结算数据准备失败！".
        return false;
    }
    return true;
}

bool TFrmbdcjzyjs::SaveUploadFailure()
{
    // A refused settlement leaves no local row: the operator settles again.
    return true;
}

bool TFrmbdcjzyjs::ApplyConfirmedSettlement(TMySQLQuery &query, QString &message)
{
    return ApplyConfirmedSettlementRecords(query, message);
}

void RegisterSettlementUploadServices()
{
    DeclarationUploadServices s = GetDeclarationUploadServices();
    s.StageSettlementUpload = [](QWidget *page) {
        auto *p = qobject_cast<TFrmbdcjzyjs *>(page);
        return p && p->StageSettlementUpload();
    };
    // The confirmation needs no page: the repair runs it on what the staging
    // table holds, whether or not a settlement page was ever made.
    s.ApplyConfirmedSettlement = [](TMySQLQuery &query, QString &message) {
        return ApplyConfirmedSettlementRecords(query, message);
    };
    s.SaveSettlementUploadFailure = [] { return !Frmbdcjzyjs || Frmbdcjzyjs->SaveUploadFailure(); };
    SetDeclarationUploadServices(s);
}
