#pragma once

#include <functional>

#include <QString>

// Requests to the bureau's service "1336411": the connection test (kind 9),
// the permission to exchange (kind 3), and download tasks whose replies come
// back in pages of records, each page stored whole into bdc_sjxz_temp.

// One download task of the download window's list.
struct TXZRWRecord {
    QString GUID;        // batch of the tasks of one download
    QString CZYID;       // operator
    int CZRQ = 0;        // server date yyyymmdd
    int CZDM = 0;        // task code, sent as the request kind (10101 ... 11301)
    QString RWMS;        // description
    int XZSX = 0;        // order of the task
    int StartDate = 0;   // yyyymmdd; 0 from the beginning
    QString data1, data2, data3;  // arguments; data1 travels in the request
    bool FullDownload = false;    // both control codes go as "0"
};

inline constexpr int kServerRequestConnection = 9;
inline constexpr int kServerRequestPermission = 3;
inline constexpr int kServerRequestNextPage = 11;
inline constexpr int kDownloadFields = 70;  // zd1 .. zd70

// One record of 49 fields and "~@~": own local tax code, enterprise code at the
// bureau, kind, start date (19000101 for 0), control code, declaration control
// code, server date, data1, 41 empty fields. Throws DbError when the server
// date cannot be read.
bool BuildRequestBody(QString &body, int kind, const TXZRWRecord &task);

// Kind 9 or 3. -1 with the library's message when the request failed;
// kind 9 gives 0; kind 3 gives the bureau's code (0 may exchange, 1 one-sided
// account with "DBZ_CZRQ,a,ZB_CZRQ,b,DBZ_CZRQ_OLD,c", 3, 5, 6, 100 unreadable;
// another code is 3 with "业务数据出错！"). Renumbering records the reply
// carries are applied.
int RequestServer(QString &text, int kind, const QString &transCode);

// Downloads one task into bdc_sjxz_temp, page by page; false with the message.
// Pages stored before a failure stay (the caller marks the task failed).
bool DownloadTask(QString &message, int kind, const TXZRWRecord &task);

// Stores one reply page: every record, and what follows the status character
// of the first one when not empty, as one row (field i in zd(i+1)). The page
// is stored whole or not at all.
bool StoreDownloadPage(QString &message, const QString &reply);

// Adds the task to XZ_RWLB (its nine columns). Throws DbError on failure.
bool AddDownloadTask(const TXZRWRecord &task);

// The download window's log and gauge: sinks it sets while it exists.
using DownloadLogSink = std::function<void(const QString &)>;
using DownloadProgressSink = std::function<void(int done, int total)>;
void SetDownloadLogSink(DownloadLogSink sink);
void SetDownloadProgressSink(DownloadProgressSink sink);
bool LogDownloadMessage(const QString &text);
// Moves the gauge, when the window has set one.
void ReportDownloadProgress(int done, int total);
