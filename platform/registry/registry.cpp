/*
 * Keeps registry-like keys and values in one INI file per hive, where each key path is a section
 * and each value is an entry in it. resolve() turns a caller's key into a full path, sectionOf()
 * turns that path into a section name, and the public methods look that name up. A TIniFile is
 * constructed anew in each operation, so the object itself holds only the hive, the open path, the
 * open flag and the last error. OpenKey must succeed before values can be read or written.
 */
#include "registry.h"

#include <QDir>
#include <QStandardPaths>

#include "inifile.h"

namespace {

// Key sections carry a prefix so that the root key (empty path) is a section too.
const QString kPrefix = QStringLiteral("HKEY");

// The empty path gives "HKEY"; "Software\ODBC" gives "HKEY\Software\ODBC".
QString sectionOf(const QString &path)
{
    return path.isEmpty() ? kPrefix : kPrefix + QLatin1Char('\\') + path;
}

bool isBelow(const QString &section, const QString &path)
{
    // The trailing backslash keeps siblings apart: for path "A", "HKEY\A\B" is below it but
    // "HKEY\AB" and "HKEY\A" itself are not.
    const QString base = sectionOf(path) + QLatin1Char('\\');
    return section.startsWith(base, Qt::CaseInsensitive);
}

}  // namespace

TRegistry::TRegistry(RegistryHive hive) : hive_(hive) {}

QString TRegistry::HiveFile(RegistryHive hive)
{
    // Read on each call, so a changed variable takes effect at once; an empty value counts as
    // unset.
    QString dir = qEnvironmentVariable("TAVIMO_REGISTRY_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tavimo");
    return QDir(dir).filePath(hive == RegistryHive::LocalMachine ? QStringLiteral("registry-machine.ini")
                                                                 : QStringLiteral("registry-user.ini"));
}

QString TRegistry::normalise(const QString &key)
{
    // Skipping empty parts drops leading, trailing and doubled separators: "\Software//ODBC\"
    // becomes "Software\ODBC".
    QStringList parts = QString(key).replace(QLatin1Char('/'), QLatin1Char('\\'))
                            .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString &p : parts)
        p = p.trimmed();
    return parts.join(QLatin1Char('\\'));
}

QString TRegistry::resolve(const QString &key) const
{
    // A key starting with "\" is absolute; otherwise it is relative to the open key.
    const QString n = normalise(key);
    // The raw key is tested because normalise() has already dropped the leading backslash. With
    // "Software" open, "ODBC" gives "Software\ODBC" while "\ODBC" gives "ODBC".
    if (key.startsWith(QLatin1Char('\\')) || !open_ || current_.isEmpty())
        return n;
    return n.isEmpty() ? current_ : current_ + QLatin1Char('\\') + n;
}

bool TRegistry::KeyExists(const QString &key) const
{
    const QString path = resolve(key);
    if (path.isEmpty())
        return true;
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    const QString section = sectionOf(path);
    // A key also exists when only a deeper section does: "HKEY\A\B\C" alone makes "A" and "A\B"
    // exist.
    for (const QString &s : ini.ReadSections())
        if (s.compare(section, Qt::CaseInsensitive) == 0 || isBelow(s, path))
            return true;
    return false;
}

bool TRegistry::CreateKey(const QString &key)
{
    const QString path = resolve(key);
    // An existing key is left untouched, so an intermediate key known only through its sub-keys
    // gets no section of its own.
    if (KeyExists(key))
        return true;
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    // An empty section marks the key; a placeholder value keeps it in the file.
    if (!ini.WriteString(sectionOf(path), QStringLiteral("@key"), QString())) {
        lastError_ = ini.LastError();
        return false;
    }
    return true;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = resolve(key);
    // The raw key is passed on and resolved again; this gives the same path because current_ does
    // not change before the end. A failed open therefore leaves the previously open key open.
    if (!KeyExists(key)) {
        if (!canCreate) {
            lastError_ = QStringLiteral("key not found: %1").arg(path);
            return false;
        }
        if (!CreateKey(key))
            return false;
    }
    current_ = path;
    open_ = true;
    lastError_.clear();
    return true;
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = resolve(key);
    if (path.isEmpty()) {
        lastError_ = QStringLiteral("cannot delete the root key");
        return false;
    }
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    const QString section = sectionOf(path);
    bool found = false;
    // ReadSections is called once, before the first erase. The first failing erase ends the loop.
    for (const QString &s : ini.ReadSections())
        if (s.compare(section, Qt::CaseInsensitive) == 0 || isBelow(s, path)) {
            found = true;
            if (!ini.EraseSection(s)) {
                lastError_ = ini.LastError();
                return false;
            }
        }
    if (!found)
        lastError_ = QStringLiteral("key not found: %1").arg(path);
    return found;
}

QStringList TRegistry::GetKeyNames() const
{
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    QStringList names;
    // With no key open current_ is empty, so the top-level keys are listed.
    const QString base = sectionOf(current_) + QLatin1Char('\\');
    for (const QString &s : ini.ReadSections()) {
        if (!s.startsWith(base, Qt::CaseInsensitive))
            continue;
        // For base "HKEY\Software\", the section "HKEY\Software\ODBC\ODBC.INI" yields "ODBC".
        // Several sections can yield the same child, so repeats are dropped without regard to case
        // and the first spelling stays.
        const QString child = s.mid(base.size()).section(QLatin1Char('\\'), 0, 0);
        bool seen = false;
        for (const QString &n : names)
            seen = seen || n.compare(child, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(child);
    }
    return names;
}

QStringList TRegistry::GetValueNames() const
{
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    QStringList names = ini.ReadSection(sectionOf(current_));
    // Hides the marker entry that CreateKey writes.
    names.removeAll(QStringLiteral("@key"));
    return names;
}

bool TRegistry::ValueExists(const QString &name) const
{
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    return open_ && ini.ValueExists(sectionOf(current_), name);
}

QString TRegistry::ReadString(const QString &name) const
{
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    return open_ ? ini.ReadString(sectionOf(current_), name, QString()) : QString();
}

int TRegistry::ReadInteger(const QString &name, int defaultValue) const
{
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    return open_ ? ini.ReadInteger(sectionOf(current_), name, defaultValue) : defaultValue;
}

bool TRegistry::WriteString(const QString &name, const QString &value)
{
    if (!open_) {
        lastError_ = QStringLiteral("no key is open");
        return false;
    }
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    if (!ini.WriteString(sectionOf(current_), name, value)) {
        lastError_ = ini.LastError();
        return false;
    }
    return true;
}

bool TRegistry::WriteInteger(const QString &name, int value)
{
    return WriteString(name, QString::number(value));
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!open_)
        return false;
    TIniFile ini(HiveFile(hive_), TIniFile::Encoding::Utf8);
    // A missing value gives false rather than a successful delete of nothing.
    if (!ini.ValueExists(sectionOf(current_), name))
        return false;
    return ini.DeleteKey(sectionOf(current_), name);
}
