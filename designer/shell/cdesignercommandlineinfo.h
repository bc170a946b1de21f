#pragma once

#include <QString>
#include <QStringList>

// The framework's command line: one call of ParseParam per argument, with a
// leading "-" or "/" removed and flag set for such arguments. The plain parser
// knows the file argument and the switches that start the program for another
// program ("Embedding", "Automation"), which suppress the splash window.
class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen };

    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(const QString &param, bool flag, bool last);

    // Arguments without the program name. A leading "-" or "/" makes a flag,
    // except that an absolute path (a "/" argument with a further "/" or a
    // ".") stays a value.
    void ParseCommandLine(const QStringList &arguments);
    static bool IsPathArgument(const QString &arg);

    QString m_strFileName;
    ShellCommand m_nShellCommand = FileNew;
    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
};

// The designer's switches. A value argument belongs to the last flag seen
// (r, o, b, a, f, g, i take values; any other flag takes none), so a document
// path must come before the first value-taking switch or after one such as
// "-s". Flags compare case-sensitively and whole; later values overwrite
// earlier ones. Values are only stored here: the caller decides what they mean.
class CDesignerCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const QString &param, bool flag, bool last) override;

    QString m_strReportServer;   // r
    long m_nReportServerPort = 80;  // o, as atol reads it
    QString m_strBookAsp;        // b
    QString m_strReportAsp;      // a
    QString m_strBookFile;       // f
    QString m_strBookTag;        // g
    int m_nOptionI = 0;          // i, as atoi reads it
    int m_bSlideShow = 0;        // s
    QString m_strLastFlag;
};

// The C library's atol on a text: leading blanks, a sign, then digits up to the
// first other character; 0 when there are none. Out-of-range values saturate.
long CrtAtol(const QString &text);
