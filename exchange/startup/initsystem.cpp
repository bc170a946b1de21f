#include "initsystem.h"

#include <memory>

#include "datamodule.h"
#include "dbstructure.h"
#include "downloadapply.h"
#include "downloads.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "manualresetevent.h"
#include "messages.h"
#include "mysqlquery.h"
#include "mysqlserver.h"
#include "nettaxuser.h"
#include "passwords.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "tfrmsjxzmsg.h"
#include "tfrmxxjh.h"
#include "uploadheartbeat.h"
#include "uploadsteps.h"

std::function<bool()> StartupIdentityDialog = [] {
    if (!frmXXJH)
        frmXXJH = new TfrmXXJH();
    frmXXJH->VerifyUser = false;
    return frmXXJH->exec() == QDialog::Accepted;
};

namespace {

const QString kSysParamModule = QStringLiteral("100");

void exec(TMySQLQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
    query.ExecSQL();
}

void rollbackQuietly(TMySQLQuery &query)
{
    try {
        exec(query, QStringLiteral("rollback;set autocommit=1;"));
    } catch (const std::exception &) {
        // a lost connection has rolled back on the server already
    }
}

// Runs statements as one transaction on the exchange query.
void inTransaction(const QString &statements)
{
    TMySQLQuery &query = DM->mysqlqryscxz;
    exec(query, QStringLiteral("set autocommit=0;begin;"));
    try {
        exec(query, statements);
        exec(query, QStringLiteral("commit;set autocommit=1;"));
    } catch (...) {
        rollbackQuietly(query);
        throw;
    }
}

struct UnitCodes {
    QString own;         // 100/bdwdsbm
    QString enterprise;  // 100/dyqynm
    QString taxOffice;   // 100/swjbm
};

// 800/drbj while the full download of a first use has not completed: the
// codes are known then, and the next start must download again.
const QString kFullDownloadPending = QStringLiteral("1");

// The three codes, scrambled, in one transaction: never some set and some not.
// A `downloadMark` is written as 800/drbj in the same transaction: pending
// beside the codes that the full download follows, "0" beside the codes
// reset after it failed.
bool storeCodes(const UnitCodes &codes, const QString &downloadMark = QString())
{
    TMySQLQuery &query = DM->mysqlqryscxz;
    try {
        exec(query, QStringLiteral("set autocommit=0;begin;"));
        if (!downloadMark.isEmpty()) {
            query.Close();
            query.SetSQL(QStringLiteral("update bm_xtqxkz set BLZ=:BLZ where MKBM=800 and BLBM='drbj'"));
            query.SetParam(QStringLiteral("BLZ"), downloadMark);
            query.ExecSQL();
        }
        const QList<std::pair<QString, QString>> values{
            {QStringLiteral("bdwdsbm"), codes.own},
            {QStringLiteral("dyqynm"), codes.enterprise},
            {QStringLiteral("swjbm"), codes.taxOffice}};
        for (const auto &[key, value] : values) {
            query.Close();
            query.SetSQL(QStringLiteral("select count(*) as n from bm_xtqxkz where MKBM=100 and BLBM=:BLBM"));
            query.SetParam(QStringLiteral("BLBM"), key);
            query.Open();
            const bool present = query.FieldByName(QStringLiteral("n")).AsInteger() > 0;
            query.Close();
            query.SetSQL(present ? QStringLiteral("update bm_xtqxkz set BLZ=:BLZ where MKBM=100 and BLBM=:BLBM")
                                 : QStringLiteral("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ,YXXGBJ,QYBJ) "
                                                  "values (100,:BLBM,'新增变量',:BLZ,1,1)"));
            query.SetParam(QStringLiteral("BLBM"), key);
            query.SetParam(QStringLiteral("BLZ"), EncryptStr(value));
            query.ExecSQL();
        }
        exec(query, QStringLiteral("commit;set autocommit=1;"));
        return true;
    } catch (const std::exception &) {
        rollbackQuietly(query);
        return false;
    }
}

// The bureau's codes of the account the identity dialog named; false when
// the bureau did not answer with them.
bool queryBureauUser(UnitCodes &codes)
{
    QString message;
    return QueryNetTaxUser(NetTaxLoginName, NetTaxPassword, CarrierLine, message, codes.own, codes.enterprise,
                           codes.taxOffice)
           == 0;
}

// The exchange lock for the whole initialisation: claimed once (a live
// holder elsewhere refuses it), the operating right over the other running
// workstations, and a heartbeat that keeps it fresh and frees it at the end.
class ExchangeHold {
public:
    ~ExchangeHold()
    {
        if (beat_) {
            beat_->StopAndWait();
            beat_.reset();
        }
    }
    bool acquire()
    {
        QString holder;
        if (!GetUploadRight(holder, 1)) {
            ShowInfo(QStringLiteral("其他客户端正在进行数据交换：") + holder);
            return false;
        }
        beat_ = std::make_unique<TGXSCZT>(stop_);
        beat_->start();
        const auto &right = RegisteredExchangeServices().AcquireOperatingRight;
        return !right || right();
    }

private:
    ManualResetEvent stop_{false};
    std::unique_ptr<TGXSCZT> beat_;
};

bool hasUnsentInvoices()
{
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    q.SetSQL(QStringLiteral("select 1 from FP_BDC_ZB where csbj=2 and zfbj<>1 limit 1"));
    q.Open();
    return !q.IsEmpty();
}

bool hasRows(const QString &table)
{
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    q.SetSQL(QStringLiteral("select 1 from ") + table + QStringLiteral(" limit 1"));
    q.Open();
    return !q.IsEmpty();
}

// The bureau's current control code when the permission answers 1, else "0":
// the history goes under it.
QString keptControlCode()
{
    QString text;
    if (RequestServer(text, kServerRequestPermission, ServerRequestTransCode()) != 1)
        return QStringLiteral("0");
    const QString tag = QStringLiteral("DBZ_CZRQ,");
    const int at = text.indexOf(tag);
    if (at < 0)
        return QStringLiteral("0");
    return text.mid(at + tag.size()).section(QLatin1Char(','), 0, 0).section(QStringLiteral("~|~"), 0, 0).trimmed();
}

// The migration's history before the full download: false ends the start.
bool migrateHistory()
{
    if (!StartupIdentityDialog || !StartupIdentityDialog())
        return false;
    UnitCodes codes;
    if (!queryBureauUser(codes))
        return false;
    // A unit that holds no code of its own yet has nothing to compare with:
    // refusing it would stop every start of a migration that cannot go on.
    const QString stored = GetSysParam(kSysParamModule, QStringLiteral("bdwdsbm")).trimmed();
    if (!stored.isEmpty() && stored != QLatin1String("0") && codes.own != stored) {
        ShowInfo(QStringLiteral("网税用户不是本单位！"));
        return false;
    }
    if (!storeCodes(codes))
        return false;
    FillMigrationKeys();
    OperatorId = SystemOperatorCode();
    if (!RunMappingDownload()) {
        ShowInfo(QStringLiteral("下载项目对应关系失败！"));
        return true;
    }
    RekeyAfterMapping();
    ExchangeCtrlState.CtrlCode = keptControlCode();
    QString message;
    if (UploadRegistrationHistory(DM->mysqlqryscxz, message, true))
        ParkUnsentReceipts();
    else
        ShowInfo(QStringLiteral("上传历史数据失败！请全量下载后重新补开！"));
    CloseExchangeMsgs();
    return true;
}

bool initialise()
{
    const QString own = GetSysParam(kSysParamModule, QStringLiteral("bdwdsbm"));
    const QString enterprise = GetSysParam(kSysParamModule, QStringLiteral("dyqynm"));
    const QString taxOffice = GetSysParam(kSysParamModule, QStringLiteral("swjbm"));
    const bool migration = GetSysParamPlain(800, QStringLiteral("scyx")).trimmed() == QLatin1String("1");
    // A first use stopped during its full download (the program ended, the
    // machine went down) is begun again.
    const bool resumed = GetSysParamPlain(800, QStringLiteral("drbj")).trimmed() == kFullDownloadPending;
    const QString zero = QStringLiteral("0");
    // A new unit database holds the rows of the three codes with empty values.
    const auto unset = [&zero](const QString &code) { return code.trimmed().isEmpty() || code.trimmed() == zero; };
    const bool allZero = unset(own) && unset(enterprise) && unset(taxOffice);
    const bool anyZero = unset(own) || unset(enterprise) || unset(taxOffice);
    if (!migration && !resumed) {
        if (!anyZero)
            return true;
        if (!allZero)
            return false;
    }

    // The lock names the built-in system operator, the operator of the whole
    // initialisation (the login later releases its mark).
    OperatorId = SystemOperatorCode();
    ExchangeHold hold;
    bool structureDone = true;
    if (migration)
        structureDone = UpgradeDatabaseSteps();
    if (!hold.acquire())
        return false;
    if (migration && structureDone && hasUnsentInvoices() && !migrateHistory())
        return false;

    ShowInfo(QStringLiteral("系统将进行全量下载\r"));
    if (migration)
        SetSysParamPlain(700, QStringLiteral("xz_zlxzrq"), zero);
    if (!StartupIdentityDialog || !StartupIdentityDialog())
        return false;
    UnitCodes codes;
    if (!queryBureauUser(codes))
        return false;
    if (!storeCodes(codes, kFullDownloadPending))
        return false;
    OperatorId = SystemOperatorCode();
    if (!RunFirstUseFullDownload()) {
        ShowInfo(QStringLiteral("下载数据失败！"));
        // A first use begins again from no codes. A migration keeps the
        // bureau's codes: its flag makes the next start try again, and that
        // start checks the bureau user against them.
        if (!migration)
            storeCodes({zero, zero, zero}, zero);
        return false;
    }
    if (hasRows(QStringLiteral("bdc_kjbgb_qy")) || hasRows(QStringLiteral("bdc_kp_qy")))
        RestoreParkedReceipts();
    if (migration) {
        SetSysParamPlain(800, QStringLiteral("scyx"), zero);
        ClosePreviousEdition();  // an unreachable previous edition is passed over
    }
    SetSysParamPlain(800, QStringLiteral("drbj"), QStringLiteral("2"));
    return true;
}

}  // namespace

