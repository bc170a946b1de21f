#pragma once

#include <QLibrary>
#include <QString>

// The upgrade kit: a library with the export beginupgrade, and the download
// program it starts, installed beside the main program. A workstation has no
// maker's kit on Linux, so unless an administrator configures a kit library the
// stand-in's own beginupgrade answers: it downloads nothing, runs nothing and
// returns 0 (no upgrade started). A configured kit is loaded from the path given;
// this code never fetches a library or a program itself.

extern "C" {

// Arguments in the kit's order: program file name, product code, office code
// (six characters), two reserved zeros, program version, kit version, a text of
// the caller the kit may fill (unused afterwards), mode 1. Texts are
// zero-terminated GBK. 0: no upgrade was started; anything else: an upgrade runs
// and the caller must end at once so that its files can be replaced.
typedef int (*BeginUpgradeFunction)(const char *program, const char *product, const char *officeCode, int reserved1,
                                    int reserved2, const char *programVersion, const char *kitVersion, char *text,
                                    int mode);

// The stand-in's export: never starts an upgrade.
int beginupgrade(const char *program, const char *product, const char *officeCode, int reserved1, int reserved2,
                 const char *programVersion, const char *kitVersion, char *text, int mode);
}

// One use of the kit: load, check the download program, find the export, call,
// unload (the destructor unloads as well).
class UpgradeKit {
public:
    // libraryPath empty: the built-in stand-in. downloadProgram: the file the
    // kit starts; it must exist for a configured kit (the stand-in needs none).
    UpgradeKit(QString libraryPath, QString downloadProgram);
    ~UpgradeKit();
    UpgradeKit(const UpgradeKit &) = delete;
    UpgradeKit &operator=(const UpgradeKit &) = delete;

    bool BuiltIn() const { return libraryPath_.isEmpty(); }
    const QString &LibraryPath() const { return libraryPath_; }
    const QString &DownloadProgram() const { return downloadProgram_; }

    // False when a configured library cannot be loaded (ErrorString says why).
    bool Load();
    bool DownloadProgramExists() const;
    // The export, or null when the loaded library has none.
    BeginUpgradeFunction Resolve();
    void Unload();

    QString ErrorString() const { return error_; }

    // Calls the export with the texts converted to GBK; a text that GBK cannot
    // hold, or no export, is an error (ok false) and nothing is called.
    int BeginUpgrade(const QString &program, const QString &product, const QString &officeCode,
                     const QString &programVersion, const QString &kitVersion, bool *ok = nullptr);

private:
    QString libraryPath_;
    QString downloadProgram_;
    QLibrary library_;
    BeginUpgradeFunction function_ = nullptr;
    QString error_;
};
