/*
 * Makes a fresh unit database, issues receipts and vouchers through the real windows and reads the
 * printed PDFs back as text. The slots share that database and run in declaration order: the
 * receipt test stores the operator's style assignment, the voucher test expects it unchanged, and
 * the editor test points the same row at a style of its own. Message boxes are answered from a
 * script that a slot fills before its clicks. The output path travels in an environment variable,
 * so printTo has to run before the click that prints.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "datadictionary.h"
#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "pdftext.h"
#include "qbcanvas.h"
#include "qbprinter.h"
#include "printitems.h"
#include "receiptissue.h"
#include "receiptprint.h"
#include "receiptsforms.h"
#include "testdatabase.h"
#include "tfrmpjxx.h"
#include "tfrmpzedit.h"
#include "tfrmsetstyle.h"
#include "tfrmspkj_spkjke.h"
#include "ui_tfrmspkj_spkjke.h"
#include "unitdatabase.h"
#include "waitformodal.h"

// A unit as the creation routine makes it prints tax receipts and payment
// vouchers with the styles it ships: every blank filled, read back from the PDF.
namespace {

// Equals the QYNM of 甲建筑 in the rows initTestCase inserts; the name, address and NSR4 expected on
// paper come from that row.
const QString kPayer = QStringLiteral("10000000000000004");

// Builds a line of the two tax kinds that initTestCase inserts, at the 5% rate. The tax due is
// worked out here and not by the model: "1000" gives 50.00 and "50" gives 2.50.
TaxLine line(const char *amount)
{
    TaxLine l;
    l.XH = l.ZSXH = QStringLiteral("1");
    l.SZBM = QStringLiteral("10000");
    l.SZMC = QStringLiteral("营业税");
    l.SMBM = QStringLiteral("10101");
    l.SMMC = QStringLiteral("建筑业");
    l.YSJCBM = QStringLiteral("11");
    l.YSSR = Money::parse(QLatin1String(amount));
    l.SL = Rate::parse(QStringLiteral("0.05"));
    // Dereferences the optional YSSR, so it has to stay below the assignment that fills it.
    l.YZSJ = l.YSSR->times(l.SL);
    return l;
}

// Finds the window through the opener registry, so RegisterReceiptsFormOpeners must have run
// first. The lines go straight into the model instead of being typed into the grid, and ShowLines
// then brings the grid in step. The caller ends the window with closeWindow.
TfrmSPKJ_SPKJke *preparedWindow(const QList<TaxLine> &lines)
{
    // A global, set before the opener creates the window so that its construction already finds
    // the mode.
    ReceiptFormMode = 1;
    const FormOpener *opener = FindFormOpener(QStringLiteral("TfrmSPKJ_SPKJke"));
    auto *form = qobject_cast<TfrmSPKJ_SPKJke *>(opener->create(nullptr));
    form->PayerChosen(kPayer);
    form->Lines.lines() = lines;
    form->ShowLines();
    form->ui->dtpSKSSSQ_Begin->setDate(QDate(2024, 3, 1));
    form->ui->dtpSKSSSQ_End->setDate(QDate(2024, 3, 31));
    return form;
}

// A slot does not return to the event loop between its steps, so deletions that closing has posted
// are delivered by hand here. Read everything needed from the form before this call and treat the
// pointer as dead afterwards.
void closeWindow(TfrmSPKJ_SPKJke *form)
{
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Once the style dialog waits: picks the style of that name and saves.
void pickStyle(const QString &name);

// When the program asks to assign a style, the dialog that follows gets that pick.
void pickStyleWhenAsked(ui::ScriptedMessages &boxes, const QString &name)
{
    // The name is captured by value because the handler runs after this function has returned.
    // Messages with another text pass through without queuing a pick.
    boxes.onShow([name](const ui::Message &m) {
        if (m.text.startsWith(QStringLiteral("没有关联的打印样式")))
            pickStyle(name);
    });
}

// Must be called before the dialog opens. A modal dialog blocks the code that opened it, so the
// pick waits on a zero timer, which fires inside the dialog's own event loop.
void pickStyle(const QString &name)
{
    QTimer::singleShot(0, [name] {
        auto *dialog = qobject_cast<TfrmPZEdit *>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda: the test is marked failed, but the slot itself
        // runs on.
        QVERIFY(dialog);
        // findText gives -1 for a name that is not in the list, which would leave the box with no
        // selection when the save is clicked.
        dialog->cbDYYS->setCurrentIndex(dialog->cbDYYS->findText(name));
        QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
    });
}

}  // namespace

class TestShippedStyles : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Declared ahead of dm_, so destruction runs the other way round: the data module goes before
    // the database it works on. cleanupTestCase keeps the same order.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    // Stays empty until initTestCase is past its database check; cleanupTestCase takes that as the
    // sign that there is no unit to drop.
    QString unit_;

    // Gives the first field of the first row. A query without rows gives a null string, which
    // QCOMPARE treats as equal to an empty one, so a missing row and an empty field look alike.
    QString value(const QString &sql)
    {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? QString() : q.Fields(0).AsString();
    }
    // group_concat puts all of the operator's rows in one string, so a second assignment would
    // show as an extra code after a comma instead of going unnoticed.
    QString assignment() { return value(QStringLiteral("select group_concat(DYSYBM) from BM_CZYDYGSDYB where CZYBM = 7")); }
    // The variable keeps its value until the next call. Each print uses a file name of its own, so
    // text left by an earlier print cannot satisfy a later check.
    QString printTo(const QString &name)
    {
        const QString pdf = dir_.filePath(name);
        qputenv("TAVIMO_PRINT_PDF", pdf.toUtf8());
        return pdf;
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(dir_.path());
        db_ = std::make_unique<TestDatabase>(false);
        TAVIMO_REQUIRE_DB(*db_);
        unit_ = db_->name() + QStringLiteral("_unit");
        QString error;
        QVERIFY2(CreateUnitDatabase(db_->admin(), unit_, QString(), error), qPrintable(error));
        // Fills the connection globals, DbName among them, so the unit's name has to be put in
        // after this call and before the data module connects.
        db_->exportToProgram(DbHost, DbPort, DbName);
        DbName = unit_;
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterReceiptsFormOpeners();
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        // The values here are what the later checks look for. The receipt stock runs from 12345 to
        // 12400, which is 12400 - 12345 + 1 = 56 pieces, and its next number 12345 is the one the
        // first receipt prints.
        q.SetSQL(QStringLiteral(
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (2, 101, '完税证', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (2, 101, 5, '甲字', '', 1);"
            "insert into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (10000, '营业税', 0, 1, 1, 10000), "
            "(10101, '建筑业', 0.05, 1, 1, 10000);"
            "insert into BM_QYZCLX (ZCLXBM, ZCLX, QYBJ) values (110, '国有企业', 1);"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM) values "
            "('10000000000000004', 'NSR4', 'Q4', 'D4', '甲建筑', 110, '甲地址', 1, 4, 1),"
            "('10000000000000005', 'OWN5', 'Q5', 'D5', '本代征单位', 110, '本单位地址', 1, 5, 1);"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
            "(2, 101, 5, 12345, 7, 12345, 56, 12400, 1);"));
        q.ExecSQL();
        // Has to match KPYBM in the stock row above and the CZYBM = 7 used by assignment() and the
        // editor test.
        OperatorId = QStringLiteral("7");
        OperatorName = QStringLiteral("张三");
    }
    void cleanupTestCase()
    {
        // The data module goes first, so its connections are no longer held when the unit is
        // dropped.
        dm_.reset();
        // Setup may have stopped early, so both the database object and the unit's name are
        // checked before the drop.
        if (db_ && !unit_.isEmpty())
            db_->admin().ExecuteDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + TMySQLServer::QuoteIdentifier(unit_));
    }

    // The four styles come with the unit, each on its paper's size.
    void unitHasTheStyles()
    {
        QCOMPARE(value(QStringLiteral("select group_concat(concat(DYSYBM, ':', DYSY, ':', QYBJ) order by DYSYBM) from BM_DYSY")),
                 QStringLiteral("1111:税票:1,1113:不动产发票:1,1114:建筑业发票:1,1118:缴款单:1"));
        // The rows hold the style files as the upgrade stores 1113: lines joined.
        for (const char *code : {"1111", "1113", "1114", "1118"}) {
            QFile f(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/core/sql/printstyle%1.xml").arg(QLatin1String(code)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Repeats the stored form: each line is trimmed and joined with nothing between, so "
            // <a>" above "  <b>" becomes "<a><b>". A style file must therefore not rely on a line
            // break to separate two words.
            QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (QString &l : lines)
                l = l.trimmed();
            QCOMPARE(value(QStringLiteral("select DYSYNR from BM_DYSY where DYSYBM = ") + QLatin1String(code)), lines.join(QString()));
        }
        // Every key of a full receipt has its blank on the receipt and the voucher paper.
        ReceiptPaper paper;
        // Fills the paper to its line limit, so the item list also holds the keys of the last row.
        for (int i = 0; i < ReceiptLineCount; ++i)
            paper.lines << line("1");
        for (const char *code : {"1111", "1118"}) {
            QBPrinterControl control;
            control.SetPaperText(value(QStringLiteral("select DYSYNR from BM_DYSY where DYSYBM = ") + QLatin1String(code)));
            // Only the first sheet of a style is searched, so a blank placed on a further sheet
            // would count as missing.
            const QBObjectList objects = control.PaperList().Item(0)->Objects();
            for (const QString &item : BuildReceiptItemList(paper, QStringLiteral("2026    12    17")))
                QVERIFY2(!objects.ItemByName(PrintItemKey(item).trimmed()).isNull(), qPrintable(item));
        }
    }

    // The unit ships its write-off kinds: a write-off is booked on the
    // warehouse screen with a kind picked from its list.
    void writeOffWithTheShippedKinds()
    {
        // Stock of exactly 100 pieces, numbers 1 to 100, so that writing off the whole lot leaves
        // no stock row behind.
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        q.SetSQL(QStringLiteral("insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) "
                                "values (10, 1, 2, 101, 5, 1, 100, 100, 7, 1)"));
        q.ExecSQL();
        ui::ScriptedMessages boxes;
        // Also a global that has to be set before the opener creates the form.
        FormStockOpKind = 21;
        QWidget *form = FindFormOpener(QStringLiteral("TfrmPJHX"))->create(nullptr);
        QVERIFY(form);
        form->show();
        auto *kinds = form->findChild<QComboBox *>(QStringLiteral("cmbHXLX"));
        QStringList offered;
        for (int i = 0; i < kinds->count(); ++i)
            offered << kinds->itemText(i);
        QCOMPARE(offered, (QStringList{"已用缴销", "作废缴销", "损毁缴销", "丢失缴销", "停用缴销"}));
        // picked from the list as a user picks it
        QTest::mouseClick(kinds, Qt::LeftButton);
        QAbstractItemView *list = kinds->view();
        QTRY_VERIFY(list->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 100);  // the list takes no release at once
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
        QCOMPARE(kinds->currentText(), QStringLiteral("损毁缴销"));
        // Registered before the click on btnKC, because that click does not return until the stock
        // dialog has closed.
        WhenModal([] { return FrmPJXX; }, [] {
            auto *stock = FrmPJXX->findChild<QTableWidget *>(QStringLiteral("grdKC"));
            QTest::mouseClick(stock->viewport(), Qt::LeftButton, {}, stock->visualItemRect(stock->item(0, 0)).center());
            QTest::mouseClick(FrmPJXX->findChild<QWidget *>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("btnKC")), Qt::LeftButton);
        QCOMPARE(form->findChild<QTableWidget *>(QStringLiteral("grdPJ"))->rowCount(), 1);
        QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("btnOK")), Qt::LeftButton);
        QVERIFY2(boxes.texts().contains(QStringLiteral("票据核销成功！")), qPrintable(boxes.texts().join(u'|')));
        // The middle figure is the kind: the entry at list index 2, 损毁缴销, is stored as 3. The last
        // is the full lot of 100.
        QCOMPARE(value(QStringLiteral("select concat(CZLX, ':', HXLX, ':', PJSL) from BDC_PJZJMXB")), QStringLiteral("2:3:100"));
        QCOMPARE(value(QStringLiteral("select count(*) from BDC_PJJC")), QStringLiteral("0"));
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // No assignment yet: the operator assigns the shipped receipt style when
    // asked, and the receipt prints with every blank filled.
    void receiptPrintsEveryField()
    {
        // The answers are queued in the order the boxes appear, so a new box in the printing path
        // needs its answer at the right place here.
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);   // print
        boxes.answer(ui::Answer::Yes);  // assign a style now
        boxes.answer(ui::Answer::Yes);  // save it
        pickStyleWhenAsked(boxes, QStringLiteral("税票"));
        const QString pdf = printTo(QStringLiteral("receipt.pdf"));
        TfrmSPKJ_SPKJke *form = preparedWindow({line("1000"), line("50")});
        form->ui->btnOK->click();
        // Beyond this check, the stored row is what the voucher and editor tests build on.
        QCOMPARE(assignment(), QStringLiteral("1111"));
        const QString text = PdfText(pdf);
        // The issue date is not fixed by the test, so the year is taken from the window, while the
        // form still exists.
        const QString year = form->ui->edt_Date->text().left(4);
        // The amounts follow from the two lines: 1000 x 0.05 + 50 x 0.05 = 52.50, in figures and
        // in words. The receipt number 12345 prints padded to ten digits.
        for (const QString &s : {QStringLiteral("0000012345"), QStringLiteral("甲建筑"), QStringLiteral("甲地址"),
                                 QStringLiteral("NSR4"), QStringLiteral("1,000.00"), QStringLiteral("52.50"),
                                 QStringLiteral("伍拾贰圆伍角"), QStringLiteral("20240301-20240331"), QStringLiteral("建筑业"),
                                 QStringLiteral("本代征单位"), QStringLiteral("本单位地址"), QStringLiteral("张三"), year})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in\n") + text));
        // Sample texts of the blanks do not print.
        QVERIFY2(!text.contains(QStringLiteral("纳税人名称")), qPrintable(text));
        closeWindow(form);
    }

    // A voucher prints with the shipped voucher style; its lines take no edit
    // once printed. Without that style the question is asked, and the style
    // chosen prints this voucher but leaves the receipt assignment alone.
    void voucherPrintsAndKeepsTheReceiptAssignment()
    {
        // Just one answer is queued: the style 1118 is still present, so no question about
        // assigning a style is expected.
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Ok);
        const QString pdf = printTo(QStringLiteral("voucher.pdf"));
        TfrmSPKJ_SPKJke *form = preparedWindow({line("200")});
        form->ui->btn_jkddy->click();
        const QString voucher = form->ui->edt_jkd->text();
        QVERIFY(!voucher.isEmpty());
        const QString text = PdfText(pdf);
        // A base of 200 at 5% gives the 10.00, which must also appear in words.
        for (const QString &s : {voucher, QStringLiteral("甲建筑"), QStringLiteral("200.00"), QStringLiteral("10.00"),
                                 QStringLiteral("壹拾圆整"), QStringLiteral("20240301-20240331")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in\n") + text));

        // The printed voucher's grid refuses a typed amount.
        QTableWidget *grid = form->ui->dgeWare;
        const int amountColumn = 3;
        // A cell that was never filled has no item, hence the null check here and in the
        // comparison after typing.
        const QString before = grid->item(0, amountColumn) ? grid->item(0, amountColumn)->text() : QString();
        grid->setCurrentCell(0, amountColumn);
        QTest::keyClicks(grid->viewport(), QStringLiteral("999"));
        QTest::keyClick(grid->viewport(), Qt::Key_Return);
        QVERIFY(!grid->isEnabled());
        QCOMPARE(grid->item(0, amountColumn) ? grid->item(0, amountColumn)->text() : QString(), before);
        closeWindow(form);

        // Moving the style to code 9118 makes the lookup by 1118 fail, while the style stays in
        // the dialog's list under its name.
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        q.SetSQL(QStringLiteral("update BM_DYSY set DYSYBM = 9118 where DYSYBM = 1118"));
        q.ExecSQL();
        boxes.clear();
        boxes.answer(ui::Answer::Ok);   // print
        boxes.answer(ui::Answer::Yes);  // assign a style now
        boxes.answer(ui::Answer::Yes);  // "save"
        pickStyleWhenAsked(boxes, QStringLiteral("缴款单"));
        const QString second = printTo(QStringLiteral("voucher2.pdf"));
        form = preparedWindow({line("300")});
        form->ui->btn_jkddy->click();
        QVERIFY2(boxes.texts().contains(QStringLiteral("没有关联的打印样式,是否现在关联打印样式?")),
                 qPrintable(boxes.texts().join(u'|')));
        // 300 x 0.05 = 15.00 shows that the style picked by hand did print this voucher.
        QVERIFY(PdfText(second).contains(QStringLiteral("15.00")));
        QCOMPARE(assignment(), QStringLiteral("1111"));
        closeWindow(form);
        // Restores the code, since the database is shared with the other slots.
        q.SetSQL(QStringLiteral("update BM_DYSY set DYSYBM = 1118 where DYSYBM = 9118"));
        q.ExecSQL();
    }

    // A style laid out in the editor: a text box placed with the mouse, named
    // NSRMC, given a font, size and centring, saved; a receipt printed with it
    // shows the payer's name in that box.
    void editorMadeStylePrints()
    {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        // The update only redirects an existing assignment row, the one receiptPrintsEveryField
        // saved; run alone, this slot would change no row here.
        q.SetSQL(QStringLiteral("insert into BM_DYSY (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) values (9500, '自制税票', '', '', 1);"
                                "update BM_CZYDYGSDYB set DYSYBM = 9500 where CZYBM = 7"));
        q.ExecSQL();
        ui::ScriptedMessages boxes;
        TfrmSetStyle editor;
        editor.setProperty("StyleText", OpenPrintStyleRow(DM->mysqlqryh1, QStringLiteral("9500")));
        editor.show();
        QBPrinterControl *control = editor.QBPrinter1;
        QCOMPARE(control->PaperList().Count(), 1);
        QBCanvas *canvas = control->canvas();
        control->InsertObject(3);  // "文本框"
        // 1 inch right and 2 inches down from the sheet's corner.
        const double perInch = canvas->logicalDpiX() * canvas->zoom() / 100.0;
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(12 + int(perInch), 12 + int(2 * perInch)));
        // The commands below act on the selected object, so the new box has to be selected first.
        QVERIFY(canvas->selected());
        control->ExecuteCommand(kObjectNameCommand, QStringLiteral("NSRMC"));
        control->ExecuteCommand(1, QStringLiteral("SimSun"));
        control->ExecuteCommand(2, 14);
        control->ExecuteCommand(8);
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        // A second control loads the text from the database, so the checks see what was saved and
        // not what the editor still holds in memory.
        QBPrinterControl check;
        check.SetPaperText(value(QStringLiteral("select DYSYNR from BM_DYSY where DYSYBM = 9500")));
        const QBTextObject o = check.PaperList().Item(0)->Objects().ItemByName(QStringLiteral("NSRMC"));
        QVERIFY(!o.isNull());
        QCOMPARE(o.element()->attribute(QStringLiteral("FontName")), QStringLiteral("SimSun"));
        QCOMPARE(o.element()->attribute(QStringLiteral("FontSize")), QStringLiteral("14"));
        QCOMPARE(o.Align(), kAlignCenter | kAlignMiddle);
        // Positions are in twips, 1440 to the inch, so the box belongs at 1440 and 2880. The 30
        // twips of slack, two pixels at 96 dpi, absorb the rounding of the click to whole pixels.
        QVERIFY(qAbs(o.Left() - 1440) <= 30 && qAbs(o.Top() - 2880) <= 30);
        editor.close();

        // Only the print question is answered, because the operator's assignment already points at
        // style 9500.
        boxes.answer(ui::Answer::Ok);
        const QString pdf = printTo(QStringLiteral("edited.pdf"));
        TfrmSPKJ_SPKJke *form = preparedWindow({line("100")});
        form->ui->btnOK->click();
        closeWindow(form);
        // The payer's name sits inside the box: PDF points are twips / 20.
        QProcess bbox;
        // Needs the pdftotext program on the path. With -bbox it writes each word with its
        // coordinates, and "-" sends the result to standard output.
        bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(bbox.waitForFinished(30000));
        const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
        // Captures only the left and top edges, and matches only if the name stands as one whole
        // word.
        const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                                                     "yMax=\"[0-9.]+\">甲建筑<"));
        const QRegularExpressionMatch m = word.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(html));
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
        // A left edge of 1440 twips becomes 72 points, one inch. Only the start of the name is
        // checked against the box, not its right end.
        QVERIFY2(x >= o.Left() / 20.0 && x <= (o.Left() + o.Width()) / 20.0, qPrintable(html));
        // The top may lie up to 5 points above the box, since a word's reported height can reach
        // above its visible glyphs.
        QVERIFY2(y >= o.Top() / 20.0 - 5 && y <= (o.Top() + o.Height()) / 20.0, qPrintable(html));
    }
};

int main(int argc, char *argv[])
{
    // The slots open widgets, so the full QApplication has to exist before any of them runs.
    QApplication app(argc, argv);
    TestShippedStyles t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shippedstyles.moc"
