/*
 * Tests the works form Tfrmjzxmdj in its normal and sporadic modes, together with the functions
 * behind its template list and the menu that opens it. Most tests open the form through open(),
 * fill it, call its handlers directly and compare the message texts and the stored rows. The
 * database, the system parameters and globals such as SporadicWorksMode are shared by all tests
 * and outlive each one. For that reason the tests use keys or names of their own, and a setting
 * that would disturb later tests is put back.
 */
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "constructionfixture.h"
#include "datamodule.h"
#include "constructionforms.h"
#include "formopeners.h"
#include "messages.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmfccb.h"
#include "tfrmjsxmdj.h"
#include "tfrmjzxmdj.h"
#include "tfrmmain.h"
#include "worksregistration.h"

// Construction works registration: what a save writes in each mode, the
// template list the bureau's setting allows, the frozen rows and the order of
// the deletion's refusals.
class TestWorks : public QObject {
    Q_OBJECT
    ConstructionFixture fx_;

    // The mode is a global that the form takes over, so it has to be set before the form is made.
    Tfrmjzxmdj *open(int sporadic)
    {
        SporadicWorksMode = sporadic;
        auto *form = new Tfrmjzxmdj;
        form->show();
        return form;
    }

    // qobject_cast gives null when the control is of another type, so a wrong name or type shows
    // at once as a crash in the test.
    template <class T> static T *c(Tfrmjzxmdj *form, const char *name)
    {
        return qobject_cast<T *>(form->Control(name));
    }

    static void date(Tfrmjzxmdj *form, const char *name, QDate d)
    {
        auto *box = c<TepDateTimePickerForNull>(form, name);
        box->setDate(d);
        box->setChecked(true);
    }

    // Everything a normal-mode project needs; the levy template left alone.
    static void fill(Tfrmjzxmdj *form, const QString &name)
    {
        c<QLineEdit>(form, "edtxmmc")->setText(name);
        c<QLineEdit>(form, "edtxmdz")->setText(QStringLiteral("四路"));
        c<QComboBox>(form, "cbbxmyt")->setCurrentIndex(0);
        date(form, "dtpfkgsj", QDate(2024, 3, 1));
        date(form, "dtpfjgsj", QDate(2024, 3, 1));
        c<QLineEdit>(form, "edtxmys")->setText(QStringLiteral("2000.50"));
        c<QLineEdit>(form, "edtjzmj")->setText(QStringLiteral("300.25"));
        // The price is left blank on purpose: it is optional, and normalInsertThenUpdate() expects
        // it stored as 0.00.
        c<QLineEdit>(form, "edtxmjs")->clear();
        c<QComboBox>(form, "cbbcbfs")->setCurrentIndex(0);
        c<QComboBox>(form, "cbbXMLX")->setCurrentIndex(0);
        c<QComboBox>(form, "cbbjsfs")->setCurrentIndex(0);
        // Only the keys are passed. The names and taxpayer numbers that end up in SGDW, JSDW and
        // their NSRSBH columns have to be found by the form.
        form->BuilderPicked(QStringLiteral("|QYNM|OWN"), true);
        form->OwnerPicked(QStringLiteral("|QYNM|W001"));
    }

