#pragma once

#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "registry.h"

// One file-system path held as text, in the Windows form the designer's project
// files store ("C:\Proj\r\a.qbr", "sub\report.qbr"). Every path that enters is
// cleaned on the way in (white space, surrounding quotes, environment references,
// "." and ".." segments, the long-path prefix); the class takes paths apart, puts
// them together and moves between relative and absolute forms as plain text logic.
//
// The members that ask the file system (Exists, GetAttributes, FindOnPath,
// MakeSystemFolder...) read a held path as a path of this machine by turning its
// backslashes into slashes: "\home\u\a.qbr" is /home/u/a.qbr, a relative path is
// taken against the current folder. A drive path ("C:\x"), a network path
// ("\\srv\sh"), a URL or any other path with a scheme has no meaning here: it
// does not exist. Paths that come from this machine (the current folder, the
// program file, a folder of PATH) are held the same way, with backslashes, so
// that the text operations work on them; GetString(PSO_FORWARD_SLASHES) or
// LocalPath() gives them back in the local form. LocalPathBesideProject turns a
// stored relative path into a path beside the project file.

// Windows error codes the path routines report through PathLastError().
namespace PathError {
inline constexpr long Success = 0;
inline constexpr long FileNotFound = 2;
inline constexpr long AccessDenied = 5;
inline constexpr long InvalidData = 13;
inline constexpr long EnvVarNotFound = 203;
inline constexpr long NotADirectory = 267;
}  // namespace PathError

// The Windows file attribute bits that mean something on this machine.
namespace FileAttributes {
inline constexpr quint32 ReadOnly = 0x01;   // the owner may not write
inline constexpr quint32 Hidden = 0x02;     // a dot-file
inline constexpr quint32 System = 0x04;     // never set here; honoured in masks
inline constexpr quint32 Directory = 0x10;
inline constexpr quint32 Normal = 0x80;     // a file with none of the bits above
inline constexpr quint32 Invalid = 0xFFFFFFFF;  // the path does not exist
}  // namespace FileAttributes

// What GetAttributesEx reports of one file or folder. A folder's size is 0. The
// creation time is the file system's birth time where it keeps one, else the
// time of the last status change.
struct FileAttributeData {
    quint32 attributes = 0;
    QDateTime creationTime;
    QDateTime lastAccessTime;
    QDateTime lastWriteTime;
    quint64 size = 0;
};

// The calling thread's last error code, as the registry and environment routines
// leave it.
long PathLastError();
void SetPathLastError(long code);

class CPathString {
public:
    // Cleaning flags; the steps run in the order of the list, whatever the bits.
    enum : unsigned {
        PSC_TRIM = 0x001,
        PSC_UNQUOTE = 0x002,
        PSC_TRIM_QUOTED = 0x004,
        PSC_CANONICALIZE = 0x008,
        PSC_STRIP_LONG_PREFIX = 0x010,
        PSC_SLASH_TO_BACKSLASH = 0x020,
        PSC_PRETTY = 0x040,
        PSC_REMOVE_ARGS = 0x080,
        PSC_REMOVE_ICON_INDEX = 0x100,
        PSC_EXPAND_ENV = 0x200,
        PSC_DEFAULT = 0x21F,
        PSC_PLAIN_REGISTRY = 0x1F,  // the default without environment expansion
    };
    // Output flag of GetString: backslashes become forward slashes.
    static constexpr unsigned PSO_FORWARD_SLASHES = 0x004;

    enum RootType {
        PRT_NONE = 0,
        PRT_DRIVE_ROOT = 1,
        PRT_DRIVE = 2,
        PRT_LONG_PATH = 4,
        PRT_SERVER = 5,
        PRT_SHARE = 6,
        PRT_URL = 7,
        PRT_SCHEME = 8,
    };

    CPathString() = default;
    CPathString(const QString &text, unsigned flags = PSC_DEFAULT);
    CPathString(const char *text, unsigned flags = PSC_DEFAULT);
    CPathString(const CPathString &other) = default;
    CPathString &operator=(const CPathString &other) = default;
    CPathString &operator=(const QString &text);
    CPathString &operator=(const char *text);
    ~CPathString() = default;

    void Assign(const QString &text, unsigned flags);
    void ApplyCleaning(unsigned flags);

    operator const QString &() const { return path_; }
    const QString &Text() const { return path_; }
    bool IsEmpty() const { return path_.isEmpty(); }
    QString GetString(unsigned flags = 0) const;
    // The text of GetString, for callers that hand it on as a COM string.
    QString GetBstr(unsigned flags = 0) const { return GetString(flags); }
    // Where the path lies on this machine (see the top of the file); empty when
    // it has no local meaning.
    QString LocalPath() const;

    // Parts of the path.
    CPathString GetDirectory(bool withRoot) const;
    QString GetFileName() const;
    QString GetTitle() const;
    QString GetExtension() const;
    QString GetRootPart() const;
    int GetRootType(int *rootLength = nullptr) const;
    QString GetRoot(int *rootType = nullptr) const;
    int GetDriveNumber() const;
    char GetDriveLetter() const;
    CPathString GetCommonPrefix(const QString &other) const;
    bool IsRelative() const;
    bool MatchSpec(const QString &patterns) const;

