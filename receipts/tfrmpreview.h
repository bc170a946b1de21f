#pragma once

#include <exception>

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "qbprinter.h"


// The borderless print form: loads a print style into its printer control,
// writes the print item list into the style's text objects and prints at once.
namespace Ui {
class TfrmPreview;
}

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget *parent = nullptr);
    ~TfrmPreview() override;

    QString StyleText;
    QStringList Items;
    bool KeepSampleTexts = false;
    int DirectPrint = 0;
    bool PrintDone = false;
    int OffsetA = 0;
    int OffsetB = 0;

    // Shows the form, which loads, fills and prints before the call returns.
    // Errors of the control (a bad style, a printer that fails) are thrown.
    void PrintDirect(int offsetA, int offsetB);
    bool LoadStyle();

    void FormShow();
    void Timer1Timer();
    void QBPrinter1Close();

    Ui::TfrmPreview *ui;
    QBPrinterControl *QBPrinter1;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::exception_ptr showError_;
};

extern TfrmPreview *frmPreview;

// What every printing form does with a style: creates the print form when
// there is none, hands it the style text and the item list, prints directly and
// frees the form again, also when the print fails (the error is rethrown).
void PrintStyleDirect(const QString &styleText, const QStringList &items, bool keepSampleTexts = false);

// Whether the style text holds a paper to print on: a style row without a
// layout (an empty or broken text) cannot go on paper, and a form refuses it
// before it saves what would be printed.
bool StyleCanPrint(const QString &styleText);
