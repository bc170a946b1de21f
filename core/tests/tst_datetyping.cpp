/*
 * Types digits into a plain date edit and into the optional date box, and compares the resulting
 * date. Each row of the table names the box, the way the focus gets there and the digits. Every
 * row starts from the same date with the focus in the edit before the box, so the box always gains
 * the focus anew. The widgets are made once and shared by all rows.
 */
#include <QtTest>

#include <QDateEdit>
#include <QLineEdit>
#include <QVBoxLayout>

#include "datetyping.h"
#include "tepdatetimepickerfornull.h"

// A date typed into the program's date boxes the way a person types it: a
// click into the box, or Tab to it, then the digits.
class TestDateTyping : public QObject {
    Q_OBJECT

    QWidget window_;
    QLineEdit *before_ = nullptr;           // the edit before each box, in the Tab order
    QLineEdit *beforeOptional_ = nullptr;
    QDateEdit *plain_ = nullptr;
    TepDateTimePickerForNull *optional_ = nullptr;

    // Any kind but "plain" gives the optional box, so "unchecked" is that same box with its check
    // mark off.
    QDateEdit *box(const QString &kind) { return kind == QLatin1String("plain") ? plain_ : optional_; }
    static QLineEdit *text(QDateEdit *box)
    {
        // Qt gives the edit inside a spin box this object name. Searching direct children only
        // leaves out edits nested deeper, such as the year field of the calendar.
        return box->findChild<QLineEdit *>(QStringLiteral("qt_spinbox_lineedit"), Qt::FindDirectChildrenOnly);
    }
    // A click into the text where the part of the date begins.
    static void clickIntoPart(QDateEdit *box, int at)
    {
        QLineEdit *line = text(box);
        line->setCursorPosition(at);
        // The click position is taken from the caret, so it holds for any font. In 2026-12-18
        // position 0 is in the year, 6 in the month and 9 in the day.
        const QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(caret.left() + 2, line->height() / 2));
    }

private slots:
    void initTestCase()
    {
        InstallDateTyping();
        InstallDateTyping();  // a second call adds nothing
        auto *layout = new QVBoxLayout(&window_);
        before_ = new QLineEdit(&window_);
        plain_ = new QDateEdit(&window_);
        plain_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The Tab order follows the order of creation, so this edit has to be made between the two
        // date boxes.
        beforeOptional_ = new QLineEdit(&window_);
        optional_ = new TepDateTimePickerForNull(&window_);
        for (QWidget *w : {static_cast<QWidget *>(before_), static_cast<QWidget *>(plain_),
                           static_cast<QWidget *>(beforeOptional_), static_cast<QWidget *>(optional_)})
            layout->addWidget(w);
        window_.resize(300, 160);
        window_.show();
        // Focus and key events need an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window_));
    }

    void typed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("at");  // where the click goes: -1 Tab to the box
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QDate>("date");
        const QDate start(2026, 12, 18);
        QTest::newRow("click into the year") << "plain" << 0 << "19800215" << QDate(1980, 2, 15);
        // After two digits the typing moves on to the next part: 03 fills the month, 09 the day,
        // and the year stays 2026.
        QTest::newRow("click into the month") << "plain" << 6 << "0309" << QDate(2026, 3, 9);
        QTest::newRow("click into the day") << "plain" << 9 << "07" << QDate(2026, 12, 7);
        QTest::newRow("Tab to the box") << "plain" << -1 << "19991231" << QDate(1999, 12, 31);
        QTest::newRow("birth date clicked") << "optional" << 0 << "19800215" << QDate(1980, 2, 15);
        QTest::newRow("birth date by Tab") << "optional" << -1 << "20010704" << QDate(2001, 7, 4);
        QTest::newRow("no date: digits ignored") << "unchecked" << 0 << "19800215" << start;
    }
    void typed()
    {
        QFETCH(QString, kind);
        QFETCH(int, at);
        QFETCH(QString, digits);
        QFETCH(QDate, date);
        QDateEdit *edit = box(kind);
        edit->setDate(QDate(2026, 12, 18));
        optional_->setChecked(kind != QLatin1String("unchecked"));
        QLineEdit *before = edit == plain_ ? before_ : beforeOptional_;
        before->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), before);
        if (at < 0) {
            QTest::keyClick(before, Qt::Key_Tab);
        } else {
            clickIntoPart(edit, at);
        }
        // The focus belongs to the date edit even after a click on its inner edit, and also while
        // the box is unchecked.
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(QApplication::focusWidget(), digits);
        QCOMPARE(edit->date(), date);
    }
};

QTEST_MAIN(TestDateTyping)
#include "tst_datetyping.moc"
