#pragma once

#include <QList>
#include <QString>

class TMySQLQuery;

// The download's batch of tasks: one XZ_RWLB row per task, all rows of a
// batch sharing one GUID. The lists per unit kind, and the runner that asks
// the bureau for each task and applies what came back. Progress and failure
// lines go to the download log (LogDownloadMessage).

inline constexpr int kBasicTask = 10101;
inline constexpr int kProjectsTask = 10401;
inline constexpr int kProjectHousesTask = 10501;
inline constexpr int kMappingTask = 11301;

struct DownloadTaskEntry {
    int code = 0;
    int order = 0;
};

// The task list of a unit kind "1" to "4" in its order (empty for any other).
QList<DownloadTaskEntry> DownloadTaskList(const QString &unitKind);
// The description of a task code (empty for an unknown one).
QString DownloadTaskDescription(int code);

// batch: kept when not empty, else a new GUID in braces.
// The basic task 10101 at order 1. False with the error's text.
bool AddBasicTask(QString &batch, QString &message);
// The mapping task 11301 at order 1. False with the error's text.
bool AddMappingTask(QString &batch, QString &message);
// For kinds 0 (full) and 2 (incremental) the list of the unit kind; other
// kinds add nothing. Raises DbError.
bool BuildTaskList(int kind, const QString &unitKind, QString &batch);

// Runs the batch's tasks (XZSX, id order; rows already downloaded are passed
// over). Mode "1" basic and "2" incremental: each task fetched, then applied
// on the exchange query in a transaction of its own; a failing task is rolled
// back and ends the run, the tasks before it stay. Mode "3": the mapping
// statements. Mode "0" full: every task is fetched and held first, then
// ApplyFullDownload replaces the local data in one transaction.
// enableDownload tells whether the window may offer "下载" again.
bool RunTasks(const QString &mode, const QString &batch, QString &message, bool &enableDownload);

// The mapping statements on the staged rows (enterprises 200001, project
// links 200038), on the caller's query and transaction. Raises DbError.
void ApplyMappingStatements(TMySQLQuery &query);
