// Hostile volumes driven through mactarnwick-cli: database names that try to leave the media
// folder or break the output, symbolic links in place of media files, sifted folders and the
// media folder, unreadable files and folders, a bin that is a folder, a read-only media
// folder. Each must give a clear status or log line and change nothing outside the media
// folder: a sibling folder, and whatever a link points at, keep their listing and bytes.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/cli.h"
#include "fixtures/database_builders.h"
#include "fixtures/fake_window.h"
#include "fixtures/media_files.h"
#include "fixtures/media_ledger.h"
#include "fixtures/program_run.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/temp_folder.h"
#include "fixtures/volume_builder.h"
#include "projects/bin_class.h"
#include "projects/volume_scan.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A temp folder holding the volume "Vol" and, beside it, "Outside": what no command on the
// volume may touch. "Target" is where copies go; "Bins" holds bins.
struct HostileScene {
    // Builds what must survive every command: the volume folder, the "Outside" folder with a
    // subfolder, two media files and a text file, and an empty "Bins" folder. The member
    // initialisers below have already run when this body starts, so each path it uses is set.
    HostileScene() {
        fixtures::MakeFolder(top);
        fixtures::MakeFolder(outside + "/Evil");
        fixtures::MakeFolder(bins);
        fixtures::WriteFileBytes(outside + "/victim.omf", fixtures::MediaBytes("Evil", 900, 99));
        fixtures::WriteFileBytes(outside + "/Evil/e.omf", fixtures::MediaBytes("Evil", 700, 98));
        fixtures::WriteFileBytes(outside + "/notes.txt", "an editor's notes");
    }
    // A media folder with the files (each with its project in the trailer) and a database
    // that lists the records as they are given.
    void MediaFolder(const std::vector<std::pair<Bytes, Bytes>>& files,
                     const std::vector<fixtures::DatabaseRecord>& records) {
        // The media folder is made here rather than in the constructor, so a case can instead put
        // a link at its path, which create_symlink could not do over an existing folder.
        fixtures::MakeFolder(media);
        // Each file gets its own seed (1, 2, 3… in the order given), so two files of one project
        // still have different bytes.
        unsigned seed = 1;
        for (const auto& [name, project] : files) {
            fixtures::WriteFileBytes(media + "/" + name,
                                     fixtures::MediaBytes(project, 500, seed++));
        }
        // A database is written even when no records are given; a case that wants some other thing
        // at this path must remove it first.
        fixtures::WriteDatabase(media + "/msmFMID.pmr", records);
    }
    // The id is turned into a mob id by MobId, so a case need only count 1, 2, 3.
    static fixtures::DatabaseRecord Record(const Bytes& name, const Bytes& project, uint32_t id) {
        return {fixtures::MobId(id), name, project};
    }
    // The link is made at `at` and points to `to`, which create_symlink takes in the reverse
    // order. The target need not exist, so a dangling link can be made on purpose.
    void Link(const std::string& at, const std::string& to) { fs::create_symlink(to, at); }

    // Everything below the temp folder except the media folder's insides and the copies.
    std::map<std::string, std::string> OutsideTheMediaFolder() const {
        // Keys are matched as paths relative to the temp folder. For example, "Vol/OMFI
        // MediaFiles/a.omf" is dropped, while "Outside/victim.omf" and the media folder's own
        // entry "Vol/OMFI MediaFiles" (no trailing slash) are kept, so replacing the media folder
        // itself still shows.
        auto all = fixtures::SnapshotWithLinks(temp.path());
        for (auto it = all.begin(); it != all.end();) {
            const std::string& path = it->first;
            // rfind from position 0 tests only for a prefix, so a path that merely contains this
            // text elsewhere is kept.
            const bool inMedia = path.rfind("Vol/OMFI MediaFiles/", 0) == 0;
            // Both the "Target" entry and everything below it are dropped, since copies are meant
            // to change them.
            const bool copy = path == "Target" || path.rfind("Target/", 0) == 0;
            // erase returns the next iterator, so the loop advances without stepping past a
            // removed entry.
            it = inMedia || copy ? all.erase(it) : std::next(it);
        }
        return all;
    }

    // Replaces every occurrence of each placeholder with the scene's absolute path. For example,
    // "{media}/a.omf" becomes the temp path + "/Vol/OMFI MediaFiles/a.omf". It is also used on
    // database record names, so a record can name a file outside by its full path.
    std::string Expand(std::string text) const {
        const std::pair<const char*, std::string> names[] = {
            {"{top}", top},       {"{media}", media}, {"{outside}", outside},
            {"{target}", target}, {"{bins}", bins},   {"{temp}", temp.path()}};
        for (const auto& [key, value] : names) {
            // Searching again from the start after each replace catches a placeholder that occurs
            // more than once in the text.
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, strlen(key), value);
        }
        return text;
    }

    // Declared before the paths, because members are initialised in declaration order and each
    // path below asks the temp folder for its location.
    fixtures::TempFolder temp;
    std::string top = temp.Path("Vol");
    std::string media = top + "/OMFI MediaFiles";
    std::string outside = temp.Path("Outside");
    std::string target = temp.Path("Target");
    std::string bins = temp.Path("Bins");
};

