#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TClientDataSet;
class WorkbookReader;

namespace Ui {
class Tfrmsjdr;
}

// The workbook import: loads the rows of one sheet into the caller's edit
// buffer. For "ZS_CCDKDJ" every row gets the batch key and its checks, each
// row's entry going to ImportErrorList; the caller saves the rows. OK: the
// load ended (also for a sheet of headings only). Cancel: "退出", or a kind
// of import that loads nothing (a text file, another table). Created on
// demand into frmsjdr, freed when closed.
class Tfrmsjdr : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsjdr(QWidget *parent = nullptr);
    ~Tfrmsjdr() override;

    // Set by the caller before showing.
    QString TableName;
    QString ProjectCode;
    TClientDataSet *TargetDataSet = nullptr;

    QPushButton *btnImport = nullptr;   // 导入
    QPushButton *btnHelp = nullptr;     // 说明
    QPushButton *btnExit = nullptr;     // 退出
    QPushButton *btnConnect = nullptr;  // 连接Excel, hidden
    QProgressBar *ProgressBar1 = nullptr;
    QWidget *pnlKind = nullptr;
    QComboBox *cmbKind = nullptr;       // 导入类型
    QComboBox *cmbSheet = nullptr;      // 页面
    QComboBox *cmbVersion = nullptr;    // 版本
    QGroupBox *grpSeparator = nullptr;  // 分隔符
    QRadioButton *rbTab = nullptr;
    QRadioButton *rbComma = nullptr;
    QRadioButton *rbOther = nullptr;
    QLineEdit *edtOther = nullptr;
    QLineEdit *edtPath = nullptr;       // 文件路径
    QToolButton *btnBrowse = nullptr;   // ...

    // The file dialog: the chosen path, "" when cancelled (tests replace it).
    std::function<QString(const QString &filter)> ChooseOpenFile;

    void btnBrowseClick();
    void cmbKindChange();
    void btnConnectClick();
    void btnHelpClick();
    void btnImportClick();
    void btnExitClick();

private:
    void setButtonsEnabled(bool enabled);

    Ui::Tfrmsjdr *ui;
    // The open workbook: chosen with the file, kept until the dialog closes.
    std::unique_ptr<WorkbookReader> reader_;
};

extern Tfrmsjdr *frmsjdr;
