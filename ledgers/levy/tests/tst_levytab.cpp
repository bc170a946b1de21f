/*
 * Drives the levy tab against a test database with scripted answers to its messages, partly inside
 * the real-estate ledger form and partly in a bare window. initTestCase connects the program and
 * seeds projects, items and manners once; cleanup empties the levy table and restores the entry
 * period, so no test sees the stored lines of another. The static helpers click a grid cell, fill
 * the editor belonging to it and call the handler that writes the value back. The tests then
 * compare the pending dataset, the grid and footer texts and the stored rows.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "waitformodal.h"
#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "levytab.h"
#include "messages.h"
#include "selectlistmodel.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmbdcxmtz.h"
#include "tfrmselect.h"

namespace {

// Grid columns in the tab's own order. The values go straight into dbgrdhzsqkCellClick, CellText,
// FooterText and Editor, so a column moved in the tab has to move here too.
enum { kDate, kKind, kItem, kIncome, kRate, kTaxDue, kManner, kMark };

// Rows count from 0 here, as in the grid, but from 1 in RowFieldValue; hence the + 1.
QString field(TClientDataSet &lines, int row, const char *name)
{
    return lines.RowFieldValue(row + 1, QLatin1String(name)).toString();
}

// A levy tab in a bare window, as the construction ledger hosts it.
struct BareTab {
    // Declared before tab because the tab is constructed with &host as its parent. The host also
    // deletes the tab, so nothing else may.
    QWidget host;
    TLevyTab *tab;
    explicit BareTab(const LevyTabSettings &settings) : tab(new TLevyTab(settings, &host))
    {
        host.resize(900, 400);
        host.show();
        tab->resize(900, 400);
        // Has to come before any line is edited: manner() and pick() choose from the lists filled
        // here.
        tab->FillLists();
    }
};

}  // namespace

// The levy tab of both project ledgers: gates of 新增, the new lines, their
// editors, the item pick, the save in one transaction and the guards that
// protect pending lines. The real-estate settings are tried in their ledger,
// the construction settings in a bare window.
class TestLevyTab : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first, while the test database still exists.
    std::unique_ptr<TDM> dm_;
    QString today_;
    QTemporaryDir programDir_;

    // GetRowByKeys delivers the row as one text with its values parted by "|"; SplitString turns
    // it into the form SetProject takes.
    TDynamicString projectRow(bool construction, const QString &key)
    {
        return SplitString(GetRowByKeys(construction ? QStringLiteral("BDC_JZXMDJB") : QStringLiteral("BDC_BDCXMDJB"),
                                        construction ? QStringLiteral("JZXMNM") : QStringLiteral("BDCXMNM"), key),
                           QStringLiteral("|"));
    }
    void open(TLevyTab *tab, bool construction, const QString &key) { tab->SetProject(key, projectRow(construction, key)); }
    // A null text removes the setting altogether, which is how gates_data asks for a missing one.
    // Any other text is stored as it stands, even one that is no number.
    void setBlzq(const QString &days)
    {
        if (days.isNull())
            db_->exec(QStringLiteral("delete from bm_xtqxkz where MKBM=700 and BLBM='blzq'"));
        else
            QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), days));
    }
    // The click comes first, since it puts the line and its editor in place. setText moves no
    // focus, so the exit handler is called by hand to write the text back. Only the income and
    // rate columns fit: anything but kIncome runs the rate handler.
    static void edit(TLevyTab *tab, int row, int column, const char *editor, const QString &text)
    {
        tab->dbgrdhzsqkCellClick(row, column);
        static_cast<QLineEdit *>(tab->Control(editor))->setText(text);
        if (column == kIncome)
            tab->edtzssbjeExit();
        else
            tab->edtzsslExit();
    }
    // The index goes directly to the change handler and the box itself is not touched. The code
    // must be in the list, as findData gives -1 for an unknown one.
    static void manner(TLevyTab *tab, int row, const QString &code)
    {
        tab->dbgrdhzsqkCellClick(row, kManner);
        auto *box = static_cast<QComboBox *>(tab->Control("cbbzsdkdj"));
        tab->cbbzsdkdjChange(box->findData(code));
    }
    // Picks the item code through the selection dialog; the codes it offered.
    static QStringList pick(TLevyTab *tab, int row, const QString &code, int kindIndex = -1)
    {
        // The kind is set before the item because it narrows the choice: index 0 offers items 101
        // and 102, index 1 only 201, and -1 leaves no kind chosen.
        tab->dbgrdhzsqkCellClick(row, kKind);
        static_cast<QComboBox *>(tab->Control("cbbzssz"))->setCurrentIndex(kindIndex);
        tab->dbgrdhzsqkCellClick(row, kItem);
        QStringList offered;
        // Set up before the button is pressed, because click() returns only after the dialog has
        // closed; the second lambda runs while the dialog is open. It may hold references to the
        // locals, since pick() does not return before it is done.
        WhenModal([] { return Frmselect; }, [&] {
            TSelectListModel *model = Frmselect->Model();
            const int col = int(model->FieldNames().indexOf(QStringLiteral("ZSPMBM")));
            // Stays -1 when the code is not among the offered rows; the dialog is then confirmed
            // without a chosen row.
            int chosen = -1;
            for (int r = 0; r < model->rowCount(); ++r) {
                offered << model->RowValues(r).at(col);
                if (offered.last() == code)
                    chosen = r;
            }
            Frmselect->SetCurrentRow(chosen);
            Frmselect->btn1Click();
        });
        // The pick button's name is a setting: btn4 in the real-estate ledger, btn6 with the
        // construction settings.
        QPushButton *button = tab->findChild<QPushButton *>(QStringLiteral("btn4"));
        if (!button)
            button = tab->findChild<QPushButton *>(QStringLiteral("btn6"));
        button->click();
        return offered;
    }
    // A complete new line: item 101, manner 1.
    static void complete(TLevyTab *tab, int row)
    {
        pick(tab, row, QStringLiteral("101"), 0);
        manner(tab, row, QStringLiteral("1"));
    }
    int stored(const QString &project)
    {
        return db_->count(QStringLiteral("select count(*) from ZS_BDC_FXMNSMX where XMNM='%1'").arg(project));
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Gives the program the test server's connection data, and therefore comes before TDM is
        // created and ConnectAllServers runs.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // New lines carry this operator in CZYBM. saveRefusals relies on it as well when it
        // inserts a row with the key of a pending line.
        OperatorId = QStringLiteral("7");
        // Taken from the database server's clock, not the test machine's, as the lines' CZRQ is
        // compared with it.
        today_ = db_->value(QStringLiteral("select date_format(now(), '%Y%m%d')"));
        // Each project is dated today through %1, so only its CSBJ or the period setting can
        // refuse a new line: PA, PB and J0 have 0 and accept, J1 has 1, PC and J2 have 2. Items 1
        // and 2 are the tax kinds themselves; through SZBM, 101 and 102 belong to kind 1 and 201
        // to kind 2.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BDC_BDCXMDJB; delete from BDC_JZXMDJB; delete from BM_ZSPM;"
            "delete from BM_DKDJBM; delete from ZS_BDC_FXMNSMX;"
            "insert into BDC_SWDJZB (QYNM, QYID, NSRSBH, QYMC, MZHBJ) values (1, 'ID1', 'TAX1', '开发一', 5);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, CSBJ, XMZTBM, QYNM_KFDW, CZRQ, XMLBBM) values"
            " ('PA', '项目A', 0, 1, 1, %1, 100), ('PB', '项目B', 0, 1, 1, %1, 100), ('PC', '项目C', 2, 1, 1, %1, 100);"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, KGSJ, JGSJ, XMYTBM, XMYS, JZMJ,"
            " GCLXBM, CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ, JGGCJK, JSFSBM, XMMBZZRQ, XMZXRQ, CZRQ, CZYBM, CSBJ) values"
            " ('J0', '建筑0', 1, 1, '路', 1, 20260101, 20261231, 1, 100, 10, 1, 1, 'J0', '', 0, 1, 0, 99991231, %1, 7, 0),"
            " ('J1', '建筑1', 1, 1, '路', 1, 20260101, 20261231, 1, 100, 10, 1, 1, 'J1', '', 0, 1, 0, 99991231, %1, 7, 1),"
            " ('J2', '建筑2', 1, 1, '路', 1, 20260101, 20261231, 1, 100, 10, 1, 1, 'J2', '', 0, 1, 0, 99991231, %1, 7, 2);"
            "insert into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM, QYBJ) values"
            " (1, '营业税', 0, 1, 1, 1, 1), (2, '土地增值税', 0, 1, 1, 2, 1),"
            " (101, '销售不动产', 0.03, 1, 1, 1, 1), (102, '建筑业', 0.035, 1, 1, 1, 1), (201, '预征', 0.02, 1, 1, 2, 1);"
            "insert into BM_DKDJBM (DKDJBM, DKDJ, QYBJ) values (0, '自开', 1), (1, '代开', 1), (2, '代征', 1), (3, '其他', 1);")
                      .arg(today_));
        setBlzq(QStringLiteral("30"));
    }

    // Qt Test runs this after each data row too, so the odd period settings of gates() do not
    // reach the next row or test.
    void cleanup()
    {
        db_->exec(QStringLiteral("delete from ZS_BDC_FXMNSMX"));
        setBlzq(QStringLiteral("30"));
    }

    // ---- Gates of 新增, one table for both ledgers -----------------------------
    void gates_data()
    {
        // An empty message column means that the line must be added.
        QTest::addColumn<bool>("construction");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("blzq");
        QTest::addColumn<QString>("message");
        const QString late = QStringLiteral("当前时间超过补录周期！不允许补录！");
        const QString invalid = QStringLiteral("系统权限补录周期无效！");
        QTest::newRow("real estate, no project") << false << "" << "30" << "请先选择新增项目！";
        QTest::newRow("construction, no project") << true << "" << "30" << "请选择需要新增的项目！";
        QTest::newRow("real estate, unconfirmed")
            << false << "PC" << "30" << "不动产项目未上传税务端确认，不能补录！";
        QTest::newRow("construction, unconfirmed 2") << true << "J2" << "30" << "建筑项目未上传税务端确认，不能补录！";
        QTest::newRow("construction, unconfirmed 1") << true << "J1" << "30" << "建筑项目未上传税务端确认，不能补录！";
        QTest::newRow("real estate, period no number") << false << "PA" << "abc" << invalid;
        QTest::newRow("construction, period no number") << true << "J0" << "abc" << invalid;
        // A missing setting is refused as too late and not as invalid, even for a project dated
        // today.
        QTest::newRow("real estate, no setting") << false << "PA" << QString() << late;
        QTest::newRow("construction, no setting") << true << "J0" << QString() << late;
        QTest::newRow("real estate, inside the period") << false << "PA" << "30" << "";
        QTest::newRow("construction, inside the period") << true << "J0" << "30" << "";
    }
    void gates()
    {
        QFETCH(bool, construction);
        QFETCH(QString, project);
        QFETCH(QString, blzq);
        QFETCH(QString, message);
        setBlzq(blzq);
        // A new tab for each row. Without a project SetProject is not called at all, which gives
        // the state before anything was shown.
        BareTab bare(construction ? LevyTabSettings::Construction() : LevyTabSettings::RealEstate());
        if (!project.isEmpty())
            open(bare.tab, construction, project);
        // Has to exist before the click, so that it takes the message instead of a box waiting for
        // an operator.
        ui::ScriptedMessages box;
        const bool added = bare.tab->btnaddClick();
        QCOMPARE(added, message.isEmpty());
        // The whole list is compared, so a second message after the expected one fails as well.
        QCOMPARE(box.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(bare.tab->Lines().RecordCount(), added ? 1 : 0);
    }

    // ---- New lines, numbering and editors in the real-estate ledger -------------
    void newLinesInLedger()
    {
        ui::ScriptedMessages box;
        frmbdcxmtz = new Tfrmbdcxmtz;
        Tfrmbdcxmtz *form = frmbdcxmtz;
        form->show();
        auto *add = static_cast<QPushButton *>(form->Control("btnadd"));
        auto *save = static_cast<QPushButton *>(form->Control("btnsave"));
        auto *tabs = static_cast<QTabWidget *>(form->Control("pgc1"));
        TClientDataSet &list = form->Projects();
        // Projects() counts its rows from 1 and the grid click from 0, hence r - 1.
        for (int r = 1; r <= list.RecordCount(); ++r)
            if (list.RowFieldValue(r, QStringLiteral("BDCXMNM")).toString() == QLatin1String("PA"))
                form->dbgrdhbdcxmCellClick(r - 1);
        tabs->setCurrentIndex(3);
        QVERIFY(add->isEnabled());
        TLevyTab *tab = form->Levy();
        TClientDataSet &lines = tab->Lines();

        add->click();
        add->click();
        QCOMPARE(lines.RecordCount(), 2);
        // SBH marks the batch and XH numbers the lines within it: both lines must share this stamp
        // and carry 1 and 2.
        const QString stamp = field(lines, 0, "SBH");
        QVERIFY(!stamp.isEmpty());
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(field(lines, r, "CZRQ"), today_);
            QCOMPARE(field(lines, r, "CZYBM"), QStringLiteral("7"));
            QCOMPARE(field(lines, r, "SBH"), stamp);
            QCOMPARE(field(lines, r, "XH"), QString::number(r + 1));
            QCOMPARE(field(lines, r, "XMLB"), QStringLiteral("100"));
            QCOMPARE(field(lines, r, "XMNM"), QStringLiteral("PA"));
            QCOMPARE(field(lines, r, "ZSPMBM"), QStringLiteral("0"));
            // -1 stands for no manner chosen, because 0 is a real manner in the seeded list.
            QCOMPARE(field(lines, r, "DKDJBM"), QStringLiteral("-1"));
            QCOMPARE(field(lines, r, "BLBJ"), QStringLiteral("1"));
            QCOMPARE(field(lines, r, "CSBJ"), QStringLiteral("2"));
            QVERIFY(lines.RowFieldValue(r + 1, QStringLiteral("JYM")).toString().isEmpty());
            // Null, not 0: houseTypeZero is false in these settings. constructionLines checks the
            // opposite case.
            QVERIFY(lines.RowFieldValue(r + 1, QStringLiteral("FCLXBM")).isNull());
            QCOMPARE(tab->CellText(r, kMark), QStringLiteral("补录"));
        }
        QVERIFY(save->isEnabled());

        // 取消 asks; Yes drops the lines, and the batch numbering goes on.
        box.answer(ui::Answer::Yes);
        static_cast<QPushButton *>(form->Control("btncan"))->click();
        QCOMPARE(box.texts().last(), QStringLiteral("是否放弃修改！"));
        QCOMPARE(lines.RecordCount(), 0);
        add->click();
        // The dropped lines had used 1 and 2. Under the same stamp the counter goes on with 3, so
        // no number occurs twice in a batch.
        QCOMPARE(field(lines, 0, "XH"), QStringLiteral("3"));
        QCOMPARE(field(lines, 0, "SBH"), stamp);

        // The editors write back; the item pick refreshes rate and tax due
        // because the rate editor was showing.
        edit(tab, 0, kIncome, "edtzssbje", QStringLiteral("1000"));
        tab->dbgrdhzsqkCellClick(0, kRate);
        QCOMPARE(pick(tab, 0, QStringLiteral("102"), 0), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
        QCOMPARE(field(lines, 0, "ZSPMBM"), QStringLiteral("102"));
        QCOMPARE(field(lines, 0, "SL"), QStringLiteral("0.035"));
        // 1000.00 × 0.035 = 35.00.
        QCOMPARE(field(lines, 0, "YZSJ"), QStringLiteral("35.00"));
        QCOMPARE(static_cast<QLineEdit *>(tab->Control("edtzssl"))->text(), QStringLiteral("0.035"));
        QCOMPARE(tab->CellText(0, kKind), QStringLiteral("营业税"));
        QCOMPARE(tab->CellText(0, kItem), QStringLiteral("建筑业"));
        manner(tab, 0, QStringLiteral("2"));
        QCOMPARE(tab->CellText(0, kManner), QStringLiteral("代征"));

        // The save writes the line; the next line starts a new batch.
        box.clear();
        box.answer(ui::Answer::Yes);
        save->click();
        QCOMPARE(box.texts(), (QStringList{QStringLiteral("是否保存数据到数据库！"), QStringLiteral("保存成功！")}));
        // The database returns the rate with six places, 0.035000, although the pending line
        // showed 0.035.
        QCOMPARE(db_->value(QStringLiteral("select concat(XH,'|',SBH,'|',ZSPMBM,'|',DKDJBM,'|',YSSR,'|',SL,'|',YZSJ,'|',"
                                           "XMLB,'|',BLBJ,'|',CSBJ) from ZS_BDC_FXMNSMX where XMNM='PA'")),
                 QStringLiteral("3|%1|102|2|1000.00|0.035000|35.00|100|1|2").arg(stamp));
        // The empty stamp is what makes the next line open a new batch, with a fresh SBH and XH
        // back at 1.
        QVERIFY(tab->LevyStamp().isEmpty());
        add->click();
        // Row 1, because the saved line stays in the list as row 0.
        QCOMPARE(field(lines, 1, "XH"), QStringLiteral("1"));
        QVERIFY(field(lines, 1, "SBH") != stamp);

        // A stored line never takes the editors.
        tab->dbgrdhzsqkCellClick(0, kIncome);
        // The check is on isEnabled: a click on a stored line may leave the editor in place, but
        // it must not accept input.
        QVERIFY(!tab->Editor(kIncome)->isEnabled());
        tab->dbgrdhzsqkCellClick(1, kIncome);
        QVERIFY(tab->Editor(kIncome)->isEnabled() && tab->Editor(kIncome)->isVisible());

        // Pending lines guard another project and another tab.
        box.clear();
        box.answer(ui::Answer::No);
        for (int r = 1; r <= list.RecordCount(); ++r)
            if (list.RowFieldValue(r, QStringLiteral("BDCXMNM")).toString() == QLatin1String("PB"))
                form->dbgrdhbdcxmCellClick(r - 1);
        QCOMPARE(box.texts(), QStringList{QStringLiteral("数据已经被修改,是否放弃修改！")});
        // Answering No must undo the whole step: the old project stays current and its pending
        // line is kept.
        QCOMPARE(form->CurrentProjectKey(), QStringLiteral("PA"));
        QCOMPARE(lines.ChangeCount(), 1);
        box.answer(ui::Answer::No);
        tabs->setCurrentIndex(0);
        // The page change has already happened when the question comes, so the form has to switch
        // back to page 3.
        QCOMPARE(tabs->currentIndex(), 3);
        QCOMPARE(lines.ChangeCount(), 1);
        box.answer(ui::Answer::Yes);
        tabs->setCurrentIndex(0);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(lines.ChangeCount(), 0);
        QVERIFY(!add->isEnabled());

        form->close();
        // Delivers outstanding deferred deletions now, so that a form deleting itself on close is
        // gone before the next test creates its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Save refusals, in the real-estate ledger --------------------------------
    void saveRefusals()
    {
        ui::ScriptedMessages box;
        frmbdcxmtz = new Tfrmbdcxmtz;
        Tfrmbdcxmtz *form = frmbdcxmtz;
        form->show();
        TClientDataSet &list = form->Projects();
        for (int r = 1; r <= list.RecordCount(); ++r)
            if (list.RowFieldValue(r, QStringLiteral("BDCXMNM")).toString() == QLatin1String("PA"))
                form->dbgrdhbdcxmCellClick(r - 1);
        static_cast<QTabWidget *>(form->Control("pgc1"))->setCurrentIndex(3);
        auto *add = static_cast<QPushButton *>(form->Control("btnadd"));
        auto *save = static_cast<QPushButton *>(form->Control("btnsave"));
        TLevyTab *tab = form->Levy();
        TClientDataSet &lines = tab->Lines();
        add->click();
        add->click();

        // Both lines lack item and manner. With itemCheckedFirst the item is reported, and only
        // once although two lines lack it.
        save->click();
        QCOMPARE(box.texts(), QStringList{QStringLiteral("征收品目不允许为空！")});
        pick(tab, 0, QStringLiteral("101"), 0);
        pick(tab, 1, QStringLiteral("201"), 1);
        box.clear();
        save->click();
        QCOMPARE(box.texts(), QStringList{QStringLiteral("代扣代缴不允许为空！")});
        // Manner 0 counts as filled in; this line must pass the check that -1 fails.
        manner(tab, 0, QStringLiteral("0"));
        manner(tab, 1, QStringLiteral("1"));

        // No: nothing written, no success.
        box.clear();
        box.answer(ui::Answer::No);
        save->click();
        QCOMPARE(box.texts(), QStringList{QStringLiteral("是否保存数据到数据库！")});
        QCOMPARE(stored(QStringLiteral("PA")), 0);

        // The second line's key taken by another connection: none is written.
        const QString stamp = tab->LevyStamp();
        // Same CZRQ, CZYBM, SBH and XH as the second pending line, but under another project. The
        // first line could be written and only the second collides, so a count of 0 for PA proves
        // that the first was rolled back.
        db_->exec(QStringLiteral("insert into ZS_BDC_FXMNSMX (CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,ZZL,SL,"
                                 "YZSJ,JSBJ,BLBJ,CSBJ) values (%1,7,'%2',2,100,'OTHER',1,0,0,0,0,0,0,1,2)")
                      .arg(today_, stamp));
        box.clear();
        box.answer(ui::Answer::Yes);
        save->click();
        QCOMPARE(box.texts(), (QStringList{QStringLiteral("是否保存数据到数据库！"), QStringLiteral("保存数据出现错误！")}));
        QCOMPARE(stored(QStringLiteral("PA")), 0);
        // After a refusal both lines stay pending under their old stamp; that lets the same save
        // be repeated below.
        QCOMPARE(lines.ChangeCount(), 2);
        QCOMPARE(tab->LevyStamp(), stamp);

        // Freed, the retry writes both.
        db_->exec(QStringLiteral("delete from ZS_BDC_FXMNSMX where XMNM='OTHER'"));
        box.clear();
        box.answer(ui::Answer::Yes);
        save->click();
        QCOMPARE(box.texts(), (QStringList{QStringLiteral("是否保存数据到数据库！"), QStringLiteral("保存成功！")}));
        QCOMPARE(stored(QStringLiteral("PA")), 2);
        QCOMPARE(lines.ChangeCount(), 0);

        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Construction settings in a bare window --------------------------------
    void constructionLines()
    {
        ui::ScriptedMessages box;
        BareTab bare(LevyTabSettings::Construction());
        TLevyTab *tab = bare.tab;
        TClientDataSet &lines = tab->Lines();
        open(tab, true, QStringLiteral("J0"));
        QVERIFY(tab->btnaddClick());
        QVERIFY(tab->btnaddClick());
        // 200 and the FCLXBM of 0 come from the construction settings; the real-estate ledger
        // writes 100 and leaves FCLXBM null.
        QCOMPARE(field(lines, 0, "XMLB"), QStringLiteral("200"));
        QCOMPARE(field(lines, 0, "FCLXBM"), QStringLiteral("0"));
        QCOMPARE(field(lines, 1, "XH"), QStringLiteral("2"));
        // Here the manner is checked before the item.
        QCOMPARE(tab->SaveLevyLines(), LevySave::Invalid);
        QCOMPARE(box.texts(), QStringList{QStringLiteral("代扣代缴不允许为空！")});
        box.clear();

        // Amounts through the editors; a text that is no number changes nothing.
        edit(tab, 0, kIncome, "edtzssbje", QStringLiteral("333.33"));
        edit(tab, 0, kRate, "edtzssl", QStringLiteral("0.035"));
        edit(tab, 1, kIncome, "edtzssbje", QStringLiteral("1234.56"));
        edit(tab, 1, kRate, "edtzssl", QStringLiteral("0.03"));
        // 333.33 × 0.035 = 11.66655, rounded to 11.67; 1234.56 × 0.03 = 37.0368, rounded to 37.04.
        QCOMPARE(field(lines, 0, "YZSJ"), QStringLiteral("11.67"));
        QCOMPARE(field(lines, 1, "YZSJ"), QStringLiteral("37.04"));
        edit(tab, 1, kIncome, "edtzssbje", QStringLiteral("12x"));
        QCOMPARE(box.shown().size(), 1);
        QCOMPARE(field(lines, 1, "YSSR"), QStringLiteral("1234.56"));
        edit(tab, 1, kIncome, "edtzssbje", QStringLiteral("0.125"));
        QCOMPARE(field(lines, 1, "YSSR"), QStringLiteral("0.13"));
        // The tax follows the rounded income: 0.13 × 0.03 = 0.0039, which is 0.00 in cents.
        QCOMPARE(field(lines, 1, "YZSJ"), QStringLiteral("0.00"));
        // Puts the former income back for the footer: 333.33 + 1234.56 = 1567.89, and 11.67 +
        // 37.04 = 48.71 as the sum of the rounded taxes.
        edit(tab, 1, kIncome, "edtzssbje", QStringLiteral("1234.56"));
        QCOMPARE(tab->FooterText(kIncome), QStringLiteral("1567.89"));
        QCOMPARE(tab->FooterText(kTaxDue), QStringLiteral("48.71"));
        QCOMPARE(tab->FooterText(kDate), QStringLiteral("合计(元):"));

        // The pick: no kind chosen while the kind editor shows.
        box.clear();
        tab->dbgrdhzsqkCellClick(0, kKind);
        static_cast<QComboBox *>(tab->Control("cbbzssz"))->setCurrentIndex(-1);
        tab->dbgrdhzsqkCellClick(0, kItem);
        static_cast<QPushButton *>(tab->Control("btn6"))->click();
        QCOMPARE(box.texts(), QStringList{QStringLiteral("请先选择税种！")});
        // A line with income follows the picked rate; one without does not.
        QCOMPARE(pick(tab, 0, QStringLiteral("201"), 1), QStringList{QStringLiteral("201")});
        QCOMPARE(field(lines, 0, "SL"), QStringLiteral("0.02"));
        // 333.33 × 0.02 = 6.6666, rounded to 6.67.
        QCOMPARE(field(lines, 0, "YZSJ"), QStringLiteral("6.67"));
        QVERIFY(tab->btnaddClick());
        pick(tab, 2, QStringLiteral("101"), 0);
        QCOMPARE(field(lines, 2, "SL"), QStringLiteral("0.03"));
        // "0" and not "0.00": the value the line was created with, which shows that the pick did
        // not recompute it.
        QCOMPARE(field(lines, 2, "YZSJ"), QStringLiteral("0"));


        // 查询 drops pending lines without a question; the date range narrows.
        box.clear();
        tab->QueryClick();
        QVERIFY(box.shown().isEmpty());
        QCOMPARE(lines.RecordCount(), 0);
        // Incomes of 1, 2 and 4 give each choice of lines its own sum, so the footer tells which
        // ones were found.
        db_->exec(QStringLiteral("insert into ZS_BDC_FXMNSMX (CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,FCLXBM,YSSR,ZZL,SL,"
                                 "YZSJ,JSBJ,BLBJ,CSBJ) values (20260105,7,'s',1,200,'J0',101,0,0,1,0,0,0,0,0,0),"
                                 "(20260110,7,'s',2,200,'J0',201,0,0,2,0,0,0,0,0,0),"
                                 "(20260120,7,'s',3,200,'J0',101,0,0,4,0,0,0,0,0,0)"));
        auto *chk2 = static_cast<QCheckBox *>(tab->Control("chk2"));
        chk2->click();
        // isVisibleTo asks about the panel inside the tab and does not depend on whether the
        // window is on screen.
        QVERIFY(tab->Control("dtpks")->isVisibleTo(tab));
        static_cast<QDateEdit *>(tab->Control("dtpks"))->setDate(QDate(2026, 1, 5));
        static_cast<QDateEdit *>(tab->Control("dtpjs"))->setDate(QDate(2026, 1, 10));
        static_cast<QPushButton *>(tab->Control("btn13"))->click();
        QCOMPARE(lines.RecordCount(), 2);
        // 1 + 2: both ends of the range, 5 and 10 January, belong to it, and the line of 20
        // January is left out.
        QCOMPARE(tab->FooterText(kIncome), QStringLiteral("3.00"));
        auto *kinds = static_cast<QComboBox *>(tab->Control("cbbsz_cx"));
        kinds->setCurrentIndex(kinds->findText(QStringLiteral("土地增值税")));
        // The date range still applies. Together with the kind it leaves only the line of 10
        // January with item 201.
        tab->QueryClick();
        QCOMPARE(lines.RecordCount(), 1);
        // These rows were stored with BLBJ 0; lines added through the tab have 1 and read 补录.
        QCOMPARE(tab->CellText(0, kMark), QStringLiteral("正常"));
        QCOMPARE(tab->CellText(0, kKind), QStringLiteral("土地增值税"));
    }
};

QTEST_MAIN(TestLevyTab)
#include "tst_levytab.moc"
