/*
 * Tests the publish login and manager dialogs by calling their handlers directly, with no server
 * and no modal loop. A fresh project is built in memory before each test, and manager() sets up a
 * dialog on it with given user and role lists. The tests then work the widgets as a user would and
 * compare the lists, the category records and the project document that OK produces. Grants are
 * kept in the project's category records, so a second dialog on the same project shows them again.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "cdesignerapp.h"
#include "cprojectdoc.h"
#include "cprojectmanagerbar.h"
#include "cpublishcommands.h"
#include "cpublishlogindlg.h"
#include "cpublishmanagerdlg.h"
#include "messages.h"
#include "ui_cpublishlogindlg.h"
#include "ui_cpublishmanagerdlg.h"

namespace {

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The number before the star is kept as each row's user data; an entry without one reads as 0.
QList<qlonglong> ids(const QListWidget *list)
{
    QList<qlonglong> out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(Qt::UserRole).toLongLong();
    return out;
}

// Needs exactly one row with this text. On a mismatch QCOMPARE leaves this helper with the
// selection unchanged, and the calling test goes on.
void select(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> hits = list->findItems(text, Qt::MatchExactly);
    QCOMPARE(hits.size(), 1);
    list->setCurrentItem(hits[0]);
}

// Searches all levels and returns the first hit, or null if the text is not in the tree.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> hits = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.value(0);
}

}  // namespace

class TestPublishDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The dialogs receive its raw pointer, so it has to outlive them. init() replaces it between
    // tests, when the previous test's dialogs are gone.
    std::unique_ptr<CProjectDoc> project_;

    // Appends in call order, and tests address the records by position: 0 is "报表", 1 is "b", 2 is
    // "z", 3 is "a" and 4 is "orphan".
    CCategoryItem *category(const QString &id, const QString &name, const QString &parent)
    {
        auto *c = new CCategoryItem;
        c->m_strId = id;
        c->m_strName = name;
        c->m_strParentId = parent;
        project_->GetCategories().append(c);
        return c;
    }

    // Categories: "b" (5) with "z" (3) and "a" (4) below it, the reports
    // category "报表" (1) and one whose parent does not exist; data sources
    // X and Y in this order; three reports.
    void makeProject()
    {
        project_ = std::make_unique<CProjectDoc>();
        // The ampersand here, the line break in the description and the quote in the password
        // below all need escaping in an XML attribute, which the document test checks.
        project_->SetName(QStringLiteral("P&Q"));
        project_->SetDescription(QStringLiteral("说明\n两行"));
        category("1", QStringLiteral("报表"), "");
        category("5", "b", "");
        category("3", "z", "5");
        category("4", "a", "5");
        category("9", "orphan", "77");
        // Y is appended first, so index 1 is X. The published document keeps this stored order,
        // while the dialog's combo box sorts the names.
        for (const char *name : {"Y", "X"}) {
            auto *d = new CDataSourceItem;
            d->m_strName = QString::fromLatin1(name);
            d->m_nConnectionType = 2;
            d->m_strServer = QStringLiteral("db");
            d->m_strUser = QStringLiteral("u");
            d->m_strPassword = QStringLiteral("p\"w");
            d->m_nDefault = 1;
            project_->GetDataSources().append(d);
        }
        // The stored order r1, r2, r3 differs from the order in the project bar's tree, which lets
        // the document test tell the two apart.
        for (const auto &[name, cat] : {std::pair{"r1", "5"}, std::pair{"r2", "1"}, std::pair{"r3", "4"}}) {
            auto *r = new CReportItem;
            r->m_strName = QString::fromLatin1(name);
            r->m_strCategoryId = QString::fromLatin1(cat);
            r->m_strPath = QString::fromLatin1(name) + QStringLiteral(".qbr");
            project_->GetReports().append(r);
        }
    }

    std::unique_ptr<CPublishManagerDlg> manager(const QString &users, const QString &roles,
                                                QTreeWidget *reportTree = nullptr)
    {
        // The two lists must be set before OnInitDialog(), which fills the widgets from them. The
        // dialog is not executed, so nothing blocks and the tests can call its handlers one by
        // one.
        auto dlg = std::make_unique<CPublishManagerDlg>(project_.get(), reportTree);
        dlg->m_strUserList = users;
        dlg->m_strRoleList = roles;
        dlg->OnInitDialog();
        return dlg;
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath(QStringLiteral("registry")).toUtf8());
    }

    // Grants made in one test are written into the category records, so each test needs a project
    // of its own.
    void init() { makeProject(); }

    void splittingAndJoining_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("ids");
        QTest::newRow("two entries") << "3*Li|7*Wang" << QStringList{"3*Li", "7*Wang"} << "3|7";
        // A trailing separator makes an empty last entry. Entries without a star give an empty id
        // but keep their place, so three entries here leave two bars.
        QTest::newRow("empty last") << "a|b|" << QStringList{"a", "b", ""} << "||";
        QTest::newRow("empty first") << "|a" << QStringList{"", "a"} << "|";
        QTest::newRow("no separator") << "12*Li" << QStringList{"12*Li"} << "12";
        QTest::newRow("empty") << "" << QStringList{""} << "";
        // The id ends at the first star; a later star belongs to the name.
        QTest::newRow("star in the name") << "1*a*b|x" << QStringList{"1*a*b", "x"} << "1|";
    }

    void splittingAndJoining()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QFETCH(QString, ids);
        // Starts with an entry to show that SplitString replaces the contents of the list instead
        // of appending to them.
        QStringList split{QStringLiteral("old")};
        QCOMPARE(CPublishManagerDlg::SplitString(text, QStringLiteral("|"), split), int(entries.size()));
        QCOMPARE(split, entries);
        QCOMPARE(CPublishManagerDlg::JoinStrings(split), text);
        QCOMPARE(CPublishManagerDlg::ExtractIds(text), ids);
        // An empty list joins to the same text as a list of one empty entry, and splitting that
        // text gives the latter, so an empty list does not survive the round trip.
        QCOMPARE(CPublishManagerDlg::JoinStrings({}), QString());
    }

    void listsAreSortedAndSearchedByPrefix()
    {
        auto dlg = manager(QStringLiteral("1*Zhang|2*Li||x"), QStringLiteral("9*Admin"));
        // The empty entry between the two bars is dropped and the sort ignores case: with case,
        // "Zhang" would come before "x". The ids move with their names, and "x", which has no
        // star, gets 0.
        QCOMPARE(texts(dlg->ui->IDC_1048), (QStringList{"Li", "x", "Zhang"}));
        QCOMPARE(ids(dlg->ui->IDC_1048), (QList<qlonglong>{2, 0, 1}));
        QCOMPARE(dlg->ui->IDC_1048->currentRow(), 0);
        QVERIFY(dlg->ui->IDC_1051->isChecked());
        // The rights controls wait for "设置权限".
        QVERIFY(!dlg->ui->IDC_1048->isEnabled());

        // Lisa, listed first, hides Li: the list finds Li as a prefix of Lisa.
        dlg = manager(QStringLiteral("3*Lisa|2*Li|4*li"), QString());
        // "li" is dropped as well, so the prefix search ignores case. In the reverse order below
        // both names stay, because "Li" does not begin with "Lisa".
        QCOMPARE(texts(dlg->ui->IDC_1048), QStringList{"Lisa"});
        dlg = manager(QStringLiteral("2*Li|3*Lisa"), QString());
        QCOMPARE(texts(dlg->ui->IDC_1048), (QStringList{"Li", "Lisa"}));
    }

    void grantsFollowTheRadioAndTheCategory()
    {
        auto dlg = manager(QStringLiteral("1*Zhang|2*Li"), QStringLiteral("9*Admin|8*Audit"));
        QTreeWidget *tree = dlg->ui->IDC_1045;
        tree->setCurrentItem(node(tree, "a"));
        dlg->ui->IDC_1047->setChecked(true);
        // setChecked() emits no clicked() signal, so the test calls the handler itself.
        dlg->EnableRightsControls();
        select(dlg->ui->IDC_1048, "Li");
        // Moves the selected row from the left list, which offers what is not yet granted, to the
        // right one. The names are what the lists show, while m_grantedUsers keeps the full entry
        // with its number.
        dlg->OnAdd();
        QCOMPARE(texts(dlg->ui->IDC_1049), QStringList{"Li"});
        QCOMPARE(texts(dlg->ui->IDC_1048), QStringList{"Zhang"});
        QCOMPARE(dlg->m_grantedUsers, QStringList{"2*Li"});

        dlg->ui->IDC_1052->setChecked(true);
        // The same two lists serve users and roles, so switching refills both. The user grant is
        // kept meanwhile and reappears after ShowUsers().
        dlg->ShowRoles();
        QCOMPARE(texts(dlg->ui->IDC_1048), (QStringList{"Admin", "Audit"}));
        QCOMPARE(texts(dlg->ui->IDC_1049), QStringList());
        dlg->OnAddAll();
        QCOMPARE(dlg->m_grantedRoles, (QStringList{"9*Admin", "8*Audit"}));
        dlg->ui->IDC_1051->setChecked(true);
        dlg->ShowUsers();
        QCOMPARE(texts(dlg->ui->IDC_1049), QStringList{"Li"});

        // Another category has its own grants; coming back restores these.
        tree->setCurrentItem(node(tree, "z"));
        // Changing the category stores the state of the one being left and loads that of the new
        // one: "z" has no grants, so all users are on offer again and its box is unticked.
        QCOMPARE(texts(dlg->ui->IDC_1049), QStringList());
        QCOMPARE(texts(dlg->ui->IDC_1048), (QStringList{"Li", "Zhang"}));
        QVERIFY(!dlg->ui->IDC_1047->isChecked());
        tree->setCurrentItem(node(tree, "a"));
        QCOMPARE(texts(dlg->ui->IDC_1049), QStringList{"Li"});
        QVERIFY(dlg->ui->IDC_1047->isChecked());
        // Index 3 is "a". Its record holds the entries joined by bars, numbers included; reducing
        // them to ids is left to the published document.
        CCategoryItem *a = project_->GetCategories()[3];
        QCOMPARE(a->m_strGrantedUsers, QStringLiteral("2*Li"));
        QCOMPARE(a->m_strGrantedRoles, QStringLiteral("9*Admin|8*Audit"));
        QCOMPARE(a->m_nRights, 1);

        // Unchecked, the six rights controls are off and the grants stay.
        dlg->ui->IDC_1047->setChecked(false);
        dlg->EnableRightsControls();
        // The list type is spelled out because the widgets are of different classes and no common
        // type could be deduced from the braces.
        for (QWidget *w : std::initializer_list<QWidget *>{dlg->ui->IDC_1053, dlg->ui->IDC_1050, dlg->ui->IDC_1054,
                                                           dlg->ui->IDC_1025, dlg->ui->IDC_1048, dlg->ui->IDC_1049})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(dlg->ui->IDC_1051->isEnabled() && dlg->ui->IDC_1052->isEnabled());
        QCOMPARE(texts(dlg->ui->IDC_1049), QStringList{"Li"});

        // The choices outlive the dialog.
        dlg->reject();
        // The box was unticked just before reject(), yet it is expected ticked again here: the
        // record held 1 when checked above, and no category change has come since.
        dlg = manager(QStringLiteral("1*Zhang|2*Li"), QString());
        dlg->ui->IDC_1045->setCurrentItem(node(dlg->ui->IDC_1045, "a"));
        QCOMPARE(texts(dlg->ui->IDC_1049), QStringList{"Li"});
        QVERIFY(dlg->ui->IDC_1047->isChecked());
    }

    void publishWaitsForTheReportsDataSource()
    {
        ui::ScriptedMessages messages;
        auto dlg = manager(QString(), QString());
        QTreeWidget *tree = dlg->ui->IDC_1045;
        QCOMPARE(dlg->ui->IDC_1046->currentText(), QString());
        // Refused, because no category has a data source yet. A refusal adds one message, leaves
        // the dialog unaccepted and builds no document.
        dlg->OnOK();
        QCOMPARE(messages.texts(), QStringList{"请设置报表节点的数据库连接!"});
        QVERIFY(dlg->result() != QDialog::Accepted);
        QVERIFY(dlg->m_strDocument.isEmpty());

        // Chosen while another category is selected, it is not the reports'.
        tree->setCurrentItem(node(tree, "b"));
        dlg->ui->IDC_1046->setCurrentIndex(dlg->ui->IDC_1046->findText("X"));
        // Leaving "b" keeps X as the choice of "b" alone, so the next OK is refused too and the
        // message count reaches 2.
        tree->setCurrentItem(node(tree, "z"));
        dlg->OnOK();
        QCOMPARE(messages.texts().size(), 2);

        tree->setCurrentItem(node(tree, QStringLiteral("报表")));
        dlg->ui->IDC_1046->setCurrentIndex(dlg->ui->IDC_1046->findText("Y"));
        // Accepted with "报表" still selected, so OK also takes in a choice on the current category
        // without a category change. The count staying at 2 shows there was no third refusal.
        dlg->OnOK();
        QCOMPARE(messages.texts().size(), 2);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(!dlg->m_strDocument.isEmpty());
    }

    void theDocumentFollowsTheTreesInOrder()
    {
        // The bar's tree: reports are the items with image 13, wherever they
        // stand; the data-source group is walked and holds none.
        QTreeWidget bar;
        // The bar is declared before the dialog that gets its address, so it is destroyed after
        // it. Its items belong to it through their parents.
        auto *root = new QTreeWidgetItem(&bar, QStringList{"P&Q"});
        ProjectNode::Set(root, ProjectNodeKind::Root, 10, 10, project_.get());
        auto add = [](QTreeWidgetItem *parent, const QString &text, ProjectNodeKind kind, int image, void *record) {
            auto *item = new QTreeWidgetItem(parent, QStringList{text});
            ProjectNode::Set(item, kind, image, image, record);
            return item;
        };
        QList<CReportItem *> &r = project_->GetReports();
        QTreeWidgetItem *b = add(root, "b", ProjectNodeKind::Category, 11, project_->GetCategories()[1]);
        QTreeWidgetItem *a = add(b, "a", ProjectNodeKind::Category, 11, project_->GetCategories()[3]);
        // Walking the tree depth first meets r3 below "a", then r1 below "b", then r2, and the
        // document must list the reports in that order.
        add(a, "r3", ProjectNodeKind::Report, 13, r[2]);
        add(b, "r1", ProjectNodeKind::Report, 13, r[0]);
        QTreeWidgetItem *reports = add(root, QStringLiteral("报表"), ProjectNodeKind::Category, 11,
                                       project_->GetCategories()[0]);
        add(reports, "r2", ProjectNodeKind::Report, 13, r[1]);
        QTreeWidgetItem *group = add(root, "conn", ProjectNodeKind::DataSourceGroup, 26, nullptr);
        add(group, "X", ProjectNodeKind::DataSource, 6, project_->GetDataSources()[1]);

        auto dlg = manager(QStringLiteral("3*Li|7*Wang|1*Zhang"), QStringLiteral("9*Admin"), &bar);
        QTreeWidget *tree = dlg->ui->IDC_1045;
        // The two are "b" and "报表". The category whose parent 77 does not exist is left out of the
        // tree and therefore of the document.
        QCOMPARE(tree->topLevelItemCount(), 2);  // no orphan
        tree->setCurrentItem(node(tree, "a"));
        dlg->ui->IDC_1047->setChecked(true);
        dlg->EnableRightsControls();
        select(dlg->ui->IDC_1048, "Wang");
        dlg->OnAdd();
        select(dlg->ui->IDC_1048, "Li");
        dlg->OnAdd();
        // Wang was added before Li, yet Li comes first: the order follows the sorted list and not
        // the clicks.
        QCOMPARE(dlg->m_grantedUsers, (QStringList{"3*Li", "7*Wang"}));
        dlg->ui->IDC_1047->setChecked(false);  // the flag is not published
        tree->setCurrentItem(node(tree, QStringLiteral("报表")));
        dlg->ui->IDC_1046->setCurrentIndex(dlg->ui->IDC_1046->findText("X"));
        QCOMPARE(dlg->ui->IDC_1046->itemText(0), QStringLiteral("X"));  // sorted
        dlg->OnOK();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Both data sources differ in name alone, so they share this tail. The quote in the
        // password is expected escaped.
        const QString ds = QStringLiteral(" Description=\"\" ConnectionType=\"2\" ConnectionString=\"\" Server=\"db\" "
                                          "Database=\"\" User=\"u\" Password=\"p&quot;w\"/>");
        // Categories come in the order of the dialog's tree, parent before child and siblings
        // sorted, so "a" precedes "z" although it was stored later. The grants of "a" shrink to
        // the ids 3|7 and are published even though its box was unticked, and X appears for "报表"
        // alone.
        QCOMPARE(dlg->m_strDocument,
                 QStringLiteral("<QBRProject Name=\"P&amp;Q\" Description=\"说明&#xA;两行\" Path=\"\"><Reports>"
                                "<Report Name=\"r3\" Description=\"\" CategoryId=\"4\"/>"
                                "<Report Name=\"r1\" Description=\"\" CategoryId=\"5\"/>"
                                "<Report Name=\"r2\" Description=\"\" CategoryId=\"1\"/></Reports><Categorys>"
                                "<Category Id=\"5\" Name=\"b\" Description=\"\" ParentId=\"\" DataSourceName=\"\" "
                                "Users=\"\" Roles=\"\"/>"
                                "<Category Id=\"4\" Name=\"a\" Description=\"\" ParentId=\"5\" DataSourceName=\"\" "
                                "Users=\"3|7\" Roles=\"\"/>"
                                "<Category Id=\"3\" Name=\"z\" Description=\"\" ParentId=\"5\" DataSourceName=\"\" "
                                "Users=\"\" Roles=\"\"/>"
                                "<Category Id=\"1\" Name=\"报表\" Description=\"\" ParentId=\"\" DataSourceName=\"X\" "
                                "Users=\"\" Roles=\"\"/></Categorys><DataSources>"
                                "<DataSource Name=\"Y\"")
                     + ds + QStringLiteral("<DataSource Name=\"X\"") + ds
                     + QStringLiteral("</DataSources></QBRProject>"));
    }

    void loginDialogCarriesItsFields()
    {
        // The help requests of the dialog go to the app's opener, which is replaced here to record
        // topic numbers instead of opening help.
        CDesignerApp app;
        QList<int> topics;
        app.m_helpOpener = [&](int topic) { topics << topic; };
        CPublishLoginDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("项目发布登录"));
        QCOMPARE(dlg.ui->IDC_202->count(), 4);
        QCOMPARE(dlg.ui->IDC_202->itemText(3), QStringLiteral("ASPX"));
        dlg.m_nServerType = 1;
        dlg.m_strServer = QStringLiteral("web");
        dlg.m_strPort = QStringLiteral("8080");
        dlg.m_strWebPath = QStringLiteral("rpt");
        dlg.m_strUserName = QStringLiteral("li");
        // Copies the members into the widgets, so they have to be set before it. OnOK() copies the
        // other way.
        dlg.OnInitDialog();
        QCOMPARE(dlg.ui->IDC_202->currentText(), QStringLiteral("JSP"));
        QCOMPARE(dlg.ui->IDC_1065->text(), QStringLiteral("rpt"));
        QCOMPARE(dlg.ui->IDC_1044->echoMode(), QLineEdit::Password);
        dlg.ui->IDC_202->setCurrentIndex(3);
        dlg.ui->IDC_290->clear();
        dlg.ui->IDC_1044->setText(QStringLiteral("pw"));
        dlg.OnHelpButton();
        QVERIFY(dlg.OnHelpInfo());
        // The help button and the help key handler must lead to the same topic.
        QCOMPARE(topics, (QList<int>{2500, 2500}));
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_nServerType, 3);
        QCOMPARE(dlg.m_strServer, QString());  // accepted empty
        // Not touched in the widgets, so it shows that an unedited value passes through both
        // copies unchanged.
        QCOMPARE(dlg.m_strPort, QStringLiteral("8080"));
        QCOMPARE(dlg.m_strPassword, QStringLiteral("pw"));
    }
};

QTEST_MAIN(TestPublishDialogs)
#include "tst_publishdialogs.moc"
