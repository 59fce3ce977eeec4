// mactarnwick-cli from end to end: a generated volume scanned, sifted, unsifted and copied
// through the commands, checking what is printed and what happens on disk.

#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "catalogue/worker.h"
#include "cli/cli_run.h"
#include "fixtures/database_builders.h"
#include "fixtures/fake_window.h"
#include "fixtures/media_files.h"
#include "fixtures/program_run.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "platform/date_text.h"
#include "platform/folder_item.h"

namespace mt {
namespace {

using namespace fixtures;
using namespace clitest;

// The "log" lines with the date stamps of the header and end lines taken off.
std::vector<std::string> DoneLog(const CliRun& run) {
    // Kind has already taken the "log\t" off. A stamped line loses its first 19 characters, and
    // the space after the stamp stays. That is why the expected header and end lines read " Sift
    // Project Spot30" and " end ".
    std::vector<std::string> lines = Kind(run, "log");
    for (auto& line : lines) {
        if (HasStamp(line)) line = line.substr(19);
    }
    return lines;
}

// The same without the lines of files done.
std::vector<std::string> Log(const CliRun& run) { return WithoutDoneLines(DoneLog(run)); }

// Sums the sizes on disk as a double and formats them with Worker::MegaString, the same text the
// summary lines print. The expected sizes therefore follow any change to that formatting.
std::string SizeOf(const std::vector<std::string>& paths) {
    double total = 0;
    for (const auto& p : paths) total += static_cast<double>(std::filesystem::file_size(p));
    return Worker::MegaString(total);
}

// A volume "Media" with a database of two projects, and a bin using one file of each.
class CliTest : public ::testing::Test {
protected:
    // Spot30 has two files and Trailer one. The bin uses mobIds[0] and mobIds[2], that is
    // Spot30-01 and Trailer-01, so the bin tests expect a and c but not b.
    void SetUp() override {
        volume = BuildOmfiVolume(temp.path(), "Media",
                                 {{"Spot30-01.omf", "Spot30"},
                                  {"Spot30-02.omf", "Spot30"},
                                  {"Trailer-01.omf", "Trailer"}});
        // Editing systems keep a second index beside the database.
        WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), "index");
        bin = temp.Path("Scene 12.avb");
        WriteBin(bin, {volume.mobIds[0], volume.mobIds[2]});
        a = volume.MediaPath("Spot30-01.omf");
        b = volume.MediaPath("Spot30-02.omf");
        c = volume.MediaPath("Trailer-01.omf");
    }

    // Reads the creation date the way the program does, through FolderItem, and formats it the
    // same way. When there is none it gives an empty string, and the expected line then has an
    // empty cell.
    std::string DateOf(const std::string& path) {
        auto date = FolderItem(path, volume.top, RealFileSystem()).CreationDate();
        return date ? ShortDateTimeText(*date) : std::string();
    }

    // The seven cells of a scan's file line: volume, project, name, creation date, size, source,
    // online. For example, FileLine("Spot30", a, "D", "X") gives
    // "Media\tSpot30\tSpot30-01.omf\t<date>\t<size>\tD\tX".
    std::string FileLine(const std::string& project, const std::string& path,
                         const std::string& source, const std::string& online) {
        return "Media\t" + project + "\t" + LastComponent(path) + "\t" + DateOf(path) + "\t" +
               SizeOf({path}) + "\t" + source + "\t" + online;
    }

    TempFolder temp;
    TestVolume volume;
    std::string bin, a, b, c;
};

// Scan prints one volume line, one line per project and one per file, each kind tagged at the
// start of the line. Kind strips the tag.
TEST_F(CliTest, ScanListsFoldersProjectsAndFiles) {
    CliRun run = Cli({"scan", volume.top});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Kind(run, "volume"),
              std::vector<std::string>{"Media - 3 Files " + SizeOf({a, b, c})});
    EXPECT_EQ(Kind(run, "project"), (std::vector<std::string>{"Spot30 - 2 Files " + SizeOf({a, b}),
                                                              "Trailer - 1 Files " + SizeOf({c})}));
    EXPECT_EQ(Kind(run, "sifted"), std::vector<std::string>{});
    EXPECT_EQ(Kind(run, "file"), (std::vector<std::string>{FileLine("Spot30", a, "D", "X"),
                                                           FileLine("Spot30", b, "D", "X"),
                                                           FileLine("Trailer", c, "D", "X")}));
    // Exactly seven cells per line: a stray or unescaped tab would change the count.
    for (const auto& line : Kind(run, "file")) EXPECT_EQ(Cells(line).size(), 7u) << line;
    // 1 + 2 + 3 = 6. Scan prints no header, end or log lines.
    EXPECT_EQ(run.lines.size(), 1u + 2u + 3u);
}