struct CliOutcome {
    // Stays at -1 unless the run sets it.
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

// Runs the command line in this process, with string streams standing in for standard output and
// standard error. The output is split into lines, and standard error is kept whole.
CliOutcome InProcess(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CliOutcome outcome;
    outcome.status = RunCli(args, out, err);
    outcome.lines = fixtures::TextLines(out.str());
    outcome.err = err.str();
    return outcome;
}

// Runs the separately built executable at MT_CLI_PATH with the same arguments, so its output can
// be checked against the in-process run.
CliOutcome BuiltProgram(const std::vector<std::string>& args) {
    fixtures::ProgramRun run = fixtures::RunProgram(MT_CLI_PATH, args);
    return {run.status, fixtures::TextLines(run.out), run.err};
}

// A log line's date stamp gives way to "<stamp>", so that two runs compare equal.
std::vector<std::string> WithoutStamps(std::vector<std::string> lines) {
    // Only a log line whose 19 characters after the tab have a dash at index 8 and a colon at
    // index 17 is rewritten. Any other line, including a short log line, is left as it is.
    for (auto& line : lines) {
        if (line.rfind("log\t", 0) == 0 && line.size() >= 23 && line[8] == '-' && line[17] == ':') {
            // substr(23) keeps everything after the 19-character stamp, which starts at index 4
            // just after "log\t".
            line = "log\t<stamp>" + line.substr(23);
        }
    }
    return lines;
}

// One command-line case. The paths and texts in it hold placeholders that Expand fills in on a
// fresh scene for each run.
struct CliCase {
    std::string name;
    std::function<void(HostileScene&)> setup;
    std::vector<std::string> args;  // {top}, {media}, {outside}, {target}, {bins}, {temp} expand
    // The exit status that RunCli returns, or that the built program exits with.
    int status;
    // Each must be part of some line of the output.
    std::vector<std::string> said;
    // Paths that must, or must not, exist afterwards.
    std::vector<std::string> present;
    // Paths that must not exist afterwards, such as a copy of an outside file that a hostile name
    // tried to reach.
    std::vector<std::string> absent;
    // When set, the case is run a second time through the built executable, and its cleaned lines
    // must equal the in-process lines.
    bool alsoBuiltProgram = false;
    // What standard error says ({...} expand); empty for most.
    std::string err = {};
};

// Lets gtest print a failing case by its name instead of dumping the whole struct and its
// std::function members.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

// A volume whose database names the file a.omf of project P and whatever else the case adds.
std::function<void(HostileScene&)> VolumeWith(std::vector<std::pair<Bytes, Bytes>> files,
                                              std::vector<std::pair<Bytes, Bytes>> records,
                                              std::function<void(HostileScene&)> more = {}) {
    // Captures the lists by value, since the returned setup runs after VolumeWith has returned.
    return [=](HostileScene& s) {
        std::vector<fixtures::DatabaseRecord> db;
        uint32_t id = 1;
        // Record names go through Expand, so "{outside}/victim.omf" becomes an absolute path. Ids
        // are given 1, 2, 3… in record order. File names are written as given.
        for (const auto& [name, project] : records)
            db.push_back(HostileScene::Record(s.Expand(name), project, id++));
        s.MediaFolder(files, db);
        // Runs after the media folder and database exist, so the extra step can put links or
        // folders inside the media folder.
        if (more) more(s);
    };
}

// One file, m.omf of project P with a payload of 1000, for the volume that the media-folder link
// points at.
fixtures::MediaFileSpec ElsewhereFile() {
    fixtures::MediaFileSpec file;
    file.name = "m.omf";
    file.project = "P";
    file.payload = 1000;
    return file;
}

std::vector<CliCase> CliCases() {
    // Used both as a file name and inside the expected sifted path, so these bytes must reach disk
    // and the output without change.
    const Bytes nonUtf8 = "\xff\xfe\x80 take.omf";
    // Each case has, in order: its name, setup, arguments, status, texts said, paths present,
    // paths absent, then optionally the built-program flag and the expected standard error.
    return {
        {"DatabaseFileNamesClimbOutOfTheMediaFolder",
         VolumeWith({{"a.omf", "Evil"}}, {{"a.omf", "Evil"},
                                          {"../../Outside/victim.omf", "Evil"},
                                          {"{outside}/victim.omf", "Evil"},
                                          {"../../Outside/Evil", "Evil"}}),
         {"sift-project", "Evil", "{top}"},
         0,
         {"log\t"},
         {"{media}/Evil_sifted/a.omf", "{outside}/victim.omf"},
         {"{media}/a.omf"}},
        {"DatabaseFileNamesClimbOutOfTheMediaFolderOfACopy",
         VolumeWith({{"a.omf", "Evil"}}, {{"a.omf", "Evil"},
                                          {"../../Outside/victim.omf", "Evil"},
                                          {"{outside}/victim.omf", "Evil"}}),
         {"copy-project", "Evil", "{target}", "{top}"},
         0,
         {"Copy Project Evil to"},
         {"{target}/a.omf"},
         {"{target}/victim.omf"}},
        {"DatabaseFileNamesClimbOutOfTheMediaFolderWhenScanned",
         VolumeWith({{"a.omf", "Evil"}}, {{"a.omf", "Evil"},
                                          {"../../Outside/victim.omf", "Evil"},
                                          {"{outside}/victim.omf", "Evil"},
                                          {"../../Outside/Evil", "Evil"}}),
         {"scan", "{top}"},
         0,
         // A "/" stands for ":" on disk: the names stay inside the media folder, missing.
         {"volume\tVol - 4 Files 576 Bytes - files missing",
          "file\tVol\tEvil\t..:..:Outside:victim.omf\t\t-\tD\t-"},
         {},
         {}},
        {"ProjectNameClimbsOutOfTheMediaFolder",
         VolumeWith({{"a.omf", "../../Outside/Evil"}}, {{"a.omf", "../../Outside/Evil"}}),
         {"sift-volume", "{top}"},
         0,
         {"Sift Volume Vol"},
         {"{media}/..:..:Outside:Evil_sifted/a.omf"},
         {"{outside}/Evil_sifted", "{temp}/Evil_sifted"}},
        {"DotAndEmptyNames",
         VolumeWith({{"a.omf", ".."}, {"b.omf", "."}, {"c.omf", ""}}, {{"a.omf", ".."},
                                                                       {"b.omf", "."},
                                                                       {"c.omf", ""},
                                                                       {"", ".."},
                                                                       {".", ".."},
                                                                       {"..", ".."},
                                                                       {"..", ""}}),
         {"sift-volume", "{top}"},
         0,
         {"Sift Volume Vol"},
         {"{media}/.._sifted/a.omf", "{media}/._sifted/b.omf", "{media}/_sifted/c.omf"},
         {}},
        {"TabsAndLineEndsInNames",
         VolumeWith({{"a\tb\n.omf", "P\r\nQ"}}, {{"a\tb\n.omf", "P\r\nQ"}}),
         {"sift-project", "P\r\nQ", "{top}"},
         0,
         {"Sift Project P\\r\\nQ"},
         {"{media}/P\r\nQ_sifted/a\tb\n.omf"},
         {}},
        {"NamesThatAreNotUtf8",
         VolumeWith({{nonUtf8, "\xe9t\xe9"}}, {{nonUtf8, "\xe9t\xe9"}}),
         {"sift-project", "\xe9t\xe9", "{top}"},
         0,
         {"Sift Project \xe9t\xe9"},
         {"{media}/\xe9t\xe9_sifted/" + nonUtf8},
         {}},
        {"DatabaseNamesAFolderOfTheMediaFolder",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}, {"Other_sifted", "P"}},
                    [](HostileScene& s) {
                        // A real folder at a name the database lists as a media file. The case
                        // expects status 1, an "Is a directory" log line, the folder left where it
                        // is, and no copy of it inside P_sifted.
                        fixtures::MakeFolder(s.media + "/Other_sifted");
                        // The folder holds a file of another project, so the case can check that
                        // it stays in place.
                        fixtures::WriteFileBytes(s.media + "/Other_sifted/o.omf",
                                                 fixtures::MediaBytes("Other", 300, 7));
                    }),
         {"sift-project", "P", "{top}"},
         1,
         {"log\tError: Is a directory {media}/Other_sifted"},
         {"{media}/P_sifted/a.omf", "{media}/Other_sifted/o.omf"},
         {"{media}/P_sifted/Other_sifted"}},
        {"MediaFileIsALinkOutOfTheVolume",
         VolumeWith(
             {{"a.omf", "P"}}, {{"a.omf", "P"}, {"link.omf", "P"}},
             [](HostileScene& s) { s.Link(s.media + "/link.omf", s.outside + "/victim.omf"); }),
         {"copy-project", "P", "{target}", "{top}"},
         1,
         {"{media}/link.omf"},
         {"{target}/a.omf", "{outside}/victim.omf"},
         {"{target}/link.omf"}},
        {"MediaFileIsALinkOutOfTheVolumeWhenSifted",
         VolumeWith(
             {{"a.omf", "P"}}, {{"a.omf", "P"}, {"link.omf", "P"}},
             [](HostileScene& s) { s.Link(s.media + "/link.omf", s.outside + "/victim.omf"); }),
         {"sift-project", "P", "{top}"},
         0,
         {"Sift Project P"},
         {"{media}/P_sifted/a.omf", "{outside}/victim.omf"},
         {}},
        {"LinkOutOfTheVolumeAmongTheFilesIsNotListed",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}},
                    [](HostileScene& s) { s.Link(s.media + "/x.omf", s.outside + "/victim.omf"); }),
         {"scan", "{top}"},
         0,
         {"volume\tVol - 1 Files"},
         {},
         {}},
        {"SiftedFolderIsALinkOutOfTheVolume",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}},
                    [](HostileScene& s) { s.Link(s.media + "/P_sifted", s.outside + "/Evil"); }),
         {"sift-project", "P", "{top}"},
         1,
         {"Invalid target {media}/P_sifted {media}/a.omf"},
         {"{media}/a.omf"},
         {"{outside}/Evil/a.omf"},
         true},
        {"SiftedFolderIsALinkOutOfTheVolumeInAVolumeSift",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}},
                    [](HostileScene& s) { s.Link(s.media + "/P_sifted", s.outside + "/Evil"); }),
         {"sift-volume", "{top}"},
         1,
         {"message\tThere is already a file with the project name"},
         {"{media}/a.omf"},
         {"{outside}/Evil/a.omf"}},
        {"SiftedFolderIsALinkOutOfTheVolumeWhenUnsifted",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}},
                    [](HostileScene& s) { s.Link(s.media + "/Evil_sifted", s.outside + "/Evil"); }),
         {"unsift-project", "Evil[Evil_sifted]", "{top}"},
         2,
         {},
         {"{outside}/Evil/e.omf"},
         {"{media}/e.omf"},
         false,
         "mactarnwick-cli: no sifted project \"Evil[Evil_sifted]\" in the Sifted Projects "
         "list\n"},
        {"SiftedFolderIsALinkToNowhere",
         VolumeWith(
             {{"a.omf", "P"}}, {{"a.omf", "P"}},
             [](HostileScene& s) { s.Link(s.media + "/P_sifted", s.outside + "/NotThere"); }),
         {"sift-project", "P", "{top}"},
         1,
         {"Invalid target {media}/P_sifted {media}/a.omf"},
         {"{media}/a.omf"},
         {"{outside}/NotThere"}},
        {"DatabaseIsALinkOutOfTheVolume",
         [](HostileScene& s) {
             // MediaFolder always writes a database, so it is removed here to leave room for the
             // link.
             s.MediaFolder({{"a.omf", "P"}}, {});
             // create_symlink fails when something already exists at the path, so this removal
             // must come before the Link call.
             fs::remove(s.media + "/msmFMID.pmr");
             // This database lies outside the volume and names a.omf under project Evil plus a
             // name that climbs out. The scan is expected to report "cannot read database" rather
             // than use it.
             fixtures::WriteDatabase(s.outside + "/msmFMID.pmr",
                                     {HostileScene::Record("a.omf", "Evil", 1),
                                      HostileScene::Record("../victim.omf", "Evil", 2)});
             // The media folder's database is now a link to the one outside.
             s.Link(s.media + "/msmFMID.pmr", s.outside + "/msmFMID.pmr");
         },
         {"scan", "{top}"},
         0,
         {"volume\tVol - 0 Files - - cannot read database"},
         {},
         {}},
        {"DatabaseIsALinkOutOfTheVolumeInAVolumeSift",
         [](HostileScene& s) {
             // Same setup as the case above, but sifted: a.omf must stay in the media folder, and
             // neither Evil_sifted nor P_sifted may appear.
             s.MediaFolder({{"a.omf", "P"}}, {});
             fs::remove(s.media + "/msmFMID.pmr");
             fixtures::WriteDatabase(s.outside + "/msmFMID.pmr",
                                     {HostileScene::Record("a.omf", "Evil", 1)});
             // The database link is expected to survive the sift.
             s.Link(s.media + "/msmFMID.pmr", s.outside + "/msmFMID.pmr");
         },
         {"sift-volume", "{top}"},
         0,
         {"Sift Volume Vol"},
         {"{media}/a.omf", "{media}/msmFMID.pmr"},
         {"{media}/Evil_sifted", "{media}/P_sifted"}},
        {"MediaFolderIsALinkOutOfTheVolume",
         [](HostileScene& s) {
             // Builds a second volume inside "Outside", whose media folder holds m.omf, so that
             // whatever a sift does there shows up in the outside snapshot.
             fixtures::BuildVolume(s.outside, "Elsewhere", {{.files = {ElsewhereFile()}}});
             // No media folder was made for "Vol", so the link can take its path. The sift must
             // not create P_sifted in the folder it points at.
             s.Link(s.media, s.outside + "/Elsewhere/OMFI MediaFiles");
         },
         {"sift-volume", "{top}"},
         0,
         {"Sift Volume Vol"},
         {"{outside}/Elsewhere/OMFI MediaFiles/m.omf"},
         {"{outside}/Elsewhere/OMFI MediaFiles/P_sifted"},
         true},
        {"MediaFolderIsALinkOutOfTheVolumeWhenScanned",
         [](HostileScene& s) {
             // Same scene as the case above, scanned instead. The expected line reports no media
             // folder, so the link is not taken as one.
             fixtures::BuildVolume(s.outside, "Elsewhere", {{.files = {ElsewhereFile()}}});
             // The link is made after BuildVolume, so its target exists.
             s.Link(s.media, s.outside + "/Elsewhere/OMFI MediaFiles");
         },
         {"scan", "{top}"},
         0,
         {"volume\tVol - 0 Files - - no OMFI MediaFolder"},
         {},
         {}},
        // A link that the user picks is followed: the folder it names is the one added.
        {"AddedFolderIsALinkTheUserChose",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}},
                    [](HostileScene& s) { s.Link(s.top + "/Added", s.media); }),
         {"sift-volume", "--folder", "{top}/Added"},
         0,
         {"Sift Folder {media}"},
         {"{media}/P_sifted/a.omf", "{top}/Added"},
         {"{media}/a.omf"}},
        {"BinIsAFolder",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}},
                    [](HostileScene& s) {
                        // The bin path is a folder, not a file. The case expects a bin line with 0
                        // files.
                        fixtures::MakeFolder(s.bins + "/Edit.avb");
                        // The file inside holds a mob id that the database knows, but a bin given
                        // as a folder is not read as a bin.
                        fixtures::WriteFileBytes(s.bins + "/Edit.avb/inside", fixtures::MobId(1));
                    }),
         {"bin", "{bins}/Edit.avb", "{top}"},
         0,
         {"bin\tEdit.avb - 0 Files -"},
         {},
         {}},
        {"BinIsAFolderWhenCopied",
         VolumeWith({{"a.omf", "P"}}, {{"a.omf", "P"}},
                    [](HostileScene& s) {
                        // Same folder bin as the case above, but copied: nothing may reach the
                        // target, so a.omf must not appear there.
                        fixtures::MakeFolder(s.bins + "/Edit.avb");
                        // Mob id 1 is the id that VolumeWith gives a.omf.
                        fixtures::WriteFileBytes(s.bins + "/Edit.avb/inside", fixtures::MobId(1));
                    }),
         {"copy-bin", "{bins}/Edit.avb", "{target}", "{top}"},
         0,
         {"Copy Bin Edit.avb"},
         {},
         {"{target}/a.omf"}},
    };
}

