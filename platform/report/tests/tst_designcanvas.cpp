// The design canvas as a user meets it: toolbox tools, selecting with the
// mouse, arranging, undo and redo, the clipboard, and what the object kinds
// look like when a report is run and printed.

#include <QtTest>

#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include "messages.h"
#include "pdftext.h"
#include "qbcanvas.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "qbrender.h"
#include "qbreport.h"
#include "qbshapes.h"

namespace {

// Three objects in a tall title band; A is selected first in the tests and
// is the one the others are arranged by.
const QString kThreeObjects = QStringLiteral(
    "<QBReport><Page Width=\"21\" Height=\"29.7\"/><Parameters/><Datasets/><Bands>"
    "<Band Kind=\"Title\" Height=\"1500\">"
    "<O Name=\"A\" Text=\"a\" Left=\"1000\" Top=\"100\" Width=\"1500\" Height=\"300\"/>"
    "<O Name=\"B\" Kind=\"Box\" Left=\"3000\" Top=\"900\" Width=\"1000\" Height=\"400\"/>"
    "<O Name=\"C\" Kind=\"Ellipse\" Left=\"6000\" Top=\"200\" Width=\"2000\" Height=\"200\"/>"
    "</Band><Band Kind=\"Detail\" Height=\"400\"/></Bands></QBReport>");

// The pixel of the canvas at a point of the sheet given in twips.
QPoint at(const QBCanvas *canvas, double x, double y)
{
    const double s = canvas->logicalDpiX() / 1440.0 * canvas->zoom() / 100.0;
    return QPoint(int(12 + x * s + 0.5), int(12 + y * s + 0.5));
}

std::shared_ptr<XmlElement> object(const QBRDesignerControl &d, const QString &name)
{
    for (const auto &band : d.design()->child(QStringLiteral("Bands"))->children)
        for (const auto &o : band->childrenNamed(QStringLiteral("O")))
            if (o->attribute(QStringLiteral("Name")) == name)
                return o;
    return nullptr;
}

QRect geometry(const std::shared_ptr<XmlElement> &o)
{
    return o ? QRect(o->intAttribute(QStringLiteral("Left")), o->intAttribute(QStringLiteral("Top")),
                     o->intAttribute(QStringLiteral("Width")), o->intAttribute(QStringLiteral("Height")))
             : QRect();
}

QList<std::shared_ptr<XmlElement>> allObjects(const QBRDesignerControl &d)
{
    QList<std::shared_ptr<XmlElement>> out;
    for (const auto &band : d.design()->child(QStringLiteral("Bands"))->children)
        out << band->childrenNamed(QStringLiteral("O"));
    return out;
}

}  // namespace