TEST_F(CliTest, SiftScanUnsiftCopyAndCopyBin) {
    // Content checksums and the folder listing are taken before anything moves. The round trip of
    // sift, unsift and copies is then compared against them at the end.
    const auto sumsBefore = ContentChecksums(SnapshotTree(volume.top));
    const auto listingBefore = ListFolder(volume.media);

    CliRun sift = Cli({"sift-project", "Spot30", volume.top});
    EXPECT_EQ(sift.status, 0);
    // Header line, one "Moved" line per Spot30 file, end line.
    EXPECT_EQ(sift.lines.size(), 4u);
    EXPECT_EQ(ListFolder(volume.MediaPath("Spot30_sifted")),
              (std::vector<std::string>{"Spot30-01.omf", "Spot30-02.omf"}));
    const std::string a2 = volume.MediaPath("Spot30_sifted/Spot30-01.omf");
    const std::string b2 = volume.MediaPath("Spot30_sifted/Spot30-02.omf");
    // A line for each file moved: from, to, size.
    auto moved = [](const std::string& from, const std::string& to) {
        return "Moved " + from + " to " + to + ", " +
               std::to_string(std::filesystem::file_size(to)) + " bytes";
    };
    // DoneLog keeps the "Moved" lines. Each names source and destination and gives the size read
    // at the destination after the move.
    EXPECT_EQ(DoneLog(sift), (std::vector<std::string>{" Sift Project Spot30", moved(a, a2),
                                                       moved(b, b2), " end "}));

    CliRun scan = Cli({"scan", volume.top});
    // The stale database still names Spot30's files where they were: the folder has fewer
    // entries than it counts, but nothing is missing, and Spot30 is listed where its files are.
    EXPECT_EQ(Kind(scan, "volume"),
              std::vector<std::string>{"Media - 3 Files " + SizeOf({c, a2, b2}) +
                                       " - database not up to date"});
    // Spot30 leaves the Projects list, and its two files now count under its sifted entry.
    EXPECT_EQ(Kind(scan, "project"),
              (std::vector<std::string>{"Trailer - 1 Files " + SizeOf({c})}));
    EXPECT_EQ(Kind(scan, "sifted"),
              std::vector<std::string>{"Spot30[Spot30_sifted] - 2 Files " + SizeOf({a2, b2})});

    // Unsift takes the sifted project by the "name[folder]" form that scan printed.
    CliRun unsift = Cli({"unsift-project", "Spot30[Spot30_sifted]", volume.top});
    EXPECT_EQ(unsift.status, 0);
    // Log drops the lines for files done, leaving only the header and end lines.
    EXPECT_EQ(Log(unsift),
              (std::vector<std::string>{" Unsift Project Spot30[Spot30_sifted]", " end "}));
    // The sifted folder stays, empty. That is why it is the one new entry in the final listing.
    EXPECT_TRUE(ListFolder(volume.MediaPath("Spot30_sifted")).empty());
    EXPECT_EQ(ContentChecksums(SnapshotTree(volume.top)), sumsBefore);

    const std::string target = temp.Path("Delivery");
    // The name is given as "trailer" but the header says "Trailer": the project is found despite
    // the case, and the log uses the listed spelling.
    CliRun copy = Cli({"copy-project", "trailer", target, volume.top});
    EXPECT_EQ(copy.status, 0);
    EXPECT_EQ(Log(copy), (std::vector<std::string>{" Copy Project Trailer to " + target, " end "}));
    EXPECT_EQ(ListCopies(target), std::vector<std::string>{"Trailer-01.omf"});
    EXPECT_EQ(Checksum(target + "/Trailer-01.omf"), Checksum(c));

    CliRun listBin = Cli({"bin", bin, volume.top});
    EXPECT_EQ(listBin.status, 0);
    // The plain bin listing gives only file names, not the seven cells of a scan, after one
    // summary line for the bin.
    EXPECT_EQ(listBin.lines,
              (std::vector<std::string>{"bin\tScene 12.avb - 2 Files " + SizeOf({a, c}),
                                        "file\tSpot30-01.omf", "file\tTrailer-01.omf"}));

    const std::string cut = temp.Path("Cut");
    CliRun copyBin = Cli({"copy-bin", bin, cut, volume.top});
    EXPECT_EQ(copyBin.status, 0);
    EXPECT_EQ(Log(copyBin), (std::vector<std::string>{" Copy Bin Scene 12.avb", " end "}));
    EXPECT_EQ(ListCopies(cut), (std::vector<std::string>{"Spot30-01.omf", "Trailer-01.omf"}));
    EXPECT_EQ(Checksum(cut + "/Spot30-01.omf"), Checksum(a));

    // Copying the bin again finds both files there: two error lines, one message, status 1.
    CliRun again = Cli({"copy-bin", bin, cut, volume.top});
    EXPECT_EQ(again.status, 1);
    // One error line per file already in the target, both before the end line. The status is 1,
    // not 0.
    EXPECT_EQ(Log(again), (std::vector<std::string>{
                              " Copy Bin Scene 12.avb", "File exists already on destination " + a,
                              "File exists already on destination " + c, " end "}));
    // The command line has no log tab: the message points at the log lines it printed.
    EXPECT_EQ(Kind(again, "message"),
              std::vector<std::string>{"There were some errors. See the log lines above."});
    EXPECT_EQ(again.lines.back(), "message\tThere were some errors. See the log lines above.");

    // Nothing lost, duplicated or changed on the volume; only the sifted folder is new.
    EXPECT_EQ(ContentChecksums(SnapshotTree(volume.top)), sumsBefore);
    // ListFolder's result is compared with a sorted list, so the expected listing is sorted after
    // the folder is added.
    std::vector<std::string> listing = listingBefore;
    listing.push_back("Spot30_sifted");
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(ListFolder(volume.media), listing);
}

