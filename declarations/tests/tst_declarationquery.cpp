/*
 * Drives the declaration query form, its drill-down views and the print form against a MySQL test
 * database with a fixed set of declarations. A fresh form is opened before each test function or
 * data row, set to the years 2026 and 2027 and deleted afterwards. Tests click a tree node or
 * place the current cell and then call the form's slots directly. Since those slots can block in a
 * modal window, a check is queued beforehand with onNextModal() and runs inside that window's
 * event loop. Ledger forms are replaced by fakes that record what they were handed.
 */
#include <functional>
#include <memory>

#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "datamodule.h"
#include "declarationquerysql.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "querygrid.h"
#include "scheduleviews.h"
#include "testdatabase.h"
#include "tfrmbdctdzzjs_chaxun.h"
#include "tfrmdjbbcx.h"
#include "tfrmprogressbar.h"
#include "tfrmsbcx.h"
#include "xlsxsheet.h"

namespace {

// The declaring unit's key holds a quote: every view must still find its rows.
const char kFixture[] =
    "insert into bdc_swdjzb (QYNM, NSRSBH, QYID, QYMC, DZ, MZHBJ, DJZCLXBM, CZFPBM) values "
    "('Q''1', 'N1', 'E01', '甲公司', '江边路1号', 5, 1, 1);"
    "insert into bm_qyzclx (ZCLXBM, ZCLX) values (1, '国有企业');"
    "insert into bdc_qyyhzh (QYNM, XH, YHMC, YHZH) values ('Q''1', 2, '银行乙', '222'), ('Q''1', 1, '银行甲', '111');"
    "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (1020000, '营业税', 0, 1, 1, 1),"
    " (1020900, '销售不动产', 0.05, 1, 1, 1), (1020401, '建筑业', 0.03, 1, 1, 1), (1080000, '土地增值税', 0, 1, 1, 1),"
    " (1080020, '土地增值税预征', 0.02, 1, 1, 1), (1150001, '城镇土地使用税', 3, 1, 1, 1), (1140001, '资源税', 2, 1, 1, 1);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, QYNM_KFDW) values ('P1', '滨江花园', 'Q''1'), ('P2', '空地', 'Q''1');"
    "insert into bdc_jzxmdjb (JZXMNM, JZXMMC) values ('J1', '大桥工程');"
    "insert into bm_fclx (FCLXBM, FCLXDM, FCLX) values (1, '01', '住宅');"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM) values"
    " ('H1', 1, 0, '101', 90, 1, 20260101, 'P1'), ('H2', 1, 0, '102', 90, 1, 20260101, 'P1');"
    // levy rows: CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, KSMJ, BQWSMJ, YSSR, SL, YZSJ, CZRQ_ZS, QYNM_ZS, SBH_ZS, JSBJ, BLBJ
    "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, KSMJ, BQWSMJ, YSSR, ZZL, SL, YZSJ,"
    " CZRQ_ZS, QYNM_ZS, SBH_ZS, XH_ZS, JSBJ, BLBJ) values"
    " (20260315, 7, '1', 1, 100, 'P1', 1020900, 2, 0, 0, 88, 0, 0.05, 4.40, 20260315, 'Q''1', 'S1', 1, 0, 0),"
    " (20260315, 7, '1', 2, 200, 'J1', 1020401, 2, 0, 0, 1100, 0, 0.03, 33, 20260315, 'Q''1', 'S1', 1, 0, 0),"
    " (20260315, 7, '1', 3, 100, 'P1', 1080020, 2, 0, 0, 500, 0, 0.02, 10, 20260315, 'Q''1', 'S1', 1, 0, 0),"
    " (20260315, 7, '1', 4, 100, 'P1', 1150001, 2, 100, 40, 40, 0, 3, 120, 20260315, 'Q''1', 'S1', 1, 0, 0),"
    " (20260315, 7, '1', 5, 100, 'P2', 1150001, 2, 0, 25, 25, 0, 3, 75, 20260315, 'Q''1', 'S1', 1, 0, 0),"
    " (20260315, 7, '1', 6, 200, 'J1', 1140001, 2, 0, 0, 10, 0, 2, 20, 20260315, 'Q''1', 'S1', 1, 0, 0),"
    " (20260320, 7, '2', 1, 100, 'P1', 1080020, 2, 0, 0, 1000, 0, 0.05, 50, 20260320, 'Q''1', 'S3', 1, 1, 0),"
    " (20260320, 7, '2', 2, 100, 'P1', 1080020, 2, 0, 0, 0, 0, 0, 7, 20260320, 'Q''1', 'S3', 1, 1, 0),"
    " (20260410, 7, '3', 1, 100, 'P1', 1020900, 2, 0, 0, 100, 0, 0.05, 5, 20260410, 'Q''1', 'S2', 1, 0, 0),"
    " (20260501, 8, '4', 1, 100, 'P1', 1020900, 2, 0, 0, 0, 0, 0.05, 0, 20260501, 'Q''1', 'S4', 1, 0, 0),"
    " (20260601, 9, '5', 1, 100, 'P1', 1020900, 2, 0, 0, 10, 0, 0.05, 0.50, 20260601, 'Q''1', 'S5', 1, 0, 1),"
    " (20260601, 9, '5', 2, 200, 'J1', 1020401, 2, 0, 0, 20, 0, 0.03, 0.60, 20260601, 'Q''1', 'S5', 1, 0, 1),"
    " (20270105, 7, '6', 1, 100, 'P1', 1020900, 2, 0, 0, 20, 0, 0.05, 1, 20270105, 'Q''1', 'S6', 1, 0, 0);"
    // business tax detail: house H1 of schedule 1, a type-7 row on H2; schedule 2 with a code it does not know
    "insert into zs_bdc_yys_fb (CZRQ_MX, CZYBM_MX, SBH_MX, XH_MX, XH, XMLB, XMNM, FCNM, XMSRLXBM, JE) values"
    " (20260315, 7, '1', 1, 1, 100, 'P1', 'H1', 1, 100), (20260315, 7, '1', 1, 2, 100, 'P1', 'H1', 2, 20),"
    " (20260315, 7, '1', 1, 3, 100, 'P1', 'H1', 3, 5), (20260315, 7, '1', 1, 4, 100, 'P1', 'H1', 4, 30),"
    " (20260315, 7, '1', 1, 5, 100, 'P1', 'H1', 5, 1), (20260315, 7, '1', 1, 6, 100, 'P1', 'H1', 6, 2),"
    " (20260315, 7, '1', 1, 7, 100, 'P1', 'H1', 10, 4), (20260315, 7, '1', 1, 8, 100, 'P1', 'H2', 7, 50),"
    " (20260315, 7, '1', 2, 1, 200, 'J1', '', 7, 1000), (20260315, 7, '1', 2, 2, 200, 'J1', '', 8, 200),"
    " (20260315, 7, '1', 2, 3, 200, 'J1', '', 3, 10), (20260315, 7, '1', 2, 4, 200, 'J1', '', 9, 100),"
    " (20260315, 7, '1', 2, 5, 200, 'J1', '', 6, 5), (20260315, 7, '1', 2, 6, 200, 'J1', '', 12, 3),"
    " (20260315, 7, '1', 2, 7, 200, 'J1', '', 10, 2), (20260315, 7, '1', 2, 8, 200, 'J1', '', 1, 999);"
    "insert into zs_bdc_sbjkmxb (JZXMNM, XH, FPHM, FPDM, GRSBMC, GRRQ, JE, SYJE, CZRQ, CZYBM, SBH) values"
    " ('J1', 1, 5001, '2440', '塔吊', 20260110, 300, 100, 20260315, 7, 1);"
    "insert into zs_bdc_jgcmxb (JZXMNM, XH, CLMC, JE, CZRQ, CZYBM, SBH) values"
    " ('J1', 1, '钢筋', 150, 20260315, 7, 1), ('J1', 2, '水泥', 50, 20260315, 7, 1);"
    // deduction items saved with the settlement's first line only
    "insert into zs_bdc_fxmnsmx_fb (CZRQ_MX, CZYBM_MX, SBH_MX, XH_MX, XH, KCXMBM, JE) values"
    " (20260320, 7, 'S3', 1, 1, 11010200, 10);";

