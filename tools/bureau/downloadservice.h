#pragma once

#include <QString>
#include <QStringList>

#include "transaction.h"

class Fixtures;

// The bureau's side of a download (transaction 1336411, request kinds 10101 to
// 11301, and 11 for a next page). A task's records are the lines of the
// fixture "download-<kind>.txt" (one record per line, "~|~" between its
// fields), sent in pages of pageSize records: "4" and six continuation fields
// of the simulator's own (task, next record, page size, data1, start date,
// "P") while more follow, "0" with the last page. A fixture
// "download-<kind>.reply" instead is the first reply as it stands. A task
// without a fixture has no records. An account of accounts.json has its own
// download files in the folder named by its login ("<login>/download-<kind>.txt",
// found by the own local tax code of the request); a task the folder lacks is
// served from the shared files. A --reply-code fault answers its code and
// text. A task reads its file once, when it starts: its next pages come from
// the records read then, as a server pages through one result.
class DownloadService {
public:
    DownloadService(const Fixtures &fixtures, int pageSize);

    static bool isTask(const QString &kind);
    BureauReply task(const BureauRequest &request);
    BureauReply nextPage(const BureauRequest &request);

private:
    BureauReply page(const QString &account, const QString &task, int from, const QString &data1,
                     const QString &startDate);

    const Fixtures &fixtures_;
    int pageSize_;
    // The records of the task last started, by the name of their file.
    QString readName_;
    QStringList readLines_;
};
