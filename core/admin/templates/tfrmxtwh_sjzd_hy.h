#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "mysqlquery.h"
#include "taxtemplates.h"

namespace Ui {
class TFrmXTWH_SJZD_HY;
}

// "代征核定类型管理": the withholding templates and their lines. An MDI child
// made once into FrmXTWH_SJZD_HY; it frees itself when closed and clears its
// global.
class TFrmXTWH_SJZD_HY : public QWidget {
    Q_OBJECT
public:
    explicit TFrmXTWH_SJZD_HY(QWidget *parent = nullptr);
    ~TFrmXTWH_SJZD_HY() override;

    void FormShow();
    void LoadTemplates();
    // The lines of a template ("0" or empty: none).
    void LoadLines(const QString &templateCode);
    // The lines of the current template again.
    void ReloadLines();
    bool SelectTemplateByName(const QString &name);

    void dbgrdh2CellClick(int row);
    void dbgrdh2DblClick();
    void btn_NewClick();
    void btn_DelClick();
    void btn2Click();
    void btn_XGClick();
    void btn3Click();
    void btn1Click();

    // The current template (empty code and name without one) and line.
    TaxTemplate CurrentTemplate() const;
    const TemplateLine *CurrentLine() const;
    const QList<TaxTemplate> &Templates() const { return templates_; }
    const QList<TemplateLine> &Lines() const { return lines_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void openNameDialog(int mode);
    void openLineDialog(int mode);

    Ui::TFrmXTWH_SJZD_HY *ui;
    TMySQLQuery templatesQuery_;
    TMySQLQuery linesQuery_;
    QList<TaxTemplate> templates_;
    QList<TemplateLine> lines_;
};

extern TFrmXTWH_SJZD_HY *FrmXTWH_SJZD_HY;
