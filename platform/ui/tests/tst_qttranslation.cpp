/*
 * Installs Qt's Chinese translation under an English default locale and checks the captions of a
 * message box's four standard buttons.
 */
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "qttranslation.h"

// The standard buttons of the program's boxes read Chinese on a machine set
// to English.
class TestQtTranslation : public QObject {
    Q_OBJECT
private slots:
    void standardButtonsReadChinese()
    {
        // An English default locale means the Chinese captions below cannot come from a locale
        // lookup.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(InstallQtChineseTranslation(QCoreApplication::instance()));
        QMessageBox box(QMessageBox::Question, QStringLiteral("系统询问："), QStringLiteral("是否退出？"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        const auto text = [&box](QMessageBox::StandardButton which) {
            // Button texts mark their accelerator with an ampersand, so "是(&Y)" is compared as
            // "是(Y)".
            return box.button(which)->text().remove(QLatin1Char('&'));
        };
        QCOMPARE(text(QMessageBox::Ok), QStringLiteral("确定"));
        QCOMPARE(text(QMessageBox::Cancel), QStringLiteral("取消"));
        QCOMPARE(text(QMessageBox::Yes), QStringLiteral("是(Y)"));  // with its accelerator key
        QCOMPARE(text(QMessageBox::No), QStringLiteral("否(N)"));
    }
};

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
