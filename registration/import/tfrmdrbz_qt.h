#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class TFrmdrbz_qt;
}

// "导入帮助": the columns and allowed values of each import kind's workbook,
// a fixed text. Opened modally by the import form's "帮助"; frees itself on
// close and clears its global.
class TFrmdrbz_qt : public QDialog {
    Q_OBJECT
public:
    explicit TFrmdrbz_qt(QWidget *parent = nullptr);
    ~TFrmdrbz_qt() override;

    // The help text, 86 lines joined by "\n".
    static QString HelpText();
    QString MemoText() const;

public slots:
    void Button1Click();

private:
    Ui::TFrmdrbz_qt *ui;
};

extern TFrmdrbz_qt *Frmdrbz_qt;

// Creates the window into its global when there is none and shows it modally.
void ShowImportHelp();
