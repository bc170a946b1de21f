#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "money.h"

// The tax lines of a receipt being written, without a window. Every amount is
// exact: a base or a tax is the exact value of its expression rounded once to
// cents, half away from zero, as the server's ROUND on DECIMAL rounds it, so
// what the grid shows is what is stored and printed.

// One line of a levy template (BM_HYMB, or a payer's registered tax kinds).
struct TaxTemplateRow {
    QString XH;      // line number, compared as a number
    QString ZSXH;    // XH of the main line; equal to XH on a main line
    QString FSXH;
    int JSGSBM = 0;  // formula of the base: 1 main tax, 12 main base x BL, else the main base
    int DFJSBJ = 0;
    QString SZBM, SZMC;  // tax kind
    QString SMBM, SMMC;  // levy item (ZSPMBM)
    QString YSJCBM;      // budget level
    Rate SL;             // rate or unit tax
    Rate BL;             // share used by formula 12
};

// One line of the grid.
struct TaxLine {
    QString XH, ZSXH, FSXH;
    QString SZBM, SZMC, SMBM, SMMC;
    QString KSSL = QStringLiteral("0");
    QString YSJCBM;
    std::optional<Money> YSSR;  // empty when no amount was recorded for the line
    Rate SL;
    Money KJS;
    Money YZSJ;
    int DFJSBJ = 0;
    int JSGSBM = 0;
    Rate BL;
    // A fixed-amount line: the key of the bureau's record it was loaded from
    // (with XH), which issuing marks as receipted.
    QString recordCZRQ, recordQYNM, recordSBH;

    bool isMainLine() const { return !XH.isEmpty() && !ZSXH.isEmpty() && XH == ZSXH; }
};

// Template code of the payer's registered tax kinds: their lines get no base
// computation for dependent lines.
inline const QString kRegisteredKindsTemplate = QStringLiteral("-11");

// The base of a dependent line from the main line's amount: formula 1 the
// main tax (amount x main rate), 12 amount x share, every other formula the
// amount itself; rounded to cents when made.
Money DependentBase(int JSGSBM, const Money &mainAmount, const Rate &mainRate, const Rate &share);

// rate x amount - paid, rounded once to cents.
Money TaxDue(const Rate &rate, const Money &amount, const Money &paid);

class TaxLineModel {
public:
    const QList<TaxLine> &lines() const { return lines_; }
    QList<TaxLine> &lines() { return lines_; }
    int count() const { return int(lines_.size()); }
    const TaxLine &line(int row) const { return lines_.at(row); }

    void clear() { lines_.clear(); }

    // Rebuilds the lines from the template's rows. amount 0 keeps the amounts
    // the lines had, by position (new rows get 0). Another amount is the base
    // of the main line whose group currentZSXH names: the bases of that group
    // follow from it by their formulas, the other lines keep their amounts by
    // XH (on the registered tax kinds, every line keeps its amount by XH). Every
    // line's paid amount becomes 0 and its tax due rate x base.
    void Load(const QList<TaxTemplateRow> &rows, const QString &templateCode, const Money &amount,
              const QString &currentZSXH);

    // The edited base of a line (the grid's amount column). A dependent line,
    // or a main line set to 0, gets its tax due again; true when a main line
    // got an amount other than 0, which the caller loads the template with.
    bool AmountEdited(int row, const Money &amount);
    // A changed rate: the tax due again, pushed into the dependent lines.
    void RateEdited(int row, const Rate &rate);
    // A changed paid amount: the tax due again, pushed into the dependent lines.
    void PaidEdited(int row, const Money &paid);
    // Every formula-1 line that depends on main line mainXH takes tax as its
    // base and its tax due again.
    void UpdateDependentLines(const QString &mainXH, const Money &tax);

    Money totalPaid() const;
    Money totalDue() const;

private:
    QList<TaxLine> lines_;
};

// The footer texts "0.00" of a column's values as the grid shows them
// ("#,##0.00" texts; texts that are no money count nothing).
QString FooterTotal(const QStringList &texts);
// The amount in words of the total due; empty for 0.
QString TotalInWords(const Money &total);

// Display text of a rate in the grid: "0.######" (amounts: core/money.h).
QString RateText(const Rate &rate);
