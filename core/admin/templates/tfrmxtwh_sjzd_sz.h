#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "mysqlquery.h"
#include "taxtemplates.h"

namespace Ui {
class TFrmXTWH_SJZD_SZ;
}

// "项目税种信息": a read-only view of the project templates the bureau sends
// and their lines. An MDI child made once into FrmXTWH_SJZD_SZ; it frees
// itself when closed and clears its global.
class TFrmXTWH_SJZD_SZ : public QWidget {
    Q_OBJECT
public:
    explicit TFrmXTWH_SJZD_SZ(QWidget *parent = nullptr);
    ~TFrmXTWH_SJZD_SZ() override;

    void FormShow();
    void LoadLines(const QString &templateCode);
    void dbgrdh2CellClick(int row);
    void btn1Click();

    const QList<TaxTemplate> &Templates() const { return templates_; }
    const QList<TemplateLine> &Lines() const { return lines_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmXTWH_SJZD_SZ *ui;
    TMySQLQuery templatesQuery_;
    TMySQLQuery linesQuery_;
    QList<TaxTemplate> templates_;
    QList<TemplateLine> lines_;
};

extern TFrmXTWH_SJZD_SZ *FrmXTWH_SJZD_SZ;
