/*
 * Implements the command-line front end. RunCli parses the options and a command from kCommands,
 * then checks every named volume, folder, bin and copy target on disk before any scan. It then
 * drives a Session whose message boxes, log lines, progress and confirmations are rerouted to
 * standard output and error. Records go out through RecordPrinter as tab-separated fields or JSON
 * lines, each clearing the terminal progress line first. finish detaches the session's hooks, and
 * a received signal replaces the status with kStoppedStatus.
 */
#include "cli/cli.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <ostream>

#include "cli/json_record.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "platform/hooks.h"
#include "session/picked_path.h"
#include "session/session.h"

#ifndef MT_VERSION
// Without a version from the build, --version prints "unknown".
#define MT_VERSION "unknown"
#endif

namespace mt {

namespace {

// Printed to standard output for help, and to standard error after a usage problem.
constexpr const char* kUsage =
    "usage: mactarnwick-cli [--json] [--dry-run] [--no-verify] COMMAND [ARGUMENTS]\n"
    "                       [--folder DIR]... [VOLUME]...\n"
    "       mactarnwick-cli [--json] verify FOLDER\n"
    "\n"
    "Commands:\n"
    "  scan                      list folders, projects, sifted projects and files\n"
    "  sift-volume               sift every project of every given folder\n"
    "  sift-project NAME         sift one project of the Projects list\n"
    "  unsift-project NAME       unsift one project of the Sifted Projects list\n"
    "  copy-project NAME TARGET  copy one project's media files into TARGET\n"
    "  copy-bin BIN TARGET       copy the media files that BIN uses into TARGET\n"
    "  bin BIN                   list the media files that BIN uses\n"
    "  verify FOLDER             check a folder that copies went into against its\n"
    "                            hash history (ascmhl): exit 0 only when every\n"
    "                            recorded file is as recorded\n"
    "\n"
    "VOLUME is the top folder of a volume holding \"OMFI MediaFiles\" or \"Avid\n"
    "MediaFiles/MXF\" folders (\"1\", \"2\", ...), each of them a media folder of its\n"
    "own; --folder adds a folder of media files as it is (of MXF media when it holds\n"
    ".mxf files). At least one of them is needed. The options may also follow the\n"
    "operands.\n"
    "\n"
    "Options:\n"
    "  --dry-run  for the commands that move or copy: print what would be moved or\n"
    "             copied (a \"question\" line, then \"plan\" lines: source, target,\n"
    "             bytes) and change nothing\n"
    "  --json     one JSON object a line instead of tab-separated fields; each byte\n"
    "             of a name that is no part of valid UTF-8 comes as \\udc80 to\n"
    "             \\udcff (the byte plus 0xdc00, as Python's \"surrogateescape\"),\n"
    "             so that names can be passed back exactly\n"
    "  --no-verify  for copy-project and copy-bin: do not read each copied file\n"
    "               back from the target to compare it (the history is still\n"
    "               written)\n"
    "\n"
    "Output: one record a line, its kind first (volume, project, sifted, file, bin,\n"
    "log, message, question, plan). Tab-separated fields write a tab, a line end, a\n"
    "carriage return and a backslash inside a name as \\t, \\n, \\r and \\\\.\n"
    "\n"
    "Exit status: 0 done; 1 something could not be done (see the message and log\n"
    "lines), or verify found a recorded file changed, missing or unreadable;\n"
    "2 bad usage, a volume, folder or bin that is not there, a project that is not\n"
    "listed, or a copy target that is no folder or cannot be made (said on\n"
    "standard error, before anything moves); 130 stopped by SIGINT or SIGTERM: the\n"
    "command ends after the file at hand (a copy under way is abandoned) and its log\n"
    "says what was done; a second signal ends the program at once.\n"
    "mactarnwick-cli --version prints the version.\n";

// arguments is how many operands follow the command name before volumes and options; movesFiles
// decides whether --dry-run is allowed.
struct Command {
    std::string name;
    size_t arguments;
    bool movesFiles;
};

// Names are matched exactly; RunCli reads operands[0] and operands[1] by these counts, so a count
// must agree with how its command is handled.
const std::vector<Command> kCommands = {
    {"scan", 0, false},          {"sift-volume", 0, true},  {"sift-project", 1, true},
    {"unsift-project", 1, true}, {"copy-project", 2, true}, {"copy-bin", 2, true},
    {"bin", 1, false},           {"verify", 1, false},
};

// The message boxes speak of the window's log tab; here the log lines are printed above.
std::string ForTheCli(std::string message) {
    static const std::string tab = "See the log tab.";
    // Every occurrence is replaced. The search restarts from the beginning each time, and the loop
    // still ends because the replacement does not contain the searched phrase.
    for (size_t at; (at = message.find(tab)) != std::string::npos;) {
        message.replace(at, tab.size(), "See the log lines above.");
    }
    return message;
}

// Negative, zero and NaN sizes give 0, since NaN > 0 is false; other values are truncated, so
// 1023.9 gives 1023.
uint64_t WholeBytes(double bytes) { return bytes > 0 ? static_cast<uint64_t>(bytes) : 0; }

std::string PathOf(const std::optional<FolderItem>& item) {
    return item ? item->ShellPath() : std::string();
}

// Writes the records, tab-separated or as JSON lines, each on a line of its own; the
// progress line makes way for them.
class RecordPrinter {
public:
    RecordPrinter(std::ostream& out, TerminalProgress& progress, bool json)
        : out_(out), progress_(progress), json_(json) {}
    bool json() const { return json_; }
    // Each field goes through CliField, so a tab or line end inside a name cannot split the
    // record.
    void Plain(const std::string& kind, const std::vector<std::string>& fields) {
        progress_.Clear();
        out_ << kind;
        for (const std::string& field : fields) out_ << "\t" << CliField(field);
        out_ << "\n";
    }
    void Json(const JsonRecord& record) {
        progress_.Clear();
        out_ << record.Line() << "\n";
    }
    // A record that a person may be waiting for (a log line, a message): out at once.
    void Flush() { out_.flush(); }

private:
    std::ostream& out_;
    TerminalProgress& progress_;
    bool json_;
};

void PrintMessage(RecordPrinter& printer, const std::string& text) {
    const std::string shown = ForTheCli(text);
    if (printer.json()) {
        printer.Json(JsonRecord("message").Text("text", shown));
    } else {
        printer.Plain("message", {shown});
    }
    printer.Flush();
}

// Prints each message box as it is shown.
class MessagePrinter {
public:
    // The hook being replaced is saved and put back by the destructor. The lambda captures this,
    // hence the deleted copy. shown_ counts the boxes, and RunCli takes any shown box as failure.
    explicit MessagePrinter(RecordPrinter& printer) : saved_(CurrentHooks().messageBox) {
        CurrentHooks().messageBox = [this, &printer](const std::string& text) {
            PrintMessage(printer, text);
            ++shown_;
        };
    }
    ~MessagePrinter() { CurrentHooks().messageBox = saved_; }
    MessagePrinter(const MessagePrinter&) = delete;
    MessagePrinter& operator=(const MessagePrinter&) = delete;
    int shown() const { return shown_; }

private:
    std::function<void(const std::string&)> saved_;
    int shown_ = 0;
};

// Prints each log line as the worker makes it (names as bytes, not decoded for display), so
// that whoever watches a long command sees every file as it is done.
class LogPrinter : public SessionObserver {
public:
    explicit LogPrinter(RecordPrinter& printer) : printer_(printer) {}
    // In both forms the line is flushed at once, so a watcher of a long run sees each file as the
    // log records it.
    void LogLineAdded(const std::string& line) override {
        if (printer_.json()) {
            printer_.Json(JsonRecord("log").Text("line", line));
        } else {
            printer_.Plain("log", {line});
        }
        printer_.Flush();
    }

private:
    RecordPrinter& printer_;
};

// The JSON question carries the file count and total bytes; the plain one has only the question
// text. Either way one plan record per file follows.
void PrintPlan(RecordPrinter& printer, const CommandPlan& plan) {
    if (printer.json()) {
        printer.Json(JsonRecord("question")
                         .Text("command", plan.command)
                         .Text("text", plan.question)
                         .Number("files", plan.files.size())
                         .Number("bytes", plan.bytes));
        for (const PlannedFile& file : plan.files) {
            printer.Json(JsonRecord("plan")
                             .Text("source", file.source)
                             .Text("target", file.target)
                             .Number("bytes", file.bytes));
        }
    } else {
        printer.Plain("question", {plan.question});
        for (const PlannedFile& file : plan.files) {
            printer.Plain("plan", {file.source, file.target, std::to_string(file.bytes)});
        }
    }
    printer.Flush();
}

// The path of the media folder each catalogued file belongs to.
std::map<const MediaFile*, std::string> MediaFoldersOf(const Session& session) {
    // Keyed by MediaFile pointer; emplace keeps the first path seen for a pointer, and rows
    // without a folder are skipped.
    std::map<const MediaFile*, std::string> folders;
    for (const auto& row : session.volumeRows()) {
        if (!row.folder) continue;
        const std::string path = PathOf(row.folder->mediafolder);
        for (const MediaFilePtr& media : row.folder->MediaFiles) {
            if (media) folders.emplace(media.get(), path);
        }
    }
    return folders;
}

// modified stays empty when the file does not exist, the media has no file item, or the open
// fails, and the record then gives no modification date.
JsonRecord FileRecord(MediaFile& media, const std::string& mediaFolder) {
    const bool exists = media.FileExists();
    std::optional<TimePoint> modified;
    if (exists && media.file) {
        // The scan keeps no modification date; the file open tells it, a link not followed.
        FileError error;
        if (auto open = media.file->fileSystem().OpenRead(media.file->ShellPath(), &error)) {
            if (auto state = open->State()) modified = state->modified;
        }
    }
    return JsonRecord("file")
        .Text("volume", media.GetVolume())
        .Text("mediaFolder", mediaFolder)
        .Text("path", PathOf(media.file))
        .Text("name", media.GetName())
        .Text("project", media.project)
        .Number("bytes", WholeBytes(media.GetSize()))
        .Date("created", media.GetDate())
        .Date("modified", modified)
        .Text("idx", media.GetInformationSource())
        .Flag("on", media.online)
        .Flag("exists", exists);
}

// Plain output prints each project's own status line. JSON sums the non-null members with
// MemberTotals and gives the on-disk count and size.
void PrintProjects(RecordPrinter& printer, const std::string& kind,
                   const std::vector<ProjectRow>& rows) {
    for (const auto& row : rows) {
        Project& project = *row.project;
        if (!printer.json()) {
            printer.Plain(kind, {project.DumpStatus()});
            continue;
        }
        MemberTotals totals;
        for (const MediaFilePtr& member : project.MediaFiles) {
            if (member) totals.Add(*member);
        }
        printer.Json(JsonRecord(kind)
                         .Text("name", project.projectname)
                         .Number("files", static_cast<uint64_t>(totals.onDisk))
                         .Number("bytes", WholeBytes(totals.size)));
    }
}

// Records come in a fixed order: every volume, then projects, then sifted projects, then every
// file of every volume. A negative databasecount prints as 0 records.
void PrintScan(RecordPrinter& printer, const Session& session) {
    for (const auto& row : session.volumeRows()) {
        Tarnwicker& folder = *row.folder;
        if (!printer.json()) {
            printer.Plain("volume", {folder.DumpStatus()});
            continue;
        }
        printer.Json(
            JsonRecord("volume")
                .Text("name", folder.DisplayName())
                .Text("path", PathOf(folder.mediafolder))
                .Text("volumePath", PathOf(folder.myvolume))
                .Text("kind", folder.kind == MediaFolderKind::Mxf ? "MXF" : "OMFI")
                .Number("records", static_cast<uint64_t>(std::max(0, folder.databasecount)))
                .Number("files", static_cast<uint64_t>(folder.CountMembersOnDisk()))
                .Number("bytes", WholeBytes(folder.GetSize()))
                .Text("state", folder.error));
    }
    PrintProjects(printer, "project", session.projectRows());
    PrintProjects(printer, "sifted", session.siftedProjectRows());
    // Plain file rows use RowOfBytes, whose cells become the tab-separated fields.
    FileRowMaker rows;
    for (const auto& row : session.volumeRows()) {
        const std::string mediaFolder = PathOf(row.folder->mediafolder);
        for (const MediaFilePtr& media : row.folder->MediaFiles) {
            if (printer.json()) {
                printer.Json(FileRecord(*media, mediaFolder));
            } else {
                const FileRow file = rows.RowOfBytes(*media);
                printer.Plain("file", {file.cells.begin(), file.cells.end()});
            }
        }
    }
}

// Plain output gives the bin status and member file names. JSON gives each member's media folder
// by pointer lookup, empty when no listed folder holds that member. The state text is nonempty
// only when the bin's byte order is Unknown.
void PrintBin(RecordPrinter& printer, const Session& session, BinClass& bin) {
    if (!printer.json()) {
        printer.Plain("bin", {bin.DumpStatus()});
        for (const auto& media : bin.MediaFiles) printer.Plain("file", {media->filename});
        return;
    }
    printer.Json(JsonRecord("bin")
                     .Text("name", bin.Name())
                     .Text("path", PathOf(bin.file))
                     .Number("files", static_cast<uint64_t>(bin.GetCount()))
                     .Number("bytes", WholeBytes(bin.GetSize()))
                     .Text("state", bin.byteorder == BinByteOrder::Unknown
                                        ? "no bin of the editing system"
                                        : ""));
    const auto mediaFolders = MediaFoldersOf(session);
    for (const auto& media : bin.MediaFiles) {
        auto folder = mediaFolders.find(media.get());
        printer.Json(
            FileRecord(*media, folder == mediaFolders.end() ? std::string() : folder->second));
    }
}

// A Chooser that ignores its prompt and always answers with the given path, so the session's
// folder question is answered from the command line.
Chooser Answer(const std::string& path) {
    return [path](const std::string&) { return std::optional<std::string>(path); };
}

// Why the copy target cannot be had, from what the disk shows now, without making anything:
// it is there and no folder, or the folder it would be made in is not there or no folder.
std::optional<std::string> CopyTargetProblem(FileSystem& fs, const std::string& given,
                                             const std::string& resolved) {
    // Example: an absent resolved "/data/out" checks "/data", and "/out" or a name without a slash
    // checks "/". Only one level is checked, so a missing grandparent reports as a missing parent.
    const std::string named = "the copy target \"" + CliField(given) + "\"";
    const FileInfo info = fs.Stat(resolved);
    if (info.exists) {
        if (info.isFolder) return std::nullopt;
        return named + " is not a folder";
    }
    const size_t slash = resolved.rfind('/');
    const std::string parent =
        slash == 0 || slash == std::string::npos ? std::string("/") : resolved.substr(0, slash);
    const FileInfo above = fs.Stat(ResolvePicked(fs, parent));
    if (!above.exists) {
        return named + " cannot be made: there is no folder \"" + CliField(parent) + "\"";
    }
    if (!above.isFolder) {
        return named + " cannot be made: \"" + CliField(parent) + "\" is not a folder";
    }
    return std::nullopt;
}

// Why the project a command names cannot be had: it is not in the list the command takes it
// from (a name in the other list says so).
std::optional<std::string> ProjectProblem(const Session& session, ListId list,
                                          const std::string& name) {
    // Example: unsift-project "Film" when Film is only in Projects gives: no sifted project "Film"
    // in the Sifted Projects list (it is not sifted).
    if (session.FindProjectRow(list, name)) return std::nullopt;
    const bool sifted = list == ListId::SiftedProjects;
    std::string problem = std::string(sifted ? "no sifted project \"" : "no project \"") +
                          CliField(name) +
                          (sifted ? "\" in the Sifted Projects list" : "\" in the Projects list");
    const ListId other = sifted ? ListId::Projects : ListId::SiftedProjects;
    if (session.FindProjectRow(other, name)) {
        problem += sifted ? " (it is not sifted)" : " (it is a sifted project)";
    }
    return problem;
}

}  // namespace

// The backslash is escaped too, so the output reads back unambiguously: a real tab prints as \t,
// and a backslash followed by t prints as \\t.
std::string CliField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

std::string CliVersion() { return MT_VERSION; }

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
    // Every usage error returns 2 after the problem and the whole usage text go to the error
    // stream; an empty problem prints only the text.
    auto usage = [&err](const std::string& problem) {
        if (!problem.empty()) err << "mactarnwick-cli: " << problem << "\n";
        err << kUsage;
        return 2;
    };
    if (args.empty()) return usage("");
    bool json = false, dryRun = false, noVerify = false;
    // Each assignment expression yields true, so the lambda tells whether arg was one of the three
    // options; repeating an option is harmless.
    auto takeOption = [&json, &dryRun, &noVerify](const std::string& arg) {
        if (arg == "--json") return json = true;
        if (arg == "--dry-run") return dryRun = true;
        if (arg == "--no-verify") return noVerify = true;
        return false;
    };
    // Only leading options are taken before the command, so help and --version also work after
    // options.
    size_t at = 0;
    while (at < args.size() && takeOption(args[at])) ++at;
    if (at == args.size()) return usage("no command");
    if (args[at] == "--help" || args[at] == "-h" || args[at] == "help") {
        out << kUsage;
        return 0;
    }
    if (args[at] == "--version") {
        out << "mactarnwick-cli " << CliVersion() << "\n";
        return 0;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (c.name == args[at]) command = &c;
    }
    if (!command) return usage("unknown command \"" + args[at] + "\"");
    // Example: copy-project needs 2; "copy-project X" has at 0 and size 2, which is less than 3,
    // so usage is printed.
    if (args.size() < at + 1 + command->arguments) {
        return usage(command->name + " needs " + std::to_string(command->arguments) +
                     " argument(s)");
    }
    // Operands are taken as they are: a project may be called "--json".
    std::vector<std::string> operands(
        args.begin() + static_cast<std::ptrdiff_t>(at + 1),
        args.begin() + static_cast<std::ptrdiff_t>(at + 1 + command->arguments));
    std::vector<std::string> volumes, folders;
    // After the operands a word is a volume unless it is --folder with its value or one of the
    // three options. Any other word beginning with "--" is rejected rather than taken as a volume.
    for (size_t i = at + 1 + command->arguments; i < args.size(); ++i) {
        if (args[i] == "--folder") {
            if (i + 1 >= args.size()) return usage("--folder needs a folder");
            folders.push_back(args[++i]);
        } else if (!takeOption(args[i])) {
            if (args[i].rfind("--", 0) == 0) return usage("unknown option \"" + args[i] + "\"");
            volumes.push_back(args[i]);
        }
    }
    const std::string& name = command->name;
    const bool verify = name == "verify";
    // verify's folder is its operand, so an extra volume or --folder is a usage error; every other
    // command needs at least one of them.
    if (verify && !(volumes.empty() && folders.empty())) {
        return usage("verify takes one folder and no volumes");
    }
    if (!verify && volumes.empty() && folders.empty()) return usage("no volume or folder given");
    if (dryRun && !command->movesFiles) {
        return usage("--dry-run is for the commands that move or copy, not " + command->name);
    }
    const bool copies = name == "copy-project" || name == "copy-bin";
    if (noVerify && !copies) return usage("--no-verify is for the copies, not " + command->name);

