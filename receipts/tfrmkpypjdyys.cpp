/*
 * Assigns a print style to a form kind and series from the logged-in operator's own stock
 * segments. The free functions hold the SQL; the dialog runs them on the shared queries of DM, so
 * DM and OperatorId must be ready before it is shown. Showing the dialog fills the lists, picking
 * another class refills them, and btn1 checks the choices, looks for an existing row, inserts the
 * new one and refreshes the dictionary editor. Each name box has a hidden code box beside it, and
 * it is the codes that go into the table.
 */
#include "tfrmkpypjdyys.h"

#include "ui_tfrmkpypjdyys.h"

#include <QShowEvent>

#include "adminsql.h"
#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "messages.h"
#include "tfrmxtwh_sjzd_xmzt.h"

TFrmkpypjdyys *Frmkpypjdyys = nullptr;
// FormShow sets this to 1, and closing the dialog does not set it back.
int PrintStyleDialogMode = 0;

namespace {

// Expects the name in the first column and the code in the second. The list is emptied first, so a
// failed query leaves it empty instead of holding older items. No rows is a success with an empty
// list.
bool readList(TMySQLQuery &query, const QString &sql, const QVariantMap &params, CodeNameList &out)
{
    out = {};
    if (OpenBound(query, sql, params) < 0)
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        out.names.append(query.Fields(0).AsString().trimmed());
        out.codes.append(query.Fields(1).AsString().trimmed());
    }
    return true;
}

// Both lists get the items, none chosen.
void fill(QComboBox *names, QComboBox *codes, const CodeNameList &list)
{
    names->clear();
    codes->clear();
    names->addItems(list.names);
    codes->addItems(list.codes);
    // Qt selects the first item when items are added to an empty combo box. Without this reset the
    // user would start with a choice never made, and CheckChoices would let it pass.
    names->setCurrentIndex(-1);
    codes->setCurrentIndex(-1);
}

QVariantMap segmentParams(int formClass, const QString &operatorId)
{
    return {{QStringLiteral("PJLX"), formClass}, {QStringLiteral("KPYBM"), operatorId.trimmed()}};
}

// The key of an assignment row. AssignmentExists and AddAssignment both take it from here, so the
// row looked for and the row inserted have the same trimmed values.
QVariantMap assignmentParams(int formClass, const QString &kind, const QString &series, const QString &operatorId)
{
    return {{QStringLiteral("PJLXBM"), formClass},
            {QStringLiteral("PJBM"), kind.trimmed()},
            {QStringLiteral("PJZGBM"), series.trimmed()},
            {QStringLiteral("CZYBM"), operatorId.trimmed()}};
}

}  // namespace

// An operator with three segments of the same kind gets that kind once, because of the distinct.
bool LoadAssignmentKinds(TMySQLQuery &query, int formClass, const QString &operatorId, CodeNameList &out)
{
    // BM_PJBM is keyed by class and kind: the join matches both, so a receipt
    // kind never shows under invoices.
    return readList(query,
                    QStringLiteral("set names gbk;select distinct BM_PJBM.PJMC, BM_PJBM.PJBM from BDC_PJDT "
                                   "join BM_PJBM on BM_PJBM.PJBM = BDC_PJDT.PJBM and BM_PJBM.PJLX = BDC_PJDT.PJLX "
                                   "where BDC_PJDT.PJLX = :PJLX and BDC_PJDT.KPYBM = :KPYBM order by BM_PJBM.PJBM"),
                    segmentParams(formClass, operatorId), out);
}

// The join matches series, kind and class together. If two kinds use the same series code, only
// the name belonging to the segment's own kind is returned.
bool LoadAssignmentSeries(TMySQLQuery &query, int formClass, const QString &operatorId, CodeNameList &out)
{
    return readList(query,
                    QStringLiteral("set names gbk;select distinct BM_PZZGB.PJZGMC, BM_PZZGB.PJZGBM from BDC_PJDT "
                                   "join BM_PZZGB on BM_PZZGB.PJZGBM = BDC_PJDT.ZGBM and BM_PZZGB.PJBM = BDC_PJDT.PJBM "
                                   "and BM_PZZGB.PJLXBM = BDC_PJDT.PJLX "
                                   "where BDC_PJDT.PJLX = :PJLX and BDC_PJDT.KPYBM = :KPYBM order by BM_PZZGB.PJZGBM"),
                    segmentParams(formClass, operatorId), out);
}

