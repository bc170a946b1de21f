#pragma once

#include <functional>

#include <QList>
#include <QString>

class QTreeWidgetItem;

// Tree nodes of the project manager bar; records point at their node without
// owning it.
using HTREEITEM = QTreeWidgetItem *;

struct CReportItem {
    QString m_strName;
    QString m_strDescription;
    QString m_strCategoryId;
    QString m_strPath;
    HTREEITEM m_hItem = nullptr;

    bool operator==(const CReportItem &o) const
    {
        return m_strName == o.m_strName && m_strDescription == o.m_strDescription
            && m_strCategoryId == o.m_strCategoryId && m_strPath == o.m_strPath;
    }
};

struct CCategoryItem {
    QString m_strName;
    QString m_strDescription;
    QString m_strId;
    QString m_strParentId;
    // Publish settings: kept while the project is open, never stored.
    QString m_strDataSourceName;
    QString m_strGrantedUsers;
    QString m_strGrantedRoles;
    qint32 m_nRights = 0;
    HTREEITEM m_hItem = nullptr;

    bool operator==(const CCategoryItem &o) const
    {
        return m_strName == o.m_strName && m_strDescription == o.m_strDescription && m_strId == o.m_strId
            && m_strParentId == o.m_strParentId;
    }
};

struct CDataSourceItem {
    QString m_strName;
    QString m_strDescription;
    qint32 m_nConnectionType = 0;
    QString m_strConnectionString;
    QString m_strServer;
    QString m_strDatabase;
    QString m_strUser;
    QString m_strPassword;
    HTREEITEM m_hItem = nullptr;
    qint16 m_nDefault = 0;  // non-zero: the project's default connection

    bool operator==(const CDataSourceItem &o) const
    {
        return m_strName == o.m_strName && m_strDescription == o.m_strDescription
            && m_nConnectionType == o.m_nConnectionType && m_strConnectionString == o.m_strConnectionString
            && m_strServer == o.m_strServer && m_strDatabase == o.m_strDatabase && m_strUser == o.m_strUser
            && m_strPassword == o.m_strPassword && m_nDefault == o.m_nDefault;
    }
};

// A document-like object with a path name and a modified flag; the open, new
// and save steps are virtual so the project can fill them in.
class CProjectDocBase {
public:
    CProjectDocBase() = default;
    virtual ~CProjectDocBase() = default;
    CProjectDocBase(const CProjectDocBase &) = delete;
    CProjectDocBase &operator=(const CProjectDocBase &) = delete;

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString &path);
    virtual bool OnSaveDocument();
    virtual void OnCloseDocument() {}
    virtual bool ReadProjectFile(const QString &path);
    virtual void DeleteContents() {}
    virtual void SetTitle(const QString &title) { m_strTitle = title; }
    virtual bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    QString GetTitle() const { return m_strTitle; }
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString &path) { m_strPathName = path; }

protected:
    QString m_strTitle;
    bool m_bModified = false;
    QString m_strPathName;
};

// The open report project: reports in a tree of categories, and the data
// sources they use, kept in a ".prj" file.
class CProjectDoc : public CProjectDocBase {
public:
    CProjectDoc();
    ~CProjectDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString &path) override;
    bool OnSaveDocument() override;
    bool ReadProjectFile(const QString &path) override;
    void DeleteContents() override;
    bool DeleteAllItems();

    QString GetName() const { return m_strName; }
    void SetName(const QString &name) { m_strName = name; }
    QString GetDescription() const { return m_strDescription; }
    void SetDescription(const QString &text) { m_strDescription = text; }
    QString GetPath() const { return m_strPath; }

    QList<CReportItem *> &GetReports() { return m_reports; }
    QList<CDataSourceItem *> &GetDataSources() { return m_dataSources; }
    QList<CCategoryItem *> &GetCategories() { return m_categories; }

    // Where a report's stored path lies on this machine.
    QString GetReportFilePath(const CReportItem &report) const;
    // The form a report file is stored in: relative when it lies in the
    // project file's folder, else the full path.
    QString MakeStoredPath(const QString &file) const;

    // The file text the project is saved as (no passwords in it).
    QByteArray ProjectFileText() const;

    // Asks where a new project is saved: the chosen path, or "" on cancel.
    // Tests replace it; the default shows a save dialog.
    static std::function<QString()> s_askSavePath;
    // The default name's counter belongs to the run; tests reset it.
    static int s_nNewProjectCount;

    HTREEITEM m_hRootItem = nullptr;
    HTREEITEM m_hDataSourceItem = nullptr;

private:
    bool writeFile(const QString &target);
    void storePasswords(const QString &target) const;
    void restorePasswords();

    QString m_strName;
    QString m_strDescription;
    QString m_strPath;
    QList<CReportItem *> m_reports;
    QList<CDataSourceItem *> m_dataSources;
    QList<CCategoryItem *> m_categories;
};

// A connection string without its "Password=" and "Pwd=" parts.
QString ConnectionStringWithoutPassword(const QString &connectionString);
// A decimal number at the start of text (sign, digits), 0 when there is none,
// cut to 16 bits as the project file's Default attribute is read.
qint16 ShortFromText(const QString &text);
