#pragma once

class CDesignerApp;
class CReportServerSession;
class CServerCommands;

// The report-server session of the run.
CReportServerSession &TheSession();
// The server commands of the run (made by InstallDesignerServer).
CServerCommands *ServerCommands();

// Fills the shell's server hooks with the session of the run and routes the
// server commands (32885, 32886, 32889) once the frame exists. Called once
// before CDesignerApp::InitInstance, after the project layer's install.
void InstallDesignerServer(CDesignerApp &app);
