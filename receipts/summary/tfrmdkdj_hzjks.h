#pragma once

#include <QWidget>

#include "summarydocuments.h"

namespace Ui {
class TfrmDKDJ_HZJKS;
}

// The unsent withholding lines up to the end of last month, summed per levy
// item, budget level and tax period: the upload window's page "总包代征申报".
class TfrmDKDJ_HZJKS : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDKDJ_HZJKS(QWidget *parent = nullptr);
    ~TfrmDKDJ_HZJKS() override;

    void LoadWithholdingLines();
    void btnViewDetailsClick();

    bool IsReadyForUpload() const { return Ready; }
    bool StageUploadRows();
    bool WriteBackUploadState(const QString &state, TMySQLQuery &query);

    bool Ready = false;
    // Its own count: the agent summary's count lives on while both are pages
    // of the upload window.
    QString ReceiptCount;
    Ui::TfrmDKDJ_HZJKS *ui;
};

extern TfrmDKDJ_HZJKS *frmDKDJ_HZJKS;
