#pragma once

#include <functional>

#include <QString>

class TMySQLQuery;

// Applying the data of download tasks: what the download window runs once a
// task's rows are in bdc_sjxz_temp, and the full download that applies a
// whole fetched batch in one transaction.

// Runs between the registrations and the payment plans of a mode "0" or "2"
// task (the download window adds the per-project tasks of a 10401 task
// there); false with its message ends the task.
using AfterRegistrationStep = std::function<bool(QString &message)>;

// The application of one task's staged rows, by download mode:
// "0" full and "2" incremental: unit control, code tables 100001-100060,
// relief items, registrations and invoices, [afterRegistration], payment plans, levy
// details, form stock, collections; "1" basic: unit attribute, code tables,
// relief items, registrations. Any other mode applies nothing (true); the mapping
// download's statements (mode "3") are the download window's.
// Runs on the caller's query inside the caller's transaction: it never begins
// or commits. Progress and failure lines go to the download log; on failure
// Message holds the last line and enableDownload tells whether the window
// may offer "下载" again.
bool ApplyTaskData(const QString &mode, TMySQLQuery &query, QString &Message, bool &enableDownload,
                   const AfterRegistrationStep &afterRegistration = {});

// Keeps the rows now in bdc_sjxz_temp as the fetched data of one task of a
// batch (the XZ_RWLB row id), replacing what was kept for it. Raises DbError.
void HoldDownloadedTask(TMySQLQuery &query, const QString &batch, int taskId);

// A full download of a batch whose tasks were all fetched and held: in one
// transaction the local data is emptied (ClearCodeTables), then each task of
// the batch (XZ_RWLB order: XZSX, id) has its held rows loaded into
// bdc_sjxz_temp and applied in mode "0"; the held rows go and everything is
// committed at once. Any failure rolls the whole of it back: the local data
// stays as it was and the held rows stay for another try.
bool ApplyFullDownload(TMySQLQuery &query, const QString &batch, QString &Message, bool &enableDownload);