void FillMigrationKeys()
{
    // The invoices not yet sent and not cancelled, and their lines.
    const QString unsentLines = QStringLiteral(
        "from fp_bdc_pmmx m join FP_BDC_ZB z on m.FPHM=z.FPHM and m.FPBM=z.FPBM and m.ZGBM=z.ZGBM "
        "where z.csbj=2 and z.zfbj<>1");
    const QString namesHouse = QStringLiteral(" and ifnull(m.FCNM,'') not in ('','0')");
    const QString noHouse = QStringLiteral(" and ifnull(m.FCNM,'') in ('','0')");
    inTransaction(
        QStringLiteral("delete from tempkey;"
                       "insert into tempkey (dm, nm) select distinct k.dm, k.nm from ("
                       "select 500006 as dm, m.FCNM as nm ") + unsentLines + namesHouse +
        QStringLiteral(" union select 500003, m.xmnm ") + unsentLines + namesHouse +
        QStringLiteral(" union select 500005, m.xmnm ") + unsentLines + noHouse +
        QStringLiteral(" union select 500002, f.QYNM_FKF from FP_BDC_JYFXX f join FP_BDC_ZB z "
                       "on f.FPHM=z.FPHM and f.FPBM=z.FPBM and f.ZGBM=z.ZGBM where f.FKFBJ=1 and z.csbj=2 and z.zfbj<>1"
                       " union select 500002, p.QYNM from BDC_KP p where p.ZT=0 and p.CSBJ=2 and p.PZBM<>99999"
                       " union select 500005, k.FBGCNM from BDC_KJBGB k where k.csbj=2"
                       " union select 500005, k.ZBGCNM from BDC_KJBGB k where k.csbj=2"
                       ") k where ifnull(k.nm,'') not in ('','0');"
                       "update tempkey t join bdc_swdjzb s on s.QYNM=t.nm set t.nm1=s.NSRSBH, t.nm2=s.MZHBJ "
                       "where t.dm=500002;"
                       "update tempkey t join bdc_bdcxmdjb p on p.BDCXMNM=t.nm set t.nm1=p.BDCXMBM_CZRQ_DS, "
                       "t.nm2=p.BDCXMBM_CZYBM_DS, t.nm3=p.BDCXMBM_SBH_DS where t.dm=500003;"
                       "update tempkey t join bdc_fcdjb f on f.FCNM=t.nm set t.nm1=f.FCBM_CZRQ_DS, "
                       "t.nm2=f.FCBM_CZYBM_DS, t.nm3=f.FCBM_SBH_DS where t.dm=500006;"
                       "update tempkey t join bdc_jzxmdjb j on j.JZXMNM=t.nm set t.nm1=j.JZXMBM_CZRQ_DS, "
                       "t.nm2=j.JZXMBM_CZYBM_DS, t.nm3=j.JZXMBM_SBH_DS where t.dm=500005;"));
}

