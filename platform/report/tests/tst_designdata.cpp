/*
 * Drives the report designer control with simulated mouse and key events, then checks the design
 * XML it produces and the text, geometry and pixels of the PDFs printed from it. A test database,
 * a registry entry and a password source are set up once in initTestCase, and the tests that read
 * data depend on them. The free helpers turn twips into clicks and work modal dialogs through
 * scripts. Two print paths close the loop: printAsDesigner hands the live design to an engine,
 * while printAsProgram opens a saved file, so a design must be saved before the second can see its
 * changes. Files go to one temporary directory shared by the tests.
 */
#include <csignal>

#include <sys/resource.h>

#include <QtTest>

#include <QComboBox>
#include <QDirIterator>
#include <QProcess>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "messages.h"
#include "pdftext.h"
#include "qbcanvas.h"
#include "qbdatapanel.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "registry.h"
#include "reportfixture.h"
#include "testdatabase.h"
#include "waitformodal.h"

#include <zint.h>

namespace {

// Types text into a widget the way a keyboard does, Chinese included.
void type(QWidget *w, const QString &text)
{
    // The character travels as the text of the event with no key code, so it need not exist on any
    // keyboard layout. A character outside the basic plane would arrive as two separate halves.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces the text of an edit (a line edit, spin box or editable combo).
void retype(QWidget *w, const QString &text)
{
    // Ctrl+A followed by Delete empties the edit first, so the new text does not mix with a
    // default value. An empty text therefore just clears the edit.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    type(w, text);
}

// Finds a descendant by object name and by class, so a right name with the wrong T gives null as
// well. Callers use the result unchecked; the warning tells which name was at fault before that
// happens.
template <class T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// The rectangle of a tab is in the tab bar's own coordinates, so the click has to go to the bar
// and not to the tab widget.
void clickTab(QTabWidget *tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

// Item rectangles are relative to the viewport, which is also the widget that takes the list's
// mouse events. The row must exist and be scrolled into view.
void clickRow(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Home goes to row 0 and each Down moves one row on, so row 2 is Home and two Downs. This suits a
// combo that is not editable; in an editable one Home moves the text cursor instead.
void pickComboRow(QComboBox *combo, int row)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// Does not check that the dialog closed: a dialog may refuse its input and stay open, which some
// scripts rely on and workDialog tests at the end.
void clickOk(QWidget *dialog)
{
    QTest::mouseClick(child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
}

// Does what opens a modal dialog and works the dialog through script; a
// script that leaves it open fails the test and closes it.
void workDialog(std::function<void()> open, std::function<void(QWidget *)> script)
{
    // Set by the script's wrapper, so that an open() which brings up no dialog is told apart from
    // one whose dialog was worked.
    bool ran = false;
    // The wait is arranged before open() is called, because a modal dialog runs its own event loop
    // and open() does not return until the dialog has closed.
    WhenModal([] { return QApplication::activeModalWidget(); }, [&ran, script] {
        ran = true;
        QWidget *dialog = QApplication::activeModalWidget();
        script(dialog);
        // A failed QVERIFY or QCOMPARE inside a script returns from that lambda alone and so
        // leaves the dialog open. Rejecting it here lets open() return instead of blocking the
        // run. The cast requires that the modal widget is a QDialog.
        if (dialog->isVisible()) {
            QTest::qFail("the dialog stayed open", __FILE__, __LINE__);
            static_cast<QDialog *>(dialog)->reject();
        }
    });
    open();
    // Returns from this helper only; the calling test goes on to its next statement with the
    // failure already recorded.
    QVERIFY(ran);
}

// Presses a button of the control's tool bar and works the dialog it opens.
void pressTool(QBRDesignerControl &designer, const char *name, std::function<void(QWidget *)> script)
{
    // Looks for the QToolButton that carries the action's name, not for the action, since a real
    // click needs a widget.
    QWidget *button = designer.findChild<QToolButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    workDialog([button] { QTest::mouseClick(button, Qt::LeftButton); }, script);
}

// A click on the design sheet at a point in twips from the sheet's top left.
void clickSheet(QBRDesignerControl &designer, double x, double y)
{
    // There are 1440 twips to an inch and the sheet starts 12 pixels inside the canvas. At 96 dpi
    // the scale is 1/15, so the point 6000, 100 becomes pixel 412, 18.
    QBCanvas *canvas = designer.canvas();
    const double s = canvas->logicalDpiX() / 1440.0;
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(int(12 + x * s), int(12 + y * s)));
}

// Adds a text object in the band that starts at bandTop and binds it.
void addBoundObject(QBRDesignerControl &designer, double left, double bandTop, int kind, const QString &name,
                    const QString &format, const QString &text = QString())
{
    // The click lands 20 twips right of and 40 below the wanted corner, which keeps it inside the
    // band and off its border. The new object is then the selected one, and the binding dialog
    // works on the selection, so the two steps cannot be swapped.
    designer.SelectTool(3);
    clickSheet(designer, left + 20, bandTop + 40);
    QVERIFY(designer.canvas()->selected());
    pressTool(designer, "actBinding", [&](QWidget *d) {
        // The kinds used here are 0 for fixed text, 1 for a field, 2 for a parameter and 3 for a
        // sum. Kind 0 reads the text argument and ignores name; the others do the reverse.
        pickComboRow(child<QComboBox>(d, "bindingKind"), kind);
        if (kind == 0)
            retype(child<QLineEdit>(d, "bindingText"), text);
        else
            retype(child<QComboBox>(d, "bindingName"), name);
        // An empty format leaves the dialog's format box untouched instead of clearing it.
        if (!format.isEmpty())
            retype(child<QComboBox>(d, "bindingFormat"), format);
        clickOk(d);
    });
}

// The order by clause fixes the order of the rows, and :DQ is filled from the report parameter of
// that name. The text is plain ASCII, so QTest::keyClicks can type it.
const QString kSql = QStringLiteral("select QYMC, JE, SE from RPT_SALES where DQ = :DQ order by JE");

// Double-clicks an object of the design sheet (its centre) and works the
// property dialog that opens.
void editProperties(QBRDesignerControl &designer, const std::shared_ptr<XmlElement> &object,
                    std::function<void(QWidget *)> script)
{
    // Objects store their position relative to their band, so the tops of the bands above have to
    // be added up first.
    QBCanvas *canvas = designer.canvas();
    const double s = canvas->logicalDpiX() / 1440.0;
    double bandTop = 0;
    // Bands stack from the top and each counts for at least 300 twips, so one with Height 100
    // still moves the next down by 300. The object is matched by pointer, not by name: it must be
    // an element of the live design, as the canvas selection returns it.
    for (const auto &band : designer.design()->child(QStringLiteral("Bands"))->childrenNamed(QStringLiteral("Band"))) {
        if (band->children.contains(object))
            break;
        bandTop += qMax(300, band->intAttribute(QStringLiteral("Height")));
    }
    // Left 100 and Width 2000 put the centre at 1100 twips; at 96 dpi that is 12 + 73.3, or pixel
    // 85 after truncation.
    const QPoint centre(int(12 + (object->intAttribute(QStringLiteral("Left")) + object->intAttribute(QStringLiteral("Width")) / 2) * s),
                        int(12 + (bandTop + object->intAttribute(QStringLiteral("Top")) + object->intAttribute(QStringLiteral("Height")) / 2) * s));
    workDialog([canvas, centre] { QTest::mouseDClick(canvas, Qt::LeftButton, {}, centre); }, script);
}

// Picks the row of a list by a click and turns its check box with the space bar.
void checkRow(QListWidget *list, const QString &text)
{
    // Stopping on an empty result keeps first() from being called on an empty list.
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    // The click makes the row current, and the space bar then toggles it, so calling this twice
    // for a row restores its old state.
    clickRow(list, list->row(found.first()));
    QTest::keyClick(list, Qt::Key_Space);
}

QStringList comboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace

// QtTest runs initTestCase before the other slots and feeds a slot from the one of the same name
// ending in _data. The tests share the directory and the database but none needs another test to
// have run, as each writes the files it reads.
class TestDesignData : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Null until initTestCase creates it; connectDesigner and the tests that build a data source
    // themselves dereference it without a check.
    std::unique_ptr<TestDatabase> db_;

    QString path(const QString &name) const { return dir_.filePath(name); }

    // The designer's connection to the test database, as a project's data
    // source of the server kind hands it over.
    void connectDesigner(QBRDesignerControl &designer) const
    {
        // The same server is given twice: as the connection of the design itself and as a named
        // entry in the project's list of data sources, which the dataset dialog offers for choice.
        QBDesignerConnection *c = designer.DataConnection();
        c->SetConnectionType(2);
        c->SetServer(QStringLiteral("%1:%2").arg(TestDatabase::host()).arg(TestDatabase::port()));
        c->SetDatabase(db_->name());
        c->SetUser(QStringLiteral("root"));
        c->SetPassword(TestDatabase::password());
        // Filled by position: the name comes first, then the type 2, and the server, database,
        // user and password close the list. The empty strings hold the places of fields that are
        // not used here.
        QBDesignerConnection::Source local{QStringLiteral("本地库"), QString(), 2,
                                           QString(), c->Server(), db_->name(), QStringLiteral("root"),
                                           TestDatabase::password()};
        c->SetDataSources(QBDesignerConnection::JoinDataSources({local}));
    }

    // The main program's viewer: the engine opens the file and reads the
    // program's data source; the viewer prints the report to a PDF.
    QString printAsProgram(const QString &design, const QString &pdf, const QString &dq)
    {
        // Declared first so that messages raised while opening or printing are collected in it.
        // One message is enough to make the result empty, which callers treat as a failed print.
        ui::ScriptedMessages boxes;
        QBReportEngine engine;
        QBPrinterControl viewer;
        if (!engine.Open(design))
            return QString();
        // The string names a data source but no server, user or password. The name matches the
        // registry key written in initTestCase, and the password comes from the source installed
        // there.
        engine.DataConnection().ConnectionString =
            QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=tavimo_designdata");
        // Set before Report() is asked for, so the query runs with this value and not with the
        // default stored in the design.
        engine.SetParameter(QStringLiteral("DQ"), dq);
        // Cleared first so that Item(0) below is certain to be the paper just added.
        viewer.PaperList().RemoveAll();
        viewer.AddPaper(QStringLiteral("Demo"));
        viewer.PaperList().Item(0)->SetReport(engine.Report());
        viewer.SetPaper(viewer.PaperList().Item(0));
        // The output file is a setting outside the viewer, so it is put back to empty right after
        // the print and does not carry over to a later one.
        reportoutput::setPdfFile(pdf);
        viewer.PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        if (!boxes.texts().isEmpty())
            qWarning() << boxes.texts();
        return boxes.texts().isEmpty() ? pdf : QString();
    }

    // The designer's preview: its design and connection go into an engine
    // whose report the viewer prints.
    QString printAsDesigner(QBRDesignerControl &designer, const QString &pdf)
    {
        ui::ScriptedMessages boxes;
        // Declared before the viewer and therefore destroyed after it, because the paper is given
        // a plain pointer to this engine.
        QBReportEngine engine;
        // No parameter is set on this path, so the print shows what the design's own defaults
        // select.
        designer.ExportToEngine(&engine);
        QBPrinterControl viewer;
        viewer.AddPaper(QStringLiteral("demo"), false);
        QBPaperPtr paper = viewer.PaperList().Item(0);
        paper->SetEngineObject(&engine);
        paper->SetDataObject(engine.GetDataObject());
        viewer.SetPaper(paper);
        reportoutput::setPdfFile(pdf);
        viewer.PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(QString());
        if (!boxes.texts().isEmpty())
            qWarning() << boxes.texts();
        return boxes.texts().isEmpty() ? pdf : QString();
    }

private slots:
    void initTestCase()
    {
        // Has to be set before the registry is first used, which happens further down in this
        // function.
        qputenv("TAVIMO_REGISTRY_DIR", path(QStringLiteral("registry")).toUtf8());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exec(QStringLiteral("create table RPT_SALES (QYMC varchar(40), JE decimal(20,4), SE decimal(20,4), DQ varchar(4))"));
        // The region column splits the rows two to one, so a wrong or unused parameter shows up as
        // a wrong set of names. The SE values 37.035 and 70.335 end in an exact half cent to
        // exercise the rounding.
        db_->exec(QStringLiteral("insert into RPT_SALES values ('甲公司', 1234.5, 37.035, 'E'), "
                                 "('乙公司', 2344.5, 70.335, 'E'), ('丙公司', 99, 1, 'W')"));
        db_->exec(QString::fromUtf8(kReportFixture));
        // Describes the data source that printAsProgram names. OpenKey with true creates the key
        // when it does not exist. The password is left out of the entry and supplied through
        // setPasswordSource.
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKey(QStringLiteral("Software\\ODBC\\ODBC.INI\\tavimo_designdata"), true));
        reg.WriteString(QStringLiteral("SERVER"), TestDatabase::host());
        reg.WriteString(QStringLiteral("PORT"), QString::number(TestDatabase::port()));
        reg.WriteString(QStringLiteral("DATABASE"), db_->name());
        reg.WriteString(QStringLiteral("UID"), QStringLiteral("root"));
        reg.CloseKey();
        QBReportEngine::setPasswordSource([] { return TestDatabase::password(); });
    }

    // Values are strings so that halves such as .005 and 2.345, which have no exact binary form,
    // reach the formatter digit for digit.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("money") << "1234567.005" << "#,##0.00" << "1,234,567.01";
        QTest::newRow("half away from zero") << "-2.345" << "#,##0.00" << "-2.35";
        // Rounding 999.996 gives 1000.00: the carry adds a fourth integer digit, so the thousands
        // separator has to be placed after rounding, not before.
        QTest::newRow("carry into a new digit") << "999.996" << "#,##0.00" << "1,000.00";
        QTest::newRow("no decimals") << "1500.5" << "#,##0" << "1,501";
        // A # after the point shows a digit only when it is needed, so the stored zeros of 3.1000
        // disappear, while a 0 in the pattern forces a digit, as in the next row.
        QTest::newRow("optional decimals") << "3.1000" << "0.##" << "3.1";
        QTest::newRow("leading zero") << ".5" << "0.00" << "0.50";
        // The value rounds to zero, and a zero must not keep the minus sign.
        QTest::newRow("negative zero") << "-0.001" << "0.00" << "0.00";
        QTest::newRow("text around") << "12" << "¥#,##0.00元" << "¥12.00元";
        // Text that is not a number passes through unchanged, so a format set on a text column
        // does no harm. An empty format likewise returns the value as it came.
        QTest::newRow("no number") << "甲公司" << "#,##0.00" << "甲公司";
        QTest::newRow("no format") << "1234.5" << "" << "1234.5";
    }

    void numberFormats()
    {
        QFETCH(QString, value);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QCOMPARE(formatDecimalText(value, format), shown);
    }

    // A report made in the designer with the mouse and keyboard: a parameter,
    // a dataset on a chosen connection, a detail band with three bound fields
    // in a money format and a summary with a sum; saved, then printed by the
    // main program's viewer with its own data source.
    void reportMadeInTheDesigner()
    {
        QBRDesignerControl designer;
        designer.resize(1100, 900);
        designer.show();
        connectDesigner(designer);
        // Counts the change signals of the whole session and is checked against a lower bound once
        // all objects are placed.
        int changes = 0;
        connect(&designer, &QBRDesignerControl::OnDocumentChange, this, [&changes] { ++changes; });

        pressTool(designer, "actParameters", [](QWidget *d) {
            QTest::mouseClick(child<QPushButton>(d, "addParameter"), Qt::LeftButton);
            retype(child<QLineEdit>(d, "parameterName"), QStringLiteral("DQ"));
            retype(child<QLineEdit>(d, "parameterDefault"), QStringLiteral("W"));
            retype(child<QLineEdit>(d, "parameterLabel"), QStringLiteral("地区"));
            // A second one takes a fresh name; removed, it leaves the first.
            auto *list = child<QListWidget>(d, "parameterList");
            QTest::mouseClick(child<QPushButton>(d, "addParameter"), Qt::LeftButton);
            // The first parameter has been renamed to DQ by now, so P1 is free for the second.
            // Removing takes out the current row, which is the new one.
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->currentItem()->text(), QStringLiteral("P1"));
            QTest::mouseClick(child<QPushButton>(d, "removeParameter"), Qt::LeftButton);
            QCOMPARE(list->count(), 1);
            QCOMPARE(list->item(0)->text(), QStringLiteral("DQ"));
            clickOk(d);
        });
        pressTool(designer, "actDatasets", [](QWidget *d) {
            QTest::mouseClick(child<QPushButton>(d, "addDataset"), Qt::LeftButton);
            retype(child<QLineEdit>(d, "datasetName"), QStringLiteral("SALES"));
            pickComboRow(child<QComboBox>(d, "datasetSource"), 1);  // the project's "本地库"
            // Confirms that the row chosen by position really is the project's source, since the
            // design text is later compared with that name.
            QCOMPARE(child<QComboBox>(d, "datasetSource")->currentText(), QStringLiteral("本地库"));
            child<QPlainTextEdit>(d, "datasetSql")->setFocus();
            QTest::keyClicks(child<QPlainTextEdit>(d, "datasetSql"), kSql);
            auto *list = child<QListWidget>(d, "datasetList");
            QTest::mouseClick(child<QPushButton>(d, "addDataset"), Qt::LeftButton);
            QCOMPARE(list->currentItem()->text(), QStringLiteral("DS1"));
            QTest::mouseClick(child<QPushButton>(d, "removeDataset"), Qt::LeftButton);
            QCOMPARE(list->count(), 1);
            clickOk(d);
        });
        // A dataset without a statement is refused and the design keeps what it had.
        {
            // The dialog shows its refusal as a message box, which has to be collected here while
            // the property dialog is still open.
            ui::ScriptedMessages boxes;
            pressTool(designer, "actDatasets", [](QWidget *d) {
                QTest::mouseClick(child<QPushButton>(d, "addDataset"), Qt::LeftButton);
                clickOk(d);
                // Tests the refusal itself: OK must have left the dialog open. Cancel then drops
                // the unfinished dataset, and the search for DS1 in the design text below proves
                // that it left no trace.
                QVERIFY(d->isVisible());
                QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            });
            QCOMPARE(boxes.shown().size(), 1);
            QVERIFY(boxes.texts().first().contains(QStringLiteral("没有 SQL 语句")));
        }
        pressTool(designer, "actBands", [](QWidget *d) {
            // The bands are on the third tab. A new design has five of them, with the page header
            // at row 1 and the detail band at row 3. The detail band is edited before the header
            // is removed, because the removal moves it up to row 2.
            clickTab(child<QTabWidget>(d, "tabs"), 2);
            auto *list = child<QListWidget>(d, "bandList");
            QCOMPARE(list->count(), 5);
            clickRow(list, 3);
            QCOMPARE(child<QComboBox>(d, "bandKind")->currentText(), QStringLiteral("Detail"));
            retype(child<QSpinBox>(d, "bandHeight"), QStringLiteral("400"));
            retype(child<QComboBox>(d, "bandDataset"), QStringLiteral("SALES"));
            clickRow(list, 1);  // the page header is not needed
            QTest::mouseClick(child<QPushButton>(d, "removeBand"), Qt::LeftButton);
            clickOk(d);
        });
        // Taken before any object is placed, so these checks cover the dialogs alone. They compare
        // literal XML and therefore also fix the order in which attributes are written.
        const QString designed = designer.DesignText();
        QVERIFY2(designed.contains(QStringLiteral("<Parameter Name=\"DQ\" Label=\"地区\" Default=\"W\"/>")), qPrintable(designed));
        QVERIFY2(designed.contains(QStringLiteral("<Dataset Name=\"SALES\" Source=\"本地库\">") + kSql.toHtmlEscaped()), qPrintable(designed));
        QVERIFY2(designed.contains(QStringLiteral("<Band Kind=\"Detail\" Height=\"400\" Dataset=\"SALES\"")), qPrintable(designed));
        QVERIFY(!designed.contains(QStringLiteral("PageHeader")));
        QVERIFY(!designed.contains(QStringLiteral("Name=\"P1\"")) && !designed.contains(QStringLiteral("Name=\"DS1\"")));

        // Bands now: Title 0-800, ColumnHeader 800-1200, Detail 1200-1600, Summary 1600-2000.
        addBoundObject(designer, 0, 0, 0, QString(), QString(), QStringLiteral("地区销售清单"));
        // The three fields sit at 0, 1700 and 3400 twips in the detail band, and the parameter and
        // the two sums take the same columns in the summary band that starts at 1600.
        addBoundObject(designer, 0, 1200, 1, QStringLiteral("QYMC"), QString());
        addBoundObject(designer, 1700, 1200, 1, QStringLiteral("JE"), QStringLiteral("#,##0.00"));
        addBoundObject(designer, 3400, 1200, 1, QStringLiteral("SE"), QStringLiteral("#,##0.00"));
        addBoundObject(designer, 0, 1600, 2, QStringLiteral("DQ"), QString());
        addBoundObject(designer, 1700, 1600, 3, QStringLiteral("JE"), QStringLiteral("#,##0.00"));
        addBoundObject(designer, 3400, 1600, 3, QStringLiteral("SE"), QStringLiteral("#,##0.00"));
        // A box around the title and a line over the sums, from the toolbox.
        designer.SelectTool(4);
        clickSheet(designer, 6000, 100);
        designer.SelectTool(7);
        // The summary band starts at 1600, so this click is 20 twips below its top edge.
        clickSheet(designer, 7000, 1620);
        // Three accepted dialogs, seven bound objects and two drawn shapes make twelve, even if
        // placing and binding an object counted as one change.
        QVERIFY(changes >= 12);
        QVERIFY(designer.DesignText().contains(QStringLiteral("Kind=\"Box\"")));
        QVERIFY(designer.DesignText().contains(QStringLiteral("Kind=\"Line\"")));
        QVERIFY2(designer.DesignText().contains(QStringLiteral("Field=\"JE\" Format=\"#,##0.00\"")),
                 qPrintable(designer.DesignText()));

        // The designer's preview reads the chosen connection with the default parameter.
        const QString preview = printAsDesigner(designer, path(QStringLiteral("made-preview.pdf")));
        // The default W selects one row of the three. Finding 99.00 shows that the format was
        // applied, and the absence of 甲公司 that the parameter reached the query.
        QVERIFY(!preview.isEmpty());
        const QString previewText = PdfText(preview);
        QVERIFY2(previewText.contains(QStringLiteral("丙公司")) && previewText.contains(QStringLiteral("99.00"))
                     && !previewText.contains(QStringLiteral("甲公司")),
                 qPrintable(previewText));

        // The program path reads the file, so the design is saved first. It is then printed with
        // E, which has to win over the default W stored in the design.
        const QString file = path(QStringLiteral("made.qbr"));
        QVERIFY(designer.SaveDocument(file));
        const QString pdf = printAsProgram(file, path(QStringLiteral("made.pdf")), QStringLiteral("E"));
        QVERIFY(!pdf.isEmpty());
        const QString text = PdfText(pdf);
        // 37.035 prints as 37.04 and 70.335 as 70.34, but their sum is taken from the unrounded
        // values: 107.370 prints as 107.37, where adding the printed figures would give 107.38.
        // The JE column adds up to 1234.5 + 2344.5 = 3579.
        for (const QString &expected : {QStringLiteral("地区销售清单"), QStringLiteral("甲公司"), QStringLiteral("1,234.50"),
                                        QStringLiteral("37.04"), QStringLiteral("乙公司"), QStringLiteral("2,344.50"),
                                        QStringLiteral("70.34"), QStringLiteral("3,579.00"), QStringLiteral("107.37")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
        QVERIFY(!text.contains(QStringLiteral("丙公司")));
    }

    // What the control logs of a connection string keeps every password-like
    // key's value out.
    void connectionStringLogHidesPasswords()
    {
        // Covers a plain key, a longer key that ends in Password and the short PWD. The user name
        // stays readable, so the masking goes by key and does not blank the whole string. The
        // entry must be the last line logged.
        QBRDesignerControl designer;
        designer.DataConnection()->SetConnectionString(
            QStringLiteral("Provider=x;Password=a1;Jet OLEDB:Database Password=b2;PWD=c3;User ID=u"));
        QCOMPARE(designer.Log().lines().last(),
                 QStringLiteral("ConnectionString=Provider=x;Password=***;Jet OLEDB:Database Password=***;PWD=***;User ID=u"));
    }

    // The page set in the designer (A4 landscape, 20 mm margins) is the page
    // of both programs' prints, and the report stays inside the margins.
    void landscapePageWithMargins()
    {
        const QString file = path(QStringLiteral("wide.qbr"));
        {
            // The inner block closes the file before the designer reads it. The detail height
            // forces a page break: 21 cm is 11906 twips, less two margins of 1134 leaves 9638. The
            // title's 600 and one row of 5000 fit in that, a second row would need 10600.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(
                        "<QBReport><Page Width=\"21\" Height=\"29.7\"/><Parameters><Parameter Name=\"DQ\" Default=\"E\"/>"
                        "</Parameters><Datasets><Dataset Name=\"SALES\">%1</Dataset></Datasets><Bands>"
                        "<Band Kind=\"Title\" Height=\"600\"><O Name=\"T\" Text=\"横向报表\" Left=\"0\" Top=\"0\" "
                        "Width=\"3000\" Height=\"400\"/></Band><Band Kind=\"Detail\" Height=\"5000\">"
                        "<O Name=\"A\" Field=\"QYMC\" Left=\"0\" Top=\"0\" Width=\"2000\" Height=\"300\"/>"
                        "<O Name=\"B\" Field=\"JE\" Format=\"#,##0.00\" Left=\"12000\" Top=\"0\" Width=\"2000\" Height=\"300\"/>"
                        "</Band></Bands></QBReport>")
                        .arg(kSql.toHtmlEscaped())
                        .toUtf8());
        }
        QBRDesignerControl designer;
        designer.resize(1100, 900);
        designer.show();
        designer.SetDocumentPath(file);
        connectDesigner(designer);
        pressTool(designer, "actPageSetup", [](QWidget *d) {
            // The file starts as portrait without margins, so each value expected below has to
            // come from this dialog.
            pickComboRow(child<QComboBox>(d, "paperSize"), 1);
            QCOMPARE(child<QComboBox>(d, "paperSize")->currentText(), QStringLiteral("A4"));
            QTest::mouseClick(child<QRadioButton>(d, "landscape"), Qt::LeftButton);
            for (const char *m : {"marginTop", "marginBottom", "marginLeft", "marginRight"})
                retype(child<QSpinBox>(d, m), QStringLiteral("20"));
            clickOk(d);
        });
        // Landscape is stored by swapping width and height. The margins are kept in twips: 20 mm /
        // 25.4 * 1440 = 1133.9, rounded to 1134.
        QVERIFY2(designer.DesignText().contains(QStringLiteral(
                     "<Page Width=\"29.7\" Height=\"21\" TopMargin=\"1134\" BottomMargin=\"1134\" LeftMargin=\"1134\" "
                     "RightMargin=\"1134\"/>")),
                 qPrintable(designer.DesignText()));
        // An empty name saves to the path set with SetDocumentPath, which is the file
        // printAsProgram opens next.
        QVERIFY(designer.SaveDocument(QString()));

        // PDF positions are in points, 72 to the inch, so 20 mm comes to 56.69.
        const double margin = 20 / 25.4 * 72;
        // The design's default parameter and the program's value are both E, so the two prints
        // hold the same two rows and can share the checks.
        for (const QString &pdf : {printAsDesigner(designer, path(QStringLiteral("wide-designer.pdf"))),
                                   printAsProgram(file, path(QStringLiteral("wide-program.pdf")), QStringLiteral("E"))}) {
            QVERIFY(!pdf.isEmpty());
            const QSizeF page = PdfPageSize(pdf);
            // 29.7 cm is 841.89 points and 21 cm is 595.28; a tolerance of one point absorbs
            // rounding of the page size.
            QVERIFY2(qAbs(page.width() - 841.89) < 1 && qAbs(page.height() - 595.28) < 1,
                     qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
            // Two rows of 5000 twips do not fit under the title on one landscape sheet.
            QCOMPARE(PdfPageCount(pdf), 2);
            const QList<PdfWord> words = PdfWords(pdf);
            QStringList texts;
            for (const PdfWord &w : words) {
                texts << w.text;
                // The JE field ends at 14000 twips. That fits the landscape width of 16838 - 2 *
                // 1134 = 14570, but would run off a portrait sheet. The half point allowed at the
                // left and top covers the rounding of the margin.
                QVERIFY2(w.x0 >= margin - 0.5 && w.y0 >= margin - 0.5 && w.x1 <= page.width() - margin
                             && w.y1 <= page.height() - margin,
                         qPrintable(QStringLiteral("%1 at %2,%3-%4,%5").arg(w.text).arg(w.x0).arg(w.y0).arg(w.x1).arg(w.y1)));
            }
            QVERIFY2(texts.contains(QStringLiteral("横向报表")) && texts.contains(QStringLiteral("2,344.50")),
                     qPrintable(texts.join(' ')));
        }
    }

    // Every template the programs ship opens in the designer, previews with
    // data and is written back byte for byte when nothing was edited.
    void shippedReports_data()
    {
        QTest::addColumn<QString>("file");
        // Makes one test row per template and names it after the file, so a failure tells which
        // template broke and a new template is picked up without a change here.
        QDirIterator it(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/qbrs"), {QStringLiteral("*.qbr")});
        while (it.hasNext()) {
            it.next();
            QTest::newRow(qPrintable(it.fileName())) << it.filePath();
        }
    }

    void shippedReports()
    {
        QFETCH(QString, file);
        const QString copy = path(QStringLiteral("shipped.qbr"));
        // QFile::copy does not overwrite, and the rows all use the same target name, so the copy
        // of the previous row has to go first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(file, copy));
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Read from the shipped file, while the designer works on the copy; the original is never
        // opened for writing.
        const QByteArray bytes = original.readAll();

        QBRDesignerControl designer;
        designer.SetDocumentPath(copy);
        connectDesigner(designer);
        ui::ScriptedMessages boxes;
        QBReportEngine engine;
        designer.ExportToEngine(&engine);
        // Given to every template alike, after the export has loaded the design and before
        // Report() is called.
        engine.SetParameter(QStringLiteral("DKDWMC"), QStringLiteral("本单位"));
        // Report() comes before the checks, so that a message or error it causes is seen by them.
        const auto report = engine.Report();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QVERIFY(engine.LastError().isEmpty());
        QVERIFY(!report->pages.isEmpty());

        // Saved after the export on purpose: neither opening, connecting nor previewing may alter
        // the text, down to spacing and line ends.
        QVERIFY(designer.SaveDocument(QString()));
        QFile saved(copy);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }

    // A chart, a cross table, a QR code and a vertical line, each placed from
    // the toolbox and set up in its own dialog with the dataset's fields
    // offered; the chart grows its band. Previewed and printed with data.
    void objectsSetUpThroughTheirDialogs()
    {
        const QString sql = QStringLiteral("select QYMC, DQ, JE from RPT_SALES order by JE");
        const QString file = path(QStringLiteral("objects.qbr"));
        {
            // The title band takes 0 to 2000 twips, so clicks at y 2100 fall 100 twips into the
            // summary band and clicks at y 100 into the title.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("<QBReport><Page Width=\"21\" Height=\"29.7\"/><Datasets><Dataset Name=\"SALES\">%1"
                                   "</Dataset></Datasets><Bands><Band Kind=\"Title\" Height=\"2000\"/>"
                                   "<Band Kind=\"Summary\" Height=\"400\"/></Bands></QBReport>")
                        .arg(sql)
                        .toUtf8());
        }
        QBRDesignerControl designer;
        designer.resize(1100, 1200);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        designer.SetDocumentPath(file);
        connectDesigner(designer);
        // Placing an object selects it, so the selection returned here is the new element. It is
        // null if the click added nothing and nothing was selected, which the callers test.
        auto place = [&designer](int tool, double x, double y) {
            designer.SelectTool(short(tool));
            clickSheet(designer, x, y);
            return designer.canvas()->selected();
        };

        // The chart goes into the summary band, which grows to hold it.
        const auto chart = place(9, 100, 2100);
        QVERIFY(chart);
        const auto summary = designer.design()->child(QStringLiteral("Bands"))->childrenNamed(QStringLiteral("Band")).last();
        // The band began at 400 twips, too low for the chart, so placing it must have raised the
        // height to the chart's top plus at least 3000.
        QVERIFY(summary->intAttribute(QStringLiteral("Height")) >= chart->intAttribute(QStringLiteral("Top")) + 3000);
        editProperties(designer, chart, [](QWidget *d) {
            // The dataset comes first because the field lists are filled from it. The names are
            // expected in the order of the select list.
            pickComboRow(child<QComboBox>(d, "dataset"), 1);
            QCOMPARE(comboItems(child<QComboBox>(d, "category")), (QStringList{"QYMC", "DQ", "JE"}));
            retype(child<QComboBox>(d, "category"), QStringLiteral("QYMC"));
            // No value column: refused, the dialog stays.
            {
                ui::ScriptedMessages boxes;
                clickOk(d);
                QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请至少选择一个数值字段。")});
            }
            // Only after this does the dialog have a value column, so the second OK is accepted
            // where the first was refused.
            checkRow(child<QListWidget>(d, "values"), QStringLiteral("JE"));
            retype(child<QLineEdit>(d, "title"), QStringLiteral("销售金额图"));
            clickOk(d);
        });
        // Reads the element returned when the chart was placed, so the dialog must have changed
        // that element and not put a copy in its place.
        QCOMPARE(chart->attribute(QStringLiteral("Values")), QStringLiteral("JE"));

        const auto table = place(11, 5500, 2100);
        QVERIFY(table);
        editProperties(designer, table, [](QWidget *d) {
            // With QYMC down the side and DQ across the top, each cell sums JE for one company in
            // one region.
            pickComboRow(child<QComboBox>(d, "dataset"), 1);
            retype(child<QComboBox>(d, "rowField"), QStringLiteral("QYMC"));
            retype(child<QComboBox>(d, "columnField"), QStringLiteral("DQ"));
            retype(child<QComboBox>(d, "valueField"), QStringLiteral("JE"));
            clickOk(d);
        });

        const auto qr = place(10, 100, 100);
        QVERIFY(qr);
        editProperties(designer, qr, [](QWidget *d) {
            pickComboRow(child<QComboBox>(d, "symbology"), 1);
            QCOMPARE(child<QComboBox>(d, "symbology")->currentText(), QStringLiteral("QR 码"));
            // Mixes ASCII with Chinese so that the comparison with zint below also covers the
            // encoding of the text.
            retype(child<QComboBox>(d, "barcodeValue"), QStringLiteral("TAVIMO-2026-甲公司"));
            clickOk(d);
        });
        QCOMPARE(qr->attribute(QStringLiteral("Symbology")), QStringLiteral("QR"));

        const auto line = place(7, 4000, 100);
        QVERIFY(line);
        editProperties(designer, line, [](QWidget *d) {
            pickComboRow(child<QComboBox>(d, "lineDirection"), 1);
            clickOk(d);
        });
        QCOMPARE(line->attribute(QStringLiteral("LineDirection")), QStringLiteral("V"));
        // Undo takes back the last dialog's change alone.
        designer.ExecuteCommand(30);
        QVERIFY(designer.DesignText().contains(QStringLiteral("LineDirection=\"H\"")));
        // Command 31 redoes the change. This is needed beyond the check itself, since the printed
        // page is later examined for a vertical line.
        designer.ExecuteCommand(31);
        QVERIFY(designer.DesignText().contains(QStringLiteral("LineDirection=\"V\"")));

        // The preview uses the design in memory and the program print the file, so both have to
        // hold the same state from here on.
        QVERIFY(designer.SaveDocument(QString()));
        const QString preview = printAsDesigner(designer, path(QStringLiteral("objects-preview.pdf")));
        // The statement has no :DQ, so the empty parameter value does not narrow the rows.
        const QString printed = printAsProgram(file, path(QStringLiteral("objects.pdf")), QString());
        for (const QString &pdf : {preview, printed}) {
            QVERIFY(!pdf.isEmpty());
            const QString text = PdfText(pdf);
            // The chart's title and categories, and the cross table's headers and sums.
            for (const QString &expected : {QStringLiteral("销售金额图"), QStringLiteral("甲公司"), QStringLiteral("丙公司"),
                                            QStringLiteral("E"), QStringLiteral("W"), QStringLiteral("2344.5"),
                                            QStringLiteral("99")})
                QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
        }

        // The printed QR symbol has zint's modules, one for one.
        const QString png = path(QStringLiteral("objects"));
        // With -singlefile pdftoppm adds just .png to the given name, which is why the name is
        // passed without a suffix. A tool that cannot be started gives a nonzero result and fails
        // the comparison.
        const int dpi = 300;
        QCOMPARE(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                                                 QStringLiteral("-singlefile"), printed, png}),
                 0);
        const QImage page(png + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        // At 300 dpi a twip is 0.208 pixels. The design states no margins, and objects are looked
        // for 720 twips, or 150 pixels, in from the paper's corner. The title is the first band,
        // so no band offset is added.
        const double px = dpi / 1440.0;
        const QRect area(int((720 + qr->intAttribute(QStringLiteral("Left"))) * px), int((720 + qr->intAttribute(QStringLiteral("Top"))) * px),
                         int(qr->intAttribute(QStringLiteral("Width")) * px), int(qr->intAttribute(QStringLiteral("Height")) * px));
        // Splits at half grey, so that edges softened by the rendering still count as dark or
        // light.
        auto dark = [&page](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
        // Starts as a null rectangle and is united with each dark pixel, which makes it the
        // bounding box of the printed symbol.
        QRect symbol;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (dark(x, y))
                    symbol |= QRect(x, y, 1, 1);
        // Guards the division below. The smallest QR symbol is 21 modules wide, so a box of 20
        // pixels or fewer could not hold one at a pixel per module.
        QVERIFY(symbol.width() > 20);
        // The deleter frees the symbol on each way out, including the early return of a failed
        // check.
        std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> z(ZBarcode_Create(), ZBarcode_Delete);
        z->symbology = BARCODE_QRCODE;
        z->input_mode = UNICODE_MODE;
        const QByteArray data = QStringLiteral("TAVIMO-2026-甲公司").toUtf8();
        // Codes below ZINT_ERROR are warnings and still yield a symbol. The length is in UTF-8
        // bytes, not characters.
        QVERIFY(ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) < ZINT_ERROR);
        // The finder patterns in three corners reach the outer edges, so the box spans the full
        // symbol. With 25 modules on 150 pixels, for example, a module is 6 pixels. The height
        // must then match zint's rows to within half a module, which shows the modules are square.
        const double module = double(symbol.width()) / z->width;
        QVERIFY2(qAbs(symbol.height() / module - z->rows) < 0.5, qPrintable(QString::number(symbol.height() / module)));
        int wrong = 0;
        // Samples the middle of each module, where rounding does no harm: with 6-pixel modules
        // column 3 is read at pixel 21. zint packs a row eight modules to a byte, lowest bit
        // first, so column 10 is bit 2 of byte 1.
        for (int r = 0; r < z->rows; ++r)
            for (int c = 0; c < z->width; ++c)
                wrong += dark(symbol.left() + int((c + 0.5) * module), symbol.top() + int((r + 0.5) * module))
                         != bool((z->encoded_data[r][c >> 3] >> (c & 7)) & 1);
        QCOMPARE(wrong, 0);

        // The vertical line runs down the middle of its object.
        const QRect lineArea(int((720 + line->intAttribute(QStringLiteral("Left"))) * px), int((720 + line->intAttribute(QStringLiteral("Top"))) * px),
                             int(line->intAttribute(QStringLiteral("Width")) * px), int(line->intAttribute(QStringLiteral("Height")) * px));
        // Dark in the middle and blank near both sides at the same height rules out a horizontal
        // line as well as a frame or filled box. The 2 pixels keep the samples inside the object.
        const int middle = lineArea.center().x();
        QVERIFY(dark(middle, lineArea.center().y()));
        QVERIFY(!dark(lineArea.left() + 2, lineArea.center().y()) && !dark(lineArea.right() - 2, lineArea.center().y()));
    }

    // A legend's entries, a picture's file and a barcode bound to a field of
    // the band's rows, each set in its dialog; Cancel changes nothing.
    void moreKindsThroughTheirDialogs()
    {
        QBRDesignerControl designer;
        designer.resize(1100, 900);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        const QString file = path(QStringLiteral("kinds.qbr"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<QBReport><Datasets><Dataset Name=\"S\">select QYMC, JE from RPT_SALES</Dataset></Datasets>"
                    "<Bands><Band Kind=\"Detail\" Height=\"3000\"/></Bands></QBReport>");
        }
        designer.SetDocumentPath(file);
        connectDesigner(designer);
        // There is a single band of 3000 twips, so a fixed y of 100 does and only x keeps the
        // three objects apart.
        auto place = [&designer](int tool, double x) {
            designer.SelectTool(short(tool));
            clickSheet(designer, x, 100);
            return designer.canvas()->selected();
        };
        const auto legend = place(8, 100);
        editProperties(designer, legend, [](QWidget *d) {
            auto *items = child<QPlainTextEdit>(d, "legendItems");
            // The second entry uses type() and not retype(), which would clear the first one
            // again. Each line of the edit becomes one entry, joined by a bar in the attribute.
            retype(items, QStringLiteral("收入"));
            QTest::keyClick(items, Qt::Key_Return);
            type(items, QStringLiteral("支出"));
            clickOk(d);
        });
        QCOMPARE(legend->attribute(QStringLiteral("Items")), QStringLiteral("收入|支出"));

        const auto picture = place(2, 3000);
        editProperties(designer, picture, [](QWidget *d) {
            retype(child<QLineEdit>(d, "pictureFile"), QStringLiteral("/srv/logo.png"));
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
        });
        // The attribute must not exist at all; an empty one would mean that Cancel had still
        // written to the design.
        QVERIFY(!picture->hasAttribute(QStringLiteral("File")));
        editProperties(designer, picture, [](QWidget *d) {
            retype(child<QLineEdit>(d, "pictureFile"), QStringLiteral("/srv/logo.png"));
            clickOk(d);
        });
        QCOMPARE(picture->attribute(QStringLiteral("File")), QStringLiteral("/srv/logo.png"));

        const auto code = place(10, 6000);
        editProperties(designer, code, [](QWidget *d) {
            pickComboRow(child<QComboBox>(d, "barcodeSource"), 1);
            auto *value = child<QComboBox>(d, "barcodeValue");
            // The band names no dataset, yet the fields of the design's one dataset are offered.
            QCOMPARE(comboItems(value), (QStringList{"QYMC", "JE"}));
            // No field is preselected although the list has entries, so the first Down goes to row
            // 0, which is QYMC, and not past it.
            QVERIFY(value->currentText().isEmpty());
            value->setFocus();
            QTest::keyClick(value, Qt::Key_Down);
            clickOk(d);
        });
        // A barcode holds either a field or a fixed text, so choosing the field must leave no Text
        // attribute behind. The symbology was not touched and shows the default.
        QCOMPARE(code->attribute(QStringLiteral("Field")), QStringLiteral("QYMC"));
        QVERIFY(!code->hasAttribute(QStringLiteral("Text")));
        QCOMPARE(code->attribute(QStringLiteral("Symbology")), QStringLiteral("Code128"));
    }

    // A design handed no connection of its own (opened from the project bar
    // while no data source is marked default) reads the project's first data
    // source, as a new design of the project does.
    void firstDataSourceWhenNoneIsDefault()
    {
        const QString file = path(QStringLiteral("first-source.qbr"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<QBReport><Datasets><Dataset Name=\"S\">select QYMC from RPT_SALES where DQ = 'W'</Dataset>"
                    "</Datasets><Bands><Band Kind=\"Detail\" Height=\"400\"><O Name=\"q\" Field=\"QYMC\" Left=\"0\" "
                    "Top=\"0\" Width=\"2000\" Height=\"300\"/></Band></Bands></QBReport>");
        }
        QBRDesignerControl designer;
        // Only the list of data sources is set below. Unlike connectDesigner, this leaves the
        // connection's own server and database alone, so data can come from the list's first entry
        // and from nowhere else.
        designer.SetDocumentPath(file);
        const QBDesignerConnection::Source local{QStringLiteral("本地库"), QString(), 2, QString(),
                                                 QStringLiteral("%1:%2").arg(TestDatabase::host()).arg(TestDatabase::port()),
                                                 db_->name(), QStringLiteral("root"), TestDatabase::password()};
        designer.DataConnection()->SetDataSources(QBDesignerConnection::JoinDataSources({local}));
        const QString pdf = printAsDesigner(designer, path(QStringLiteral("first-source.pdf")));
        QVERIFY(!pdf.isEmpty());
        // The statement has W written into it and needs no parameter, so this one name proves that
        // the query ran.
        QVERIFY2(PdfText(pdf).contains(QStringLiteral("丙公司")), qPrintable(PdfText(pdf)));
    }

    // A save that cannot be finished (the file size limit stands in for a
    // full disk) leaves the previous design and book as they were.
    void interruptedSaveKeepsThePreviousFile()
    {
        const QString design = path(QStringLiteral("keep.qbr"));
        const QString book = path(QStringLiteral("keep.bok"));
        QBRDesignerControl designer;
        // The save comes first so that there is a file for SetDocumentPath to open; later saves
        // with an empty name go back to it.
        QVERIFY(designer.SaveDocument(design));
        designer.SetDocumentPath(design);
        QBPrinterControl viewer;
        viewer.SetPaperText(QStringLiteral("<Papers><Paper><QBPaper Width=\"21\" Height=\"29.7\"/>"
                                           "<O Name=\"A\" Text=\"一\" Left=\"0\" Top=\"0\" Width=\"900\" Height=\"300\"/>"
                                           "</Paper></Papers>"));
        viewer.SaveDocument(book);
        // A file that cannot be read gives an empty array. The size check below rules that out,
        // since two empty arrays would compare as equal.
        auto contents = [](const QString &p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray designBefore = contents(design), bookBefore = contents(book);
        // Both files are also larger than the limit of 48 bytes set below, so rewriting them with
        // still more content is bound to hit it.
        QVERIFY(designBefore.size() > 200 && bookBefore.size() > 60);

        designer.SelectTool(3);
        designer.resize(800, 600);
        designer.show();
        clickSheet(designer, 100, 100);  // the design grows
        // Both documents are changed before the limit is set, so a file that was overwritten could
        // not pass for the previous one.
        viewer.SetPaperText(QStringLiteral("<Papers><Paper><QBPaper Width=\"21\" Height=\"29.7\"/>"
                                           "<O Name=\"A\" Text=\"二\" Left=\"0\" Top=\"0\" Width=\"900\" Height=\"300\"/>"
                                           "<O Name=\"B\" Text=\"三\" Left=\"0\" Top=\"400\" Width=\"900\" Height=\"300\"/>"
                                           "</Paper></Papers>"));

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error that the save code can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Copied from the saved values so that only the soft limit drops. The hard limit stays,
        // which is what allows raising the soft one again afterwards.
        struct rlimit small = saved;
        small.rlim_cur = 48;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The outcomes are kept in flags and checked later. A failing check returns at once, and
        // between here and the restore that would leave the limit in force for the whole process,
        // including what it writes afterwards.
        bool designRefused = false, bookRefused = false;
        try {
            designer.SaveDocument(QString());
        } catch (const ReportError &) {
            designRefused = true;
        }
        try {
            viewer.SaveDocument(book);
        } catch (const ReportError &) {
            bookRefused = true;
        }
        // Restored before the checks, so that a failure report is not itself cut off at 48 bytes.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(designRefused);
        QVERIFY(bookRefused);
        QCOMPARE(contents(design), designBefore);
        QCOMPARE(contents(book), bookBefore);
        // Counts the design and the book; a partly written temporary file whose name starts with
        // keep. would make it three.
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("keep.*")}, QDir::Files).size(), 2);  // no leftovers
    }
};

// Supplies main() with the application object that widgets need. The moc output is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDesignData)
#include "tst_designdata.moc"