// Each case is run in process and, where flagged, again through the built executable. Both runs
// pass through the same checks.
class HostileCliTest : public ::testing::TestWithParam<CliCase> {
protected:
    // Runs the case on a fresh scene; checks what must hold whichever way the program ran.
    CliOutcome Run(const std::function<CliOutcome(const std::vector<std::string>&)>& cli) {
        // Each call builds a fresh scene, so the second run through the built program does not see
        // what the first run changed.
        const CliCase& c = GetParam();
        HostileScene scene;
        c.setup(scene);
        // Taken after setup and before the command, so only the command's own changes can break
        // the comparison at the end.
        const auto before = scene.OutsideTheMediaFolder();
        std::vector<std::string> args;
        // Arguments are expanded against this scene's temp folder, which differs on each call.
        for (const auto& arg : c.args) args.push_back(scene.Expand(arg));

        CliOutcome outcome = cli(args);

        // The output lines are printed with a status mismatch, since they usually say why the
        // status differs.
        EXPECT_EQ(outcome.status, c.status) << ::testing::PrintToString(outcome.lines);
        // An empty expected text means any output on standard error fails the case.
        EXPECT_EQ(outcome.err, scene.Expand(c.err));
        for (const auto& text : c.said) {
            // Each expected text only needs to be part of some line, in any order.
            EXPECT_THAT(outcome.lines, Contains(HasSubstr(scene.Expand(text))))
                << ::testing::PrintToString(outcome.lines);
        }
        // One record a line: a name's line end never starts a line of its own.
        for (const auto& line : outcome.lines) {
            // The tag is the text before the first tab, or the whole line when there is no tab. A
            // raw line end inside a name would start a line whose tag is not in this list; that is
            // why "TabsAndLineEndsInNames" expects "P\\r\\nQ" written with escapes.
            const std::string tag = line.substr(0, line.find('\t'));
            EXPECT_THAT((std::vector<std::string>{"volume", "project", "sifted", "file", "log",
                                                  "message", "bin"}),
                        Contains(tag))
                << line;
        }
        // The main promise of these tests: nothing outside the media folder and the copies has
        // changed.
        EXPECT_EQ(scene.OutsideTheMediaFolder(), before) << "something changed outside";
        for (const auto& path : c.present) {
            EXPECT_TRUE(fixtures::PathExists(scene.Expand(path))) << scene.Expand(path);
        }
        for (const auto& path : c.absent) {
            EXPECT_FALSE(fixtures::PathExists(scene.Expand(path))) << scene.Expand(path);
        }
        // No temporary file may be left anywhere under the temp folder, whether the command
        // succeeded or failed.
        EXPECT_THAT(fixtures::FindTemporaries({scene.temp.path()}), IsEmpty());
        // The temp folder differs from run to run, and so do the date stamps.
        for (auto& line : outcome.lines) {
            // Replaces the scene's temp path with "{temp}", so the lines of two runs on two
            // different scenes can be compared.
            for (size_t at; (at = line.find(scene.temp.path())) != std::string::npos;) {
                line.replace(at, scene.temp.path().size(), "{temp}");
            }
        }
        // Done last, after the checks above, so the "said" texts are matched against the real
        // output, stamps included.
        outcome.lines = WithoutStamps(outcome.lines);
        return outcome;
    }
};