    // Closes without the question about unsaved changes.
    static void finish(Tfrmjzxmdj *form)
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        form->close();
    }

    // Returns the boxes in the order shown, joined by "|", so a full save reads as question and
    // then success, while a refused one is just its warning.
    QString save(Tfrmjzxmdj *form)
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        return boxes.texts().join(QLatin1Char('|'));
    }

    int logRows(const QString &key)
    {
        return fx_.db->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_JZXMDJB' and NM='" + key + "'");
    }

    // The key also goes into the name, which lets a test find the row in the list. prime fills
    // both JZXMNM_ZBGC and JZXMNM_SJ: the row's own key makes a prime contract, another key a
    // sub-contract. Writing the row directly allows CSBJ values that a save by the form would not
    // give.
    void insertRow(const QString &key, int csbj, const QString &prime, int state = 1, int type = 1)
    {
        // Each arg() fills every occurrence of the lowest marker left, so the calls must keep the
        // order key, CSBJ, prime, state, type.
        fx_.db->exec(QStringLiteral(
                         "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM,"
                         " JZXMNM_ZBGC, JZXMNM_SJ, QYNM_SGDW, QYNM_JSDW, JSFSBM, CZRQ, CZYBM, CSBJ, KGSJ, JGSJ) values ('%1', '项目%1',"
                         " 2010, %4, '五路', 1, 2001, %5, 1, '%3', '%3', 'OWN', 'W001', 1, 20240101, 7, %2, 20240101, 20240201)")
                         .arg(key)
                         .arg(csbj)
                         .arg(prime)
                         .arg(state)
                         .arg(type));
    }

