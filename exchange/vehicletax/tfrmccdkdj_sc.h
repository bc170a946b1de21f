#pragma once

#include <QWidget>

#include "manualresetevent.h"

class QPushButton;
class TMySQLQuery;

namespace Ui {
class TFrmCCDKDJ_SC;
}

// "车船税上传": the unsent vehicle-tax rows of every unit to the bureau
// through the relay library. The upload claims the exchange lock for itself,
// keeps it fresh while it runs and frees it at the end. Created on demand
// into FrmCCDKDJ_SC, freed when closed.
class TFrmCCDKDJ_SC : public QWidget {
    Q_OBJECT
public:
    explicit TFrmCCDKDJ_SC(QWidget *parent = nullptr);
    ~TFrmCCDKDJ_SC() override;

    QPushButton *btnUpload = nullptr;
    QPushButton *btnExit = nullptr;
    int HeartbeatIntervalMs = 20000;

    bool StageUnsentRows();
    bool MarkUploaded(TMySQLQuery &query, QString &message);
    void btnUploadClick();
    void btnExitClick();

private:
    void upload();

    Ui::TFrmCCDKDJ_SC *ui;
    ManualResetEvent stopEvent_;
};

extern TFrmCCDKDJ_SC *FrmCCDKDJ_SC;

void RegisterVehicleTaxUploadWindow();
