#pragma once

#include <QString>
#include <QStringList>

// An INI file read and written at every access, like the Windows profile
// routines the configuration files were made for: nothing is cached, so two
// programs (or two objects) sharing one file always see each other's writes.
// Section and key names compare without case; values keep their text exactly.
// Files are GBK by default; the registry stand-in keeps UTF-8 files.
class TIniFile {
public:
    enum class Encoding { Gbk, Utf8 };

    explicit TIniFile(QString fileName, Encoding encoding = Encoding::Gbk);

    const QString &FileName() const { return fileName_; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A missing key or a text that is not a whole number gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // False when the file cannot be written or the text cannot be held in GBK;
    // LastError() then says why.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;  // the key names
    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &key);

    QString LastError() const { return lastError_; }

    struct Line;  // one line of the file, kept so a rewrite changes only what it must

private:
    bool load(QList<Line> &lines) const;
    bool save(const QList<Line> &lines);

    QString fileName_;
    Encoding encoding_;
    QString lastError_;
};
