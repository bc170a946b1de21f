/*
 * Takes a template name and on OK creates a template or renames the one selected in the template
 * window, depending on the value of TemplateNameDialogMode at that moment. It then reloads that
 * window and selects the row by the saved name. As OK does not close the dialog, pressing it again
 * in mode 1 makes a further template.
 */
#include "tfrmnshdmc.h"

#include <QShowEvent>

#include "datamodule.h"
#include "messages.h"
#include "taxtemplates.h"
#include "tfrmxtwh_sjzd_hy.h"
#include "ui_tfrmnshdmc.h"

int TemplateNameDialogMode = 1;
TFrmNSHDMC *FrmNSHDMC = nullptr;

TFrmNSHDMC::TFrmNSHDMC(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmNSHDMC)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(ui->btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmNSHDMC::~TFrmNSHDMC()
{
    if (FrmNSHDMC == this)
        FrmNSHDMC = nullptr;
    delete ui;
}

void TFrmNSHDMC::SetName(const QString &name)
{
    ui->edt1->setText(name);
}

void TFrmNSHDMC::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow then would clear a name being typed in mode 1.
    if (!e->spontaneous())
        FormShow();
}

void TFrmNSHDMC::FormShow()
{
    if (TemplateNameDialogMode == 1) {
        ui->edt1->clear();
        ui->btn_ok->setText(QStringLiteral("保存(&S)"));
        setWindowTitle(QStringLiteral("新增行业模板名称"));
    } else {
        ui->btn_ok->setText(QStringLiteral("修改(&X)"));
        setWindowTitle(QStringLiteral("修改行业模板名称"));
    }
}

void TFrmNSHDMC::btn_okClick()
{
    if (ui->edt1->text().isEmpty()) {
        ui::showMessage({QStringLiteral("系统提示"), QStringLiteral("行业模板名称不能为空！"), ui::Icon::Information,
                         ui::Buttons::Ok});
        ui->edt1->setFocus();
        return;
    }
    TFrmXTWH_SJZD_HY *window = FrmXTWH_SJZD_HY;
    const QString name = ui->edt1->text().trimmed();
    if (TemplateNameDialogMode == 1) {
        if (CreateWithholdingTemplate(DM->mysqlqryh1, name) == 0)
            return;
    } else if (!window || !RenameWithholdingTemplate(DM->mysqlqryh1, window->CurrentTemplate().code, name)) {
        return;
    }
    if (!window)
        return;
    window->LoadTemplates();
    window->SelectTemplateByName(name);
    // Renaming leaves the lines as they were, so only a new template has its lines loaded.
    if (TemplateNameDialogMode == 1)
        window->LoadLines(window->CurrentTemplate().code);
}
