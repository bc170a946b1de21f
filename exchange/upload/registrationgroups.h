#pragma once

#include <array>

#include <QString>

class TMySQLQuery;
class TMySQLServer;

// Registration data travels to the bureau in eight fixed groups (0
// enterprises and persons, 1 corrected supplementary invoices, 2 construction
// projects, 3 payment plans, 4 houses, 5 invoices, 6 supplementary levy lines,
// 7 the edition migration's history). Groups 0-6 have a pending list the
// upload page shows; a row is pending when its CSBJ is 2 or the change log
// (BDC_DJBGQKB, by table name and row key) still holds it in state 2 or 3.

constexpr int kRegistrationListGroups = 7;
using RegistrationGroupFlags = std::array<int, kRegistrationListGroups>;

// The pending list of group 0-6 as a select of one text column QYBG, the
// row texts the page's grid shows. Empty for any other group.
QString RegistrationGroupListSql(int group);
// A select of one row and one column: 1 when the group's list has a row.
QString RegistrationGroupPendingSql(int group);

// Runs the seven pending checks on query: flag g is 1 when group g has a
// pending row. A group with pending rows is always selected, also when its
// first row's text is empty (a nameless enterprise), so that nothing the
// download's pending check waits for is left out. Throws DbError.
RegistrationGroupFlags PendingRegistrationFlags(TMySQLQuery &query);

// The download's question: true at the first group 0-6 with a pending row;
// the flags of the empty groups before it become 0. False when all seven are
// empty. Throws DbError.
bool PendingRegistrationFound(TMySQLQuery &query, RegistrationGroupFlags &flags);

// What a double click on group row did to the selection.
enum class GroupToggle { Unchanged, Refused, Changed };
// Let L be the highest group 0-5 that is selected (0 when none). A selected
// group below L must go with it (Refused, nothing changes); an unselected
// group g selects 0..g; a selected group at or above L alone is deselected.
// Group 6 stands apart from the rule. A row outside 0-6 changes nothing.
GroupToggle ToggleRegistrationGroup(RegistrationGroupFlags &flags, int group);

// Stages group 0-7 into bdc_sjsc_temp: first every change-log row waiting to
// be sent moves from state 2 to 3 (on query; a new query over mysqlsrvrSelect
// when null), then the group's stagers run in order; the first that fails
// ends the group with false. Rows staged before a failure stay staged and the
// status moves stay made (the caller empties the staging table before each
// group). A group outside 0-7 gives false; an exception false with its text
// in message.
bool StageRegistrationGroup(int group, QString &message, TMySQLQuery *query = nullptr);
