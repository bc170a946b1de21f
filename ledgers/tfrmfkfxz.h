#pragma once

#include "partydialog.h"

namespace Ui {
class Tfrmfkfxz;
}

// "付款方选择": the payers of an invoice into PayerList. MaxPayers above 0
// limits the rows ("不允许继续新增多个付款方！"); the Excel import sets it to 1
// through the property of that name.
class Tfrmfkfxz : public TPartyChoiceDialog {
    Q_OBJECT
    Q_PROPERTY(int MaxPayers READ maxPayers WRITE setMaxPayers)
public:
    explicit Tfrmfkfxz(QWidget *parent = nullptr);
    ~Tfrmfkfxz() override;

    int maxPayers() const { return Rows()->MaxRows; }
    void setMaxPayers(int count) { Rows()->MaxRows = count; }

private:
    Ui::Tfrmfkfxz *ui;
};

extern Tfrmfkfxz *frmfkfxz;