void RekeyAfterMapping()
{
    const QString mapped = QStringLiteral("ifnull(t.xnm,'')<>''");
    const QString byKey = QStringLiteral(
        "update tempkey t join BDC_NMDYB n on n.XMLB=%1 and n.CZRQ=t.nm1 and n.CZYBM=t.nm2 and n.SBH=t.nm3 "
        "set t.xnm=n.XMNM where t.dm=%2;");
    inTransaction(
        byKey.arg(100).arg(500003) + byKey.arg(110).arg(500006) + byKey.arg(200).arg(500005) +
        QStringLiteral("update tempkey t join BDC_NMDYB n on n.XMLB=900 and n.XMNM=t.nm1 set t.xnm=n.QYNM "
                       "where t.dm=500002;"
                       "update fp_bdc_pmmx m join tempkey t on t.dm in (500003,500005) and t.nm=m.xmnm and %1 "
                       "set m.xmnm=t.xnm;"
                       "update fp_bdc_pmmx m join tempkey t on t.dm=500006 and t.nm=m.FCNM and %1 set m.FCNM=t.xnm;"
                       "update BDC_KJBGB k join tempkey t on t.dm=500005 and t.nm=k.FBGCNM and %1 set k.FBGCNM=t.xnm;"
                       "update BDC_KJBGB k join tempkey t on t.dm=500005 and t.nm=k.ZBGCNM and %1 set k.ZBGCNM=t.xnm;"
                       // Enterprises the bureau does not know go up again as new walk-in builders.
                       "update bdc_swdjzb s join tempkey t on t.dm=500002 and not (%1) and s.NSRSBH=t.nm1 "
                       "set s.CSBJ=2, s.MZHBJ=2 where s.MZHBJ<>5;"
                       "update bdc_swdjzb s join (select max(DYQYNM) as d from bdc_swdjzb where MZHBJ=1) w "
                       "set s.DYQYNM=w.d where s.csbj=2 and s.MZHBJ=2 and w.d is not null;"
                       "update bdc_fcbgb set csbj=0;"
                       "update bdc_fcdjb set csbj=0;"
                       "update bdc_fcdjb f join tempkey t on t.dm=500006 and t.nm=f.FCNM and %1 "
                       "set f.FCNM=t.xnm, f.csbj=2;"
                       "update bdc_fcbgb f join tempkey t on t.dm=500006 and t.nm=f.FCNM and %1 "
                       "set f.FCNM=t.xnm, f.csbj=2;")
            .arg(mapped));
}

