#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "changelog.h"
#include "dictionary.h"
#include "enterprisesave.h"
#include "gridkeys.h"
#include "messages.h"
#include "registrationfixture.h"
#include "registrationforms.h"
#include "tfrmqkpqyxx.h"
#include "tfrmqydj.h"
#include "tfrmselect.h"
#include "waitformodal.h"

// The enterprise register and the quick registration: what a save writes,
// what it refuses, and that a failed save leaves nothing behind.
class TestEnterprises : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    TFrmqydj *openRegister()
    {
        Frmqydj = new TFrmqydj;
        Frmqydj->show();
        return Frmqydj;
    }
    void closeForm(QWidget *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QLineEdit *edit(QWidget *form, const char *name) { return form->findChild<QLineEdit *>(QLatin1String(name)); }
    int count(const QString &sql) { return fx_.db->count(sql); }
    QString walkIn() { return GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), QStringLiteral("W001")); }

    // "新增", the walk-in account chosen, then the new enterprise's own number and name.
    TFrmqydj *startAdd(const QString &number)
    {
        TFrmqydj *form = openRegister();
        form->btnaddClick();
        form->EnterpriseChosen(walkIn());
        edit(form, "edtnsrsbh")->setText(number);
        edit(form, "edtdwmc")->setText(QStringLiteral("新公司"));
        return form;
    }

    QComboBox *combo(QWidget *form, const char *name) { return form->findChild<QComboBox *>(QLatin1String(name)); }
    QPushButton *button(QWidget *form, const char *name) { return form->findChild<QPushButton *>(QLatin1String(name)); }

    // "..." pressed; in the selection dialog the row showing text clicked, then 确定.
    void pick(QWidget *form, const QString &text)
    {
        WhenModal([] { return Frmselect; }, [text] {
            QTableView *grid = Frmselect->Grid();
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    if (grid->model()->index(r, c).data().toString() == text) {
                        ClickGridCell(grid, r, c);
                        QTest::mouseClick(Frmselect->Control("btn1"), Qt::LeftButton);
                        return;
                    }
            QTest::qFail(qPrintable("not offered: " + text), __FILE__, __LINE__);
            Frmselect->reject();
        });
        QTest::mouseClick(button(form, "btn5"), Qt::LeftButton);
    }
    // The text typed over what the edit holds.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    // The list's entry chosen with the arrow keys from its top.
    static void choose(QComboBox *list, const QString &text)
    {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < list->count() && list->currentText() != text; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), text);
    }
    QString shownQualifications(QWidget *form)
    {
        QStringList shown;
        for (const char *name : {"cbbkfzz", "cbbkfzzpzjg", "cbbjazz", "cbbjazzpzjg"})
            shown << combo(form, name)->currentText();
        return shown.join(QLatin1Char(','));
    }
    QString savedQualifications(const QString &where)
    {
        return fx_.db->value("select concat_ws(',', ifnull(KFZZBM,'-'), ifnull(KFZZPZJGBM,'-'), ifnull(JAZZBM,'-'),"
                             " ifnull(JZZZPSZJGBM,'-')) from BDC_SWDJZB where " + where);
    }
    void setWalkInQualifications(const QString &codes)
    {
        const QStringList c = codes.split(QLatin1Char(','));
        fx_.db->exec(QStringLiteral("update BDC_SWDJZB set KFZZBM=%1, KFZZPZJGBM=%2, JAZZBM=%3, JZZZPSZJGBM=%4 "
                                    "where QYNM='W001'")
                         .arg(c.value(0), c.value(1), c.value(2), c.value(3)));
    }