    FileSystem& fs = RealFileSystem();
    // A mistyped path would otherwise be listed as a volume without media, or read as a bin
    // that uses nothing, and the run would seem to have gone well.
    auto refuse = [&err](const std::string& problem) {
        // refuse returns 2 like usage but without the usage text, for arguments that parse yet
        // name nothing usable.
        err << "mactarnwick-cli: " << problem << "\n";
        return 2;
    };
    // Each path is resolved with ResolvePicked, as the session resolves volumes, so the check sees
    // the folder the scan will use.
    for (const auto* paths : {&volumes, &folders}) {
        for (const std::string& path : *paths) {
            if (!fs.Stat(ResolvePicked(fs, path)).isFolder) {
                return refuse("no folder \"" + path + "\"");
            }
        }
    }
    if (verify && !fs.Stat(ResolvePicked(fs, operands[0])).isFolder) {
        return refuse("no folder \"" + operands[0] + "\"");
    }
    const bool usesBin = name == "bin" || name == "copy-bin";
    // The bin only has to exist here; AddBinFile reads it later.
    if (usesBin && !fs.Stat(ResolvePicked(fs, operands[0])).exists) {
        return refuse("no bin file \"" + operands[0] + "\"");
    }
    // Resolved once, then reused for the target check, the folder creation and the copy answer.
    const std::string target = copies ? ResolvePicked(fs, operands[1]) : std::string();
    if (copies) {
        // Said before the scan, which may take long, and before anything moves.
        if (auto problem = CopyTargetProblem(fs, operands[1], target)) return refuse(*problem);
    }

