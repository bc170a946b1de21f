/*
 * Stores and reads an operator's settings for a page in bm_czxg, and converts the grid layout to
 * and from the JSON bytes kept there. Both save routines first ask rowGuid for the row's key and
 * then insert or update according to the answer. The layout and the options are written by
 * separate routines, so that saving one leaves the other alone in an existing row. The layout
 * bytes pass through the database routines unread; only the two Grid functions know their format.
 */
#include "pagesettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "mysqlquery.h"

namespace {

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// The key of the page's row, empty when there is none.
QString rowGuid(TMySQLServer &server, int pageId, const QString &operatorId)
{
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("select GUID from bm_czxg where ID=:ID AND CZY=:CZY limit 1"));
    q.SetParam(QStringLiteral("ID"), pageId);
    q.SetParam(QStringLiteral("CZY"), operatorId);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

}  // namespace

TPageSettings ReadPageSettings(TMySQLServer &server, int pageId, const QString &operatorId)
{
    TPageSettings s;
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("select * from bm_czxg where ID=:ID AND CZY=:CZY"));
    q.SetParam(QStringLiteral("ID"), pageId);
    q.SetParam(QStringLiteral("CZY"), operatorId);
    q.Open();
    if (q.IsEmpty())
        return s;
    s.Found = true;
    s.InputMethod = q.FieldByName(QStringLiteral("InputMethod")).AsString();
    s.QuitSave = q.FieldByName(QStringLiteral("quitsave")).AsInteger() > 0;
    const TField wj = q.FieldByName(QStringLiteral("WJ"));
    // A NULL column leaves Layout without a value, which callers can tell apart from a stored but
    // empty layout.
    if (!wj.IsNull())
        s.Layout = wj.AsBytes();
    return s;
}

// An update also gives the row a new GUID, so a key read before this call no longer finds the row
// afterwards. The old key therefore goes into the where clause as GUID and the new one in as
// NEWGUID.
void SavePageLayout(TMySQLServer &server, int pageId, const QString &operatorId, const QByteArray &layout)
{
    const QString guid = rowGuid(server, pageId, operatorId);
    TMySQLQuery q(&server);
    if (guid.isEmpty())
        q.SetSQL(QStringLiteral("insert into bm_czxg (GUID, ID, WJ, CZY) values (:NEWGUID, :ID, :WJ, :CZY)"));
    else
        q.SetSQL(QStringLiteral("update bm_czxg set GUID=:NEWGUID, WJ=:WJ where GUID=:GUID"));
    // One list of values serves both statements, though the insert has no :GUID and the update has
    // no :ID or :CZY. The values come after SetSQL because setting another text clears them.
    q.SetParam(QStringLiteral("NEWGUID"), newGuid());
    q.SetParam(QStringLiteral("ID"), pageId);
    q.SetParam(QStringLiteral("CZY"), operatorId);
    q.SetParam(QStringLiteral("WJ"), layout);
    q.SetParam(QStringLiteral("GUID"), guid);
    q.ExecSQL();
}

// Unlike SavePageLayout, the update here keeps the row's GUID; the new one is used only for an
// insert.
void SavePageOptions(TMySQLServer &server, int pageId, const QString &operatorId, const QString &inputMethod,
                     bool quitSave)
{
    const QString guid = rowGuid(server, pageId, operatorId);
    TMySQLQuery q(&server);
    if (guid.isEmpty())
        q.SetSQL(QStringLiteral("insert into bm_czxg (GUID, ID, CZY, InputMethod, quitsave) "
                                "values (:NEWGUID, :ID, :CZY, :InputMethod, :QuitSave)"));
    else
        q.SetSQL(QStringLiteral("update bm_czxg set InputMethod=:InputMethod, quitsave=:QuitSave where GUID=:GUID"));
    q.SetParam(QStringLiteral("NEWGUID"), newGuid());
    q.SetParam(QStringLiteral("ID"), pageId);
    q.SetParam(QStringLiteral("CZY"), operatorId);
    q.SetParam(QStringLiteral("InputMethod"), inputMethod);
    q.SetParam(QStringLiteral("QuitSave"), quitSave ? 1 : 0);
    q.SetParam(QStringLiteral("GUID"), guid);
    q.ExecSQL();
    // Other pages of this operator that were never configured take the same
    // choice; other operators' rows are theirs.
    TMySQLQuery rest(&server);
    // Both columns must be NULL, so a row with just one of them set keeps what it has. The row
    // written above already holds 0 or 1 in quitsave and is not matched again.
    rest.SetSQL(QStringLiteral("update bm_czxg set InputMethod=:InputMethod , QuitSave=:QuitSave "
                               "where InputMethod is null and QuitSave is null and CZY=:CZY"));
    rest.SetParam(QStringLiteral("InputMethod"), inputMethod);
    rest.SetParam(QStringLiteral("QuitSave"), quitSave ? 1 : 0);
    rest.SetParam(QStringLiteral("CZY"), operatorId);
    rest.ExecSQL();
}

// Removes the whole row, layout and options together, so the next ReadPageSettings returns the
// defaults with Found false. Having no such row is not an error.
void ClearPageSettings(TMySQLServer &server, int pageId, const QString &operatorId)
{
    TMySQLQuery q(&server);
    q.SetSQL(QStringLiteral("delete from bm_czxg where id = :id and czy=:czy;"));
    q.SetParam(QStringLiteral("id"), pageId);
    q.SetParam(QStringLiteral("czy"), operatorId);
    q.ExecSQL();
}

// The result has the form {"columns":[{"field":...,"width":...},...]}; the array order is the
// column order. The key names must match those in GridLayoutFromBytes, or stored layouts lose the
// value.
QByteArray GridLayoutToBytes(const QList<TGridColumn> &columns)
{
    QJsonArray list;
    for (const TGridColumn &c : columns)
        list.append(QJsonObject{{QStringLiteral("field"), c.Field},
                                {QStringLiteral("caption"), c.Caption},
                                {QStringLiteral("width"), c.Width},
                                {QStringLiteral("right"), c.AlignRight},
                                {QStringLiteral("centered"), c.Centered},
                                {QStringLiteral("visible"), c.Visible}});
    return QJsonDocument(QJsonObject{{QStringLiteral("columns"), list}}).toJson(QJsonDocument::Compact);
}

QList<TGridColumn> GridLayoutFromBytes(const QByteArray &bytes)
{
    QList<TGridColumn> columns;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Bytes that are not valid JSON, or have no "columns" array, give an empty array here, so the
    // loop does not run and the list stays empty.
    for (const QJsonValue &v : doc.object().value(QStringLiteral("columns")).toArray()) {
        const QJsonObject o = v.toObject();
        TGridColumn c;
        c.Field = o.value(QStringLiteral("field")).toString();
        // A column without a field name could not be tied to any data, so it is dropped and the
        // rest are kept.
        if (c.Field.isEmpty())
            continue;
        c.Caption = o.value(QStringLiteral("caption")).toString();
        // A missing key falls back to a default: an entry with only "field" becomes a visible
        // column 70 wide, neither right-aligned nor centered, with an empty caption.
        c.Width = o.value(QStringLiteral("width")).toInt(70);
        c.AlignRight = o.value(QStringLiteral("right")).toBool();
        c.Centered = o.value(QStringLiteral("centered")).toBool();
        c.Visible = o.value(QStringLiteral("visible")).toBool(true);
        columns << c;
    }
    return columns;
}
