#pragma once

#include <QString>
#include <functional>

class QWidget;
class TMySQLQuery;

// The upload window's pages of kinds 2 and 5 are the summary forms of the
// tax receipts: the summary payment document of agent-collected receipts
// ("税票信息") and the withholding summary ("总包代征申报"). Each hands the
// window its page and three routines through this table, filled at start-up
// by the receipts' registration. An entry left empty means "not available":
// the window shows a placeholder page, the kind's staging fails, and the
// one-sided repair takes the summary step as done (nothing of that kind can
// have been sent without it).
struct SummaryUploadPage {
    // Created once by the upload window with the tab page as parent.
    std::function<QWidget *(QWidget *parent)> CreatePage;
    // Whether the page holds something to send.
    std::function<bool()> IsReadyForUpload;
    // Appends the kind's rows to bdc_sjsc_temp; false when it failed.
    std::function<bool()> StageUploadRows;
    // state "1" after an accepted upload, "2" after a refused one, on the
    // caller's query inside the caller's open transaction (nothing begun,
    // committed or rolled back there). False when a statement failed.
    std::function<bool(const QString &state, TMySQLQuery &query)> WriteBackUploadState;
};

struct SummaryUploadServices {
    SummaryUploadPage AgentSummary;  // kind 2, TfrmSPKJ_HZJKS
    SummaryUploadPage Withholding;   // kind 5, TfrmDKDJ_HZJKS
};

void SetSummaryUploadServices(const SummaryUploadServices &services);
const SummaryUploadServices &GetSummaryUploadServices();
