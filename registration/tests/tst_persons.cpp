/*
 * Drives the natural person register and the quick add dialog through their widgets and handlers,
 * and checks the boxes shown as well as the rows left in the database. One fixture serves the
 * whole run: the code tables are filled once, while cleanup empties the person, log, invoice and
 * ownership tables after each test. A test typically opens a form into its global pointer, queues
 * an answer in ui::ScriptedMessages before the step that asks a question, runs the step and reads
 * the result back with SQL. Text put in with setText does not count as typed and left, so a test
 * that needs the number decoded calls the exit handler or sends keys.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "dictionary.h"
#include "messages.h"
#include "personeditor.h"
#include "registrationfixture.h"
#include "registrationforms.h"
#include "selectlist.h"
#include "tepdatetimepickerfornull.h"
#include "tfrkpaddzrr.h"
#include "tfrmnewdr.h"
#include "tfrmselect.h"
#include "tfrmzrrdj.h"

// The natural person register and the quick add: the identity-card rules,
// both saves, the key lock, the change log and the export's file name.
class TestPersons : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    // Searches the whole widget tree by object name and gives null when the form has no child of
    // that name and type. Callers use the result unchecked, so the object names in the forms are
    // part of what these tests depend on.
    QLineEdit *edit(QWidget *form, const char *name) { return form->findChild<QLineEdit *>(QLatin1String(name)); }
    QComboBox *combo(QWidget *form, const char *name) { return form->findChild<QComboBox *>(QLatin1String(name)); }
    int count(const QString &sql) { return fx_.db->count(sql); }
    // Destroying the form is left to a DeferredDelete event, which would otherwise wait for a
    // later pass of the event loop. Sending those events here makes it happen at once, so the
    // pointer passed in must not be used afterwards.
    void closeForm(QWidget *form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Leaves the form in the global Frmzrrdj, where cleanup looks for it, so a test need not close
    // it and only one register is open at a time.
    Tfrmzrrdj *openRegister()
    {
        Frmzrrdj = new Tfrmzrrdj;
        Frmzrrdj->show();
        return Frmzrrdj;
    }
    // Works on the register and on the quick add alike, since both use the same object names.
    // setText does not leave the field, so birth date and sex stay as they were even when the
    // number is an identity card's.
    static void fill(QWidget *form, const QString &number, const QString &name)
    {
        form->findChild<QLineEdit *>("edtzjh")->setText(number);
        form->findChild<QLineEdit *>("edtxm")->setText(name);
        form->findChild<QLineEdit *>("edtjtzz")->setText(QStringLiteral("和平路1号"));
    }
    // The row of an identity card holder, in the form PersonChosen takes. The type is part of the
    // lookup because a number alone does not identify a person: the same number may exist under
    // another type.
    QString personRow(const QString &number)
    {
        return GetRowByKeys(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJH"), number, QStringLiteral("ZJLXBM"),
                            QStringLiteral("1"));
    }

private slots:
    // Runs once before the tests; if the fixture cannot be set up, QtTest skips them all.
    void initTestCase()
    {
        QVERIFY(fx_.setUp());
        // Type 90 is there to be left out by the register and offered by the quick add.
        // Nationality 999, used by the export test, is absent on purpose.
        fx_.db->exec(QStringLiteral(
            "insert into BM_ZJLX (ZJLXBM, ZJLX, QYBJ) values (1, '居民身份证', 1), (2, '护照', 1), (90, '组织机构代码', 1);"
            "insert into BM_GJ (GJBM, GJ, QYBJ) values (156, '中华人民共和国', 1), (840, '美国', 1);"
            "insert into BM_WHCD (WHCDBM, WHCD, QYBJ) values (1, '大学', 1), (9, '其他', 1);"));
        RegisterRegistrationForms();
    }
    // QtTest calls this after each test and each data row, also when a check failed halfway, so a
    // test may return early without leaving rows or forms to the next one.
    void cleanup()
    {
        // The trigger goes first: changedNumberIsLogged may fail before its own drop, and the
        // trigger would then refuse log rows in later tests.
        fx_.db->exec(QStringLiteral("drop trigger if exists fail_log; delete from BDC_DJBGQKB; delete from BDC_ZRRXXB;"
                                    "delete from FP_BDC_JYFXX; delete from FP_BDC_ZB; delete from BDC_FCBGB;"));
        // The casts give the braced list a single element type. A form that was not opened, or has
        // already been destroyed, is expected to be null here.
        for (QWidget *form : {static_cast<QWidget *>(Frmzrrdj), static_cast<QWidget *>(FrKPAddzrr)})
            if (form) {
                // With the flag cleared, close() finds no unsaved edits to ask about.
                form->findChild<PersonEditor *>()->Modified = false;
                closeForm(form);
            }
    }

    void showOffersDefaultsAndCodesBelow80()
    {
        Tfrmzrrdj *form = openRegister();
        QCOMPARE(combo(form, "cbbzjlx")->count(), 2);  // type 90 is not offered by the register
        QCOMPARE(combo(form, "cbbzjlx")->currentText(), QStringLiteral("居民身份证"));
        QCOMPARE(combo(form, "cbbgj")->currentText(), QStringLiteral("中华人民共和国"));
        QCOMPARE(combo(form, "cbbwhcd")->currentText(), QStringLiteral("其他"));
        // The leading blank belongs to the entry's text. This entry has index 0, the value stored
        // in XB; index 1 is male.
        QCOMPARE(combo(form, "cbbxb")->currentText(), QStringLiteral(" 女"));
        QVERIFY(!form->Control("btnsave")->isEnabled());
        // Mode 1 is a new person. It turns to 2 once a person is loaded or saved.
        QCOMPARE(form->Editor().EditMode, 1);
    }

    // Each row gives the number typed, then the number, sex index and birth date expected after
    // leaving the field, and the message if it is refused. The refused rows expect the form's
    // defaults, sex 0 and today, so a half-decoded number would show.
    void leavingTheNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("message");
        // Digits 7 to 14, 19800101, give the birth date. The 17th digit, 3, is odd, hence sex 1,
        // and the closing x is turned into a capital.
        QTest::newRow("18 with x") << "11010119800101123x" << "11010119800101123X" << 1 << QDate(1980, 1, 1) << "";
        // An old number has a two-digit year: 850203 is read as 1985-02-03. The last digit, 2, is
        // even, hence sex 0, and the number is not lengthened to 18.
        QTest::newRow("15 female") << "110101850203122" << "110101850203122" << 0 << QDate(1985, 2, 3) << "";
        // One character short of 18 and two over 15, so it fits neither length. The text stays in
        // the field to be corrected.
        QTest::newRow("17 characters") << "11010119800101123" << "11010119800101123" << 0 << QDate::currentDate()
                                       << "身份证格式不对。请重新输入！";
        // The length is right but 19800230 is no date. Its 17th digit, 3, would give sex 1, so the
        // expected 0 shows that nothing is taken from a refused number.
        QTest::newRow("no such day") << "110101198002301234" << "110101198002301234" << 0 << QDate::currentDate()
                                     << "身份证格式不对。请重新输入！";
    }
    void leavingTheNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, stored);
        QFETCH(int, sex);
        QFETCH(QDate, birth);
        QFETCH(QString, message);
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        edit(form, "edtzjh")->setText(number);
        // setText moves no focus, so the handler for leaving the field is called by hand.
        form->edtzjhExit();
        QCOMPARE(edit(form, "edtzjh")->text(), stored);
        QCOMPARE(combo(form, "cbbxb")->currentIndex(), sex);
        QCOMPARE(form->findChild<TepDateTimePickerForNull *>("dtpcsrq")->date(), birth);
        // value(0) is an empty string when no box was shown, which lets the accepted rows share
        // this check.
        QCOMPARE(boxes.texts().value(0), message);
    }

    // Birth date and sex come from an identity card's number whichever was
    // typed first, the number or the certificate type, through the keys.
    void typedInEitherOrder_data()
    {
        QTest::addColumn<bool>("numberFirst");
        QTest::newRow("number first, type second") << true;
        QTest::newRow("type first, number second") << false;
    }
    void typedInEitherOrder()
    {
        QFETCH(bool, numberFirst);
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        // Focus changes, and with them the exit handlers, are only dependable in the active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(form));
        // The click gives the field the focus and the Tab takes it away again, so the form's own
        // exit handling runs as it does for a user.
        auto typeInto = [](QLineEdit *e, const QString &text) {
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::keyClicks(e, text);
            QTest::keyClick(e, Qt::Key_Tab);
        };
        // Home goes to the first entry and Down steps on until the name appears. The loop is
        // bounded by the entry count, so a missing name ends in a failed comparison instead of an
        // endless loop. That failure leaves only the lambda, not the test.
        auto chooseType = [form, this](const QString &name) {
            QComboBox *types = combo(form, "cbbzjlx");
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Home);
            for (int i = 0; i < types->count() && types->currentText() != name; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(types->currentText(), name);
        };
        // The register opens on the identity card, so the type has to be moved away first for the
        // number to be entered under another one.
        if (numberFirst)
            chooseType(QStringLiteral("护照"));
        typeInto(edit(form, "edtzjh"), QStringLiteral("11010119800101123x"));
        auto *birth = form->findChild<TepDateTimePickerForNull *>("dtpcsrq");
        // Under a passport the number means nothing and the date stays today. Under the identity
        // card it is decoded as soon as the field is left.
        QCOMPARE(birth->date(), numberFirst ? QDate::currentDate() : QDate(1980, 1, 1));
        if (numberFirst)
            chooseType(QStringLiteral("居民身份证"));
        // From here both orders must agree: choosing the type decodes a number that is already
        // there.
        QCOMPARE(birth->date(), QDate(1980, 1, 1));
        QCOMPARE(combo(form, "cbbxb")->currentIndex(), 1);
        typeInto(edit(form, "edtxm"), QStringLiteral("Zhou Ba"));
        typeInto(edit(form, "edtjtzz"), QStringLiteral("2 Heping Road"));
        QVERIFY(boxes.texts().isEmpty());
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(form->findChild<QPushButton *>("btnsave"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据？按[否]放弃保存！", "保存成功！"}));
        // concat_ws joins the columns so that one comparison covers the row. Dates are stored as
        // yyyymmdd numbers, 1980-01-01 being 19800101.
        QCOMPARE(fx_.db->value("select concat_ws(',', ZJLXBM, ZJH, XB, CSRQ) from BDC_ZRRXXB"),
                 QStringLiteral("1,11010119800101123X,1,19800101"));
    }

    // "新增" starts a new person from the defaults, not from empty lists.
    void addStartsFromTheDefaults()
    {
        // Changing the two lists counts as an edit, which is why the add button asks before it
        // discards them. The defaults must come back and the save button must be disabled again.
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        combo(form, "cbbzjlx")->setCurrentIndex(combo(form, "cbbzjlx")->findText(QStringLiteral("护照")));
        combo(form, "cbbgj")->setCurrentIndex(combo(form, "cbbgj")->findText(QStringLiteral("美国")));
        boxes.answer(ui::Answer::Yes);  // "是否放弃修改!"
        QTest::mouseClick(form->findChild<QPushButton *>("btnadd"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"是否放弃修改!"});
        QCOMPARE(combo(form, "cbbzjlx")->currentText(), QStringLiteral("居民身份证"));
        QCOMPARE(combo(form, "cbbgj")->currentText(), QStringLiteral("中华人民共和国"));
        QCOMPARE(combo(form, "cbbwhcd")->currentText(), QStringLiteral("其他"));
        QVERIFY(!form->findChild<QPushButton *>("btnsave")->isEnabled());
    }

    // Walks one form through the refusals, mending a single fault at a time so that the next check
    // is reached: missing address, birth date in the future, malformed number, number taken. No
    // answer is queued until the last save, because a refusal comes before the confirming
    // question.
    void registerSaveChecks()
    {
        fx_.db->exec(QStringLiteral("insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ, CSBJ)"
                                    " values ('张三', 1, '110101198001011234', 1, 156, 9, 19800101, 0)"));
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        edit(form, "edtxm")->setText(QStringLiteral("李四"));
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("家庭住址 不能为空！"));

        fill(form, QStringLiteral("110101198001011234"), QStringLiteral("李四"));
        auto *birth = form->findChild<TepDateTimePickerForNull *>("dtpcsrq");
        // Tomorrow is the nearest date that has to be refused.
        birth->setDate(QDate::currentDate().addDays(1));
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("出生年月错误！"));
        birth->setDate(QDate(1980, 1, 1));
        // Sixteen characters, between the two lengths allowed.
        edit(form, "edtzjh")->setText(QStringLiteral("1101011980010112"));
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("身份证格式不对。请重新输入！"));
        edit(form, "edtzjh")->setText(QStringLiteral("110101198001011234"));
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("证件号已经存在!"));
        // Still only the person inserted at the start: none of the refused saves wrote a row.
        QCOMPARE(count("select count(*) from BDC_ZRRXXB"), 1);

        // the same number under another type is another person
        combo(form, "cbbzjlx")->setCurrentIndex(combo(form, "cbbzjlx")->findText(QStringLiteral("护照")));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{"是否确认保存数据？按[否]放弃保存！", "保存成功！"}));
        // Sex 0, nationality 156 and education 9 are the form's defaults, saved untouched. CSBJ 2
        // marks the new row as waiting for upload.
        QCOMPARE(fx_.db->value("select concat_ws(',', XM, XB, JTDZ, GJBM, WHCDBM, CSRQ, CSBJ) from BDC_ZRRXXB"
                               " where ZJLXBM=2"),
                 QStringLiteral("李四,0,和平路1号,156,9,19800101,2"));
        // A new person writes no log row; changedNumberIsLogged shows that an update does.
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 0);
        // After the save the form edits the stored person and remembers the type it was stored
        // under, so another save would be an update.
        QCOMPARE(form->Editor().EditMode, 2);
        QCOMPARE(form->Editor().CurrentIdType, QStringLiteral("2"));
        QVERIFY(!form->Editor().Modified);
    }

    void idCardStoredInUpperCase()
    {
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        fill(form, QStringLiteral("11010119800101123x"), QStringLiteral("王五"));
        form->edtzjhExit();
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(fx_.db->value("select concat_ws(',', ZJH, XB, CSRQ) from BDC_ZRRXXB"),
                 QStringLiteral("11010119800101123X,1,19800101"));
    }

    // The person and its log row are written together or not at all. The first save is forced to
    // fail at the log row, the second repeats it unhindered from the same input.
    void changedNumberIsLogged()
    {
        fx_.db->exec(QStringLiteral("insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, JTDZ, GJBM, WHCDBM, CSRQ, CSBJ)"
                                    " values ('张三', 1, '110101198001011234', 1, '一路', 156, 9, 19800101, 0)"));
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        form->Editor().PersonChosen(personRow(QStringLiteral("110101198001011234")));
        QCOMPARE(edit(form, "edtxm")->text(), QStringLiteral("张三"));
        QCOMPARE(form->Editor().EditMode, 2);
        QVERIFY(boxes.texts().isEmpty());  // nothing locks the key

        // a failing log row leaves the person as it was and says so
        edit(form, "edtzjh")->setText(QStringLiteral("110101198001012235"));
        fx_.db->exec(QStringLiteral("create trigger fail_log before insert on BDC_DJBGQKB for each row "
                                    "signal sqlstate '45000' set message_text='forced'"));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        // Only the start is compared, as further text may follow it.
        QVERIFY2(boxes.texts().last().startsWith(QStringLiteral("保存数据错误！")), qPrintable(boxes.texts().join('|')));
        QCOMPARE(fx_.db->value("select ZJH from BDC_ZRRXXB"), QStringLiteral("110101198001011234"));
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 0);
        // The flag stays set, so the same edit can be saved again without retyping.
        QVERIFY(form->Editor().Modified);

        fx_.db->exec(QStringLiteral("drop trigger fail_log"));
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功！"));
        // The person's own CSBJ stays 0 on an update; it is the log row that carries 2.
        QCOMPARE(fx_.db->value("select concat_ws(',', ZJH, XB, CSBJ) from BDC_ZRRXXB"),
                 QStringLiteral("110101198001012235,1,0"));
        // NM is the type followed by the new number: 1 and 110101198001012235. group_concat would
        // list a second log row too, so this also proves there is just one.
        QCOMPARE(fx_.db->value("select group_concat(concat_ws(',', BGBM, NM, CSBJ)) from BDC_DJBGQKB"),
                 QStringLiteral("BDC_ZRRXXB,1110101198001012235,2"));

        // "重新上传" marks the person shown
        form->btn1Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("设置重新上传成功，将在数据上传时进行上传！"));
        QCOMPARE(fx_.db->value("select CSBJ from BDC_ZRRXXB"), QStringLiteral("2"));
    }

    void keyLockedWhileNamedOnAnUnsentInvoice()
    {
        // Invoice and payer line share FPHM, FPBM and ZGBM, all 1. The payer's type and number
        // match the person, and CSBJ 2 on the invoice means it is still to be sent.
        fx_.db->exec(QStringLiteral(
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ, CSBJ)"
            " values ('张三', 1, '110101198001011234', 1, 156, 9, 19800101, 0);"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ)"
            " values (1, 1, 1, 1, 1, 0, 20240101, 1, 1, 2);"
            "insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, ZJH_FKF, ZJLXBM_FKF, FKFBJ, ZBRBJ, BL)"
            " values (1, 1, 1, 1, '110101198001011234', 1, 1, 0, 1)"));
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        form->Editor().PersonChosen(personRow(QStringLiteral("110101198001011234")));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                    "该自然人已经开具有效发票,并且未上传到税务端，自然人证件类型和证件号不允许修改！")});
        QVERIFY(!combo(form, "cbbzjlx")->isEnabled());
        QVERIFY(edit(form, "edtzjh")->isReadOnly());
        // Only the key is locked; the name can still be corrected.
        QVERIFY(!edit(form, "edtxm")->isReadOnly());

        // once the invoice is sent, an ownership change still waiting locks it
        fx_.db->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=0;"
                                    "insert into BDC_FCBGB (CZRQ, FCNM, XH, ZJH, ZJLXBM, HDCZFSBM, ZRFBJ, FCBL, CSBJ)"
                                    " values (20240101, 'F1', 1, '110101198001011234', 1, 1, 0, 1, 1)"));
        boxes.clear();
        form->Editor().PersonChosen(personRow(QStringLiteral("110101198001011234")));
        // The ownership row has CSBJ 1, not 2, and still locks the key.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                    "该自然人已经有所属房产信息,并且未上传到税务端，自然人证件类型和证件号不允许修改！")});
    }

    // A birth date the picker cannot show loads unset; the save asks for one.
    void storedBirthDateZero()
    {
        fx_.db->exec(QStringLiteral("insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, JTDZ, GJBM, WHCDBM, CSRQ, CSBJ)"
                                    " values ('赵六', 2, 'P123', 0, '一路', 156, 9, 0, 0)"));
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        // Looked up by number alone, because personRow asks for type 1 and this person holds a
        // passport.
        form->Editor().PersonChosen(GetRowByKeys(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJH"),
                                                 QStringLiteral("P123")));
        QCOMPARE(edit(form, "edtxm")->text(), QStringLiteral("赵六"));
        QCOMPARE(combo(form, "cbbzjlx")->currentText(), QStringLiteral("护照"));
        auto *birth = form->findChild<TepDateTimePickerForNull *>("dtpcsrq");
        QVERIFY(!birth->isChecked());
        // Any edit will do here; it gives the save something to store besides the date.
        edit(form, "edtjtdh")->setText(QStringLiteral("555"));
        form->btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("出生日期 不能为空！"));
        // An unchecked picker stands for no date, so it is checked as well as set.
        birth->setChecked(true);
        birth->setDate(QDate(1970, 5, 6));
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(fx_.db->value("select concat_ws(',', CSRQ, JTDH) from BDC_ZRRXXB"), QStringLiteral("19700506,555"));
    }

    // The ending is compared without regard to case. A name of another type is refused and no file
    // is made.
    void exportFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("written");
        QTest::newRow("capitals") << "x.XLS" << "" << true;
        QTest::newRow("text file") << "x.txt" << "错误的文件名或文件类型！" << false;
    }
    void exportFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, written);
        // The second person's nationality, 999, is not in the code table.
        fx_.db->exec(QStringLiteral("insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ, CSBJ)"
                                    " values ('张三', 1, '110101198001011234', 1, 156, 9, 19800101, 0),"
                                    " ('无码', 1, 'X1', 1, 999, 9, 19800101, 0)"));
        ui::ScriptedMessages boxes;
        Tfrmzrrdj *form = openRegister();
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Replaces the file dialog, which would block the test. The lambda holds path by
        // reference, so nothing may be exported through this form after the test returns.
        form->ChooseExportFile = [&path] { return path; };
        form->btndcClick();
        QCOMPARE(boxes.texts().value(0), message);
        QCOMPARE(QFileInfo::exists(path), written);
        if (!written) {
            QCOMPARE(boxes.shown().first().caption, QStringLiteral("提示"));
            return;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // one person (the one with an unknown nationality is left out) under 11 titles
        QVERIFY(bytes.contains("110101198001011234"));
        QVERIFY(!bytes.contains("X1"));
        // Looks at the very end, so a file cut short fails as well. fromHex is needed because a
        // plain string literal would stop at the first zero byte.
        QVERIFY(bytes.endsWith(QByteArray::fromHex("0a000000")));
    }

    // Persons written by "导出" come back through the import, in a unit that
    // has none of them, as the same rows.
    void exportedPersonsImportedBack()
    {
        // Between them the two rows cover both types, both nationalities, filled and empty
        // optional columns and a date before 2000.
        fx_.db->exec(QStringLiteral(
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, JTDZ, SJHM, DWDHHM, GJBM, WHCDBM, JTDH, CSRQ, CSBJ) values "
            "('张三', 1, '110101198001011234', 1, '和平路1号', '13800000000', '', 156, 1, '', 19800101, 0),"
            "('李四', 2, 'P123', 0, '', '', '0571-1', 840, 9, '555', 19991231, 0)"));
        // ifnull makes NULL and an empty string equal, as the import may store either. Without it
        // concat_ws would skip a NULL and shift the columns after it. CSBJ is left out of the
        // comparison.
        const QString rows = QStringLiteral(
            "select group_concat(concat_ws(',', XM, ZJLXBM, ZJH, XB, ifnull(JTDZ, ''), ifnull(SJHM, ''), ifnull(DWDHHM, ''),"
            " GJBM, WHCDBM, ifnull(JTDH, ''), CSRQ) order by ZJH separator ';') from BDC_ZRRXXB");
        const QString before = fx_.db->value(rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("persons.xls"));
        Tfrmzrrdj *form = openRegister();
        form->ChooseExportFile = [&path] { return path; };
        QTest::mouseClick(form->findChild<QPushButton *>("btndc"), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(path));
        fx_.db->exec(QStringLiteral("delete from BDC_ZRRXXB"));

        ui::ScriptedMessages boxes;
        frmnewdr = new Tfrmnewdr;
        frmnewdr->ChooseOpenFile = [&path](const QString &) { return path; };
        frmnewdr->show();
        QTest::mouseClick(frmnewdr->findChild<QPushButton *>("Button5"), Qt::LeftButton);
        auto *kinds = frmnewdr->findChild<QComboBox *>("ComboBox1");
        kinds->setCurrentIndex(0);
        // Called by hand because setCurrentIndex sends no signal when the index is already 0.
        frmnewdr->ComboBox1Change();
        QTest::mouseClick(frmnewdr->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
        boxes.answer(ui::Answer::Yes);
        QTest::mouseClick(frmnewdr->findChild<QPushButton *>("Button2"), Qt::LeftButton);
        QVERIFY2(frmnewdr->MemoText().endsWith(QStringLiteral("成功导入了 2 条数据！")),
                 qPrintable(frmnewdr->MemoText() + boxes.texts().join('\n')));
        QCOMPARE(fx_.db->value(rows), before);
        frmnewdr->close();
        // cleanup does not know this form, so the test waits here until it has been destroyed and
        // its global reset.
        QTRY_VERIFY(frmnewdr == nullptr);
    }

    // The dialog is opened twice from the chooser, first left without saving and then saved. The
    // AddedParty globals carry the new person back, so they must change in the second round only.
    void quickAddFromSelectionDialog()
    {
        ui::ScriptedMessages boxes;
        // A marker to recognise an untouched global.
        AddedPartyIdNo = QStringLiteral("before");
        // The chooser is described by this global, which is reset and filled before the form is
        // made so that nothing from an earlier use remains.
        SelectParams = TFormInfo{};
        SelectParams.Title = QStringLiteral("选择自然人");
        SelectParams.TableName = QStringLiteral("BDC_ZRRXXB");
        SelectParams.SearchCaptions = QStringLiteral("证件号,姓名");
        SelectParams.SearchCount = 2;
        SelectParams.Fields = QStringLiteral("ZJH,XM,ZJLXBM");
        Frmselect = new TFrmselect;
        Frmselect->show();
        QVERIFY(Frmselect->findChild<QPushButton *>("btn3")->isVisible());
        // "退出" leaves the globals alone
        QTimer::singleShot(0, [] {
            QVERIFY(FrKPAddzrr && FrKPAddzrr->isModal());
            QVERIFY(!FrKPAddzrr->Control("btnadd")->isVisible());
            FrKPAddzrr->reject();
        });
        // Returns only when the modal dialog is closed, so the timer that closes it has to be set
        // up before this call.
        Frmselect->btn3Click();
        QCOMPARE(AddedPartyIdNo, QStringLiteral("before"));
        // Destroys the rejected dialog now, so the second round works on a fresh one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QTimer::singleShot(0, [this, &boxes] {
            QVERIFY(FrKPAddzrr);
            QCOMPARE(combo(FrKPAddzrr, "cbbzjlx")->count(), 3);  // every enabled type, by name
            // The quick add starts from a fixed birth date, unlike the register, which starts from
            // today.
            QCOMPARE(FrKPAddzrr->findChild<TepDateTimePickerForNull *>("dtpcsrq")->date(), QDate(2008, 3, 11));
            fill(FrKPAddzrr, QStringLiteral("110101198001011234"), QStringLiteral("钱七"));
            boxes.answer(ui::Answer::Yes);
            FrKPAddzrr->btnsaveClick();
        });
        Frmselect->btn3Click();
        QCOMPARE(AddedPartyIdType, QStringLiteral("1"));
        QCOMPARE(AddedPartyIdNo, QStringLiteral("110101198001011234"));
        QCOMPARE(AddedPartyName, QStringLiteral("钱七"));
        QCOMPARE(AddedPartyAddress, QStringLiteral("和平路1号"));
        // The number says 19800101, but fill does not leave the field, so the dialog's default
        // date is what gets stored.
        QCOMPARE(fx_.db->value("select concat_ws(',', CSRQ, CSBJ) from BDC_ZRRXXB"), QStringLiteral("20080311,2"));
        QCOMPARE(Frmselect->Model()->rowCount(), 1);  // the list was read again
        Frmselect->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Defines main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPersons)
#include "tst_persons.moc"