class TestDesignCanvas : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // A designer on screen with the design of the text.
    void open(QBRDesignerControl &d, const QString &text, const QString &name)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        d.SetDocumentPath(path);
        d.resize(1000, 800);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
    }

    void clickAt(QBCanvas *c, double x, double y, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(c, Qt::LeftButton, m, at(c, x, y));
    }

    void drag(QBCanvas *c, QPoint from, QPoint to)
    {
        QTest::mousePress(c, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, c->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QTest::mouseRelease(c, Qt::LeftButton, {}, to);
    }

private slots:
    void toolsPlaceTheirOwnKinds_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("kind");
        QTest::newRow("图片") << 2 << "Picture";
        QTest::newRow("文本框") << 3 << "";
        QTest::newRow("方框") << 4 << "Box";
        QTest::newRow("圆角方框") << 5 << "RoundBox";
        QTest::newRow("圆") << 6 << "Ellipse";
        QTest::newRow("直线") << 7 << "Line";
        QTest::newRow("图例") << 8 << "Legend";
        QTest::newRow("图表") << 9 << "Chart";
        QTest::newRow("条形码") << 10 << "Barcode";
        QTest::newRow("交叉表对象") << 11 << "CrossTable";
    }
    void toolsPlaceTheirOwnKinds()
    {
        QFETCH(int, tool);
        QFETCH(QString, kind);
        QBRDesignerControl d;
        open(d, kThreeObjects, QStringLiteral("tools.qbr"));
        QSignalSpy inserted(&d, &QBRDesignerControl::OnObjectInserted);
        d.SelectTool(short(tool));
        clickAt(d.canvas(), 9000, 1000);
        QCOMPARE(inserted.count(), 1);
        const auto o = d.canvas()->selected();
        QVERIFY(o);
        QCOMPARE(o->attribute(QStringLiteral("Kind")), kind);
        // Placed at the pixel clicked, to the twip.
        const QPoint clicked = at(d.canvas(), 9000, 1000);
        const double perTwip = d.canvas()->logicalDpiX() / 1440.0;
        QCOMPARE(geometry(o).topLeft(), QPoint(qRound((clicked.x() - 12) / perTwip), qRound((clicked.y() - 12) / perTwip)));
        QCOMPARE(object(d, o->attribute(QStringLiteral("Name"))), o);

        // The kind survives saving and opening again.
        const QString path = dir_.filePath(QStringLiteral("saved.qbr"));
        QVERIFY(d.SaveDocument(path));
        QBRDesignerControl again;
        again.SetDocumentPath(path);
        const auto back = object(again, o->attribute(QStringLiteral("Name")));
        QVERIFY(back);
        QCOMPARE(back->attribute(QStringLiteral("Kind")), kind);
        // The arrow places nothing.
        d.SelectTool(0);
        const auto before = allObjects(d).size();
        clickAt(d.canvas(), 12000, 1200);
        QCOMPARE(allObjects(d).size(), before);
    }

    // A kind this program does not know is kept as it was read.
    void unknownKindIsKept()
    {
        const QString text = QStringLiteral(
            "<QBReport><Bands><Band Kind=\"Title\" Height=\"800\">"
            "<O Name=\"G\" Kind=\"Gauge\" Needle=\"3\" Left=\"0\" Top=\"0\" Width=\"900\" Height=\"900\"><Scale Max=\"9\"/></O>"
            "</Band></Bands></QBReport>");
        QBRDesignerControl d;
        open(d, text, QStringLiteral("unknown.qbr"));
        QCOMPARE(objectKind(*object(d, QStringLiteral("G"))), ObjectKind::Unknown);
        d.canvas()->grab();  // drawn without harm
        QCOMPARE(d.DesignText(), text);
    }

    void arrangeThreeSelectedObjects_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QRect>("a");
        QTest::addColumn<QRect>("b");
        QTest::addColumn<QRect>("c");
        const QRect a(1000, 100, 1500, 300), b(3000, 900, 1000, 400), c(6000, 200, 2000, 200);
        QTest::newRow("对象左对齐") << 13 << a << QRect(1000, 900, 1000, 400) << QRect(1000, 200, 2000, 200);
        QTest::newRow("对象水平居中对齐") << 14 << a << QRect(1250, 900, 1000, 400) << QRect(750, 200, 2000, 200);
        QTest::newRow("对象右对齐") << 15 << a << QRect(1500, 900, 1000, 400) << QRect(500, 200, 2000, 200);
        QTest::newRow("对象上对齐") << 16 << a << QRect(3000, 100, 1000, 400) << QRect(6000, 100, 2000, 200);
        QTest::newRow("对象垂直居中对齐") << 17 << a << QRect(3000, 50, 1000, 400) << QRect(6000, 150, 2000, 200);
        QTest::newRow("对象下对齐") << 18 << a << QRect(3000, 0, 1000, 400) << QRect(6000, 200, 2000, 200);
        QTest::newRow("宽度相同") << 19 << a << QRect(3000, 900, 1500, 400) << QRect(6000, 200, 1500, 200);
        QTest::newRow("高度相同") << 20 << a << QRect(3000, 900, 1000, 300) << QRect(6000, 200, 2000, 300);
        QTest::newRow("宽度和高度都相同") << 21 << a << QRect(3000, 900, 1500, 300) << QRect(6000, 200, 1500, 300);
        // Gaps of 1250 between 1000-2500, 3750-4750 and 6000-8000.
        QTest::newRow("水平间距均匀分布") << 22 << a << QRect(3750, 900, 1000, 400) << c;
        // Top to bottom A, C, B: gaps of 150 between 100-400, 550-750, 900-1300.
        QTest::newRow("垂直间距均匀分布") << 23 << a << b << QRect(6000, 550, 2000, 200);
    }
    void arrangeThreeSelectedObjects()
    {
        QFETCH(int, code);
        QFETCH(QRect, a);
        QFETCH(QRect, b);
        QFETCH(QRect, c);
        QBRDesignerControl d;
        open(d, kThreeObjects, QStringLiteral("arrange.qbr"));
        QBCanvas *canvas = d.canvas();
        QSignalSpy align(&d, &QBRDesignerControl::OnObjectAlignState);
        QSignalSpy spacing(&d, &QBRDesignerControl::OnSpacingState);
        QSignalSpy changed(&d, &QBRDesignerControl::OnDocumentChange);
        clickAt(canvas, 1100, 200);
        QCOMPARE(align.last().first().toBool(), false);
        clickAt(canvas, 3100, 1000, Qt::ShiftModifier);
        QCOMPARE(align.last().first().toBool(), true);
        QCOMPARE(spacing.last().first().toBool(), false);
        clickAt(canvas, 7000, 300, Qt::ControlModifier);
        QCOMPARE(spacing.last().first().toBool(), true);
        QCOMPARE(canvas->selection().size(), 3);

        d.ExecuteCommand(short(code));
        QCOMPARE(geometry(object(d, "A")), a);
        QCOMPARE(geometry(object(d, "B")), b);
        QCOMPARE(geometry(object(d, "C")), c);
        QCOMPARE(changed.count(), 1);
        // Undone in one step.
        d.ExecuteCommand(30);
        QCOMPARE(geometry(object(d, "B")), QRect(3000, 900, 1000, 400));
        QCOMPARE(geometry(object(d, "C")), QRect(6000, 200, 2000, 200));
    }

    // A rubber band over empty sheet selects what it touches; Ctrl-click
    // drops one; dragging one selected object moves them all.
    void rubberBandSelectsAndDragMovesTheSelection()
    {
        QBRDesignerControl d;
        open(d, kThreeObjects, QStringLiteral("band.qbr"));
        QBCanvas *canvas = d.canvas();
        QSignalSpy spacing(&d, &QBRDesignerControl::OnSpacingState);
        drag(canvas, at(canvas, 500, 50), at(canvas, 4500, 1400));
        QCOMPARE(canvas->selection().size(), 2);
        QCOMPARE(canvas->selected(), object(d, "A"));
        QCOMPARE(canvas->selection().last(), object(d, "B"));
        // Shift with a band adds to the selection.
        QTest::mousePress(canvas, Qt::LeftButton, Qt::ShiftModifier, at(canvas, 5800, 50));
        const QPoint to = at(canvas, 8500, 600);
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, at(canvas, 8500, 600));
        QCOMPARE(canvas->selection().size(), 3);
        QCOMPARE(spacing.last().first().toBool(), true);
        clickAt(canvas, 3100, 1000, Qt::ControlModifier);
        QCOMPARE(canvas->selection(), (QList{object(d, "A"), object(d, "C")}));
        QCOMPARE(spacing.last().first().toBool(), false);

        const QPoint from = at(canvas, 1200, 200);
        drag(canvas, from, from + QPoint(48, 24));
        const double twipsPerPixel = 1440.0 / canvas->logicalDpiX();
        const int dx = int(48 * twipsPerPixel), dy = int(24 * twipsPerPixel);
        QCOMPARE(geometry(object(d, "A")).topLeft(), QPoint(1000 + dx, 100 + dy));
        QCOMPARE(geometry(object(d, "C")).topLeft(), QPoint(6000 + dx, 200 + dy));
        QCOMPARE(geometry(object(d, "B")).topLeft(), QPoint(3000, 900));
        // A click that moves nothing picks one object of several alone.
        clickAt(canvas, 7000 + dx, 300 + dy);
        QCOMPARE(canvas->selection(), QList{object(d, "C")});
        // A click on empty sheet clears the selection.
        clickAt(canvas, 12000, 1300);
        QVERIFY(canvas->selection().isEmpty());
    }

    // With top-bottom alignment on, an edge dragged near another object's
    // top or bottom is set flush with it; off, it stays where it was let go.
    void topBottomAlignmentSetsEdgesFlush()
    {
        QBRDesignerControl d;
        open(d, kThreeObjects, QStringLiteral("snap.qbr"));
        QBCanvas *canvas = d.canvas();
        QSignalSpy font(&d, &QBRDesignerControl::OnFontState);
        clickAt(canvas, 3100, 1000);
        QCOMPARE(font.last().at(6).toBool(), false);
        d.ExecuteCommand(35);
        QCOMPARE(font.last().at(6).toBool(), true);
        // B's top let go about 35 twips below the bottom of A and C (400).
        drag(canvas, at(canvas, 3100, 1000), at(canvas, 3100, 1000 - 465));
        QCOMPARE(geometry(object(d, "B")).top(), 400);
        d.ExecuteCommand(30);
        d.ExecuteCommand(35);
        clickAt(canvas, 3100, 1000);
        QCOMPARE(font.last().at(6).toBool(), false);
        drag(canvas, at(canvas, 3100, 1000), at(canvas, 3100, 1000 - 465));
        const int top = geometry(object(d, "B")).top();
        QVERIFY2(top > 415 && top < 455, qPrintable(QString::number(top)));
    }

    // Ten changes of different kinds are undone one by one back to the
    // design as it was opened, and redone to the last.
    void undoAndRedoTenMixedChanges()
    {
        QBRDesignerControl d;
        open(d, kThreeObjects, QStringLiteral("undo.qbr"));
        QBCanvas *canvas = d.canvas();
        QSignalSpy undoState(&d, &QBRDesignerControl::OnUndoState);
        QStringList states{d.DesignText()};
        auto step = [&](const char *what) {
            QVERIFY2(d.DesignText() != states.last(), what);
            states << d.DesignText();
            QCOMPARE(undoState.last(), (QVariantList{true, false}));
        };
        d.SelectTool(3);
        clickAt(canvas, 9000, 100);
        step("text box");
        d.SelectTool(4);
        clickAt(canvas, 9000, 600);
        step("box");
        d.ExecuteCommand(3);
        step("bold");
        const QPoint boxAt = at(canvas, 9500, 900);
        drag(canvas, boxAt, boxAt + QPoint(30, 10));
        step("move");
        const QRect box = geometry(canvas->selected());
        const QPoint handle = at(canvas, box.right() + 1, box.bottom() + 1) - QPoint(2, 2);
        drag(canvas, handle, handle + QPoint(20, 20));
        step("resize");
        clickAt(canvas, 1100, 200, Qt::ShiftModifier);
        d.ExecuteCommand(13);
        step("align left");
        d.ExecuteCommand(19);
        step("same width");
        d.ExecuteCommand(32);
        d.ExecuteCommand(34);
        step("paste");
        QTest::keyClick(canvas, Qt::Key_Delete);
        step("delete");
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, at(canvas, 9100, 200));
        auto *editor = canvas->findChild<QLineEdit *>(QStringLiteral("objectTextEditor"));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        QTest::keyClick(editor, Qt::Key_Return);
        step("edit text");
        QCOMPARE(states.size(), 11);

        for (int i = 9; i >= 0; --i) {
            d.ExecuteCommand(30);
            QCOMPARE(d.DesignText(), states.at(i));
        }
        QCOMPARE(undoState.last(), (QVariantList{false, true}));
        d.ExecuteCommand(30);  // nothing more to undo
        QCOMPARE(d.DesignText(), states.first());
        for (int i = 1; i <= 10; ++i) {
            d.ExecuteCommand(31);
            QCOMPARE(d.DesignText(), states.at(i));
        }
        QCOMPARE(undoState.last(), (QVariantList{true, false}));
        // A change after an undo drops what could have been redone.
        d.ExecuteCommand(30);
        d.SelectTool(6);
        clickAt(canvas, 12000, 100);
        QCOMPARE(undoState.last(), (QVariantList{true, false}));
        // Opening a design starts a new history.
        d.SetDocumentPath(QString());
        QCOMPARE(undoState.last(), (QVariantList{false, false}));
    }

    void cutInOneDesignPastesIntoAnother()
    {
        QApplication::clipboard()->clear();
        QBRDesignerControl first, second;
        open(first, kThreeObjects, QStringLiteral("first.qbr"));
        open(second, kThreeObjects, QStringLiteral("second.qbr"));
        QSignalSpy firstClip(&first, &QBRDesignerControl::OnClipboardState);
        QSignalSpy secondClip(&second, &QBRDesignerControl::OnClipboardState);
        clickAt(first.canvas(), 3100, 1000);
        clickAt(first.canvas(), 7000, 300, Qt::ShiftModifier);
        QCOMPARE(firstClip.last(), (QVariantList{true, true, false}));
        const QString b = writeXmlElement(*object(first, "B"));
        const QString c = writeXmlElement(*object(first, "C"));
        first.ExecuteCommand(33);
        QVERIFY(!object(first, "B") && !object(first, "C"));
        QCOMPARE(firstClip.last(), (QVariantList{false, false, true}));
        QCOMPARE(secondClip.last().at(2).toBool(), true);

        // The second design has its own A, B and C: the pasted ones get free
        // names and, lying where its own lie, are set down and right of them.
        second.ExecuteCommand(34);
        const auto pasted = second.canvas()->selection();
        QCOMPARE(pasted.size(), 2);
        QCOMPARE(pasted.at(0)->attribute(QStringLiteral("Kind")), QString("Box"));
        QCOMPARE(pasted.at(1)->attribute(QStringLiteral("Kind")), QString("Ellipse"));
        QCOMPARE(geometry(pasted.at(0)), QRect(3120, 1020, 1000, 400));
        QCOMPARE(geometry(pasted.at(1)), QRect(6120, 320, 2000, 200));
        QVERIFY(pasted.at(0)->attribute(QStringLiteral("Name")) != QLatin1String("B"));
        QCOMPARE(allObjects(second).size(), 5);
        // Into an empty design they come as they were cut, names and all.
        QBRDesignerControl third;
        open(third, QStringLiteral("<QBReport><Bands><Band Kind=\"PageHeader\" Height=\"300\"/>"
                                   "<Band Kind=\"Title\" Height=\"1500\"/></Bands></QBReport>"),
             QStringLiteral("third.qbr"));
        third.ExecuteCommand(34);
        QCOMPARE(writeXmlElement(*object(third, "B")), b);
        QCOMPARE(writeXmlElement(*object(third, "C")), c);
        // Undo brings the cut objects back.
        first.ExecuteCommand(30);
        QCOMPARE(writeXmlElement(*object(first, "B")), b);
    }

    // The engine fills charts and cross tables from their data set, and
    // every kind reaches the printed sheet.
    void kindsRenderInTheReport()
    {
        const QString picture = dir_.filePath(QStringLiteral("red.png"));
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(red.save(picture));
        const QString templateText = QStringLiteral(
            "<QBReport><Page Width=\"21\" Height=\"29.7\" TopMargin=\"0\" LeftMargin=\"0\"/><Datasets>"
            "<Dataset Name=\"S\">select</Dataset></Datasets><Bands><Band Kind=\"Title\" Height=\"12000\">"
            "<O Name=\"T\" Text=\"标题文字\" Left=\"0\" Top=\"0\" Width=\"4000\" Height=\"400\"/>"
            "<O Name=\"BOX\" Kind=\"Box\" LineWidth=\"40\" Left=\"500\" Top=\"1000\" Width=\"2000\" Height=\"1000\"/>"
            "<O Name=\"RB\" Kind=\"RoundBox\" FillColor=\"16711680\" Left=\"3000\" Top=\"1000\" Width=\"2000\" Height=\"1000\"/>"
            "<O Name=\"EL\" Kind=\"Ellipse\" FillColor=\"65280\" Left=\"5500\" Top=\"1000\" Width=\"2000\" Height=\"1000\"/>"
            "<O Name=\"LN\" Kind=\"Line\" LineWidth=\"60\" Left=\"8000\" Top=\"1000\" Width=\"2000\" Height=\"400\"/>"
            "<O Name=\"PF\" Kind=\"Picture\" File=\"%1\" Left=\"500\" Top=\"2500\" Width=\"1000\" Height=\"1000\"/>"
            "<O Name=\"PD\" Kind=\"Picture\" Field=\"S.PIC\" Left=\"2000\" Top=\"2500\" Width=\"1000\" Height=\"1000\"/>"
            "<O Name=\"LG\" Kind=\"Legend\" Items=\"收入|支出\" Left=\"3500\" Top=\"2500\" Width=\"2000\" Height=\"800\"/>"
            "<O Name=\"BC\" Kind=\"Barcode\" Symbology=\"Code128\" Field=\"S.CODE\" Left=\"500\" Top=\"4000\" Width=\"4000\" Height=\"800\"/>"
            "<O Name=\"QR\" Kind=\"Barcode\" Symbology=\"QR\" Text=\"税务报表\" Left=\"5000\" Top=\"4000\" Width=\"1500\" Height=\"1500\"/>"
            "<O Name=\"CH\" Kind=\"Chart\" ChartType=\"Bar\" Dataset=\"S\" Category=\"AREA\" Values=\"AMOUNT\" "
            "Left=\"500\" Top=\"6000\" Width=\"6000\" Height=\"3000\"/>"
            "<O Name=\"CT\" Kind=\"CrossTable\" Dataset=\"S\" RowField=\"AREA\" ColumnField=\"YEAR\" ValueField=\"AMOUNT\" "
            "Left=\"500\" Top=\"9500\" Width=\"6000\" Height=\"1200\"/>"
            "</Band></Bands></QBReport>")
                                         .arg(picture);
        const auto root = parseXmlElement(templateText);
        ReportRows rows;
        rows.columns = QStringList{"AREA", "YEAR", "AMOUNT", "PIC", "CODE"};
        rows.rows = {{"华东", "2024", "100.50", picture, "ABC-123"},
                     {"华北", "2024", "20", picture, "ABC-123"},
                     {"华东", "2025", "7.25", picture, "ABC-123"},
                     {"华东", "2024", "0.25", picture, "ABC-123"}};
        const auto report = layoutReport(*root, {}, {{QStringLiteral("S"), rows}});
        QCOMPARE(report->pages.size(), 1);
        const PageContent &page = report->pages.first();

        // Texts as pdftotext reads them back.
        const QString pdf = dir_.filePath(QStringLiteral("kinds.pdf"));
        reportoutput::setPdfFile(pdf);
        printPages(report->pages, QStringLiteral("kinds"));
        const QString text = PdfText(pdf);
        for (const char *expected : {"标题文字", "收入", "支出", "华东", "华北", "2024", "2025", "100.75", "7.25", "20"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + QStringLiteral(" not in: ") + text));
        QVERIFY(!text.contains(QStringLiteral("100.50")));  // summed into 100.75

        // Shapes on the sheet drawn at 1 pixel to 10 twips.
        QImage sheet(2100, 1300, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            p.scale(0.1, 0.1);
            paintObjects(p, page.objects);
        }
        auto pixel = [&](int x, int y) { return QColor(sheet.pixel(x / 10, y / 10)); };
        auto dark = [&](int x, int y) { return pixel(x, y).lightness() < 100; };
        QVERIFY(dark(500, 1500));                          // the box's left edge
        QCOMPARE(pixel(1500, 1500), QColor(Qt::white));    // an unfilled box
        QCOMPARE(pixel(4000, 1500), QColor(0, 0, 255));    // rounded box filled blue (0x00BBGGRR)
        QCOMPARE(pixel(3010, 1010), QColor(Qt::white));    // outside its rounded corner
        QCOMPARE(pixel(6500, 1500), QColor(0, 255, 0));    // ellipse filled green
        QCOMPARE(pixel(5600, 1050), QColor(Qt::white));    // outside the ellipse
        QVERIFY(dark(9000, 1200));                         // the line across its middle
        QVERIFY(!dark(9000, 1050));
        QCOMPARE(pixel(1000, 3000), QColor(255, 0, 0));    // the picture from its file
        QCOMPARE(pixel(2500, 3000), QColor(255, 0, 0));    // and from the row's field
        QCOMPARE(pixel(3500 + 100, 2700), seriesColour(0)); // legend swatches
        QCOMPARE(pixel(3500 + 100, 3100), seriesColour(1));

        // Barcodes: bars and spaces across the middle of each symbol.
        auto transitions = [&](int x0, int x1, int y) {
            int n = 0;
            for (int x = x0; x < x1; x += 10)
                n += dark(x, y) != dark(x + 10, y);
            return n;
        };
        QVERIFY2(transitions(500, 4500, 4400) > 20, "no Code 128 bars");
        int qrEdges = 0;
        for (int y = 4100; y < 5500; y += 100)
            qrEdges += transitions(5000, 6500, y);
        QVERIFY2(qrEdges > 60, "no QR modules");

        // The bar chart: a bar per area, each the sum of its rows, in the
        // first series colour; 华东 (108) is more than five times 华北 (20).
        int top = 100000, bottom = -1;
        for (int y = 6000; y < 9000; y += 10)
            for (int x = 500; x < 6500; x += 10)
                if (pixel(x, y) == seriesColour(0)) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        QVERIFY2(bottom > top + 1000, "no chart bars");
        auto barHeight = [&](int x0, int x1) {
            int h = 0;
            for (int x = x0; x < x1; x += 10) {
                int n = 0;
                for (int y = 6000; y < 9000; y += 10)
                    n += pixel(x, y) == seriesColour(0);
                h = qMax(h, n);
            }
            return h;
        };
        const int east = barHeight(500, 3500), north = barHeight(3500, 6500);
        QVERIFY2(north > 0 && east > 5 * north && east < 6 * north, qPrintable(QStringLiteral("%1 %2").arg(east).arg(north)));

        // The cross table's cell lines: three columns of 2000.
        auto lineNear = [&](int x, int y) { return dark(x - 10, y) || dark(x, y) || dark(x + 10, y); };
        QVERIFY(lineNear(500, 10000));
        QVERIFY(lineNear(2500, 10000));
        QVERIFY(!lineNear(1500, 10000));
    }

    void chartTypesDrawTheirSeries_data()
    {
        // Bars and lines draw the series X and Y, a pie the slices of X.
        QTest::addColumn<QString>("type");
        QTest::newRow("bar") << "Bar";
        QTest::newRow("line") << "Line";
        QTest::newRow("pie") << "Pie";
    }
    void chartTypesDrawTheirSeries()
    {
        QFETCH(QString, type);
        auto chart = parseXmlElement(QStringLiteral("<O Name=\"CH\" Kind=\"Chart\" ChartType=\"%1\" Category=\"K\" "
                                                    "Values=\"X,Y\" Left=\"0\" Top=\"0\" Width=\"6000\" Height=\"4000\"/>")
                                         .arg(type));
        ReportRows rows;
        rows.columns = QStringList{"K", "X", "Y"};
        rows.rows = {{"a", "3", "1"}, {"b", "1", "2"}, {"c", "2", "3"}};
        fillObjectData(*chart, {}, rows);
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.scale(0.1, 0.1);
            paintObjects(p, {chart});
        }
        auto count = [&](const QColor &c) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += QColor(image.pixel(x, y)) == c;
            return n;
        };
        QVERIFY2(count(seriesColour(0)) > 100, qPrintable(type));
        QVERIFY2(count(seriesColour(1)) > 100, qPrintable(type));
    }

    // The viewer in design mode arranges a print style's objects alike.
    void viewerArrangesItsSelection()
    {
        QBPrinterControl viewer;
        viewer.resize(1000, 800);
        viewer.SetPaperText(QStringLiteral(
            "<Papers><Paper title=\"p\"><QBPaper Width=\"21\" Height=\"14\"/>"
            "<O Name=\"A\" Text=\"a\" Left=\"1000\" Top=\"1000\" Width=\"1500\" Height=\"300\"/>"
            "<O Name=\"B\" Text=\"b\" Left=\"3000\" Top=\"2000\" Width=\"1000\" Height=\"300\"/></Paper></Papers>"));
        viewer.SetPaper(viewer.PaperList().Item(0));
        viewer.SetDesignable(true);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QSignalSpy comate(&viewer, &QBPrinterControl::OnFormatComate);
        QSignalSpy changes(&viewer, &QBPrinterControl::OnChange);
        QBCanvas *canvas = viewer.canvas();
        clickAt(canvas, 1100, 1100);
        QCOMPARE(comate.last().first().toBool(), false);
        clickAt(canvas, 3100, 2100, Qt::ShiftModifier);
        QCOMPARE(comate.last().first().toBool(), true);
        viewer.ExecuteCommand(15);  // right edges
        const QBTextObject b = viewer.Paper()->Objects().ItemByName(QStringLiteral("B"));
        QCOMPARE(b.Left(), 1500);
        QCOMPARE(b.Top(), 2000);
        QCOMPARE(changes.count(), 1);
    }

    // "明细区自动调整后面的对象": a detail object made taller pushes the
    // objects below it down by as much; off, they stay.
    void tallerDetailObjectPushesThoseBelow_data()
    {
        QTest::addColumn<bool>("push");
        QTest::addColumn<int>("belowTop");
        QTest::newRow("on") << true << 800;
        QTest::newRow("off") << false << 500;
    }
    void tallerDetailObjectPushesThoseBelow()
    {
        QFETCH(bool, push);
        QFETCH(int, belowTop);
        QBRDesignerControl d;
        open(d, QStringLiteral("<QBReport><Bands><Band Kind=\"Detail\" Height=\"1200\">"
                               "<O Name=\"A\" Text=\"a\" Left=\"1000\" Top=\"0\" Width=\"1500\" Height=\"300\"/>"
                               "<O Name=\"B\" Text=\"b\" Left=\"1000\" Top=\"500\" Width=\"1500\" Height=\"300\"/>"
                               "<O Name=\"C\" Text=\"c\" Left=\"4000\" Top=\"100\" Width=\"1500\" Height=\"150\"/>"
                               "</Band></Bands></QBReport>"),
             QStringLiteral("push.qbr"));
        d.SetAutoMoveObject(push);
        QBCanvas *c = d.canvas();
        clickAt(c, 1500, 150);
        // The corner handle of A, pulled 300 twips lower.
        drag(c, at(c, 2500, 300) - QPoint(2, 2), at(c, 2500, 600) - QPoint(2, 2));
        QVERIFY(qAbs(geometry(object(d, QStringLiteral("A"))).height() - 600) <= 20);
        QVERIFY2(qAbs(geometry(object(d, QStringLiteral("B"))).top() - belowTop) <= 20,
                 qPrintable(QString::number(geometry(object(d, QStringLiteral("B"))).top())));
        QCOMPARE(geometry(object(d, QStringLiteral("C"))).top(), 100);  // above A's old bottom
    }

    // "自动更新" off: only an outline follows the mouse, the object moves when
    // the button is let go; a tip tells what an object is.
    void draggingWithoutLiveUpdateAndTips()
    {
        QBRDesignerControl d;
        open(d, kThreeObjects, QStringLiteral("outline.qbr"));
        d.SetAutoUpdate(0);
        QBCanvas *c = d.canvas();
        const QPoint from = at(c, 1200, 200), to = at(c, 2200, 700);
        QTest::mousePress(c, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, c->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QCOMPARE(geometry(object(d, QStringLiteral("A"))).topLeft(), QPoint(1000, 100));
        c->grab();  // the outline is drawn without harm
        QTest::mouseRelease(c, Qt::LeftButton, {}, to);
        QVERIFY(qAbs(geometry(object(d, QStringLiteral("A"))).left() - 2000) <= 20);

        const auto b = object(d, QStringLiteral("B"));
        b->setAttribute(QStringLiteral("Kind"), QStringLiteral("Chart"));
        b->setAttribute(QStringLiteral("Dataset"), QStringLiteral("SALES"));
        QCOMPARE(objectTip(*b), QStringLiteral("B（图表）\n数据集：SALES"));
    }

    // The viewer's report background and raised grid lines.
    void viewerReportLook()
    {
        const auto report = layoutReport(
            *parseXmlElement(QStringLiteral("<QBReport><Bands><Band Kind=\"Title\" Height=\"2000\">"
                                            "<O Name=\"A\" Text=\"\" Left=\"1000\" Top=\"500\" Width=\"3000\" Height=\"1000\"/>"
                                            "</Band></Bands></QBReport>")),
            {}, {});
        QBPrinterControl viewer;
        viewer.resize(1000, 800);
        viewer.AddPaper(QStringLiteral("demo"));
        viewer.PaperList().Item(0)->SetReport(report);
        viewer.SetPaper(viewer.PaperList().Item(0));
        QBCanvas *c = viewer.canvas();
        // Page positions: the object lies 720 twips in from the margins.
        const QPoint empty = at(c, 9000, 9000), bottom = at(c, 2500, 2220);
        viewer.SetOption_RptGridLine(true);
        QImage shot = c->grab().toImage();
        QCOMPARE(QColor(shot.pixel(empty)), QColor(Qt::white));
        QVERIFY2(qGray(shot.pixel(bottom)) > 160, qPrintable(QString::number(qGray(shot.pixel(bottom)))));
        viewer.SetOption_RptBackGround(true);
        viewer.SetOption_RptGridLine3D(true);
        shot = c->grab().toImage();
        QCOMPARE(QColor(shot.pixel(empty)), QColor(255, 250, 232));
        // The lower edge in shadow.
        QVERIFY2(qGray(shot.pixel(bottom)) < 160, qPrintable(QString::number(qGray(shot.pixel(bottom)))));
    }

    // "设计初始化时连接数据" reads the datasets' fields once a design is
    // open, quietly; "错误报告" decides whether a failed read is shown; the
    // cells are drawn at their spacing.
    void connectErrorsAndCells()
    {
        const QString text = QStringLiteral("<QBReport><Datasets><Dataset Name=\"S\">select 1 as A</Dataset></Datasets>"
                                            "<Bands><Band Kind=\"Title\" Height=\"3000\"/></Bands></QBReport>");
        ui::ScriptedMessages boxes;
        QBRDesignerControl d;
        d.SetInitConnect(true);
        open(d, text, QStringLiteral("connect.qbr"));
        QTRY_VERIFY(d.Log().lines().contains(QStringLiteral("ReadFields()")));
        QVERIFY(boxes.texts().isEmpty());  // no data source here: said nowhere but the log
        QVERIFY(d.Log().lines().last().startsWith(QStringLiteral("error: ")));
        QVERIFY(d.DatasetFields(QStringLiteral("S")).isEmpty());
        QCOMPARE(boxes.texts().size(), 1);  // a list asked for: the failure is shown
        d.SetErrReport(0);
        QVERIFY(d.DatasetFields(QStringLiteral("S")).isEmpty());
        QCOMPARE(boxes.texts().size(), 1);

        QBCanvas *c = d.canvas();
        const QPoint onLine(12 + 70, 12 + 45), inCell(12 + 35, 12 + 45);
        QCOMPARE(QColor(c->grab().toImage().pixel(onLine)), QColor(Qt::white));
        d.SetDisplayCell(1);
        d.SetCellRowInter(20);
        d.SetCellColInter(70);
        const QImage cells = c->grab().toImage();
        QVERIFY(QColor(cells.pixel(onLine)) != QColor(Qt::white));
        QCOMPARE(QColor(cells.pixel(inCell)), QColor(Qt::white));
    }

    // The designer draws every kind, filled or not, without data.
    void designDrawsEveryKind()
    {
        QBRDesignerControl d;
        open(d, QStringLiteral("<QBReport><Bands><Band Kind=\"Title\" Height=\"6000\"/></Bands></QBReport>"),
             QStringLiteral("draw.qbr"));
        for (int tool = 2; tool <= 11; ++tool) {
            d.SelectTool(short(tool));
            clickAt(d.canvas(), 200 + (tool - 2) % 3 * 5000, 200 + (tool - 2) / 3 * 1500);
        }
        QCOMPARE(allObjects(d).size(), 10);
        const QImage shot = d.canvas()->grab().toImage();
        // The chart draws its sample in the first series colour.
        bool chartDrawn = false;
        for (int y = 0; y < shot.height() && !chartDrawn; ++y)
            for (int x = 0; x < shot.width() && !chartDrawn; ++x)
                chartDrawn = QColor(shot.pixel(x, y)) == seriesColour(0);
        QVERIFY(chartDrawn);
    }
};

QTEST_MAIN(TestDesignCanvas)
#include "tst_designcanvas.moc"
