#pragma once

#include <optional>
#include <functional>

#include <QDialog>
#include <QList>

#include "mysqlquery.h"

namespace Ui {
class TFrmdzbmxz;
}
class QTreeWidgetItem;
struct TTreeNodeDateR;

// "地址选择": picks one address of the code tree, finds addresses by name and,
// where the unit may, adds a local address below an existing one. Its callers
// read PickedAddressCode and PickedAddressText after Accepted. The tree loads
// a node's children when it is expanded. Frees itself when closed and clears
// Frmdzbmxz.
class TFrmdzbmxz : public QDialog {
    Q_OBJECT
public:
    explicit TFrmdzbmxz(QWidget *parent = nullptr);
    ~TFrmdzbmxz() override;

    void FormShow();
    void BuildRoot();
    // Selects the node of code, opening only the chain of its parents; false
    // (tree unchanged) when the tree cannot reach it.
    bool LocateAddress(int code);
    void tv1Expanding(QTreeWidgetItem *node);
    void btn2Click();     // 查询
    void btn1Click();     // 下一个
    void btnaddClick();   // 新增
    void btnsaveClick();  // 保存
    void btn3Click();     // 确定

    QWidget *Control(const char *name) const;
    QTreeWidgetItem *SelectedNode() const;
    // The record of a node; nullptr for a placeholder.
    static std::optional<TTreeNodeDateR> NodeRecord(const QTreeWidgetItem *node);

private:
    void tv1Changing(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void tv1Edited(QTreeWidgetItem *node, int column);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const TTreeNodeDateR &record);
    bool locateFrom(int index);
    void showPosition();

    Ui::TFrmdzbmxz *ui;
    TMySQLQuery *search_ = nullptr;
    QList<int> matches_;
    int current_ = 0;
    bool shown_ = false;

protected:
    void showEvent(QShowEvent *e) override;
};

extern TFrmdzbmxz *Frmdzbmxz;

// Called after a local address was saved; the project registration sets it
// to reopen its address list while it is open.
extern std::function<void()> LocalAddressSaved;
