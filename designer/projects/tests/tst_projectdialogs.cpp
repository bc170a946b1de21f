/*
 * Tests the project's property dialogs and the new-document wizard on their own, without the
 * application around them. Values are put into a dialog's members before show(), edited through
 * its widgets, and read back from the members after OK. Where a dialog runs its own event loop, a
 * zero timer queued beforehand does the work from inside that loop. Registry access is redirected
 * to a temporary folder before the first test, and the template test removes the value it wrote.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "cnewdocwizard.h"
#include "cprojectitemdlgs.h"
#include "messages.h"
#include "registry.h"
#include "ui_ccategorypropertiesdlg.h"
#include "ui_cconnectionstringdlg.h"
#include "ui_cdatasourcedlg.h"
#include "ui_cdoctypepage.h"
#include "ui_cprojectpropertiesdlg.h"
#include "ui_ctemplatepage.h"

class TestProjectDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("TAVIMO_REGISTRY_DIR", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }

    // An empty message column means that the name must be accepted; the test takes its branch from
    // that.
    void blankNamesAreRefused_data()
    {
        QTest::addColumn<int>("dialog");  // 0 project, 1 category, 2 data source
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("project empty") << 0 << "" << "项目名称不能为空！";
        QTest::newRow("project blanks") << 0 << "   " << "项目名称不能为空！";
        // Outer blanks are stored as typed: the blank check only decides about refusal and does
        // not trim the name.
        QTest::newRow("project kept as typed") << 0 << " 甲 乙 " << "";
        QTest::newRow("category blanks") << 1 << "  " << "子目录名称不能为空！";
        QTest::newRow("category") << 1 << "月报" << "";
        QTest::newRow("data source empty") << 2 << "" << "数据库连接名称不能为空！";
        // Unlike the other two dialogs, this one refuses only an empty name, so two blanks are
        // accepted.
        QTest::newRow("data source blanks pass") << 2 << "  " << "";
    }

    void blankNamesAreRefused()
    {
        QFETCH(int, dialog);
        QFETCH(QString, name);
        QFETCH(QString, message);
        ui::ScriptedMessages messages;
        std::unique_ptr<QDialog> dlg;
        QLineEdit *edit = nullptr;
        // The three dialogs are handled through these two functions, since QDialog knows neither
        // their OK button nor their name member. Both capture a raw pointer that stays valid as
        // long as dlg owns the dialog.
        std::function<void()> ok;
        std::function<QString()> stored;
        if (dialog == 0) {
            auto *d = new CProjectPropertiesDlg;
            d->m_strName = QStringLiteral("old");
            edit = d->ui->IDC_1026;
            ok = [d] { QTest::mouseClick(d->ui->IDOK, Qt::LeftButton); };
            stored = [d] { return d->m_strName; };
            dlg.reset(d);
        } else if (dialog == 1) {
            auto *d = new CCategoryPropertiesDlg;
            d->m_strName = QStringLiteral("old");
            edit = d->ui->IDC_1039;
            ok = [d] { QTest::mouseClick(d->ui->IDOK, Qt::LeftButton); };
            stored = [d] { return d->m_strName; };
            dlg.reset(d);
        } else {
            auto *d = new CDataSourceDlg;
            d->m_strName = QStringLiteral("old");
            edit = d->ui->IDC_1031;
            ok = [d] { QTest::mouseClick(d->ui->IDOK, Qt::LeftButton); };
            stored = [d] { return d->m_strName; };
            dlg.reset(d);
        }
        dlg->show();
        QCOMPARE(edit->text(), QStringLiteral("old"));  // shown with the stored name
        edit->setText(name);
        ok();
        if (message.isEmpty()) {
            QVERIFY(messages.shown().isEmpty());
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            QCOMPARE(stored(), name);
        } else {
            QCOMPARE(messages.texts(), QStringList{message});
            QCOMPARE(messages.shown()[0].caption, QStringLiteral("Ordenna"));
            // A refusal must leave the dialog open, put the focus back into the name field and
            // keep the stored name, so the user can correct it at once.
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->focusWidget(), edit);
            QCOMPARE(stored(), QStringLiteral("old"));
        }
    }

    void categoryDialogOpensInTheNameField()
    {
        CCategoryPropertiesDlg dlg;
        dlg.show();
        QCOMPARE(dlg.focusWidget(), dlg.ui->IDC_1039);
        CProjectPropertiesDlg project;
        QVERIFY(project.ui->IDC_1028->isReadOnly());
    }

    void connectionTypesEnableTheirFields()
    {
        CDataSourceDlg dlg;
        dlg.show();
        // Gives one digit per field, 1 when enabled, in the order build, string, server, database,
        // user, password. "001111" thus means that all but the first two can be edited.
        auto state = [&] {
            QString s;
            for (QWidget *w : {static_cast<QWidget *>(dlg.ui->IDC_284), static_cast<QWidget *>(dlg.ui->IDC_283),
                               static_cast<QWidget *>(dlg.ui->IDC_290), static_cast<QWidget *>(dlg.ui->IDC_291),
                               static_cast<QWidget *>(dlg.ui->IDC_285), static_cast<QWidget *>(dlg.ui->IDC_286)})
                s += w->isEnabled() ? u'1' : u'0';
            return s;
        };
        // Selecting in the open list goes through the box's own signals, as a user's choice would.
        auto choose = [&](int type) {  // picked with the mouse from the open list
            QComboBox *box = dlg.ui->IDC_202;
            box->showPopup();
            QAbstractItemView *list = box->view();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(type, 0)).center());
            QCOMPARE(box->currentIndex(), type);
        };
        // build, string, server, database, user, password
        QCOMPARE(dlg.ui->IDC_202->currentText(), QStringLiteral("0 - OLE DB"));
        QCOMPARE(state(), QStringLiteral("110000"));
        // Type 4 changes no field itself and keeps what the type before it had set: 000111 after
        // type 1 here, but 110000 after type 3 below.
        choose(1);
        choose(4);
        QCOMPARE(state(), QStringLiteral("000111"));
        choose(2);
        QCOMPARE(state(), QStringLiteral("001111"));
        choose(3);
        QCOMPARE(state(), QStringLiteral("110000"));
        choose(4);
        QCOMPARE(state(), QStringLiteral("110000"));

        // With type 4 already stored when the dialog opens, there is no earlier choice to carry
        // over, and the server field is enabled.
        CDataSourceDlg quorbel;
        quorbel.m_nConnectionType = 4;
        quorbel.show();
        QCOMPARE(quorbel.ui->IDC_202->currentText(), QStringLiteral("4 - Quorbel DB"));
        QCOMPARE(quorbel.ui->IDC_290->isEnabled(), true);
    }

    void dataSourceValuesComeBackOnOk()
    {
        CDataSourceDlg dlg;
        // The members must be filled before show(), which copies them into the widgets. OK copies
        // them back, so the untouched password returns unchanged along with the edited server.
        dlg.m_strName = QStringLiteral("Main");
        dlg.m_nConnectionType = 2;
        dlg.m_strPassword = QStringLiteral("pw");
        dlg.show();
        QCOMPARE(dlg.ui->IDC_286->echoMode(), QLineEdit::Password);
        dlg.ui->IDC_290->setText(QStringLiteral("syb"));
        QTest::mouseClick(dlg.ui->IDOK, Qt::LeftButton);
        QCOMPARE(dlg.m_nConnectionType, 2);
        QCOMPARE(dlg.m_strServer, QStringLiteral("syb"));
        QCOMPARE(dlg.m_strPassword, QStringLiteral("pw"));
    }

    void builderMakesAStringWithoutPassword()
    {
        CDataSourceDlg dlg;
        dlg.m_strConnectionString = QStringLiteral("Provider=typed");
        dlg.show();
        // Cancelling the real builder keeps what was typed.
        QTimer::singleShot(0, [] {
            if (auto *b = qobject_cast<CConnectionStringDlg *>(QApplication::activeModalWidget()))
                b->reject();
            else if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        QTest::mouseClick(dlg.ui->IDC_284, Qt::LeftButton);
        QCOMPARE(dlg.ui->IDC_283->text(), QStringLiteral("Provider=typed"));

        QTimer::singleShot(0, [] {
            if (auto *b = qobject_cast<CConnectionStringDlg *>(QApplication::activeModalWidget())) {
                b->ui->provider->setEditText(QStringLiteral("SQLOLEDB"));
                b->ui->dataSource->setText(QStringLiteral("srv;1"));
                b->ui->userId->setText(QStringLiteral("sa"));
                b->accept();
            } else if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                d->reject();
            }
        });
        QTest::mouseClick(dlg.ui->IDC_284, Qt::LeftButton);
        // The data source is quoted because its semicolon would otherwise end the entry; the
        // provider and user need no quotes. No password entry is written.
        QCOMPARE(dlg.ui->IDC_283->text(), QStringLiteral("Provider=SQLOLEDB;Data Source=\"srv;1\";User ID=sa"));
    }

    void bookFileFinishesOnTheFirstPage()
    {
        CNewDocWizard wizard;
        QTimer::singleShot(0, [&] {
            // A failed check returns early from this lambda and would leave DoModal() waiting
            // forever. The guard rejects the wizard if it is still open on any way out.
            const auto close = qScopeGuard([&] { if (wizard.isVisible()) wizard.reject(); });
            QCOMPARE(wizard.currentId(), int(CNewDocWizard::DocTypePageId));
            QCOMPARE(wizard.m_pDocTypePage->ui->IDC_1023->item(0)->text(), QStringLiteral("报表文件"));
            QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
            QVERIFY(!wizard.button(QWizard::FinishButton)->isEnabled());
            // Row 1 has no template page to go to, so Next is disabled and Finish enabled, the
            // reverse of row 0.
            wizard.m_pDocTypePage->ui->IDC_1023->setCurrentRow(1);
            QCOMPARE(wizard.m_pDocTypePage->ui->IDC_1023->currentItem()->text(), QStringLiteral("书本文件"));
            QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
            QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
            wizard.button(QWizard::FinishButton)->click();
        });
        QCOMPARE(wizard.DoModal(), int(CNewDocWizard::ID_WIZFINISH));
        // The document type is the row plus one: row 1 gives 2 here, and row 0 gives 1 for the
        // next wizard.
        QCOMPARE(wizard.m_pDocTypePage->m_nDocType, 2);

        // Enter presses Next on the first page of a design, Finish on the next.
        CNewDocWizard entered;
        QTimer::singleShot(0, [&] {
            const auto close = qScopeGuard([&] { if (entered.isVisible()) entered.reject(); });
            // The key goes to the list and not to a button, so this also checks that the list
            // passes Enter on to the wizard.
            QTest::keyClick(entered.m_pDocTypePage->ui->IDC_1023, Qt::Key_Return);
            QCOMPARE(entered.currentId(), int(CNewDocWizard::TemplatePageId));
            QTest::keyClick(entered.m_pTemplatePage->ui->IDC_1022, Qt::Key_Enter, Qt::KeypadModifier);
        });
        QCOMPARE(entered.DoModal(), int(CNewDocWizard::ID_WIZFINISH));
        QCOMPARE(entered.m_pDocTypePage->m_nDocType, 1);

        CNewDocWizard cancelled;
        QTimer::singleShot(0, [&] { cancelled.reject(); });
        QCOMPARE(cancelled.DoModal(), IDCANCEL);
    }

    void templatesComeFromTheTemplateFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("templates"));
        QVERIFY(QDir().mkpath(folder));
        for (const char *name : {"b.qbr", "a.qbr", "note.txt"}) {
            // Empty files are enough, since only their names are listed. "b" is created before "a"
            // to show that the list is sorted, and note.txt must be left out.
            QFile f(folder + u'/' + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        {
            CNewDocWizard none;
            // Without a template folder in the registry, only the blank report is offered.
            QCOMPARE(none.m_pTemplatePage->ui->IDC_1022->count(), 1);
        }
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey(CTemplatePage::kTemplateKey, true));
        // Written before the next wizard is constructed, because its list is already filled when
        // it is read below, without having been shown.
        QVERIFY(reg.WriteString(QStringLiteral("TemplatePath"), folder));

        CNewDocWizard wizard;
        CTemplatePage *page = wizard.m_pTemplatePage;
        QListWidget *list = page->ui->IDC_1022;
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        QCOMPARE(names, (QStringList{QStringLiteral("空白报表"), QStringLiteral("a.qbr"), QStringLiteral("b.qbr")}));
        // The blank report is selected at first and stands for an empty path.
        QCOMPARE(page->m_strTemplatePath, QString());
        list->setCurrentRow(2);
        QCOMPARE(page->m_strTemplatePath, folder + QStringLiteral("/b.qbr"));

        int asked = 0;
        // The first two calls return the same file and the third returns an empty string, which
        // counts as cancelled.
        CTemplatePage::s_chooseTemplateFile = [&] { return ++asked == 3 ? QString() : QStringLiteral("/x/y.qbr"); };
        page->OnChooseOther();
        page->OnChooseOther();
        // Choosing the same file twice adds two entries: three plus two gives five, with the last
        // one, row 4, selected.
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->currentRow(), 4);
        QCOMPARE(list->item(4)->text(), QStringLiteral("/x/y.qbr"));
        QCOMPARE(page->m_strTemplatePath, QStringLiteral("/x/y.qbr"));
        page->OnChooseOther();  // cancelled: nothing changes
        QCOMPARE(list->count(), 5);
        // Moving to another row and back proves that the path follows the selection; row 3 is the
        // first entry added by hand.
        list->setCurrentRow(1);
        list->setCurrentRow(3);
        QCOMPARE(page->m_strTemplatePath, QStringLiteral("/x/y.qbr"));
        list->setCurrentRow(0);
        QCOMPARE(page->m_strTemplatePath, QString());

        // A design goes through the template page, which offers Back and Finish.
        QTimer::singleShot(0, [&] {
            const auto close = qScopeGuard([&] { if (wizard.isVisible()) wizard.reject(); });
            wizard.next();
            QCOMPARE(wizard.currentId(), int(CNewDocWizard::TemplatePageId));
            QVERIFY(wizard.button(QWizard::BackButton)->isEnabled());
            QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
            list->setCurrentRow(1);
            wizard.button(QWizard::FinishButton)->click();
        });
        QCOMPARE(wizard.DoModal(), int(CNewDocWizard::ID_WIZFINISH));
        QCOMPARE(wizard.m_pDocTypePage->m_nDocType, 1);
        QCOMPARE(page->m_strTemplatePath, folder + QStringLiteral("/a.qbr"));
        // The registry folder is shared by the tests of this class, so the value is removed to
        // leave later wizards with the blank report only.
        reg.DeleteValue(QStringLiteral("TemplatePath"));
    }
};

QTEST_MAIN(TestProjectDialogs)
#include "tst_projectdialogs.moc"
