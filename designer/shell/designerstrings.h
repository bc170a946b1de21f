#pragma once

#include <QHash>
#include <QLocale>
#include <QString>

// The designer's texts by number. Every message of the designer is loaded
// through LoadResString: from the loaded language file when it holds the
// number, else from the program's own table; an unknown number gives "".
QString LoadResString(unsigned id);

// A language file "QBD_<code>.lng" beside the program: UTF-8 lines
// "<number>=<text>" (escapes \n, \r, \t, \\), blank lines and "#" comments
// ignored. It replaces the program's own text of every number it holds.
class CLanguageResources {
public:
    // The three-letter language code of a locale, as the language files are
    // named ("CHS", "ENU", ...); "" for a locale without a known code.
    static QString LanguageCode(const QLocale &locale);

    // Loads "QBD_<code>.lng" from folder, else "QBD_ENU.lng"; returns the file
    // loaded, or "" when neither could be read (the program's own texts stay).
    static QString Load(const QString &folder, const QString &code);
    static bool LoadFile(const QString &path);
    static void Unload();
    static QString LoadedFile();

    // The text of id; false (and "") when neither the file nor the program has one.
    static bool Lookup(unsigned id, QString *text);
};
