#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>

#include "qbprinter.h"

class TMySQLQuery;

namespace Ui {
class TfrmSetStyle;
}

// ---- style texts and ".bok" files (no window needed)

// The most bytes a style text may take in BM_DYSY.DYSYNR (a TEXT column, GBK).
constexpr int kMaxStyleTextBytes = 65535;
// Why the text cannot be stored in DYSYNR ("" when it can): too long once in
// GBK, or holding a character GBK has no form for. A text is never stored cut.
QString StyleTextStoreProblem(const QString &text);
// A ".bok" file's content as a style text: its lines (UTF-8, as the report
// platform writes them) joined with CRLF.
QString BookFileToStyleText(const QByteArray &content);
// The style text as a ".bok" file: its lines, each ended with CRLF.
QByteArray StyleTextToBookFile(const QString &text);
// Why the text is not a style the printer control accepts ("" when it is one):
// no style document, or one without any paper.
QString StyleTextLoadProblem(const QString &text);
// Stores the style text of a BM_DYSY row; false (reported) on a failure.
bool SaveStyleText(TMySQLQuery &query, const QString &code, const QString &text);

// The print style editor: shows one style of BM_DYSY in the printer control in
// design mode. The dictionary editor opens the style's row in DM->mysqlqryh1,
// sets StyleText and shows the editor modally; it is freed after use.
class TfrmSetStyle : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString StyleText READ styleText WRITE setStyleText)
public:
    explicit TfrmSetStyle(QWidget *parent = nullptr);
    ~TfrmSetStyle() override;

    // The style text as last loaded, imported or saved.
    QString StyleText;
    QString styleText() const { return StyleText; }
    void setStyleText(const QString &text) { StyleText = text; }

    void FormShow();
    void Button1Click();  // 保存
    void Button2Click();  // 取消
    void Button3Click();  // 页面设置
    void Button4Click();  // 打印测试
    void Button6Click();  // 导入
    void Button7Click();  // 导出

    // The file dialogs (tests replace them): the chosen path, "" when cancelled.
    std::function<QString(const QString &filter)> ChooseOpenFile;
    std::function<QString(const QString &filter)> ChooseSaveFile;

    Ui::TfrmSetStyle *ui;
    QBPrinterControl *QBPrinter1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The DYSYBM of the style row open in DM->mysqlqryh1; nullopt (said to the
    // user) when the style is not stored yet.
    std::optional<QString> storedStyleCode();
    void loadControl();
};

extern TfrmSetStyle *frmSetStyle;
