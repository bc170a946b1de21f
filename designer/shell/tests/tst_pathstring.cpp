/*
 * Exercises a path class that holds Windows-form text while the files themselves lie on a POSIX
 * file system. initTestCase builds a small folder tree, makes it the current folder and fixes the
 * environment variables; the _data functions then feed rows of input and expected output to the
 * tests of the same name. Some cases are pure text work, others reach real files, permissions,
 * PATH and a registry kept in a temporary folder. The environment, the current folder and the last
 * path error are shared by the whole process, so the test that changes PATH puts it back before it
 * checks anything.
 */
#include <sys/stat.h>

#include <QtTest>

#include "cpathstring.h"
#include "registry.h"

// The designer's path class on the Windows-form paths that project files store.

namespace {

QString heldForm(const QString &local)
{
    // A path such as /tmp/t becomes \tmp\t, still without a drive. The argument is copied first
    // because replace changes a string in place.
    return QString(local).replace(u'/', u'\\');
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // On failure this returns from the helper alone; the calling test would carry on without the
    // file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

}  // namespace

class TestPathString : public QObject {
    Q_OBJECT
    QTemporaryDir registryDir_;
    QTemporaryDir files_;
    QString local_;  // the folder of the file-system cases, and the current folder
    QString held_;   // the same in the held form