void ParkUnsentReceipts()
{
    // REPLACE: a migration that failed after parking parks the same receipts again.
    inTransaction(QStringLiteral(
        "replace into bdc_kjbgb_qy select k.* from BDC_KJBGB k join BDC_KP p "
        "on p.SPH=k.SPH and p.PZBM=k.PZBM and p.ZGBM=k.ZGBM where p.ZT=0 and k.PZBM<>99999 and k.CSBJ=2;"
        "replace into bdc_kp_qy select * from BDC_KP where ZT=0 and PZBM<>99999 and CSBJ=2;"
        "update bdc_kp_qy q join bdc_swdjzb s on s.QYNM=q.QYNM and s.MZHBJ=5 set q.QYNM=s.DYQYNM;"));
}

void RestoreParkedReceipts()
{
    inTransaction(QStringLiteral("insert into bdc_kjbgb select * from bdc_kjbgb_qy;"
                                 "insert into bdc_kp select * from bdc_kp_qy;"
                                 "delete from bdc_kjbgb_qy;"
                                 "delete from bdc_kp_qy;"));
}

namespace {

bool loopbackHost(const QString &host)
{
    const QString h = host.trimmed().toLower();
    return h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("::1") || h.startsWith(QLatin1String("127."));
}

bool sameAddress(const TMySQLServer &a, const QString &host, int port)
{
    const bool sameHost = (loopbackHost(a.Host) && loopbackHost(host))
                          || a.Host.trimmed().compare(host.trimmed(), Qt::CaseInsensitive) == 0;
    return sameHost && a.Port == port;
}

// What tells one database server from another, whatever address reached it.
QString serverIdentity(TMySQLServer &server)
{
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("select concat_ws('|', @@hostname, @@port, @@datadir, database())"));
    q.Open();
    return q.Fields(0).AsString();
}

}  // namespace