// The in-process run always happens. The built program runs only for flagged cases, and its
// cleaned lines must match exactly.
TEST_P(HostileCliTest, ClearWordsAndNothingChangedOutside) {
    const CliOutcome inProcess = Run(InProcess);
    if (GetParam().alsoBuiltProgram) {
        SCOPED_TRACE("the built program");
        const CliOutcome built = Run(BuiltProgram);
        EXPECT_EQ(built.lines, inProcess.lines);
    }
}

// Each test takes its case's name, so a name must consist only of characters gtest allows in test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, HostileCliTest, ::testing::ValuesIn(CliCases()),
                         [](const ::testing::TestParamInfo<CliCase>& test) {
                             return test.param.name;
                         });

// --- Unreadable and read-only places, through a file system that refuses them
//
// mactarnwick-cli reads the machine's file system, so these cases make the calls it makes,
// on the same core objects, through a file system that breaks some of them, and print what
// it would print.

struct FsCase {
    // Also the test name given at instantiation.
    std::string name;
    std::function<void(HostileScene&)> setup;
    // Breaks the file system before the scan: unreadable things matter from the start.
    std::function<void(const HostileScene&, fixtures::ScriptedFileSystem&)> arm;
    // Picks a branch in RunThrough. Any other text runs only the scan and prints the status lines.
    std::string command;  // "scan", "sift-volume", "sift-project", "unsift-project",
                          // "copy-project", "copy-bin"
    Bytes operand;        // a project name, or the bin
    std::vector<std::string> said;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // When set, the whole volume, media folder included, must be byte for byte as it was before
    // the command.
    bool volumeUnchanged = false;
};

