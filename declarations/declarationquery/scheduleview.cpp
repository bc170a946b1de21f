/*
 * Supplies the common life of a schedule view: controls bound by name, one load at first display,
 * export and closing. A derived constructor sets up its form and then calls BindControls, which
 * creates the model; the first show event calls the virtual FormShow, from where a view can fill
 * its labels and run OpenLines. The query's rows are copied to the model, and the footer is
 * rebuilt after each change.
 */
#include "scheduleview.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QTableWidget>

#include "datamodule.h"
#include "tfrmprogressbar.h"

DeclarationScheduleView::DeclarationScheduleView(QWidget *parent) : QDialog(parent), Query(&DM->mysqlsrvrTotal)
{
    // Closing frees the view, so a pointer kept elsewhere must be cleared by then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

DeclarationScheduleView::~DeclarationScheduleView() = default;

// Needs setupUi to have run on this object: the controls are found by object name, and the code
// below uses them without a null test.
void DeclarationScheduleView::BindControls(QList<QueryGridColumn> columns, bool secondPair)
{
    lblTitle = findChild<QLabel *>(QStringLiteral("lblTitle"));
    Label1 = findChild<QLabel *>(QStringLiteral("Label1"));
    Value1 = findChild<QLabel *>(QStringLiteral("Value1"));
    Label2 = findChild<QLabel *>(QStringLiteral("Label2"));
    Value2 = findChild<QLabel *>(QStringLiteral("Value2"));
    DBGridEh1 = findChild<QTableView *>(QStringLiteral("DBGridEh1"));
    DBGridEh1Footer = findChild<QTableWidget *>(QStringLiteral("DBGridEh1Footer"));
    btnExport = findChild<QPushButton *>(QStringLiteral("btnExport"));
    btnExit = findChild<QPushButton *>(QStringLiteral("btnExit"));
    Label2->setVisible(secondPair);
    Value2->setVisible(secondPair);
    Model = new QueryGridModel(std::move(columns), this);
    BindQueryGrid(DBGridEh1, DBGridEh1Footer, Model);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { DBGridEh1DblClick(); });
    connect(btnExport, &QPushButton::clicked, this, &DeclarationScheduleView::btnExportClick);
    connect(btnExit, &QPushButton::clicked, this, &DeclarationScheduleView::btnExitClick);
    QRect r = rect();
    if (const QScreen *s = screen()) {
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void DeclarationScheduleView::OpenLines(const QString &sql, const QList<QPair<QString, QString>> &params)
{
    // The old rows leave grid and footer before the statement runs, so a failing Open leaves an
    // empty view instead of lines from another key.
    Query.Close();
    Query.SetServer(&DM->mysqlsrvrTotal);
    Model->Clear();
    RefreshQueryGridFooter(DBGridEh1Footer, Model);
    Query.SetSQL(sql);
    for (const auto &[name, value] : params)
        Query.SetParam(name, value);
    Query.Open();
    Model->Load(Query);
    RefreshQueryGridFooter(DBGridEh1Footer, Model);
}

void DeclarationScheduleView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimized window;
    // neither these nor a later show may load again.
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    FormShow();
}

TFrmProgressBar *DeclarationScheduleView::PrepareExport()
{
    auto *dialog = new TFrmProgressBar(nullptr);
    FrmProgressBar = dialog;
    QString subtitle = Label1->text() + QLatin1Char(' ') + Value1->text();
    // Asks whether the second pair would show with the view, so the subtitle is also right while
    // the view itself is not on screen.
    if (Label2->isVisibleTo(this))
        subtitle += QStringLiteral("  ") + Label2->text() + QLatin1Char(' ') + Value2->text();
    dialog->Para.Titles[0] = lblTitle->text();
    dialog->Para.Titles[1] = QStringLiteral(" ");
    dialog->Para.Titles[2] = subtitle;
    dialog->Para.Alignments[0] = 2;
    dialog->Para.Alignments[1] = 1;
    dialog->Para.Alignments[2] = 1;
    dialog->Para.FontSizes[0] = 16;
    dialog->Para.FontSizes[1] = 12;
    dialog->Grid = QueryExportGrid(DBGridEh1, Model);
    return dialog;
}

void DeclarationScheduleView::btnExportClick()
{
    PrepareExport()->exec();
}

void DeclarationScheduleView::btnExitClick()
{
    close();
}

QString DeclarationScheduleView::CurrentValue(const QString &field) const
{
    const QModelIndex current = DBGridEh1->currentIndex();
    return current.isValid() ? Model->Value(current.row(), field) : QString();
}

QString DeclarationScheduleView::CurrentField() const
{
    const QModelIndex current = DBGridEh1->currentIndex();
    return current.isValid() ? Model->FieldOf(current.column()) : QString();
}

void ExecScheduleView(QDialog *view)
{
    view->exec();
}