    // "<tmp>" stands for the held form of the test folder, "<local>" for its local form.
    QString expand(QString text) const
    {
        return text.replace("<tmp>", held_).replace("<local>", local_);
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toLocal8Bit());
        QVERIFY(files_.isValid());
        QVERIFY(QDir::setCurrent(files_.path()));
        // Read back from the process instead of taken from files_.path(): the temporary folder may
        // be reached through a symbolic link, and paths built from the current folder would then
        // not match.
        local_ = QDir::currentPath();
        held_ = heldForm(local_);
        QDir dir(local_);
        for (const char *folder : {"sub", "bin1", "bin2", "extra"})
            QVERIFY(dir.mkdir(folder));
        writeFile(local_ + "/plain.txt", "hello");
        writeFile(local_ + "/.hidden", "");
        writeFile(local_ + "/ro.txt", "x");
        // With no write permission left for anyone, the file is the one expected to report
        // ReadOnly in the fileSystem rows.
        QVERIFY(QFile::setPermissions(local_ + "/ro.txt", QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        writeFile(local_ + "/sub/inner.qbr", "<r/>");
        // These files have no execute permission, so the findOnPath rows ask for a file of that
        // name and not for a runnable one. "tool" exists in two folders to show which is searched
        // first, while "tool1" exists in bin1 alone.
        writeFile(local_ + "/bin1/tool1", "");
        writeFile(local_ + "/bin2/tool", "");
        writeFile(local_ + "/extra/tool", "");
        // The three folders are nested: the application data lie inside the profile, and the
        // profile on the system drive. One path can therefore match several variables, which is
        // what the environmentFolders rows rely on.
        qputenv("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
        qputenv("USERPROFILE", "C:\\Users\\u");
        qputenv("SystemDrive", "C:");
        qputenv("TAVIMO_TEST_FOLDER", "C:\\Data");
        // Values inherited from the machine could win a substitution or expand a name that a row
        // expects to stay as it is, so they are removed.
        for (const char *name : {"ALLUSERSPROFILE", "ProgramFiles", "SystemRoot", "WinDir", "TAVIMO_UNSET_X"})
            qunsetenv(name);
    }

    void cleaning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QString>("held");
        const uint def = CPathString::PSC_DEFAULT;
        QTest::newRow("quoted with blanks outside") << " \t\"C:\\My Docs\\a b.qbr\"  " << def << "C:\\My Docs\\a b.qbr";
        // Blanks are trimmed again once the quotes are gone, otherwise " C:\x " would keep its
        // own.
        QTest::newRow("blanks inside the quotes") << "\" C:\\x \"" << def << "C:\\x";
        QTest::newRow("one quote") << "\"" << def << "";
        QTest::newRow("environment") << "%TAVIMO_TEST_FOLDER%\\r.qbr" << def << "C:\\Data\\r.qbr";
        // Variable names are matched without regard to case, as on Windows, although the
        // environment of a POSIX system distinguishes it.
        QTest::newRow("environment, any case") << "%tavimo_test_folder%\\r.qbr" << def << "C:\\Data\\r.qbr";
        QTest::newRow("unset variable stays") << "%TAVIMO_UNSET_X%\\a" << def << "%TAVIMO_UNSET_X%\\a";
        QTest::newRow("no expansion for plain values") << "%TAVIMO_TEST_FOLDER%\\r" << uint(CPathString::PSC_PLAIN_REGISTRY)
                                                       << "%TAVIMO_TEST_FOLDER%\\r";
        QTest::newRow("dot segments") << "C:\\a\\.\\b\\..\\c.qbr" << def << "C:\\a\\c.qbr";
        // A stored path may be hung directly on the project file's path. The ".." then cancels
        // "x.prj" as if it were a folder, which leaves C:\p\sub\report.qbr.
        QTest::newRow("project-relative step") << "C:\\p\\x.prj\\..\\sub\\report.qbr" << def << "C:\\p\\sub\\report.qbr";
        // A dot counts as a step only when it makes up a whole path element, so "a.b", "c..d" and
        // ".hidden" in this row and the next are plain names.
        QTest::newRow("dots not after a backslash") << "C:\\a.b\\c..d" << def << "C:\\a.b\\c..d";
        QTest::newRow("dot name kept") << "C:\\x\\.hidden" << def << "C:\\x\\.hidden";
        QTest::newRow("above the drive root") << "C:\\a\\..\\.." << def << "C:\\";
        QTest::newRow("above a share") << "\\\\srv\\sh\\..\\x" << def << "\\\\srv\\sh\\x";
        // There is no earlier element for the leading ".." to cancel, so it has to stay or the
        // path would point elsewhere.
        QTest::newRow("relative climbing out") << "..\\a\\b" << uint(CPathString::PSC_CANONICALIZE) << "..\\a\\b";
        QTest::newRow("relative climbing out, folded") << "x\\..\\..\\a" << def << "\\a";
        QTest::newRow("long drive path") << "\\\\?\\C:\\x" << def << "C:\\x";
        QTest::newRow("long network path") << "\\\\?\\UNC\\srv\\sh\\x" << def << "\\\\srv\\sh\\x";
        QTest::newRow("long network path, lower case") << "\\\\?\\unc\\srv" << def << "\\\\srv";
        // A drive letter and colon must follow the prefix before it is removed. Six characters are
        // just enough; the five of the next row are kept whole, and so is a volume name, which has
        // no shorter form.
        QTest::newRow("long prefix, shortest") << "\\\\?\\C:" << def << "C:";
        QTest::newRow("long prefix too short") << "\\\\?\\C" << def << "\\\\?\\C";
        QTest::newRow("long prefix, other") << "\\\\?\\Volume{1}\\x" << def << "\\\\?\\Volume{1}\\x";
        QTest::newRow("slashes kept by default") << "C:/a/b" << def << "C:/a/b";
        QTest::newRow("slashes turned") << "C:/a/b" << uint(CPathString::PSC_SLASH_TO_BACKSLASH) << "C:\\a\\b";
        // Only text wholly in capitals is lowered. A single small letter, as in the next row, is
        // taken as deliberate spelling and nothing changes.
        QTest::newRow("pretty") << "C:\\WINDOWS\\X.QBR" << uint(CPathString::PSC_PRETTY) << "c:\\windows\\x.qbr";
        QTest::newRow("pretty leaves mixed case") << "C:\\Windows" << uint(CPathString::PSC_PRETTY) << "C:\\Windows";
        // The three flags depend on one another: the leading blanks must go before the opening
        // quote is recognised, and the quotes must still be there when the arguments are cut, or
        // the blank in "p q" would end the program name.
        QTest::newRow("arguments") << "  \"C:\\p q\\x.exe\" /a /b"
                                   << uint(CPathString::PSC_REMOVE_ARGS | CPathString::PSC_TRIM | CPathString::PSC_UNQUOTE)
                                   << "C:\\p q\\x.exe";
        // The tail is cut when a number follows the comma, blanks allowed. In the next row
        // "b\x.dll" follows it, so the comma belongs to the folder name.
        QTest::newRow("icon index") << "C:\\x.dll, 3" << uint(CPathString::PSC_REMOVE_ICON_INDEX) << "C:\\x.dll";
        QTest::newRow("comma without a number") << "C:\\a,b\\x.dll" << uint(CPathString::PSC_REMOVE_ICON_INDEX)
                                                << "C:\\a,b\\x.dll";
    }
    void cleaning()
    {
        QFETCH(QString, text);
        QFETCH(uint, flags);
        QFETCH(QString, held);
        const CPathString path(text, flags);
        QCOMPARE(path.Text(), held);
        QCOMPARE(path.GetString(3), held);  // never quoted, spaces or not
    }

    void copiesAreNotCleanedAgain()
    {
        // Flags of 0 switch cleaning off, so the blanks and quotes survive and a second cleaning
        // during the copy would show.
        const CPathString raw(" \"x\" ", 0);
        const CPathString copy(raw);
        QCOMPARE(copy.Text(), QString(" \"x\" "));
        CPathString assigned;
        // Assigning plain text does clean it with the default steps, unlike copying another path
        // object.
        assigned = QString(" \"x\" ");
        QCOMPARE(assigned.Text(), QString("x"));
        assigned = assigned.Text();  // its own text: nothing happens
        QCOMPARE(assigned.Text(), QString("x"));
        QCOMPARE(CPathString("C:\\a\\b").GetString(CPathString::PSO_FORWARD_SLASHES), QString("C:/a/b"));
    }

    void rootTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::newRow("drive root") << "C:\\x" << int(CPathString::PRT_DRIVE_ROOT) << 3;
        QTest::newRow("relative drive") << "C:x" << int(CPathString::PRT_DRIVE) << 2;
        QTest::newRow("server") << "\\\\srv" << int(CPathString::PRT_SERVER) << 5;
        QTest::newRow("server and backslash") << "\\\\srv\\" << int(CPathString::PRT_SERVER) << 6;
        QTest::newRow("share") << "\\\\srv\\sh\\x" << int(CPathString::PRT_SHARE) << 9;
        QTest::newRow("share alone") << "\\\\srv\\sh" << int(CPathString::PRT_SHARE) << 8;
        QTest::newRow("url") << "http://x/y" << int(CPathString::PRT_URL) << 7;
        QTest::newRow("mailto") << "mailto:" << int(CPathString::PRT_SCHEME) << 7;
        // A colon isn't accepted in a server name, so the text has no root at all instead of a
        // shorter one.
        QTest::newRow("malformed server") << "\\\\srv:" << int(CPathString::PRT_NONE) << 0;
        QTest::newRow("long path") << "\\\\?\\C:\\x" << int(CPathString::PRT_LONG_PATH) << 7;
        QTest::newRow("empty") << "" << int(CPathString::PRT_NONE) << 0;
        QTest::newRow("relative") << "x\\y" << int(CPathString::PRT_NONE) << 0;
        QTest::newRow("rooted without drive") << "\\x" << int(CPathString::PRT_NONE) << 0;
    }
    void rootTypes()
    {
        QFETCH(QString, path);
        QFETCH(int, type);
        QFETCH(int, length);
        const CPathString p(path, 0);
        // Starting from -1 shows that the output is written even when there is no root and the
        // answer is 0.
        int gotLength = -1;
        QCOMPARE(p.GetRootType(&gotLength), type);
        QCOMPARE(gotLength, length);
        int gotType = -1;
        QCOMPARE(p.GetRoot(&gotType), path.left(length));
        QCOMPARE(gotType, type);
    }

