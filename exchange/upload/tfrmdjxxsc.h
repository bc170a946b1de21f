#pragma once

#include <memory>

#include <QAbstractTableModel>
#include <QWidget>

#include "registrationgroups.h"

class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TMySQLQuery;
class TMySQLServer;

namespace Ui {
class Tfrmdjxxsc;
}

// The rows of one group's pending list for the grid ("描述" bound to QYBG),
// fetched a page at a time as the grid scrolls.
class PendingListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PendingListModel(TMySQLServer *server, QObject *parent = nullptr);
    void SetGroup(int group);  // -1: no list
    int Group() const { return group_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    TMySQLServer *server_;
    int group_ = -1;
    QStringList rows_;
    bool complete_ = true;
};

// The page "登记信息上传" of the upload window's tab "登记信息新增": the
// seven groups with their pending lists; the operator chooses which groups to
// send (GroupSelected). It stages a group on request and answers the
// download's question whether registration data is unsent. Created on demand
// into frmdjxxsc, freed when closed.
class Tfrmdjxxsc : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmdjxxsc(QWidget *parent = nullptr);
    ~Tfrmdjxxsc() override;

    QTreeWidget *lv2 = nullptr;
    QTableView *grdList = nullptr;
    PendingListModel *Model = nullptr;

    // 1: the group is to be sent.
    RegistrationGroupFlags GroupSelected{};

    void FormShow();
    void lv2Click(QTreeWidgetItem *item);
    void lv2DblClick();
    bool StageGroup(int group, QString &message, TMySQLQuery *query = nullptr);
    bool HasPendingRegistration(TMySQLQuery &query);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFlags();  // the check boxes follow GroupSelected
    Ui::Tfrmdjxxsc *ui;
    std::unique_ptr<TMySQLQuery> query_;
    bool syncing_ = false;
    bool shownOnce_ = false;
};

extern Tfrmdjxxsc *frmdjxxsc;
