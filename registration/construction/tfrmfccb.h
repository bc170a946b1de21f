#pragma once

#include <QStringList>
#include <QWidget>

namespace Ui {
class Tfrmfccb;
}
class QComboBox;
class QTableWidget;

// "房产拆并": one house split into several (拆分) or several merged into one
// (合并). The source houses are closed, the new ones inserted, in one
// transaction. Created once into frmfccb; frees itself when closed.
class Tfrmfccb : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmfccb(QWidget *parent = nullptr);
    ~Tfrmfccb() override;

    QStringList SourceKeys;  // the houses chosen so far, in their order

    void FormShow();
    void btnxzClick();
    void btncfClick();
    void btnhbClick();
    void btnsaveClick();
    void btncanClick();
    // What 新增 does once the selection dialog closed with OK and result.
    void SourceChosen(const QString &result);

    QWidget *Control(const char *name) const;
    QTableWidget *SourceGrid() const;
    QTableWidget *NewHouseGrid() const;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSources();
    void appendNewRow(int sourceRow);
    void setNewGridEditable(bool editable);
    void placeCellCombo(int row, int column);
    void hideCellCombos();
    QComboBox *comboForColumn(int column) const;

    Ui::Tfrmfccb *ui;
    bool shown_ = false;
    bool editable_ = false;
};

extern Tfrmfccb *frmfccb;
