/*
 * Drives the error feedback dialog as a user would and reads back its focus, selection, result and
 * texts. The send test fills the controls from a table row, calls OnSend and expects either an
 * accepted dialog or an open one with the caret in the offending control. A ScriptedMessages
 * object stands in for the message boxes wherever one may appear: it supplies the answers and
 * records what was shown. Focus checks need a shown and active window, which is why those tests
 * wait for it first.
 */
#include <QtTest>

#include <QPlainTextEdit>

#include "cerrorfeedbackdlg.h"
#include "messages.h"
#include "ui_cerrorfeedbackdlg.h"

// The error feedback dialog: its checks and where they put the caret, the
// close question, Esc, and Enter moving on.

class TestErrorFeedback : public QObject {
    Q_OBJECT

    static void fill(CErrorFeedbackDlg &dlg, const QString &os, const QString &apply, const QString &notes,
                     const QString &error)
    {
        dlg.ui->IDC_1103->setEditText(os);
        dlg.ui->IDC_1116->setEditText(apply);
        dlg.ui->IDC_1107->setPlainText(notes);
        dlg.ui->IDC_1108->setPlainText(error);
    }

    // Pairs with controlTextOf: equal results mean that the whole content is selected. The control
    // must be a combo box with a line edit or a QPlainTextEdit. A text cursor reports line breaks
    // as paragraph separators, so the comparison suits single-line texts such as those in the
    // table.
    static QString selectedText(QWidget *control)
    {
        if (auto *combo = qobject_cast<QComboBox *>(control))
            return combo->lineEdit()->selectedText();
        return qobject_cast<QPlainTextEdit *>(control)->textCursor().selectedText();
    }

private slots:
    void controls()
    {
        CErrorFeedbackDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("错误反馈"));
        QCOMPARE(dlg.ui->IDC_1103->count(), 6);
        QCOMPARE(dlg.ui->IDC_1103->itemText(4), QStringLiteral("Liuix"));
        QCOMPARE(dlg.ui->IDC_1106->itemText(9), QStringLiteral("JSP"));
        QCOMPARE(dlg.ui->IDC_1116->itemText(1), QStringLiteral("B/S开发"));
        // Nothing is preselected, so an untouched combo box reads as empty text and not as its
        // first item.
        for (QComboBox *combo : {dlg.ui->IDC_1103, dlg.ui->IDC_1046, dlg.ui->IDC_1116, dlg.ui->IDC_1106}) {
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->currentIndex(), -1);
            QVERIFY(combo->currentText().isEmpty());
        }
        // The dialog isn't shown in this test, so isVisible would be false for every control;
        // isHidden tells that this one was hidden by itself.
        QVERIFY(dlg.ui->IDC_1115->isHidden());
        QVERIFY(dlg.ui->IDC_1115->isDefault());
        QCOMPARE(dlg.ui->IDC_1099->text(), QStringLiteral("发送(&S)"));
    }

    void sendChecks_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("apply");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("focus");  // empty: the dialog ends with IDOK

        // The limit counts GBK bytes, not characters: 100 Chinese characters make 200 bytes and
        // pass, and one more "a" makes 201 and fails although the text has just 101 characters.
        const QString chinese100 = QString(100, QChar(0x4E2D));  // 200 GBK bytes
        QTest::newRow("os empty") << "" << "" << "" << "" << "IDC_1103";
        // The controls checked earlier are valid in each failing row, so the expected control is
        // the first one that fails. The first row leaves the later required texts empty too, which
        // shows that the operating system is checked before them.
        QTest::newRow("application type empty") << "Unix" << "" << "" << "x" << "IDC_1116";
        QTest::newRow("error empty") << "Unix" << "报表制作" << "" << "" << "IDC_1108";
        QTest::newRow("notes 201 bytes") << "Unix" << "报表制作" << chinese100 + "a" << "x" << "IDC_1107";
        QTest::newRow("error 201 bytes") << "Unix" << "报表制作" << chinese100 << chinese100 + "a" << "IDC_1108";
        QTest::newRow("error outside GBK") << "Unix" << "报表制作" << "" << QString::fromUtf8("\xF0\x9F\x98\x80") << "IDC_1108";
        QTest::newRow("200 bytes each") << "Linux 6" << "报表制作" << chinese100 << chinese100 << "";
    }
    void sendChecks()
    {
        QFETCH(QString, os);
        QFETCH(QString, apply);
        QFETCH(QString, notes);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        ui::ScriptedMessages boxes;
        CErrorFeedbackDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        fill(dlg, os, apply, notes, error);
        dlg.ui->IDC_1102->setChecked(true);
        // Called directly instead of clicking the button; the outcome can be read as soon as it
        // returns.
        dlg.OnSend();
        if (focus.isEmpty()) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(boxes.shown().isEmpty());
            QCOMPARE(dlg.m_strOS, os);
            QCOMPARE(dlg.m_strDevOther, notes);
            QCOMPARE(dlg.m_strNeedReply, QStringLiteral("1"));
            return;
        }
        QVERIFY(dlg.isVisible());
        // Rejected is also the result of a dialog that hasn't finished, so only together with
        // isVisible does it mean that sending was held back.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QWidget *control = dlg.findChild<QWidget *>(focus);
        // An editable combo box may hold the focus itself or through a child such as its line
        // edit; both count.
        QVERIFY(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
        // The whole content must be selected, so that typing replaces it. For an empty control
        // both sides are empty.
        QCOMPARE(selectedText(control), controlTextOf(control));
        // Only the character GBK cannot hold is named; the other checks are silent.
        QCOMPARE(boxes.shown().size(), QTest::currentDataTag() == QByteArray("error outside GBK") ? 1 : 0);
    }

    void closeAsksEscDoesNot()
    {
        ui::ScriptedMessages boxes;
        CErrorFeedbackDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        // The answer has to be in place before the box opens. The recorded boxes add up, which is
        // why the second close expects two.
        boxes.answer(ui::Answer::No);
        dlg.OnCancelButton();
        QTRY_COMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("Ordenna"));
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("是否真的取消？"));
        QCOMPARE(boxes.shown()[0].buttons, ui::Buttons::YesNo);
        QVERIFY(dlg.isVisible());

        boxes.answer(ui::Answer::Yes);
        dlg.close();  // the window's close box
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));

        // Starts the count afresh, and no answer is scripted, because Esc must close the dialog
        // without a question.
        boxes.clear();
        CErrorFeedbackDlg esc;
        esc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&esc));
        QTest::keyClick(&esc, Qt::Key_Escape);
        QVERIFY(!esc.isVisible());
        QVERIFY(boxes.shown().isEmpty());
    }

    void enterMovesOnOutsideTheNotes()
    {
        CErrorFeedbackDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.ui->IDC_1103->setFocus();
        // The key goes to whichever widget really has the focus, as a user's key press would. The
        // dialog must stay open: Enter here neither sends nor cancels.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dlg.ui->IDC_1046->hasFocus());
        QVERIFY(dlg.isVisible());

        dlg.ui->IDC_1107->setFocus();
        QTest::keyClick(dlg.ui->IDC_1107, Qt::Key_A);
        QTest::keyClick(dlg.ui->IDC_1107, Qt::Key_Return);
        QVERIFY(dlg.ui->IDC_1107->hasFocus());
        // The notes keep Enter as a line break. The letter is lower case because the key click
        // carries no Shift.
        QCOMPARE(dlg.ui->IDC_1107->toPlainText(), QStringLiteral("a\n"));
    }

private:
    static QString controlTextOf(QWidget *control)
    {
        if (auto *combo = qobject_cast<QComboBox *>(control))
            return combo->currentText();
        return qobject_cast<QPlainTextEdit *>(control)->toPlainText();
    }
};

QTEST_MAIN(TestErrorFeedback)
#include "tst_errorfeedback.moc"
