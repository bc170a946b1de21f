/*
 * Sorts program arguments into flags and plain values and keeps what they say in fields.
 * ParseCommandLine strips the flag sign and passes each argument to ParseParam; the designer's
 * version remembers the last flag to decide where the next value belongs. CrtAtol turns the
 * numeric values into numbers and also serves the stored options.
 */
#include "cdesignercommandlineinfo.h"

#include <limits>

void CCommandLineInfo::ParseParam(const QString &param, bool flag, bool /*last*/)
{
    if (flag) {
        if (param.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0) {
            m_bRunEmbedded = true;
            m_bShowSplash = false;
        } else if (param.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0) {
            m_bRunAutomated = true;
            m_bShowSplash = false;
        }
        return;
    }
    // Only the first plain argument becomes the file name; later ones are ignored.
    if (m_strFileName.isEmpty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

void CCommandLineInfo::ParseCommandLine(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // A leading minus always makes a flag, so "-i -5" yields the flags "i" and "5" and no
        // value for "i". A leading slash does so only if the rest does not look like a path.
        const bool flag = arg.startsWith(u'-') || (arg.startsWith(u'/') && !IsPathArgument(arg));
        ParseParam(flag ? arg.mid(1) : arg, flag, i == arguments.size() - 1);
    }
}

void CDesignerCommandLineInfo::ParseParam(const QString &param, bool flag, bool /*last*/)
{
    if (flag) {
        if (param == QLatin1String("s"))
            m_bSlideShow = 1;
        // Stays in force until the next flag, not just for one value. In "-r host a.qbr" the file
        // name would replace the server, whereas in "-r host -s a.qbr" it reaches the file branch.
        m_strLastFlag = param;
        return;
    }
    if (m_strLastFlag == QLatin1String("r"))
        m_strReportServer = param;
    else if (m_strLastFlag == QLatin1String("o"))
        m_nReportServerPort = CrtAtol(param);
    else if (m_strLastFlag == QLatin1String("b"))
        m_strBookAsp = param;
    else if (m_strLastFlag == QLatin1String("a"))
        m_strReportAsp = param;
    else if (m_strLastFlag == QLatin1String("i"))
        m_nOptionI = int(CrtAtol(param));
    else if (m_strLastFlag == QLatin1String("f"))
        m_strBookFile = param;
    else if (m_strLastFlag == QLatin1String("g"))
        m_strBookTag = param;
    else {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

bool CCommandLineInfo::IsPathArgument(const QString &arg)
{
    // Switch names hold neither a slash nor a dot; a path such as
    // "/home/u/x.qbr" or "/x.qbr" holds one of them.
    const QStringView rest = QStringView(arg).mid(1);
    return rest.contains(u'/') || rest.contains(u'.');
}

// Reads like C's atol: leading white space, one optional sign, then digits up to the first other
// character. " -12ab" gives -12, and text without digits gives 0.
long CrtAtol(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    const long long limit = std::numeric_limits<long>::max();
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > limit) {
            value = limit + (negative ? 1 : 0);
            while (i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9')
                ++i;
        }
    }
    return long(negative ? -value : value);
}
