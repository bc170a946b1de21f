#pragma once

#include <functional>
#include <memory>

#include <QWizard>
#include <QWizardPage>

namespace Ui {
class CDocTypePage;
class CTemplatePage;
}  // namespace Ui

// First page: a report design file (type 1) or a book file (type 2). A book
// file finishes here; a design goes on to the template page.
class CDocTypePage : public QWizardPage {
    Q_OBJECT
public:
    explicit CDocTypePage(QWidget *parent = nullptr);
    ~CDocTypePage() override;

    int m_nDocType = 1;

    void OnInitDialog();
    void OnSelChangeType();
    int nextId() const override;
    std::unique_ptr<Ui::CDocTypePage> ui;
};

// Second page: a blank report ("" as the template path) or a ".qbr" template
// from the report component's template folder, or any file the user picks.
class CTemplatePage : public QWizardPage {
    Q_OBJECT
public:
    explicit CTemplatePage(QWidget *parent = nullptr);
    ~CTemplatePage() override;

    QString m_strTemplatePath;
    QString m_strTemplateFolder;

    void OnInitDialog();
    void OnSelChangeTemplate();
    void OnChooseOther();
    int nextId() const override { return -1; }
    std::unique_ptr<Ui::CTemplatePage> ui;

    // Asks for a template file anywhere: its full path, or "" on cancel.
    // Tests replace it.
    static std::function<QString()> s_chooseTemplateFile;
    // Where the template folder is kept (HKEY_LOCAL_MACHINE).
    static const QString kTemplateKey;
};

class CNewDocWizard : public QWizard {
    Q_OBJECT
public:
    enum { DocTypePageId = 0, TemplatePageId = 1 };
    static constexpr int ID_WIZFINISH = 12325;

    explicit CNewDocWizard(const QString &caption = QString(), QWidget *parent = nullptr, int startPage = 0);
    // ID_WIZFINISH after Finish, else IDCANCEL.
    int DoModal();

    // Owned by the wizard.
    CTemplatePage *m_pTemplatePage;
    CDocTypePage *m_pDocTypePage;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
