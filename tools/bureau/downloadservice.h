#pragma once

#include <QString>

#include "transaction.h"

class BureauState;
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
// served from the shared files.
//
// The fixtures are the enterprise's starting state: what its uploads stored
// replaces them (BureauState, by the enterprise code of the request), and the
// unit control record (000001) carries the enterprise's current control
// codes. A project's house task (10501 with data1) sends that project's
// houses and owners. A --reply-code fault answers its code and text.
class DownloadService {
public:
    DownloadService(const Fixtures &fixtures, const BureauState &state, int pageSize);

    static bool isTask(const QString &kind);
    BureauReply task(const BureauRequest &request);
    BureauReply nextPage(const BureauRequest &request);

    // The records of a task for the enterprise, as the pages send them.
    QStringList records(const QString &ownCode, const QString &enterprise, const QString &task,
                        const QString &data1) const;

private:
    BureauReply page(const QStringList &records, const QString &task, int from, const QString &data1,
                     const QString &startDate) const;

    const Fixtures &fixtures_;
    const BureauState &state_;
    int pageSize_;
};
