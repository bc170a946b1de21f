#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "bureautestcase.h"
#include "codetabledownload.h"
#include "datamodule.h"
#include "declarationapply.h"
#include "downloadapply.h"
#include "downloads.h"
#include "exchangesettings.h"
#include "globals.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "registrationgroups.h"
#include "sysparams.h"
#include "uploadpackets.h"
#include "uploadwriteback.h"

// The simulated bureau keeps what an enterprise uploaded and serves it back:
// the program's own staging, upload, download and apply run against it, and
// a download after an upload changes nothing the unit holds. The functions
// run in order on one unit: the first download, a sale uploaded, downloads
// again, a record sent twice, a void, the control codes, a declaration, the
// simulator restarted on its state file, and a full download.
namespace {

const QString kOwn = QStringLiteral("3301000001");
const QString kEnterprise = QStringLiteral("330100000001");
const QString kSep = QStringLiteral("~|~");

QString record(const QString &type, const QStringList &fields) { return (QStringList{type} + fields).join(kSep); }

// The unit control record: the unit's attribute, codes and the three control
// codes of the bureau (fields 15 to 17), the rest as the template wants.
QString control(const QString &code)
{
    QStringList f{"0100000", kEnterprise, "33010000", "33010000", kOwn};
    while (f.size() < 14)
        f << QStringLiteral("0");
    f << code << code << code;
    while (f.size() < 29)
        f << QStringLiteral("0");
    return record("000001", f);
}

QString house(const QString &key, const QString &room)
{
    return record("200004", {key, "1", "101", "1", room, "120.00", "", "", "P1", "20260101", "20260101", "900000000", "1"});
}

QString owner(const QString &houseKey)
{
    return record("200005", {"20260101", houseKey, "1", "OWN", "", "", "1", "2", "1.000000", "1", "", "0", "本单位"});
}

}  // namespace

class TestBureauMemory : public BureauTestCase {
    Q_OBJECT

    QString today;

    // What the unit holds of its houses, owners, invoices and buyers.
    QStringList holding()
    {
        return db_->rows("select FCNM, FH, FCSX, CZRQ_FCBGB, JZMJ from BDC_FCDJB order by FCNM")
            + db_->rows("select CZRQ, FCNM, XH, QYNM, ZJH, ZJLXBM, ZRFBJ, FCBL, ZRJG, MC from BDC_FCBGB "
                        "order by FCNM, CZRQ, XH")
            + db_->rows("select FPHM, FPBM, ZGBM, KPBJ, ZFBJ, ZFRQ, CZRQ from FP_BDC_ZB order by FPHM")
            + db_->rows("select FPHM, XH, XMNM, FCNM, KXXZBM, MJ, JE, FCSX from FP_BDC_PMMX order by FPHM, XH")
            + db_->rows("select FPHM, XH, QYNM_FKF, ZJH_FKF, MC, FKFBJ, BL from FP_BDC_JYFXX order by FPHM, XH")
            + db_->rows("select ZJLXBM, ZJH, XM, CSRQ from BDC_ZRRXXB order by ZJH");
    }
    // The simulator's state file: the last value of a key for the enterprise,
    // and how many lines carry the key.
    QString stateValue(const QString &key)
    {
        QString value;
        QFile f(stateFile());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n')) {
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                if (o.value("enterprise").toString() == kEnterprise && o.contains(key))
                    value = o.value(key).toString();
            }
        return value;
    }
    int stateLines(const QString &key)
    {
        int n = 0;
        QFile f(stateFile());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                n += QJsonDocument::fromJson(line).object().contains(key);
        return n;
    }

    // One download task, applied as an incremental download applies it.
    void download(int task, const QString &data1 = QString())
    {
        db_->exec("delete from bdc_sjxz_temp");
        TXZRWRecord t;
        t.CZDM = task;
        t.data1 = data1;
        QString message;
        QVERIFY2(DownloadTask(message, task, t), qPrintable(message));
        TMySQLQuery &q = DM->mysqlqryscxz;
        q.Close();
        q.SetSQL("set autocommit=0;begin;");
        q.ExecSQL();
        QVERIFY2(ApplyUnitControlDownload(message, q), qPrintable(message));
        QVERIFY2(ApplyRegistrationDownload(q, message), qPrintable(message));
        QVERIFY2(ApplyLevyDetailsDownload(q, message), qPrintable(message));
        QVERIFY2(ApplyCollectionDownload(q, message), qPrintable(message));
        q.Close();
        q.SetSQL("commit;set autocommit=1;");
        q.ExecSQL();
    }
    // Every task of a real-estate unit, the project's houses by its own.
    void downloadAll()
    {
        for (int task : {10101, 10301, 10401, 10901, 11001})
            download(task);
        download(10501, "P1");
    }
    // The staged rows sent; "0" expected back.
    void send(const QString &transaction = QStringLiteral("1336421"), const QString &flag = QStringLiteral("0"))
    {
        ExchangeCtrlState = TExchangeCtrlState{};
        QString result;
        QVERIFY2(UploadStagedRows(flag, result, DM->mysqlqryscxz, transaction), qPrintable(result));
        if (transaction == QLatin1String("1336421"))
            QCOMPARE(result, QStringLiteral("0"));
    }
    // The write-back of an accepted upload with the new control code, in one
    // transaction, as the upload window writes it.
    void writeBack(const std::function<bool(TMySQLQuery &, QString &)> &step)
    {
        TMySQLQuery &q = DM->mysqlqryscxz;
        QString message;
        q.Close();
        q.SetSQL("begin;");
        q.ExecSQL();
        QVERIFY2(step(q, message) && StoreUploadedCtrlCode(q, message), qPrintable(message));
        q.Close();
        q.SetSQL("commit;");
        q.ExecSQL();
    }
    // The registration groups staged, sent and written back.
    void uploadGroups(const QList<int> &groups)
    {
        for (int group : groups) {
            db_->exec("delete from bdc_sjsc_temp");
            TMySQLQuery q(&DM->mysqlsrvrSelect);
            QString message;
            QVERIFY2(StageRegistrationGroup(group, message, &q), qPrintable(message));
            send();
            writeBack([group](TMySQLQuery &query, QString &text) {
                return MarkRegistrationUploaded(text, &query, group);
            });
        }
    }
    int permission(QString &text) { return RequestServer(text, kServerRequestPermission, "1336411"); }

