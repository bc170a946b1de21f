/*
 * Drives the address picker through its controls and click handlers against nine seeded addresses.
 * The helpers open a fresh form, run a search and read back the label or the selected code.
 * Results are checked in the globals PickedAddressCode and PickedAddressText and, for a local
 * address, in the table itself. The form lives in the global Frmdzbmxz, which cleanup closes after
 * each test function so that the next one starts with a new tree.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "addresstree.h"
#include "messages.h"
#include "registrationfixture.h"
#include "registrationforms.h"
#include "sysparams.h"
#include "tfrmdzbmxz.h"

// The address picker: search and "下一个" over a tree that opens only the
// chains of parents of its matches, local addresses, and what it hands back.
class TestAddressPicker : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    TFrmdzbmxz *open()
    {
        Frmdzbmxz = new TFrmdzbmxz;
        Frmdzbmxz->show();
        return Frmdzbmxz;
    }
    QTreeWidget *tree(TFrmdzbmxz *f) { return f->findChild<QTreeWidget *>("tv1"); }
    QString label(TFrmdzbmxz *f) { return f->findChild<QLabel *>("lbl2")->text(); }
    int selectedCode(TFrmdzbmxz *f) { return TFrmdzbmxz::NodeRecord(f->SelectedNode())->Code; }
    void search(TFrmdzbmxz *f, const QString &text)
    {
        f->findChild<QLineEdit *>("edt1")->setText(text);
        f->btn2Click();
    }
    // The expanded nodes' names, depth first.
    static void expanded(QTreeWidgetItem *node, QStringList &out)
    {
        // The parent is added before its children, so an opened chain reads from the root
        // downwards.
        if (node->isExpanded())
            out << node->text(0);
        for (int i = 0; i < node->childCount(); ++i)
            expanded(node->child(i), out);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx_.setUp());
        // DZBM_SJ names the parent, and a top-level row names itself. QYBJ 0 disables a row: 天津市
        // (2) and 停用和平 (32), while 和平区 (21) is enabled below a disabled parent.
        fx_.db->exec(QStringLiteral(
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values"
            " (1, '北京市', 1, 1, 0, 1, 1), (11, '东城区', 2, 1, 0, 2, 1), (12, '西城区', 2, 1, 0, 2, 1),"
            " (111, '东城区和平街', 3, 11, 1, 3, 1), (2, '天津市', 1, 2, 0, 1, 0), (21, '和平区', 2, 2, 0, 2, 1),"
            " (3, '河北省', 1, 3, 0, 1, 1), (31, '和平县', 2, 3, 0, 2, 1), (32, '停用和平', 2, 3, 0, 2, 0)"));
    }
    void cleanup()
    {
        if (Frmdzbmxz) {
            Frmdzbmxz->close();
            // Delivers the pending deletion at once, instead of leaving the closed form alive
            // until an event loop runs.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Local addresses are numbered from 2000000001, so this removes the added ones and keeps
        // the seeded rows.
        fx_.db->exec(QStringLiteral("delete from BM_DZ where DZBM > 1999999999"));
    }

    void rootAndLazyLoading()
    {
        TFrmdzbmxz *f = open();
        QTreeWidgetItem *root = tree(f)->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("地址编码"));
        QVERIFY(root->isExpanded());
        QCOMPARE(root->childCount(), 2);  // 北京市, 河北省; 天津市 is disabled
        QCOMPARE(root->child(0)->childCount(), 1);
        QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("1"));  // the placeholder
        {
            // While the tree's signals are blocked the form is not told of the selection, so the
            // placeholder stays current and btn3Click has to refuse it.
            const QSignalBlocker noLoading(tree(f));  // select the placeholder itself
            tree(f)->setCurrentItem(root->child(0)->child(0));
        }
        ui::ScriptedMessages boxes;
        f->btn3Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("选择的节点无效！")});
        // The root is a valid choice, handed back with code 0.
        tree(f)->setCurrentItem(root);
        f->btn3Click();
        QCOMPARE(PickedAddressCode, QStringLiteral("0"));
        QCOMPARE(PickedAddressText, QStringLiteral("地址编码"));
    }

    void searchAndNext()
    {
        ui::ScriptedMessages boxes;
        TFrmdzbmxz *f = open();
        search(f, QStringLiteral("没有的地方"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有找到相关的信息！")});

        // Matches 11, 12 and 111: the two second-level districts come before the street on the
        // third level, although the street belongs to the first district.
        search(f, QStringLiteral("城"));
        QCOMPARE(label(f), QStringLiteral("一共有 3 个相符。当前第1个！"));
        QCOMPARE(selectedCode(f), 11);
        f->btn1Click();
        QCOMPARE(label(f), QStringLiteral("一共有 3 个相符。当前第2个！"));
        QCOMPARE(selectedCode(f), 12);
        f->btn1Click();
        QCOMPARE(selectedCode(f), 111);
        // 西城区 has been selected on the way but does not appear here, since only the parents of 111
        // are expanded.
        QStringList open;
        expanded(tree(f)->topLevelItem(0), open);
        QCOMPARE(open, (QStringList{"地址编码", "北京市", "东城区"}));  // only the chain of parents

        // the match below the disabled 天津市 is counted but skipped
        search(f, QStringLiteral("和平"));
        // The matches are 21, 31 and 111. 21 has no node in the tree, so the selection lands on 31
        // while the label still says 1; the next step reaches 111 as number 3.
        QCOMPARE(label(f), QStringLiteral("一共有 3 个相符。当前第1个！"));
        QCOMPARE(selectedCode(f), 31);
        f->btn1Click();
        QCOMPARE(selectedCode(f), 111);
        QCOMPARE(label(f), QStringLiteral("一共有 3 个相符。当前第3个！"));

        TMySQLQuery query(&DM->mysqlsrvrSelect);
        // Nine rows less the two disabled ones make 7; an empty search text matches them all.
        QCOMPARE(FindAddressMatches(query, QString()).size(), 7);  // every enabled address
        // The percent sign is searched for as a character, not as a wildcard, and no seeded name
        // contains it.
        QCOMPARE(FindAddressMatches(query, QStringLiteral("%")).size(), 0);
        f->btn3Click();
        QCOMPARE(PickedAddressCode, QStringLiteral("111"));
        QCOMPARE(PickedAddressText, QStringLiteral("东城区和平街"));
    }

    void addButtonsFollowTheUnitAttribute_data()
    {
        QTest::addColumn<QString>("dwsx");
        QTest::addColumn<bool>("visible");
        QTest::newRow("1 at places 1 and 6") << "100001" << true;
        QTest::newRow("only the first") << "100000" << false;
        // Five characters have no sixth place, so the buttons stay hidden although every digit is
        // 1.
        QTest::newRow("too short") << "11111" << false;
    }
    void addButtonsFollowTheUnitAttribute()
    {
        QFETCH(QString, dwsx);
        QFETCH(bool, visible);
        // Set before the form is opened, so that the new form sees this value.
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), dwsx));
        TFrmdzbmxz *f = open();
        QCOMPARE(f->Control("btnadd")->isVisible(), visible);
        QCOMPARE(f->Control("btnsave")->isVisible(), visible);
    }

    void localAddress()
    {
        int reopened = 0;
        LocalAddressSaved = [&reopened] { ++reopened; };
        ui::ScriptedMessages boxes;
        TFrmdzbmxz *f = open();
        // Finds only 111, the one seeded row with ZDCBJ 1; adding below it is refused.
        search(f, QStringLiteral("和平街"));
        f->btnaddClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("不能新增！")});

        search(f, QStringLiteral("西城区"));
        f->btnaddClick();
        // No local address exists yet, so the new node gets the first local number.
        QCOMPARE(selectedCode(f), 2000000001);
        QTreeWidgetItem *fresh = f->SelectedNode();
        // Ends the editing of the new node without a name, which the save below must refuse.
        tree(f)->closePersistentEditor(fresh);
        f->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("请输入地址名称！"));
        fresh->setText(0, QStringLiteral("新街"));
        f->btnsaveClick();
        // The parent is 12, the district selected before adding. The level is 7, not the parent's
        // 2 plus one.
        QCOMPARE(fx_.db->value("select concat_ws(',', DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ, LSDZBJ) from BM_DZ"
                               " where DZBM=2000000001"),
                 QStringLiteral("新街,7,12,1,9,1,1"));
        QCOMPARE(reopened, 1);
        f->btnsaveClick();  // a second save of the same node
        QCOMPARE(boxes.texts().last(), QStringLiteral("地址已经存在请重新新增！"));
        f->btn3Click();
        QCOMPARE(PickedAddressCode, QStringLiteral("2000000001"));
        // The callback refers to the local counter, so it is removed before the counter goes out
        // of scope.
        LocalAddressSaved = nullptr;

        TMySQLQuery query(&DM->mysqlsrvrSelect);
        QCOMPARE(NextLocalAddressCode(query), 2000000002);
    }
};

QTEST_MAIN(TestAddressPicker)
#include "tst_addresspicker.moc"