// Prints only the case name when gtest reports a failure.
void PrintTo(const FsCase& c, std::ostream* os) { *os << c.name; }

// What mactarnwick-cli does for the command on one volume, through fs.
std::vector<std::string> RunThrough(FileSystem& fs, const HostileScene& scene, const FsCase& c) {
    // Declared first so it records every message box shown during the scan and the command. Its
    // messages are printed after the command's output.
    fixtures::HookRecorder hooks;
    std::vector<std::string> lines;
    // A single volume, read through the given file system, so every call that the scan and the
    // command make can be refused.
    std::vector<TarnwickerPtr> folders{
        std::make_shared<Tarnwicker>(FolderItem::Volume(scene.top, fs), false)};
    // Reading the catalogues comes before building the project lists, which the status lines and
    // the project lookup below both depend on.
    ProjectLists lists =
        BuildProjects(ReadVolumeCatalogues(folders, false, nullptr), folders, nullptr);
    // The volume, project and sifted lines come before any command runs, so they show what the
    // scan saw under the fault.
    for (const auto& folder : folders) lines.push_back("volume\t" + CliField(folder->DumpStatus()));
    for (const auto& project : lists.projects)
        lines.push_back("project\t" + CliField(project->DumpStatus()));
    for (const auto& project : lists.siftedProjects)
        lines.push_back("sifted\t" + CliField(project->DumpStatus()));

    // Stays null for "scan" and when the project is not found, so no log lines are printed in
    // those cases.
    const Worker* logged = nullptr;
    // Looks for an exact match on the project name. On a miss it shows "No Project selected",
    // which the hooks catch. For example, when P_sifted cannot be listed, "P[P_sifted]" is absent
    // from the sifted list.
    auto find = [&](const std::vector<ProjectPtr>& list) -> ProjectPtr {
        for (const auto& project : list) {
            if (project->projectname == c.operand) return project;
        }
        ShowMessageBox("No Project selected");
        return nullptr;
    };
    // Made for every command, but it gets a file and media only on the copy-bin branch.
    auto bin = std::make_shared<BinClass>();
    if (c.command == "sift-volume") {
        // Sifts the whole volume. Its log lines are those of the folder.
        folders[0]->Sift();
        logged = folders[0].get();
    } else if (c.command == "sift-project" || c.command == "copy-project") {
        if (ProjectPtr project = find(lists.projects)) {
            if (c.command == "sift-project") {
                project->SiftProject();
            } else {
                // The target is opened through the same file system, so a refused call can also
                // hit the copy's destination.
                project->CopyProject(FolderItem::OnItsVolume(scene.target, fs));
            }
            logged = project.get();
        }
    } else if (c.command == "unsift-project") {
        if (ProjectPtr project = find(lists.siftedProjects)) {
            project->UnsiftProject();
            logged = project.get();
        }
    } else if (c.command == "copy-bin") {
        // The bin is named by its file name under "Bins", as the operand gives it.
        bin->file = FolderItem::OnItsVolume(scene.bins + "/" + c.operand, fs);
        for (const auto& folder : folders) bin->AddMediaFiles(folder->GetFilesForProject(""));
        // The bin's status line is added before the copy, so it shows what was read of the bin.
        lines.push_back("bin\t" + CliField(bin->DumpStatus()));
        bin->CopyBin(FolderItem::OnItsVolume(scene.target, fs));
        logged = bin.get();
    }
    // Messages are printed before log lines, matching the order that the command-line cases'
    // expected texts assume.
    for (const auto& message : hooks.messages) lines.push_back("message\t" + CliField(message));
    if (logged) {
        for (const auto& line : logged->loglines) lines.push_back("log\t" + CliField(line));
    }
    return lines;
}

