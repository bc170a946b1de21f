/*
 * Turns a numeric id into text through two layers: a hash filled from a language file, then a hash
 * built from the compiled-in table. Load picks the file, LoadFile parses it into the shared
 * LanguageState, and Lookup consults that state before the table. Because the second layer needs
 * no file, ids resolve before any load and after Unload too.
 */
#include "designerstrings.h"

#include <utility>

#include <QFile>
#include <QFileInfo>

namespace designer_strings {
extern const std::pair<unsigned, const char16_t *> kOwnTable[];
extern const std::size_t kOwnTableSize;
}  // namespace designer_strings

namespace {

// Both fields change together, in LoadFile and Unload, so an empty file name means that no
// language file is in force.
struct LanguageState {
    QHash<unsigned, QString> texts;
    QString file;
};

LanguageState &language()
{
    // Built on first use, so a text can be looked up even while other static objects are still
    // being constructed.
    static LanguageState state;
    return state;
}

// Converts the table once, on the first id that the language file does not supply. Each text must
// end in a null character, since fromUtf16 gets no length. If a number occurs twice, the later row
// wins.
const QHash<unsigned, QString> &ownTable()
{
    static const QHash<unsigned, QString> table = [] {
        QHash<unsigned, QString> t;
        for (std::size_t i = 0; i < designer_strings::kOwnTableSize; ++i)
            t.insert(designer_strings::kOwnTable[i].first,
                     QString::fromUtf16(designer_strings::kOwnTable[i].second));
        return t;
    }();
    return table;
}

// Works in one pass from left to right, so an escaped backslash is used up before the next
// character is seen: the three characters \\n become a backslash and an n, not a line break.
QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // A backslash at the very end has no partner and is kept as it is.
        if (c == u'\\' && i + 1 < text.size()) {
            QChar n = text[++i];
            switch (n.unicode()) {
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case '\\': out += u'\\'; break;
            // An unknown escape keeps both characters, so \q stays \q.
            default: out += c; out += n; break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString LoadResString(unsigned id)
{
    QString text;
    CLanguageResources::Lookup(id, &text);
    return text;
}

QString CLanguageResources::LanguageCode(const QLocale &locale)
{
    // The abbreviated language names the language files carry, by language
    // and, where one language has several, by territory.
    struct Entry { QLocale::Language language; QLocale::Territory territory; const char *code; };
    // The first match wins, so the rows with a territory must stand before the AnyTerritory row of
    // their language. Chinese with Taiwan stops at CHT, while Chinese with a territory not listed
    // runs on to CHS.
    static const Entry table[] = {
        {QLocale::Chinese, QLocale::Taiwan, "CHT"},    {QLocale::Chinese, QLocale::HongKong, "ZHH"},
        {QLocale::Chinese, QLocale::Macao, "ZHM"},     {QLocale::Chinese, QLocale::Singapore, "ZHI"},
        {QLocale::Chinese, QLocale::AnyTerritory, "CHS"},
        {QLocale::English, QLocale::UnitedKingdom, "ENG"}, {QLocale::English, QLocale::Australia, "ENA"},
        {QLocale::English, QLocale::Canada, "ENC"},    {QLocale::English, QLocale::AnyTerritory, "ENU"},
        {QLocale::German, QLocale::AnyTerritory, "DEU"}, {QLocale::French, QLocale::AnyTerritory, "FRA"},
        {QLocale::Japanese, QLocale::AnyTerritory, "JPN"}, {QLocale::Korean, QLocale::AnyTerritory, "KOR"},
        {QLocale::Spanish, QLocale::AnyTerritory, "ESN"}, {QLocale::Italian, QLocale::AnyTerritory, "ITA"},
        {QLocale::Russian, QLocale::AnyTerritory, "RUS"}, {QLocale::Portuguese, QLocale::Brazil, "PTB"},
        {QLocale::Portuguese, QLocale::AnyTerritory, "PTG"},
    };
    for (const Entry &e : table)
        if (e.language == locale.language()
            && (e.territory == QLocale::AnyTerritory || e.territory == locale.territory()))
            return QString::fromLatin1(e.code);
    return QString();
}

QString CLanguageResources::Load(const QString &folder, const QString &code)
{
    // Clears the old texts first; otherwise a previous language would stay in force when neither
    // file can be opened.
    Unload();
    // An empty folder must not yield a leading slash, which would point at the root; the bare name
    // is taken relative to the current directory.
    const QString base = folder.isEmpty() ? QString() : folder + u'/';
    if (!code.isEmpty() && LoadFile(base + QStringLiteral("QBD_") + code + QStringLiteral(".lng")))
        return LoadedFile();
    if (LoadFile(base + QStringLiteral("QBD_ENU.lng")))
        return LoadedFile();
    return QString();
}

bool CLanguageResources::LoadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Filled apart from the shared state, so a file that cannot be opened leaves the texts loaded
    // earlier untouched.
    QHash<unsigned, QString> texts;
    // The lines below are views into this string, so it has to outlive the loop.
    const QString content = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        // Only the first equals sign divides the line: "12=a=b" gives number 12 the text "a=b". A
        // line without one, or starting with one, is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        bool ok = false;
        // Spaces around the number are dropped, but those after the equals sign belong to the
        // text. When a number is repeated, the last line counts.
        const unsigned id = line.left(eq).trimmed().toUInt(&ok);
        if (ok)
            texts.insert(id, unescape(line.mid(eq + 1)));
    }
    language().texts = std::move(texts);
    language().file = QFileInfo(path).absoluteFilePath();
    return true;
}

void CLanguageResources::Unload()
{
    language().texts.clear();
    language().file.clear();
}

QString CLanguageResources::LoadedFile() { return language().file; }

// An entry in the file wins even if its text is empty: "12=" yields true and "". The pointer is
// written on every path, so it must not be null.
bool CLanguageResources::Lookup(unsigned id, QString *text)
{
    auto it = language().texts.constFind(id);
    if (it != language().texts.constEnd()) {
        *text = *it;
        return true;
    }
    auto own = ownTable().constFind(id);
    if (own != ownTable().constEnd()) {
        *text = *own;
        return true;
    }
    text->clear();
    return false;
}