bool LoadEnabledPrintStyles(TMySQLQuery &query, CodeNameList &out)
{
    return readList(query, QStringLiteral("set names gbk;select DYSY, DYSYBM from BM_DYSY where QYBJ = 1 order by DYSYBM"),
                    {}, out);
}

int AssignmentExists(TMySQLQuery &query, int formClass, const QString &kind, const QString &series,
                     const QString &operatorId)
{
    const int count = OpenBound(query,
                                QStringLiteral("set names gbk;select * from bm_czydygsdyb where PJLXBM=:PJLXBM "
                                               "and PJBM=:PJBM and PJZGBM=:PJZGBM and CZYBM=:CZYBM"),
                                assignmentParams(formClass, kind, series, operatorId));
    // OpenBound returns a negative number on failure and otherwise the row count: -1 stays -1, 0
    // stays 0, and 3 becomes 1.
    return count < 0 ? -1 : (count > 0 ? 1 : 0);
}

// The style is stored but is not part of the key that AssignmentExists checks. An operator who
// already has style A for a kind and series is therefore refused style B for the same pair.
bool AddAssignment(TMySQLQuery &query, int formClass, const QString &kind, const QString &series,
                   const QString &operatorId, const QString &style)
{
    QVariantMap params = assignmentParams(formClass, kind, series, operatorId);
    params.insert(QStringLiteral("DYSYBM"), style.trimmed());
    return ExecBound(query,
                     QStringLiteral("set names gbk;insert into bm_czydygsdyb(PJLXBM,PJBM,PJZGBM,CZYBM,DYSYBM,QYBJ) "
                                    "values(:PJLXBM,:PJBM,:PJZGBM,:CZYBM,:DYSYBM,1)"),
                     params);
}

// ---- the dialog

TFrmkpypjdyys::TFrmkpypjdyys(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmkpypjdyys)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    cbb_pjlxmc = ui->cbb_pjlxmc;
    cbb_PJMC = ui->cbb_PJMC;
    cbb_pjzg = ui->cbb_pjzg;
    cbb_dyys = ui->cbb_dyys;
    cbb_PJBM = ui->cbb_PJBM;
    cbb_PJZGBM = ui->cbb_PJZGBM;
    cbb_DYSYBM = ui->cbb_DYSYBM;
    btn1 = ui->btn1;
    btn2 = ui->btn2;
    for (QComboBox *codes : {cbb_PJBM, cbb_PJZGBM, cbb_DYSYBM})
        codes->hide();
    // btn1Click reads the codes from the hidden boxes, so it depends on these links to keep each
    // code in step with the chosen name.
    LinkCodeNameCombos(cbb_PJMC, cbb_PJBM);
    LinkCodeNameCombos(cbb_pjzg, cbb_PJZGBM);
    LinkCodeNameCombos(cbb_dyys, cbb_DYSYBM);
    // The activated signal comes only from a choice by the user, so setting the index in code does
    // not run the queries.
    connect(cbb_pjlxmc, &QComboBox::activated, this, &TFrmkpypjdyys::cbb_pjlxmcChange);
    connect(btn1, &QPushButton::clicked, this, &TFrmkpypjdyys::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &TFrmkpypjdyys::btn2Click);
}

TFrmkpypjdyys::~TFrmkpypjdyys()
{
    delete ui;
    // Only the dialog the global points to may clear it; destroying another instance leaves the
    // pointer alone.
    if (Frmkpypjdyys == this)
        Frmkpypjdyys = nullptr;
}

