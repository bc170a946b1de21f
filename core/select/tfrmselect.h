#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include "selectlist.h"
#include "selectlistmodel.h"

namespace Ui {
class TFrmselect;
}
class QLineEdit;
class QTableView;

// The selection dialog: the rows of SelectParams.TableName with the columns
// and look-ups of the field dictionary, a search on one dictionary field, and
// the chosen row handed back in SelectParams.Result. The operator's layout of
// the page PageId is restored on showing and, when asked for, stored on
// closing. Created on demand into Frmselect; it frees itself when closed.
class TFrmselect : public QDialog {
    Q_OBJECT
public:
    explicit TFrmselect(QWidget *parent = nullptr);  // runs FormCreate
    ~TFrmselect() override;

    int PageId = 0;       // 0: no stored settings
    int QuitSave = 0;     // 1: store the layout when closing
    QString InputMethodName;
    QList<TCodeText> CodeTextList;

    void FormShow();
    void btnSelectClick();  // 查询 (also Enter in edt1)
    void btn1Click();       // 确定 (also a double-click on a row, btnOK)
    void btn3Click();       // 新增
    void cbb1Select(int index);
    bool LoadPageSettings();

    // Controls for callers and tests.
    QTableView *Grid() const;
    TSelectListModel *Model() const { return model_; }
    QWidget *Control(const char *name) const;
    // Moves the grid's current row.
    void SetCurrentRow(int row);
    // The list statement without the search condition.
    const TSelectStatement &Statement() const { return statement_; }

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void openList(const QString &where, const QHash<QString, QVariant> &params, const QString &orderField);
    QString baseWhere() const;
    QList<TGridColumn> dictionaryColumns() const;
    QList<TGridColumn> currentLayout() const;
    void applyColumns(const QList<TGridColumn> &columns);
    void loadTempHouseKeys();

    Ui::TFrmselect *ui;
    TSelectListModel *model_;
    QList<TDictField> dict_;
    TSelectStatement statement_;
    bool createFailed_ = false;
    bool shown_ = false;
};

extern TFrmselect *Frmselect;

// Shows the shared dialog (created when missing, no owner) as a drop-down
// under edit, or centred with a border without one; the modal result.
int ShowSelectForm(QLineEdit *edit = nullptr);
