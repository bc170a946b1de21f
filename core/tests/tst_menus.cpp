/*
 * Builds the main menu in a menu bar, cuts it down by the unit's role setting, then by the
 * operator's rights, and compares which items are visible and enabled with lists of object names.
 * One database, filled before the first test, holds the settings, the operators and their role
 * grants. The two steps are linked by program-wide globals: the role step leaves its kind, title
 * and tag list there, and the rights step takes the login from there. The role step therefore has
 * to run first, and the tests that need it start from a newly built bar.
 */
#include <QtTest>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "datamodule.h"
#include "dbstructure.h"
#include "globals.h"
#include "menus.h"
#include "messages.h"
#include "sysparams.h"
#include "testdatabase.h"

// The menu of the main window as the unit's role and the operator's roles cut it down.
class TestMenus : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it: the data module goes while the test database
    // still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    // Owned by hand: applyRole() replaces it and cleanupTestCase() deletes it. It is null until
    // the first applyRole().
    QMenuBar *bar_ = nullptr;

    QAction *item(const char *name) { return FindMenuItem(bar_, QString::fromLatin1(name)); }

    // pick is a plain function pointer, so a lambda passed here must not capture anything.
    QStringList names(bool (*pick)(const QAction *))
    {
        QStringList out;
        for (QAction *a : AllMenuItems(bar_))
            if (pick(a))
                out << a->objectName();
        // Sorted by character code, so expected lists have to be written in that order: "N27"
        // before "N3", and capitals before "muItemDJGL".
        out.sort();
        return out;
    }

    // A fresh menu as designed, with the unit's role applied.
    void applyRole(const QString &dwsx)
    {
        // On the first call this deletes a null pointer, which does nothing. A new bar keeps
        // hidden or disabled states of the previous row out of the next one.
        delete bar_;
        bar_ = new QMenuBar;
        BuildMainMenu(bar_);
        QVERIFY(SetSysParam("100", "dwsx", dwsx));
        // A global that survives the previous row, where vehicle tax leaves "2". Resetting it
        // makes the kind checked afterwards the result of this call.
        UnitRoleKind = QStringLiteral("0");
        QVERIFY(ApplyUnitRoleMenus(bar_));
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Puts the address of the test database into the globals; it has to happen before
        // ConnectAllServers(), which takes no arguments.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The lists come with the unit's settings; the structure check at start
        // writes the four role lists anew, the vehicle-tax one is the unit's own.
        for (const char *key : {"bdkzkqx", "jzyzkqx", "dzqx", "bdcjzyzkqx"})
            QVERIFY(SetSysParam("100", key, "0"));
        // The commas at both ends give every tag a comma on each side, so a search for ",1000,"
        // cannot hit 10000. Tag 0 is left out here; placeholderStaysHidden() adds it for its own
        // run.
        QVERIFY(SetSysParam("100", "cqsqx", ",1000,1100,1200,1300,1500,9000,9200,10000,10100,"));
        ui::ScriptedMessages boxes;
        QVERIFY(CheckDatabaseStructure());
        // The key was set to "0" above, so a list starting with these tags can only have come from
        // the structure check. Recorded message texts explain a failure.
        QVERIFY2(GetSysParam(100, "bdkzkqx").startsWith(",1000,1100,"), qPrintable(boxes.texts().join('\n')));

        // op1 holds roles 10 and 11, op2 holds role 10 but has QYBJ 0, and op3 has no role. The
        // administrator has no row in BM_CZYQX either, so what administrator() finds enabled
        // cannot come from a role.
        db_->exec("set names gbk;"
                  "insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) values"
                  " ('101','x','登记员','op1',1),('102','x','停用员','op2',0),('103','x','无角色','op3',1),"
                  " ('4736258','x','管理员','admin',1);"
                  "insert into BM_CZYQX(CZYID,XH,JSBM) values ('101',1,10),('102',1,10),('101',2,11);"
                  // role 10 grants 2000 and 2100; its 3000 is not granted; role 11 grants a code
                  // that BM_XTCD does not know
                  "insert into BM_JSQX(JSBM,XH,JSMC,CDBM,QYBJ) values"
                  " (10,1,'登记',2000,1),(10,2,'登记',2100,1),(10,3,'登记',3000,0),(11,1,'其他',99999,1);");
    }

    void cleanupTestCase()
    {
        // The bar has no parent widget that would delete it.
        delete bar_;
        bar_ = nullptr;
    }

    // Works on a local bar with no role applied, so it checks the design itself. Object names must
    // be unique because items are looked up by name throughout.
    void designedMenu()
    {
        QMenuBar bar;
        BuildMainMenu(&bar);
        QStringList seen;
        for (QAction *a : AllMenuItems(&bar)) {
            QVERIFY2(!seen.contains(a->objectName()), qPrintable(a->objectName()));
            seen << a->objectName();
        }
        // Together with the uniqueness check above, this shows that no designed item was lost or
        // added twice.
        QCOMPARE(seen.size(), MainMenuItems().size());
        QCOMPARE(TopMenuItems(&bar).size(), 11);

        // three levels, the Tags and captions on each
        QAction *n13 = FindMenuItem(&bar, "N13");
        QCOMPARE(n13->text(), QString("不动产项目登记(&B)"));
        QCOMPARE(MenuTag(n13), 2310);
        QVERIFY(FindMenuItem(&bar, "N12")->menu()->actions().contains(n13));
        QVERIFY(FindMenuItem(&bar, "muItemDJGL")->menu()->actions().contains(FindMenuItem(&bar, "N12")));
        QCOMPARE(MenuTag(FindMenuItem(&bar, "N102")), 10000);
        // Separators carry names as well, so a role can show or hide them like other items; the
        // vehicle-tax row expects this one visible.
        QVERIFY(FindMenuItem(&bar, "N104")->isSeparator());
        QCOMPARE(FindMenuItem(&bar, "N25")->shortcut(), QKeySequence("Ctrl+K"));
        // The space at the end belongs to the caption.
        QCOMPARE(FindMenuItem(&bar, "mmHelp")->text(), QString("帮助(&H) "));
        // Hidden by the design, before any role or operator is considered.
        for (const char *hidden : {"N31", "H1", "N80", "N81", "N92", "tempMenu"})
            QVERIFY2(!FindMenuItem(&bar, hidden)->isVisible(), hidden);
    }

    // Shorter texts are filled with zeros on the right to seven flags: "010001" becomes "0100010".
    // Where no main role is set, the first flag is switched on. Flags 3, 5 and 6 do not count as
    // one, so "0010110" becomes "1010110".
    void roleFlags_data()
    {
        QTest::addColumn<QString>("dwsx");
        QTest::addColumn<QString>("flags");
        QTest::newRow("unset") << "0" << "1000000";
        QTest::newRow("five zeros") << "00000" << "1000000";
        QTest::newRow("five") << "01000" << "0100000";
        QTest::newRow("six") << "010001" << "0100010";
        QTest::newRow("seven") << "0000001" << "0000001";
        QTest::newRow("eight counts as none") << "01000000" << "1000000";
        QTest::newRow("only 3,5,6 set") << "0010110" << "1010110";
    }
    void roleFlags()
    {
        QFETCH(QString, dwsx);
        QFETCH(QString, flags);
        QCOMPARE(UnitRoleFlags(dwsx), flags);
    }

    // Each row names the setting whose tag list must end up in UnitMenuTagList, the resulting kind
    // and title, and a selection of items. Items in neither list are not checked by name, so a new
    // item does not break a row.
    void unitRole_data()
    {
        QTest::addColumn<QString>("dwsx");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");

        const QStringList construction = {"muItemFPDK", "N10", "C1", "N40", "N46", "N42", "N14", "N17", "N24", "N67"};
        const QStringList vehicleTax = {"N102", "N103", "N104", "N105", "N59"};
        QTest::newRow("real estate") << "01000" << "bdkzkqx" << "0" << EditionTitle(Edition::RealEstate)
                                     << QStringList{"N94", "muItemDJGL", "N3", "N27", "N19", "N21", "mTaxInvoice",
                                                    "N26", "N41", "N51", "N69", "N4", "miAbout"}
                                     << construction + vehicleTax
                                            + QStringList{"N101", "N53", "N54", "N12", "N96", "N37", "N34"};
        // Flags 2 and 4 together select a list of their own, bdcjzyzkqx, and the kind becomes "1".
        QTest::newRow("real estate and construction")
            << "01010" << "bdcjzyzkqx" << "1" << EditionTitle(Edition::RealEstateAndConstruction)
            << QStringList{"muItemFPDK", "N10", "C1", "N26", "N40", "N42", "N24", "N21"}
            << vehicleTax + QStringList{"N53", "N54", "N101"};
        // Flag 4 next to flag 1 brings no construction kind: the withholding list applies, N26 and
        // N40 stay hidden, while N17 and N46 are visible.
        QTest::newRow("construction replaced by withholding")
            << "10010" << "dzqx" << "0" << EditionTitle(Edition::Withholding)
            << QStringList{"N12", "N17", "N78", "N25", "N46", "N53", "N54"}
            << vehicleTax + QStringList{"N26", "N40", "N101"};
        QTest::newRow("vehicle tax") << "0000001" << "cqsqx" << "2" << EditionTitle(Edition::VehicleTax)
                                     << QStringList{"N94", "N102", "N103", "N104", "miAbout"}
                                     << QStringList{"N105", "muItemDJGL", "N53", "N54", "N101"};
        QTest::newRow("no role is withholding") << "00000" << "dzqx" << "0" << EditionTitle(Edition::Withholding)
                                                << QStringList{"N25", "N53", "N54"} << vehicleTax;
        // The sixth flag adds N101, which the plain real-estate row expects hidden; list, kind and
        // title stay those of real estate.
        QTest::newRow("second-hand houses") << "010001" << "bdkzkqx" << "0" << EditionTitle(Edition::RealEstate)
                                            << QStringList{"N101"} << QStringList{"N34", "N53"};
    }
    void unitRole()
    {
        QFETCH(QString, dwsx);
        QFETCH(QString, listKey);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);

        applyRole(dwsx);
        QCOMPARE(UnitRoleKind, kind);
        QCOMPARE(App.Title, title);
        QCOMPARE(UnitMenuTagList, GetSysParam(100, listKey));
        // QAction::isVisible() reports the action's own flag, so this works although the bar is
        // never shown on screen.
        for (const QString &name : shown)
            QVERIFY2(FindMenuItem(bar_, name)->isVisible(), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!FindMenuItem(bar_, name)->isVisible(), qPrintable(name));
        // what the role's list shows waits for the operator's rights, except
        // the vehicle-tax menu of a collector
        const bool collector = kind == QLatin1String("2");
        // Covers visible items whose tag is in the role's list. For kinds "0" and "1" they must
        // all be disabled; for kind "2" exactly N102, N103 and N104 are enabled.
        for (QAction *a : AllMenuItems(bar_)) {
            const bool vehicle = QStringList{"N102", "N103", "N104"}.contains(a->objectName());
            if (a->isVisible() && MenuTagMatches(a, UnitMenuTagList))
                QVERIFY2(a->isEnabled() == (collector && vehicle), qPrintable(a->objectName()));
        }
    }

    void operatorRights_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("registration role") << "op1" << QStringList{"N27", "N3", "muItemDJGL"};
        QTest::newRow("disabled operator") << "op2" << QStringList{};
        QTest::newRow("no roles") << "op3" << QStringList{};
        // The whole text has to be looked up as one login. Nobody has it, so the outcome is that
        // of an operator without rights.
        QTest::newRow("quote in the login") << "op1' or '1'='1" << QStringList{};
    }
    void operatorRights()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, enabled);
        applyRole("01000");
        // the rights decide alone: start from everything usable
        for (QAction *a : AllMenuItems(bar_))
            a->setEnabled(true);
        // Taken before the rights are applied: for an ordinary operator they may change what is
        // enabled, but not what is visible.
        const QStringList visibleBefore = names([](const QAction *a) { return a->isVisible(); });
        OperatorLogin = login;
        ui::ScriptedMessages boxes;
        QVERIFY(ApplyOperatorRights(bar_));
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QCOMPARE(names([](const QAction *a) { return a->isVisible(); }), visibleBefore);
        // An empty list marks an operator without rights, not a menu without enabled items. Then
        // just the top menus are disabled, which is enough to shut everything beneath them.
        if (!enabled.isEmpty()) {
            QCOMPARE(names([](const QAction *a) { return a->isEnabled(); }), enabled);
        } else {
            for (QAction *a : TopMenuItems(bar_))
                QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
            QVERIFY(item("N3")->isEnabled());  // items below keep their state
        }
    }

    // applyRole() leaves the listed items disabled, so what is enabled here was enabled by
    // ApplyOperatorRights(). Unlike for other operators, visibility is checked against the unit's
    // list for every item.
    void administrator()
    {
        applyRole("01000");
        OperatorLogin = QStringLiteral("admin");
        QVERIFY(ApplyOperatorRights(bar_));
        for (QAction *a : AllMenuItems(bar_)) {
            const bool inList = MenuTagMatches(a, UnitMenuTagList);
            QCOMPARE(a->isVisible(), inList);
            const bool issuing = QStringList{"muItemDJGL", "muItemFPDK", "mTaxInvoice"}.contains(a->objectName());
            QVERIFY2(a->isEnabled() == (inList && !issuing), qPrintable(a->objectName()));
        }
        QVERIFY(item("N26")->isEnabled());  // the items stay usable, their menus are shut
        QVERIFY(!item("mTaxInvoice")->isEnabled());
    }

    // A collector's list grants Tag 0 for "车船税上传": "其他" with its
    // commandless "登入界面" stays out of sight, for the operators and for
    // the administrator.
    void placeholderStaysHidden()
    {
        // The list is shared by the tests of this class, so it is kept here and written back at
        // the end.
        const QString list = GetSysParam(100, "cqsqx");
        QVERIFY(SetSysParam("100", "cqsqx", ",0,1000,1500,9000,9200,10000,10100,"));
        for (const char *login : {"op1", "admin"}) {
            applyRole("0000001");
            OperatorLogin = QString::fromLatin1(login);
            QVERIFY(ApplyOperatorRights(bar_));
            // Shows that Tag 0 took effect; without this check tempMenu could be hidden merely
            // because the tag was not granted.
            QVERIFY2(item("N105")->isVisible(), login);
            QVERIFY2(!item("tempMenu")->isVisible(), login);
        }
        QVERIFY(SetSysParam("100", "cqsqx", list));
    }

    // Without an argument both functions need the main window's menu. This program creates none,
    // and they must return false instead of failing on a null bar.
    void withoutMainWindow()
    {
        QVERIFY(!ApplyUnitRoleMenus());
        QVERIFY(!ApplyOperatorRights());
    }
};

// Menu bars are widgets, so the test needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
