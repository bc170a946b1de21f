#pragma once

#include <QDialog>
#include <QString>

namespace Ui { class CErrorFeedbackDlg; }

// The error feedback the user sends to the statistics server: the
// environment, the error and how to reply. The send button reads the
// thirteen texts and checks them; the caller reads the members after IDOK.
// The handlers are public so tests can run them as the controls would.
class CErrorFeedbackDlg : public QDialog {
    Q_OBJECT
public:
    explicit CErrorFeedbackDlg(QWidget *parent = nullptr);
    ~CErrorFeedbackDlg() override;
    // IDOK after a valid send, IDCANCEL otherwise.
    int DoModal();

    QString m_strOS;
    QString m_strDB;
    QString m_strApplyType;
    QString m_strDevTool;
    QString m_strDevOther;
    QString m_strErrorMsg;
    QString m_strNeedReply;  // "1" or "0"
    QString m_strContact;
    QString m_strEmail;
    QString m_strPhone;
    QString m_strPostcode;
    QString m_strAddress;
    QString m_strOtherContact;

    void OnSend();
    void OnCancelButton();
    // The close request: asks before the dialog ends with IDCANCEL.
    void OnClose();
    void OnNextField();

    Ui::CErrorFeedbackDlg *ui;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readTexts();
    void refuse(QWidget *control);
};

// The longest environment notes and error description, in GBK bytes.
constexpr int kFeedbackTextLimit = 200;