// One header and end pair for the one volume. Each project goes to its own "_sifted" folder.
TEST_F(CliTest, SiftVolumeSiftsEveryProject) {
    CliRun run = Cli({"sift-volume", volume.top});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Log(run), (std::vector<std::string>{" Sift Volume Media", " end "}));
    EXPECT_EQ(ListFolder(volume.MediaPath("Spot30_sifted")),
              (std::vector<std::string>{"Spot30-01.omf", "Spot30-02.omf"}));
    EXPECT_EQ(ListFolder(volume.MediaPath("Trailer_sifted")),
              std::vector<std::string>{"Trailer-01.omf"});
}

// A folder added with --folder is not a volume. It has no database, so its line counts 0 files but
// still gives the size of what lies in it. Its project is named with the folder's last component
// in brackets: "Promo[Cuts]".
TEST_F(CliTest, AddedFolderIsListedByItsPath) {
    const std::string cuts = MakeFolder(temp.Path("Cuts"));
    WriteMediaFile(cuts + "/x.omf", "Promo", 100);

    CliRun run = Cli({"scan", "--folder", cuts, volume.top});

    const auto volumes = Kind(run, "volume");
    ASSERT_EQ(volumes.size(), 2u);
    // Only the start of the volume line is checked; the added folder follows it.
    EXPECT_EQ(volumes[0].substr(0, 6), "Media ");
    EXPECT_EQ(volumes[1],
              cuts + " - 0 Files " + SizeOf({cuts + "/x.omf"}) + " - no Media Database");
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                        "project\tPromo[Cuts] - 1 Files " + SizeOf({cuts + "/x.omf"})),
              run.lines.end());
}

// A plain file already named Trailer_sifted is in the way of that folder. The run ends with status
// 1 and a message naming the path, and Trailer's file stays where it was.
TEST_F(CliTest, FailuresEndWithStatusOne) {
    WriteFileBytes(volume.MediaPath("Trailer_sifted"), "in the way");
    CliRun blocked = Cli({"sift-volume", volume.top});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(Kind(blocked, "message"),
              std::vector<std::string>{"There is already a file with the project name " +
                                       volume.MediaPath("Trailer_sifted")});
    EXPECT_TRUE(PathExists(c));
}

// Tabs and line ends in names are written as "\t" and "\n" in the output, so a line splits into
// exactly its seven cells. The names on disk keep the real characters.
TEST_F(CliTest, TabsAndLineEndsInNamesAreEscaped) {
    TestVolume odd = BuildOmfiVolume(temp.path(), "Odd", {{"a\tb.omf", "P\nQ"}});

    CliRun run = Cli({"scan", odd.top});

    const auto projects = Kind(run, "project");
    ASSERT_FALSE(projects.empty());
    // Six characters: "P", backslash, "n", "Q", space, "-". The escaped name is followed by the
    // usual " - ".
    EXPECT_EQ(projects[0].substr(0, 6), "P\\nQ -");
    const auto files = Kind(run, "file");
    ASSERT_EQ(files.size(), 1u);
    for (const auto& line : files) {
        const auto cells = Cells(line);
        ASSERT_EQ(cells.size(), 7u) << line;
        EXPECT_EQ(cells[2], "a\\tb.omf");
    }
    EXPECT_EQ(Cells(files[0])[1], "P\\nQ");
    EXPECT_EQ(CliField("a\tb\nc\rd"), "a\\tb\\nc\\rd");
    // A backslash is escaped too: a tab and a name holding "\t" print apart.
    EXPECT_EQ(CliField("a\\tb"), "a\\\\tb");
    EXPECT_NE(CliField("a\\tb"), CliField("a\tb"));
}