    // The file system. None of these changes the path.
    bool Exists() const;
    bool IsDirectory() const;
    // A system folder is a folder with the read-only (or system) bit: Linux has no
    // system-folder attribute, so MakeSystemFolder marks one by taking away the
    // owner's write permission. An empty path tests the attribute mask instead.
    bool IsSystemFolder(quint32 attributeMask = 0) const;
    // FileAttributes bits, or FileAttributes::Invalid when the path does not exist.
    quint32 GetAttributes() const;
    // Clears *data, then fills it; false when the path does not exist.
    bool GetAttributesEx(FileAttributeData *data) const;
    // Marks (make) or unmarks an existing folder as a system folder; PathLastError()
    // is 0 on success, else FileNotFound, NotADirectory or AccessDenied.
    bool MakeSystemFolder(bool make) const;

    // Changing the path in place.
    void Trim() { ApplyCleaning(PSC_TRIM); }
    void Unquote() { ApplyCleaning(PSC_UNQUOTE); }
    void Canonicalize() { ApplyCleaning(PSC_CANONICALIZE); }
    void RemoveLongPathPrefix() { ApplyCleaning(PSC_STRIP_LONG_PREFIX); }
    void MakePretty() { ApplyCleaning(PSC_PRETTY); }
    void ExpandEnvironment() { ApplyCleaning(PSC_EXPAND_ENV); }
    void AddBackslash();
    void RemoveBackslash();
    void Append(const QString &more);
    static CPathString Combine(const CPathString &base, const QString &more);
    void AddExtension(const QString &extension);
    void RemoveExtension();
    void RemoveFileSpec();
    void RenameExtension(const QString &extension);
    bool MakeRelative(const CPathString &base);
    bool MakeAbsolute(const CPathString &base);
    CPathString RelativePathTo(const QString &target, bool thisIsFolder) const;
    bool ReplaceEnvPrefix(const QString &variable);
    bool SubstituteEnvFolders();
    // A relative path becomes absolute against the current folder.
    void MakeFullPath();
    // Any non-empty path becomes absolute against the current folder and has its
    // "." and ".." steps folded.
    void SearchAndQualify();
    // A bare file name is looked for in the extra folders, then in the folders of
    // PATH; when found the path becomes that file and PathLastError() is 0,
    // otherwise it stays and PathLastError() is FileNotFound.
    bool FindOnPath(const QStringList &extraFolders = {});

    // Command lines, icon locations, drive roots and the registry.
    static CPathString SplitCommandLine(const QString &commandLine, QString *arguments = nullptr,
                                        unsigned flags = PSC_DEFAULT);
    static CPathString SplitIconLocation(const QString &location, int *iconIndex = nullptr,
                                         unsigned flags = PSC_DEFAULT);
    static CPathString BuildRoot(int driveNumber);
    // The program's own file; empty when it cannot be found.
    static CPathString GetModulePath();
    static CPathString GetCurrentFolder();

    // Display: "..." stands in for part of the folder so that the file name stays
    // whole; when even "...\" and the file name do not fit, the file name is cut
    // and ends in "...". CompactToLength counts the terminating zero of the
    // platform's buffer in maxChars (the result has at most maxChars - 1
    // characters); its compaction flags are reserved. CompactToWidth measures
    // with textWidth in place of a device context, so this library stays free of
    // window code; SetDlgItemPath hands the text compacted to the field's width
    // to setText.
    QString CompactToWidth(const std::function<int(const QString &)> &textWidth, int width,
                           unsigned outputFlags = 0) const;
    QString CompactToLength(int maxChars, quint32 compactFlags = 0, unsigned outputFlags = 0) const;
    void SetDlgItemPath(const std::function<void(const QString &)> &setText,
                        const std::function<int(const QString &)> &textWidth, int width,
                        unsigned outputFlags = 0) const;
    static CPathString ReadFromRegistry(RegistryHive root, const QString &subKey, const QString &valueName);
    long WriteToRegistry(RegistryHive root, const QString &subKey, const QString &valueName, bool expandable) const;

private:
    static CPathString Raw(const QString &text);
    QString path_;
};

// The value of an environment variable; empty when it is not set (PathLastError
// then says so) or empty.
QString GetEnvironmentText(const QString &name);
// The upper-case drive letter of a text such as "c:\x", or 0.
char DriveLetterOfText(const QString &text);

// Where a path stored in a project file lies on this machine: a relative stored
// path ("sub\report.qbr", "..\shared\r.qbr") is taken beside the project file,
// with its backslashes as slashes and its "." and ".." steps folded. A path that
// is not relative in the stored form (a drive, a colon, a leading backslash) or
// an absolute local path comes back unchanged, as does anything when the project
// file has no path yet.
QString LocalPathBesideProject(const QString &projectFile, const QString &storedPath);
