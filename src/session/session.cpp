// Session: construction, the busy guard, the widgets, selections, closing and the log.
// The volume list and scans are in session_volumes.cpp, the commands in session_commands.cpp.

#include "session/session.h"

#include <algorithm>
#include <new>

#include "platform/mac/mac_metadata.h"
#include "session/picked_path.h"

namespace mt {

Session::Session(FileSystem& fs, VolumeSource volumes, std::vector<std::string> logFolders)
    : fs_(fs), volumeSource_(std::move(volumes)), logFolders_(std::move(logFolders)) {
    // The log is set up here, before any command can add a line, with the same folders that
    // SaveLog later uses.
    log_.KeepOnDisk(fs_, logFolders_, [] { return std::chrono::system_clock::now(); });
}

Session::~Session() = default;

void Session::SetObserver(SessionObserver* observer) { observer_ = observer; }
void Session::SetProgressBar(ProgressBar* bar) { progress_.Attach(bar); }
void Session::SetStatusLabel(StatusLabel* label) { label_.Attach(label); }

Outcome Session::Guarded(const std::function<Outcome()>& body) {
    // The notice is set as well as the status, because the running command's next file overwrites
    // the status but the notice stays until that command ends.
    if (busy_) {
        SetStatus(kBusyText);
        SetNotice(kBusyText);
        return Outcome::Refused;
    }
    // busy_ is set before the body runs, so a nested entry point, or one reached while the body
    // yields to the event loop, is refused.
    busy_ = true;
    // A stop asked for before this command is not meant for it.
    ClearStop();
    Outcome outcome = Outcome::Done;
    try {
        outcome = body();
    } catch (const std::bad_alloc&) {
        Stopped("there was not enough memory");
    } catch (const std::exception& e) {
        Stopped(e.what());
    } catch (...) {
        Stopped("");
    }
    // Every exception is caught above, so the guard, the stop request and the notice are cleared
    // even when the body failed.
    busy_ = false;
    ClearStop();
    SetNotice("");
    // A close put off by RequestClose is announced only now that busy_ is false, so the observer
    // can close at once.
    if (closePending_) {
        closePending_ = false;
        Notify([](SessionObserver& o) { o.CloseDue(); });
    }
    return outcome;
}

void Session::Stopped(const std::string& why) {
    // Reporting must not fail in its turn: the guard is cleared whatever happens here.
    try {
        HideProgress();
        SetStatus(kReadyText);
        std::string text = "The command stopped before its end";
        // An empty reason ends the sentence with "."; otherwise the decoded reason follows a
        // colon.
        text += why.empty() ? "." : ": " + DisplayText(why) + ".";
        text += " Files it had moved or copied by then stay where they are now.";
        ShowMessageBox(text);
    } catch (...) {
    }
}

bool Session::RequestClose() {
    if (!busy_) return true;
    closePending_ = true;
    SetStatus(kClosingText);
    SetNotice(kClosingText);
    return false;
}

void Session::SetSelection(ListId list, const std::vector<size_t>& rows) {
    // All rows are cleared first, then only the given indices are set. Indices past the end are
    // ignored, and a repeated index does no harm.
    auto select = [&rows](auto& listRows) {
        for (auto& row : listRows) row.selected = false;
        for (size_t index : rows) {
            if (index < listRows.size()) listRows[index].selected = true;
        }
    };
    switch (list) {
        case ListId::Volumes: select(volumeRows_); return;  // no Change event of its own
        case ListId::Projects: select(projectRows_); break;
        case ListId::SiftedProjects: select(siftedProjectRows_); break;
        case ListId::Bins: select(binRows_); break;
    }
    ApplyButtonRule();
}

std::optional<size_t> Session::FindProjectRow(ListId list, const Bytes& name) const {
    const std::vector<ProjectRow>* rows = ProjectList(list);
    if (!rows) return std::nullopt;
    // Two passes let an exact match win over an earlier case-blind one. With rows "Alpha" and
    // "ALPHA", searching for "ALPHA" gives row 1, not row 0.
    for (size_t i = 0; i < rows->size(); ++i) {
        if ((*rows)[i].project && (*rows)[i].project->projectname == name) return i;
    }
    for (size_t i = 0; i < rows->size(); ++i) {
        if ((*rows)[i].project && EqualsIgnoringCase((*rows)[i].project->projectname, name))
            return i;
    }
    return std::nullopt;
}

bool Session::IsBinDocument(const std::string& path) const {
    // The picked path is resolved first, so for a link it is the target's extension and Mac type
    // that count.
    const std::string file = ResolvePicked(fs_, path);
    return EndsWithIgnoringCase(file, ".avb") || EqualsIgnoringCase(ReadMacType(fs_, file), "ATob");
}

void Session::Stop() {
    if (busy_) RequestStop();
}

LogBook::SaveResult Session::SaveLog() {
    // When the log is already kept in a file, that file is reported and nothing is written again.
    if (!log_.FilePath().empty()) {
        LogBook::SaveResult kept;
        kept.saved = LogBook::Saved{log_.FilePath()};
        return kept;
    }
    LogBook::SaveResult result = log_.Save(fs_, logFolders_, std::chrono::system_clock::now());
    if (result.failure) ShowMessageBox(result.failure->message);
    return result;
}

std::string Session::LogFileText() const {
    if (!log_.FilePath().empty()) {
        return "The log of this session is kept in " + DisplayText(log_.FilePath()) +
               ", written as each file is moved or copied.";
    }
    if (!log_.Empty()) {
        return "The log of this session could not be written to a file; it is kept in the Log "
               "tab and saved when the window closes.";
    }
    if (logFolders_.empty()) return "This session keeps no log file.";
    return "Nothing has been logged in this session yet. The log file is made in " +
           DisplayText(logFolders_.front()) + " when the first command moves or copies files.";
}

void Session::AddLog(const Worker& worker, size_t from) {
    // The block is ended before the failure is taken, so a failed flush of this very block is
    // reported right away.
    log_.EndBlock();
    if (auto failure = log_.TakeDiskFailure()) ShowMessageBox(*failure);
    // min keeps substr in range when from lies past the text's end.
    const std::string shown = log_.Text().substr(std::min(from, log_.Text().size()));
    Notify([&shown, &worker](SessionObserver& o) { o.LogAppended(shown, worker); });
}

Selections Session::CurrentSelections() const {
    Selections selections;
    // A list counts as selected when any of its rows is selected.
    for (const auto& row : projectRows_) selections.projects |= row.selected;
    for (const auto& row : siftedProjectRows_) selections.siftedProjects |= row.selected;
    for (const auto& row : volumeRows_) selections.volumes |= row.selected;
    for (const auto& row : binRows_) selections.bins |= row.selected;
    return selections;
}

void Session::ApplyButtonRule() { SetButtons(EnableButtons(buttons_, CurrentSelections())); }

void Session::DisableCommandButtons() {
    Buttons buttons = buttons_;
    buttons.CopyButton = buttons.SiftButton = buttons.MoveButton = buttons.UnsiftButton = false;
    SetButtons(buttons);
}

void Session::SetButtons(const Buttons& buttons) {
    // The equality check means observers hear ButtonsChanged only on a real change.
    if (buttons == buttons_) return;
    buttons_ = buttons;
    Notify([](SessionObserver& o) { o.ButtonsChanged(); });
}

void Session::SetStatus(const std::string& text) {
    label_.SetText(text);
    label_.Refresh();
}

void Session::SetNotice(const std::string& text) {
    if (notice_ == text) return;
    notice_ = text;
    Notify([](SessionObserver& o) { o.NoticeChanged(); });
}

void Session::ShowProgress(int value) {
    progress_.SetValue(value);
    progress_.SetVisible(true);
    progress_.Refresh();
}

void Session::HideProgress() { progress_.SetVisible(false); }

void Session::Attach(Worker& worker) {
    worker.progress = &progress_;
    worker.label = &label_;
    // The sink captures this, so the worker must not call it after the session is gone.
    worker.logSink = [this](const std::string& line) {
        log_.AddLine(line);
        Notify([&line](SessionObserver& o) { o.LogLineAdded(line); });
    };
}

Outcome Session::GuardedChoice(const Chooser& chooser, const std::string& prompt,
                               const std::function<Outcome(const std::string&)>& body) {
    return Guarded([&] {
        // The dialog is asked inside the guard: a modal dialog runs the event loop.
        std::optional<std::string> chosen = chooser ? chooser(prompt) : std::nullopt;
        // An empty path is treated like a cancelled dialog.
        if (!chosen || chosen->empty()) return Outcome::Cancelled;
        return body(ResolvePicked(fs_, *chosen));
    });
}

std::vector<ProjectRow>* Session::ProjectList(ListId list) {
    if (list == ListId::Projects) return &projectRows_;
    if (list == ListId::SiftedProjects) return &siftedProjectRows_;
    return nullptr;
}

const std::vector<ProjectRow>* Session::ProjectList(ListId list) const {
    // The non-const overload changes nothing, so casting away const here only shares its lookup.
    return const_cast<Session*>(this)->ProjectList(list);
}

void Session::Notify(const std::function<void(SessionObserver&)>& tell) {
    // With no observer attached, notifications are dropped.
    if (observer_) tell(*observer_);
}

}  // namespace mt
