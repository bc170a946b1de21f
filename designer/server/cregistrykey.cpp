/*
 * Wraps TRegistry so that callers work relative to one held key and get plain success answers.
 * Create and Open set m_bHeld and Close clears it; the methods that read, write or enumerate
 * refuse while it is false, which keeps them off the hive's root. Reads leave the caller's
 * variable untouched on failure, so a default put there beforehand survives.
 */
#include "cregistrykey.h"

#include "gbk.h"

namespace {

// The stored size of a text with its terminating zero, in the program's
// code page.
int storedBytes(const QString &text)
{
    // Counts bytes, not characters: two Chinese characters take two bytes each in GBK, so they
    // count 5 with the zero.
    return int(gbk::encodeLossy(text).size()) + 1;
}

}  // namespace

CRegistryKey::CRegistryKey(RegistryHive root) : m_key(root)
{
    m_key.OpenKey(QStringLiteral("\\"), false);
}

CRegistryKey::~CRegistryKey()
{
    Close();
}

bool CRegistryKey::Create(const QString &subkey)
{
    if (subkey.isEmpty())
        return false;
    if (!m_key.OpenKey(subkey, true))
        return false;
    m_bHeld = true;
    return true;
}

bool CRegistryKey::Open(const QString &subkey)
{
    if (subkey.isEmpty())
        return false;
    const QString held = m_key.CurrentPath();
    if (!m_key.KeyExists(subkey))
        return false;
    if (!m_key.OpenKey(subkey, false)) {
        // Goes back to the key held before; the leading backslash makes the path count from the
        // root.
        m_key.OpenKey(QStringLiteral("\\") + held, false);
        return false;
    }
    m_bHeld = true;
    return true;
}

bool CRegistryKey::Close()
{
    // The answer tells whether a key was held, so a second Close in a row gives false.
    const bool held = m_bHeld;
    m_key.CloseKey();
    m_bHeld = false;
    return held;
}

bool CRegistryKey::DeleteKey(const QString &subkey)
{
    return !subkey.isEmpty() && m_key.DeleteKey(subkey);
}

bool CRegistryKey::WriteString(const QString &name, const QString &text)
{
    return m_bHeld && m_key.WriteString(name, text);
}

bool CRegistryKey::ReadString(const QString &name, QString &text) const
{
    if (!m_bHeld || !m_key.ValueExists(name))
        return false;
    const QString value = m_key.ReadString(name);
    // The longest text accepted is 199 bytes plus the zero.
    if (storedBytes(value) > kMaxValueBytes)
        return false;
    text = value;
    return true;
}

bool CRegistryKey::EnumKey(int index, QString &name) const
{
    if (!m_bHeld || index < 0)
        return false;
    const QStringList names = m_key.GetKeyNames();
    if (index >= names.size() || storedBytes(names.at(index)) > kMaxValueBytes)
        return false;
    name = names.at(index);
    return true;
}

bool CRegistryKey::DeleteValue(const QString &name)
{
    return m_bHeld && m_key.DeleteValue(name);
}

bool CRegistryKey::WriteDword(const QString &name, quint32 number)
{
    // Numbers are stored as decimal text, which ReadDword parses back; text that is no unsigned
    // 32-bit number makes it fail.
    return m_bHeld && m_key.WriteString(name, QString::number(number));
}

bool CRegistryKey::ReadDword(const QString &name, quint32 &number) const
{
    if (!m_bHeld || !m_key.ValueExists(name))
        return false;
    bool ok = false;
    const quint32 value = m_key.ReadString(name).toUInt(&ok);
    if (ok)
        number = value;
    return ok;
}
