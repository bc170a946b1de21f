#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QWidget>

#include "settlement.h"
#include "texthelpers.h"

class TMySQLQuery;

namespace Ui {
class TFrmbdcjzyjs;
}

// The settlement lines as the grid shows them: one row per line, the columns
// in the order of the form's grid. Typed incomes and paid taxes pass the
// checks of CheckTypedAmount before they are stored and recompute their line.
class SettlementLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SZ, ZSPM, YSSR, SL, YNSE, YINSE, YBTSE, ZNJJE, YYKKRQ, BZ, ZSPMBM, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    const QList<SettlementLine> &Lines() const { return lines_; }
    void SetLines(const QList<SettlementLine> &lines);
    // Column YINSE accepts typing (a sub-contract's lines).
    void SetPaidEditable(bool editable) { paidEditable_ = editable; }
    bool PaidEditable() const { return paidEditable_; }

private:
    QList<SettlementLine> lines_;
    bool paidEditable_ = false;
};

// "不动产、建筑业项目税(费)结算": the settlement page of the upload window
// (upload kind 4). The operator chooses a project of the own unit; the page
// works out its period, runs the land appreciation tax computation over all
// real-estate projects, lists the project's levy items with the tax paid on
// them and takes the land appreciation tax lines from the tax sheet. The lines
// stay on the page until the next choice; nothing permanent is written here.
class TFrmbdcjzyjs : public QWidget {
    Q_OBJECT
public:
    explicit TFrmbdcjzyjs(QWidget *parent = nullptr);
    ~TFrmbdcjzyjs() override;

    // Set by the project choice, read by the tax sheet and the upload.
    QString ProjectCode;
    QString ProjectKind = QStringLiteral("100");  // "100" real estate, "200" construction
    QString IsSubcontract = QStringLiteral("0");
    QString OwnEnterpriseCode;
    QString ServerToday;
    QString PeriodStart, PeriodEnd;
    QString ProjectCzfpbm;
    TDynamicString ProjectRow;

    const QList<SettlementLine> &Lines() const { return model_->Lines(); }
    SettlementLinesModel *Model() const { return model_; }

    void btn3Click();
    void cbb1Change(int index);
    void btn_sfjs_dcClick();
    // Prepares the tax sheet; shows it modally only when there is a sender.
    void btn_tdzzsClick(QObject *sender);
    bool ApplyLatResult();
    void RecalcLine(int row, SettlementField field);
    void LockLatLines();
    void dbgrdhWare_BDCDblClick(const QModelIndex &index);

    QWidget *Control(const char *name) const;

    // The upload of the settlement (upload kind 4): stages the lines into
    // bdc_sjsc_temp; confirms an accepted upload into the levy tables on the
    // caller's query and transaction; a refused upload changes nothing.
    bool StageSettlementUpload();
    bool SaveUploadFailure();
    bool ApplyConfirmedSettlement(TMySQLQuery &query, QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void clearLines();
    void updateFooter();
    bool runLatChain();

    Ui::TFrmbdcjzyjs *ui;
    SettlementLinesModel *model_;
};

extern TFrmbdcjzyjs *Frmbdcjzyjs;
