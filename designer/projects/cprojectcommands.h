#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "messages.h"

class CDesignerApp;
class CProjectDoc;
class CProjectManagerBar;
class QBRDesignerControl;
class QTreeWidgetItem;

// The application's project commands and the routines that mirror the open
// project into the project manager bar and hand its data sources to the
// designer. One object serves the run; the main frame routes the project menu
// to it.
class CProjectCommands : public QObject {
    Q_OBJECT
public:
    CProjectCommands(CDesignerApp *app, CProjectDoc *project);

    // The answer of the save question, none when nothing was asked. A Yes
    // whose save fails or is cancelled comes back as Cancel.
    std::optional<ui::Answer> SaveModifiedProject();
    // Closes the open designs that are reports of the project, each after its
    // save question; false when one was answered Cancel (it stays open).
    bool CloseProjectReports();
    void ClearProject();
    void FillProjectTree();
    void FillCategoryTree(QTreeWidgetItem *parent, const QString &parentId);
    void ShowProjectBar();
    void ApplyDefaultDataSource(QBRDesignerControl *designer, bool useFirst);
    void PassDataSourcesToDesigner(QBRDesignerControl *designer);
    // Whether a design document with this file is open (exact comparison).
    bool IsDocumentOpen(const QString &path) const;
    // The placeholder node of "no project".
    void ShowNoProject();

    void OnNewProject();      // 32860
    void OnOpenProject();     // 32861
    void OnSaveProject();     // 32862
    void OnCloseProject();    // 32863
    void OnProjectProperties(); // 32864
    void OnFileNew();         // 57600
    // Whether the project commands that need a named project are on.
    bool HasProject() const;

    CProjectManagerBar *Bar() const;

private:
    CDesignerApp *m_pApp;
    CProjectDoc *m_pProject;
};

// The run's project commands (null before InstallDesignerProjects).
CProjectCommands *ProjectCommands();
