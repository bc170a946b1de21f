#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include "clientdataset.h"
#include "manualresetevent.h"
#include "vehicletaxbatch.h"
#include "vehicletaxsummary.h"

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class TGXSCZTCC;

namespace Ui {
class TFrmCCDKDJ;
}

// The grid's view of the window's edit buffer: the columns XH to ZNJ with
// their captions; the operator may correct a cell before saving.
class VehicleTaxGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VehicleTaxGridModel(TClientDataSet &rows, QObject *parent = nullptr);
    void reset();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TClientDataSet &rows_;
};

// What the batch summary window is handed before it is made.
extern VehicleTaxSummaryKey VehicleTaxSummaryRequest;

// "车船代扣代缴导入": an insurer's withheld vehicle taxes, imported from a
// workbook, checked, saved as one batch of ZS_CCDKDJ and deleted while unsent.
// Its heartbeat keeps the exchange lock the opener claimed. Created on demand
// into FrmCCDKDJ, freed when closed.
class TFrmCCDKDJ : public QWidget {
    Q_OBJECT
public:
    explicit TFrmCCDKDJ(QWidget *parent = nullptr);
    ~TFrmCCDKDJ() override;

    VehicleTaxUnit Unit;  // UnitQYID, UnitQYNM, UnitSWJBM
    QString BatchCZRQ, BatchSBH;
    QString CheckWorkbookName;
    TGXSCZTCC *Thread = nullptr;
    ManualResetEvent VehicleTaxStopEvent;
    TClientDataSet Rows;  // the grid's buffer

    QComboBox *cmbDate = nullptr;
    QComboBox *cmbTime = nullptr;
    QPushButton *btnQuery = nullptr;
    QLabel *lblState = nullptr;
    QLabel *lblCode = nullptr;
    QTableView *DBGrid1 = nullptr;
    QFrame *pnlProgress = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnExit = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnUpload = nullptr;
    QPushButton *btnSummary = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *BtnRst = nullptr;

    // The identity dialog (TfrmXXJH without the bureau check) and the
    // workbook import; true for OK. Tests replace them.
    std::function<bool()> AskIdentity;
    std::function<bool(TClientDataSet &target)> RunImport;

    enum class ButtonSet { Idle, Pending, LoadedWithErrors, LoadedClean, SaveFailed };
    void SetButtons(ButtonSet set);

    void StartHeartbeat();
    void FormShow();
    void LoadRows(int state);
    void FillDateList();
    bool HasImportErrors() const;
    bool SaveRows();
    bool WriteCheckWorkbook(const QString &fileName, const QStringList &entries);
    QString CheckWorkbookPath() const;

    // The upload of the window's batch through the gateway, and its steps.
    bool StageBatch();
    QString BatchPeriodStart();
    QString BatchPeriodEnd();
    bool MarkBatchUploaded(const QString &result, QString &message);
    void btnUploadClick();

    void btnImportClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnQueryClick();
    void btnSummaryClick();
    void btnExitClick();
    void BtnRstClick();
    void cmbDateExit();
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showLabels(bool visible);
    void showBatch(const QString &czrq, const QString &sbh);

    Ui::TFrmCCDKDJ *ui;
    VehicleTaxGridModel *model_ = nullptr;
};

extern TFrmCCDKDJ *FrmCCDKDJ;

// The opener of "车船税导入": the exchange lock through the operating right
// (Cancel opens nothing), then the window with its running heartbeat.
QWidget *CreateVehicleTaxWindow(QWidget *owner);
void RegisterVehicleTaxWindow();
