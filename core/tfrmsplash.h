#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace Ui {
class TfrmSplash;
}

// The splash window shown from the creation of the data module until the login
// ends. Creating it leaves the marker file "tavimo.log" in the program folder
// (the main window removes it when the program closes normally). Frees itself
// when closed and clears frmSplash.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);  // runs FormCreate
    ~TfrmSplash() override;

    QLabel *imgClient = nullptr;
    QLabel *lbl1 = nullptr;
    QPlainTextEdit *mmo1 = nullptr;
    QTimer *tmr1 = nullptr;

    void FormCreate();
    void FormClose();
    // Shows a step of the start-up in lbl1 at once.
    void ShowStatus(const QString &text);

    static QString MarkerFile();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::TfrmSplash *ui;
};

extern TfrmSplash *frmSplash;