private slots:
    void initTestCase() { QVERIFY(fx_.setUp()); }
    void cleanup()
    {
        fx_.db->exec(QStringLiteral("drop trigger if exists fail_log; delete from BDC_DJBGQKB;"
                                    "delete from BDC_SWDJZB where QYNM not in ('OWN', 'W001');"
                                    "update BDC_SWDJZB set LXDH='111' where QYNM='OWN';"
                                    "update BDC_SWDJZB set KFZZBM=NULL, KFZZPZJGBM=NULL, JAZZBM=NULL, "
                                    "JZZZPSZJGBM=NULL"));
        if (Frmqydj) {
            Frmqydj->Modified = false;
            closeForm(Frmqydj);
        }
    }

    void newEnterpriseFromWalkInAccount()
    {
        ui::ScriptedMessages boxes;
        TFrmqydj *form = startAdd(QStringLiteral("N-W1"));  // keeps the account's number
        QCOMPARE(form->EditMode, 1);
        QCOMPARE(edit(form, "edtdsbm")->text(), QStringLiteral("D-W1"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("纳税人识别号已经存在！不允许新增！"));
        QCOMPARE(count("select count(*) from BDC_SWDJZB"), 2);

        edit(form, "edtnsrsbh")->setText(QStringLiteral(" N-NEW "));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据?", "保存成功！"}));
        const QString key = fx_.db->value("select QYNM from BDC_SWDJZB where NSRSBH='N-NEW'");
        QCOMPARE(key.size(), 17);
        QVERIFY(key.startsWith(fx_.db->value("select date_format(curdate(), '%Y%m%d')")));
        QCOMPARE(fx_.db->value("select concat_ws(',', QYMC, QYID, DYQYNM, MZHBJ, CSBJ, DJZCLXBM, CZFPBM, SWBMBM, DEQYBJ,"
                               " ifnull(KFZZBM, 'null'), ifnull(JAZZBM, 'null')) from BDC_SWDJZB where NSRSBH='N-NEW'"),
                 QStringLiteral("新公司,D-W1,W001,2,0,170,2,8,1,null,null"));
        QCOMPARE(fx_.db->value("select concat_ws(',', BGBM, NM, CSBJ, XH, CZYBM) from BDC_DJBGQKB"),
                 "BDC_SWDJZB," + key + ",2,1,7");
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 1);
        QCOMPARE(form->EditMode, 2);
        QCOMPARE(form->CurrentQynm, key);
        QVERIFY(!form->Modified);
    }

    // The log row fails: neither the enterprise nor the log row remains, the
    // operator is told, and the form keeps the input for another try.
    void failedLogRowLeavesNothing()
    {
        fx_.db->exec(QStringLiteral("create trigger fail_log before insert on BDC_DJBGQKB for each row "
                                    "signal sqlstate '45000' set message_text='log refused'"));
        ui::ScriptedMessages boxes;
        TFrmqydj *form = startAdd(QStringLiteral("N-NEW"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QVERIFY(boxes.texts().last().startsWith(QStringLiteral("保存数据错误！")));
        QVERIFY(boxes.texts().last().contains(QStringLiteral("log refused")));
        QCOMPARE(count("select count(*) from BDC_SWDJZB"), 2);
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 0);
        QCOMPARE(form->EditMode, 1);
        QVERIFY(form->Modified);
        QCOMPARE(edit(form, "edtnsrsbh")->text(), QStringLiteral("N-NEW"));

        // the same for a change of an existing enterprise
        boxes.answer(ui::Answer::Yes);  // "数据已经被修改，是否确认退出！"
        closeForm(form);
        form = openRegister();
        edit(form, "edtlxdh")->setText(QStringLiteral("999"));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QVERIFY(boxes.texts().last().contains(QStringLiteral("log refused")));
        QCOMPARE(fx_.db->value("select LXDH from BDC_SWDJZB where QYNM='OWN'"), QStringLiteral("111"));
        QVERIFY(form->Modified);
    }

    void ownUnitOnlyPhoneEditable()
    {
        ui::ScriptedMessages boxes;
        TFrmqydj *form = openRegister();
        QCOMPARE(form->EditMode, 2);
        QCOMPARE(form->CurrentQynm, QStringLiteral("OWN"));
        QVERIFY(!form->Modified);
        QVERIFY(!form->Control("btnsave")->isEnabled());
        for (const char *name : {"edtdwmc", "edtjydz", "edtzczj", "edtnsrsbh", "edtdsbm"})
            QVERIFY2(edit(form, name)->isReadOnly(), name);
        QVERIFY(!edit(form, "edtlxdh")->isReadOnly());
        for (const char *name : {"cbbkfzz", "cbbjazz", "cbbkfzzpzjg", "cbbjazzpzjg", "cbbczfp"})
            QVERIFY2(!form->Control(name)->isEnabled(), name);

        edit(form, "edtlxdh")->setText(QStringLiteral("0571-1234"));
        QVERIFY(form->Control("btnsave")->isEnabled());
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(fx_.db->value("select concat_ws(',', LXDH, CSBJ, MZHBJ) from BDC_SWDJZB where QYNM='OWN'"),
                 QStringLiteral("0571-1234,1,5"));
        QCOMPARE(fx_.db->value("select concat_ws(',', BGBM, NM, CSBJ) from BDC_DJBGQKB"), QStringLiteral("BDC_SWDJZB,OWN,2"));
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 1);
    }

    // Stored codes the lists cannot show (approvers of the other kind) stay
    // as stored when only the phone changes, and the check takes them as set.
    void codesOutsideTheListsKept()
    {
        fx_.db->exec(QStringLiteral("update BDC_SWDJZB set KFZZBM=1, KFZZPZJGBM=71, JAZZBM=2, JZZZPSZJGBM=61 where QYNM='OWN'"));
        const QString codes = QStringLiteral(
            "select concat_ws(',', KFZZBM, KFZZPZJGBM, JAZZBM, JZZZPSZJGBM, DJZCLXBM, CZFPBM) from BDC_SWDJZB where QYNM='OWN'");
        QCOMPARE(fx_.db->value(codes), QStringLiteral("1,71,2,61,110,1"));
        ui::ScriptedMessages boxes;
        TFrmqydj *form = openRegister();
        edit(form, "edtlxdh")->clear();
        QTest::keyClicks(edit(form, "edtlxdh"), QStringLiteral("0571-9"));
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(form->Control("btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts().join(QLatin1Char('|')), QStringLiteral("是否确认保存数据?|保存成功！"));
        QCOMPARE(fx_.db->value(codes), QStringLiteral("1,71,2,61,110,1"));
        QCOMPARE(fx_.db->value("select LXDH from BDC_SWDJZB where QYNM='OWN'"), QStringLiteral("0571-9"));
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 1);
        fx_.db->exec(QStringLiteral("update BDC_SWDJZB set KFZZBM=NULL, KFZZPZJGBM=NULL, JAZZBM=NULL, JZZZPSZJGBM=NULL "
                                    "where QYNM='OWN'"));
    }

    // Any exception inside a save rolls it back: the shared connection is
    // back in autocommit and the next save goes through.
    void otherExceptionRollsBack()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        bool thrown = false;
        try {
            RunSaveTransaction(query, [&] {
                WriteChangeLog(query, QStringLiteral("BDC_SWDJZB"), QStringLiteral("OWN"));
                throw std::runtime_error("not a database error");
            });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        query.SetSQL(QStringLiteral("select @@in_transaction"));
        query.Open();
        QCOMPARE(query.Fields(0).AsInteger(), 0);
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 0);

        EnterpriseInput input;
        input.QYMC = QStringLiteral("本单位");
        input.LXDH = QStringLiteral("333");
        input.NSRSBH = QStringLiteral("N-OWN");
        ChangeEnterprise(query, QStringLiteral("OWN"), input);
        QCOMPARE(fx_.db->value("select LXDH from BDC_SWDJZB where QYNM='OWN'"), QStringLiteral("333"));
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 1);
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qualification");
        QTest::addColumn<QString>("approver");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no name") << "" << "" << "" << "单位名称 不能为空！";
        QTest::newRow("qualification without approver") << "甲" << "一级" << "" << "开发资质批准机关不能为空！";
        QTest::newRow("approver without qualification") << "甲" << "" << "市建委" << "开发资质不能为空！";
        QTest::newRow("code 0 needs no approver") << "甲" << "无资质" << "" << "是否确认保存数据?";
    }
    void saveRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, qualification);
        QFETCH(QString, approver);
        QFETCH(QString, warning);
        ui::ScriptedMessages boxes;
        TFrmqydj *form = startAdd(QStringLiteral("N-NEW"));
        edit(form, "edtdwmc")->setText(name);
        ComboSelectText(form->findChild<QComboBox *>("cbbkfzz"), qualification);
        ComboSelectText(form->findChild<QComboBox *>("cbbkfzzpzjg"), approver);
        boxes.answer(ui::Answer::No);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().first(), warning);
        QCOMPARE(count("select count(*) from BDC_SWDJZB"), 2);
    }

    // The tabs follow the qualifications; the first tab always stays.
    void tabsFollowQualifications()
    {
        ui::ScriptedMessages boxes;
        TFrmqydj *form = startAdd(QStringLiteral("N-NEW"));
        auto *tabs = form->findChild<QTabWidget *>("pgc1");
        auto visible = [tabs] {
            QString v;
            for (int i = 0; i < 4; ++i)
                v += tabs->isTabVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
            return v;
        };
        QCOMPARE(visible(), QStringLiteral("1000"));
        ComboSelectText(form->findChild<QComboBox *>("cbbjazz"), QStringLiteral("特级"));
        QCOMPARE(visible(), QStringLiteral("1011"));
        ComboSelectText(form->findChild<QComboBox *>("cbbkfzz"), QStringLiteral("一级"));
        QCOMPARE(visible(), QStringLiteral("1111"));
        form->findChild<QComboBox *>("cbbjazz")->setCurrentIndex(0);
        QCOMPARE(visible(), QStringLiteral("1100"));
    }

    void quickRegistration()
    {
        ui::ScriptedMessages boxes;
        auto *dialog = new TFrmqKPQYXX;
        FrmqKPQYXX = dialog;
        dialog->show();
        QVERIFY(!dialog->Control("btnadd")->isVisible());
        QVERIFY(!dialog->Control("pnl_ZCLX")->isEnabled());
        dialog->WalkInChosen(walkIn());
        edit(dialog, "edtnsrsbh")->setText(QStringLiteral("N-QUICK"));
        edit(dialog, "edtdwmc")->setText(QStringLiteral("快速公司"));
        edit(dialog, "edtjydz")->setText(QStringLiteral("三路"));
        boxes.answer(ui::Answer::Yes);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据?", "保存成功！"}));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(fx_.db->value("select concat_ws(',', QYMC, DZ, MZHBJ, CSBJ, DYQYNM, DJZCLXBM, CZFPBM, length(QYNM))"
                               " from BDC_SWDJZB where NSRSBH='N-QUICK'"),
                 QStringLiteral("快速公司,三路,2,2,W001,170,2,17"));
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 0);
        QCOMPARE(AddedPartyIdNo, QStringLiteral("N-QUICK"));
        QCOMPARE(AddedPartyName, QStringLiteral("快速公司"));
        QCOMPARE(AddedPartyAddress, QStringLiteral("三路"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FrmqKPQYXX == nullptr);
    }

    // The walk-in account's qualifications reach the quick registration in
    // pairs, as the boxes show them, and the first "保存" after the account,
    // a number and a name saves what the boxes show.
    void quickRegistrationQualifications_data()
    {
        QTest::addColumn<QString>("walkIn");  // KFZZBM, KFZZPZJGBM, JAZZBM, JZZZPSZJGBM
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        QTest::newRow("approver of the other kind alone") << "NULL,71,NULL,NULL" << ",,," << "-,-,-,-";
        QTest::newRow("listed qualification, approver of the other kind") << "1,71,NULL,NULL" << ",,," << "-,-,-,-";
        QTest::newRow("unknown qualification, listed approver") << "9,61,NULL,NULL" << ",,," << "-,-,-,-";
        QTest::newRow("qualifications without approvers") << "1,NULL,1,NULL" << ",,," << "-,-,-,-";
        QTest::newRow("complete pairs") << "1,61,2,71" << "一级,市建委,二级,市建设局" << "1,61,2,71";
        QTest::newRow("no qualification needs no approver") << "0,NULL,NULL,NULL" << "无资质,,," << "0,-,-,-";
    }
    void quickRegistrationQualifications()
    {
        QFETCH(QString, walkIn);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        setWalkInQualifications(walkIn);
        ui::ScriptedMessages boxes;
        auto *dialog = new TFrmqKPQYXX;
        FrmqKPQYXX = dialog;
        dialog->show();
        pick(dialog, QStringLiteral("门征户甲"));
        QCOMPARE(edit(dialog, "edtdsbm")->text(), QStringLiteral("D-W1"));
        QVERIFY(!button(dialog, "btnsave")->isEnabled());  // nothing typed yet
        QCOMPARE(shownQualifications(dialog), shown);
        type(edit(dialog, "edtnsrsbh"), QStringLiteral("N-QUICK"));
        type(edit(dialog, "edtdwmc"), QStringLiteral("Quick Co"));
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(button(dialog, "btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据?", "保存成功！"}));
        QCOMPARE(savedQualifications("NSRSBH='N-QUICK'"), saved);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FrmqKPQYXX == nullptr);
    }

    // "新增" leaves nothing of the own unit; the walk-in account's
    // qualification without its approver does not come along, so the first
    // "保存" after the account, a number and a name saves.
    void registerAddsFromWalkInAtFirstSave()
    {
        setWalkInQualifications(QStringLiteral("1,NULL,1,NULL"));
        fx_.db->exec(QStringLiteral("update BDC_SWDJZB set ZCZJ=5000000, KFZZBM=1, KFZZPZJGBM=61 where QYNM='OWN'"));
        ui::ScriptedMessages boxes;
        TFrmqydj *form = openRegister();
        QCOMPARE(edit(form, "edtlxdh")->text(), QStringLiteral("111"));
        QTest::mouseClick(button(form, "btnadd"), Qt::LeftButton);
        for (const char *name : {"edtdsbm", "edtdwmc", "edtjydz", "edtzczj", "edtlxdh", "edtnsrsbh"})
            QVERIFY2(edit(form, name)->text().isEmpty(), name);
        QCOMPARE(shownQualifications(form), QStringLiteral(",,,"));
        pick(form, QStringLiteral("门征户甲"));
        QCOMPARE(edit(form, "edtlxdh")->text(), QStringLiteral("222"));  // the account's own phone
        QCOMPARE(shownQualifications(form), QStringLiteral(",,,"));
        QVERIFY(!button(form, "btnsave")->isEnabled());
        type(edit(form, "edtnsrsbh"), QStringLiteral("N-NEW"));
        type(edit(form, "edtdwmc"), QStringLiteral("New Co"));
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(button(form, "btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据?", "保存成功！"}));
        QCOMPARE(fx_.db->value("select concat_ws(',', QYMC, LXDH, ifnull(ZCZJ,'-'), DYQYNM) from BDC_SWDJZB "
                               "where NSRSBH='N-NEW'"),
                 QStringLiteral("New Co,222,-,W001"));
        QCOMPARE(savedQualifications("NSRSBH='N-NEW'"), QStringLiteral("-,-,-,-"));
        fx_.db->exec(QStringLiteral("update BDC_SWDJZB set ZCZJ=NULL where QYNM='OWN'"));
    }

    // Lists the operator cannot change are not judged: the own unit with a
    // qualification but no approver saves its new phone and keeps the rest.
    void ownUnitWithIncompletePairSavesPhone()
    {
        fx_.db->exec(QStringLiteral("update BDC_SWDJZB set KFZZBM=1, JAZZBM=2, JZZZPSZJGBM=71 where QYNM='OWN'"));
        ui::ScriptedMessages boxes;
        TFrmqydj *form = openRegister();
        QCOMPARE(shownQualifications(form), QStringLiteral("一级,,二级,市建设局"));
        type(edit(form, "edtlxdh"), QStringLiteral("0571-7"));
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(button(form, "btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据?", "保存成功！"}));
        QCOMPARE(fx_.db->value("select LXDH from BDC_SWDJZB where QYNM='OWN'"), QStringLiteral("0571-7"));
        QCOMPARE(savedQualifications("QYNM='OWN'"), QStringLiteral("1,-,2,71"));
    }

    // A stored code its list does not offer shows as an entry of its own: kept
    // while untouched, cleared when the operator chooses the empty entry.
    void codeOutsideTheListShownAndCleared()
    {
        fx_.db->exec(QStringLiteral(
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, DEQYBJ, LXDH, CZFPBM, MZHBJ,"
            " SWBMBM, CSBJ, KFZZBM, KFZZPZJGBM, JAZZBM, JZZZPSZJGBM) values ('K1', 'N-K1', 'D-K1', 'W001', '乙公司',"
            " 170, '三路', 1, '333', 2, 2, 8, 0, 1, 71, 2, 61)"));
        ui::ScriptedMessages boxes;
        TFrmqydj *form = openRegister();
        pick(form, QStringLiteral("乙公司"));
        QCOMPARE(form->CurrentQynm, QStringLiteral("K1"));
        QCOMPARE(shownQualifications(form), QStringLiteral("一级,市建设局,二级,市建委"));
        type(edit(form, "edtlxdh"), QStringLiteral("444"));
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(button(form, "btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(savedQualifications("QYNM='K1'"), QStringLiteral("1,71,2,61"));

        // the construction approver cleared alone is refused, then the pair
        choose(combo(form, "cbbjazzpzjg"), QString());
        boxes.clear();
        QTest::mouseClick(button(form, "btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"建筑资质批准机关不能为空！"});
        choose(combo(form, "cbbjazz"), QString());
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(button(form, "btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据?", "保存成功！"}));
        QCOMPARE(savedQualifications("QYNM='K1'"), QStringLiteral("1,71,-,-"));
        QCOMPARE(shownQualifications(form), QStringLiteral("一级,市建设局,,"));
    }

    void quickRegistrationRefusalsAndCancel()
    {
        ui::ScriptedMessages boxes;
        AddedPartyIdNo = QStringLiteral("caller's party");
        auto *dialog = new TFrmqKPQYXX;
        FrmqKPQYXX = dialog;
        dialog->show();
        edit(dialog, "edtdwmc")->setText(QStringLiteral("x"));
        dialog->btnsaveClick();  // no walk-in account chosen
        QCOMPARE(boxes.texts().last(), QStringLiteral("地税编码 不能为空！"));
        dialog->WalkInChosen(walkIn());
        boxes.answer(ui::Answer::Yes);
        dialog->btnsaveClick();  // the account's own number
        QCOMPARE(boxes.texts().last(), QStringLiteral("纳税人识别号已经存在！不允许新增！"));

        QSignalSpy finished(dialog, &QDialog::finished);
        boxes.answer(ui::Answer::Yes);  // "数据已经被修改，是否确认退出！"
        dialog->btnquitClick();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(AddedPartyIdNo, QStringLiteral("caller's party"));
        QCOMPARE(count("select count(*) from BDC_SWDJZB"), 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestEnterprises)
#include "tst_enterprises.moc"