// Log lines are printed as the operations made them, one block per folder in the order
// given: names as the bytes they are (not decoded for display), a tab inside one escaped.
TEST_F(CliTest, LogLinesCarryNamesAsBytesBlockByBlock) {
    // The volume name, one project name and the target name hold a byte above 0x7F; the other
    // project holds a tab. All of them must reach the log as those same bytes.
    TestVolume odd =
        BuildOmfiVolume(temp.path(), "Caf\x8e", {{"a.omf", "\x83tude"}, {"b.omf", "P\tQ"}});
    const std::string target = temp.Path("D\x8elivery");

    CliRun etude = Cli({"copy-project", "\x83tude", target, odd.top});
    CliRun tab = Cli({"copy-project", "P\tQ", target, odd.top});
    // Two volumes in one command give one log block each, in the order the volumes were given.
    CliRun sift = Cli({"sift-volume", volume.top, odd.top});

    EXPECT_EQ(etude.status, 0) << etude.err;
    EXPECT_EQ(Log(etude),
              (std::vector<std::string>{" Copy Project \x83tude to " + target, " end "}));
    // The tab in the project name is escaped in the header line, just as in the scan cells.
    EXPECT_EQ(Log(tab), (std::vector<std::string>{" Copy Project P\\tQ to " + target, " end "}));
    EXPECT_EQ(ListCopies(target), (std::vector<std::string>{"a.omf", "b.omf"}));
    EXPECT_EQ(sift.status, 0) << sift.err;
    EXPECT_EQ(Log(sift), (std::vector<std::string>{" Sift Volume Media", " end ",
                                                   " Sift Volume Caf\x8e", " end "}));
    // The sifted folder on disk carries the real tab: escaping applies only to what is printed.
    EXPECT_TRUE(PathExists(odd.MediaPath("P\tQ_sifted/b.omf")));
}

// A volume, folder or bin that is not there, a project that is not listed and a copy target
// that cannot be had are said on standard error, with status 2 and nothing done (not even the
// copy target made): a mistyped path must not pass for a volume without media, nor a mistyped
// name for a run that went well.
struct MissingPathCase {
    // Used as the test name by the instantiations below.
    const char* label;
    // "{volume}" the volume (Spot30 in its media folder, Spot30[Spot30_sifted] sifted),
    // "{missing}" a path that names nothing, "{file}" a plain file, "{target}" a copy target,
    // "{long}" a name longer than any file system takes.
    std::vector<std::string> args;
    // The expected error text after "mactarnwick-cli: ". Placeholders are expanded in it the same
    // way as in args.
    const char* problem;
};

class CliMissingPathTest : public ::testing::TestWithParam<MissingPathCase> {};

