#pragma once

#include <QWidget>

namespace Ui {
class TfrmSPKJ_ZFHZJKS;
}

// The layout of voiding a summary payment document. Voiding itself is not
// offered: "作废" has no action.
class TfrmSPKJ_ZFHZJKS : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSPKJ_ZFHZJKS(QWidget *parent = nullptr);
    ~TfrmSPKJ_ZFHZJKS() override;

    Ui::TfrmSPKJ_ZFHZJKS *ui;
};

extern TfrmSPKJ_ZFHZJKS *frmSPKJ_ZFHZJKS;
