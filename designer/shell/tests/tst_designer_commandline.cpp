/*
 * Checks how an argument list is split into a document name, switch values and flags. The data
 * function holds one argument list per row together with the fields expected from it, and parse()
 * runs a fresh CDesignerCommandLineInfo over each row and compares its public members. A last test
 * runs the base CCommandLineInfo on its own and looks at the splash flag alone.
 */
#include <QtTest>

#include "cdesignercommandlineinfo.h"

// The designer's command line: which argument becomes the document and which
// the value of a switch.
class TestDesignerCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        // The five positions are the report server, book page, report page, book file and book
        // tag. parse() builds its list in the same order, so a new switch has to be added in both
        // places.
        QTest::addColumn<QStringList>("values");  // r, b, a, f, g
        // Test data is checked by exact type, so the rows write 80L; a plain 80 would be an int
        // and fail against a long column.
        QTest::addColumn<long>("port");
        QTest::addColumn<int>("optionI");
        QTest::addColumn<int>("slideShow");

        const QStringList none{"", "", "", "", ""};
        QTest::newRow("nothing") << QStringList{} << "" << none << 80L << 0 << 0;
        QTest::newRow("file alone") << QStringList{"x.qbr"} << "x.qbr" << none << 80L << 0 << 0;
        QTest::newRow("file before switch") << QStringList{"x.qbr", "-r", "server"} << "x.qbr"
                                            << QStringList{"server", "", "", "", ""} << 80L << 0 << 0;
        // A value switch stays open after its first value. Here "server" is stored for -r, then
        // "x.qbr" replaces it, and no document name is left.
        QTest::newRow("file after value switch goes to the switch")
            << QStringList{"-r", "server", "x.qbr"} << "" << QStringList{"x.qbr", "", "", "", ""} << 80L << 0 << 0;
        // -s takes no value but still ends the open -r, so "x.bok" becomes the document and
        // "server" stays.
        QTest::newRow("file after -s") << QStringList{"-r", "server", "-s", "x.bok"} << "x.bok"
                                       << QStringList{"server", "", "", "", ""} << 80L << 0 << 1;
        QTest::newRow("slash flags") << QStringList{"/b", "book.asp", "/a", "rep.asp"} << ""
                                     << QStringList{"", "book.asp", "rep.asp", "", ""} << 80L << 0 << 0;
        QTest::newRow("all switches")
            << QStringList{"doc.qbp", "-r", "srv", "-o", "8080", "-b", "b.asp", "-a", "a.asp", "-f", "f.bok", "-g", "tag",
                           "-i", "7", "-s"}
            << "doc.qbp" << QStringList{"srv", "b.asp", "a.asp", "f.bok", "tag"} << 8080L << 7 << 1;
        QTest::newRow("flags are case-sensitive") << QStringList{"-R", "server"} << "server" << none << 80L << 0 << 0;
        QTest::newRow("port not a number") << QStringList{"-o", "abc"} << "" << none << 0L << 0 << 0;
        // Leading blanks are skipped and reading stops at the first non-digit, so " 81x" gives 81.
        // Text without a leading number gives 0, not the default 80.
        QTest::newRow("port with trailing text") << QStringList{"-o", " 81x"} << "" << none << 81L << 0 << 0;
        QTest::newRow("i with text") << QStringList{"-i", "7x"} << "" << none << 80L << 7 << 0;
        // "-3" starts with a dash, so it counts as an unknown flag. It closes -i, which keeps 0,
        // and "y" is then free to be the document.
        QTest::newRow("a negative number is a flag") << QStringList{"-i", "-3", "y"} << "y" << none << 80L << 0 << 0;
        QTest::newRow("later value overwrites") << QStringList{"-g", "one", "two"} << ""
                                                << QStringList{"", "", "", "", "two"} << 80L << 0 << 0;
        QTest::newRow("unknown flag takes no value") << QStringList{"-x", "y.qbr"} << "y.qbr" << none << 80L << 0 << 0;
        QTest::newRow("s is not sticky for values") << QStringList{"-s", "a.qbr", "b.qbr"} << "b.qbr" << none << 80L << 0 << 1;
        // A slash opens both flags and absolute paths: "/b" is a switch, while "/home/u/x.qbr" has
        // to come through as a file name.
        QTest::newRow("absolute paths are files") << QStringList{"/home/u/x.qbr"} << "/home/u/x.qbr" << none << 80L << 0 << 0;
        QTest::newRow("absolute path in the root") << QStringList{"-s", "/x.bok"} << "/x.bok" << none << 80L << 0 << 1;
        QTest::newRow("absolute path as a value") << QStringList{"/f", "/srv/b.bok"} << ""
                                                  << QStringList{"", "", "", "/srv/b.bok", ""} << 80L << 0 << 0;
        QTest::newRow("flag text is whole") << QStringList{"-rr", "v"} << "v" << none << 80L << 0 << 0;
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFETCH(QStringList, values);
        QFETCH(long, port);
        QFETCH(int, optionI);
        QFETCH(int, slideShow);

        CDesignerCommandLineInfo info;
        info.ParseCommandLine(args);
        QCOMPARE(info.m_strFileName, file);
        // The shell command has no column of its own because it follows from the file: an empty
        // name means a new document, a name means open.
        QCOMPARE(info.m_nShellCommand, file.isEmpty() ? CCommandLineInfo::FileNew : CCommandLineInfo::FileOpen);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE((QStringList{info.m_strReportServer, info.m_strBookAsp, info.m_strReportAsp, info.m_strBookFile,
                              info.m_strBookTag}),
                 values);
        QCOMPARE(info.m_nReportServerPort, port);
        QCOMPARE(info.m_nOptionI, optionI);
        QCOMPARE(info.m_bSlideShow, slideShow);
    }

    // The plain parse of the first step only decides whether the splash shows.
    void splashSwitches()
    {
        for (const auto &[args, splash] : {std::pair{QStringList{"x.qbr"}, true}, {QStringList{"-Embedding"}, false},
                                          {QStringList{"/automation"}, false}}) {
            CCommandLineInfo info;
            info.ParseCommandLine(args);
            QCOMPARE(info.m_bShowSplash, splash);
        }
    }
};

QTEST_APPLESS_MAIN(TestDesignerCommandLine)
#include "tst_designer_commandline.moc"