    void parts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dirWithRoot");
        QTest::addColumn<QString>("dirWithoutRoot");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("rootPart");
        QTest::newRow("drive file") << "C:\\x\\y.qbr" << "C:\\x\\" << "x\\" << "y.qbr" << "y" << "qbr" << "C:\\";
        // A trailing backslash makes the last element a folder: the file name is empty, the title
        // is "x\" with its backslash, and the directory is what lies above it.
        QTest::newRow("folder") << "C:\\x\\" << "C:\\" << "" << "" << "x\\" << "" << "C:\\";
        QTest::newRow("last extension") << "a.b.qbr" << "" << "" << "a.b.qbr" << "a.b" << "qbr" << "";
        // The dot in "dir.d" comes before the last backslash and therefore doesn't start an
        // extension.
        QTest::newRow("no extension") << "dir.d\\name" << "dir.d\\" << "dir.d\\" << "name" << "name" << "" << "";
        QTest::newRow("share") << "\\\\srv\\sh\\r\\a.qbr" << "\\\\srv\\sh\\r\\" << "r\\" << "a.qbr" << "a" << "qbr"
                               << "\\\\srv\\sh\\";
    }
    void parts()
    {
        QFETCH(QString, path);
        const CPathString p(path);
        // QTEST compares with the named column directly, which is why only the path is fetched
        // above.
        QTEST(p.GetDirectory(true).Text(), "dirWithRoot");
        QTEST(p.GetDirectory(false).Text(), "dirWithoutRoot");
        QTEST(p.GetFileName(), "fileName");
        QTEST(p.GetTitle(), "title");
        QTEST(p.GetExtension(), "extension");
        QTEST(p.GetRootPart(), "rootPart");
    }

    void drives()
    {
        QCOMPARE(CPathString("c:\\x").GetDriveNumber(), 2);
        QCOMPARE(CPathString("c:\\x").GetDriveLetter(), 'C');
        QCOMPARE(CPathString("\\\\srv\\x").GetDriveNumber(), -1);
        QCOMPARE(CPathString("\\\\srv\\x").GetDriveLetter(), char(0));
        QCOMPARE(CPathString::BuildRoot(3).Text(), QString("D:\\"));
        QCOMPARE(CPathString::BuildRoot(26).Text(), QString());
        QCOMPARE(DriveLetterOfText("e:"), 'E');
        QCOMPARE(DriveLetterOfText("1:\\"), char(0));
        // Without the colon a single letter could be an ordinary file name, so it isn't taken as a
        // drive.
        QCOMPARE(DriveLetterOfText("e"), char(0));
    }