// What a fake ledger copy was handed.
struct Handed {
    // editEnabled is a QVariant so that a property that wasn't set (invalid) can be told from one
    // set to false.
    QString formClass, project, house;
    QVariant editEnabled;
};
// Filled by the fake ledgers in the order in which they open; init() empties it.
QList<Handed> handed;

void registerFakeLedger(const QString &formClass)
{
    RegisterFormOpener(formClass, {[] { return static_cast<QWidget *>(nullptr); }, [formClass](QWidget *) {
                                       auto *d = new QDialog;
                                       d->setAttribute(Qt::WA_DeleteOnClose);
                                       // The properties are read through a zero timer and not at
                                       // once, because the opener's caller can set them only after
                                       // it has received the dialog. With d as context the call is
                                       // dropped if the dialog is gone by then.
                                       QTimer::singleShot(0, d, [d, formClass] {
                                           handed.append({formClass, d->property("ProjectCode").toString(),
                                                          d->property("HouseCode").toString(),
                                                          d->property("EditEnabled")});
                                           // Comes after the record is stored, since closing may
                                           // delete the dialog.
                                           d->accept();
                                       });
                                       return static_cast<QWidget *>(d);
                                   }});
}

// Runs check on the next modal window once it is up, then closes it; the
// list collects what came up.
QList<QWidget *> modals;
// Must be called before the action that opens the window, since a modal window blocks its caller.
// If the action opens nothing, the timer fires at the next event processing, which is why such
// tests call qWait() before they look at the result.
void onNextModal(std::function<void(QWidget *)> check = {})
{
    // check is copied into the timer, but lambdas that capture by reference still point to the
    // test's locals, so the timer has to run before the test function ends.
    QTimer::singleShot(0, [check] {
        QWidget *w = QApplication::activeModalWidget();
        // A null entry is stored as well: it proves that the timer ran and no modal window was up.
        modals.append(w);
        if (check)
            check(w);
        // Ends the modal loop, so the blocked call in the test returns. A failed QVERIFY inside
        // check leaves only the check, and the window is still closed.
        if (w)
            w->close();
    });
}

// Collects one field from top to bottom, so comparing with a list also checks the order of the
// rows.
QStringList column(const QueryGridModel *model, const QString &field)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->Value(r, field);
    return out;
}

