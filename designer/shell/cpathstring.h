#pragma once

#include <QString>

#include "registry.h"

// One file-system path held as text, in the Windows form the designer's project
// files store ("C:\Proj\r\a.qbr", "sub\report.qbr"). Every path that enters is
// cleaned on the way in (white space, surrounding quotes, environment references,
// "." and ".." segments, the long-path prefix); the class takes paths apart, puts
// them together and moves between relative and absolute forms. All of it is text
// logic: nothing here looks at the file system. LocalPathBesideProject turns a
// stored relative path into a path of this machine.

// Windows error codes the path routines report through PathLastError().
namespace PathError {
inline constexpr long Success = 0;
inline constexpr long FileNotFound = 2;
inline constexpr long AccessDenied = 5;
inline constexpr long InvalidData = 13;
inline constexpr long EnvVarNotFound = 203;
}  // namespace PathError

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

    // Command lines, icon locations, drive roots and the registry.
    static CPathString SplitCommandLine(const QString &commandLine, QString *arguments = nullptr,
                                        unsigned flags = PSC_DEFAULT);
    static CPathString SplitIconLocation(const QString &location, int *iconIndex = nullptr,
                                         unsigned flags = PSC_DEFAULT);
    static CPathString BuildRoot(int driveNumber);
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
