/*
 * Wraps a generated form in a frameless dialog that centres itself on its parent at each show.
 */
#include "cprogressdlg.h"

#include "ui_cprogressdlg.h"

CProgressDlg::CProgressDlg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::CProgressDlg)
{
    ui->setupUi(this);
    ui->IDC_1059->setRange(0, 100);
    ui->IDC_1059->setValue(0);
}

CProgressDlg::~CProgressDlg() { delete ui; }

// QProgressBar ignores a value outside its range: 120 leaves the bar where it was.
void CProgressDlg::SetPos(int position) { ui->IDC_1059->setValue(position); }

int CProgressDlg::Pos() const { return ui->IDC_1059->value(); }

void CProgressDlg::showEvent(QShowEvent *event)
{
    if (QWidget *owner = parentWidget()) {
        // A top-level window is moved in screen coordinates, hence the mapping.
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre - rect().center());
    }
    QDialog::showEvent(event);
}
