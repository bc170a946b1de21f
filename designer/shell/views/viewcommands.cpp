/*
 * Decides from a snapshot of view state and a command id whether the command is enabled and, for a
 * few ids, checked. Both views try the shared edit commands first, then single ids, then id
 * ranges. An empty result means that no rule applies, which differs from a rule that disables the
 * command. The functions keep no state, so the answer is only as fresh as the snapshot passed in.
 */
#include "viewcommands.h"

#include "cdesignerapp.h"
#include "messages.h"
#include "qbreport.h"

namespace {

bool in(int id, int first, int last) { return id >= first && id <= last; }

CommandUi enabledIf(bool on) { return CommandUi{on, std::nullopt}; }

// Undo, redo, copy, cut and paste follow the control's flags in both views.
std::optional<CommandUi> editCommand(int id, bool undo, bool redo, bool copy, bool cut, bool paste)
{
    switch (id) {
    case 57643: return enabledIf(undo);
    case 57644: return enabledIf(redo);
    case 57634: return enabledIf(copy);
    case 57635: return enabledIf(cut);
    case 57637: return enabledIf(paste);
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<CommandUi> DesignViewCommandUi(const DesignViewState &s, int id)
{
    // The test asks whether a rule was found, not whether it enables: a disabled undo is returned
    // here too and never reaches the rules below.
    if (auto edit = editCommand(id, s.undo, s.redo, s.copy, s.cut, s.paste))
        return edit;
    // Any page value other than 1 counts as design mode.
    const bool preview = s.page == 1;
    switch (id) {
    case 32846:
    case 32847: return enabledIf(s.evenSpacing);
    case 32878: return enabledIf(s.reportIdle);
    case 32879: return enabledIf(true);
    case 32887: return enabledIf(s.loggedIn);
    case 32886: return enabledIf(s.canOpenRemote);
    // The check mark follows custom only in preview; in design mode the command is disabled and
    // its check mark is left unset.
    case 32897: return preview ? CommandUi{true, s.custom} : enabledIf(false);
    case 32898: return enabledIf(preview && s.analyze);
    case 32875:
        if (preview)
            return enabledIf(false);
        // Design mode disables nothing here and leaves the decision to the caller, as the other
        // empty returns in this function do.
        return std::nullopt;
    case 32788:
        if (!preview)
            return enabledIf(false);
        return std::nullopt;
    default: break;
    }
    if (in(id, 32819, 32827))
        return enabledIf(!preview && s.objectAlign);
    if (in(id, 32772, 32783) || in(id, 32809, 32818)) {
        if (preview)
            return enabledIf(false);
        return std::nullopt;
    }
    if (in(id, 32832, 32845)) {
        if (!preview)
            return enabledIf(false);
        // With the defaults, page 1 of 0, both p > 1 and p < n are false, so neither direction is
        // enabled.
        const int p = s.pageNo, n = s.pageCount;
        if (in(id, 32832, 32833))
            return enabledIf(p > 1);
        if (in(id, 32834, 32835))
            return enabledIf(p < n);
        if (in(id, 32840, 32841))
            return enabledIf(!s.historyStart);
        if (in(id, 32842, 32843))
            return enabledIf(!s.historyEnd);
        // Disabled only on the last page of a non-empty report: page 3 of 3 is off, 2 of 3 is on,
        // and a count of 0 leaves it on.
        if (id == 32844)
            return enabledIf(!(p >= n && n != 0));
        return enabledIf(false);  // 32836-32839, 32845
    }
    return std::nullopt;
}

std::optional<CommandUi> ReaderViewCommandUi(const ReaderViewState &s, int id)
{
    if (auto edit = editCommand(id, s.undo, s.redo, s.copy, s.cut, s.paste))
        return edit;
    switch (id) {
    case 32846:
    case 32847: return enabledIf(s.evenSpacing);
    case 57614:
    case 57610:
    case 57611:
    case 57603: return enabledIf(s.designable);
    // This id lies just past the range tested below, so it stays disabled even when the book is
    // designable.
    case 32783: return enabledIf(false);
    case 32897: return CommandUi{true, s.custom};
    case 32898: return enabledIf(s.analyze);
    default: break;
    }
    if (in(id, 32772, 32782))
        return enabledIf(s.designable);
    if (in(id, 32819, 32827))
        return enabledIf(s.designable && s.objectAlign);
    if (in(id, 32809, 32818))
        return enabledIf(s.designable);
    if (in(id, 32832, 32845)) {
        const int p = s.pageNo, n = s.pageCount, k = s.currentPaper, c = s.paperCount;
        if (in(id, 32832, 32833))
            return enabledIf(p > 1);
        if (in(id, 32834, 32835))
            return enabledIf(p < n);
        // When the current paper is not in the list, k is 0: this pair is off, while the next pair
        // is on as soon as the list holds one paper.
        if (in(id, 32836, 32837))
            return enabledIf(k > 1);
        if (in(id, 32838, 32839))
            return enabledIf(k < c);
        if (in(id, 32840, 32841))
            return enabledIf(!s.historyStart);
        if (in(id, 32842, 32843))
            return enabledIf(!s.historyEnd);
        if (id == 32844)
            return enabledIf(true);
        // Stays enabled either way; the check mark shows whether the book is designable.
        return CommandUi{true, s.designable};  // 32845
    }
    return std::nullopt;
}

// Only ReportError becomes a message and a null result; other exceptions pass through. Callers
// must test the pointer before using it.
std::unique_ptr<QBReportEngine> NewReportEngine()
{
    try {
        return std::make_unique<QBReportEngine>();
    } catch (const ReportError &) {
        ui::showMessage({DesignerTitle(), QStringLiteral("Need QuorbelReport!"), ui::Icon::Error, ui::Buttons::Ok});
        return nullptr;
    }
}
