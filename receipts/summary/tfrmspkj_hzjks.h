#pragma once

#include <QDate>
#include <QWidget>

#include "summarydocuments.h"

namespace Ui {
class TfrmSPKJ_HZJKS;
}

// The summary payment document of agent-collected receipts: "选择汇总条件"
// picks the receipts, the build writes a document per group and links the
// receipts to it. Also the upload window's page "税票信息".
class TfrmSPKJ_HZJKS : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSPKJ_HZJKS(QWidget *parent = nullptr);
    ~TfrmSPKJ_HZJKS() override;

    void btn_selectClick();
    // The build; true when documents were written (or nothing was to write).
    bool btnPrintClick();
    void btnViewDetailsClick();

    bool IsReadyForUpload() const;
    bool StageUploadRows();
    bool WriteBackUploadState(const QString &state, TMySQLQuery &query);

    QList<qint64> MadeNumbers;  // the documents of the last build
    QDate SummaryDate;
    Ui::TfrmSPKJ_HZJKS *ui;
};

extern TfrmSPKJ_HZJKS *frmSPKJ_HZJKS;
