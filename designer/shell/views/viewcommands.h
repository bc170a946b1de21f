#pragma once

#include <memory>
#include <optional>

class QBReportEngine;

// How a view shows one command: enabled or not, and for a command with a
// check rule its check mark (a pressed button); checked stays empty where the
// rule says nothing of it, so a button pressed by a control's event keeps its state.
struct CommandUi {
    bool enabled = true;
    std::optional<bool> checked;
    bool operator==(const CommandUi &) const = default;
};

// What the design view's update handlers read.
struct DesignViewState {
    int page = 0;  // 0 design, 1 preview
    bool evenSpacing = false, objectAlign = false;
    bool undo = false, redo = false, copy = false, cut = false, paste = false;
    bool reportIdle = true;
    bool loggedIn = false;       // the report-server session
    bool canOpenRemote = false;  // the application's rule for "打开远程"
    bool custom = false, analyze = false;
    int pageNo = 1, pageCount = 0;
    bool historyStart = true, historyEnd = true;
};

// What the reader view's update handlers read.
struct ReaderViewState {
    bool designable = false;
    bool evenSpacing = false, objectAlign = false;
    bool undo = false, redo = false, copy = false, cut = false, paste = false;
    bool custom = false, analyze = false;
    int pageNo = 1, pageCount = 0;
    int paperCount = 0, currentPaper = 0;  // currentPaper from 1, 0 when not in the list
    bool historyStart = true, historyEnd = true;
};

// The update rule of a command in each view; empty when the view has no rule
// for it (it is then enabled when someone handles it).
std::optional<CommandUi> DesignViewCommandUi(const DesignViewState &state, int id);
std::optional<CommandUi> ReaderViewCommandUi(const ReaderViewState &state, int id);

// A fresh report engine, or null after "Need QuorbelReport!" when none is installed.
std::unique_ptr<QBReportEngine> NewReportEngine();
