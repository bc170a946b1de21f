#pragma once

#include <QString>

// What a file looked like at one moment (its identity, size and change times, or
// that it was missing), so that a value read from it can be kept until the file
// changes. Take a stamp before reading the file: a change made while it is being
// read then shows as a different stamp at the next look.
class FileStamp {
public:
    FileStamp() = default;

    static FileStamp Take(const QString &fileName);

    // True when later shows the file unchanged since this stamp was taken. A file
    // changed within a moment of the stamp is never trusted: the file system's clock
    // is coarse, so a second write in the same tick can leave the same times behind.
    bool StillMatches(const FileStamp &later) const;

private:
    bool taken_ = false;
    bool exists_ = false;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    long long size_ = 0;
    long long modifiedNs_ = 0;
    long long changedNs_ = 0;
    long long takenNs_ = 0;
};
