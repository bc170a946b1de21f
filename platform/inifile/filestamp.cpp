/*
 * Captures a file's identity, size and times with stat and compares two captures, so that a caller
 * can tell whether what it read after the earlier one still holds.
 */
#include "filestamp.h"

#include <algorithm>
#include <ctime>

#include <sys/stat.h>

#include <QFile>

namespace {

// Far longer than a tick of the clock that stamps file times.
constexpr long long kSettleNs = 100'000'000;

long long nanoseconds(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

FileStamp FileStamp::Take(const QString &fileName)
{
    FileStamp stamp;
    stamp.taken_ = true;
    // The clock is read before stat, so a change that slips in between gives a small or negative
    // age and the stamp counts as unsettled.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    stamp.takenNs_ = nanoseconds(now);
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return stamp;
    stamp.exists_ = true;
    stamp.device_ = info.st_dev;
    stamp.inode_ = info.st_ino;
    stamp.size_ = info.st_size;
    stamp.modifiedNs_ = nanoseconds(info.st_mtim);
    stamp.changedNs_ = nanoseconds(info.st_ctim);
    return stamp;
}

bool FileStamp::StillMatches(const FileStamp &later) const
{
    if (!taken_ || !later.taken_ || exists_ != later.exists_)
        return false;
    if (!exists_)
        return true;
    // Times 40 ms before the stamp fail even when all fields agree; 250 ms passes.
    const bool settled = takenNs_ - std::max(modifiedNs_, changedNs_) > kSettleNs;
    return settled && device_ == later.device_ && inode_ == later.inode_ && size_ == later.size_
        && modifiedNs_ == later.modifiedNs_ && changedNs_ == later.changedNs_;
}
