/*
 * Turns report numbers and print kinds into template names, builds the paths to them and puts an
 * opened report on a viewer. A caller picks a name, gets its path, opens the template on the
 * engine, gives the template's own parameters and calls ShowReportOnViewer last. An unknown report
 * number travels on as an empty string, so an empty path means there is nothing to open.
 */
#include "reportviewers.h"

#include "globals.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "sysparams.h"
#include "systemsettings.h"

QString ReportTemplateName(int reportNo, const QString &unitRoleKind)
{
    // Any kind but exactly "0", an empty one included, counts as not collecting: number 2 then
    // gives the template starting with 10 and number 3 the one starting with 12.
    const bool collecting = unitRoleKind == QLatin1String("0");
    switch (reportNo) {
    case 1: return QStringLiteral("综合查询.qbr");
    case 2: return collecting ? QStringLiteral("09.税票查询报表.qbr") : QStringLiteral("10.税票查询报表.qbr");
    case 3:
        return collecting ? QStringLiteral("11.税票代征分征收品目统计.qbr")
                          : QStringLiteral("11.税票代扣代缴分征收品目统计.qbr");
    case 4: return QStringLiteral("12.对账单查询.qbr");
    case 5: return QStringLiteral("发票开具情况.qbr");
    case 41: return QStringLiteral("01.仓库结存情况表.qbr");
    case 42: return QStringLiteral("02.仓库用存情况表.qbr");
    case 43: return QStringLiteral("03.仓库进出情况表.qbr");
    case 44: return QStringLiteral("04.开票员结存情况表.qbr");
    case 45: return QStringLiteral("05.开票员用存报表.qbr");
    case 46: return QStringLiteral("07.开票员进出情况表.qbr");
    case 50: return QStringLiteral("50.00申报情况.qbr");
    case 51: return QStringLiteral("51不动产发票查询.qbr");
    case 52: return QStringLiteral("52建筑业发票查询.qbr");
    case 90: return QStringLiteral("建设项目登记情况表.qbr");
    default: return QString();
    }
}

bool RegistrationPrintTemplate(int printKind, QString &templateName, QString &caption)
{
    switch (printKind) {
    case 1: caption = QStringLiteral("不动产项目登记情况表"); break;
    case 2: caption = QStringLiteral("建设项目登记情况表"); break;
    case 3: caption = QStringLiteral("建筑项目登记情况表"); break;
    case 4:
        templateName = QStringLiteral("综合申报打印表.qbr");
        caption = QStringLiteral("综合申报打印");
        return true;
    default: return false;
    }
    // Kinds 1 to 3 name the file after the caption, so changing a caption also changes the file
    // looked for. Kind 2 gives the same file as report number 90.
    templateName = caption + QStringLiteral(".qbr");
    return true;
}

QString ReportTemplatePath(const QString &templateName)
{
    // Nothing is put between ProgramDir and the folder, so ProgramDir has to end with a separator.
    return templateName.isEmpty() ? QString() : ProgramDir + QStringLiteral("qbrs/") + templateName;
}

void ShowReportOnViewer(QBReportEngine &engine, QBPrinterControl &viewer, bool logDisplay)
{
    // The engine resolves the data source name to the program's own server
    // settings; the password comes from the program's setting, never the entry.
    QBReportEngine::setPasswordSource(&DbPassword);
    engine.DataConnection().ConnectionString =
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=") + DsnName;
    // Has to come before UnitInfo.QYMC is read for the parameter below.
    LoadUnitInfo();
    const QString none;
    engine.SetParameter(QStringLiteral("DKDWMC"), UnitInfo.QYMC, false, QStringLiteral("本单位名称"), 0, false, none,
                        none, false, none, false, none, none, none);
    // Emptying the list first makes Item(0) the paper added next, also when the viewer is used
    // again.
    viewer.PaperList().RemoveAll();
    viewer.AddPaper(QStringLiteral("Demo"));
    viewer.PaperList().Item(0)->SetReport(engine.Report());
    viewer.SetPaper(viewer.PaperList().Item(0));
    // The control fills the form's client area through the form's layout.
    viewer.Log().set(QStringLiteral("Align"), QStringLiteral("alClient"));
    if (logDisplay)
        viewer.SetLogDisplay(true);
    viewer.SetZoomRatio(100);
}