    // signals.Received() is consulted by the confirmer, after the scan, and in finish.
    StopOnSignals signals;
    // The volumes named on the command line stand for the mounted volumes; no log is saved.
    Session session(fs,
                    [&fs, &volumes] {
                        std::vector<FolderItem> items;
                        for (const auto& volume : volumes) {
                            items.push_back(FolderItem::Volume(ResolvePicked(fs, volume), fs));
                        }
                        return items;
                    },
                    {});
    // One TerminalProgress serves as both the progress bar and the status label, writing to err.
    TerminalProgress progress(err, errIsTerminal);
    session.SetProgressBar(&progress);
    session.SetStatusLabel(&progress);
    RecordPrinter printer(out, progress, json);
    MessagePrinter messages(printer);
    LogPrinter log(printer);
    session.SetObserver(&log);
    // A signal that came before the command asked is meant for it too: nothing moves then.
    session.SetReadBackCopies(!noVerify);
    // Returning true lets the command go ahead. After any signal it returns false so nothing
    // moves; with --dry-run it prints the plan and returns false, so the command stops at its
    // question.
    session.SetConfirmer([&signals, &printer, dryRun](CommandPlan& plan) {
        if (signals.Received()) return false;
        if (!dryRun) return true;
        PrintPlan(printer, plan);
        return false;
    });
    // Every return past this point goes through finish, which detaches the observer, bar, label
    // and confirmer while the locals they point to still exist. A received signal replaces any
    // status, even a refusal, with kStoppedStatus.
    auto finish = [&](int status) {
        progress.Clear();
        session.SetObserver(nullptr);
        session.SetProgressBar(nullptr);
        session.SetStatusLabel(nullptr);
        session.SetConfirmer({});
        if (int signal = signals.Received()) {
            err << "mactarnwick-cli: stopped by " << (signal == SIGTERM ? "SIGTERM" : "SIGINT")
                << "\n";
            return kStoppedStatus;
        }
        return status;
    };

