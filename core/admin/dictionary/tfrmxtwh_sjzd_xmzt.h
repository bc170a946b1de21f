#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "datadictionary.h"

namespace Ui {
class TFrmXTWH_SJZD_XMZT;
}
class QTableWidget;
class QTableWidgetItem;

// The data dictionary editor: one kind (DictionaryKind, read when the window
// first shows) until it closes. An MDI child made once into
// FrmXTWH_SJZD_XMZT; it frees itself when closed and clears its global.
class TFrmXTWH_SJZD_XMZT : public QWidget {
    Q_OBJECT
public:
    explicit TFrmXTWH_SJZD_XMZT(QWidget *parent = nullptr);
    ~TFrmXTWH_SJZD_XMZT() override;

    void FormShow();
    // Kind 11: the current operator's form kinds and series with their styles.
    void LoadOperatorPrintStyles();

    void btn_AddClick();
    void btn_DelClick();
    void btn_XGClick();
    void btn2Click();
    void btn1Click();
    // The drop-down button of a cell: the enterprise of an added account
    // (kind 6), the print style of a row (kind 11).
    void dbgrdh1EditButtonClick(int row, int column);
    // Leaving a cell of a row being edited or added fills its empty cells.
    void dbgrdh1ColExit(int row);

    int Kind() const { return kind_; }
    const QList<DictionaryRow> &Rows() const { return rows_; }
    QTableWidget *Grid() const;
    QString FooterText(int column) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupKind();
    void loadRows();
    void showRows();
    void showRow(int row);
    void updateFooter();
    bool hasButton(int row, int column) const;
    bool cellEditable(int row, int column) const;
    void cellChanged(QTableWidgetItem *item);
    int currentRow() const;

    Ui::TFrmXTWH_SJZD_XMZT *ui;
    int kind_ = 0;
    bool shown_ = false;
    QList<DictionaryRow> rows_;
    QStringList disabledCodes_;  // kind 16: stored styles deleted from the list
    bool filling_ = false;
};

extern TFrmXTWH_SJZD_XMZT *FrmXTWH_SJZD_XMZT;
