#pragma once

#include <array>

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

#include "popuplist.h"

namespace Ui {
class TfrmcxgPopup;
}

// The house statement of the real-estate invoice's address pick: its FROM part
// names the houses as e and the addresses as f, and it ends inside its WHERE
// clause, so conditions can follow with " and ".
extern QString AddressPickBaseSql;
// The values bound in AddressPickBaseSql, set again for every find.
extern QList<std::pair<QString, QVariant>> AddressPickParams;

// The pick list of houses with a find bar for address and room number. One
// shared instance (frmcxgPopup), hidden after each pick.
class TfrmcxgPopup : public TPopupListBase {
    Q_OBJECT
public:
    explicit TfrmcxgPopup(QWidget *parent = nullptr);
    ~TfrmcxgPopup() override;

    // As TfrmPopup::SelectThree.
    bool SelectThree(QWidget *control, TMySQLQuery &query, const std::array<QString, 3> &fields,
                     const std::array<QString, 3> &captions, const std::array<int, 3> &widths,
                     std::array<QString, 3> &values);
    // 查找: the caller's query again with the address and room number as
    // contained texts; a failing statement leaves the list as it was.
    void FindByAddress();
    void SetFindTexts(const QString &address, const QString &room);

protected:
    void showEvent(QShowEvent *e) override;
    // Return in the address or room box finds (the list's Return picks).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TfrmcxgPopup *ui;
};

extern TfrmcxgPopup *frmcxgPopup;
