#pragma once

#include <functional>

#include <QString>

class QTabWidget;

// What the real-estate project window and the ledger's project page share:
// the panel's boxes carry the same names in both forms, so one routine fills
// them from a project row whatever form holds them.

// The plain text columns of a project row in their boxes; value(column) gives
// a column's text.
template <class Ui, class Value>
void ShowRealEstateProjectTexts(Ui &ui, const Value &value)
{
    ui.edtxmmc->setText(value("BDCXMMC"));
    ui.edtxmdz->setText(value("XMDZ"));
    ui.edtxmlxr->setText(value("XMLXR"));
    ui.edtxmlxdh->setText(value("LXRDH"));
    ui.edtghxkzhm->setText(value("GHXKZHM"));
    ui.edtxsxkzbh->setText(value("SSXKZBH"));
    ui.edtzjzmj->setText(value("JZMJ"));
    ui.edtksmj->setText(value("KSMJ"));
    ui.edtsgtscdw->setText(value("SGTSCDW"));
    ui.edtjldw->setText(value("JLDW"));
}

// The date columns of a project row (yyyymmdd) in their null-date boxes;
// showDate(box, text) shows one.
template <class Ui, class Value, class ShowDate>
void ShowRealEstateProjectDates(Ui &ui, const Value &value, const ShowDate &showDate)
{
    showDate(ui.dtpfkgsj, value("KZSJ"));
    showDate(ui.dtpfyjjgsj, value("YJJGSJ"));
    showDate(ui.dtpfyjsfsj, value("YJSFSJ"));
    showDate(ui.dtpfghxkzqdsj, value("GHXKZFZRQ"));
    showDate(ui.dtpfxsxkzffsj, value("XSXKZFZRQ"));
}

// A tab change that the page being left may refuse (leave(from) false): the
// page left comes back without asking again. True when the change stands;
// current then holds index. restoring is the form's own flag that marks the
// change made here to bring the old page back.
bool AcceptProjectTabChange(QTabWidget *tabs, int index, int &current, bool &restoring,
                            const std::function<bool(int from)> &leave);