private slots:
    void initTestCase()
    {
        if (!openProgram())
            return;
        setUnitCodes(kOwn, kEnterprise, "33010000");
        db_->exec("insert into bm_xtqxkz(MKBM,BLBM,BLM,BLZ) values (700,'dbz_czrq','c','0'),(700,'sb_czrq','d','0'),"
                  "(700,'cc_czrq','v','0'),(700,'dbz_sbh','s','7'),(700,'sb_sbh','s','8')");
        // The operator's received invoices, which the used numbers leave.
        db_->exec("insert into BDC_PJJC (CKBM,CKLX,PJLX,PJBM,ZGBM,QSHM,JCSJ,ZZHM,CZYBM,CZSJ) values "
                  "(101,2,1,80001,1,10000001,100,10000100,1,20261201)");
        NetTaxLoginName = "tester";
        CarrierLine = "TC";
        OperatorId = "101";
        today = db_->value("select date_format(curdate(), '%Y%m%d')");
        QStringList own{"NSR-OWN", "QY-OWN", "OWN", "本单位"};
        while (own.size() < 14)
            own << QString();
        own << "5";
        writeFixtureLines("download-10101.txt", {control("0"), record("200001", own)});
        writeFixtureLines("download-10401.txt", {record("200002", {"P1", "项目一", "地址", "", "", "", "", "OWN"})});
        writeFixtureLines("download-10501.txt",
                          {house("H1", "1-101"), house("H2", "1-201"), owner("H1"), owner("H2")});
        startSim();
    }

    // The first download fills the unit from the fixtures: its starting state.
    void firstDownload()
    {
        downloadAll();
        QCOMPARE(db_->rows("select FCNM, FCSX from BDC_FCDJB order by FCNM"), (QStringList{"H1:1", "H2:1"}));
        QCOMPARE(db_->rows("select FCNM, QYNM from BDC_FCBGB order by FCNM"), (QStringList{"H1:OWN", "H2:OWN"}));
        QCOMPARE(setting(700, "dbz_czrq"), QStringLiteral("0"));
    }

    // H1 sold to a person on an invoice, as the sale writes it; the
    // registrations, the house and the invoice go up. The next download
    // hands back exactly that: H1 stays sold to its buyer (the owner of its
    // starting state does not come back), and the unit's code is the bureau's.
    void saleUploadedThenDownloaded()
    {
        db_->exec("insert into bdc_zrrxxb (XM,ZJLXBM,ZJH,XB,GJBM,WHCDBM,CSRQ,CSBJ) values "
                  "('王买主',10,'990101199202020037',1,156,2,19920202,2);"
                  "update bdc_fcdjb set FCSX=2, CZRQ_FCBGB=" + today + " where FCNM='H1';"
                  "delete from bdc_fcbgb where FCNM='H1';"
                  "insert into bdc_fcbgb (CZRQ,FCNM,XH,QYNM,HDCZFSBM,ZRFBJ,FCBL,ZRJG,MC,CSBJ) values "
                  "(" + today + ",'H1',2,'OWN',100,1,1,1200000,'本单位',2);"
                  "insert into bdc_fcbgb (CZRQ,FCNM,XH,ZJH,ZJLXBM,HDCZFSBM,ZRFBJ,FCBL,ZRJG,MC,CSBJ) values "
                  "(" + today + ",'H1',3,'990101199202020037',10,100,2,1,1200000,'王买主',2);"
                  "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values (" + today + ",101,1,1,'bdc_fcdjb','H1',2);"
                  "insert into fp_bdc_zb (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,CZYBM,SBH,JBLSH,CSBJ) values "
                  "(10000001,80001,1,100,3,0,0," + today + ",101,1,0,2);"
                  "insert into fp_bdc_pmmx (FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE,FCSX) values "
                  "(10000001,80001,1,1,'P1','H1',30,1,120,10000,1200000,1);"
                  "insert into fp_bdc_jyfxx (FPHM,FPBM,ZGBM,XH,ZJH_FKF,ZJLXBM_FKF,MC,FKFBJ,ZBRBJ,BL) values "
                  "(10000001,80001,1,1,'990101199202020037',10,'王买主',1,0,1),"
                  "(10000001,80001,1,2,NULL,NULL,'本单位',0,0,1);"
                  "update fp_bdc_jyfxx set QYNM_FKF='OWN' where FPHM=10000001 and XH=2");
        uploadGroups({0, 4, 5});
        QCOMPARE(db_->count("select count(*) from fp_bdc_zb where CSBJ=2"), 0);
        const QStringList held = holding();
        downloadAll();
        QCOMPARE(holding(), held);
        QCOMPARE(db_->rows("select FCNM, FCSX from BDC_FCDJB order by FCNM"), (QStringList{"H1:2", "H2:1"}));
        QCOMPARE(db_->rows("select ZJH from BDC_FCBGB where FCNM='H1' and ZRFBJ=2"), QStringList{"990101199202020037"});
        QCOMPARE(db_->count("select count(*) from BDC_FCBGB where FCNM='H1' and CZRQ=20260101"), 0);
        QVERIFY(!stateValue("code").isEmpty());
        QCOMPARE(setting(700, "dbz_czrq"), stateValue("code"));
    }

    // The same records arrive again (a reply lost, the upload repeated): the
    // bureau counts them as duplicates, keeps one of each, and the next
    // download still changes nothing.
    void recordSentTwice()
    {
        const int staged = db_->count("select count(*) from bdc_sjsc_temp");
        QVERIFY(staged > 0);
        const int duplicates = stateLines("duplicate");
        const QStringList held = holding();
        send();
        // Its rows were written back the first time: only the code is new.
        writeBack([](TMySQLQuery &, QString &) { return true; });
        QCOMPARE(stateLines("duplicate"), duplicates + staged);
        downloadAll();
        QCOMPARE(holding(), held);
        QCOMPARE(db_->count("select count(*) from fp_bdc_pmmx"), 1);
    }

    // A second invoice, sent and then voided before a void is sent: the bureau
    // keeps the void, and a download leaves it void.
    void voidStaysVoid()
    {
        db_->exec("insert into fp_bdc_zb (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,CZYBM,SBH,JBLSH,CSBJ) values "
                  "(10000002,80001,1,100,3,1,0," + today + ",101,2,0,2);"
                  "update fp_bdc_zb set ZFRQ=" + today + ", ZFR=101 where FPHM=10000002");
        uploadGroups({5});
        const QStringList held = holding();
        download(10301);
        QCOMPARE(holding(), held);
        QCOMPARE(db_->value("select ZFBJ from fp_bdc_zb where FPHM=10000002"), QStringLiteral("1"));
    }

    // Every accepted upload moves the exchange control code on, the old one
    // kept as the previous; the unit that holds the current code gets the
    // permission at once, one that holds the previous is told of a one-sided
    // account. A vehicle-tax batch moves only the vehicle-tax code.
    void controlCodesMoveOn()
    {
        QString text;
        QCOMPARE(permission(text), 0);
        const QString code = stateValue("code");
        const QString previous = stateValue("previous");
        QVERIFY(!previous.isEmpty() && previous != code);
        setSetting(700, "dbz_czrq", previous);
        QCOMPARE(permission(text), 1);
        QCOMPARE(text,
                 QStringLiteral("DBZ_CZRQ,%1,ZB_CZRQ,%2,DBZ_CZRQ_OLD,%3").arg(code, stateValue("declare"), previous));
        download(10101);
        QCOMPARE(setting(700, "dbz_czrq"), code);
        QCOMPARE(permission(text), 0);

        db_->exec("delete from bdc_sjsc_temp; insert into bdc_sjsc_temp (zd1, zd2, zd3) values "
                  "('800101', '1', 'PDAA2025001'), ('800101', '2', 'PDAA2025002')");
        send(QStringLiteral("1336501"));
        QCOMPARE(stateValue("code"), code);
        QVERIFY(!stateValue("vehicle").isEmpty());
        QCOMPARE(permission(text), 0);
        download(10101);
        QCOMPARE(setting(700, "dbz_czrq"), code);
        QCOMPARE(setting(700, "cc_czrq"), stateValue("vehicle"));
    }

    // A declaration goes up and is written into the unit's levy records as
    // an accepted declaration is; the bureau's collection download hands
    // back the same lines, and the declaration control code moved on with it.
    void declarationServedBack()
    {
        const QString declared = stateValue("declare");
        QStringList main{today, "OWN", kEnterprise, "120000000", "1", "101", "170", "1", "20261101", "20261130",
                         "20261215", "20261215", "1020011", "1", "10", "0", "2160000.50", "2160000.50", "0", "0.050000",
                         "0", "0", "0", "108000.03", "108000.03", "0", "0", "0", "99991231", "", "99991231", "99991231"};
        QStringList line{today, "101", "120000000", "1", "100", "P1", "", "", "", "1020011", "0", "", "0", "0", "0", "",
                         "2160000.50", "0", "0.050000", "0", "0", "0", "108000.03", "0", "0", today, "OWN", kEnterprise,
                         "120000000", "1", "0", "0"};
        const auto values = [](const QString &type, const QStringList &fields) {
            QStringList quoted{"'" + type + "'"};
            for (const QString &f : fields)
                quoted << "'" + f + "'";
            QStringList columns;
            for (int i = 1; i <= quoted.size(); ++i)
                columns << QStringLiteral("zd%1").arg(i);
            return QStringLiteral("insert into bdc_sjsc_temp (%1) values (%2);").arg(columns.join(','), quoted.join(','));
        };
        db_->exec("delete from bdc_sjsc_temp;" + values("700001", main) + values("700002", line));
        send(QStringLiteral("1336421"), QStringLiteral("1"));
        writeBack([](TMySQLQuery &query, QString &text) { return ApplyDeclarationUpload(query, text); });

        const auto levies = [this] {
            return db_->rows("select CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, YSSR, SL, YZSJ, CZRQ_ZS, QYNM_ZS, SBH_ZS, XH_ZS "
                        "from ZS_BDC_FXMNSMX order by CZRQ, SBH, XH")
                + db_->rows("select CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, ZSPMBM, YSSR, SL, YZSJ, KPRQ, RKRQ, LSBBJ "
                       "from BDC_ZSQK order by CZRQ, SBH, XH");
        };
        const QStringList held = levies();
        QCOMPARE(held.size(), 2);
        download(11001);
        QCOMPARE(levies(), held);
        QVERIFY(stateValue("declare") != declared);
        QCOMPARE(stateValue("declare"), stateValue("code"));
        QCOMPARE(setting(700, "dbz_czrq"), stateValue("code"));
        download(10101);
        QCOMPARE(setting(700, "sb_czrq"), stateValue("declare"));
    }

    // The simulator started again on its state file serves what it served.
    void stateSurvivesRestart()
    {
        const QStringList held = holding();
        const QString code = stateValue("code");
        startSim();
        downloadAll();
        QCOMPARE(holding(), held);
        QString text;
        QCOMPARE(permission(text), 0);
        QCOMPARE(setting(700, "dbz_czrq"), code);
    }

    // A full download empties the unit's tables and fetches everything
    // again: the houses, owners, invoices and buyers come back as the unit
    // sent them, not as the fixtures began.
    void fullDownloadRestoresTheUnit()
    {
        const QStringList held = holding();
        QString message;
        QVERIFY2(ClearCodeTables(&DM->mysqlqryscxz, message), qPrintable(message));
        QCOMPARE(db_->count("select count(*) from BDC_FCDJB"), 0);
        downloadAll();
        QCOMPARE(holding(), held);
    }
};

QTEST_MAIN(TestBureauMemory)
#include "tst_bureaumemory.moc"
