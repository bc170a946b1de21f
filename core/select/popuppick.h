#pragma once

#include <QString>

#include "mysqlquery.h"

class QLineEdit;
class QWidget;

// The usual work around the pick lists: the key edit's text is the current
// value; a query of exactly one row equal to it is taken without showing the
// list; the chosen values go back into the edits. All need an open query and
// give false for a closed or empty one and on cancel (edits unchanged). An
// edit whose form closed meanwhile is left alone.
bool PopupPickOne(TMySQLQuery &query, const QString &field, const QString &caption, QLineEdit *edit, int width,
                  bool filter);
bool PopupPickTwo(TMySQLQuery &query, const QString &keyField, const QString &secondField, const QString &keyCaption,
                  const QString &secondCaption, QLineEdit *keyEdit, QLineEdit *secondEdit, int keyWidth,
                  int secondWidth, bool filter);
bool PopupPickThree(TMySQLQuery &query, const QString &field1, const QString &field2, const QString &field3,
                    const QString &caption1, const QString &caption2, const QString &caption3, QLineEdit *keyEdit,
                    QLineEdit *secondEdit, QLineEdit *thirdEdit, int width1, int width2, int width3);
// Through the house list with its find bar; a pick from the list writes only
// the key and second edits and leaves the last picked key alone. The list
// drops under the control under (a grid: its current cell), else under the
// key edit.
bool PopupPickAddress(TMySQLQuery &query, const QString &field1, const QString &field2, const QString &field3,
                      const QString &caption1, const QString &caption2, const QString &caption3, QLineEdit *keyEdit,
                      QLineEdit *secondEdit, QLineEdit *thirdEdit, int width1, int width2, int width3,
                      QWidget *under = nullptr);