private slots:
    void initTestCase() { QVERIFY(fx_.setUp()); }

    // Normal mode without template: state 2, no template, the project its own
    // prime contract and parent, no log row, a blank price stored as 0; then
    // offered as a prime contract; an update writes one log row.
    void normalInsertThenUpdate()
    {
        Tfrmjzxmdj *form = open(0);
        QCOMPARE(form->windowTitle(), QStringLiteral("建筑项目登记"));
        QVERIFY(!form->TemplateMode());
        QVERIFY(!c<QLabel>(form, "lblszmb")->isVisible());
        fill(form, QStringLiteral("甲工程"));
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        const QString key = form->CurrentKey;
        QVERIFY(key.startsWith(QStringLiteral("03")));
        // The three parts that compare or replace nulls come out as null, 1 and 1: no template,
        // own prime contract, own parent. The ifnull keeps the column in place, since concat_ws
        // leaves nulls out.
        QCOMPARE(fx_.db->value("select concat_ws(',', CSBJ, ifnull(XMMBBM, 'null'), JZXMNM_ZBGC=JZXMNM, JZXMNM_SJ=JZXMNM,"
                               " JGGCJK, XMYS, JZMJ, QYNM_SGDW, SGDW, NSRSBH_SGDW, QYNM_JSDW, JSDW, NSRSBH_JSDW, CZFPBM,"
                               " XMLBBM, XMMBZZRQ, XMZXRQ, KGSJ, JGSJ, GCLXBM) from BDC_JZXMDJB where JZXMNM='" + key + "'"),
                 QStringLiteral("2,null,1,1,0.00,2000.50,300.2500,OWN,本单位,N-OWN,W001,门征户甲,N-W1,1,200,99991231,"
                                "99991231,20240301,20240301,1"));
        QCOMPARE(logRows(key), 0);
        // This is the first test and its project the only row in the table, which is why the
        // condition yields exactly one key and the list below has one row. A test placed before it
        // that adds works would break both checks.
        QCOMPARE(fx_.db->value("select group_concat(JZXMNM) from BDC_JZXMDJB where " + PrimeContractWhere("other")), key);
        QCOMPARE(form->ProjectList()->rowCount(), 1);
        QCOMPARE(form->ProjectList()->item(0, 2)->text(), QStringLiteral("未上传"));

        c<QLineEdit>(form, "edtxmmc")->setText(QStringLiteral("甲工程二期"));
        QVERIFY(form->Modified);
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        QCOMPARE(fx_.db->value("select JZXMMC from BDC_JZXMDJB where JZXMNM='" + key + "'"), QStringLiteral("甲工程二期"));
        QCOMPARE(logRows(key), 1);
        // The save has to clear the flag, or closing would ask about changes that are already
        // stored.
        QVERIFY(!form->Modified);
        finish(form);
    }

    // The project is committed before the form reads it back; when that
    // read fails the form still holds the project, so the next save changes
    // it and does not insert it a second time.
    void failedReadBackAfterInsert()
    {
        Tfrmjzxmdj *form = open(0);
        fill(form, QStringLiteral("丙工程"));
        // The read-back goes through the shared look-up connection; the save
        // itself through the main one.
        DM->mysqlsrvrUpdate.Disconnect();
        QStringList texts;
        {
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Yes);
            QTest::mouseClick(c<QPushButton>(form, "btnsave"), Qt::LeftButton);
            texts = boxes.texts();
        }
        // Connected again before the checks, because a failed check leaves the function and the
        // later tests need this connection.
        DM->mysqlsrvrUpdate.Connect();
        QCOMPARE(texts.value(0), QStringLiteral("是否确认保存数据?"));
        // More than two texts means that at least one message stood between the question and the
        // success, so the failed read was reported and did not hide that the save had worked.
        QVERIFY2(texts.size() > 2 && texts.last() == QStringLiteral("保存成功！"), qPrintable(texts.join('|')));
        const QString key = form->CurrentKey;
        // group_concat would list two keys if the project had been inserted twice; equality with
        // the form's key proves one row and the right one.
        QCOMPARE(fx_.db->value("select group_concat(JZXMNM) from BDC_JZXMDJB where JZXMMC='丙工程'"), key);
        QCOMPARE(form->Mode, 2);

        c<QLineEdit>(form, "edtxmmc")->setText(QStringLiteral("丙工程二期"));
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        // The pattern catches the old and the new name, so a second insert would show up as an
        // extra pair beside the renamed project.
        QCOMPARE(fx_.db->value("select group_concat(concat(JZXMNM, ':', JZXMMC)) from BDC_JZXMDJB where JZXMMC like '丙工程%'"),
                 key + QStringLiteral(":丙工程二期"));
        finish(form);
    }

    // The investment project brings its construction unit, stored whole with
    // name and taxpayer number; Backspace in its field drops the link.
    void investmentLink()
    {
        // The project names approving body 41 and unit 900001 and holds 1500000 yuan. The form has
        // to turn these into 市发改委, 投资方 and 150 万元.
        fx_.db->exec("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, CZFPBM, MZHBJ, SWBMBM, CSBJ) values"
                     " ('900001', 'N-900', 'D-900', '投资方', 110, 1, 2, 9, 1);"
                     "insert into BDC_JSXMDJB (JSXMNM, JSXMMC, XMLXBM, XMZTBM, SGDZ, DWBM_PZDW, QYNM_JSDW, ZJSXMNM_SJ,"
                     " XMYTBM, ZXMYS, CZYBM, CZRQ) values ('02INV', '投资项目', 3010, 1, '七路', 41, 900001, '02INV',"
                     " 3001, 1500000, 1, 20240101)");
        Tfrmjzxmdj *form = open(0);
        fill(form, QStringLiteral("投资下工程"));
        // fill() has already chosen W001 as construction unit; picking the investment project
        // replaces it with the unit of that project.
        form->InvestmentPicked(QStringLiteral("|JSXMNM|02INV"));
        QCOMPARE(c<QLineEdit>(form, "edtjsdwmc")->text(), QStringLiteral("投资方"));
        QCOMPARE(c<QLineEdit>(form, "edtjszys")->text(), QStringLiteral("150"));
        QCOMPARE(c<QLineEdit>(form, "edtjspzdw")->text(), QStringLiteral("市发改委"));
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        const QString row = "select concat_ws(',', ifnull(JSXMNM, 'null'), QYNM_JSDW, JSDW, NSRSBH_JSDW) from BDC_JZXMDJB"
                            " where JZXMNM='" + form->CurrentKey + "'";
        QCOMPARE(fx_.db->value(row), QStringLiteral("02INV,900001,投资方,N-900"));
        // A single Backspace empties the whole field and with it the link, instead of deleting one
        // character of the name.
        QTest::keyClick(c<QLineEdit>(form, "edtcsjsxm"), Qt::Key_Backspace);
        QVERIFY(c<QLineEdit>(form, "edtcsjsxm")->text().isEmpty());
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        // Only JSXMNM becomes null; the construction unit that came with the project stays.
        QCOMPARE(fx_.db->value(row), QStringLiteral("null,900001,投资方,N-900"));
        finish(form);
    }

    // Sporadic works or the unit attribute "1": state 0, the template and one log row.
    void templateModes_data()
    {
        QTest::addColumn<int>("sporadic");
        QTest::addColumn<QString>("dwsx");
        QTest::addColumn<QString>("templates");
        QTest::newRow("sporadic") << 1 << "0" << "3,5";
        // The template setting is empty here and a template can still be chosen, since the
        // bureau's list restricts sporadic works only.
        QTest::newRow("unit attribute") << 0 << "100000" << "";
    }
    void templateModes()
    {
        QFETCH(int, sporadic);
        QFETCH(QString, dwsx);
        QFETCH(QString, templates);
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), dwsx));
        QVERIFY(SetSysParam(QStringLiteral("600"), QStringLiteral("lxgcxmszmb"), templates));
        Tfrmjzxmdj *form = open(sporadic);
        QVERIFY(form->TemplateMode());
        fill(form, QStringLiteral("模板工程") + QString::number(sporadic));
        // The first entry is template 3 for sporadic works and template 1, the one for class 200,
        // for the unit attribute. With works type 2 or 1 this gives "0,3,2" or "0,1,1".
        c<QComboBox>(form, "cbbszmb")->setCurrentIndex(0);
        QCOMPARE(save(form), QStringLiteral("是否确认保存数据?|保存成功！"));
        const QString key = form->CurrentKey;
        QCOMPARE(fx_.db->value("select concat_ws(',', CSBJ, XMMBBM, GCLXBM) from BDC_JZXMDJB where JZXMNM='" + key + "'"),
                 sporadic ? QStringLiteral("0,3,2") : QStringLiteral("0,1,1"));
        // In contrast to the normal mode, the insert itself already writes a log row here.
        QCOMPARE(logRows(key), 1);
        finish(form);
        // The parameter lives in the shared database; left at "100000" it would put the later
        // tests that call open(0) into template mode.
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), QStringLiteral("0")));
    }

    // Sporadic mode: its defaults and caption, eight required fields, and only
    // the enabled templates that the bureau's list names as whole numbers.
    void sporadicForm_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("two codes") << "3,5" << QStringList{"零星三", "零星五"};
        // Template 7 is on the list but has QYBJ 0, so being named in the setting is not enough.
        // The blank after the comma does no harm.
        QTest::newRow("disabled one") << "5, 7" << QStringList{"零星五"};
        // The text is not a list of whole numbers, so it must offer nothing; placed into the query
        // as it stands, it would let every template through.
        QTest::newRow("spliced condition") << "3) or (1=1" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void sporadicForm()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, offered);
        QVERIFY(SetSysParam(QStringLiteral("600"), QStringLiteral("lxgcxmszmb"), setting));
        Tfrmjzxmdj *form = open(1);
        QCOMPARE(form->windowTitle(), QStringLiteral("零星工程登记"));
        auto *templates = c<QComboBox>(form, "cbbszmb");
        QStringList items;
        for (int i = 0; i < templates->count(); ++i)
            items << templates->itemText(i);
        QCOMPARE(items, offered);
        // The defaults are read before fill() makes choices of its own for use, type and
        // settlement mode.
        QCOMPARE(c<QComboBox>(form, "cbbxmytBM")->currentText(), QStringLiteral("2009999"));
        QCOMPARE(c<QComboBox>(form, "cbbjsfsBM")->currentText(), QStringLiteral("99"));
        QCOMPARE(c<QComboBox>(form, "cbbXMLXBM")->currentText(), QStringLiteral("2020"));
        QCOMPARE(c<QComboBox>(form, "cbbgclxBM")->currentText(), QStringLiteral("2"));
        // Required fields are marked by an asterisk in their label, so counting the marked labels
        // in the panel gives the number of fields the operator must fill.
        int required = 0;
        for (QLabel *label : form->Control("pnl7")->findChildren<QLabel *>())
            required += label->text().contains(QLatin1Char('*')) ? 1 : 0;
        QCOMPARE(required, 8);

        fill(form, QStringLiteral("零星工程"));
        // Budget and area may be blank in this mode; they are stored as 0.00 and 0.0000.
        c<QLineEdit>(form, "edtxmys")->clear();
        c<QLineEdit>(form, "edtjzmj")->clear();
        // With nothing offered no entry can be chosen, so the save must stop at the template
        // warning and not store a project without one.
        templates->setCurrentIndex(offered.isEmpty() ? -1 : 0);
        const QString texts = save(form);
        if (offered.isEmpty()) {
            QCOMPARE(texts, QStringLiteral("税种模版不能为空！"));
        } else {
            QCOMPARE(texts, QStringLiteral("是否确认保存数据?|保存成功！"));
            QCOMPARE(fx_.db->value("select concat_ws(',', XMYS, JZMJ) from BDC_JZXMDJB where JZXMNM='" + form->CurrentKey
                                   + "'"),
                     QStringLiteral("0.00,0.0000"));
        }
        finish(form);
    }

    void templateCodes()
    {
        // Blanks around a number are accepted, but one bad piece voids the whole list: "3," ends
        // in an empty piece and yields no code at all, not 3.
        QCOMPARE(ParseTemplateCodes(QStringLiteral(" 3 , 5")), (QList<int>{3, 5}));
        QCOMPARE(ParseTemplateCodes(QStringLiteral("3;5")), QList<int>{});
        QCOMPARE(ParseTemplateCodes(QStringLiteral("3,")), QList<int>{});
        // No codes give an empty condition, which must be read as "no template" and not as "no
        // restriction"; the "empty" row of sporadicForm() checks that reading in the form.
        QCOMPARE(SporadicTemplateWhere({}), QString());
    }

    // An uploaded row not yet confirmed: frozen when chosen, refused when saved.
    void frozenRow()
    {
        insertRow(QStringLiteral("03FROZEN"), 1, QStringLiteral("03FROZEN"));
        Tfrmjzxmdj *form = open(0);
        QTableWidget *list = form->ProjectList();
        int row = -1;
        // The row is looked up by name because works from earlier tests are in the list as well
        // and its position is not fixed.
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->item(r, 0)->text() == QStringLiteral("项目03FROZEN"))
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(list->item(row, 2)->text(), QStringLiteral("未下载"));
        {
            ui::ScriptedMessages boxes;
            form->dbgrdhjzxmCellClick(row);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("建筑项目已经上传，未能及时确认下载。当前信息不允许修改！")});
        }
        QCOMPARE(form->Mode, 2);
        QVERIFY(!form->Control("pnl7")->isEnabled());
        QVERIFY(!form->Control("grp1")->isEnabled());
        // The handler is called directly, past the disabled controls, and has to refuse by itself.
        // The refusal comes before the confirmation question.
        QCOMPARE(save(form), QStringLiteral("该项目未下载，不允许修改！"));
        QCOMPARE(logRows(QStringLiteral("03FROZEN")), 0);
        finish(form);
    }

    // The deletion's refusals in their order, and what only state 2 allows.
    void deletion_data()
    {
        QTest::addColumn<int>("csbj");
        QTest::addColumn<int>("subState");  // 0: no sub-contract
        QTest::addColumn<int>("invoiceVoid");  // -1: no invoice
        QTest::addColumn<QString>("texts");
        QTest::addColumn<bool>("gone");
        QTest::newRow("live sub-contract") << 2 << 1 << -1 << "存在分包工程，不允许删除！" << false;
        // State 4 is 删除, so a sub-contract that is itself deleted no longer holds its prime
        // contract.
        QTest::newRow("deleted sub-contract") << 2 << 4 << -1 << "保存成功！" << true;
        QTest::newRow("valid invoice") << 2 << 0 << 0 << "存在有效发票，不允许删除！" << false;
        QTest::newRow("void invoice") << 2 << 0 << 1 << "保存成功！" << true;
        // States 0, 1 and 3 are all refused with the same text; state 2 is the only one that may
        // be deleted.
        QTest::newRow("state 0") << 0 << 0 << -1 << "项目已经上传，不允许删除项目！" << false;
        QTest::newRow("state 1") << 1 << 0 << -1 << "项目已经上传，不允许删除项目！" << false;
        QTest::newRow("state 3") << 3 << 0 << -1 << "项目已经上传，不允许删除项目！" << false;
    }
    void deletion()
    {
        QFETCH(int, csbj);
        QFETCH(int, subState);
        QFETCH(int, invoiceVoid);
        QFETCH(QString, texts);
        QFETCH(bool, gone);
        // The row's name becomes part of the key, so the projects that earlier rows left undeleted
        // do not collide with this one.
        const QString key = QStringLiteral("03DEL") + QTest::currentDataTag();
        insertRow(key, csbj, key);
        // The sub-contract gets works type 3 and the tested project as its prime, which is the
        // link the deletion looks for.
        if (subState)
            insertRow(key + "S", 2, key, subState, 3);
        if (invoiceVoid >= 0) {
            // Static, so the number runs on over the data rows: the first invoice is 101, the next
            // 102, and the header rows that stay in the table do not clash.
            static int invoice = 100;
            ++invoice;
            fx_.db->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH)"
                                        " values (%1, 1, 1, 200, 1, %2, 0, 20240101, 1, 1);"
                                        "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, xmnm, JE) values (%1, 1, 1, 1, '%3', 10)")
                             .arg(invoice)
                             .arg(invoiceVoid)
                             .arg(key));
        }
        Tfrmjzxmdj *form = open(0);
        // Key and mode are set by hand, as if the project had been chosen; clicking a row in state
        // 1 would show the box about frozen data first.
        form->CurrentKey = key;
        form->Mode = 2;
        ui::ScriptedMessages boxes;
        form->Button2Click();
        QCOMPARE(boxes.texts().join(QLatin1Char('|')), texts);
        QCOMPARE(fx_.db->count("select count(*) from BDC_JZXMDJB where JZXMNM='" + key + "'"), gone ? 0 : 1);
        // A refusal that starts with 存在 leaves the project in the form, mode 2. The refusal for an
        // uploaded project and a successful deletion both return the form to mode 1.
        QCOMPARE(form->Mode, texts.startsWith(QStringLiteral("存在")) ? 2 : 1);
        finish(form);
    }

    // Both menu items share the form: the other item asks the open form to
    // close, with its question, and makes it again in its own mode.
    void menuItemsShareTheForm()
    {
        OperatorLogin = QStringLiteral("admin");
        // The menu can open these forms only once they are registered, so this comes before the
        // first RunMenuCommand().
        RegisterConstructionForms();
        ui::ScriptedMessages startBoxes;  // the unit's data are not downloaded in this fixture
        auto *main = new TfrmMain;
        main->show();
        QVERIFY(main->RunMenuCommand(QStringLiteral("N17")));
        QVERIFY(frmjzxmdj);
        QVERIFY(!frmjzxmdj->Sporadic());
        Tfrmjzxmdj *first = frmjzxmdj;
        // The edit makes the form count as changed; without it the switch would close the form and
        // ask nothing.
        c<QLineEdit>(first, "edtxmmc")->setText(QStringLiteral("未保存"));
        {
            ui::ScriptedMessages boxes;
            // With No the form stays, with its text and its normal mode, although the command
            // still returns true.
            boxes.answer(ui::Answer::No);
            QVERIFY(main->RunMenuCommand(QStringLiteral("N78")));
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据已经被修改，是否确认退出！")});
            QCOMPARE(frmjzxmdj, first);
            QVERIFY(!frmjzxmdj->Sporadic());
        }
        {
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Yes);
            QVERIFY(main->RunMenuCommand(QStringLiteral("N78")));
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据已经被修改，是否确认退出！")});
        }
        QVERIFY(frmjzxmdj && frmjzxmdj != first);
        QVERIFY(frmjzxmdj->Sporadic());
        QCOMPARE(frmjzxmdj->windowTitle(), QStringLiteral("零星工程登记"));
        // The remaining items show the same exchange between different forms: N14 replaces the
        // works form by the investment form, and N77 replaces that one by the split form.
        QVERIFY(main->RunMenuCommand(QStringLiteral("N14")));
        QVERIFY(!frmjzxmdj);
        QVERIFY(frmjsxmdj);
        QVERIFY(main->RunMenuCommand(QStringLiteral("N77")));
        QVERIFY(!frmjsxmdj);
        QVERIFY(frmfccb);
        // Switched off so that the main window closes without its own question.
        main->AskOnClose = false;
        main->close();
    }

    // 打印 hands the key and kind 3 to the report viewer, once.
    void printing()
    {
        Tfrmjzxmdj *form = open(0);
        {
            ui::ScriptedMessages boxes;
            form->Button1Click();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先选择要打印的建设项目！")});
        }
        // A QPointer turns null when its widget is deleted, so the first function of the opener
        // then reports that no viewer is open.
        QPointer<QWidget> viewer;
        int made = 0;
        // The first function returns the viewer that is already open, the second makes one and
        // counts it. Two clicks with a count of 1 prove that the second click reused the first
        // viewer.
        RegisterFormOpener(QStringLiteral("Tfrmdjbbcx"), {[&viewer]() -> QWidget * { return viewer; },
                                                          [&viewer, &made](QWidget *) -> QWidget * {
                                                              ++made;
                                                              viewer = new QWidget;
                                                              return viewer;
                                                          }});
        form->CurrentKey = QStringLiteral("03PRINT");
        form->Button1Click();
        form->Button1Click();
        QCOMPARE(made, 1);
        // Key and print kind travel to the viewer in these two globals, not as arguments.
        QCOMPARE(RegistrationReportProjectCode, QStringLiteral("03PRINT"));
        QCOMPARE(RegistrationReportPrintKind, 3);
        delete viewer;
        // The lambdas hold references to local variables of this function, so the opener has to be
        // emptied before it returns.
        RegisterFormOpener(QStringLiteral("Tfrmdjbbcx"), {});
        finish(form);
    }

    // The budget takes two decimals at most; areas and prices refuse "-".
    void keys_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("budget decimals") << "edtxmys" << "12.345" << "12.34";
        // The minus, the letter and the second dot are refused one by one while the rest goes in,
        // which leaves 12.5.
        QTest::newRow("budget letters and minus") << "edtxmys" << "-1a2..5" << "12.5";
        // Areas keep four decimals and prices two. Further digits are not accepted, so 3.12345
        // becomes 3.1234 and 7.125 becomes 7.12, without rounding.
        QTest::newRow("area minus") << "edtjzmj" << "-3.12345" << "3.1234";
        QTest::newRow("price minus") << "edtxmjs" << "-7.125" << "7.12";
    }
    void keys()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Tfrmjzxmdj *form = open(0);
        auto *box = c<QLineEdit>(form, edit.toLatin1().constData());
        box->clear();
        // The text is typed and not set, so that each character meets the field's check the way
        // the operator's keys do.
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), kept);
        finish(form);
    }
};

QTEST_MAIN(TestWorks)
#include "tst_works.moc"
