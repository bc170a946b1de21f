#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

namespace Ui {
class CProjectPropertiesDlg;
class CReportPropertiesDlg;
class CCategoryPropertiesDlg;
class CDataSourceDlg;
class CConnectionStringDlg;
}  // namespace Ui

// The project item dialogs hold values only: the caller fills the members,
// shows the dialog (DoModal or a plain exec) and reads them back after IDOK.
// Each dialog copies the members into its controls whenever it is shown, so
// every way of showing it starts from the stored values.

// Opens the designer's help at a topic (nothing when no help is set up).
void OpenDesignerHelp(int topic);

class CProjectPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProjectPropertiesDlg(QWidget *parent = nullptr);
    ~CProjectPropertiesDlg() override;
    int DoModal();

    QString m_strName;
    QString m_strDescription;
    QString m_strPath;

    void OnInitDialog();
    void OnOK();
    void OnHelpButton();
    std::unique_ptr<Ui::CProjectPropertiesDlg> ui;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

class CReportPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReportPropertiesDlg(QWidget *parent = nullptr);
    ~CReportPropertiesDlg() override;
    int DoModal();

    QString m_strDescription;
    QString m_strName;
    QString m_strPath;

    void OnInitDialog();
    void OnOK();
    void OnHelpButton();
    std::unique_ptr<Ui::CReportPropertiesDlg> ui;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

class CCategoryPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCategoryPropertiesDlg(QWidget *parent = nullptr);
    ~CCategoryPropertiesDlg() override;
    int DoModal();

    QString m_strDescription;
    QString m_strName;

    void OnInitDialog();
    void OnOK();
    std::unique_ptr<Ui::CCategoryPropertiesDlg> ui;

protected:
    void showEvent(QShowEvent *event) override;
};

class CDataSourceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDataSourceDlg(QWidget *parent = nullptr);
    ~CDataSourceDlg() override;
    int DoModal();

    int m_nConnectionType = -1;  // index of the connection-type list
    QString m_strConnectionString;
    QString m_strDatabase;
    QString m_strPassword;
    QString m_strServer;
    QString m_strUser;
    QString m_strDescription;
    QString m_strName;

    void OnInitDialog();
    void OnConnectionTypeChanged();
    void OnBuildConnectionString();
    void OnOK();
    void OnHelpButton();
    std::unique_ptr<Ui::CDataSourceDlg> ui;

    // Runs the connection-string builder: the new string, or nothing when
    // cancelled. Tests replace it.
    static std::function<std::optional<QString>(QWidget *parent)> s_buildConnectionString;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// Our own small builder of OLE DB connection strings. It never writes a
// password into the string: the password has its own field, kept in the
// user's encrypted store.
class CConnectionStringDlg : public QDialog {
    Q_OBJECT
public:
    explicit CConnectionStringDlg(QWidget *parent = nullptr);
    ~CConnectionStringDlg() override;
    QString ConnectionString() const;
    std::unique_ptr<Ui::CConnectionStringDlg> ui;
};

// "Provider=...;Data Source=...;Initial Catalog=...;User ID=..." with the
// empty parts left out; values with ";" or quotes are quoted.
QString BuildConnectionString(const QString &provider, const QString &dataSource, const QString &catalog,
                              const QString &user);
