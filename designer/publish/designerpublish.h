#pragma once

class CDesignerApp;
class CPublishCommands;

// Routes the publish command (32873) of the menus and the project bar to the
// run's publish commands, enabled while the open project has a name. Called
// once after InstallDesignerProjects and before CDesignerApp::InitInstance.
void InstallDesignerPublishing(CDesignerApp &app);

// The run's publish commands (null before InstallDesignerPublishing).
CPublishCommands *PublishCommands();
