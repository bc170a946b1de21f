#include "accountbook.h"

#include <algorithm>

namespace {

const QString kField = QStringLiteral("~|~");

// A download record type: its columns in the order of the record (after the
// type), its key, the column set it may be replaced by (empty: none) and
// the tasks that serve the rows the uploads add.
struct DownloadType {
    const char *type;
    const char *columns;
    const char *key;
    const char *tasks;
    const char *set = "";
};

const DownloadType kDownloadTypes[] = {
    {"200001",
     "NSRSBH QYID DYQYNM QYMC DJZCLXBM DZ DEQYBJ LXDH JAZZBM KFZZBM CZFPBM ZCZJ KFZZPZJGBM JZZZPSZJGBM MZHBJ SWBMBM",
     "DYQYNM MZHBJ", "10101"},
    {"200004", "FCNM FCLXBM DZBM XQBM FH JZMJ ZXRQ CZYBM_ZX BDCXMNM CZRQ_FCBGB CZRQ CZYBM FCSX", "FCNM", "10501"},
    {"200005", "CZRQ FCNM XH QYNM ZJH ZJLXBM HDCZFSBM ZRFBJ FCBL HTLBBM HTBH ZRJG MC", "CZRQ FCNM XH", "10501",
     "FCNM"},
    {"200006", "ZJLXBM ZJH XM XB JTDZ SJHM DWDHHM GJBM WHCDBM JTDH CSRQ", "ZJLXBM ZJH", "10101"},
    {"200030",
     "JZXMNM JZXMMC XMLXBM XMZTBM DZ CZFPBM KGSJ JGSJ XMYTBM XMYS JZMJ GCLXBM CBFSBM JZXMNM_ZBGC JZXMNM_SJ QYNM_JSDW "
     "QYNM_SGDW WJZFFDW WJZHM DWBM_SGXKZ SGZBH JSXMNM GCJSHZWH JGGCJK SWJBM XMLBBM XMMBBM XMMBZZRQ JSFSBM XMZXRQ XMZXR "
     "BDCXMNM JZXMHM JSDW NSRSBH_JSDW ZDGCBJ WGRQ CZYBM_WGR SGDW NSRSBH_SGDW",
     "JZXMNM", "10701"},
    {"200037", "XMNM XH XMLBBM FKRQ JE CZRQ CZYBM ZXRQ ZXRBM", "XMNM XH", "11201", "XMNM"},
    {"200040", "FPHM FPBM ZGBM XMLB KPBJ ZFRQ ZFR ZFBJ SKM BLBJ CZRQ CZYBM", "FPHM FPBM ZGBM", "10301"},
    {"200041", "FPHM FPBM ZGBM XH XMNM FCNM JSXMBM KXXZBM MJLXSX MJ DJ JE SPH PZBM ZGBM_ZG SE FCSX",
     "FPHM FPBM ZGBM XH", "10301"},
    {"200042", "FPHM FPBM ZGBM XH QYNM_FKF ZJH_FKF ZJLXBM_FKF MC FKFBJ ZBRBJ BL", "FPHM FPBM ZGBM XH", "10301"},
    {"200043", "FPHM_XS FPBM_XS ZGBM_XS XH_XS XH FPHM_YS FPBM_YS ZGBM_YS XH_YS JE",
     "FPHM_XS FPBM_XS ZGBM_XS XH_XS XH", "10301"},
    // The levy and collection records of declarations: 11001 for the units
    // that declare, 10201 for the withholding units.
    {"200044",
     "CZRQ CZYBM SBH XH XMLB XMNM ZSPMBM DKDJBM FCLXBM KFDTMJ KSMJ BQWSMJ TDDJBM YSSR ZZL SL SSKCXS KCS YJS YZSJ JMS "
     "DJS CZRQ_ZS QYNM_ZS SBH_ZS XH_ZS JSBJ BLBJ",
     "CZRQ CZYBM SBH XH", "11001 10201"},
    {"200045", "CZRQ_MX CZYBM_MX SBH_MX XH_MX XH XMLB XMNM FCNM XMSRLXBM JE FPHM FPBM ZGBM XH_FP",
     "CZRQ_MX CZYBM_MX SBH_MX XH_MX XH", "11001 10201"},
    {"200046", "CZRQ_MX CZYBM_MX SBH_MX XH_MX XH FCLXBM KCXMBM MJ JE", "CZRQ_MX CZYBM_MX SBH_MX XH_MX XH",
     "11001 10201"},
    {"200049", "JZXMNM XH FPHM FPDM GRSBMC GRRQ - - JE SYJE CZRQ CZYBM SBH", "JZXMNM CZRQ CZYBM SBH XH",
     "11001 10201"},
    {"200050", "JZXMNM XH CLMC JE CZRQ CZYBM SBH", "JZXMNM CZRQ CZYBM SBH XH", "11001 10201"},
    {"200200",
     "CZRQ QYNM SBH XH CZYBM DJZCLXBM CZFPBM SSQSRQ SSZZRQ SBXJRQ YYKKRQ ZSPMBM SZBM YSJCBM KXSRLXBM DKDJBM YSSR "
     "SBJSJ JCXMS SL KCS KJS YJS YZSJ KPS JMS DJS LSBBJ SBZFRQ SBZFRBM KPRQ RKRQ DEBJ",
     "CZRQ QYNM SBH XH", "11001 10201"},
};

enum class Action {
    Store,       // the row stored, over the bureau's row of the same key
    UpdateOnly,  // fields of a row the bureau has; nothing when it has none
    Remove,      // the invoice the record names removed with its lines and parties
};

// An upload record type and the download row it stores: its columns in the
// order of the record (after the type), "-" for the keys of the bureau that
// the staging puts behind a key column and for fields the row does not take.
struct Translation {
    const char *upload;
    const char *type;
    const char *columns;
    Action action = Action::Store;
};

const Translation kTranslations[] = {
    {"500002", "200001",
     "QYNM NSRSBH QYID DYQYNM QYMC DJZCLXBM DZ DEQYBJ LXDH JAZZBM KFZZBM CZFPBM ZCZJ KFZZPZJGBM JZZZPSZJGBM MZHBJ "
     "SWBMBM JYM"},
    {"500005", "200030",
     "JZXMNM - JZXMBM_CZYBM_DS JZXMBM_SBH_DS JZXMMC XMLXBM XMZTBM DZ CZFPBM KGSJ JGSJ XMYTBM XMYS JZMJ GCLXBM CBFSBM "
     "JZXMNM_ZBGC - - - JZXMNM_SJ - - - QYNM_JSDW - QYNM_SGDW - WJZFFDW WJZHM DWBM_SGXKZ SGZBH JSXMNM - - - GCJSHZWH "
     "JGGCJK SWJBM XMLBBM XMMBBM XMMBZZRQ JSFSBM NSRSBH_JSDW JSDW NSRSBH_SGDW SGDW"},
    {"500006", "200004", "FCNM - - - FCLXBM DZBM FH JZMJ ZXRQ CZYBM_ZX - BDCXMNM - - - CZRQ_FCBGB - - FCSX CZYBM CZRQ"},
    {"500007", "200006", "XM ZJLXBM ZJH XB JTDZ SJHM DWDHHM GJBM WHCDBM JTDH CSRQ JYM"},
    {"500009", "200005", "CZRQ FCNM - - - XH QYNM - ZJH ZJLXBM HDCZFSBM ZRFBJ FCBL HTLBBM HTBH ZRJG MC"},
    {"500010", "200037", "XMNM - - - XH XMLBBM FKRQ JE CZRQ CZYBM - ZXRQ ZXRBM"},
    {"500012", "200041", "FPHM FPBM ZGBM XH MJ DJ", Action::UpdateOnly},
    {"500051", "200040", "FPBM ZGBM FPHM", Action::Remove},
    {"700053", "200040", "FPHM FPBM ZGBM XMLB KPBJ ZFRQ ZFR ZFBJ SKM BLBJ CZRQ CZYBM"},
    {"700054", "200041",
     "FPHM FPBM ZGBM XH XMNM - - - FCNM - - - JSXMBM KXXZBM MJLXSX MJ DJ JE SPH PZBM ZGBM_ZG SE FCSX"},
    {"700055", "200042", "FPHM FPBM ZGBM XH QYNM_FKF - ZJH_FKF ZJLXBM_FKF MC FKFBJ ZBRBJ BL"},
    {"700056", "200043", "FPHM_XS FPBM_XS ZGBM_XS XH_XS XH FPHM_YS FPBM_YS ZGBM_YS XH_YS JE"},
    // Supplementary levy lines and the lines of a declaration share a layout.
    {"700057", "200044",
     "CZRQ CZYBM SBH XH XMLB XMNM - - - ZSPMBM DKDJBM FCLXBM KFDTMJ KSMJ BQWSMJ TDDJBM YSSR ZZL SL SSKCXS KCS YJS "
     "YZSJ JMS DJS CZRQ_ZS QYNM_ZS - SBH_ZS XH_ZS JSBJ BLBJ"},
    {"700001", "200200",
     "CZRQ QYNM - SBH XH CZYBM - CZFPBM SSQSRQ SSZZRQ SBXJRQ YYKKRQ ZSPMBM YSJCBM KXSRLXBM DKDJBM YSSR SBJSJ JCXMS SL "
     "KCS KJS YJS YZSJ KPS JMS DJS LSBBJ SBZFRQ SBZFRBM KPRQ RKRQ"},
    {"700002", "200044",
     "CZRQ CZYBM SBH XH XMLB XMNM - - - ZSPMBM DKDJBM FCLXBM KFDTMJ KSMJ BQWSMJ TDDJBM YSSR ZZL SL SSKCXS KCS YJS "
     "YZSJ JMS DJS CZRQ_ZS QYNM_ZS - SBH_ZS XH_ZS JSBJ BLBJ"},
    {"700003", "200045",
     "CZRQ_MX CZYBM_MX SBH_MX XH_MX XH XMLB XMNM - - - - FCNM - - - XMSRLXBM JE FPHM FPBM ZGBM XH_FP"},
    {"700004", "200050", "JZXMNM - - - XH CLMC JE CZRQ CZYBM SBH"},
    {"700005", "200049", "JZXMNM - - - XH FPHM FPDM GRSBMC GRRQ JE CZRQ CZYBM SBH SYJE"},
    {"700052", "200046", "CZRQ_MX CZYBM_MX SBH_MX XH_MX XH FCLXBM KCXMBM MJ JE"},
};

// The record types that make an upload a declaration: the main lines of a
// comprehensive declaration and of a settlement.
bool isDeclaration(const QString &type)
{
    return type == QLatin1String("700001") || type == QLatin1String("700050");
}

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A download type with its columns resolved: position of each column in a
// record (the type at 0).
struct TypeInfo {
    QString type;
    QHash<QString, int> at;
    int width = 0;
    QList<int> key;
    QList<int> set;
    QStringList tasks;
};

struct TranslationInfo {
    const TypeInfo *target = nullptr;
    Action action = Action::Store;
    // (record position, row position) of every column the record carries.
    QList<std::pair<int, int>> carried;
};

const QHash<QString, TypeInfo> &typeInfos()
{
    static const QHash<QString, TypeInfo> infos = [] {
        QHash<QString, TypeInfo> h;
        for (const DownloadType &d : kDownloadTypes) {
            TypeInfo t;
            t.type = QString::fromLatin1(d.type);
            const QStringList columns = words(d.columns);
            for (int i = 0; i < columns.size(); ++i)
                if (columns.at(i) != QLatin1String("-"))
                    t.at.insert(columns.at(i), i + 1);
            t.width = int(columns.size()) + 1;
            for (const QString &k : words(d.key))
                t.key << t.at.value(k);
            for (const QString &k : words(d.set))
                t.set << t.at.value(k);
            t.tasks = words(d.tasks);
            h.insert(t.type, t);
        }
        return h;
    }();
    return infos;
}

const QHash<QString, TranslationInfo> &translations()
{
    static const QHash<QString, TranslationInfo> infos = [] {
        QHash<QString, TranslationInfo> h;
        for (const Translation &t : kTranslations) {
            TranslationInfo info;
            info.target = &typeInfos().find(QString::fromLatin1(t.type)).value();
            info.action = t.action;
            const QStringList columns = words(t.columns);
            for (int i = 0; i < columns.size(); ++i) {
                const int to = info.target->at.value(columns.at(i), -1);
                if (to > 0)
                    info.carried.append({i + 1, to});
            }
            h.insert(QString::fromLatin1(t.upload), info);
        }
        return h;
    }();
    return infos;
}

QString keyOf(const TypeInfo &t, const QStringList &fields, const QList<int> &columns)
{
    QStringList parts;
    for (int c : columns)
        parts << fields.value(c).trimmed();
    // Certificate numbers are one person whatever their case.
    return t.type == QLatin1String("200006") ? parts.join(QLatin1Char('|')).toUpper() : parts.join(QLatin1Char('|'));
}

QStringList fieldsOf(const QString &line)
{
    QString text = line;
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    QStringList fields = text.split(kField);
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

// The bureau's registration type of an enterprise, for the collection
// records of its declaration (the unit files it under its own registration).
QString registrationType(const QList<AccountBook::StartingRow> &rows, const QString &enterprise)
{
    const TypeInfo &t = typeInfos().constFind(QStringLiteral("200001")).value();
    for (const AccountBook::StartingRow &r : rows)
        if (r.fields.value(0) == t.type && r.fields.value(t.at.value(QStringLiteral("DYQYNM"))) == enterprise)
            return r.fields.value(t.at.value(QStringLiteral("DJZCLXBM")));
    return QString();
}

}  // namespace

bool AccountBook::keeps(const QString &uploadType)
{
    return translations().contains(uploadType) || isDeclaration(uploadType);
}

AccountBook::AccountBook(StartingRows startingRows) : startingRows_(std::move(startingRows)) {}

const QList<AccountBook::StartingRow> &AccountBook::starting() const
{
    if (!haveStarting_) {
        startingCache_ = startingRows_ ? startingRows_() : QList<StartingRow>();
        startingIndex_.clear();
        for (int i = 0; i < startingCache_.size(); ++i) {
            const QString id = rowId(startingCache_.at(i).fields);
            if (!id.isEmpty() && !startingIndex_.contains(id))
                startingIndex_.insert(id, i);
        }
        haveStarting_ = true;
    }
    return startingCache_;
}

QString AccountBook::rowId(const QStringList &fields) const
{
    const auto t = typeInfos().constFind(fields.value(0));
    if (t == typeInfos().constEnd())
        return QString();
    return t->type + QLatin1Char('|') + keyOf(*t, fields, t->key);
}

// The row the bureau holds under the id (stored, or starting when the
// uploads never touched it) and the tasks that serve it; nullptr when none
// or removed.
const QStringList *AccountBook::current(const QString &id, QStringList *tasks) const
{
    const auto stored = rows_.constFind(id);
    if (stored != rows_.constEnd()) {
        *tasks = stored->tasks;
        return stored->removed ? nullptr : &stored->fields;
    }
    starting();
    const auto at = startingIndex_.constFind(id);
    if (at == startingIndex_.constEnd())
        return nullptr;
    const StartingRow &r = startingCache_.at(*at);
    *tasks = {r.task};
    return &r.fields;
}

void AccountBook::put(const QString &id, const QStringList &fields, const QStringList &tasks)
{
    Row &row = rows_[id];
    if (row.order == 0)
        row.order = ++nextOrder_;
    row.fields = fields;
    row.tasks = tasks;
    row.removed = false;
}

void AccountBook::remove(const QString &type, const std::function<bool(const QStringList &)> &matches)
{
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if (!it->removed && it->fields.value(0) == type && matches(it->fields))
            it->removed = true;
    for (const StartingRow &r : starting()) {
        if (r.fields.value(0) != type || !matches(r.fields))
            continue;
        const QString id = rowId(r.fields);
        if (!rows_.contains(id)) {
            Row &row = rows_[id];
            row.order = ++nextOrder_;
            row.fields = r.fields;
            row.tasks = {r.task};
            row.removed = true;
        }
    }
}

void AccountBook::take(const QStringList &record)
{
    const QString uploadType = record.value(0);
    declared_ = declared_ || isDeclaration(uploadType);
    const auto translation = translations().constFind(uploadType);
    if (translation == translations().constEnd())
        return;
    const TypeInfo &t = *translation->target;
    starting();

    if (translation->action == Action::Remove) {
        // A deleted invoice: its header, lines and parties go.
        QStringList invoice(4);
        for (const auto &[from, to] : translation->carried)
            invoice[to] = record.value(from).trimmed();
        const auto sameInvoice = [invoice](const QStringList &f) {
            return f.value(1).trimmed() == invoice[1] && f.value(2).trimmed() == invoice[2] &&
                   f.value(3).trimmed() == invoice[3];
        };
        for (const char *type : {"200040", "200041", "200042", "200043"})
            remove(QString::fromLatin1(type), sameInvoice);
        return;
    }

    QStringList row(t.width);
    row[0] = t.type;
    for (const auto &[from, to] : translation->carried)
        row[to] = record.value(from);
    for (int k : t.key)
        if (row.value(k).trimmed().isEmpty())
            return;  // the bureau keeps nothing it cannot find again
    const QString id = rowId(row);

    // The owners of a house sold in this upload, the payment plan of a
    // project: the first row replaces what the bureau held of that set.
    if (!t.set.isEmpty()) {
        const QString setKey = keyOf(t, row, t.set);
        const bool whole = t.type != QLatin1String("200005") ||
                           renewedHouses_.value(setKey) == row.value(t.at.value(QStringLiteral("CZRQ"))).trimmed();
        const QString setId = t.type + QLatin1Char('|') + setKey;
        if (whole && !replacedSets_.contains(setId)) {
            replacedSets_.insert(setId);
            const QList<int> setColumns = t.set;
            const TypeInfo *type = &t;
            remove(t.type, [setKey, setColumns, type](const QStringList &f) {
                return keyOf(*type, f, setColumns) == setKey;
            });
        }
    }

    QStringList tasks;
    const QStringList *held = current(id, &tasks);
    if (translation->action == Action::UpdateOnly && !held)
        return;
    QStringList fields = held ? *held : row;
    while (fields.size() < t.width)
        fields << QString();
    for (const auto &[from, to] : translation->carried)
        fields[to] = record.value(from);

    if (t.type == QLatin1String("200004")) {
        const QString changed = fields.value(t.at.value(QStringLiteral("CZRQ_FCBGB"))).trimmed();
        renewedHouses_.insert(keyOf(t, fields, t.key), changed);
    } else if (t.type == QLatin1String("200200")) {
        // What the unit files on its own: its registration type, the tax
        // kind of the item (its code with the last four digits 0), and the
        // canceller only of a cancelled line.
        const auto at = [&t](const char *column) { return t.at.value(QString::fromLatin1(column)); };
        fields[at("DJZCLXBM")] = registrationType(starting(), record.value(3));
        const qlonglong item = fields.value(at("ZSPMBM")).toLongLong();
        fields[at("SZBM")] = item > 0 ? QString::number(item / 10000 * 10000) : QString();
        if (fields.value(at("SBZFRQ")) == QLatin1String("99991231"))
            fields[at("SBZFRBM")].clear();
        fields[at("DEBJ")] = QStringLiteral("0");
    }
    // A row the bureau had (or had and dropped) stays in the task that served it.
    put(id, fields, tasks.isEmpty() ? t.tasks : tasks);
}

void AccountBook::endUpload()
{
    declared_ = false;
    replacedSets_.clear();
    renewedHouses_.clear();
    // The fixtures are read again for the next upload: a test may change them.
    haveStarting_ = false;
    startingCache_.clear();
}

QStringList AccountBook::serve(const QString &task, const QStringList &startingLines, const QString &data1) const
{
    if (rows_.isEmpty() && data1.isEmpty())
        return startingLines;
    // Each record as its text (a starting line untouched stays as it came).
    QStringList out;
    QSet<QString> served;
    for (const QString &line : startingLines) {
        const bool kept = typeInfos().contains(line.left(line.indexOf(kField)));
        const QString id = kept ? rowId(fieldsOf(line)) : QString();
        const auto stored = id.isEmpty() ? rows_.constEnd() : rows_.constFind(id);
        if (stored == rows_.constEnd()) {
            out << (line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
            continue;
        }
        served.insert(id);
        if (!stored->removed)
            out << stored->fields.join(kField);
    }
    QList<const Row *> added;
    for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it)
        if (!it->removed && it->tasks.contains(task) && !served.contains(it.key()))
            added << &it.value();
    std::sort(added.begin(), added.end(), [](const Row *a, const Row *b) { return a->order < b->order; });
    for (const Row *r : std::as_const(added))
        out << r->fields.join(kField);

    if (!data1.isEmpty()) {
        // A project's task: its houses and their owners only.
        QSet<QString> houses;
        for (const QString &line : std::as_const(out)) {
            const QStringList f = fieldsOf(line);
            if (f.value(0) == QLatin1String("200004") && f.value(9).trimmed() == data1)
                houses.insert(f.value(1).trimmed());
        }
        out.removeIf([&houses](const QString &line) {
            const QStringList f = fieldsOf(line);
            return (f.value(0) == QLatin1String("200004") && !houses.contains(f.value(1).trimmed())) ||
                   (f.value(0) == QLatin1String("200005") && !houses.contains(f.value(2).trimmed()));
        });
    }
    return out;
}
