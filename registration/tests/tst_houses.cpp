#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "datamodule.h"
#include "datasetgrid.h"
#include "housesave.h"
#include "housestab.h"
#include "messages.h"
#include "registrationfixture.h"
#include "servertime.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmcheckbox.h"
#include "tfrmdzbmxz.h"
#include "tfrmesfcqbl.h"
#include "tfrmselect.h"
#include "biffwriter.h"
#include "waitformodal.h"

// The houses tab of a real-estate project: adding, the save's checks and its
// all-or-nothing write, the state text and the commercial/own-use switch, the
// export; the owner list and its launch of the owner dialog.
class TestHouses : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;
    int seq_ = 0;

    // A house written straight to the database; its key.
    QString house(const QString &project, int dzbm, const QString &fh, int fcsx = 1, int zxrq = 99991231,
                  int csbj = 2, const QString &czrqFcbgb = QStringLiteral("NULL"), int type = 1)
    {
        const QString key = QStringLiteral("10H%1").arg(++seq_, 6, 10, QLatin1Char('0'));
        fx_.db->exec(QStringLiteral("insert into BDC_FCDJB (FCNM,FCLXBM,DZBM,FH,JZMJ,ZXRQ,CZYBM,CZRQ,BDCXMNM,"
                                    "CZRQ_FCBGB,FCSX,CSBJ) values ('%1',%2,%3,'%4',80.5,%5,7,20240101,'%6',%7,%8,%9)")
                         .arg(key, QString::number(type), QString::number(dzbm), fh, QString::number(zxrq), project,
                              czrqFcbgb, QString::number(fcsx), QString::number(csbj)));
        return key;
    }
    int houses() { return fx_.db->count(QStringLiteral("select count(*) from BDC_FCDJB")); }
    int logRows() { return fx_.db->count(QStringLiteral("select count(*) from BDC_DJBGQKB")); }
    QString project() { return QStringLiteral("01P%1").arg(++seq_); }

    template <typename T>
    static T *control(QWidget *form, const char *name)
    {
        auto *w = form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // Picks type and location of the row being edited through the panel.
    static void pick(THousesTab &tab, int typeIndex, int locationIndex)
    {
        control<QComboBox>(&tab, "cbbfclx")->setCurrentIndex(typeIndex);
        auto *locations = control<QComboBox>(&tab, "cbbfwzl");
        locations->setCurrentIndex(-1);
        locations->setCurrentIndex(locationIndex);
        control<QLineEdit>(&tab, "edtdz")->setText(locations->currentText());
    }
    static OwnerEntry owner(const QString &name, const QString &share, const QString &qynm = "0",
                            const QString &type = "0", const QString &zjh = QString())
    {
        OwnerEntry o;
        o.name = name;
        o.share = share;
        o.QYNM = qynm;
        o.ZJLXBM = type;
        o.ZJH = zjh;
        return o;
    }

    static void number(THousesTab &tab, const QString &fh)
    {
        control<QLineEdit>(&tab, "edtfh")->setText(fh);
        tab.edtfhExit();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx_.setUp());
        fx_.db->exec(QStringLiteral(
            "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅'), (2, '2', '商铺');"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values (101, '一路1号', 1, 101, 1, 1),"
            " (102, '一路2号', 1, 102, 1, 1);"
            "insert into BM_HDFS (HDFSBM, HDFSDM, HDFS) values (101, '101', '买卖'), (201, '201', '赠与');"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ, CSBJ) values"
            " ('张一', 1, 'P1', 1, 1, 1, 19800101, 0), ('李二', 1, 'P''2', 1, 1, 1, 19800101, 0),"
            " ('王三', 1, 'P\\\\3', 1, 1, 1, 19800101, 0), ('赵四', 1, 'P4', 1, 1, 1, 19800101, 0)"));
    }

    void stateText_data()
    {
        QTest::addColumn<int>("fcsx");
        QTest::addColumn<QString>("zxrq");
        QTest::addColumn<QString>("czrqFcbgb");
        QTest::addColumn<bool>("invoiced");
        QTest::addColumn<QString>("text");
        QTest::newRow("commercial, invoiced") << 1 << "99991231" << "" << true << "一手房[预售]";
        QTest::newRow("commercial, not invoiced") << 1 << "99991231" << "99991231" << false << "一手房[未售]";
        QTest::newRow("commercial with owners") << 1 << "99991231" << "20240101" << false << "一手房[预售]";
        QTest::newRow("second-hand") << 2 << "99991231" << "20240101" << true << "二手房";
        QTest::newRow("own use") << 3 << "0" << "" << false << "自用房";
        QTest::newRow("cancelled commercial") << 1 << "20240301" << "" << true << "一手房[注销]";
        QTest::newRow("cancelled second-hand") << 2 << "20240301" << "20240101" << false << "二手房[注销]";
    }
    void stateText()
    {
        QFETCH(int, fcsx);
        QFETCH(QString, zxrq);
        QFETCH(QString, czrqFcbgb);
        QFETCH(bool, invoiced);
        QFETCH(QString, text);
        QCOMPARE(HouseStateText(fcsx, zxrq, czrqFcbgb, invoiced), text);
    }

    void gridShowsNames()
    {
        const QString p = project();
        house(p, 102, QStringLiteral("9"), 1, 99991231, 2, QStringLiteral("NULL"), 2);
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("甲项目"), QStringLiteral("0"), false);
        QCOMPARE(tab.Grid()->model()->rowCount(), 1);
        QCOMPARE(tab.Grid()->CellText(0, 0), QStringLiteral("一路2号"));
        QCOMPARE(tab.Grid()->CellText(0, 1), QStringLiteral("9"));
        QCOMPARE(tab.Grid()->CellText(0, 2), QStringLiteral("商铺"));
    }

    void addHouse_data()
    {
        QTest::addColumn<QString>("csbj");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("fcsx");
        QTest::addColumn<int>("houseCsbj");
        QTest::newRow("confirmed project") << "0" << false << 1 << 2;
        QTest::newRow("own project") << "0" << true << 2 << 0;
        QTest::newRow("unconfirmed project") << "2" << false << 0 << 0;
    }
    void addHouse()
    {
        QFETCH(QString, csbj);
        QFETCH(bool, own);
        QFETCH(int, fcsx);
        QFETCH(int, houseCsbj);
        ui::ScriptedMessages boxes;
        const QString p = project();
        house(p, 102, QStringLiteral("1"), 1, 99991231, 2, QStringLiteral("NULL"), 2);
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("项目"), csbj, own);
        tab.Grid()->setCurrentIndex(tab.Grid()->model()->index(0, 0));
        tab.dbgrdhfcCellClick();
        tab.btnaddClick();
        if (fcsx == 0) {
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("项目未上传税务端确认，不允许新增房产！")});
            QCOMPARE(tab.ds1().RecordCount(), 1);
            return;
        }
        TClientDataSet &ds = tab.ds1();
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.RecNo(), 2);
        QVERIFY(ds.FieldString("FCNM").startsWith(QStringLiteral("10")));
        QCOMPARE(ds.FieldString("FCNM").size(), 40);
        QCOMPARE(ds.FieldString("FH"), QStringLiteral("001"));
        QCOMPARE(ds.FieldValue("FCSX").toInt(), fcsx);
        QCOMPARE(ds.FieldValue("CSBJ").toInt(), houseCsbj);
        // type and location of the house selected before
        QCOMPARE(ds.FieldString("FCLXBM"), QStringLiteral("2"));
        QCOMPARE(ds.FieldString("DZBM"), QStringLiteral("102"));
        QCOMPARE(control<QLineEdit>(&tab, "edtdz")->text(), QStringLiteral("一路2号"));
        QVERIFY(tab.SaveEnabled());
    }

    void pickAddress()
    {
        const QString p = project();
        house(p, 101, QStringLiteral("D-1"));
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        tab.dbgrdhfcCellClick();
        WhenModal([] { return Frmdzbmxz; }, [] {
            QVERIFY(Frmdzbmxz->LocateAddress(102));
            Frmdzbmxz->btn3Click();
        });
        tab.btn5Click();
        QCOMPARE(control<QLineEdit>(&tab, "edtdz")->text(), QStringLiteral("一路2号"));
        QCOMPARE(tab.ds1().FieldString("DZBM"), QStringLiteral("102"));
        QCOMPARE(tab.Grid()->CellText(0, 0), QStringLiteral("一路2号"));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("two new at one place") << "twice" << "房屋座落和房号不允许重复！";
        QTest::newRow("valid house of another project") << "taken" << "房屋座落和房号不允许同时重复！";
        QTest::newRow("cancelled house") << "cancelled" << "";
        QTest::newRow("location still 0") << "zero" << "房屋座落和房号不允许为空！";
        QTest::newRow("edited row without location") << "empty" << "房屋座落 不能为空！";
        QTest::newRow("area beyond the column") << "area" << "建筑面积不正确！";
    }
    void saveRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ui::ScriptedMessages boxes;
        const QString p = project();
        const QString fh = QStringLiteral("R-%1").arg(seq_);
        if (kind == QLatin1String("taken"))
            house(project(), 101, fh);
        if (kind == QLatin1String("cancelled"))
            house(project(), 101, fh, 1, 20240101);
        const int housesBefore = houses();
        const int logBefore = logRows();
        THousesTab tab;
        tab.ConfirmSave = false;
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        tab.btnaddClick();
        if (kind == QLatin1String("empty")) {
            control<QComboBox>(&tab, "cbbfclx")->setCurrentIndex(0);
        } else if (kind == QLatin1String("zero")) {
            control<QComboBox>(&tab, "cbbfclx")->setCurrentIndex(0);
            number(tab, QStringLiteral("Z1"));
            tab.btnaddClick();  // the first keeps its location "0"
            pick(tab, 0, 1);
            number(tab, QStringLiteral("Z2"));
        } else {
            pick(tab, 0, 0);
            number(tab, fh);
            if (kind == QLatin1String("area")) {
                control<QLineEdit>(&tab, "edtfcjzmj")->setText(QStringLiteral("123456789"));
                tab.edtfcjzmjExit();
            }
            if (kind == QLatin1String("twice")) {
                tab.btnaddClick();
                number(tab, fh);
            }
        }
        QCOMPARE(tab.SaveHouses(), message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(boxes.texts().value(0), message);
            QCOMPARE(houses(), housesBefore);
            QCOMPARE(logRows(), logBefore);
            QVERIFY(tab.ds1().ChangeCount() > 0);  // the grid keeps its changes
        } else {
            QCOMPARE(houses(), housesBefore + 1);
            QCOMPARE(logRows(), logBefore + 1);
        }
    }

    // New and changed houses in one save: one stamp, XH 1, 2, 3; a failed
    // apply leaves nothing; saved houses cannot be deleted.
    void saveWritesAllOrNothing()
    {
        ui::ScriptedMessages boxes;
        const QString p = project();
        const QString old = house(p, 101, QStringLiteral("S-1"));
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        tab.Grid()->setCurrentIndex(tab.Grid()->model()->index(0, 0));
        tab.dbgrdhfcCellClick();
        number(tab, QStringLiteral("S-1A"));
        tab.btnaddClick();
        number(tab, QStringLiteral("S-2"));
        tab.btnaddClick();
        number(tab, QStringLiteral("BAD"));

        // The database refuses one row during the apply.
        fx_.db->exec(QStringLiteral("create trigger refuse_bad before insert on BDC_FCDJB for each row "
                                    "if NEW.FH='BAD' then signal sqlstate '45000' set message_text='refused'; end if"));
        const int housesBefore = houses();
        const int logBefore = logRows();
        boxes.answer(ui::Answer::Yes);
        QVERIFY(!tab.SaveHouses());
        QCOMPARE(boxes.texts().size(), 2);
        QVERIFY(boxes.texts().at(1).contains(QStringLiteral("refused")));
        QCOMPARE(houses(), housesBefore);
        QCOMPARE(logRows(), logBefore);
        QCOMPARE(fx_.db->value("select FH from BDC_FCDJB where FCNM='" + old + "'"), QStringLiteral("S-1"));
        QCOMPARE(tab.ds1().ChangeCount(), 3);
        fx_.db->exec(QStringLiteral("drop trigger refuse_bad"));

        tab.dbgrdhfcCellClick();
        number(tab, QStringLiteral("S-3"));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        QVERIFY(tab.SaveHouses());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("是否保存数据到数据库！")});
        QCOMPARE(houses(), housesBefore + 2);
        QCOMPARE(fx_.db->value("select FH from BDC_FCDJB where FCNM='" + old + "'"), QStringLiteral("S-1A"));
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_FCDJB' and CSBJ=2"), logBefore + 3);
        QCOMPARE(fx_.db->count("select count(distinct CZRQ, SBH) from BDC_DJBGQKB where BGBM='BDC_FCDJB' and NM in "
                               "(select FCNM from BDC_FCDJB where BDCXMNM='" + p + "')"), 1);
        QCOMPARE(fx_.db->value("select group_concat(XH order by XH) from BDC_DJBGQKB where NM in "
                               "(select FCNM from BDC_FCDJB where BDCXMNM='" + p + "')"), QStringLiteral("1,2,3"));
        QCOMPARE(tab.ds1().ChangeCount(), 0);

        boxes.clear();
        tab.btndeleteClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("已经保存的数据不允许删除！")});
        tab.btnaddClick();
        boxes.answer(ui::Answer::Yes);
        tab.btndeleteClick();
        QCOMPARE(tab.ds1().RecordCount(), 3);
        QCOMPARE(tab.ds1().ChangeCount(), 0);
    }

    // Hundreds of new houses in one save, across the statement batches.
    void manyNewHouses()
    {
        const QString p = project();
        const int logBefore = logRows();
        TClientDataSet ds;
        ds.TableName = QStringLiteral("BDC_FCDJB");
        ds.KeyFields = {QStringLiteral("FCNM")};
        OpenProjectHouses(DM->mysqldtstfc, p);
        ds.LoadFrom(DM->mysqldtstfc);
        constexpr int kNew = 450;
        for (int i = 0; i < kNew; ++i) {
            ds.Append();
            ds.SetFieldValue("FCNM", QStringLiteral("10M%1").arg(i, 5, 10, QLatin1Char('0')));
            ds.SetFieldValue("FCLXBM", 1);
            ds.SetFieldValue("DZBM", 101 + i % 2);
            ds.SetFieldValue("FH", QStringLiteral("M%1").arg(i / 2));
            ds.SetFieldValue("JZMJ", QStringLiteral("90.25"));
            ds.SetFieldValue("ZXRQ", 99991231);
            ds.SetFieldValue("CZYBM", 7);
            ds.SetFieldValue("CZRQ", 20240101);
            ds.SetFieldValue("BDCXMNM", p);
            ds.SetFieldValue("FCSX", 1);
            ds.SetFieldValue("CSBJ", 2);
            ds.Post();
        }
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QVERIFY(!SaveHouseRows(q, ds).refused());
        QCOMPARE(fx_.db->count("select count(*) from BDC_FCDJB where BDCXMNM='" + p + "' and JZMJ=90.25"), kNew);
        QCOMPARE(logRows(), logBefore + kNew);
        QCOMPARE(fx_.db->value("select concat(count(distinct XH), ':', max(XH), ':', count(distinct SBH)) from "
                               "BDC_DJBGQKB where NM like '10M%'"),
                 QStringLiteral("450:450:1"));

        // The last of them once more at the first one's place.
        ds.SetRecNo(kNew);
        ds.SetFieldValue("DZBM", 101);
        ds.SetFieldValue("FH", QStringLiteral("M0"));
        ds.Post();
        const HouseSaveRefusal refusal = SaveHouseRows(q, ds);
        QCOMPARE(refusal.message, QStringLiteral("房屋座落和房号不允许同时重复！"));
        QCOMPARE(refusal.recNo, kNew);
        QCOMPARE(logRows(), logBefore + kNew);
    }

    void invoicedHouseAndSwitch()
    {
        ui::ScriptedMessages boxes;
        const QString p = project();
        const QString key = house(p, 101, QStringLiteral("V-1"));
        const QString sold = house(p, 101, QStringLiteral("V-2"), 2, 99991231, 2, QStringLiteral("NULL"));
        fx_.db->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,SBH,JBLSH) values "
                                    "(1,1,1,1,1,0,0,20240101,1,0);"
                                    "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,FCNM,JE) values (1,1,1,1,'%1',100.00)")
                         .arg(key));
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        auto *sw = control<QToolButton>(&tab, "SpeedButton1");
        auto *cancel = control<TepDateTimePickerForNull>(&tab, "dtpffczxsj");
        auto *state = control<QLineEdit>(&tab, "edtzt");
        tab.dbgrdhfcCellClick();
        QCOMPARE(state->text(), QStringLiteral("一手房[预售]"));
        QVERIFY(!sw->isEnabled() && !cancel->isEnabled());

        fx_.db->exec(QStringLiteral("update FP_BDC_ZB set ZFBJ=1"));
        tab.dbgrdhfcCellClick();
        QCOMPARE(state->text(), QStringLiteral("一手房[未售]"));
        QVERIFY(sw->isEnabled() && cancel->isEnabled());
        QCOMPARE(sw->text(), QStringLiteral("转自用房"));

        const int logBefore = logRows();
        boxes.answer(ui::Answer::Yes);
        tab.SpeedButton1Click();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认把[ 商品房 ]更改成[ 自用房 ] ？"),
                                             QStringLiteral("设置房产属性成功！")}));
        QCOMPARE(fx_.db->value("select FCSX from BDC_FCDJB where FCNM='" + key + "'"), QStringLiteral("3"));
        QCOMPARE(logRows(), logBefore + 1);
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_FCDJB' and NM='" + key + "'"), 1);
        QCOMPARE(state->text(), QStringLiteral("自用房"));
        QCOMPARE(sw->text(), QStringLiteral("转商品房"));

        // A second-hand house is never switched.
        tab.Grid()->setCurrentIndex(tab.Grid()->model()->index(1, 0));
        QCOMPARE(tab.ds1().FieldString("FCNM"), sold);
        tab.dbgrdhfcCellClick();
        QVERIFY(!sw->isEnabled());

        // Cancelling through the picker marks the house.
        tab.Grid()->setCurrentIndex(tab.Grid()->model()->index(0, 0));
        tab.dbgrdhfcCellClick();
        cancel->setDate(QDate(2024, 5, 6));
        cancel->setChecked(true);
        QCOMPARE(tab.ds1().FieldValue("ZXRQ").toInt(), 20240506);
        tab.ds1().Post();
        tab.dbgrdhfcCellClick();
        QCOMPARE(state->text(), QStringLiteral("自用房[注销]"));
    }

    void filter()
    {
        const QString p = project();
        house(p, 101, QStringLiteral("A%1"));
        house(p, 101, QStringLiteral("B%2"));
        house(p, 102, QStringLiteral("xA%1"), 1, 99991231, 2, QStringLiteral("NULL"), 2);
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        control<QLineEdit>(&tab, "edtfh_cx")->setText(QStringLiteral("A%"));
        tab.btn11Click();
        QCOMPARE(tab.ds1().RecordCount(), 2);
        control<QComboBox>(&tab, "cbbfclx_cx")->setCurrentIndex(2);  // 商铺
        tab.btn11Click();
        QCOMPARE(tab.ds1().RecordCount(), 1);
        QCOMPARE(tab.ds1().FieldString("FH"), QStringLiteral("xA%1"));
    }

    void exportHouses()
    {
        ui::ScriptedMessages boxes;
        const QString p = project();
        house(p, 101, QStringLiteral("E-1"), 1, 99991231, 2);
        house(p, 102, QStringLiteral("E-2"), 1, 99991231, 0, QStringLiteral("NULL"), 2);
        house(p, 102, QStringLiteral("E-3"), 1, 99991231, 1);
        const QString sent = project();
        house(sent, 101, QStringLiteral("E-4"), 1, 99991231, 1);
        QTemporaryDir dir;
        THousesTab tab;
        QString name = dir.filePath(QStringLiteral("houses.XLS"));
        tab.AskExportFileName = [&name] { return name; };
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        tab.btnfcdcClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据成功导出！\n") + name});
        QCOMPARE(boxes.shown().at(0).caption, QStringLiteral("提示"));
        // A bare BIFF sheet: the title row, then the codes of the houses to upload.
        auto sheet = [](const QList<QStringList> &rows) {
            QByteArray bytes = QByteArray::fromHex("090808000000100000000000");
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].size(); ++c)
                    bytes += biff::LabelRecord(quint16(r), quint16(c), rows[r][c]);
            return bytes + QByteArray::fromHex("0a000000");
        };
        auto file = [&name] {
            QFile f(name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QStringList titles{"房产类型", "地址", "房号", "建筑面积"};
        QCOMPARE(file(), sheet({titles, {"1", "101", "E-1", "80.5000"}, {"2", "102", "E-2", "80.5000"}}));

        tab.SetProject(sent, QStringLiteral("项目"), QStringLiteral("0"), false);
        boxes.clear();
        tab.btnfcdcClick();
        QCOMPARE(file(), sheet({titles}));

        boxes.clear();
        name = dir.filePath(QStringLiteral("houses.csv"));
        tab.btnfcdcClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("错误的文件名或文件类型！")});
        QCOMPARE(boxes.shown().at(0).icon, ui::Icon::Warning);
    }

    void shares_data()
    {
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("message");
        QTest::newRow("50 and 50") << QStringList{"50", "50"} << "";
        QTest::newRow("33.33 three times") << QStringList{"33.33", "33.33", "33.33"} << "";
        QTest::newRow("33 three times") << QStringList{"33", "33", "33"} << "";
        QTest::newRow("30 three times") << QStringList{"30", "30", "30"} << "比例总和必须100！";
        QTest::newRow("60 and 50") << QStringList{"60", "50"} << "比例总和必须100！";
        QTest::newRow("a zero share") << QStringList{"100", "0"} << "比例不能为0！";
        QTest::newRow("no number") << QStringList{"a", "100"} << "付款比例不对！";
        QTest::newRow("no name") << QStringList{"", "100"} << "产权人不能为空！";
    }
    void shares()
    {
        QFETCH(QStringList, shares);
        QFETCH(QString, message);
        QList<OwnerEntry> owners;
        for (const QString &s : shares)
            owners.append(owner(s.isEmpty() ? QString() : QStringLiteral("某人"), s.isEmpty() ? QStringLiteral("1") : s));
        QCOMPARE(CheckOwnerShares(owners).message, message);
    }

    // A new set of two owners through the dialog, then the set changed.
    void ownerDialog()
    {
        ui::ScriptedMessages boxes;
        const QString p = project();
        const QString key = house(p, 101, QStringLiteral("O-1"), 2);
        Frmesfcqbl = new TFrmesfcqbl;
        QPointer<TFrmesfcqbl> dialog = Frmesfcqbl;
        dialog->HouseKey = key;
        dialog->HouseNo = QStringLiteral("O-1");
        dialog->EditMode = 1;
        dialog->show();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("-"));
        QCOMPARE(control<QLineEdit>(dialog, "edtfh")->text(), QStringLiteral("O-1"));
        const int height = dialog->height();
        dialog->btn4Click();
        dialog->btn4Click();
        QCOMPARE(dialog->height(), height + 44);
        QCOMPARE(dialog->NameEdit(2)->y(), dialog->NameEdit(0)->y() + 44);
        QCOMPARE(dialog->RowButton(1)->text(), QStringLiteral("X"));
        dialog->SetOwner(0, owner(QStringLiteral("张一"), QStringLiteral("50"), "0", "1", "P1"));
        dialog->SetOwner(1, owner(QStringLiteral("本单位"), QStringLiteral("20"), "OWN"));
        dialog->SetOwner(2, owner(QStringLiteral("李二"), QStringLiteral("50"), "0", "1", "P'2"));
        QCOMPARE(dialog->ExcludeListed(1), QStringLiteral("not(BDC_SWDJZB.QYNM='OWN')"));
        dialog->RemoveOwnerRow(1);  // the middle row: the last moves up
        QCOMPARE(dialog->height(), height + 22);
        QCOMPARE(dialog->NameEdit(1)->text(), QStringLiteral("李二"));
        QCOMPARE(dialog->ShareEdit(1)->text(), QStringLiteral("50"));
        QCOMPARE(dialog->NameEdit(1)->y(), dialog->NameEdit(0)->y() + 22);

        dialog->btnsaveClick();
        QCOMPARE(boxes.texts().value(0), QStringLiteral("金额不能为空！"));
        control<QLineEdit>(dialog, "edtjg")->setText(QStringLiteral("880000.50"));
        boxes.clear();
        dialog->btnsaveClick();
        QCOMPARE(boxes.texts().value(0), QStringLiteral("请选择处置方式！"));
        control<QComboBox>(dialog, "cbbczfs")->setCurrentIndex(0);
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        dialog->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认保存数据?"), QStringLiteral("保存成功！")}));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog && !Frmesfcqbl);

        const QString today = GetServerDate();
        QCOMPARE(fx_.db->value("select CZRQ_FCBGB from BDC_FCDJB where FCNM='" + key + "'"), today);
        QCOMPARE(fx_.db->value("select group_concat(concat(XH,':',ZJH,':',FCBL,':',ZRJG,':',ZRFBJ) order by XH) "
                               "from BDC_FCBGB where FCNM='" + key + "'"),
                 QStringLiteral("1:P1:0.500000:880000.50:2,2:P'2:0.500000:880000.50:2"));
        QCOMPARE(fx_.db->value("select group_concat(NM order by NM) from BDC_DJBGQKB where BGBM='BDC_FCBGB' and "
                               "NM like '%" + key + "%'"),
                 today + key + "1," + today + key + "2");
        QCOMPARE(fx_.db->count("select count(distinct SBH) from BDC_DJBGQKB where BGBM='BDC_FCBGB' and "
                               "NM like '%" + key + "%'"), 2);

        // The tab lists the owners, refuses a second new set and opens the change.
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        tab.dbgrdhfcCellClick();
        auto *list = control<QTreeWidget>(&tab, "lv1");
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("李二"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("P'2"));
        QCOMPARE(control<QLineEdit>(&tab, "edtjg")->text(), QStringLiteral("880000.50"));
        QVERIFY(!control<QToolButton>(&tab, "SpeedButton1")->isEnabled());
        boxes.clear();
        tab.N1Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("已经存在产权，不能新增！")});

        // The other side of the set, written by invoicing, stays through a change.
        fx_.db->exec("update BDC_FCBGB set XH=XH+1 where FCNM='" + key + "' order by XH desc;"
                     "insert into BDC_FCBGB (CZRQ,FCNM,XH,ZJLXBM,ZJH,HDCZFSBM,ZRFBJ,FCBL,ZRJG,CSBJ) values (" + today
                     + ",'" + key + "',1,1,'P4',101,1,1,880000.50,0)");
        bool checked = false;
        QTimer::singleShot(0, [&] {
            QVERIFY(Frmesfcqbl && Frmesfcqbl->isModal());
            QCOMPARE(Frmesfcqbl->OwnerRowCount(), 2);
            QCOMPARE(Frmesfcqbl->NameEdit(1)->text(), QStringLiteral("李二"));
            QCOMPARE(Frmesfcqbl->ShareEdit(1)->text(), QStringLiteral("50"));
            QCOMPARE(control<QComboBox>(Frmesfcqbl, "cbbczfs")->currentText(), QStringLiteral("买卖"));
            Frmesfcqbl->RemoveOwnerRow(1);
            Frmesfcqbl->ShareEdit(0)->setText(QStringLiteral("100"));
            boxes.answer(ui::Answer::Yes);
            Frmesfcqbl->btnsaveClick();
            checked = true;
        });
        tab.lv1DblClick();
        QVERIFY(checked);
        QCOMPARE(fx_.db->value("select group_concat(concat(XH,':',ZJH,':',ZRFBJ,':',CZRQ) order by XH) from BDC_FCBGB "
                               "where FCNM='" + key + "'"),
                 "1:P4:1:" + today + ",2:P1:2:" + today);
        QCOMPARE(fx_.db->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_FCDJB' and NM='" + key + "'"), 1);
        QCOMPARE(list->topLevelItemCount(), 1);
    }

    // A database error is shown; the dialog stays open with its entries.
    void ownerSaveErrorKeepsEntries()
    {
        ui::ScriptedMessages boxes;
        const QString key = house(project(), 102, QStringLiteral("F-1"), 2);
        fx_.db->exec("insert into BDC_FCBGB (CZRQ,FCNM,XH,ZJLXBM,ZJH,HDCZFSBM,ZRFBJ,FCBL,ZRJG,CSBJ) values ("
                     + GetServerDate() + ",'" + key + "',2,1,'P4',101,1,1,10,0)");
        const int logBefore = logRows();
        Frmesfcqbl = new TFrmesfcqbl;
        QPointer<TFrmesfcqbl> dialog = Frmesfcqbl;
        dialog->HouseKey = key;
        dialog->show();
        dialog->btn4Click();
        dialog->SetOwner(0, owner(QStringLiteral("张一"), "50", "0", "1", "P1"));
        dialog->SetOwner(1, owner(QStringLiteral("赵四"), "50", "0", "1", "P4"));
        control<QLineEdit>(dialog, "edtjg")->setText(QStringLiteral("10"));
        control<QComboBox>(dialog, "cbbczfs")->setCurrentIndex(0);
        boxes.answer(ui::Answer::Yes);
        dialog->btnsaveClick();
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.shown().at(1).icon, ui::Icon::Error);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->NameEdit(1)->text(), QStringLiteral("赵四"));
        QCOMPARE(logRows(), logBefore);
        QCOMPARE(fx_.db->count("select count(*) from BDC_FCBGB where FCNM='" + key + "'"), 1);
        QVERIFY(fx_.db->value("select CZRQ_FCBGB from BDC_FCDJB where FCNM='" + key + "'").isEmpty());
        dialog->close();
    }

    void ownerActionsNeedSecondHand()
    {
        ui::ScriptedMessages boxes;
        const QString p = project();
        house(p, 101, QStringLiteral("N-1"));
        THousesTab tab;
        tab.SetProject(p, QStringLiteral("项目"), QStringLiteral("0"), false);
        tab.dbgrdhfcCellClick();
        tab.N1Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("只有二手房才可以补录产权！")});
    }

    // The person list leaves out every listed person, also one whose number
    // holds a quote or a backslash.
    void personListExcludesListed()
    {
        ui::ScriptedMessages boxes;
        Frmesfcqbl = new TFrmesfcqbl;
        QPointer<TFrmesfcqbl> dialog = Frmesfcqbl;
        dialog->HouseKey = QStringLiteral("X");
        dialog->show();
        dialog->btn4Click();
        dialog->btn4Click();
        dialog->SetOwner(0, owner(QStringLiteral("李二"), "30", "0", "1", "P'2"));
        dialog->SetOwner(1, owner(QStringLiteral("王三"), "30", "0", "1", "P\\3"));
        QStringList listed;
        WhenModal([] { return frmcheckbox; }, [&] {
            frmcheckbox->ChoosePerson(true);
            WhenModal([] { return Frmselect; }, [&] {
                auto *model = Frmselect->Model();
                const int col = int(model->FieldNames().indexOf(QStringLiteral("ZJH")));
                for (int r = 0; r < model->rowCount(); ++r)
                    listed.append(model->RowValues(r).at(col));
                Frmselect->SetCurrentRow(int(listed.indexOf(QStringLiteral("P4"))));
                Frmselect->btn1Click();
            });
            frmcheckbox->btn1Click();
        });
        dialog->btnfkfcxClick(2);
        listed.sort();
        QCOMPARE(listed, (QStringList{"P1", "P4"}));
        QCOMPARE(dialog->NameEdit(2)->text(), QStringLiteral("赵四"));
        QCOMPARE(dialog->Owners().at(2).ZJH, QStringLiteral("P4"));
        QCOMPARE(dialog->Owners().at(2).QYNM, QStringLiteral("0"));
        dialog->close();
    }
};

QTEST_MAIN(TestHouses)
#include "tst_houses.moc"