    if (verify) {
        session.VerifyCopy(Answer(operands[0]));
        // verify runs without the volume scan; any message shown during it makes the status 1.
        return finish(messages.shown() > 0 ? 1 : 0);
    }
    session.BuildVolumeList();
    if (folders.empty()) {
        session.FirstScan();
    } else {
        session.AddFolders(folders);
    }
    // A signal during the scan ends the run here; finish turns the status into the stopped one.
    if (signals.Received()) return finish(0);

    if (name == "sift-project" || name == "copy-project" || name == "unsift-project") {
        const ListId list = name == "unsift-project" ? ListId::SiftedProjects : ListId::Projects;
        if (auto problem = ProjectProblem(session, list, operands[0])) {
            return finish(refuse(*problem));
        }
        // ProjectProblem found the row, so FindProjectRow gives a value here.
        session.SetSelection(list, {*session.FindProjectRow(list, operands[0])});
    }
    // With --dry-run the target is never created; the earlier check only showed that it could be.
    if (copies && !dryRun && !fs.Stat(target).exists) {
        // Made here, so that a folder that cannot be made is said as the problem it is.
        const FileError made = fs.CreateFolder(target);
        if (!made.ok()) {
            return finish(refuse("the copy target \"" + CliField(operands[1]) +
                                 "\" cannot be made: " + made.message));
        }
    }

    if (name == "scan") {
        PrintScan(printer, session);
    } else if (name == "sift-volume") {
        // Every folder is selected, as listed.
        session.SiftVolumes();
    } else if (name == "sift-project") {
        session.SiftProject();
    } else if (name == "copy-project") {
        session.CopyProject(Answer(target));
    } else if (name == "unsift-project") {
        session.UnsiftProject();
    } else {
        // Bins are matched against every given folder, all of them selected.
        session.AddBinFile(operands[0]);
        // The newly added bin is taken as the last bin row; an empty list or a null bin means
        // AddBinFile did not add it.
        BinClassPtr bin = session.binRows().empty() ? nullptr : session.binRows().back().bin;
        if (!bin) {
            // The session has said why in a message.
        } else if (name == "bin") {
            PrintBin(printer, session, *bin);
        } else {
            session.CopyBin(Answer(target));
        }
    }
    // The status is 1 whenever the session showed any message box, otherwise 0, unless finish
    // replaces it after a signal.
    return finish(messages.shown() > 0 ? 1 : 0);
}

}  // namespace mt
