#pragma once

#include <QWidget>

namespace Ui {
class Tfrmdjxxbg;
class TFrmfpsc;
}

// Two pages of the upload window that only show: bound to no data, with no
// behaviour beyond freeing themselves and clearing their global when closed.

// "登记信息变更": a list of the five kinds of registration change with check
// boxes, and an empty grid.
class Tfrmdjxxbg : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmdjxxbg(QWidget *parent = nullptr);
    ~Tfrmdjxxbg() override;

private:
    Ui::Tfrmdjxxbg *ui;
};
extern Tfrmdjxxbg *frmdjxxbg;

// "发票上传": an invoice grid and a line grid.
class TFrmfpsc : public QWidget {
    Q_OBJECT
public:
    explicit TFrmfpsc(QWidget *parent = nullptr);
    ~TFrmfpsc() override;

private:
    Ui::TFrmfpsc *ui;
};
extern TFrmfpsc *Frmfpsc;
