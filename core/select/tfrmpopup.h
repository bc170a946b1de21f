#pragma once

#include <array>
#include <functional>

#include <QList>
#include <QString>

#include "popuplist.h"

namespace Ui {
class TfrmPopup;
}

// The general pick list: one to seven columns of the caller's open query under
// an edit or a grid cell. One shared instance for the whole run (frmPopup),
// hidden after each pick.
class TfrmPopup : public TPopupListBase {
    Q_OBJECT
public:
    explicit TfrmPopup(QWidget *parent = nullptr);
    ~TfrmPopup() override;

    bool LetterJump = false;  // letters in the grid jump by pinyin initial
    QString LastPicked;       // key of the last pick through a wrapper

    // Rows picked by SelectSixMulti, six values each in column order; the
    // invoicing forms copy them into their receipt lists (OnSixMultiPicked).
    QList<std::array<QString, 6>> PickedRows;
    static std::function<void(const QList<std::array<QString, 6>> &)> OnSixMultiPicked;

    // Each takes the control to drop under (nullptr: centred), the open query,
    // per column field, caption (empty: the field) and width (-1: leave), and
    // per column an in/out value; the first column is the key.
    bool SelectOne(QWidget *control, TMySQLQuery &query, const QString &field, const QString &caption, int width,
                   QString &value);
    bool SelectTwo(QWidget *control, TMySQLQuery &query, const std::array<QString, 2> &fields,
                   const std::array<QString, 2> &captions, const std::array<int, 2> &widths,
                   std::array<QString, 2> &values, bool filter);
    // True only on OK over a list with rows.
    bool SelectThree(QWidget *control, TMySQLQuery &query, const std::array<QString, 3> &fields,
                     const std::array<QString, 3> &captions, const std::array<int, 3> &widths,
                     std::array<QString, 3> &values);
    bool SelectFour(QWidget *control, TMySQLQuery &query, const std::array<QString, 4> &fields,
                    const std::array<QString, 4> &captions, const std::array<int, 4> &widths,
                    const std::array<bool, 4> &visible, std::array<QString, 4> &values);
    // Several rows: each value becomes the rows' values joined by " \r\n".
    bool SelectSixMulti(QWidget *control, TMySQLQuery &query, const std::array<QString, 6> &fields,
                        const std::array<QString, 6> &captions, const std::array<int, 6> &widths,
                        std::array<QString, 6> &values);
    bool SelectSeven(QWidget *control, TMySQLQuery &query, const std::array<QString, 7> &fields,
                     const std::array<QString, 7> &captions, const std::array<int, 7> &widths,
                     const std::array<bool, 7> &visible, std::array<QString, 7> &values);

    // The letter jump: from the first row to the first whose first column
    // begins with a character of that pinyin initial; the last row when none.
    void JumpToInitial(QChar letter);

protected:
    bool letterKey(QChar key) override;

private:
    Ui::TfrmPopup *ui;
};

extern TfrmPopup *frmPopup;
