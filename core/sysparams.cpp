/*
 * Reads and writes the settings rows of bm_xtqxkz and the program's config.ini, and fills the
 * unit's identity from the database. GetSysParam and SetSysParam pass values through the
 * scrambler, while the Plain functions store them as they are, so a value must be read by the kind
 * that wrote it. Both plain and scrambled reads answer "0" for a missing row; TryGetSysParamPlain
 * tells that case from a stored "0". Database access runs over DM's select connection, so DM must
 * exist first.
 */
#include "sysparams.h"

#include <array>

#include "datamodule.h"
#include "globals.h"
#include "inifile.h"
#include "publicfunctions.h"
#include "systemsettings.h"

// ---- Scrambler -----------------------------------------------------------
//
// A substitution over the 95 characters 33..127: the character at place p of
// the alphabet becomes the one at place table[(p + offset(i)) % 95], where
// offset depends on the key pair and the character's position i. The table is
// a fixed permutation. An empty value is stored as the scrambled default text.

namespace {

constexpr int kFirst = 33;
constexpr int kCount = 95;
constexpr int kKeyA = 53;
constexpr int kKeyB = 17;
const QString kDefaultText = QStringLiteral("#Empty$Value%00");  // 15 characters

struct Tables {
    std::array<int, kCount> forward{};
    std::array<int, kCount> inverse{};
    Tables()
    {
        // a fixed permutation: multiply by a unit of Z/95 and shift
        for (int p = 0; p < kCount; ++p)
            forward[size_t(p)] = (p * 37 + 11) % kCount;
        // 37 shares no factor with 95 = 5 * 19, so each place is hit exactly once and inverse has
        // no gaps. Place 0 goes to 11, so inverse[11] is 0.
        for (int p = 0; p < kCount; ++p)
            inverse[size_t(forward[size_t(p)])] = p;
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

int offsetAt(int position)
{
    // Equal characters come out differently at neighbouring positions: the offsets run 53, 70, 87,
    // then 104 - 95 = 9.
    return (kKeyA + kKeyB * position) % kCount;
}

// Drops spaces, control characters below 33 and everything above 127, such as Chinese text,
// because the tables have no place for them: "A B" becomes "AB".
QString keepAlphabet(const QString &text)
{
    QString result;
    for (QChar c : text)
        if (c.unicode() >= kFirst && c.unicode() < kFirst + kCount)
            result.append(c);
    return result;
}

}  // namespace

QString EncryptStr(const QString &text)
{
    QString plain = keepAlphabet(text);
    // A text with nothing left, such as a single space, takes the default text, so the result is
    // never empty; DecryptStr turns it back into an empty text.
    if (plain.isEmpty())
        plain = kDefaultText;
    QString result;
    result.reserve(plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        // For "A" at position 0, p = 65 - 33 = 32, the place is (32 + 53) % 95 = 85 and
        // forward[85] = 21, so "6" (54) is stored.
        const int p = plain.at(i).unicode() - kFirst;
        result.append(QChar(kFirst + tables().forward[size_t((p + offsetAt(i)) % kCount)]));
    }
    return result;
}

QString DecryptStr(const QString &text)
{
    const QString scrambled = keepAlphabet(text);
    QString result;
    result.reserve(scrambled.size());
    for (int i = 0; i < scrambled.size(); ++i) {
        const int q = tables().inverse[size_t(scrambled.at(i).unicode() - kFirst)];
        // Takes the offset off again. In C++ a negative % stays negative, so 95 is added before
        // the second %: q = 10 at position 0 gives -43, then 52. A stored "6" gives 85 - 53 = 32,
        // which is "A".
        result.append(QChar(kFirst + ((q - offsetAt(i)) % kCount + kCount) % kCount));
    }
    return result == kDefaultText ? QString() : result;
}

// ---- Settings table ------------------------------------------------------

QString GetSysParam(const QString &module, const QString &code)
{
    if (module.isEmpty() || code.isEmpty() || !DM)
        return QStringLiteral("0");
    bool ok = false;
    const int m = module.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("0");
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // The module goes into the text only as a parsed integer; the code is bound as a parameter.
    const QString sql = QStringLiteral("select BLZ from bm_xtqxkz where MKBM=%1 and BLBM=:BLBM").arg(m);
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("BLBM"), code);
    if (OpenSql(q, sql, true) != 1)
        return QStringLiteral("0");
    // Empty when the default text was stored, unlike the "0" of an unset value.
    return DecryptStr(q.FieldByName(QStringLiteral("BLZ")).AsString());
}

QString GetSysParam(int module, const QString &code)
{
    return GetSysParam(QString::number(module), code);
}

bool SetSysParam(const QString &module, const QString &code, const QString &value)
{
    // An empty argument counts as success and writes nothing, so this call cannot clear a setting.
    if (module.isEmpty() || code.isEmpty() || value.isEmpty())
        return true;
    if (!DM)
        return false;
    bool ok = false;
    const int m = module.trimmed().toInt(&ok);
    if (!ok)
        return false;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString countSql = QStringLiteral("select count(*) as n from bm_xtqxkz where MKBM=:MKBM and BLBM=:BLBM");
    q.SetSQL(countSql);
    q.SetParam(QStringLiteral("MKBM"), m);
    q.SetParam(QStringLiteral("BLBM"), code);
    const int count = OpenSql(q, countSql, true) ? q.FieldByName(QStringLiteral("n")).AsInteger() : 0;
    try {
        if (count == 1) {
            q.SetSQL(QStringLiteral("Update bm_xtqxkz  set  BLZ =:BLZ  where MKBM = :MKBM  and BLBM = :BLBM"));
        } else {
            q.SetSQL(QStringLiteral("SET NAMES GBK;INSERT INTO bm_xtqxkz(MKBM,BLBM,BLM,BLZ,YXXGBJ,QYBJ) "
                                    "Values(:MKBM,:BLBM,:BLM,:BLZ,1,1)"));
            q.SetParam(QStringLiteral("BLM"), QStringLiteral("新增变量"));
        }
        q.SetParam(QStringLiteral("MKBM"), m);
        q.SetParam(QStringLiteral("BLBM"), code);
        // Scrambled here, so callers pass plain text; spaces and Chinese characters are lost on
        // the way.
        q.SetParam(QStringLiteral("BLZ"), EncryptStr(value));
        q.ExecSQL();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool TryGetSysParamPlain(int module, const QString &code, QString &value)
{
    // Cleared first, so a false result never leaves the caller's old text behind.
    value.clear();
    if (!DM)
        return false;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("select BLZ from bm_xtqxkz where MKBM=:MKBM and BLBM=:BLBM"));
    q.SetParam(QStringLiteral("MKBM"), module);
    q.SetParam(QStringLiteral("BLBM"), code);
    try {
        q.Open();
        if (q.IsEmpty())
            return false;
        value = q.FieldByName(QStringLiteral("BLZ")).AsString();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QString GetSysParamPlain(int module, const QString &code)
{
    QString value;
    return TryGetSysParamPlain(module, code, value) ? value : QStringLiteral("0");
}

bool SetSysParamPlain(int module, const QString &code, const QString &value)
{
    if (!DM)
        return false;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ=:BLZ where MKBM=:MKBM and BLBM=:BLBM"));
    q.SetParam(QStringLiteral("BLZ"), value);
    q.SetParam(QStringLiteral("MKBM"), module);
    q.SetParam(QStringLiteral("BLBM"), code);
    try {
        q.ExecSQL();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// ---- Unit identity -----------------------------------------------------------

void LoadUnitInfo(bool twin)
{
    // A reference, so each field below goes straight into the global and stays there if a later
    // query throws.
    TBDWInfo &info = twin ? UnitInfoTwin : UnitInfo;
    const QString localCode = GetSysParam(100, QStringLiteral("bdwdsbm"));
    // GetSysParam also gives "0" while DM is null, so this return keeps the queries below from
    // using it. info stays as it was.
    if (localCode == QLatin1String("0")) {
        if (twin)
            ShowInfo(QStringLiteral("请先从地税服务器下载数据！"));
        return;
    }
    info.LocalTaxCode = localCode;
    try {
        const QString office = GetSysParam(100, QStringLiteral("glswbmbm"));
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        const QString officeSql = QStringLiteral("select SWBM from BM_SWBM where SWBMBM=:SWBMBM");
        q.SetSQL(officeSql);
        q.SetParam(QStringLiteral("SWBMBM"), office);
        if (OpenSql(q, officeSql, true) > 0)
            info.TaxOfficeName = q.FieldByName(QStringLiteral("SWBM")).AsString();
        else
            info.TaxOfficeName = DefaultTaxOfficeName();

        if (OpenSql(q, QStringLiteral("set names gbk;Select * From BDC_SWDJZB Where MZHBJ = 5 "), true) > 0) {
            auto field = [&q](const char *name) {
                const QString v = q.FieldByName(QLatin1String(name)).AsString();
                return v.isEmpty() ? QStringLiteral("0") : v;
            };
            info.DYQYNM = field("DYQYNM");
            info.QYNM = field("QYNM");
            info.NSRSBH = field("NSRSBH");
            info.QYMC = field("QYMC");
            // Address and telephone are shown and printed as they are: an
            // empty one stays empty instead of a "0" on the pages.
            info.DZ = q.FieldByName(QStringLiteral("DZ")).AsString();
            info.LXDH = q.FieldByName(QStringLiteral("LXDH")).AsString();
        }
    } catch (const DbError &) {
        // whatever was read stays; the identity is completed at the next load
    }
}

// ---- config.ini ----------------------------------------------------------------

namespace {

TIniFile config()
{
    // Built anew for each call from ProgramDir, which must therefore be set before the first
    // access.
    return TIniFile(ProgramDir + QStringLiteral("config.ini"));
}

}  // namespace

void ReadDbConfig()
{
    TIniFile ini = config();
    UnitCount = ini.ReadInteger(QStringLiteral("SERVER_COUNT"), QStringLiteral("COUNT"), 1);
    // Another count leaves the connection globals untouched; with more than one unit, RunStartup
    // shows the chooser.
    if (UnitCount != 1)
        return;
    ConfigSection = QStringLiteral("DATEBASE_1");
    DbHost = ini.ReadString(ConfigSection, QStringLiteral("IPAddress"), QString());
    DbPort = ini.ReadInteger(ConfigSection, QStringLiteral("DBPort"), 3306);
    DbName = ini.ReadString(ConfigSection, QStringLiteral("DBName"), QStringLiteral("bdcjzy"));
    DsnName = ini.ReadString(ConfigSection, QStringLiteral("datasource"), QString());
    // Here the section name serves as the key: unit names stand in a section of their own.
    UnitName = ini.ReadString(QStringLiteral("DATABASE_DWMC"), QStringLiteral("DATEBASE_1"), QString());
}

bool WriteConfigString(const QString &section, const QString &key, const QString &value)
{
    TIniFile ini = config();
    return ini.WriteString(section, key, value);
}

bool ReadAutoUpgradeFlag()
{
    // A missing entry reads as 1, so the flag is on unless the file holds 0.
    return config().ReadInteger(QStringLiteral("general"), QStringLiteral("autoUpgrade"), 1) != 0;
}

QString ReadLastLogin()
{
    return config().ReadString(QStringLiteral("general"), QStringLiteral("LastLogin"), QString());
}

void WriteLastLogin(const QString &login)
{
    WriteConfigString(QStringLiteral("general"), QStringLiteral("LastLogin"), login);
}
