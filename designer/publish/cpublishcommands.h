#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "publishxml.h"

class CDesignerApp;
class CProgressDlg;
class CProjectDoc;
class QTreeWidgetItem;
struct CReportItem;

// Publishing the open project to the web module (command 32873): the login,
// the publish manager, the project file and one post per report. The server
// type lives in the application object for the run; the server, port, user
// name and web folder are settings, saved when the login dialog closes with
// OK. The password is held only while the command runs.
class CPublishCommands : public QObject {
    Q_OBJECT
public:
    CPublishCommands(CDesignerApp *app, CProjectDoc *project);

    void OnPublishProject();
    // Whether command 32873 is on: the open project has a name.
    bool OnUpdatePublishProject() const;
    // Posts every report file of the project, moving progress along. True
    // when every report was accepted or skipped; the skipped ones (missing,
    // not well-formed, not GBK) are in SkippedReports(). False after a
    // refusal (shown), with the remaining reports not posted.
    bool PublishReportFiles(const QString &server, int port, CProgressDlg *progress);
    QStringList SkippedReports() const { return m_skipped; }

    // "LoginAction" and the like with the extension of the server type,
    // below the web folder when there is one.
    static QString ObjectName(short serverType, const QString &webPath, const QString &action);
    QString ObjectName(const QString &action) const;

    // Report elements of the tree in tree order: items with image 13 are
    // reports (not descended into), others are walked depth first. With
    // fromRoot the walk starts at item's level from its first sibling.
    static void AddTreeReportsToXml(QTreeWidgetItem *item, PublishXmlElement &reports, bool fromRoot);
    static void AppendReportElement(PublishXmlElement &reports, const CReportItem &report);

    // The report files of the project that lie outside the project file's
    // folder (their file names); all of them when the project has no file.
    QStringList ReportsOutsideProjectFolder() const;

private:
    QString reportFile(const CReportItem &report) const;

    CDesignerApp *m_pApp;
    CProjectDoc *m_pProject;
    QStringList m_skipped;
};