    void relative_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("result");
        QTest::newRow("inside, other case") << "C:\\Proj\\r\\a.qbr" << "c:\\proj" << true << "r\\a.qbr";
        QTest::newRow("base with backslash") << "C:\\Proj\\a.qbr" << "C:\\Proj\\" << true << "a.qbr";
        // A path equal to its base, or the base folder itself two rows down, would be left with
        // empty text, so the call reports false and changes nothing.
        QTest::newRow("the path itself") << "C:\\Proj\\r\\a.qbr" << "C:\\Proj\\r\\a.qbr" << false
                                         << "C:\\Proj\\r\\a.qbr";
        // The base must end at a folder boundary. C:\Pro matches the first characters of C:\Proj
        // but names another folder.
        QTest::newRow("partial folder name") << "C:\\Proj\\r\\a.qbr" << "C:\\Pro" << false << "C:\\Proj\\r\\a.qbr";
        QTest::newRow("the folder itself") << "C:\\Proj\\" << "C:\\Proj" << false << "C:\\Proj\\";
        QTest::newRow("elsewhere") << "D:\\x.qbr" << "C:\\Proj" << false << "D:\\x.qbr";
    }
    void relative()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(bool, changed);
        QFETCH(QString, result);
        CPathString p(path);
        QCOMPARE(p.MakeRelative(CPathString(base)), changed);
        QCOMPARE(p.Text(), result);
        if (changed) {  // and back again
            QVERIFY(p.MakeAbsolute(CPathString(base)));
            // The base supplies its own spelling on the way back: "r\a.qbr" joined to "c:\proj"
            // gives c:\proj\r\a.qbr, so letter case can't be compared.
            QCOMPARE(p.Text().toLower(), path.toLower());
        }
    }

    void absolute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("result");
        QTest::newRow("relative") << "r\\a.qbr" << "C:\\Proj\\" << true << "C:\\Proj\\r\\a.qbr";
        QTest::newRow("base without backslash") << "r\\a.qbr" << "C:\\Proj" << true << "C:\\Proj\\r\\a.qbr";
        // The texts are joined first and folded afterwards: C:\Proj\p\..\s\a.qbr loses "p\..",
        // leaving C:\Proj\s\a.qbr.
        QTest::newRow("parent step") << "..\\s\\a.qbr" << "C:\\Proj\\p" << true << "C:\\Proj\\s\\a.qbr";
        QTest::newRow("absolute") << "C:\\x.qbr" << "C:\\Proj\\" << false << "C:\\x.qbr";
        QTest::newRow("network") << "\\\\srv\\sh\\x" << "C:\\Proj\\" << false << "\\\\srv\\sh\\x";
    }
    void absolute()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(bool, changed);
        QFETCH(QString, result);
        // Trimming alone leaves the dot steps in place, so the folding seen in the result is the
        // work of MakeAbsolute.
        CPathString p(path, CPathString::PSC_TRIM);
        QCOMPARE(p.MakeAbsolute(CPathString(base)), changed);
        QCOMPARE(p.Text(), result);
    }

    void joiningAndExtensions()
    {
        CPathString p("C:\\x");
        p.Append("y");
        QCOMPARE(p.Text(), QString("C:\\x\\y"));
        // A leading backslash doesn't restart at the root and isn't doubled; the text is still
        // added below the current path.
        p.Append("\\z");
        QCOMPARE(p.Text(), QString("C:\\x\\y\\z"));
        // Appending folds the steps at once: C:\x\y\z\..\..\w drops "z" and then "y".
        p.Append("..\\..\\w");
        QCOMPARE(p.Text(), QString("C:\\x\\w"));
        // Appending nothing just makes sure of a closing backslash, which RemoveBackslash takes
        // off again.
        p.Append({});
        QCOMPARE(p.Text(), QString("C:\\x\\w\\"));
        p.RemoveBackslash();
        QCOMPARE(p.Text(), QString("C:\\x\\w"));
        QCOMPARE(CPathString::Combine(CPathString("C:\\"), "a").Text(), QString("C:\\a"));
        CPathString root("C:\\");
        // The backslash of a drive root stays, because C: without it means the current folder of
        // that drive.
        root.RemoveBackslash();
        QCOMPARE(root.Text(), QString("C:\\"));

        CPathString name("C:\\x\\a");
        // The dot is supplied when the caller leaves it out, and the calls below show that one
        // given explicitly isn't doubled.
        name.AddExtension("qbr");
        QCOMPARE(name.Text(), QString("C:\\x\\a.qbr"));
        name.AddExtension(".bok");  // has one already
        QCOMPARE(name.Text(), QString("C:\\x\\a.qbr"));
        name.RenameExtension("bok");
        QCOMPARE(name.Text(), QString("C:\\x\\a.bok"));
        name.RenameExtension(".qbp");
        QCOMPARE(name.Text(), QString("C:\\x\\a.qbp"));
        name.RemoveExtension();
        QCOMPARE(name.Text(), QString("C:\\x\\a"));
        // An empty extension still adds the dot.
        name.AddExtension({});
        QCOMPARE(name.Text(), QString("C:\\x\\a."));
        // Each call takes away the last element with the backslash before it, until the root is
        // reached and its backslash has to stay.
        name.RemoveFileSpec();
        QCOMPARE(name.Text(), QString("C:\\x"));
        name.RemoveFileSpec();
        QCOMPARE(name.Text(), QString("C:\\"));

        // Whole elements are compared without regard to case and the spelling comes from the
        // object, not the argument. When just the drive is shared, the next check expects the root
        // with its backslash.
        QCOMPARE(CPathString("C:\\win\\desktop").GetCommonPrefix("c:\\WIN\\tray").Text(), QString("C:\\win"));
        QCOMPARE(CPathString("C:\\a").GetCommonPrefix("C:\\b").Text(), QString("C:\\"));
        QCOMPARE(CPathString("C:\\a").GetCommonPrefix("D:\\a").Text(), QString());
        // The flag says whether the starting path is a folder. Here it is false, so "f.qbr" is
        // dropped first and the walk starts in C:\a\b: one step up, then down to x\y.qbr. With
        // true, C:\a itself is the start and the result begins with a dot step.
        QCOMPARE(CPathString("C:\\a\\b\\f.qbr").RelativePathTo("C:\\a\\x\\y.qbr", false).Text(),
                 QString("..\\x\\y.qbr"));
        QCOMPARE(CPathString("C:\\a").RelativePathTo("C:\\a\\b.txt", true).Text(), QString(".\\b.txt"));
        // No relative path leads from one drive to another, so the answer is empty text.
        QCOMPARE(CPathString("C:\\a").RelativePathTo("D:\\b.txt", true).Text(), QString());
        QCOMPARE(CPathString("C:\\a").RelativePathTo({}, true).Text(), QString());

        QVERIFY(CPathString("C:\\x\\a.QBR").MatchSpec("*.qbr"));
        // Several patterns may be separated by semicolons, with blanks after them, and one match
        // is enough.
        QVERIFY(CPathString("C:\\x\\a.qbr").MatchSpec("*.bok; *.qbr"));
        // The question mark needs one character between "a" and the dot, and there is none. "*.*"
        // in the next check follows the Windows habit of matching names without a dot too.
        QVERIFY(!CPathString("C:\\x\\a.qbr").MatchSpec("a?.qbr"));
        QVERIFY(CPathString("noext").MatchSpec("*.*"));
    }

    void commandLinesAndIcons()
    {
        QString arguments;
        // The closing quote ends the program name, and the blanks before the first argument belong
        // to neither part.
        const CPathString exe = CPathString::SplitCommandLine("  \"C:\\p q\\x.exe\"  /a /b", &arguments);
        QCOMPARE(exe.Text(), QString("C:\\p q\\x.exe"));
        QCOMPARE(arguments, QString("/a /b"));
        int index = 0;
        const CPathString icon = CPathString::SplitIconLocation("\"C:\\x.dll\",-3", &index);
        QCOMPARE(icon.Text(), QString("C:\\x.dll"));
        // The sign is part of the index, so a negative number after the comma has to come back
        // negative.
        QCOMPARE(index, -3);
    }

    void environmentFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("substituted");
        QTest::addColumn<QString>("result");
        // Three variables fit this path: the system drive, the profile and the application data
        // folder. The longest has to win, otherwise the result would begin with %USERPROFILE% or
        // %SystemDrive%.
        QTest::newRow("application data") << "C:\\Users\\u\\AppData\\Roaming\\Q\\a.qbr" << true
                                          << "%APPDATA%\\Q\\a.qbr";
        QTest::newRow("profile, other case") << "c:\\users\\u\\Desktop\\x" << true << "%USERPROFILE%\\Desktop\\x";
        QTest::newRow("system drive only") << "C:\\Other\\x" << true << "%SystemDrive%\\Other\\x";
        QTest::newRow("other drive") << "D:\\x" << false << "D:\\x";
    }
    void environmentFolders()
    {
        QFETCH(QString, path);
        QFETCH(bool, substituted);
        QFETCH(QString, result);
        CPathString p(path);
        QCOMPARE(p.SubstituteEnvFolders(), substituted);
        QCOMPARE(p.Text(), result);
        QCOMPARE(CPathString(p.Text()).Text().toLower(), path.toLower());  // expands back

        QCOMPARE(GetEnvironmentText("TAVIMO_UNSET_X"), QString());
        // An unset variable and an empty result look alike in the returned text, so the error is
        // what tells them apart. The successful call after it must reset the error.
        QCOMPARE(PathLastError(), PathError::EnvVarNotFound);
        QCOMPARE(GetEnvironmentText("SystemDrive"), QString("C:"));
        QCOMPARE(PathLastError(), PathError::Success);
    }

    void registry()
    {
        const QString key = "SOFTWARE\\Quorbel\\qbdesign";
        const CPathString path("C:\\Users\\u\\AppData\\Roaming\\Q\\last.prj");
        // The last argument chooses an expandable value, whose text has its folder replaced by a
        // variable before it is stored. With false the path is written as it stands.
        QCOMPARE(path.WriteToRegistry(RegistryHive::LocalMachine, key, "Expand", true), PathError::Success);
        QCOMPARE(path.WriteToRegistry(RegistryHive::LocalMachine, key, "Plain", false), PathError::Success);
        TRegistry reg(RegistryHive::LocalMachine);
        QVERIFY(reg.OpenKeyReadOnly(key));
        QCOMPARE(reg.ReadString("Expand"), QString("%APPDATA%\\Q\\last.prj"));
        QCOMPARE(reg.ReadString("Plain"), path.Text());

        // Reading expands the variable again, so both kinds of value give the caller the same
        // path.
        QCOMPARE(CPathString::ReadFromRegistry(RegistryHive::LocalMachine, key, "Expand").Text(), path.Text());
        QCOMPARE(PathLastError(), PathError::Success);
        QCOMPARE(CPathString::ReadFromRegistry(RegistryHive::LocalMachine, key, "Plain").Text(), path.Text());

        // a plain value keeps its percent signs; a plain rewrite drops the expandable type
        reg.CloseKey();
        // The first opening was for reading only, so the key is opened again for writing. It
        // exists by now and needn't be created.
        QVERIFY(reg.OpenKey(key, false));
        QVERIFY(reg.WriteString("Literal", " \"%APPDATA%\\x\" "));
        // Blanks and quotes are still cleaned from a plain value; only the expansion is left out.
        QCOMPARE(CPathString::ReadFromRegistry(RegistryHive::LocalMachine, key, "Literal").Text(),
                 QString("%APPDATA%\\x"));
        // Flags of 0 keep the constructor from expanding %APPDATA% before it is stored. The value
        // had been expandable, and if it kept that type the read below would return the real
        // folder.
        QCOMPARE(CPathString("%APPDATA%\\y", 0).WriteToRegistry(RegistryHive::LocalMachine, key, "Expand", false),
                 PathError::Success);
        QCOMPARE(CPathString::ReadFromRegistry(RegistryHive::LocalMachine, key, "Expand").Text(),
                 QString("%APPDATA%\\y"));

        QCOMPARE(CPathString::ReadFromRegistry(RegistryHive::LocalMachine, key, "Missing").Text(), QString());
        QCOMPARE(PathLastError(), PathError::FileNotFound);
        // A key absent from the other hive gives the same empty text and the same error as a
        // missing value.
        QCOMPARE(CPathString::ReadFromRegistry(RegistryHive::CurrentUser, key, "Expand").Text(), QString());
        QCOMPARE(PathLastError(), PathError::FileNotFound);
    }

    void fileSystem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<quint64>("size");
        using namespace FileAttributes;
        QTest::newRow("file") << "<tmp>\\plain.txt" << true << false << Normal << quint64(5);
        // A leading dot stands in for the hidden attribute, which POSIX files don't have. Normal
        // is expected when no other attribute applies.
        QTest::newRow("dot-file") << "<tmp>\\.hidden" << true << false << Hidden << quint64(0);
        QTest::newRow("read-only file") << "<tmp>\\ro.txt" << true << false << ReadOnly << quint64(1);
        QTest::newRow("folder") << "<tmp>\\sub" << true << true << Directory << quint64(0);
        QTest::newRow("folder with backslash") << "<tmp>\\sub\\" << true << true << Directory << quint64(0);
        QTest::newRow("file in a folder") << "<tmp>\\sub\\inner.qbr" << true << false << Normal << quint64(4);
        QTest::newRow("local form") << "<local>/sub/inner.qbr" << true << false << Normal << quint64(4);
        QTest::newRow("relative, current folder") << "sub\\inner.qbr" << true << false << Normal << quint64(4);
        QTest::newRow("missing") << "<tmp>\\missing.txt" << false << false << Invalid << quint64(0);
        // The closing backslash demands a folder, so a file of that name doesn't count as
        // existing.
        QTest::newRow("file as a folder") << "<tmp>\\plain.txt\\" << false << false << Invalid << quint64(0);
        // Drive, network and URL paths have no place in the local file system. They must be
        // reported as missing, not looked up by their last part, which does exist in the current
        // folder.
        QTest::newRow("drive path") << "C:\\plain.txt" << false << false << Invalid << quint64(0);
        QTest::newRow("network path") << "\\\\srv\\sh\\plain.txt" << false << false << Invalid << quint64(0);
        QTest::newRow("url") << "file://<local>/plain.txt" << false << false << Invalid << quint64(0);
        QTest::newRow("empty") << "" << false << false << Invalid << quint64(0);
    }
    void fileSystem()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QFETCH(bool, folder);
        QFETCH(quint32, attributes);
        QFETCH(quint64, size);
        const CPathString p(expand(path), 0);
        QCOMPARE(p.Exists(), exists);
        QCOMPARE(p.IsDirectory(), folder);
        QCOMPARE(p.GetAttributes(), attributes);
        QVERIFY(!p.IsSystemFolder());

        FileAttributeData data;
        // The fields start with leftovers so that a failed call is seen to clear them. The
        // structure then holds attributes of 0, while GetAttributes answers Invalid for the same
        // path.
        data.attributes = 0x1234;
        data.size = 99;
        data.lastWriteTime = QDateTime::currentDateTime();
        QCOMPARE(p.GetAttributesEx(&data), exists);
        QCOMPARE(data.attributes, exists ? attributes : 0u);
        QCOMPARE(data.size, size);
        QCOMPARE(data.lastWriteTime.isValid(), exists);
        QCOMPARE(data.creationTime.isValid(), exists);
        // A null pointer gives false even in the rows where the file exists.
        QVERIFY(!p.GetAttributesEx(nullptr));
    }

    void systemFolders()
    {
        const QString folder = local_ + "/sub";
        struct stat before {};
        // The mode includes group write and set-group-id, two bits that a careless change of
        // permissions would lose.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 02775) == 0);
        // The mode is read back, not assumed, because the system may refuse the set-group-id bit
        // for a group the user isn't in.
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &before) == 0);

        const CPathString sub(held_ + "\\sub");
        QVERIFY(!sub.IsSystemFolder());
        // An old error is planted so that Success below proves the call resets it.
        SetPathLastError(99);
        QVERIFY(sub.MakeSystemFolder(true));
        QCOMPARE(PathLastError(), PathError::Success);
        QVERIFY(sub.IsSystemFolder());
        // The mark of a system folder is the read-only attribute on a directory, which is also why
        // sub must be changed back before later tests use it.
        QCOMPARE(sub.GetAttributes(), FileAttributes::Directory | FileAttributes::ReadOnly);
        QVERIFY(sub.MakeSystemFolder(true));  // already one
        SetPathLastError(99);
        QVERIFY(sub.MakeSystemFolder(false));
        QCOMPARE(PathLastError(), PathError::Success);
        QVERIFY(!sub.IsSystemFolder());
        struct stat after {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &after) == 0);
        QCOMPARE(after.st_mode, before.st_mode);  // group bits and set-group-id survive

        QVERIFY(!CPathString(held_ + "\\plain.txt").MakeSystemFolder(true));
        QCOMPARE(PathLastError(), PathError::NotADirectory);
        // The refusal has to come before any permission is touched, so the file's attributes are
        // unchanged.
        QCOMPARE(CPathString(held_ + "\\plain.txt").GetAttributes(), FileAttributes::Normal);
        QVERIFY(!CPathString(held_ + "\\none").MakeSystemFolder(true));
        QCOMPARE(PathLastError(), PathError::FileNotFound);
        // Even a request to clear the mark fails on a drive path, since no local folder
        // corresponds to it.
        QVERIFY(!CPathString("C:\\Windows").MakeSystemFolder(false));
        QCOMPARE(PathLastError(), PathError::FileNotFound);

        // without a path the mask is tested
        using namespace FileAttributes;
        // A directory needs ReadOnly or System beside it to qualify; neither bit is enough alone.
        // Invalid, the answer for a missing path, is refused as well.
        QVERIFY(CPathString().IsSystemFolder(Directory | ReadOnly));
        QVERIFY(CPathString().IsSystemFolder(Directory | System));
        QVERIFY(!CPathString().IsSystemFolder(Directory));
        QVERIFY(!CPathString().IsSystemFolder(ReadOnly));
        QVERIFY(!CPathString().IsSystemFolder(Invalid));
    }

    void fullPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("qualified");
        QTest::newRow("relative") << "a\\b.qbr" << "<tmp>\\a\\b.qbr" << "<tmp>\\a\\b.qbr";
        QTest::newRow("slashes") << "sub/x.qbr" << "<tmp>\\sub\\x.qbr" << "<tmp>\\sub\\x.qbr";
        QTest::newRow("dot steps") << ".\\a\\..\\b" << "<tmp>\\b" << "<tmp>\\b";
        // MakeFullPath leaves an already rooted path as it is, dot steps included, while
        // SearchAndQualify folds them too. Relative paths come out folded from both.
        QTest::newRow("rooted") << "\\abs\\.\\x" << "\\abs\\.\\x" << "\\abs\\x";
        QTest::newRow("local absolute") << "/abs/x" << "\\abs\\x" << "\\abs\\x";
        QTest::newRow("drive path") << "C:\\a\\..\\b" << "C:\\a\\..\\b" << "C:\\b";
        // Empty text stays empty and doesn't turn into the current folder.
        QTest::newRow("empty") << "" << "" << "";
    }
    void fullPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, full);
        QFETCH(QString, qualified);
        // The default cleaning would fold the dot steps on construction and hide the difference
        // between the two calls.
        CPathString p(path, 0);
        p.MakeFullPath();
        QCOMPARE(p.Text(), expand(full));
        CPathString q(path, 0);
        q.SearchAndQualify();
        QCOMPARE(q.Text(), expand(qualified));
    }

    void programAndCurrentFolder()
    {
        const CPathString current = CPathString::GetCurrentFolder();
        QCOMPARE(current.Text(), held_);
        QCOMPARE(current.LocalPath(), local_);
        // Turning the held form's backslashes round must give back exactly the local path.
        QCOMPARE(current.GetBstr(CPathString::PSO_FORWARD_SLASHES), local_);
        const CPathString program = CPathString::GetModulePath();
        QCOMPARE(program.LocalPath(), QCoreApplication::applicationFilePath());
        QVERIFY(program.Exists());
        QVERIFY(!program.IsDirectory());
        // The test program has to be built under this name for the check to hold.
        QCOMPARE(program.GetFileName(), QString("designer_xml_tst_pathstring"));
    }

    void findOnPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("result");
        QTest::newRow("on PATH") << "tool" << QStringList() << true << "<tmp>\\bin2\\tool";
        QTest::newRow("first PATH folder") << "tool1" << QStringList() << true << "<tmp>\\bin1\\tool1";
        // The given folders are tried in order before PATH. "sub" has no such file, so the search
        // moves on to "extra" and never gets to bin2.
        QTest::newRow("extra folders first") << "tool" << QStringList{"<tmp>\\sub", "<tmp>\\extra"} << true
                                             << "<tmp>\\extra\\tool";
        QTest::newRow("extra folder, local form") << "tool" << QStringList{"<local>/extra/"} << true
                                                  << "<tmp>\\extra\\tool";
        // A drive folder can't be searched here and is passed over without failing the call, so
        // PATH still supplies the file.
        QTest::newRow("drive folder skipped") << "tool" << QStringList{"C:\\extra"} << true << "<tmp>\\bin2\\tool";
        QTest::newRow("missing") << "nothing" << QStringList{"<tmp>\\extra"} << false << "nothing";
        // A name with a folder in it is refused, although bin2\tool exists below the current
        // folder. A failed search leaves the text as it was.
        QTest::newRow("not a bare name") << "bin2\\tool" << QStringList() << false << "bin2\\tool";
        QTest::newRow("current folder not searched") << "plain.txt" << QStringList() << false << "plain.txt";
    }
    void findOnPath()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, extras);
        QFETCH(bool, found);
        QFETCH(QString, result);
        const QByteArray savedPath = qgetenv("PATH");
        // an empty entry, which would mean the current folder, is passed over
        qputenv("PATH", QFile::encodeName(local_ + "/bin1::" + local_ + "/bin2"));
        for (QString &extra : extras)
            extra = expand(extra);
        CPathString p(name);
        SetPathLastError(99);
        const bool got = p.FindOnPath(extras);
        // PATH is restored before the checks, because a failing check returns at once and would
        // leave the changed value to the tests that follow.
        qputenv("PATH", savedPath);
        QCOMPARE(got, found);
        QCOMPARE(p.Text(), expand(result));
        QCOMPARE(PathLastError(), found ? PathError::Success : PathError::FileNotFound);
    }

    void compaction_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<uint>("outputFlags");
        QTest::addColumn<QString>("compacted");
        const QString sample = "C:\\path1\\path2\\sample.txt";  // 25 characters
        QTest::newRow("fits") << sample << 26 << 0u << sample;
        // The limit includes a terminating character, so 25 leaves room for 24: "C:\path1\p" is
        // 10, the dots 3, the backslash 1 and the file name 10. The folder part is shortened first
        // and the name kept whole.
        QTest::newRow("one too long") << sample << 25 << 0u << "C:\\path1\\p...\\sample.txt";
        QTest::newRow("folder shortened") << sample << 20 << 0u << "C:\\pa...\\sample.txt";
        QTest::newRow("forward slashes") << sample << 20 << uint(CPathString::PSO_FORWARD_SLASHES)
                                         << "C:/pa.../sample.txt";
        QTest::newRow("folder gone") << sample << 15 << 0u << "...\\sample.txt";
        // With 13 characters the name no longer fits behind "...\" and is cut as well: 4 for the
        // front, 6 letters and 3 dots.
        QTest::newRow("name cut") << sample << 14 << 0u << "...\\sample...";
        QTest::newRow("one letter of the name") << sample << 9 << 0u << "...\\s...";
        // Seven characters would hold "...\..." without a single letter of the name, so plain dots
        // are given instead, and fewer of them when even those don't fit.
        QTest::newRow("dots only") << sample << 8 << 0u << "...";
        QTest::newRow("two dots") << sample << 3 << 0u << "..";
        QTest::newRow("terminator only") << sample << 1 << 0u << "";
        QTest::newRow("no room") << sample << 0 << 0u << "";
        QTest::newRow("bare name") << "My Filename" << 10 << 0u << "My Fil...";
        QTest::newRow("Chinese") << "D:\\报表\\月报\\汇总.qbr" << 12 << 0u << "D...\\汇总.qbr";
        // Each of these characters takes two UTF-16 units. Nine units are allowed and the result
        // uses eight, because filling the last one would split a pair.
        QTest::newRow("surrogates in the folder") << "C:\\😀😀😀\\n" << 10 << 0u << "C:\\...\\n";
        QTest::newRow("surrogates in the name") << "😀😀😀😀" << 7 << 0u << "😀...";
    }
    void compaction()
    {
        QFETCH(QString, path);
        QFETCH(int, maxChars);
        QFETCH(uint, outputFlags);
        QFETCH(QString, compacted);
        const CPathString p(path);
        QCOMPARE(p.CompactToLength(maxChars, 0, outputFlags), compacted);
        // 10 pixels a character: the same texts by width
        const auto width = [](const QString &text) { return int(text.size()) * 10; };
        // The terminator takes no width, so one character fewer is counted: a limit of 25 becomes
        // 240 pixels. A limit of 0 becomes -10, which must give empty text too.
        QCOMPARE(p.CompactToWidth(width, (maxChars - 1) * 10, outputFlags), compacted);
        QString field = "old";
        // Five spare pixels are half a character and mustn't add one. The old field text has to be
        // replaced even when the result is empty.
        p.SetDlgItemPath([&field](const QString &text) { field = text; }, width, (maxChars - 1) * 10 + 5,
                         outputFlags);
        QCOMPARE(field, compacted);
    }

    void localPaths_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("local");
        QTest::newRow("beside") << "/home/u/p/x.prj" << "sub\\report.qbr" << "/home/u/p/sub/report.qbr";
        // The project's file name is dropped, then the steps are folded: from /home/u/p one step
        // up is /home/u, and the single dot disappears.
        QTest::newRow("parent step") << "/home/u/p/x.prj" << "..\\shared\\.\\r.qbr" << "/home/u/shared/r.qbr";
        // A project file given without a folder adds nothing in front, but the separators are
        // still turned.
        QTest::newRow("relative project file") << "x.prj" << "a\\b.qbr" << "a/b.qbr";
        QTest::newRow("drive path unchanged") << "/home/u/p/x.prj" << "C:\\r.qbr" << "C:\\r.qbr";
        QTest::newRow("local absolute unchanged") << "/home/u/p/x.prj" << "/srv/r.qbr" << "/srv/r.qbr";
        // Without a project there is nothing to resolve against, so the stored text comes back
        // with its backslashes.
        QTest::newRow("no project path") << "" << "sub\\r.qbr" << "sub\\r.qbr";
    }
    void localPaths()
    {
        QFETCH(QString, project);
        QFETCH(QString, stored);
        QFETCH(QString, local);
        QCOMPARE(LocalPathBesideProject(project, stored), local);
    }
};

// This main creates a QCoreApplication without a display, and applicationFilePath in the program
// path test needs that object.
QTEST_GUILESS_MAIN(TestPathString)
#include "tst_pathstring.moc"
