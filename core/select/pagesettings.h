#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "mysqlserver.h"
#include "selectlistmodel.h"

// An operator's settings of one page of the selection dialog (BM_CZXG, one row
// per page number ID and operator CZY): the grid layout, an input method name
// and whether the layout is saved when the dialog closes. Every routine touches
// only the row of the given page and operator. Statement errors raise DbError.
struct TPageSettings {
    bool Found = false;
    QString InputMethod;
    bool QuitSave = false;
    std::optional<QByteArray> Layout;  // WJ; none when NULL
};

TPageSettings ReadPageSettings(TMySQLServer &server, int pageId, const QString &operatorId);
// The layout into WJ, appending the row when there is none; the input method
// and the flag of an existing row stay.
void SavePageLayout(TMySQLServer &server, int pageId, const QString &operatorId, const QByteArray &layout);
// The input method and the flag into the row (appended when missing), then into
// every other row of the same operator that has neither yet.
void SavePageOptions(TMySQLServer &server, int pageId, const QString &operatorId, const QString &inputMethod,
                     bool quitSave);
void ClearPageSettings(TMySQLServer &server, int pageId, const QString &operatorId);

// The grid layout as stored: columns in their order with field, caption, width,
// alignment and visibility.
QByteArray GridLayoutToBytes(const QList<TGridColumn> &columns);
// Empty when the bytes hold no layout.
QList<TGridColumn> GridLayoutFromBytes(const QByteArray &bytes);
