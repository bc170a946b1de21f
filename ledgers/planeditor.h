#pragma once

#include <QString>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "salesplan.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The payment-plan tab of a project ledger: a grid of the project's plan
// lines (付款日期, 金额, 状态), an amount edit and a payment-date box that edit
// the clicked line, and the buttons 新增, 注销/反注销 and 保存. Lines are held
// in the edit buffer until saved together (SaveSalesPlan).
class LedgerPlanEditor {
public:
    struct Controls {
        QTableWidget *grid = nullptr;
        QLineEdit *amount = nullptr;
        QDateEdit *paymentDate = nullptr;
        QPushButton *add = nullptr;
        QPushButton *toggle = nullptr;
        QPushButton *save = nullptr;
    };
    explicit LedgerPlanEditor(const Controls &controls);

    TClientDataSet &Lines() { return plan_; }
    int LastLineNo() const { return lastLineNo_; }

    // Reads the lines of project key. Throws DbError.
    void Load(TMySQLQuery &query, const QString &key);
    // Amount "0", payment date today, 保存 off, 新增 on, 注销 off.
    void Reset();
    // A click on grid row: its amount and date shown, the toggle captioned
    // for the line, the line in edit.
    void LineClick(int row);
    // The amount edit left / the date changed: the line in edit takes it.
    void AmountExit();
    void DateChange();
    // Appends a line numbered LastLineNo() + 1 with the editor's amount and
    // date and shows it in edit. Throws DbError (server clock).
    void Append(const PlanLineProject &project);
    // 注销 / 反注销 of the current line.
    void Toggle();
    // Drops every unsaved change.
    void Cancel();
    // Saves the pending lines for project key; the message to show (empty
    // when nothing was pending).
    QString Save(TMySQLQuery &query, const QString &key);

private:
    void refresh();

    Controls c_;
    TClientDataSet plan_;
    int lastLineNo_ = 0;
    bool filling_ = false;
};
