/*
 * Runs one upgrade call either through the local beginupgrade or through one looked up in a
 * configured library. Load() must come before Resolve() for a configured library, while
 * BeginUpgrade() resolves by itself if no function is held yet. Failures to load, find the export
 * or encode a text leave their reason in error_.
 */
#include "upgradekit.h"

#include <QByteArray>
#include <QFileInfo>

#include "gbk.h"

extern "C" int beginupgrade(const char *, const char *, const char *, int, int, const char *, const char *, char *,
                            int)
{
    return 0;
}

UpgradeKit::UpgradeKit(QString libraryPath, QString downloadProgram)
    : libraryPath_(std::move(libraryPath)), downloadProgram_(std::move(downloadProgram))
{
}

UpgradeKit::~UpgradeKit()
{
    Unload();
}

bool UpgradeKit::Load()
{
    error_.clear();
    if (BuiltIn())
        return true;
    library_.setFileName(libraryPath_);
    if (!library_.load()) {
        error_ = library_.errorString();
        return false;
    }
    return true;
}

bool UpgradeKit::DownloadProgramExists() const
{
    return BuiltIn() || QFileInfo(downloadProgram_).isFile();
}

BeginUpgradeFunction UpgradeKit::Resolve()
{
    if (BuiltIn())
        function_ = &beginupgrade;
    else if (library_.isLoaded())
        function_ = reinterpret_cast<BeginUpgradeFunction>(library_.resolve("beginupgrade"));
    else
        function_ = nullptr;
    return function_;
}

void UpgradeKit::Unload()
{
    // Cleared before unloading, as the pointer may lead into the library's code.
    function_ = nullptr;
    if (library_.isLoaded())
        library_.unload();
}

int UpgradeKit::BeginUpgrade(const QString &program, const QString &product, const QString &officeCode,
                             const QString &programVersion, const QString &kitVersion, bool *ok)
{
    // Cleared up front so that each early return reports failure; its 0 alone would look like "no
    // upgrade started".
    if (ok)
        *ok = false;
    if (!function_ && !Resolve()) {
        error_ = QStringLiteral("beginupgrade not found");
        return 0;
    }
    // These arrays own the encoded bytes, so the pointers passed to the kit stay valid throughout
    // the call.
    QByteArray texts[5];
    const QString *sources[5] = {&program, &product, &officeCode, &programVersion, &kitVersion};
    for (int i = 0; i < 5; ++i) {
        QString bad;
        const auto bytes = gbk::encode(*sources[i], &bad);
        if (!bytes) {
            error_ = gbk::outsideGbkMessage(bad);
            return 0;
        }
        texts[i] = *bytes;
    }
    // The kit may write into the caller's text; it is not read afterwards.
    char text[1024] = {0};
    const int result = function_(texts[0].constData(), texts[1].constData(), texts[2].constData(), 0, 0,
                                 texts[3].constData(), texts[4].constData(), text, 1);
    // True means the call was made, whatever it returned.
    if (ok)
        *ok = true;
    return result;
}