// A volume with a.omf and b.omf of project P in the database, s.omf already in P_sifted.
void VolumeWithASiftedFile(HostileScene& s) {
    // a.omf and b.omf get ids 1 and 2, which the bin lists too. s.omf sits in P_sifted with no
    // database record.
    s.MediaFolder({{"a.omf", "P"}, {"b.omf", "P"}},
                  {HostileScene::Record("a.omf", "P", 1), HostileScene::Record("b.omf", "P", 2)});
    fixtures::MakeFolder(s.media + "/P_sifted");
    fixtures::WriteFileBytes(s.media + "/P_sifted/s.omf", fixtures::MediaBytes("P", 400, 9));
    fixtures::WriteBin(s.bins + "/Edit.avb", {fixtures::MobId(1), fixtures::MobId(2)});
}

// The returned script fails only a call whose operation and path both match exactly, with the
// given errno. Any other call gets nullopt and goes to the real file system. For example, refusing
// "List" of the media folder leaves the listing of P_sifted working.
fixtures::ScriptedFileSystem::Script Refuse(const std::string& op, const std::string& path,
                                            int errnum = EACCES) {
    return [op, path,
            errnum](const fixtures::ScriptedFileSystem::Call& call) -> std::optional<FileError> {
        if (call.op == op && call.path == path) return ErrorFromSystem(errnum);
        return std::nullopt;
    };
}

