#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// A question box that asks for text: the question icon, the prompt, a
// multi-line field under it (Enter starts a new line) and one OK button.
class CInputBox : public QObject {
    Q_OBJECT
public:
    // The box is centred on centre (nullptr: on the active window).
    explicit CInputBox(QWidget *centre = nullptr);

    // Shows the box; result receives what was typed when the field loses the
    // focus or the box closes. Gives IDOK, the box having only that button.
    int Show(const QString &prompt, QString *result, int helpId = 0);

    // The box while it is shown (tests act on it).
    QDialog *Box() const { return m_pBox; }
    QPlainTextEdit *InputField() const { return m_pInput; }

signals:
    void shown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_pCentre;
    QDialog *m_pBox = nullptr;
    QPlainTextEdit *m_pInput = nullptr;
    QString *m_pResult = nullptr;
};
