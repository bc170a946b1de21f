/*
 * Fills the grids of the administration forms and tells the menu how to find or create each form.
 * An opener is a pair of functions on the form's global pointer: one returns the window it holds,
 * the other creates a window and stores it there. Columns have to be set before rows, because
 * FillGrid leaves out cells beyond the grid's column count.
 */
#include "adminforms.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTableWidget>

#include "formopeners.h"
#include "tfrmxtwh_changepwd.h"
#include "tfrmxtwh_czygl.h"
#include "tfrmxtwh_jsglmk.h"
#include "tfrmxtwh_sjzd_hy.h"
#include "tfrmxtwh_sjzd_sz.h"
#include "tfrmxtwh_sjzd_xmzt.h"

void SetGridColumns(QTableWidget *grid, const QList<QPair<QString, int>> &columns)
{
    grid->setColumnCount(int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        grid->setHorizontalHeaderItem(i, new QTableWidgetItem(columns[i].first));
        grid->setColumnWidth(i, columns[i].second);
    }
}

void FillGrid(QTableWidget *grid, const QList<QStringList> &rows)
{
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    // Row -1 leaves an empty grid without a current cell.
    grid->setCurrentCell(rows.isEmpty() ? -1 : 0, 0);
}

namespace {

// Both functions capture the pointer itself by reference and read it when called, so they see
// later changes. The argument must outlive the opener, as a global does.
template <typename Form>
FormOpener openerOf(Form *&global)
{
    return FormOpener{[&global]() -> QWidget * { return global; },
                      [&global](QWidget *) -> QWidget * {
                          // Work-space children are framed by the main window.
                          global = new Form(nullptr);
                          return global;
                      }};
}

}  // namespace

void RegisterAdminForms()
{
    RegisterFormOpener(QStringLiteral("TFrmXTWH_CZYGL"), openerOf(FrmXTWH_CZYGL));
    RegisterFormOpener(QStringLiteral("TFrmXTWH_JSGLMK"), openerOf(FrmXTWH_JSGLMK));
    RegisterFormOpener(QStringLiteral("TFrmXTWH_SJZD_XMZT"), openerOf(FrmXTWH_SJZD_XMZT));
    RegisterFormOpener(QStringLiteral("TFrmXTWH_SJZD_HY"), openerOf(FrmXTWH_SJZD_HY));
    RegisterFormOpener(QStringLiteral("TFrmXTWH_SJZD_SZ"), openerOf(FrmXTWH_SJZD_SZ));
    // Written out because this form is created with the caller's owner, which openerOf ignores.
    RegisterFormOpener(QStringLiteral("TfrmXTWH_ChangePwd"),
                       FormOpener{[]() -> QWidget * { return frmXTWH_ChangePwd; },
                                  [](QWidget *owner) -> QWidget * {
                                      frmXTWH_ChangePwd = new TfrmXTWH_ChangePwd(owner);
                                      return frmXTWH_ChangePwd;
                                  }});
}
