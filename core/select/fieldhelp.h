#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

// One entry of the field help ("help.txt" or the built-in lines).
struct THelpMessage {
    int Number = 0;
    QString Text;
    QString FieldName;
};

// The lines "field&NNNN&text": numbers 1000-2000 of four digits; headings (no
// "&") and other numbers are skipped; a later number replaces an earlier one;
// a line without the second "&" gives an empty text.
QMap<int, THelpMessage> ParseHelpLines(const QStringList &lines);
// The built-in lines, used when the working folder has no "help.txt".
QStringList BuiltInHelpLines();
// The help lines of "help.txt" in the working folder, else the built-in ones.
QStringList LoadHelpLines();
// The text in lines of at most 40 GBK bytes, joined by "\r"; a double-byte
// character never straddles a line end.
QString BreakHelpText(const QString &text, int lineBytes = 40);
// Where the help for a control shows, in its form's coordinates: below the
// control (a negative top counts 0) and 5 pixels in.
void CalcHintPos(QWidget *control, int &top, int &left);
