#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "vehicletaxbatch.h"

class TMySQLQuery;

// The figures of a batch's withholding report: the heading, the tax lines by
// vehicle kind and levy item, the relief lines by relief type. Amounts are
// summed exactly (money to the cent, curb weights to the eighth place).

// A batch of a unit: what the summary is opened for.
struct VehicleTaxSummaryKey {
    VehicleTaxUnit unit;
    QString CZRQ, SBH;
};

struct VehicleTaxHeading {
    QString taxCode, name, date, bank, account, periodStart, periodEnd;
    bool printable = false;  // only an uploaded batch prints
};

// An uploaded batch (CSBJ 0) takes its heading from its upload result
// (CZYBM operatorId); a pending one (CSBJ 2), and an uploaded one without
// such a result, from the own unit, its bank, today and the period of the
// batch's rows; an unknown batch gives an empty heading.
VehicleTaxHeading LoadVehicleTaxHeading(TMySQLQuery &query, const VehicleTaxSummaryKey &key,
                                        const QString &operatorId, const QDate &today);

// One line of the tax table; item is the levy item code, "小计" or "合计".
// Empty texts where the item has no vehicles or the column does not apply.
struct VehicleTaxLine {
    QString item, count, weight, rate, due, offset, collected, lateFee;
};
// The enabled listed items in the paper form's order, each category's
// subtotal after items of passenger cars and trucks, the grand total last.
QList<VehicleTaxLine> LoadVehicleTaxLines(TMySQLQuery &query, const VehicleTaxSummaryKey &key);

struct VehicleTaxReliefLine {
    QString type, count, reduced, exempt, total;
};
// One line per enabled relief type, ascending, then the total.
QList<VehicleTaxReliefLine> LoadVehicleTaxReliefLines(TMySQLQuery &query, const VehicleTaxSummaryKey &key);