std::vector<FsCase> FsCases() {
    // The expected log lines for these cases name a read-only file system for each file that a
    // write would touch.
    auto readOnly = [](const HostileScene& s, fixtures::ScriptedFileSystem& fs) {
        fs.SetScript(fixtures::ReadOnlyBelow(s.top));
    };
    return {
        {"UnreadableDatabase",
         VolumeWithASiftedFile,
         [](const HostileScene& s, auto& fs) {
             // Only opening the database is refused. The volume is expected to report "cannot read
             // database" and the sift to leave a.omf and b.omf in place.
             fs.SetScript(Refuse("OpenRead", s.media + "/msmFMID.pmr"));
         },
         "sift-volume",
         "",
         {"volume\tVol - 0 Files - - cannot read database", "Sift Volume Vol"},
         {"{media}/a.omf", "{media}/b.omf"},
         {},
         true},
        {"UnreadableMediaFile",
         VolumeWithASiftedFile,
         [](const HostileScene& s, auto& fs) {
             // Only a.omf is refused, so b.omf still reaches the target and a.omf gets an "Error
             // 102" log line.
             fs.SetScript(Refuse("OpenRead", s.media + "/a.omf"));
         },
         "copy-project",
         "P",
         {"message\tThere were some errors. See the log tab.",
          "log\tError 102: Access denied. (Permission denied) {media}/a.omf"},
         {"{target}/b.omf"},
         {"{target}/a.omf"}},
        {"UnreadableSiftedFolder",
         VolumeWithASiftedFile,
         [](const HostileScene& s, auto& fs) {
             // Listing P_sifted is refused, so no sifted project exists, the lookup fails and
             // s.omf stays where it is.
             fs.SetScript(Refuse("List", s.media + "/P_sifted"));
         },
         "unsift-project",
         "P[P_sifted]",
         {"message\tNo Project selected"},
         {"{media}/P_sifted/s.omf"},
         {"{media}/s.omf"},
         true},
        {"UnreadableMediaFolder",
         VolumeWithASiftedFile,
         [](const HostileScene& s, auto& fs) { fs.SetScript(Refuse("List", s.media)); },
         "scan",
         "",
         {"volume\tVol - 2 Files 1 KB - database not up to date", "project\tP - 2 Files 1 KB"},
         {},
         {},
         true},
        {"UnreadableBin",
         VolumeWithASiftedFile,
         [](const HostileScene& s, auto& fs) {
             // Opening the bin is refused, so it shows 0 files and nothing is copied.
             fs.SetScript(Refuse("OpenRead", s.bins + "/Edit.avb"));
         },
         "copy-bin",
         "Edit.avb",
         {"bin\tEdit.avb - 0 Files -", "Copy Bin Edit.avb"},
         {},
         {"{target}/a.omf"},
         true},
        {"ReadOnlyMediaFolderInAVolumeSift",
         VolumeWithASiftedFile,
         readOnly,
         "sift-volume",
         "",
         {"message\tThere were some errors. See the log tab.",
          "log\tError 102: Access denied. (Read-only file system) {media}/a.omf",
          "log\tError 102: Access denied. (Read-only file system) {media}/b.omf"},
         {"{media}/a.omf", "{media}/b.omf"},
         {},
         true},
        {"ReadOnlyMediaFolderInAProjectSift",
         VolumeWithASiftedFile,
         readOnly,
         "sift-project",
         "P",
         {"message\tThere were some errors. See the log tab.",
          "log\tError 102: Access denied. (Read-only file system) {media}/a.omf",
          "log\tError 102: Access denied. (Read-only file system) {media}/b.omf"},
         {"{media}/a.omf", "{media}/b.omf"},
         {},
         true},
        {"ReadOnlyMediaFolderInAnUnsift",
         VolumeWithASiftedFile,
         readOnly,
         "unsift-project",
         "P[P_sifted]",
         {"message\tThere were some errors. See the log tab.",
          "log\tError 102: Access denied. (Read-only file system) {media}/P_sifted/s.omf"},
         {"{media}/P_sifted/s.omf"},
         {"{media}/s.omf"},
         true},
        {"ReadOnlyMediaFolderCopiedElsewhere",
         VolumeWithASiftedFile,
         readOnly,
         "copy-project",
         "P",
         {"Copy Project P to {target}"},
         {"{target}/a.omf", "{target}/b.omf"},
         {},
         true},
    };
}

