/*
 * Drives the declaration page against a test database: preparing it, showing and totalling the
 * main sheet, dating the debit, opening schedules over the sheet, staging the upload and exporting
 * to .xls. Most tests seed bm_hymb_tmp, let CalcDeclarationSummary build bdcjzy_zhsbzb_tmp from
 * it, load the sheet and then compare widgets, model cells and table contents. Message boxes are
 * scripted, and the upload window and the schedule forms are replaced by small recorders. The
 * tests share one database and several globals, such as DeclarationEditable and the schedule
 * registrations, so each seeds what it reads and takes its registrations back.
 */
#include <memory>

#include <QtTest>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include "biffwriter.h"
#include "datamodule.h"
#include "declarationcalc.h"
#include "declarationpage.h"
#include "declarationschedules.h"
#include "declarationservices.h"
#include "declarationuploadservices.h"
#include "globals.h"
#include "mainsheetmodel.h"
#include "messages.h"
#include "services.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmmainshen.h"
#include "tfrmydlwjn.h"

namespace {

// The own unit Q with two bank accounts (listed by XH) and its registration
// kind; the items of the sheet lines the tests write.
const char *const kFixture =
    "insert into bm_xtqxkz (MKBM, BLBM, BLM, BLZ) values (100, 'bdwdsbm', '地税编码', '0');"
    "insert into bm_qyzclx (ZCLXBM, ZCLX) values (3, ' 私营 ');"
    "insert into bdc_swdjzb (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM) values "
    "('Q', 'N1', 'D1', 'DQ', ' 本单位 ', 3, ' 一街 ', 1, 5, 1);"
    "insert into bdc_qyyhzh (QYNM, XH, YHMC, YHZH) values ('Q', 2, '农行', '622'), ('Q', 1, '工行', '955'),"
    " ('X', 1, '他行', '000');"
    "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (1150000, '城镇土地使用税', 0, 1, 31, 1150000),"
    "(1150001, '土地使用税', 6, 1, 31, 1150000), (1140000, '资源税', 0, 1, 31, 1140000), (1140001, '资源', 3, 1, 31, 1140000);"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
    "('H1', 1, 1, '101', 90, 1, 20240101, 'P', 1);"
    "insert into bm_pjbm (PJLX, PJBM, PJMC) values (1, 1, '销售不动产发票');"
    "insert into bm_pzzgb (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM) values (1, 1, 1, '甲', '2100')";

// Searches all descendants by object name and gives null when the name or the type does not match.
// Callers use the result at once, so renaming a widget of the page has to be followed here.
template <typename T = QWidget>
T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QString::fromLatin1(name));
}
QString text(QWidget *form, const char *name) { return child<QLineEdit>(form, name)->text(); }

// The form in which the tables hold dates. As eight digits it also converts straight to the
// integers kept in Today, FirstDebitDate and FirstDeadline.
QString ymd(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// The upload window as the page sees it: it records what the page posts.
class Host : public QWidget {
public:
    QList<int> posted;
    bool event(QEvent *e) override
    {
        // Only the two upload events are recorded, in order of arrival. They still go on to
        // QWidget, like all other events.
        if (e->type() == DisableUploadPrepEvent || e->type() == EnableUploadPrepEvent)
            posted << e->type();
        return QWidget::event(e);
    }
};

// A schedule form as the schedule pages register theirs.
struct FakeSchedule {
    // Becomes null by itself when the page deletes the form, which is how a test sees that a
    // schedule was closed.
    QPointer<QWidget> form;
    QList<bool> editable;
    int saves = 0;
    bool saveResult = true;
    DeclarationScheduleForm entry()
    {
        // The entries are, in order: the present form, its creation, the switch between editable
        // and read-only, and the save. They capture this, so the FakeSchedule must outlive its
        // registration; the tests therefore register an empty entry before it goes out of scope.
        return {[this] { return form.data(); },
                [this](QWidget *owner) {
                    form = new QWidget(owner);
                    auto *grid = new QTableView(form);
                    // The export of a schedule takes its rows from a grid of this name inside the
                    // form.
                    grid->setObjectName(QStringLiteral("dbgrdhWare_BDC"));
                    return form.data();
                },
                [this](QWidget *, bool e) { editable << e; },
                [this](QWidget *) {
                    ++saves;
                    return saveResult;
                }};
    }
};

}  // namespace