bool ClosePreviousEdition()
{
    // Every operator of the server reached here gets the migration password:
    // reaching the unit's own database this way would reset every password of
    // the unit.
    TMySQLServer &own = DM->mysqlsrvrSelect;
    const QString host = PreviousEditionHost();
    const int port = PreviousEditionPort();
    if (port <= 0) {
        qWarning("previous edition not closed: no server of the previous edition is set");
        return false;
    }
    if (sameAddress(own, host, port)) {
        qWarning("previous edition not closed: its address is the unit's own database server");
        return false;
    }
    TMySQLServer old;
    old.Host = host;
    old.Port = port;
    old.UserName = own.UserName;
    old.Password = DbPassword();
    old.DatabaseName = DbName;
    old.Options.connectTimeout = 10;
    try {
        old.Connect();
        if (serverIdentity(old) == serverIdentity(own)) {
            qWarning("previous edition not closed: its server is the unit's own database server");
            return false;
        }
        TMySQLQuery ids(&old);
        ids.SetSQL(QStringLiteral("select CZYID from bm_czy"));
        ids.Open();
        QStringList operators;
        for (ids.First(); !ids.Eof(); ids.Next())
            operators << ids.FieldByName(QStringLiteral("CZYID")).AsString();
        ids.Close();
        // The migration password is stored as every operator password is, a
        // salted hash; a column too narrow for it would cut it unnoticed.
        const QString password = MigrationPassword();
        QStringList hashes;
        for (qsizetype i = 0; i < operators.size(); ++i) {
            hashes << HashPassword(password);
            if (hashes.last().isEmpty())
                return false;
        }
        WidenPasswordColumn(old);
        TMySQLQuery q(&old);
        exec(q, QStringLiteral("set autocommit=0;begin;"));
        for (qsizetype i = 0; i < operators.size(); ++i) {
            q.Close();
            q.SetSQL(QStringLiteral("update bm_czy set PWD=:PWD where CZYID=:ID"));
            q.SetParam(QStringLiteral("PWD"), hashes.at(i));
            q.SetParam(QStringLiteral("ID"), operators.at(i));
            q.ExecSQL();
        }
        exec(q, QStringLiteral("update bm_xtqxkz set BLZ='2' where MKBM=800 and BLBM='drbj';"
                               "commit;set autocommit=1;"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool InitExchangeAtStart()
{
    const QString operatorBefore = OperatorId;
    bool done = false;
    try {
        done = initialise();
    } catch (const std::exception &e) {
        ShowInfo(DownloadErrorText(e));
        done = false;
    }
    if (frmXXJH)
        frmXXJH->close();
    if (Frmsjxzmsg) {
        Frmsjxzmsg->DownloadIdle = true;
        Frmsjxzmsg->close();
    }
    if (!done)
        OperatorId = operatorBefore;
    return done;
}