// Needs no fixture of its own: each test builds its scene inside the test body.
class HostileFileSystemTest : public ::testing::TestWithParam<FsCase> {};

// Runs the core calls directly, because the built program always reads the machine's real file
// system and cannot be given refused calls.
TEST_P(HostileFileSystemTest, ClearWordsAndNothingChangedOutside) {
    const FsCase& c = GetParam();
    HostileScene scene;
    c.setup(scene);
    const auto outside = scene.OutsideTheMediaFolder();
    // The volume is snapshotted here, before any command, and compared only for cases flagged as
    // leaving the volume unchanged.
    const auto volume = fixtures::SnapshotWithLinks(scene.top);
    // Wraps the real file system: calls pass through unless the armed script returns an error.
    fixtures::ScriptedFileSystem fs(RealFileSystem());
    // Armed before RunThrough, so the scan already meets the refusal.
    c.arm(scene, fs);

    // Only the lines are checked, since these core calls return no exit status.
    const std::vector<std::string> lines = RunThrough(fs, scene, c);

    for (const auto& text : c.said) {
        EXPECT_THAT(lines, Contains(HasSubstr(scene.Expand(text))))
            << ::testing::PrintToString(lines);
    }
    EXPECT_EQ(scene.OutsideTheMediaFolder(), outside) << "something changed outside";
    // A sift or copy that partly succeeds may change the volume, so only the flagged cases ask for
    // it to stay the same.
    if (c.volumeUnchanged) {
        EXPECT_EQ(fixtures::SnapshotWithLinks(scene.top), volume) << "the volume changed";
    }
    for (const auto& path : c.present) {
        EXPECT_TRUE(fixtures::PathExists(scene.Expand(path))) << scene.Expand(path);
    }
    for (const auto& path : c.absent) {
        EXPECT_FALSE(fixtures::PathExists(scene.Expand(path))) << scene.Expand(path);
    }
    // A refused call must not leave a temporary file behind.
    EXPECT_THAT(fixtures::FindTemporaries({scene.temp.path()}), IsEmpty());
}

// Test names come from the cases, as with the command-line suite.
INSTANTIATE_TEST_SUITE_P(Cases, HostileFileSystemTest, ::testing::ValuesIn(FsCases()),
                         [](const ::testing::TestParamInfo<FsCase>& test) {
                             return test.param.name;
                         });

}  // namespace
}  // namespace mt
