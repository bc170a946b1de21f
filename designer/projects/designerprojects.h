#pragma once

class CDesignerApp;
class CMainFrame;
class CProjectDoc;
class CProjectManagerBar;
class CTreeCtrlEx;
struct QBDataConnection;

// The project of the run: empty (no Name) until one is created or opened.
CProjectDoc &TheProject();

// The project's data sources as a report engine takes them: the default
// connection (the first marked default) and every source by name.
QBDataConnection ProjectEngineConnection(CProjectDoc &project);

// Fills the shell's project and view hooks with the project of the run, makes
// the project commands and routes the project menu and New to them. Called
// once before CDesignerApp::InitInstance.
void InstallDesignerProjects(CDesignerApp &app);

// The project manager bar in the frame's project dock (made on first use);
// null without a frame.
CProjectManagerBar *ProjectBar(CMainFrame *frame);
// The bar's tree.
CTreeCtrlEx *ProjectTree(CMainFrame *frame);
