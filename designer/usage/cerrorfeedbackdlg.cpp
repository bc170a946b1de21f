#include "cerrorfeedbackdlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>

#include "gbk.h"
#include "messages.h"
#include "ui_cerrorfeedbackdlg.h"

namespace {

QString controlText(const QWidget *control)
{
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return {};
}

qsizetype gbkBytes(const QString &text) { return gbk::encodeLossy(text).size(); }

}  // namespace

CErrorFeedbackDlg::CErrorFeedbackDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CErrorFeedbackDlg)
{
    ui->setupUi(this);
    // The entries are offers: none is chosen, and the user may type another.
    for (QComboBox *combo : {ui->IDC_1103, ui->IDC_1046, ui->IDC_1116, ui->IDC_1106}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    connect(ui->IDC_1099, &QPushButton::clicked, this, &CErrorFeedbackDlg::OnSend);
    connect(ui->IDC_1100, &QPushButton::clicked, this, &CErrorFeedbackDlg::OnCancelButton);
    connect(ui->IDC_1115, &QPushButton::clicked, this, &CErrorFeedbackDlg::OnNextField);
    ui->IDC_1115->setDefault(true);
}

CErrorFeedbackDlg::~CErrorFeedbackDlg() { delete ui; }

int CErrorFeedbackDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CErrorFeedbackDlg::readTexts()
{
    m_strOS = controlText(ui->IDC_1103);
    m_strDB = controlText(ui->IDC_1046);
    m_strApplyType = controlText(ui->IDC_1116);
    m_strDevTool = controlText(ui->IDC_1106);
    m_strDevOther = controlText(ui->IDC_1107);
    m_strErrorMsg = controlText(ui->IDC_1108);
    m_strNeedReply = ui->IDC_1102->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    m_strContact = controlText(ui->IDC_1031);
    m_strEmail = controlText(ui->IDC_1110);
    m_strPhone = controlText(ui->IDC_1113);
    m_strPostcode = controlText(ui->IDC_1114);
    m_strAddress = controlText(ui->IDC_1111);
    m_strOtherContact = controlText(ui->IDC_1112);
}

void CErrorFeedbackDlg::refuse(QWidget *control)
{
    control->setFocus(Qt::OtherFocusReason);
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->lineEdit()->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->selectAll();
}

void CErrorFeedbackDlg::OnSend()
{
    readTexts();
    const std::pair<bool, QWidget *> checks[] = {
        {m_strOS.isEmpty(), ui->IDC_1103},
        {m_strApplyType.isEmpty(), ui->IDC_1116},
        {m_strErrorMsg.isEmpty(), ui->IDC_1108},
        {gbkBytes(m_strDevOther) > kFeedbackTextLimit, ui->IDC_1107},
        {gbkBytes(m_strErrorMsg) > kFeedbackTextLimit, ui->IDC_1108},
    };
    for (const auto &[failed, control] : checks)
        if (failed) {
            refuse(control);
            return;
        }
    // The texts travel as GBK: one that GBK cannot hold is named, not sent
    // with a "?" in its place.
    const std::pair<const QString *, QWidget *> sent[] = {
        {&m_strOS, ui->IDC_1103},      {&m_strDB, ui->IDC_1046},        {&m_strApplyType, ui->IDC_1116},
        {&m_strDevTool, ui->IDC_1106}, {&m_strDevOther, ui->IDC_1107}, {&m_strErrorMsg, ui->IDC_1108}};
    for (const auto &[text, control] : sent) {
        QString bad;
        if (!gbk::encode(*text, &bad)) {
            ui::showMessage({windowTitle(), gbk::outsideGbkMessage(bad), ui::Icon::Warning, ui::Buttons::Ok});
            refuse(control);
            return;
        }
    }
    accept();
}

void CErrorFeedbackDlg::OnCancelButton()
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CErrorFeedbackDlg::OnClose()
{
    const ui::Answer answer = ui::showMessage(
        {QStringLiteral("Ordenna"), QStringLiteral("是否真的取消？"), ui::Icon::Question, ui::Buttons::YesNo});
    if (answer == ui::Answer::Yes)
        reject();
}

void CErrorFeedbackDlg::OnNextField() { focusNextChild(); }

void CErrorFeedbackDlg::closeEvent(QCloseEvent *event)
{
    // Ending the dialog (send, Esc, a yes to the question) eats its own close
    // event; what arrives here is the user's request.
    event->ignore();
    OnClose();
}

void CErrorFeedbackDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter outside the two multi-line edits (they keep their line breaks)
    // goes to the hidden default button: on to the next field. A focused
    // button takes Enter itself before it gets here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        ui->IDC_1115->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
