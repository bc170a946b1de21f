/*
 * Turns help lines into a table of entries keyed by number and prepares a help text for display
 * near a control. LoadHelpLines supplies raw lines from disk or from the built-in list, and
 * ParseHelpLines picks the usable ones out of them. BreakHelpText and CalcHintPos then serve the
 * display, one wrapping the text and the other finding its position. No state is kept between
 * calls.
 */
#include "fieldhelp.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QWidget>

#include "gbk.h"

QMap<int, THelpMessage> ParseHelpLines(const QStringList &lines)
{
    QMap<int, THelpMessage> table;
    for (const QString &line : lines) {
        const qsizetype amp = line.indexOf(QLatin1Char('&'));
        if (line.isEmpty() || amp < 0)
            continue;
        // In "房号&1332&房号." the first "&" is at 2, so the digits are at 3 to 6, the second "&" must
        // be at 7 (amp + 5) and the text begins at 8 (amp + 6).
        const QString digits = line.mid(amp + 1, 4);
        bool ok = digits.size() == 4;
        for (QChar c : digits)
            ok = ok && c.isDigit() && c.unicode() < 128;
        const int number = ok ? digits.toInt() : 0;
        if (number < 1000 || number > 2000)
            continue;
        THelpMessage m;
        m.Number = number;
        m.FieldName = line.left(amp);
        if (line.indexOf(QLatin1Char('&'), amp + 5) == amp + 5)
            m.Text = line.mid(amp + 6);
        table.insert(number, m);
    }
    return table;
}

QStringList BuiltInHelpLines()
{
    return {
        QStringLiteral("企业登记"),
        QStringLiteral("地税编码&1001&输入地税编码，可以提取该企业的其他信息（单位名称、纳税人识别号等）。"),
        QStringLiteral("企业内码&1008&不允许修改，由地税系统产生。"),
        QStringLiteral("不动产项目登记"),
        QStringLiteral("项目联系人&1304&键盘录入,可由自然人登记信息中提取."),
        QStringLiteral("开发单位*&1310&录入不动产开发单位的地税编码,可以提取该单位的其他信息（单位名称、纳税人识别号等）."),
        QStringLiteral("土地使用证取得时间&1314&土地使用证取得时间."),
        QStringLiteral("土地使用证发放单位&1315&土地使用证发放单位."),
        QStringLiteral("规划许可证取得时间&1317&规划许可证取得时间."),
        QStringLiteral("规划许可证发证单位&1318&规划许可证发证单位."),
        QStringLiteral("销售许可证发放时间&1320&销售许可证发放时间."),
        QStringLiteral("销售许可证发放单位&1321&销售许可证发放单位。"),
        QStringLiteral("工程总造价&1326&工程总造价(万元)"),
        QStringLiteral("房号&1332&房号."),
        QStringLiteral("购房人编码&1338&购房人或者购房单位编码,可以提取单位名称."),
        QStringLiteral("建设项目登记"),
        QStringLiteral("项目批准单位&1406&建设项目批准单位."),
        QStringLiteral("建设单位*&1409&建设单位地税编码，可以提取单位其他信息（单位名称等）。"),
        QStringLiteral("建筑项目登记"),
        QStringLiteral("从属建设项目&1504&关联不动产项目下的建设项目。"),
    };
}

QStringList LoadHelpLines()
{
    QFile file(QDir::current().filePath(QStringLiteral("help.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return BuiltInHelpLines();
    const QByteArray bytes = file.readAll();
    // The file is GBK as the program's other text files; UTF-8 is read too.
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to the replacement character, so finding one means the
    // file has to be decoded again as GBK.
    if (text.contains(QChar::ReplacementCharacter))
        text = gbk::decode(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

QString BreakHelpText(const QString &text, int lineBytes)
{
    QStringList lines;
    QString current;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch = text.at(i);
        // A surrogate pair is measured and moved as one character, otherwise a line end could
        // split it.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        const int width = int(gbk::encodeLossy(ch).size());
        // With 39 bytes used, a two-byte character would make 41, so the line closes at 39. A
        // character wider than lineBytes still gets a line of its own, and no empty line is
        // produced before it.
        if (bytes + width > lineBytes && !current.isEmpty()) {
            lines << current;
            current.clear();
            bytes = 0;
        }
        current += ch;
        bytes += width;
    }
    if (!current.isEmpty())
        lines << current;
    return lines.join(QLatin1Char('\r'));
}

void CalcHintPos(QWidget *control, int &top, int &left)
{
    top = control->y() + control->height();
    left = control->x() + 5;
    QWidget *w = control->parentWidget();
    // Adds up the offsets of the parents as far as the window, whose own screen position is left
    // out.
    while (w) {
        top += w->isWindow() ? 0 : w->y();
        left += w->isWindow() ? 0 : w->x();
        if (w->isWindow())
            break;
        w = w->parentWidget();
    }
    if (top < 0)
        top = 0;
}