// A.omf is listed under Spot30 in the media folder. B.omf lies in Spot30_sifted and is not listed,
// so "Spot30" is a project and "Spot30[Spot30_sifted]" is a sifted project.
TEST_P(CliMissingPathTest, IsSaidWithStatusTwoAndNothingIsDone) {
    TempFolder temp;
    MediaFileSpec sifted{"B.omf", "Spot30"};
    sifted.folder = "Spot30_sifted";
    sifted.listed = false;
    const TestVolume volume = BuildOmfiVolume(temp.path(), "Media", {{"A.omf", "Spot30"}, sifted});
    WriteFileBytes(temp.Path("notes.txt"), "not a folder");
    const std::map<std::string, std::string> places = {
        {"{volume}", volume.top},
        {"{missing}", temp.Path("Meda")},
        {"{file}", temp.Path("notes.txt")},
        {"{target}", temp.Path("Copy")},
        {"{long}", temp.Path(std::string(300, 'L'))}};
    // Replaces every occurrence of each placeholder, including one inside a longer argument such
    // as "{missing}/Copy". No placeholder contains another, so the map's order does not matter.
    auto expand = [&places](std::string text) {
        for (const auto& [name, path] : places) {
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, name.size(), path);
        }
        return text;
    };
    std::vector<std::string> args;
    for (const auto& arg : GetParam().args) args.push_back(expand(arg));
    // Snapshot of the whole temporary folder. An equal snapshot afterwards shows that nothing was
    // made, including the copy target.
    const auto before = SnapshotTree(temp.path());

    CliRun run = Cli(args);

    EXPECT_EQ(run.status, 2);
    // The problem goes to standard error only; standard output stays empty.
    EXPECT_TRUE(run.lines.empty()) << ::testing::PrintToString(run.lines);
    EXPECT_EQ(run.err, "mactarnwick-cli: " + expand(GetParam().problem) + "\n");
    EXPECT_EQ(SnapshotTree(temp.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CliMissingPathTest,
    ::testing::Values(
        MissingPathCase{"VolumeNotThere", {"scan", "{missing}"}, "no folder \"{missing}\""},
        MissingPathCase{"VolumeIsAFile", {"sift-volume", "{file}"}, "no folder \"{file}\""},
        MissingPathCase{"SecondVolumeNotThere",
                        {"sift-volume", "{volume}", "{missing}"},
                        "no folder \"{missing}\""},
        MissingPathCase{"AddedFolderNotThere",
                        {"copy-project", "Spot30", "{target}", "--folder", "{missing}", "{volume}"},
                        "no folder \"{missing}\""},
        MissingPathCase{
            "BinNotThere", {"bin", "{missing}", "{volume}"}, "no bin file \"{missing}\""},
        MissingPathCase{"CopiedBinNotThere",
                        {"copy-bin", "{missing}", "{target}", "{volume}"},
                        "no bin file \"{missing}\""}),
    [](const auto& test) { return std::string(test.param.label); });

// Names that come to light only once the volumes are read, and copy targets, said before
// anything moves; a dry run says them the same.
INSTANTIATE_TEST_SUITE_P(
    ProjectsAndTargets, CliMissingPathTest,
    ::testing::Values(
        MissingPathCase{"ProjectNotListed",
                        {"sift-project", "Nope", "{volume}"},
                        "no project \"Nope\" in the Projects list"},
        MissingPathCase{"CopiedProjectNotListed",
                        {"copy-project", "Nope", "{target}", "{volume}"},
                        "no project \"Nope\" in the Projects list"},
        MissingPathCase{"ProjectIsSifted",
                        {"sift-project", "Spot30[Spot30_sifted]", "{volume}"},
                        "no project \"Spot30[Spot30_sifted]\" in the Projects list (it is a "
                        "sifted project)"},
        MissingPathCase{"SiftedProjectNotListed",
                        {"unsift-project", "Spot30", "{volume}"},
                        "no sifted project \"Spot30\" in the Sifted Projects list (it is not "
                        "sifted)"},
        // Operands are taken as they are, whatever they look like.
        MissingPathCase{"ProjectNamedLikeAnOption",
                        {"--dry-run", "sift-project", "--json", "{volume}"},
                        "no project \"--json\" in the Projects list"},
        MissingPathCase{"DryRunOfAProjectNotListed",
                        {"--dry-run", "unsift-project", "Nope", "{volume}"},
                        "no sifted project \"Nope\" in the Sifted Projects list"},
        MissingPathCase{"TargetIsAFile",
                        {"copy-project", "Spot30", "{file}", "{volume}"},
                        "the copy target \"{file}\" is not a folder"},
        MissingPathCase{"BinTargetIsAFile",
                        {"copy-bin", "{file}", "{file}", "{volume}"},
                        "the copy target \"{file}\" is not a folder"},
        MissingPathCase{"DryRunTargetIsAFile",
                        {"copy-project", "Spot30", "{file}", "{volume}", "--dry-run"},
                        "the copy target \"{file}\" is not a folder"},
        MissingPathCase{"TargetInAFolderNotThere",
                        {"copy-project", "Spot30", "{missing}/Copy", "{volume}"},
                        "the copy target \"{missing}/Copy\" cannot be made: there is no folder "
                        "\"{missing}\""},
        MissingPathCase{"TargetInAFile",
                        {"copy-bin", "{file}", "{file}/Copy", "{volume}"},
                        "the copy target \"{file}/Copy\" cannot be made: \"{file}\" is not a "
                        "folder"},
        MissingPathCase{"TargetNameTooLong",
                        {"copy-project", "Spot30", "{long}", "{volume}"},
                        "the copy target \"{long}\" cannot be made: File name too long"}),
    [](const auto& test) { return std::string(test.param.label); });

struct UsageCase {
    const char* label;
    std::vector<std::string> args;  // "{volume}" stands for the volume
    const char* problem;            // in the error text; empty: the usage alone
};

class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

// Only a volume folder is needed. Every case here fails on its arguments before any media is read.
TEST_P(CliUsageTest, BadUsageGivesStatusTwoAndTheUsage) {
    TempFolder temp;
    const std::string top = MakeVolume(temp.path(), "Media");
    std::vector<std::string> args = GetParam().args;
    for (auto& arg : args) {
        if (arg == "{volume}") arg = top;
    }

    CliRun run = Cli(args);

    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NE(run.err.find("usage: mactarnwick-cli"), std::string::npos) << run.err;
    // With an empty problem, find returns 0 rather than npos, so those cases check only that the
    // usage is printed. "needs 2 argument" also matches the plural wording.
    EXPECT_NE(run.err.find(GetParam().problem), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Usage, CliUsageTest,
    ::testing::Values(
        UsageCase{"NoArguments", {}, ""},
        UsageCase{"UnknownCommand", {"frobnicate", "{volume}"}, "unknown command"},
        UsageCase{"MissingName", {"sift-project"}, "needs 1 argument"},
        UsageCase{"MissingTarget", {"copy-bin", "x.avb"}, "needs 2 argument"},
        UsageCase{"NoFolders", {"scan"}, "no volume or folder"},
        UsageCase{"NoFoldersAfterOperands",
                  {"copy-project", "Spot30", "{volume}"},
                  "no volume or folder"},
        UsageCase{"FolderOptionWithoutFolder", {"scan", "--folder"}, "--folder"},
        UsageCase{"UnknownOption", {"scan", "--verbose", "{volume}"}, "unknown option"},
        UsageCase{"OptionsWithoutCommand", {"--json", "--dry-run"}, "no command"},
        UsageCase{"DryRunOfAScan", {"scan", "--dry-run", "{volume}"}, "--dry-run"},
        UsageCase{"DryRunOfABin", {"--dry-run", "bin", "x.avb", "{volume}"}, "--dry-run"},
        UsageCase{"NoVerifyOfASift", {"--no-verify", "sift-volume", "{volume}"}, "--no-verify"},
        UsageCase{"VerifyWithAVolume", {"verify", "{volume}", "{volume}"}, "no volumes"},
        UsageCase{"VerifyWithoutAFolder", {"verify"}, "needs 1 argument"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(CliHelpTest, VersionIsTheProjectVersion) {
    CliRun run = Cli({"--version"});
    EXPECT_EQ(run.status, 0);
    // MT_PROJECT_VERSION is a string literal joined to the expected text at compile time. The
    // version line goes to standard output with status 0.
    EXPECT_EQ(run.lines, std::vector<std::string>{"mactarnwick-cli " MT_PROJECT_VERSION});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(CliVersion(), MT_PROJECT_VERSION);
}

// What a script writer needs to know is in the help: the options, how names come in JSON,
// and every exit status.
TEST(CliHelpTest, HelpNamesTheOptionsAndEveryExitStatus) {
    CliRun run = Cli({"--help"});
    std::string help;
    // The lines are joined back with newlines, so a phrase split over two lines would not be
    // found.
    for (const auto& line : run.lines) help += line + "\n";
    for (const char* words : {"--dry-run", "--json", "surrogateescape", "\\udc80", "plan",
                              "Exit status: 0", "1 something", "2 bad usage", "a project that",
                              "copy target", "130", "SIGINT", "SIGTERM"}) {
        EXPECT_NE(help.find(words), std::string::npos) << words;
    }
    // The help fits a terminal of 80 columns.
    for (const auto& line : run.lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST(CliHelpTest, HelpGoesToStandardOutput) {
    CliRun run = Cli({"--help"});
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0].rfind("usage: mactarnwick-cli", 0), 0u);
    EXPECT_EQ(run.err, "");
}

#ifdef MT_CLI_PATH
// The built program prints what the in-process run prints and exits with its status.
TEST_F(CliTest, BuiltProgramBehavesTheSame) {
    const std::string out = temp.Path("out.txt");
    const std::string err = temp.Path("err.txt");
    // Runs the built program through the shell, with each path in single quotes, sending its
    // standard output and error to files. An exit by signal gives -1.
    auto shell = [&](const std::string& arguments) {
        const std::string command =
            std::string("'") + MT_CLI_PATH + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(shell("scan '" + volume.top + "'"), 0);
    CliRun inProcess = Cli({"scan", volume.top});
    // The built program's standard output must match the in-process run line for line.
    EXPECT_EQ(SplitLines(*ReadFileBytes(out)), inProcess.lines);
    EXPECT_EQ(*ReadFileBytes(err), "");

    // No arguments: status 2, the usage on standard error, nothing on standard output.
    EXPECT_EQ(shell(""), 2);
    EXPECT_EQ(*ReadFileBytes(out), "");
    EXPECT_NE(ReadFileBytes(err)->find("usage: mactarnwick-cli"), std::string::npos);

    EXPECT_EQ(shell("sift-project Nope '" + volume.top + "'"), 2);
    EXPECT_EQ(*ReadFileBytes(out), "");
    EXPECT_EQ(*ReadFileBytes(err), "mactarnwick-cli: no project \"Nope\" in the Projects list\n");
}

// What editors see of a volume through the built program: each file once, at the volume's
// true size; every project of a media folder without a database; sifted folders named after
// the projects, the same with and without a database.
class BuiltCliScanTest : public ::testing::Test {
protected:
    CliRun Built(const std::vector<std::string>& args) {
        ProgramRun run = RunProgram(MT_CLI_PATH, args);
        // Wraps the built program's output in a CliRun, so Kind and Cells work on it as on an
        // in-process run.
        return {run.status, TextLines(run.out), run.err};
    }
    // Four projects, one file of no project; with a database, one file it does not list.
    TestVolume Make(const std::string& name, bool withDatabase) {
        // N1.omf belongs to no project. Late.omf is written after the volume is built, so the
        // database does not list it, and without a database nothing is listed.
        TestVolume volume = BuildOmfiVolume(temp.path(), name,
                                            {{"S1.omf", "Spot30"},
                                             {"T1.omf", "Trailer"},
                                             {"S2.omf", "Spot30"},
                                             {"P1.omf", "Promo"},
                                             {"N1.omf", ""},
                                             {"R1.omf", "Radio"}},
                                            withDatabase);
        WriteMediaFile(volume.MediaPath("Late.omf"), "Promo", 500);
        return volume;
    }
    std::vector<std::string> MediaPaths(const TestVolume& volume) {
        std::vector<std::string> paths;
        for (const char* name :
             {"S1.omf", "T1.omf", "S2.omf", "P1.omf", "N1.omf", "R1.omf", "Late.omf"}) {
            paths.push_back(volume.MediaPath(name));
        }
        return paths;
    }
    TempFolder temp;
};

TEST_F(BuiltCliScanTest, ScanWithDatabaseListsEachFileOnceAtTheTrueSize) {
    TestVolume volume = Make("Media", true);
    // The second index beside the database is not media: it must not show as an eighth file.
    WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), "index");

    CliRun run = Built({"scan", volume.top});

    EXPECT_EQ(run.status, 0) << run.err;
    // "6 Files" counts what the database lists, while the size covers all seven files, Late.omf
    // included.
    EXPECT_EQ(Kind(run, "volume"),
              std::vector<std::string>{"Media - 6 Files " + SizeOf(MediaPaths(volume))});
    std::map<std::string, int> seen;
    for (const auto& line : Kind(run, "file")) ++seen[Cells(line)[2]];
    // Seven distinct names, each once: a file both listed in the database and found in the folder
    // appears one time only.
    EXPECT_EQ(seen.size(), 7u);
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
    // The file of no project gives a line with an empty name. Late.omf, unknown to the database,
    // is listed apart as "Promo[OMFI MediaFiles]", named after its folder, next to the database's
    // "Promo".
    EXPECT_EQ(
        Kind(run, "project"),
        (std::vector<std::string>{
            " - 1 Files " + SizeOf({volume.MediaPath("N1.omf")}),
            "Promo - 1 Files " + SizeOf({volume.MediaPath("P1.omf")}),
            "Promo[OMFI MediaFiles] - 1 Files " + SizeOf({volume.MediaPath("Late.omf")}),
            "Radio - 1 Files " + SizeOf({volume.MediaPath("R1.omf")}),
            "Spot30 - 2 Files " + SizeOf({volume.MediaPath("S1.omf"), volume.MediaPath("S2.omf")}),
            "Trailer - 1 Files " + SizeOf({volume.MediaPath("T1.omf")})}));
}

TEST_F(BuiltCliScanTest, ScanWithoutDatabaseListsEveryProject) {
    TestVolume volume = Make("Media", false);

    CliRun run = Built({"scan", volume.top});

    EXPECT_EQ(run.status, 0) << run.err;
    // Without a database the file count is 0, but the size is still that of everything in the
    // folder.
    EXPECT_EQ(Kind(run, "volume"),
              std::vector<std::string>{"Media - 0 Files " + SizeOf(MediaPaths(volume)) +
                                       " - no Media Database"});
    // With no database, every project is named after its folder, and Promo's two files (P1 and
    // Late) fall into one project.
    EXPECT_EQ(Kind(run, "project"),
              (std::vector<std::string>{
                  "[OMFI MediaFiles] - 1 Files " + SizeOf({volume.MediaPath("N1.omf")}),
                  "Promo[OMFI MediaFiles] - 2 Files " +
                      SizeOf({volume.MediaPath("P1.omf"), volume.MediaPath("Late.omf")}),
                  "Radio[OMFI MediaFiles] - 1 Files " + SizeOf({volume.MediaPath("R1.omf")}),
                  "Spot30[OMFI MediaFiles] - 2 Files " +
                      SizeOf({volume.MediaPath("S1.omf"), volume.MediaPath("S2.omf")}),
                  "Trailer[OMFI MediaFiles] - 1 Files " + SizeOf({volume.MediaPath("T1.omf")})}));
    EXPECT_EQ(Kind(run, "file").size(), 7u);
}

TEST_F(BuiltCliScanTest, SiftVolumeGivesTheSameFoldersWithAndWithoutDatabase) {
    // The file of no project goes to "_sifted". Late.omf joins P1 in Promo_sifted whether or not
    // the database listed it.
    const std::vector<std::string> expected = {"Promo_sifted/",
                                               "Promo_sifted/Late.omf",
                                               "Promo_sifted/P1.omf",
                                               "Radio_sifted/",
                                               "Radio_sifted/R1.omf",
                                               "Spot30_sifted/",
                                               "Spot30_sifted/S1.omf",
                                               "Spot30_sifted/S2.omf",
                                               "Trailer_sifted/",
                                               "Trailer_sifted/T1.omf",
                                               "_sifted/",
                                               "_sifted/N1.omf"};
    for (bool withDatabase : {true, false}) {
        SCOPED_TRACE(withDatabase ? "with database" : "without database");
        TestVolume volume = Make(withDatabase ? "With" : "Without", withDatabase);

        CliRun sift = Built({"sift-volume", volume.top});

        EXPECT_EQ(sift.status, 0) << ::testing::PrintToString(sift.lines);
        EXPECT_EQ(Kind(sift, "message"), std::vector<std::string>{});
        std::vector<std::string> tree = ListTree(volume.media);
        // The database file is left out, so the trees can compare equal with and without a
        // database.
        std::erase(tree, "msmFMID.pmr");
        EXPECT_EQ(tree, expected);

        // Scanned again, the sifted folders list their projects.
        CliRun scan = Built({"scan", volume.top});
        const auto sifted = Kind(scan, "sifted");
        // Five sifted projects, including the one with an empty name. Promo's holds both of its
        // files either way.
        ASSERT_EQ(sifted.size(), 5u) << ::testing::PrintToString(sifted);
        EXPECT_EQ(sifted[1].rfind("Promo[Promo_sifted] - 2 Files ", 0), 0u) << sifted[1];
    }
}
#endif

// Today's media through the command line: a volume whose media lie in "Avid MediaFiles/MXF/1"
// and "/2" beside "OMFI MediaFiles" is scanned, sifted, unsifted, copied and searched by a bin
// as one of "OMFI MediaFiles" alone is.
TEST(CliMxfTest, EveryCommandWorksOnMxfMediaFolders) {
    TempFolder temp;
    // Three media folders: the volume's own with one Spot30 file; MXF/1 with a little-endian
    // database, where Spot30 V1 is also given a "._" sidecar; and MXF/2 with no database.
    const TestVolume volume = BuildVolume(
        temp.path(), "Media",
        {{.files = {{"Spot30 old.omf", "Spot30", 900}}},
         {.path = "Avid MediaFiles/MXF/1",
          .files = {{"Spot30 V1.mxf", "Spot30", 3000, true}, {"Trailer V1.mxf", "Trailer", 2500}},
          .database = Database::LittleEndian,
          .firstMobId = 100,
          .format = FileFormat::Mxf},
         {.path = "Avid MediaFiles/MXF/2",
          .files = {{"Spot30 V2.mxf", "Spot30", 1500}},
          .database = Database::None,
          .firstMobId = 200,
          .format = FileFormat::Mxf}});
    const std::string mxf = volume.top + "/Avid MediaFiles/MXF";

    CliRun scan = Cli({"scan", volume.top});
    EXPECT_EQ(scan.status, 0);
    const std::vector<std::string> folders = Kind(scan, "volume");
    ASSERT_EQ(folders.size(), 3u);
    // folders[1] is MXF/1, named by the volume and path components joined with ':'.
    EXPECT_EQ(folders[1].rfind("Media:Avid MediaFiles:MXF:1 - 2 Files ", 0), 0u) << folders[1];
    // Spot30's total gathers its files from all three media folders: 1 + 1 + 1 = 3.
    EXPECT_EQ(Kind(scan, "project").front().rfind("Spot30 - 3 Files ", 0), 0u);

    CliRun sift = Cli({"sift-project", "Spot30", volume.top});
    EXPECT_EQ(sift.status, 0) << ::testing::PrintToString(sift.lines);
    // Each media folder gets its own Spot30_sifted folder, and the "._" sidecar moves with its
    // file.
    EXPECT_TRUE(PathExists(mxf + "/1/Spot30_sifted/Spot30 V1.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/1/Spot30_sifted/._Spot30 V1.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/2/Spot30_sifted/Spot30 V2.mxf"));
    EXPECT_TRUE(PathExists(volume.media + "/Spot30_sifted/Spot30 old.omf"));

    CliRun unsift = Cli({"unsift-project", "Spot30[Spot30_sifted]", volume.top});
    EXPECT_EQ(unsift.status, 0) << ::testing::PrintToString(unsift.lines);
    EXPECT_TRUE(PathExists(mxf + "/1/Spot30 V1.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/2/Spot30 V2.mxf"));

    const std::string target = temp.Path("Delivery");
    CliRun copy = Cli({"copy-project", "Spot30", target, volume.top});
    EXPECT_EQ(copy.status, 0) << ::testing::PrintToString(copy.lines);
    // A project copy gathers files from every media folder into the one target, the sidecar
    // included.
    EXPECT_EQ(ListCopies(target), (std::vector<std::string>{"._Spot30 V1.mxf", "Spot30 V1.mxf",
                                                            "Spot30 V2.mxf", "Spot30 old.omf"}));

    // A little-endian bin, as the editing system writes them here, using two of the MXF files.
    const std::string bin = temp.Path("Scene 12.avb");
    // The mob ids are written in little-endian byte order, with filler bytes between them.
    Bytes bytes = BinHeader(BinByteOrder::Little) + Payload(200, 2);
    for (const Bytes name : {"Spot30 V2.mxf", "Trailer V1.mxf"}) {
        bytes += Payload(30, 4) +
                 MobIdPair::FromDatabaseId(volume.MobIdOf(name), false)->InByteOrder(true);
    }
    WriteFileBytes(bin, bytes);
    CliRun listBin = Cli({"bin", bin, volume.top});
    EXPECT_EQ(listBin.status, 0);
    // The listing gives Trailer V1 before Spot30 V2, not the order in which their ids appear in
    // the bin.
    EXPECT_EQ(Kind(listBin, "file"), (std::vector<std::string>{"Trailer V1.mxf", "Spot30 V2.mxf"}));
    CliRun copyBin = Cli({"copy-bin", bin, temp.Path("Cut"), volume.top});
    EXPECT_EQ(copyBin.status, 0);
    EXPECT_EQ(ListCopies(temp.Path("Cut")),
              (std::vector<std::string>{"Spot30 V2.mxf", "Trailer V1.mxf"}));

    // A volume sift after all the moves still finds each file in its own media folder and sifts it
    // there.
    CliRun siftVolume = Cli({"sift-volume", volume.top});
    EXPECT_EQ(siftVolume.status, 0) << ::testing::PrintToString(siftVolume.lines);
    EXPECT_TRUE(PathExists(mxf + "/1/Trailer_sifted/Trailer V1.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/2/Spot30_sifted/Spot30 V2.mxf"));
}

}  // namespace
}  // namespace mt
