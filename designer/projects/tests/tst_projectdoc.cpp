/*
 * Tests CProjectDoc by saving documents to a temporary folder, opening them again, and comparing
 * the raw XML and the resulting records. The slots also feed it hand-written project files, paths
 * that can't be written, and the path and connection string conversions it relies on. The folder,
 * the TAVIMO_REGISTRY_DIR variable and the static members s_askSavePath and s_nNewProjectCount are
 * shared by the whole run, so a slot that depends on one sets it first. Each save callback
 * captures locals or the test object by reference, so a slot that saves a document without a path
 * has to install its own.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "cprojectdoc.h"
#include "messages.h"

class TestProjectDoc : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    static void write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        // QVERIFY returns from the function it stands in, here just this helper. A failed open is
        // recorded, but the calling test carries on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The data reaches the disk when f is destroyed at the end of the helper, so callers can
        // open the path straight away.
        f.write(text);
    }
    // Gives an empty array both for an empty file and for one that can't be opened. A test that
    // merely checks that some text is absent must therefore also check that something was read.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before the first document exists, so that stored passwords land in the temporary
        // folder. The round trip test reads them back from config/designer-secrets.ini.
        qputenv("TAVIMO_REGISTRY_DIR", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }

    // Saves one document with awkward content, checks the text of the file and of the password
    // store, then opens the file twice: once with the same store, where the records must be equal,
    // and once with an empty store, where the passwords must be gone.
    void roundTripKeepsRecordsAndKeepsPasswordsOutOfTheFile()
    {
        CProjectDoc doc;
        doc.SetName(QStringLiteral("税务报表"));
        // A raw line break in an XML attribute is read back as a space, and the markup characters
        // would break the attribute. Both have to be escaped for the description to come back
        // equal.
        doc.SetDescription(QStringLiteral("第一行\n第二行 <&\"'>"));
        auto report = [&](const char *name, const char *cat, const char *path) {
            auto *r = new CReportItem;
            r->m_strName = QString::fromUtf8(name);
            r->m_strDescription = QStringLiteral("说明\r\n\t末");
            r->m_strCategoryId = QString::fromLatin1(cat);
            r->m_strPath = QString::fromUtf8(path);
            doc.GetReports().append(r);
        };
        report("月报.qbr", "1", "sub\\月报.qbr");
        report("年报.qbr", "2", "D:\\reports\\年报.qbr");
        // Naming std::tuple once fixes the element type, and the other braces convert to it. The
        // ids form a chain, 3 under 2 under 1, with an empty parent id for the root.
        for (auto [id, parent, name] : {std::tuple{"1", "", "报表"}, {"2", "1", "月度"}, {"3", "2", "附表"}}) {
            auto *c = new CCategoryItem;
            c->m_strId = QString::fromLatin1(id);
            c->m_strParentId = QString::fromLatin1(parent);
            c->m_strName = QString::fromUtf8(name);
            doc.GetCategories().append(c);
        }
        auto *a = new CDataSourceItem;
        a->m_strName = QStringLiteral("Main");
        a->m_nConnectionType = 0;
        // Holds two passwords of its own: a quoted one containing the separator, which a plain
        // split at semicolons would cut in half, and a short pwd at the end with no semicolon
        // after it.
        a->m_strConnectionString = QStringLiteral("Provider=SQLOLEDB;Password=\"s;e\";Data Source=srv;pwd=x");
        a->m_strPassword = QStringLiteral("topsecret");
        auto *b = new CDataSourceItem;
        b->m_strName = QStringLiteral("备用");
        b->m_nConnectionType = 2;
        b->m_strServer = QStringLiteral("syb");
        b->m_strDatabase = QStringLiteral("db");
        b->m_strUser = QStringLiteral("sa");
        b->m_strPassword = QStringLiteral("other");
        // The first source leaves this field alone, so the file must show a Default attribute for
        // the second source and none for the first.
        b->m_nDefault = -1;
        doc.GetDataSources() << a << b;

        const QString path = file(QStringLiteral("rt.prj"));
        int asked = 0;
        // Counts the questions: the first save has no path and must ask, the second must reuse the
        // path it was given, so the count stays at 1.
        CProjectDoc::s_askSavePath = [&] { ++asked; return path; };
        doc.SetModifiedFlag(true);
        QVERIFY(doc.OnSaveDocument());
        QVERIFY(doc.OnSaveDocument());
        QCOMPARE(asked, 1);
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.GetPath(), path);

        // The secrets are searched for as plain substrings of the whole file. No name, description
        // or path used in this test may contain one of these words, or the check fails for the
        // wrong reason.
        const QByteArray text = read(path);
        QVERIFY(text.startsWith("<QBRProject Name=\""));
        // With no line break in the whole text, the one in the description must have been written
        // as a character reference.
        QVERIFY(!text.contains('\n'));
        QVERIFY(!text.contains("topsecret"));
        QVERIFY(!text.contains("other"));
        QVERIFY(!text.contains("s;e"));
        QVERIFY(!text.contains("pwd"));
        // The two counts belong together: one attribute with -1, and no further Default with
        // another value.
        QCOMPARE(text.count("Default=\"-1\""), 1);
        QCOMPARE(text.count("Default="), 1);
        QCOMPARE(text.count("Password=\"\""), 2);
        const QByteArray secrets = read(file(QStringLiteral("config/designer-secrets.ini")));
        // Without this check an unreadable store would pass the next line, because an empty array
        // contains none of the words.
        QVERIFY(!secrets.isEmpty());
        // The source name and the project file name must not be legible either, so the keys of the
        // store matter as much as its values.
        QVERIFY(!secrets.contains("topsecret") && !secrets.contains("Main") && !secrets.contains("rt.prj"));
        // Pins the order of elements and attributes, which a comparison of loaded records can't
        // see. Free text is matched loosely, while the connection string must appear with both
        // passwords cut out and the rest intact.
        static const QRegularExpression order(
            QStringLiteral("^<QBRProject Name=\"[^\"]*\" Description=\"[^\"]*\" Path=\"[^\"]*\"><Reports>"
                           "(<Report Name=\"[^\"]*\" Description=\"[^\"]*\" CategoryId=\"\\d\"><File Path=\"[^\"]*\"/></Report>){2}"
                           "</Reports><Categorys>(<Category Id=\"\\d\" Name=\"[^\"]*\" Description=\"\" ParentId=\"\\d?\"/>){3}"
                           "</Categorys><DataSources><DataSource Name=\"Main\" Description=\"\" ConnectionType=\"0\" "
                           "ConnectionString=\"Provider=SQLOLEDB;Data Source=srv;\" Server=\"\" Database=\"\" User=\"\" Password=\"\"/>"
                           "<DataSource Name=\"备用\" Description=\"\" ConnectionType=\"2\" ConnectionString=\"\" Server=\"syb\" "
                           "Database=\"db\" User=\"sa\" Password=\"\" Default=\"-1\"/></DataSources></QBRProject>$"));
        QVERIFY2(order.match(QString::fromUtf8(text)).hasMatch(), text.constData());

        CProjectDoc back;
        QVERIFY(back.OnOpenDocument(path));
        QVERIFY(!back.IsModified());
        QCOMPARE(back.GetName(), doc.GetName());
        QCOMPARE(back.GetDescription(), doc.GetDescription());
        QCOMPARE(back.GetReports().size(), 2);
        QCOMPARE(back.GetCategories().size(), 3);
        QCOMPARE(back.GetDataSources().size(), 2);
        // The items are held by pointer, so both sides are dereferenced to compare contents
        // instead of addresses. Comparing by index also demands that the order survives.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(*back.GetReports()[i], *doc.GetReports()[i]);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(*back.GetCategories()[i], *doc.GetCategories()[i]);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(*back.GetDataSources()[i], *doc.GetDataSources()[i]);

        // The same file read by another user (another store) has no passwords.
        qputenv("TAVIMO_REGISTRY_DIR", file(QStringLiteral("other-user")).toUtf8());
        CProjectDoc stranger;
        QVERIFY(stranger.OnOpenDocument(path));
        // Put back before the two comparisons, since a failing one leaves the test at once and
        // later tests would then run with the wrong store.
        qputenv("TAVIMO_REGISTRY_DIR", file(QStringLiteral("config")).toUtf8());
        QCOMPARE(stranger.GetDataSources()[0]->m_strPassword, QString());
        QCOMPARE(stranger.GetDataSources()[0]->m_strConnectionString, QStringLiteral("Provider=SQLOLEDB;Data Source=srv;"));
    }

    void newProjectsAreNumberedAndSavedEmpty()
    {
        // The counter is static and other tests create documents too. Starting from 0 makes the
        // expected number 1 whatever ran before.
        CProjectDoc::s_nNewProjectCount = 0;
        CProjectDoc doc;
        QVERIFY(doc.OnNewDocument());
        QCOMPARE(doc.GetName(), QStringLiteral("项目1"));
        const QString path = file(QStringLiteral("new.prj"));
        CProjectDoc::s_askSavePath = [&] { return path; };
        QVERIFY(doc.OnSaveDocument());
        // Empty lists must still be written as elements, because the reading test shows that a
        // file without Reports or Categorys is refused.
        QCOMPARE(QString::fromUtf8(read(path)),
                 QStringLiteral("<QBRProject Name=\"项目1\" Description=\"\" Path=\"%1\"><Reports/><Categorys/>"
                                "<DataSources/></QBRProject>").arg(path));
        CProjectDoc opened;
        QVERIFY(opened.OnOpenDocument(path));
        QCOMPARE(opened.GetName(), QStringLiteral("项目1"));
        // The document opened in between took no number: one new project came before, so this one
        // is number 2.
        CProjectDoc next;
        next.OnNewDocument();
        QCOMPARE(next.GetName(), QStringLiteral("项目2"));

        CProjectDoc cancelled;
        cancelled.OnNewDocument();
        cancelled.SetModifiedFlag(true);
        // An empty path stands for a cancelled question. The save must then report failure and
        // leave the modified flag set.
        CProjectDoc::s_askSavePath = [] { return QString(); };
        QVERIFY(!cancelled.OnSaveDocument());
        QVERIFY(cancelled.IsModified());
    }

    // An empty message means that no message may appear. A well-formed file lacking a section
    // names that section, while text that isn't complete XML is refused silently.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QString>("dataSources");  // name:type:default:password, ...

        // Sections are found by name, but the entries inside them are accepted under other names
        // and the comment between them is skipped. The sections may come in another order, absent
        // numbers read as 0, and a password still present in the file is taken over.
        QTest::newRow("other names")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<P Name=\"x\">\r\n <Reports><R Name=\"a\"><File Path=\"a.qbr\"/></R>"
                          "<!-- note --><R Name=\"b\"/></Reports>\r\n<DataSources><D Name=\"d\" ConnectionType=\"3\" Default=\"1\""
                          " Password=\"old\"/><D Name=\"e\"/></DataSources><Categorys><C Id=\"1\"/></Categorys></P>")
            << true << QString() << 2 << 1 << QStringLiteral("d:3:1:old,e:0:0:");
        QTest::newRow("no Categorys")
            << QByteArray("<QBRProject><Reports><Report Name=\"a\"/></Reports><DataSources/></QBRProject>") << false
            << QStringLiteral("无法读取文档：找不到节点Categorys。") << 0 << 0 << QString();
        QTest::newRow("no Reports") << QByteArray("<QBRProject><Categorys/><DataSources/></QBRProject>") << false
                                    << QStringLiteral("无法读取文档：找不到节点Reports。") << 0 << 0 << QString();
        QTest::newRow("not XML") << QByteArray("Name=x\r\n") << false << QString() << 0 << 0 << QString();
        // All three sections have begun here, so a reader that stopped looking once it had found
        // them would wrongly accept the file.
        QTest::newRow("cut short") << QByteArray("<QBRProject><Reports/><Categorys/><DataSources>") << false << QString()
                                   << 0 << 0 << QString();
        QTest::newRow("empty file") << QByteArray() << false << QString() << 0 << 0 << QString();
    }

    void reading()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        const QString path = file(QStringLiteral("read.prj"));
        write(path, text);
        // Must exist before the document is opened, so that messages raised during loading are
        // caught.
        ui::ScriptedMessages messages;
        CProjectDoc doc;
        QCOMPARE(doc.OnOpenDocument(path), ok);
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(!doc.IsModified());
        if (!ok) {
            // Nothing of a faulty file is kept, and nothing can be saved over it.
            QVERIFY(doc.GetName().isEmpty());
            QVERIFY(doc.GetPathName().isEmpty());
            QVERIFY(doc.GetReports().isEmpty() && doc.GetCategories().isEmpty() && doc.GetDataSources().isEmpty());
            return;
        }
        QFETCH(int, reports);
        QFETCH(int, categories);
        QFETCH(QString, dataSources);
        QCOMPARE(doc.GetReports().size(), reports);
        // These two lines hold for the one accepted row. A further accepted row needs at least two
        // reports, the first with the path a.qbr and the second without a File element.
        QCOMPARE(doc.GetReports()[0]->m_strPath, QStringLiteral("a.qbr"));
        QCOMPARE(doc.GetReports()[1]->m_strPath, QString());
        QCOMPARE(doc.GetCategories().size(), categories);
        QStringList got;
        for (const CDataSourceItem *d : doc.GetDataSources())
            got << QStringLiteral("%1:%2:%3:%4").arg(d->m_strName).arg(d->m_nConnectionType).arg(d->m_nDefault).arg(d->m_strPassword);
        QCOMPARE(got.join(u','), dataSources);
    }

    void openingAMissingFileChangesNothing()
    {
        CProjectDoc doc;
        doc.SetName(QStringLiteral("keep"));
        ui::ScriptedMessages messages;
        // A missing file must be noticed before the document is cleared, so the name set above
        // survives, and no message is shown.
        QVERIFY(!doc.OnOpenDocument(file(QStringLiteral("missing.prj"))));
        QCOMPARE(doc.GetName(), QStringLiteral("keep"));
        QVERIFY(messages.shown().isEmpty());
    }

    void failedSaveKeepsProjectModified()
    {
        // An ordinary file takes the place of a folder, so plain/x.prj can't be created whatever
        // rights the user has.
        write(file(QStringLiteral("plain")), "x");
        CProjectDoc doc;
        doc.OnNewDocument();
        CProjectDoc::s_askSavePath = [&] { return file(QStringLiteral("plain/x.prj")); };
        doc.SetModifiedFlag(true);
        ui::ScriptedMessages messages;
        QVERIFY(!doc.OnSaveDocument());
        QVERIFY(doc.IsModified());
        QVERIFY(messages.shown().isEmpty());
        QCOMPARE(read(file(QStringLiteral("plain"))), QByteArray("x"));
    }

    // Stored paths use backslashes and are resolved against the folder of the project file. For
    // /p/q/x.prj, the entry ..\r.qbr climbs from /p/q to /p/r.qbr. Absolute and drive paths come
    // back unchanged, as does a relative path when the project has no path yet.
    void reportPaths_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("relative") << "/p/x.prj" << "sub\\r.qbr" << "/p/sub/r.qbr";
        QTest::newRow("up a level") << "/p/q/x.prj" << "..\\r.qbr" << "/p/r.qbr";
        QTest::newRow("drive") << "/p/x.prj" << "D:\\r.qbr" << "D:\\r.qbr";
        QTest::newRow("absolute") << "/p/x.prj" << "/q/r.qbr" << "/q/r.qbr";
        QTest::newRow("unsaved") << "" << "sub\\r.qbr" << "sub\\r.qbr";
    }

    void reportPaths()
    {
        QFETCH(QString, project);
        QFETCH(QString, stored);
        QFETCH(QString, resolved);
        CProjectDoc doc;
        doc.SetPathName(project);
        CReportItem r;
        r.m_strPath = stored;
        QCOMPARE(doc.GetReportFilePath(r), resolved);
    }

    void storedPathIsRelativeInsideTheProjectFolder()
    {
        const QString path = file(QStringLiteral("where.prj"));
        write(path, "<QBRProject><Reports/><Categorys/><DataSources/></QBRProject>");
        CProjectDoc doc;
        // Without a project path there is no folder to be relative to, so the path is returned as
        // given.
        QCOMPARE(doc.MakeStoredPath(QStringLiteral("/elsewhere/a.qbr")), QStringLiteral("/elsewhere/a.qbr"));
        QVERIFY(doc.OnOpenDocument(path));
        QCOMPARE(doc.MakeStoredPath(file(QStringLiteral("sub/a.qbr"))), QStringLiteral("sub\\a.qbr"));
        QCOMPARE(doc.MakeStoredPath(QStringLiteral("/elsewhere/a.qbr")), QStringLiteral("/elsewhere/a.qbr"));
        CReportItem r;
        // MakeStoredPath and GetReportFilePath must undo each other: sub/a.qbr is stored as
        // sub\a.qbr and resolves to the full path again.
        r.m_strPath = doc.MakeStoredPath(file(QStringLiteral("sub/a.qbr")));
        QCOMPARE(doc.GetReportFilePath(r), file(QStringLiteral("sub/a.qbr")));
    }

    // The rows agree on one rule: an entry goes when its key is pwd or ends in password, whatever
    // the case and with spaces around the equals sign allowed. A key that merely begins with the
    // word stays. The entry's own semicolon goes with it and the one before it stays, so A=1;PWD =
    // y becomes A=1; with the separator kept.
    void connectionStringLosesOnlyItsPassword_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("middle") << "A=1;Password=x;B=2" << "A=1;B=2";
        QTest::newRow("last") << "A=1;PWD = y" << "A=1;";
        QTest::newRow("quoted") << "Pwd='a;b';B=2" << "B=2";
        QTest::newRow("other keys") << "Password Saved=True;PasswordX=1" << "Password Saved=True;PasswordX=1";
        QTest::newRow("none") << "Provider=MSDASQL" << "Provider=MSDASQL";
        QTest::newRow("provider key") << "Jet OLEDB:Database Password=s;B=2" << "B=2";
        QTest::newRow("any case") << "A=1;dbpassWORD=z;pwd=q" << "A=1;";
    }

    void connectionStringLosesOnlyItsPassword()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ConnectionStringWithoutPassword(in), out);
    }
};

QTEST_MAIN(TestProjectDoc)
#include "tst_projectdoc.moc"