class TestTFrmmainshen : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it: the data module goes while the test database
    // still exists.
    std::unique_ptr<TDM> dm_;
    QDate today_;

    // One main-sheet line per (item, debit date, deadline, base), both tables
    // holding what a computation would give.
    void seedLines(const QDate &debit, const QDate &deadline)
    {
        // The staging table is emptied along with the working tables, so counts in bdc_sjsc_temp
        // start from zero. Both lines get the same debit date (%1) and deadline (%2); they differ
        // in item, rate and base, 100 at rate 6 and 1234567.5 at rate 3.
        db_->exec(QStringLiteral(
                      "delete from bdcjzy_zhsbzb_tmp; delete from bm_hymb_tmp; delete from bdcjzy_xm_tmp;"
                      "delete from bdc_fpdyb_tmp; delete from bdc_sjsc_temp;"
                      "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, FLAG, CZFP_BM) values ('P', 100, 1, 1);"
                      "insert into bm_hymb_tmp (XMLBBM, XMNM, FCNM, XH, ZSXH, ZSPMBM, SSQSRQ, SSJSRQ, SL, SBXJRQ, YSJCBM,"
                      " DKDJBJ, JSGSBM, SR, YYKKRQ, FLAG) values "
                      "(100, 'P', 'H1', 1, 1, 1150001, 20261101, 20261130, 6, %2, 31, 0, 3, 100, %1, 0),"
                      "(100, 'P', 'H1', 2, 2, 1140001, 20261101, 20261130, 3, %2, 31, 0, 3, 1234567.5, %1, 0)")
                      .arg(ymd(debit), ymd(deadline)));
        QString step;
        // The summary is computed rather than inserted, so the two tables agree in the way they do
        // after a real preparation.
        QVERIFY(CalcDeclarationSummary(step));
    }
    QString value(const QString &sql) { return db_->value(sql); }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        db_->exec(QString::fromUtf8(kFixture));
        // The blanks around the value are deliberate: the preparation test expects D001 without
        // them.
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("bdwdsbm"), QStringLiteral(" D001 ")));
        // Taken from the database server, not from the local clock, since the two may be on
        // different days around midnight or in different time zones.
        today_ = QDate::fromString(value("select date_format(now(), '%Y%m%d')"), QStringLiteral("yyyyMMdd"));
        OperatorId = QStringLiteral("7");
    }

    // Showing the page prepares the declaration; a failing step of the land
    // appreciation chain shows its text and stops before the header.
    void preparation()
    {
        ui::ScriptedMessages boxes;
        Host host;
        auto *page = new TFrmmainshen(&host);
        // Taking the table away makes one step of the chain fail. It has to be gone before show(),
        // which starts the preparation, and is put back straight afterwards so that the second
        // preparation can succeed.
        db_->exec(QStringLiteral("rename table temp_tdfxmnsmx_result_fb to lat_result_away"));
        host.show();
        db_->exec(QStringLiteral("rename table lat_result_away to temp_tdfxmnsmx_result_fb"));
        QVERIFY(boxes.texts().contains(QStringLiteral("准备土地增值税附表(2)出错！")));
        // An empty taxpayer name shows that the header was not reached after the failure.
        QCOMPARE(child<QLineEdit>(page, "edtnsrqc")->text(), QString());

        boxes.clear();
        // Set to false first, so that finding it true afterwards proves that the preparation set
        // it.
        DeclarationEditable = false;
        page->PrepareDeclaration();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QVERIFY(DeclarationEditable);
        QCOMPARE(page->Today, today_.toString(QStringLiteral("yyyyMMdd")).toInt());
        // The names lose the blanks they have in the fixture. The two accounts are joined in the
        // order of XH, so 工行 (1) comes before 农行 (2) although it was inserted second, and the
        // account of unit X is left out.
        QCOMPARE(QStringList({text(page, "edtdsbm"), text(page, "edtnsrqc"), text(page, "edtyydz"), text(page, "edtjjlx"),
                              text(page, "edtkhyh"), text(page, "edtzh")}),
                 QStringList({"D001", "本单位", "一街", "私营", "工行,农行", "955,622"}));
        // The registration kind is filled in even though its field is not shown.
        QVERIFY(child(page, "edtjjlx")->isHidden());
    }

    // Titles, formats and footers; the first line's dates are kept.
    void mainSheet()
    {
        TFrmmainshen page;
        const QDate debit = today_.addDays(5), deadline = today_.addDays(10);
        seedLines(debit, deadline);
        // Written straight into the summary, as it has no template line. Its zero amounts show how
        // a zero is formatted, and its number puts it between the two computed rows.
        db_->exec(QStringLiteral("insert into bdcjzy_zhsbzb_tmp (ZSPMBM, sr, JSYJ, BQYNSE, PZHJSE, BQYBSE, YJCXMJE, SL,"
                                 " DKDJBJ, YYKKRQ) values (1140002, 0, 0, 0, 0, 0, 0, 0.05, 0, 20261231)"));
        page.LoadMainSheet();
        QCOMPARE(page.FirstDebitDate, ymd(debit).toInt());
        QCOMPARE(page.FirstDeadline, ymd(deadline).toInt());
        QCOMPARE(child<QDateEdit>(&page, "DateTimePicker1")->date(), debit);
        MainSheetModel &m = *page.Model;
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.columnCount(), 18);
        QCOMPARE(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("所属时期\n起始日期"));
        QCOMPARE(m.headerData(11, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("减免税(费)额\n无需审批"));
        // Rows by item: 1140001, 1140002, 1150001.
        QCOMPARE(m.index(0, 4).data().toString(), QStringLiteral("1,234,567.50"));
        // The tax is base times rate: 1,234,567.50 × 3 = 3,703,702.50.
        QCOMPARE(m.index(0, 9).data().toString(), QStringLiteral("3,703,702.50"));
        // A zero amount has no digit before the point, while the rate in column 8 keeps its zero
        // and shows six decimals.
        QCOMPARE(m.index(1, 4).data().toString(), QStringLiteral(".00"));
        QCOMPARE(m.index(1, 8).data().toString(), QStringLiteral("0.050000"));
        // 缴费人数 counts persons: a whole number, not an amount
        QCOMPARE(m.index(0, 16).data().toString(), QStringLiteral("0"));
        QStringList footer;
        // Walks all 18 columns so that the joined text also proves which footer cells stay empty,
        // the rate and the number of persons among them.
        for (int c = 0; c < 18; ++c)
            footer << child<QTableWidget>(&page, "dbgrdhWare_BDCFooter")->item(0, c)->text();
        // The base adds up to 1,234,567.50 + 100 + 0 = 1,234,667.50 and the tax to 3,703,702.50 +
        // 100 × 6 = 3,704,302.50. The middle row adds nothing.
        QCOMPARE(footer.join(QLatin1Char('|')),
                 QStringLiteral("合计：||||1,234,667.50||1,234,667.50|||3,704,302.50||||.00||3,704,302.50||"));
        QVERIFY(child<QTableView>(&page, "dbgrdhWare_BDC")->toolTip().startsWith(QStringLiteral("不动产\n附表1：\n")));
        // Only the debit date of a line dated after today is typed into.
        QVERIFY(m.flags(m.index(0, kDebitDateColumn)) & Qt::ItemIsEditable);
        QVERIFY(!(m.flags(m.index(0, 16)) & Qt::ItemIsEditable));
        // With today equal to the debit date the cell closes: the date must lie strictly after
        // today. The model follows the page's present value of Today, so no reload is needed.
        page.Today = ymd(debit).toInt();
        QVERIFY(!(m.flags(m.index(0, kDebitDateColumn)) & Qt::ItemIsEditable));
    }

    void lineDebitDateRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        // today 20260115, the line's present date 20260301
        QTest::newRow("the present date") << "20260301" << true;
        QTest::newRow("earlier") << "20260120" << true;
        QTest::newRow("today") << "20260115" << true;
        QTest::newRow("later than the line's") << "20260302" << false;
        QTest::newRow("before today") << "20260114" << false;
        QTest::newRow("7 characters") << "2026021" << false;
        QTest::newRow("9 characters") << "202602011" << false;
        // Eight digits, so the length is right, but February has no day 31.
        QTest::newRow("no such day") << "20260231" << false;
        // Also eight characters long, so a check of the length alone would let it through.
        QTest::newRow("separators") << "2026-2-1" << false;
    }
    void lineDebitDateRules()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        // The second argument is the line's present date and the third is today. Both ends count,
        // so a date from 20260115 to 20260301 is taken; a line can thus be moved earlier but not
        // later than it already stands.
        QCOMPARE(AcceptLineDebitDate(typed, 20260301, 20260115), taken);
    }

    // A refused cell goes back silently; a taken one reaches both tables,
    // outlives a recomputation and is staged.
    void lineDebitDate()
    {
        ui::ScriptedMessages boxes;
        TFrmmainshen page;
        seedLines(today_.addDays(10), today_.addDays(10));
        page.LoadMainSheet();
        // Set by hand because this page is never shown and so has not been through the preparation
        // that fills it.
        page.Today = ymd(today_).toInt();
        MainSheetModel &m = *page.Model;
        const QModelIndex landUse = m.index(1, kDebitDateColumn);  // 1150001 follows 1140001
        QVERIFY(!m.setData(landUse, QStringLiteral("2026123"), Qt::EditRole));
        // One day past the line's present date, which is ten days from today.
        QVERIFY(!m.setData(landUse, ymd(today_.addDays(11)), Qt::EditRole));
        QCOMPARE(landUse.data().toString(), ymd(today_.addDays(10)));
        const QString taken = ymd(today_.addDays(3));
        QVERIFY(m.setData(landUse, taken, Qt::EditRole));
        QCOMPARE(landUse.data().toString(), taken);
        QVERIFY(boxes.texts().isEmpty());

        QString step;
        // Rebuilds the summary from bm_hymb_tmp. The typed date survives only if the edit was
        // written there too and not just to the summary.
        QVERIFY(CalcDeclarationSummary(step));
        page.LoadMainSheet();
        // The other line still has its seeded date, so the edit touched one item only.
        QCOMPARE(value("select group_concat(concat(ZSPMBM, ':', YYKKRQ) order by ZSPMBM) from bdcjzy_zhsbzb_tmp"),
                 QStringLiteral("1140001:%1,1150001:%2").arg(ymd(today_.addDays(10)), taken));
        QCOMPARE(m.index(1, kDebitDateColumn).data().toString(), taken);
        QVERIFY(page.StageDeclarationUpload());
        // The staged detail row of the item carries the typed date in zd13.
        QCOMPARE(value("select zd13 from bdc_sjsc_temp where zd1 = '700001' and zd14 = '1150001'"), taken);
    }

    // "√": the three refusals put the picker back; Yes dates every line of
    // both tables; No changes nothing.
    void wholeDebitDate_data()
    {
        QTest::addColumn<int>("deadline");  // days from today
        QTest::addColumn<int>("picked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("stored");  // days from today
        // A stored value of 1 means untouched, as the lines are seeded with a debit date one day
        // from today. Here the deadline was yesterday, so even picking today is refused.
        QTest::newRow("deadline passed") << -1 << 0 << false
                                         << QStringList{"当前日期已大于申报限缴日期，预约扣款日期不允许修改！"} << 1;
        QTest::newRow("before today") << 10 << -1 << false << QStringList{"预约扣款日期不能小于当前日期！"} << 1;
        QTest::newRow("after deadline") << 10 << 11 << false << QStringList{"预约扣款日期不能大于申报限缴日期！"} << 1;
        QTest::newRow("yes") << 10 << 5 << true
                             << QStringList{"是否确认修改预约扣款日期！", "预约扣款日期修改完成！"} << 5;
        QTest::newRow("no") << 10 << 5 << false << QStringList{"是否确认修改预约扣款日期！"} << 1;
    }
    void wholeDebitDate()
    {
        QFETCH(int, deadline);
        QFETCH(int, picked);
        QFETCH(bool, yes);
        QFETCH(QStringList, texts);
        QFETCH(int, stored);
        TFrmmainshen page;
        seedLines(today_.addDays(1), today_.addDays(deadline));
        page.LoadMainSheet();
        // Created after the sheet is loaded, so the texts compared below come from the button
        // alone.
        ui::ScriptedMessages boxes;
        // Only the rows that get as far as the question need an answer; the three refusals show a
        // plain message and ask nothing.
        if (texts.size() > 1 || texts.first().startsWith(QStringLiteral("是否")))
            boxes.answer(yes ? ui::Answer::Yes : ui::Answer::No);
        child<QDateEdit>(&page, "DateTimePicker1")->setDate(today_.addDays(picked));
        page.SpeedButton1Click();
        QCOMPARE(boxes.texts(), texts);
        const QString expected = ymd(today_.addDays(stored));
        QCOMPARE(value("select group_concat(distinct YYKKRQ) from bdcjzy_zhsbzb_tmp"), expected);
        QCOMPARE(value("select group_concat(distinct YYKKRQ) from bm_hymb_tmp"), expected);
        QCOMPARE(page.FirstDebitDate, expected.toInt());
        // Singles out the refusals. After "no" the picker is not checked, only the stored dates
        // are.
        if (texts.size() == 1 && !yes && !texts.first().startsWith(QStringLiteral("是否")))
            QCOMPARE(child<QDateEdit>(&page, "DateTimePicker1")->date(), today_.addDays(1));
        QCOMPARE(page.Model->index(0, kDebitDateColumn).data().toString(), expected);
    }

    // "√" on a month with nothing due: no deadline to have passed; nothing
    // is dated.
    void debitDateWithNothingDue()
    {
        TFrmmainshen page;
        {
            // Takes the messages of the preparation that show() starts. The inner scope ends
            // before the click, so they do not mix with the click's own.
            ui::ScriptedMessages preparation;
            page.show();
        }
        // Emptied after the preparation, which works on these tables itself. The reload then finds
        // no first line and leaves the deadline at 0.
        db_->exec(QStringLiteral("delete from bdcjzy_zhsbzb_tmp; delete from bm_hymb_tmp;"));
        page.LoadMainSheet();
        QCOMPARE(page.FirstDeadline, 0);
        ui::ScriptedMessages boxes;
        // A real click, so the connection of the button to its handler is tested as well, not just
        // the handler.
        QTest::mouseClick(child(&page, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("本期没有需要申报缴纳的税款，无需设置预约扣款日期！")});
    }

    // Mode 9 is the main sheet and the lower modes are schedules. A schedule's mode changes the
    // title, shows the return button and tells the upload window to block its preparation; going
    // back to 9 undoes all three.
    void scheduleModes()
    {
        Host host;
        auto *page = new TFrmmainshen(&host);
        page->SetScheduleMode(1);
        QCOMPARE(child<QLabel>(page, "lbl7")->text(), QStringLiteral("不动产项目营业税纳税明细表(附表1)"));
        QVERIFY(!child<QPushButton>(page, "btnfb5")->isHidden());
        QCOMPARE(child<QPushButton>(page, "btnfb5")->text(), QStringLiteral("返回"));
        // Ignored: the mode stays 1, and no event is posted for it, as the list of events below
        // shows.
        page->SetScheduleMode(6);
        QCOMPARE(page->Mode(), 1);
        page->SetScheduleMode(9);
        QCOMPARE(child<QLabel>(page, "lbl7")->text(), QStringLiteral("Norvask省地方税（费）纳税综合申报 "));
        QVERIFY(child<QPushButton>(page, "btnfb5")->isHidden());
        // The page posts its events instead of sending them, so they reach the host only once the
        // event loop has run.
        QCoreApplication::processEvents();
        QCOMPARE(host.posted, (QList<int>{DisableUploadPrepEvent, EnableUploadPrepEvent}));
        // A page outside the upload window posts nothing (and never to itself).
        TFrmmainshen alone;
        alone.SetScheduleMode(2);
        QCOMPARE(child<QLabel>(&alone, "lbl7")->text(), QStringLiteral("建筑业项目营业税纳税明细表(附表2)"));
    }

    // A registered schedule opens over the sheet, blocks the staging until
    // "返回" saves it, recomputes and closes it; after a staging it opens
    // read-only. Lines of other items open nothing.
    void openAndReturn()
    {
        FakeSchedule landUse;
        RegisterDeclarationSchedule(4, landUse.entry());
        FakeSchedule resource;
        RegisterDeclarationSchedule(5, resource.entry());
        ui::ScriptedMessages boxes;
        Host host;
        auto *page = new TFrmmainshen(&host);
        seedLines(today_.addDays(1), today_.addDays(10));
        // The surcharge is in the summary only, with no line in bm_hymb_tmp. It sorts first now
        // and disappears with the first recomputation, which moves the other rows up by one.
        db_->exec(QStringLiteral("insert into bdcjzy_zhsbzb_tmp (ZSPMBM, sr, BQYNSE, DKDJBJ) values (1040001, 5, 1, 0)"));
        page->LoadMainSheet();
        QTableView *grid = child<QTableView>(page, "dbgrdhWare_BDC");

        grid->setCurrentIndex(page->Model->index(0, 0));  // the surcharge 1040001
        page->dbgrdhWare_BDCDblClick();
        QCOMPARE(page->Mode(), 9);
        QVERIFY(child<QScrollArea>(page, "scrlbx1")->isHidden());

        grid->setCurrentIndex(page->Model->index(1, 0));  // 1140001: resource tax, schedule 5
        DeclarationEditable = true;
        page->dbgrdhWare_BDCDblClick();
        QCOMPARE(page->Mode(), 5);
        QVERIFY(!child<QScrollArea>(page, "scrlbx1")->isHidden());
        QVERIFY(child<QWidget>(page, "pnlSheet")->isHidden());
        QCOMPARE(resource.editable, QList<bool>{true});
        // Both kinds of staging refuse while a schedule is open. Each shows the same message, and
        // the staging table stays empty.
        QVERIFY(!page->StageDeclarationUpload());
        QVERIFY(!page->StageZeroDeclarationUpload());
        QCOMPARE(boxes.texts(), QStringList({"请返回申报主界面！", "请返回申报主界面！"}));
        QCOMPARE(db_->count("select count(*) from bdc_sjsc_temp"), 0);
        // Changed behind the page's back, so the new base can show on the sheet only if the return
        // recomputes the summary.
        db_->exec(QStringLiteral("update bm_hymb_tmp set SR = 200 where ZSPMBM = 1140001"));
        page->btnfb5Click();
        QCOMPARE(resource.saves, 1);
        // Already null when the click returns, before the test lets any events run.
        QVERIFY(resource.form.isNull());
        QCOMPARE(page->Mode(), 9);
        QVERIFY(child<QScrollArea>(page, "scrlbx1")->isHidden());
        // Recomputed: the surcharge without a template line is gone, the resource tax has its new base.
        QCOMPARE(page->Model->index(0, 4).data().toString(), QStringLiteral("200.00"));

        // Schedule 4 saves and recomputes nothing; after a staging it is read-only.
        QVERIFY(page->StageDeclarationUpload());
        // A successful staging locks the declaration; the schedule opened next is told so through
        // its editable entry.
        QVERIFY(!DeclarationEditable);
        grid->setCurrentIndex(page->Model->index(1, 0));  // 1150001: land use tax, schedule 4
        page->dbgrdhWare_BDCDblClick();
        QCOMPARE(page->Mode(), 4);
        QCOMPARE(landUse.editable, QList<bool>{false});
        QVERIFY(!child<QPushButton>(page, "Button1")->isHidden());
        QCOMPARE(child<QPushButton>(page, "Button1")->text(), QStringLiteral("导出已售面积明细"));
        // The same trick the other way round: the base is now 300 in bm_hymb_tmp, but the sheet
        // must still show 200.00 after the return, because schedule 4 does not recompute.
        db_->exec(QStringLiteral("update bm_hymb_tmp set SR = 300 where ZSPMBM = 1140001"));
        page->btnfb5Click();
        QCOMPARE(landUse.saves, 0);
        QVERIFY(child<QPushButton>(page, "Button1")->isHidden());
        QCOMPARE(page->Model->index(0, 4).data().toString(), QStringLiteral("200.00"));
        QCoreApplication::processEvents();
        // One pair of events for each opening and return. The double click on the surcharge and
        // the refused stagings posted nothing.
        QCOMPARE(host.posted, (QList<int>{DisableUploadPrepEvent, EnableUploadPrepEvent, DisableUploadPrepEvent,
                                          EnableUploadPrepEvent}));
        // The entries point into local objects of this test, so they must not stay registered
        // after it.
        RegisterDeclarationSchedule(4, {});
        RegisterDeclarationSchedule(5, {});
    }

    // The sold houses before this month, written to the chosen .xls; a
    // cancelled choice writes nothing.
    void soldAreaExport()
    {
        // One month back is always in an earlier month, whatever the day of the run.
        const QString before = ymd(today_.addMonths(-1));
        // Three invoices, of which one belongs in the list: 11 is from last month and valid, 12 is
        // dated today and so falls in this month, and 13 is from last month but marked with ZFBJ
        // 1.
        db_->exec(QStringLiteral(
                      "delete from bdcjzy_xm_tmp; insert into bdcjzy_xm_tmp (XMNM, XMLBBM, XMMC, FLAG) values ('P', 100, '甲苑', 1);"
                      "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, zfrq, BLBJ, CZRQ, czybm, SBH, JBLSH) values "
                      "(11, 1, 1, 100, 3, 0, 99991231, 0, %1, 7, 1, 0), (12, 1, 1, 100, 3, 0, 99991231, 0, %2, 7, 1, 0),"
                      "(13, 1, 1, 100, 3, 1, %1, 0, %1, 7, 1, 0);"
                      "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) values "
                      "(11, 1, 1, 1, 'P', 'H1', 30, 90, -1000, 1), (12, 1, 1, 1, 'P', 'H1', 30, 80, 1, 1),"
                      "(13, 1, 1, 1, 'P', 'H1', 30, 70, 1, 1)")
                      .arg(before, ymd(today_)));
        const SoldAreaList list = LoadSoldAreaList(DM->mysqlsrvrSelect, ymd(today_));
        QCOMPARE(list.fields, QStringList({"xmmc", "fh", "mj", "fphm", "pjmc", "pjdm"}));
        QCOMPARE(list.rows.size(), 1);
        // The area takes the sign of the amount: 90 with an amount of -1000 is listed as -90.0000.
        // House number, invoice name and code come from the fixture.
        QCOMPARE(list.rows.first(), QStringList({"甲苑", "101", "-90.0000", "11", "销售不动产发票", "2100"}));

        FakeSchedule landUse;
        RegisterDeclarationSchedule(4, landUse.entry());
        TFrmmainshen page;
        // Sets the mode without opening the schedule's form; Button1 goes by the mode, and this
        // list comes from the database, not from a grid.
        page.SetScheduleMode(4);
        QTemporaryDir dir;
        // Chosen without an extension: the export adds .xls itself.
        const QString file = dir.filePath(QStringLiteral("sold"));
        QString chosen;
        // Captures chosen by reference, so the same chooser stands for a cancelled dialog at the
        // first click and for a picked file at the second.
        SetSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return chosen; });
        page.Button1Click();
        QVERIFY(!QFile::exists(file + QStringLiteral(".xls")));
        chosen = file;
        page.Button1Click();
        // Reset here because the chooser refers to local variables.
        SetSaveFileChooser({});
        QFile xls(file + QStringLiteral(".xls"));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        const QByteArray bytes = xls.readAll();
        QVERIFY(bytes.startsWith(biff::BofRecord()));
        // Row 0 holds the field names, so the sixth field is at column 5 and the first house is in
        // row 1. The area is written as text, which keeps its four decimals.
        QVERIFY(bytes.contains(biff::LabelRecord(0, 5, QStringLiteral("pjdm"))));
        QVERIFY(bytes.contains(biff::LabelRecord(1, 0, QStringLiteral("甲苑"))));
        QVERIFY(bytes.contains(biff::LabelRecord(1, 2, QStringLiteral("-90.0000"))));
        RegisterDeclarationSchedule(4, {});
    }

    // Schedule 1-1's grid goes to the file as it shows it.
    void invoiceDetailExport()
    {
        FakeSchedule houses;
        RegisterDeclarationSchedule(7, houses.entry());
        TFrmmainshen page;
        // Opens the registered form, unlike SetScheduleMode: the export below reads the form's
        // grid, so the form has to exist.
        page.ShowSchedule(7);
        QCOMPARE(page.Mode(), 7);
        QCOMPARE(child<QPushButton>(&page, "Button1")->text(), QStringLiteral("导出发票明细"));
        QStandardItemModel model(1, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("房号"), QStringLiteral("应税收入")});
        model.setItem(0, 0, new QStandardItem(QStringLiteral("101")));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("1,000.00")));
        child<QTableView>(houses.form, "dbgrdhWare_BDC")->setModel(&model);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("houses.xls"));
        SetSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return file; });
        page.Button1Click();
        SetSaveFileChooser({});
        QFile xls(file);
        QVERIFY(xls.open(QIODevice::ReadOnly));
        const QByteArray bytes = xls.readAll();
        QVERIFY(bytes.contains(biff::LabelRecord(0, 1, QStringLiteral("应税收入"))));
        // The cell is written as the text on display, with its thousands separator, and not as a
        // number.
        QVERIFY(bytes.contains(biff::LabelRecord(1, 1, QStringLiteral("1,000.00"))));
        // The grid lets go of the model while both still exist; the model is local and is
        // destroyed before the page.
        child<QTableView>(houses.form, "dbgrdhWare_BDC")->setModel(nullptr);
        RegisterDeclarationSchedule(7, {});
    }

    // A period code of an unknown kind on a due line: the message names the
    // step (the tax periods, step 9) and the code.
    void preparationNamesBadPeriodCode()
    {
        // The project P points to template 77, whose two lines both use period code 77. That code
        // is enabled and has all months flagged, but its kind (QXXZ) is 12, which the period
        // calculation does not know.
        db_->exec(QStringLiteral(
            "insert into bdc_nsqxb (NSQXBM, NSQX, NSBJ, NSQXR, QXXZ, QYBJ, NSQXRXXBJ) values "
            "(77, '坏', '111111111111', 15, 12, 1, 0);"
            "insert into bm_hymb (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM, BL, QYBJ) "
            "values (77, '1', 1020900, 31, 0, 0.05, 0, 1, '1', '0', 77, 1, 1), (77, '2', 1150001, 31, 0, 6, 3, 0, '2', '0', 77, 1, 1);"
            "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, "
            "CZRQ, CZYBM, XMMBBM, DTYZBJ) values ('P', '甲', 'a', 1, 1, 'Q', 1, 1, 1, 100, 20240101, 1, 77, 0)"));
        ui::ScriptedMessages boxes;
        TFrmmainshen page;
        page.PrepareDeclaration();
        // Removed before the checks: a failing check leaves the function at once, and the rows
        // would then disturb the tests that follow.
        db_->exec(QStringLiteral("delete from bdc_bdcxmdjb where BDCXMNM = 'P'; delete from bm_hymb where MBBM = 77;"
                                 "delete from bdc_nsqxb where NSQXBM = 77"));
        QCOMPARE(boxes.texts().size(), 1);
        const QString shown = boxes.texts().first();
        QVERIFY2(shown.startsWith(QStringLiteral("数据准备出错！\n准备数据第9步：")) && shown.contains(QStringLiteral("77")),
                 qPrintable(shown));
    }

    // The start-up registration fills the declaration's entries and keeps
    // the settlement's; the pages are made once and clear their globals.
    void registration()
    {
        // Stands for a settlement module that registered first. Its entry must still be there
        // after the declaration adds its own.
        DeclarationUploadServices before;
        before.StageSettlementUpload = [](QWidget *) { return true; };
        SetDeclarationUploadServices(before);
        RegisterDeclarationUploadServices();
        const DeclarationUploadServices &s = GetDeclarationUploadServices();
        QVERIFY(s.StageSettlementUpload);
        QVERIFY(s.StageDeclarationUpload && s.StageZeroDeclarationUpload && s.CalcDeclarationSummary &&
                s.CloseScheduleForms);
        // The entry reads the global at the time of the call, so a change made after the
        // registration is seen.
        ZeroDeclaration = true;
        QVERIFY(s.IsZeroDeclaration());
        ZeroDeclaration = false;

        QWidget tab;
        QWidget *page = s.CreateDeclarationPage(&tab);
        QCOMPARE(page, static_cast<QWidget *>(Frmmainshen));
        QCOMPARE(page->parentWidget(), &tab);
        // A second request gives the same page back instead of making another.
        QCOMPARE(s.CreateDeclarationPage(&tab), page);
        QWidget *labour = s.CreateLabourSummaryPage(&tab);
        QCOMPARE(labour, static_cast<QWidget *>(frmydlwjn));
        QCOMPARE(labour->windowTitle(), QStringLiteral("异地提供建筑业劳务税款缴纳情况申报"));
        auto *grid = child<QTableWidget>(labour, "dbgrdhWare_BDC");
        QCOMPARE(grid->columnCount(), 8);
        QCOMPARE(grid->horizontalHeaderItem(6)->text(), QStringLiteral("应补营业税税额"));
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(page->close());
        QVERIFY(labour->close());
        // Closing only schedules the deletion. The deferred deletes are sent by hand, as no event
        // loop runs here, and the pages clear their globals when they are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Frmmainshen);
        QVERIFY(!frmydlwjn);
    }
};

// The tests create widgets, so they need a full QApplication and not just the core one.
QTEST_MAIN(TestTFrmmainshen)
#include "tst_tfrmmainshen.moc"
