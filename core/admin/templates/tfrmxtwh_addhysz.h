#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "taxtemplates.h"

namespace Ui {
class TFrmXTWH_AddHYSZ;
}

// 1 adds a line to the selected template, 2 changes the selected line; set
// before TFrmXTWH_AddHYSZ shows.
extern int TemplateLineDialogMode;

// One line of a withholding template, added or changed. Made anew for every
// use into FrmXTWH_AddHYSZ; frees itself when closed and clears its global.
class TFrmXTWH_AddHYSZ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXTWH_AddHYSZ(QWidget *parent = nullptr);
    ~TFrmXTWH_AddHYSZ() override;

    // The template (code "" or "0": none) and whether it has lines yet.
    void SetTemplate(const QString &code, const QString &name, bool hasLines);
    // Mode 2: the line changed.
    void SetLine(const TemplateLine &line);

    void FormShow();
    void cbb_SZMCChange();
    void cbb_SMMCChange();
    void cbb_ZSZBJChange();
    void btn1Click();

    // The line the dialog would save now.
    TemplateLineInput Input() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillItems(const QString &kindCode);
    void fillFormulas(const QList<int> &codes, int chosen);
    void showMain();
    void showSurcharge();

    Ui::TFrmXTWH_AddHYSZ *ui;
    int mode_ = 1;
    QString templateCode_ = QStringLiteral("0");
    QString templateName_;
    bool hasLines_ = false;
    TemplateLine line_;
    // Codes parallel to the entries of the lists.
    QList<QString> kindCodes_;
    QList<TaxItem> items_;
    QList<CodeName> formulas_;
    bool filling_ = false;
};

extern TFrmXTWH_AddHYSZ *FrmXTWH_AddHYSZ;