// Takes the direct children only; the declarations below a year aren't included when the root is
// passed.
QStringList captions(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Searches the whole tree for the exact caption and returns the first hit, or null.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &caption)
{
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Compares as text, so a rate has to be given as the model holds it, such as 0.000000. Returns -1
// if no row matches.
int rowOf(const QueryGridModel *model, const QString &field, const QString &value)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->Value(r, field) == value)
            return r;
    return -1;
}

// The first row whose fields hold the given values.
int rowWhere(const QueryGridModel *model, const QList<QPair<QString, QString>> &values)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        bool all = true;
        // The conditions are joined by "and". This is needed where one field isn't enough, for
        // instance when two rows share an item but differ in rate or enterprise.
        for (const auto &[field, value] : values)
            all = all && model->Value(r, field) == value;
        if (all)
            return r;
    }
    return -1;
}

// The comparison is case-sensitive: "je" and "JE" ask for different columns. Returns -1 if there
// is none.
int columnOf(const QueryGridModel *model, const QString &field)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->FieldOf(c) == field)
            return c;
    return -1;
}

// The double-click slots take no argument, so the current cell is how a test tells them which line
// and column are meant.
void pointAt(QTableView *grid, int row, int column)
{
    grid->setCurrentIndex(grid->model()->index(row, column));
}

}  // namespace

class TestDeclarationQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it.
    std::unique_ptr<TDM> dm_;
    // Created in init() and deleted in cleanup(), so no test sees the clicked node or the dates of
    // another.
    Tfrmsbcx *form_ = nullptr;

    // The query form over 2026-2027 with the node of caption clicked.
    void click(const QString &caption)
    {
        QTreeWidgetItem *node = findNode(form_->findChild<QTreeWidget *>(QStringLiteral("TreeView1")), caption);
        // Stops only this helper when the node is missing; the calling test goes on with the state
        // it had before.
        QVERIFY2(node, qPrintable(caption));
        // The slot is called with the node directly, so no mouse events or visible tree rows are
        // needed.
        form_->TreeView1Click(node);
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection data has to be exported before the data module is built and connects.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        db_->exec(QString::fromUtf8(kFixture));
        // The ledger openers are replaced before a form exists, so a double click on a house or
        // project reaches the fakes.
        registerFakeLedger(QStringLiteral("Tfrmbdcxmtz_xs"));
        registerFakeLedger(QStringLiteral("Tfrmjzxmtz_xs"));
    }

    void init()
    {
        // Collects message boxes while the form opens and queries. Further down the list must be
        // empty, so a form that reports an error fails here and not later in the test.
        ui::ScriptedMessages boxes;
        form_ = new Tfrmsbcx;
        form_->show();  // the last 365 days
        QCOMPARE(form_->findChild<QDateEdit *>(QStringLiteral("dtQSRQ"))->date(), QDate::currentDate().addDays(-365));
        QCOMPARE(form_->findChild<QDateEdit *>(QStringLiteral("dtZZRQ"))->date(), QDate::currentDate());
        // The default range moves with the current date, while the fixture's declarations have
        // fixed dates from March 2026 to January 2027. The range is therefore set by hand and the
        // query run again.
        form_->findChild<QDateEdit *>(QStringLiteral("dtQSRQ"))->setDate(QDate(2026, 1, 1));
        form_->findChild<QDateEdit *>(QStringLiteral("dtZZRQ"))->setDate(QDate(2027, 12, 31));
        form_->Button1Click();
        QCOMPARE(boxes.texts(), QStringList());
        // Both lists are global and would otherwise carry entries from the previous test or data
        // row.
        handed.clear();
        modals.clear();
    }
    void cleanup()
    {
        // Runs after each data row too, even when the test function failed and returned early.
        delete form_;
        form_ = nullptr;
    }

    void tree()
    {
        QTreeWidget *tree = form_->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("申报查询"));
        // The years come from the declaration dates; January 2027 gets a node of its own although
        // it declares December 2026.
        QCOMPARE(captions(root), (QStringList{"2026", "2027"}));
        // The kind in brackets follows the fixture: the settlement has JSBJ 1, the supplementary
        // entry BLBJ 1, and the zero declaration is the one whose only line has no tax.
        QCOMPARE(captions(root->child(0)), (QStringList{"20260315[综合申报]", "20260320[结算申报]", "20260410[综合申报]",
                                                        "20260501[零申报]", "20260601[补录]"}));
        QCOMPARE(captions(root->child(1)), QStringList{"20270105[综合申报]"});
        // The data behind a node is checked as well as its caption, because later clicks and the
        // print form need the unit and serial.
        const TTreeNodeDate_ZB node = NodeRecord(root->child(0)->child(0));
        QCOMPARE(node.Level, QStringLiteral("2"));
        QCOMPARE(node.ParentCaption, QStringLiteral("2026"));
        // The key must come back with its single quote, not doubled as in the SQL text.
        QCOMPARE(node.DeclUnit, QStringLiteral("Q'1"));
        QCOMPARE(node.DeclSerial, QStringLiteral("S1"));
        QCOMPARE(NodeRecord(root->child(0)).DeclKind, QStringLiteral("0"));
    }

    // A failing read is reported and leaves the root alone.
    void treeReadError()
    {
        // A separate tree is used, so the one in the form keeps its nodes.
        QTreeWidget tree;
        // Moving the table away makes the query fail without losing data or definition.
        db_->exec(QStringLiteral("rename table bdc_zsqk to bdc_zsqk_away"));
        QString error;
        const bool ok = FillDeclarationTree(&tree, QStringLiteral("20260101"), QStringLiteral("20271231"), &error);
        // Renamed back before the first check, since a failed check would return and leave the
        // table missing for the tests that follow.
        db_->exec(QStringLiteral("rename table bdc_zsqk_away to bdc_zsqk"));
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
    }

    // "所属时期|起始日期": the group title over the column's own, as two title
    // lines; the footer row shows whole, under a grid that scrolls sideways.
    void gridTitlesAndFooter()
    {
        auto *grid = form_->findChild<QTableView *>(QStringLiteral("dbgrdhWare_BDC"));
        auto *footer = form_->findChild<QTableWidget *>(QStringLiteral("dbgrdhWare_BDCFooter"));
        const int start = columnOf(form_->Model, QStringLiteral("ssqsrq"));
        QCOMPARE(grid->model()->headerData(start, Qt::Horizontal).toString(), QStringLiteral("所属时期\n起始日期"));
        // At least two text lines high, otherwise the column's own title under the group title
        // would be cut off.
        QVERIFY(grid->horizontalHeader()->height() >= 2 * grid->horizontalHeader()->fontMetrics().height());
        form_->resize(400, 600);  // narrower than the columns
        // Lets the resize take effect, so the scroll range and row positions below belong to the
        // new size.
        QCoreApplication::processEvents();
        QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(footer->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The lower edge of the footer's row must lie inside its viewport.
        QVERIFY(footer->rowViewportPosition(0) + footer->rowHeight(0) <= footer->viewport()->height());
        // Scrolling the grid to its far right must move the footer by the same amount, so the sums
        // stay under their columns even though the footer shows no scroll bar.
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        QCOMPARE(footer->horizontalScrollBar()->value(), grid->horizontalScrollBar()->value());
    }

    void periodSummary()
    {
        const QueryGridModel *m = form_->Model;
        // The unit's sales of March, April, May (zero) and January 2027; the
        // supplementary sale has an enterprise of its own (none found).
        const int sale = rowWhere(m, {{"ZSPMBM", "1020900"}, {"QYID", "E01"}});
        QVERIFY(sale >= 0);
        QCOMPARE(m->Value(sale, QStringLiteral("SZ")), QStringLiteral("营业税"));
        QCOMPARE(m->Value(sale, QStringLiteral("SM")), QStringLiteral("销售不动产"));
        // A declaration covers the month before its date. The earliest here is from 20260315, so
        // the group starts on 1 February; the latest is from 20270105, so it ends on 31 December.
        QCOMPARE(m->Value(sale, QStringLiteral("ssqsrq")), QStringLiteral("20260201"));
        QCOMPARE(m->Value(sale, QStringLiteral("sszzrq")), QStringLiteral("20261231"));
        // 88 + 100 + 0 + 20 = 208. The supplementary sale of 10 isn't in this sum because it forms
        // a group without the enterprise.
        QCOMPARE(Money::parse(m->Value(sale, QStringLiteral("SR"))), Money::fromYuan(88 + 100 + 0 + 20));
        // settlement rows: tax over rate, 0 at rate 0
        const int lat = rowWhere(m, {{"ZSPMBM", "1080020"}, {"SL", "0.050000"}});
        QVERIFY(lat >= 0);
        // A tax of 50 at rate 0.05 gives 50 / 0.05 = 1,000.
        QCOMPARE(Money::parse(m->Value(lat, QStringLiteral("SR"))), Money::fromYuan(1000));
        const int zeroRate = rowOf(m, QStringLiteral("SL"), QStringLiteral("0.000000"));
        QVERIFY(zeroRate >= 0);
        // At rate 0 there is nothing to divide by, so the income shows 0 while the tax of 7 is
        // kept.
        QCOMPARE(Money::parse(m->Value(zeroRate, QStringLiteral("SR"))), Money());
        QCOMPARE(Money::parse(m->Value(zeroRate, QStringLiteral("BQYNSE"))), Money::fromYuan(7));
        // supplementary rows without enterprise are listed and summed
        QCOMPARE(Money::parse(m->FooterText(columnOf(m, QStringLiteral("BQYNSE")))
                                  .remove(QLatin1Char(','))),
                 Money::fromCents(440 + 3300 + 1000 + 12000 + 7500 + 2000 + 5000 + 700 + 500 + 50 + 60 + 100));
        // The head of the form is filled from the unit's registration, with the economic type
        // looked up by its code.
        QCOMPARE(form_->findChild<QLineEdit *>(QStringLiteral("edtdsbm"))->text(), QStringLiteral("E01"));
        QCOMPARE(form_->findChild<QLineEdit *>(QStringLiteral("edtnsrqc"))->text(), QStringLiteral("甲公司"));
        QCOMPARE(form_->findChild<QLineEdit *>(QStringLiteral("edtyydz"))->text(), QStringLiteral("江边路1号"));
        QCOMPARE(form_->findChild<QLineEdit *>(QStringLiteral("edtjjlx"))->text(), QStringLiteral("国有企业"));
    }

    void declarationLines()
    {
        click(QStringLiteral("20260315[综合申报]"));
        const QueryGridModel *m = form_->Model;
        // The fixture has six lines for this declaration; the two of item 1150001 have the same
        // rate and show as one row, which leaves five.
        QCOMPARE(m->rowCount(), 5);  // the two land use tax lines are one group
        // Declared on 15 March, so the period runs over the whole of February.
        QCOMPARE(m->Value(rowOf(m, QStringLiteral("ZSPMBM"), QStringLiteral("1020900")), QStringLiteral("ssqsrq")),
                 QStringLiteral("20260201"));
        QCOMPARE(m->Value(rowOf(m, QStringLiteral("ZSPMBM"), QStringLiteral("1020900")), QStringLiteral("sszzrq")),
                 QStringLiteral("20260228"));
        click(QStringLiteral("20260320[结算申报]"));
        // Two lines of the same item stay apart in a settlement and keep their line numbers, which
        // the view opened from them needs.
        QCOMPARE(column(m, QStringLiteral("SR")), (QStringList{"1000.00", "0.00"}));
        QCOMPARE(column(m, QStringLiteral("XH")), (QStringList{"1", "2"}));
        click(QStringLiteral("20260601[补录]"));
        QCOMPARE(m->rowCount(), 2);
        // The supplementary declaration shows its lines although no enterprise was found for them.
        QCOMPARE(m->Value(0, QStringLiteral("QYID")), QString());
        QVERIFY(m->IsOpen());
        click(QStringLiteral("20260501[零申报]"));
        // A zero declaration has no lines to show, so the model is closed and not merely empty.
        QVERIFY(!m->IsOpen());
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(form_->CurrentDeclKind, QStringLiteral("4"));
        click(QStringLiteral("2026"));  // a year node keeps the kind
        QCOMPARE(form_->CurrentDeclKind, QStringLiteral("4"));
    }

    void print()
    {
        // Records the refusals of the three attempts that follow: with no node clicked, with a
        // year node and with a zero declaration.
        ui::ScriptedMessages boxes;
        form_->Button2Click();
        click(QStringLiteral("2026"));
        form_->Button2Click();
        click(QStringLiteral("20260501[零申报]"));
        form_->Button2Click();
        QCOMPARE(boxes.texts(),
                 (QStringList{"请选择具体的月份申报！", "请选择具体的月份申报！", "零申报无法打印！"}));
        // A refused print must not have created the print form.
        QVERIFY(!frmdjbbcx);
        click(QStringLiteral("20260315[综合申报]"));
        form_->Button2Click();
        QVERIFY(frmdjbbcx);
        QCOMPARE(frmdjbbcx->PrintKind, 4);
        // Here the kind is "1" for a comprehensive declaration, against "4" for the zero
        // declaration above.
        QCOMPARE(frmdjbbcx->DeclKind, QStringLiteral("1"));
        QCOMPARE(frmdjbbcx->DeclDate, QStringLiteral("20260315"));
        QCOMPARE(frmdjbbcx->DeclUnit, QStringLiteral("Q'1"));
        QCOMPARE(frmdjbbcx->DeclSerial, QStringLiteral("S1"));
        QCOMPARE(frmdjbbcx->TaxRegNo, QStringLiteral("E01"));
        QCOMPARE(frmdjbbcx->BusinessAddress, QStringLiteral("江边路1号"));
        QCOMPARE(frmdjbbcx->TaxpayerFullName, QStringLiteral("甲公司"));
        QCOMPARE(frmdjbbcx->EconomicType, QStringLiteral("国有企业"));
        // The fixture enters the bank accounts in reverse, number 2 before number 1. Names and
        // account numbers must both follow the numbering, so that the two joined lists still match
        // item by item.
        QCOMPARE(frmdjbbcx->BankName, QStringLiteral("银行甲,银行乙"));
        QCOMPARE(frmdjbbcx->AccountNo, QStringLiteral("111,222"));
        delete frmdjbbcx;
    }

    // From the income columns of a comprehensive declaration to the view of
    // the line's item; other columns open nothing.
    void drillDown_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("field");
        // The object name of the window that must come up; an empty text stands for none.
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("rows");
        QTest::newRow("sale") << "1020900" << "sr" << "FormFB1" << 1;
        QTest::newRow("construction") << "1020401" << "SR" << "FormFB2" << 1;
        QTest::newRow("land appreciation") << "1080020" << "SR" << "FormFB3" << 1;
        // The grid merges the two land use tax lines into one row, but the view lists them by
        // project, P1 and P2.
        QTest::newRow("land use") << "1150001" << "sr" << "FormFB4" << 2;
        QTest::newRow("resource") << "1140001" << "SR" << "FormFB5" << 1;
        QTest::newRow("other column") << "1020900" << "sm" << "" << 0;
    }
    void drillDown()
    {
        QFETCH(QString, item);
        QFETCH(QString, field);
        QFETCH(QString, view);
        QFETCH(int, rows);
        click(QStringLiteral("20260315[综合申报]"));
        const QueryGridModel *m = form_->Model;
        int c = -1;
        for (int i = 0; i < m->columnCount(); ++i)
            if (m->FieldOf(i) == field)
                c = i;
        pointAt(form_->findChild<QTableView *>(QStringLiteral("dbgrdhWare_BDC")), rowOf(m, QStringLiteral("ZSPMBM"), item), c);
        QString opened, label;
        // Starts at -1, so a view that never came up can't be mistaken for one with 0 rows.
        int shownRows = -1;
        QString periodEnd;
        onNextModal([&](QWidget *w) {
            // The cast also gives null when no window is up, and then opened stays empty, as the
            // "other column" row expects.
            auto *v = qobject_cast<DeclarationScheduleView *>(w);
            if (!v)
                return;
            opened = w->objectName();
            label = v->Value1->text();
            shownRows = v->Model->rowCount();
            // Only schedule 3 is asked for its period end, which is checked at the end for that
            // row alone.
            if (auto *fb3 = qobject_cast<TFormFB3 *>(w))
                periodEnd = fb3->PeriodEnd;
        });
        form_->dbgrdhWare_BDCDblClick();
        QTest::qWait(20);  // the check runs even when nothing came up
        QCOMPARE(opened, view);
        if (!view.isEmpty()) {
            QCOMPARE(label, QStringLiteral("20260315"));
            QCOMPARE(shownRows, rows);
        }
        // The end of the month before the declaration, not the declaration date itself.
        if (view == QLatin1String("FormFB3"))
            QCOMPARE(periodEnd, QStringLiteral("20260228"));
    }

    void settlementLatView()
    {
        click(QStringLiteral("20260320[结算申报]"));
        QTableView *grid = form_->findChild<QTableView *>(QStringLiteral("dbgrdhWare_BDC"));
        // the second line has no deduction items: nothing opens
        pointAt(grid, 1, 0);
        // No check is passed; only the null entry in the list matters here.
        onNextModal();
        form_->dbgrdhWare_BDCDblClick();
        QTest::qWait(20);
        QVERIFY(modals.size() == 1 && !modals[0]);
        // Forgets the null entry before the second double click.
        modals.clear();

        ui::ScriptedMessages boxes;  // the fixture has no invoices
        pointAt(grid, 0, 1);
        // The values are copied out while the window is up, because the view may be gone once the
        // slot returns.
        struct {
            QString ProjectCode, CutOffDate, LineSBH;
            qint64 LineCZRQ = 0, LineCZYBM = 0, LineXH = 0;
            int ViewMode = -1;
        } seen;
        QString period, enterprise, projectName;
        onNextModal([&](QWidget *w) {
            auto *v = qobject_cast<TFrmbdctdzzjs_ChaXun *>(w);
            QVERIFY(v);
            seen.ProjectCode = v->ProjectCode;
            seen.CutOffDate = v->CutOffDate;
            // Date, operator, serial and line number together pick out the settlement line whose
            // deduction items are shown.
            seen.LineCZRQ = v->LineCZRQ;
            seen.LineCZYBM = v->LineCZYBM;
            seen.LineSBH = v->LineSBH;
            seen.LineXH = v->LineXH;
            seen.ViewMode = v->ViewMode;
            period = v->findChild<QLabel *>(QStringLiteral("lblYearMonth"))->text();
            enterprise = v->findChild<QLabel *>(QStringLiteral("lblQiYeBM"))->text();
            projectName = v->findChild<QLabel *>(QStringLiteral("lblXiangMuName"))->text();
        });
        form_->dbgrdhWare_BDCDblClick();
        QCOMPARE(seen.ProjectCode, QStringLiteral("P1"));
        QCOMPARE(seen.CutOffDate, QStringLiteral("20260228"));
        QCOMPARE(seen.LineCZRQ, qint64(20260320));
        QCOMPARE(seen.LineCZYBM, qint64(7));
        // The serial is S3 from SBH_ZS, not the line's own SBH 2. The fixture's deduction item is
        // stored under S3 as well.
        QCOMPARE(seen.LineSBH, QStringLiteral("S3"));
        QCOMPARE(seen.LineXH, qint64(1));
        QCOMPARE(seen.ViewMode, 0);
        // Start and end of the period stand side by side in the label, with no sign between them.
        QCOMPARE(period, QStringLiteral("2026年02月01日2026年02月28日"));
        QCOMPARE(enterprise, QStringLiteral("E01"));
        QCOMPARE(projectName, QStringLiteral("滨江花园"));
    }

    // Two levels of windows: the list of projects opens first, and from inside its check the
    // detail view is opened once for each project.
    void supplementary()
    {
        click(QStringLiteral("20260601[补录]"));
        pointAt(form_->findChild<QTableView *>(QStringLiteral("dbgrdhWare_BDC")), 0, 0);
        QStringList projects, names;
        onNextModal([&](QWidget *w) {
            auto *bl = qobject_cast<TFormBL *>(w);
            QVERIFY(bl);
            projects = column(bl->Model, QStringLiteral("XMMC"));
            QCOMPARE(bl->Value1->text(), QStringLiteral("20260601"));
            for (int r = 0; r < 2; ++r) {
                pointAt(bl->DBGridEh1, r, 0);
                // Queued from within the outer check; it fires in the detail view's own loop and
                // closes that view, so the double click below returns before the next row is
                // taken.
                onNextModal([&](QWidget *mx) {
                    auto *v = qobject_cast<TFormBLMX *>(mx);
                    QVERIFY(v);
                    // Joins the view's label with its projects and items, so a detail view that
                    // showed the other project's lines would be noticed.
                    names << v->Value2->text() + QLatin1Char('=') + column(v->Model, QStringLiteral("XMMC")).join(',') +
                                 QLatin1Char('/') + column(v->Model, QStringLiteral("SM")).join(',');
                });
                bl->DBGridEh1DblClick();
            }
        });
        form_->dbgrdhWare_BDCDblClick();
        QCOMPARE(projects, (QStringList{"滨江花园", "大桥工程"}));
        QCOMPARE(names, (QStringList{"滨江花园=滨江花园/销售不动产", "大桥工程=大桥工程/建筑业"}));
    }

    // The income kinds of schedules 1, 1-1 and 2, the houses' ledger copy
    // and the export of schedule 1-1.
    void realEstateSchedules()
    {
        // The view is reached through its global pointer, as in the program. Declaration date,
        // unit and serial are set before show(), so that it has its key when it reads its rows.
        FormFB1 = new TFormFB1;
        FormFB1->DeclDate = QStringLiteral("20260315");
        FormFB1->DeclUnit = QStringLiteral("Q'1");
        FormFB1->DeclSerial = QStringLiteral("S1");
        FormFB1->show();
        const QueryGridModel *m = FormFB1->Model;
        QCOMPARE(m->rowCount(), 1);
        // The fields correspond to the income kinds 1, 2, 3, their sum, then 4, 5, 6, 10 and the
        // taxable income.
        const QStringList fields{"xssr", "YSkSR", "qtwkpsr", "srhj", "yszxs", "YSKTH", "HZFPJE", "WKPSRBK", "yssr"};
        QStringList values;
        for (const QString &f : fields)
            values << m->Value(0, f);
        // The sum is 100 + 20 + 5 = 125, and the taxable income 125 - 30 - 1 - 2 - 4 = 88, the
        // same as on the levy line. The 50 of kind 7 on house H2 isn't counted.
        QCOMPARE(values, (QStringList{"100.00", "20.00", "5.00", "125.00", "30.00", "1.00", "2.00", "4.00", "88.00"}));
        QCOMPARE(m->Value(0, QStringLiteral("xmmc")), QStringLiteral("滨江花园"));

        pointAt(FormFB1->DBGridEh1, 0, 1);
        QStringList houses, house2;
        QString exported;
        QTemporaryDir dir;
        onNextModal([&](QWidget *w) {
            auto *v = qobject_cast<TFormFB11 *>(w);
            QVERIFY(v);
            houses = column(v->Model, QStringLiteral("fh"));
            house2 = {v->Model->Value(1, QStringLiteral("srhj")), v->Model->Value(1, QStringLiteral("yssr"))};
            pointAt(v->DBGridEh1, 0, 0);
            // Opens the ledger for the house of the current row; the project button on the next
            // line opens it without a house.
            v->DBGridEh1DblClick();
            v->btnProjectClick();
            TFrmProgressBar *bar = v->PrepareExport();
            // Sends the export to the temporary folder, which is removed together with dir at the
            // end of the test.
            bar->Para.FilePath = dir.filePath(QStringLiteral("fb11.xlsx"));
            QVERIFY(bar->Export());
            // The path is kept in a local because the progress bar that holds it is deleted next.
            exported = bar->Para.FilePath;
            delete bar;
        });
        FormFB1->DBGridEh1DblClick();
        QCOMPARE(houses, (QStringList{"101", "102"}));
        QCOMPARE(house2, (QStringList{"0.00", "0.00"}));  // a type-7 row joins and counts 0
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed[0].formClass, QStringLiteral("Tfrmbdcxmtz_xs"));
        QCOMPARE(handed[0].project, QStringLiteral("P1"));
        QCOMPARE(handed[0].house, QStringLiteral("H1"));
        QCOMPARE(handed[0].editEnabled, QVariant(false));
        // An empty house code means the ledger of the whole project.
        QCOMPARE(handed[1].house, QString());
        const XlsxSheet sheet = ReadXlsxSheet(exported);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QStringList texts = sheet.values.values();
        // Looks for the text in any cell, so the check doesn't depend on where the heading is
        // placed.
        QVERIFY2(texts.contains(QStringLiteral("项目名称 滨江花园  申报时间 20260315")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("不动产项目分房产营业税纳税明细表(附表1-1)")));
        delete FormFB1;
        // Deleting the view must also clear its global pointer, otherwise later code would take
        // the form for an open one.
        QVERIFY(!FormFB1);
    }

    void constructionSchedules()
    {
        FormFB2 = new TFormFB2;
        FormFB2->DeclDate = QStringLiteral("20260315");
        FormFB2->DeclUnit = QStringLiteral("Q'1");
        FormFB2->DeclSerial = QStringLiteral("S1");
        FormFB2->show();
        const QueryGridModel *m = FormFB2->Model;
        QCOMPARE(m->rowCount(), 1);
        QStringList values;
        for (const char *f : {"XSSR", "JGC", "qtwkpsr", "srhj", "sbjk", "HZFPJE", "YKPDKDJSR", "WKPSRBK", "yssr"})
            values << m->Value(0, QLatin1String(f));
        // Kinds 7, 8 and 3 add up to 1000 + 200 + 10 = 1210, and after deducting 100, 5, 3 and 2
        // the taxable income is 1100. The 999 of kind 1 belongs to real estate and is left out.
        QCOMPARE(values,
                 (QStringList{"1000.00", "200.00", "10.00", "1210.00", "100.00", "5.00", "3.00", "2.00", "1100.00"}));

        QStringList seen;
        // Double-clicks one column of the schedule and notes the view that comes up with its date,
        // row count and footer sum. Nothing is added when no view opens.
        const auto openColumn = [&](const QString &field) {
            pointAt(FormFB2->DBGridEh1, 0, columnOf(m, field));
            onNextModal([&](QWidget *w) {
                // The amount column is spelled JE in the view with three columns and je in the
                // other, and columnOf() distinguishes the two.
                if (auto *v = qobject_cast<DeclarationScheduleView *>(w))
                    seen << w->objectName() + QLatin1Char(':') + v->Value1->text() + QLatin1Char(':') +
                                QString::number(v->Model->rowCount()) + QLatin1Char(':') +
                                v->Model->FooterText(columnOf(v->Model, v->Model->Columns().size() == 3
                                                                              ? QStringLiteral("JE")
                                                                              : QStringLiteral("je")));
            });
            FormFB2->DBGridEh1DblClick();
            QTest::qWait(20);
        };
        openColumn(QStringLiteral("sbjk"));
        openColumn(QStringLiteral("JGC"));
        openColumn(QStringLiteral("yssr"));
        // Two entries for three columns, since yssr opens nothing. The equipment view sums the
        // full invoice amount of 300, not the 100 deducted in the schedule; the materials are 150
        // + 50 = 200.
        QCOMPARE(seen, (QStringList{"FormFB23:20260315:1:300.00", "FormFB22:20260315:2:200.00"}));
        handed.clear();
        pointAt(FormFB2->DBGridEh1, 0, columnOf(m, QStringLiteral("xmmc")));
        FormFB2->DBGridEh1DblClick();
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0].formClass, QStringLiteral("Tfrmjzxmtz_xs"));
        QCOMPARE(handed[0].project, QStringLiteral("J1"));
        // Unlike the real estate ledger, the construction ledger isn't given the property at all.
        QVERIFY(!handed[0].editEnabled.isValid());
        delete FormFB2;
    }

    void landSchedules()
    {
        FormFB4 = new TFormFB4;
        FormFB4->DeclDate = QStringLiteral("20260315");
        FormFB4->DeclUnit = QStringLiteral("Q'1");
        FormFB4->DeclSerial = QStringLiteral("S1");
        FormFB4->show();
        QCOMPARE(column(FormFB4->Model, QStringLiteral("XMMC")), (QStringList{"滨江花园", "空地"}));
        // The share is 40 / 100 = 0.4. It is read through the display role because the six
        // decimals come from the column's format.
        QCOMPARE(FormFB4->Model->data(FormFB4->Model->index(0, columnOf(FormFB4->Model, QStringLiteral("BL"))),
                                      Qt::DisplayRole),
                 QVariant(QStringLiteral("0.400000")));
        // The second project has a saleable area of 0, so no share can be computed and the cell
        // stays empty.
        QCOMPARE(FormFB4->Model->Value(1, QStringLiteral("BL")), QString());
        delete FormFB4;

        // schedule 3 opens the view only for a line with deduction items
        FormFB3 = new TFormFB3;
        FormFB3->DeclDate = QStringLiteral("20260315");
        FormFB3->DeclUnit = QStringLiteral("Q'1");
        FormFB3->DeclSerial = QStringLiteral("S1");
        FormFB3->show();
        // Of the six lines in this declaration one belongs to land appreciation tax.
        QCOMPARE(FormFB3->Model->rowCount(), 1);
        pointAt(FormFB3->DBGridEh1, 0, 0);
        onNextModal();
        FormFB3->DBGridEh1DblClick();
        QTest::qWait(20);
        // The line has no deduction items in the fixture, so the timer ran and found no window.
        QVERIFY(modals.size() == 1 && !modals[0]);
        delete FormFB3;
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        // The half is rounded up: 1234567.505 becomes .51.
        QTest::newRow("grouped") << "1234567.505" << "#,##0.00" << "1,234,567.51";
        QTest::newRow("negative") << "-1234.5" << "#,##0.00" << "-1,234.50";
        // "#" before the point asks for no digit, so 0 is shown without a leading zero.
        QTest::newRow("no leading zero") << "0" << "###,###.00" << ".00";
        QTest::newRow("plain") << "0.4" << "0.00" << "0.40";
        QTest::newRow("rate") << "0.05" << "0.000000" << "0.050000";
        // Rounding carries into a new digit, and the separator has to be placed after that:
        // 999.995 becomes 1,000.00.
        QTest::newRow("carry") << "999.995" << "#,##0.00" << "1,000.00";
        // Text that can't be read as a number passes through unchanged, and so does an empty
        // value.
        QTest::newRow("not a number") << "abc" << "0.00" << "abc";
        QTest::newRow("empty") << "" << "0.00" << "";
    }
    void numberFormats()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QCOMPARE(FormatGridNumber(text, format), shown);
    }
};

// Widgets are shown here, so a full widget application is needed.
QTEST_MAIN(TestDeclarationQuery)
#include "tst_declarationquery.moc"
