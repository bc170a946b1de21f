#pragma once

#include <functional>

#include <QDialog>

#include "exchangesettings.h"

class QPlainTextEdit;
class QPushButton;

namespace Ui {
class Tfrmscmessage;
}

// The progress window "准备数据" every exchange step writes its lines into:
// made on first use by ShowExchangeMsg or ClearExchangeMsgs, above all other
// windows, without modality. "保存日志" saves the lines to a text file chosen
// in a save dialog; "关闭" closes it, which frees it and clears frmscmessage,
// so the next line opens a new, empty window.
class Tfrmscmessage : public QDialog, public ExchangeMessageWindow {
    Q_OBJECT
public:
    explicit Tfrmscmessage(QWidget *parent = nullptr);
    ~Tfrmscmessage() override;

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

    // Asks for the file to save to (empty: cancelled). Tests replace it.
    std::function<QString(const QString &filter)> ChooseSaveFile;

    void btnSaveClick();
    void btnCloseClick();

    void ShowOnTop() override;
    void AddLine(const QString &text) override;
    void ClearLines() override;
    void CloseWindow() override;

private:
    Ui::Tfrmscmessage *ui;
};

extern Tfrmscmessage *frmscmessage;

// The factory ShowExchangeMsg makes the window with (installed at start-up).
ExchangeMessageWindow *CreateExchangeMessageWindow();
