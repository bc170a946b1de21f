#pragma once

#include <QDialog>

#include "summarydocuments.h"

namespace Ui {
class TFrmXXJH_SPXXJH;
}

// The receipts a summary sends (kind 1 agent receipts, kind 2 receipts with
// unsent withholding lines) and the lines of the current one.
class TFrmXXJH_SPXXJH : public QDialog {
    Q_OBJECT
public:
    TFrmXXJH_SPXXJH(int kind, const QString &count, QWidget *parent = nullptr);
    ~TFrmXXJH_SPXXJH() override;

    void LoadReceipts();
    void ShowLinesOfRow(int row);

    int Kind;
    QString Count;
    Ui::TFrmXXJH_SPXXJH *ui;
};

// Shows the detail view modally with the summary's receipt count; true.
bool ShowSummaryReceipts(int kind, const QString &count = SummaryReceiptCount);
