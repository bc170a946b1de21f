#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include "clientdataset.h"
#include "levylines.h"
#include "mysqlquery.h"
#include "texthelpers.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// What differs between the real-estate and the construction ledger's levy tab.
struct LevyTabSettings {
    int projectClass = 100;          // XMLB of new lines
    bool houseTypeZero = false;      // FCLXBM 0 on new lines (construction)
    QString noProjectText;           // 新增 before any project was shown
    QString unconfirmedText;         // 新增 on a project the bureau has not confirmed
    QString refusedText;             // the database refused a save
    QString rateTitle;               // caption of the rate column
    QString footerTitle;             // footer of the date column
    const char *queryButton = "btn10";
    const char *pickButton = "btn4";
    QString loadOrder = QStringLiteral("CZRQ");  // order of the lines when a project is shown
    bool itemCheckedFirst = true;    // save: missing item reported before missing manner
    bool pickFollowsIncome = false;  // pick recomputes when the income is not 0 (else when the rate editor shows)
    bool strictMoneyKeys = true;     // income and rate edits take money keys (two decimals) only
    bool pickUnderItem = false;      // the item choice drops down under the item edit (else centred)

    static LevyTabSettings RealEstate();
    static LevyTabSettings Construction();
};

// What a levy save came to.
enum class LevySave {
    Nothing,   // no list open or nothing pending
    Saved,     // every pending line written
    Invalid,   // a line lacks its item or manner (warned)
    Declined,  // the operator answered No
    Failed,    // the database refused; every line still pending
};

// The levy tab of a project ledger: the project's levy records
// (ZS_BDC_FXMNSMX) in the grid dbgrdhzsqk and the supplementary entry of
// levies collected outside the program. New lines are edited through editors
// laid over the grid's cells and written together by the host's 保存.
class TLevyTab : public QWidget {
    Q_OBJECT
public:
    explicit TLevyTab(const LevyTabSettings &settings, QWidget *parent = nullptr);

    // The manner and tax-kind lists and the item look-up: once per form.
    void FillLists();
    // Shows the lines of a project (pending ones are dropped); the stamp and
    // line counter go on.
    void SetProject(const QString &key, const TDynamicString &row);
    // The project row read again after a save (its CSBJ and CZRQ gate 新增).
    void SetProjectRow(const TDynamicString &row) { projectRow_ = row; }
    bool IsOpen() const { return open_; }

    // Handlers.
    bool btnaddClick();  // 新增; true when a line was added
    void QueryClick();   // 查询
    void chk2Click();
    void TabShown();
    void dbgrdhzsqkCellClick(int row, int column);
    void DateTimePicker1Exit();
    void edtzssbjeExit();
    void edtzsslExit();
    void PickItemClick();  // "▼"
    void cbbzsdkdjChange(int index);
    void SetLevyEditorsVisible(bool visible);
    void SetLevyEditorsEnabled(bool enabled);

    // The levy steps of the host's buttons.
    LevySave SaveLevyLines();
    // True when new lines wait for a save (a line in edit is posted first).
    bool Pending();
    // Leaving the tab or the project: with lines pending asks
    // "数据已经被修改,是否放弃修改！"; Yes drops them. False keeps them.
    bool ConfirmLeave();
    // 取消: with lines pending asks "是否放弃修改！" (Yes drops them) and
    // returns false: the host's click ends. With nothing pending the cursor
    // goes to the first line and the host goes on (true).
    bool CancelClick();

    TClientDataSet &Lines() { return lines_; }
    const QString &LevyStamp() const { return stamp_; }
    int NextLevyLineNo() const { return nextLineNo_; }
    QString CellText(int row, int column) const;
    QString FooterText(int column) const;
    QWidget *Control(const char *name) const;
    // The editor over a column (nullptr for the tax due).
    QWidget *Editor(int column) const;

signals:
    // A new line or an editor changed something: the host enables 保存.
    void Changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshGrid();
    void placeEditor(int column);
    void moveTo(int row);
    bool currentEditable();
    void writeTaxDue();
    QString itemCode() const;
    void dropPending();

    LevyTabSettings settings_;
    TMySQLQuery query_;
    TClientDataSet lines_;
    QHash<QString, LevyItem> items_;
    QString projectKey_;
    TDynamicString projectRow_;
    QString stamp_;
    int nextLineNo_ = 1;
    bool open_ = false;
    bool editorsEnabled_ = false;
    bool filling_ = false;

    QTableWidget *grid_;
    QTableWidget *footer_;
    QComboBox *cbbsz_cx_;
    QCheckBox *chk2_;
    QWidget *datePanel_;
    QDateEdit *dtpks_;
    QDateEdit *dtpjs_;
    QDateEdit *date_;
    QComboBox *kind_;
    QLineEdit *item_;
    QPushButton *pick_;
    QLineEdit *income_;
    QLineEdit *rate_;
    QComboBox *manner_;
    QLineEdit *mark_;
};