void TFrmkpypjdyys::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window brought back by the window manager is not shown anew.
    if (event->spontaneous())
        return;
    // Centres the dialog on the parent's top-level window. With a frame centre of (500, 400) and a
    // dialog of 300 by 200, rect().center() is (149, 99), so the dialog moves to (351, 301).
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    FormShow();
}

void TFrmkpypjdyys::FormShow()
{
    PrintStyleDialogMode = 1;
    // This does not trigger cbb_pjlxmcChange, so the lists are filled directly. The class passed
    // below must agree with the item at index 0.
    cbb_pjlxmc->setCurrentIndex(0);
    FillLists(2);
}

void TFrmkpypjdyys::FillLists(int formClass)
{
    // Only what belongs to the chosen class: the other class's kinds and
    // series go first, so an assignment never names a kind of the wrong class.
    fill(cbb_PJMC, cbb_PJBM, {});
    fill(cbb_pjzg, cbb_PJZGBM, {});
    CodeNameList list;
    // If this query fails, the boxes stay empty from the clearing above, and CheckChoices then
    // blocks the insert.
    if (LoadAssignmentKinds(DM->mysqlqryh1, formClass, OperatorId, list))
        fill(cbb_PJMC, cbb_PJBM, list);
    if (LoadAssignmentSeries(DM->mysqlqryh1, formClass, OperatorId, list))
        fill(cbb_pjzg, cbb_PJZGBM, list);
    // The styles do not depend on the class: without any, the list keeps its items.
    if (LoadEnabledPrintStyles(DM->mysqlqryh1, list) && !list.names.isEmpty())
        fill(cbb_dyys, cbb_DYSYBM, list);
}

void TFrmkpypjdyys::cbb_pjlxmcChange()
{
    FillLists(formClass());
}

int TFrmkpypjdyys::formClass() const
{
    // Anything other than "发票", even an empty box, counts as class 2.
    return cbb_pjlxmc->currentText() == QStringLiteral("发票") ? 1 : 2;
}

bool TFrmkpypjdyys::CheckChoices()
{
    // The order of the table is the order of checking: with both kind and style missing, only the
    // kind is reported.
    const struct {
        QComboBox *box;
        QComboBox *codes;
        QString message;
    } checks[] = {{cbb_PJMC, cbb_PJBM, QStringLiteral("选择票据名称！")},
                  {cbb_pjzg, cbb_PJZGBM, QStringLiteral("选择票据字轨(代码)！")},
                  {cbb_dyys, cbb_DYSYBM, QStringLiteral("选择打印样式！")}};
    for (const auto &c : checks) {
        // A chosen name is not enough. An entry whose code is blank in the database would
        // otherwise be stored without a usable key or style.
        if (c.box->currentIndex() < 0 || c.codes->currentText().trimmed().isEmpty()) {
            ShowError(c.message);
            c.box->setFocus();
            return false;
        }
    }
    return true;
}

// Each early return leaves the dialog open with its choices, so the user can correct them or try
// again. Only a completed insert reaches accept.
void TFrmkpypjdyys::btn1Click()
{
    if (!CheckChoices())
        return;
    const int cls = formClass();
    const QString kind = cbb_PJBM->currentText();
    const QString series = cbb_PJZGBM->currentText();
    const int exists = AssignmentExists(DM->mysqlqryh1, cls, kind, series, OperatorId);
    // An error must not be taken for "no such row", or the insert would go ahead unchecked.
    if (exists < 0)
        return;
    if (exists > 0) {
        ShowInfo(QStringLiteral("该票据类型已经存在，请重新选择！"));
        cbb_PJMC->setFocus();
        return;
    }
    if (!AddAssignment(DM->mysqlqryh3, cls, kind, series, OperatorId, cbb_DYSYBM->currentText()))
        return;
    // The dictionary editor's grid of the operator's styles shows the new row;
    // a window open on another kind keeps its rows.
    if (FrmXTWH_SJZD_XMZT && FrmXTWH_SJZD_XMZT->Kind() == 11)
        FrmXTWH_SJZD_XMZT->LoadOperatorPrintStyles();
    accept();
}

void TFrmkpypjdyys::btn2Click()
{
    reject();
}
