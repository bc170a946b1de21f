#pragma once

#include <QDialog>
#include <QWidget>

#include "issuequeries.h"

namespace Ui {
class TFormFYQKCX;
class TFormFYQK;
class TFormFCLXFYQK;
}
class QModelIndex;

// "不动产房源情况查询": each real-estate project's houses, sold and in stock.
// Loaded once when created; frees itself on close.
class TFormFYQKCX : public QWidget {
    Q_OBJECT
public:
    explicit TFormFYQKCX(QWidget *parent = nullptr);
    ~TFormFYQKCX() override;

    Ui::TFormFYQKCX *ui;
    QueryRowsModel *Model;
    QString ServerDate;  // yyyyMMdd

    void FormCreate();
    void DBGridEh1DblClick(const QModelIndex &index);
    void btnExportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool shown_ = false;
};

// One project's houses by type; opened modally from the project list.
class TFormFYQK : public QDialog {
    Q_OBJECT
public:
    explicit TFormFYQK(QWidget *parent = nullptr);
    ~TFormFYQK() override;

    Ui::TFormFYQK *ui;
    QueryRowsModel *Model;
    QString ProjectName;
    QString ProjectKey;
    QString ServerDate;

    void Load(const QString &projectKey);
    void DBGridEh1DblClick(const QModelIndex &index);
    void btnExportClick();
};

// The houses of one type within one project, filtered by number and state.
class TFormFCLXFYQK : public QDialog {
    Q_OBJECT
public:
    explicit TFormFCLXFYQK(QWidget *parent = nullptr);
    ~TFormFCLXFYQK() override;

    Ui::TFormFCLXFYQK *ui;
    QueryRowsModel *Model;
    QString TypeName;
    QString TitleText;
    QString ProjectKey;
    int TypeCode = 0;
    QString ServerDate;

    void Load(const QString &projectKey, int typeCode);
    void btnQueryClick();
    void btnExportClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TFormFYQKCX *FormFYQKCX;
extern TFormFYQK *FormFYQK;
extern TFormFCLXFYQK *FormFCLXFYQK;

// The export dialog over a grid, with the title lines the house forms give.
void ExportHouseGrid(QWidget *parent, const QString &title, const QString &subtitle, class QTableView *grid,
                     const QueryRowsModel *model);
