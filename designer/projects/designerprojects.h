#pragma once

class CDesignerApp;
class CMainFrame;
class CProjectDoc;
class CTreeCtrlEx;

// The project of the run: empty (no Name) until one is created or opened.
CProjectDoc &TheProject();

// Fills the shell's project hooks with the project of the run and the tree of
// the project manager bar. Called once before CDesignerApp::InitInstance.
void InstallDesignerProjects(CDesignerApp &app);

// The project manager bar's tree (made on first use); null without a frame.
CTreeCtrlEx *ProjectTree(CMainFrame *frame);

// Mirrors the project into the tree: the project's root node with the
// category folders and their reports, then the data-source group. Records
// learn their nodes; a report of an unknown category is not shown.
void FillProjectTree(CProjectDoc &project, CTreeCtrlEx *tree);
// Empties the tree and forgets every record's node.
void ClearProjectTree(CProjectDoc &project, CTreeCtrlEx *tree);
