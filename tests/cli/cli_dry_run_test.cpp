// mactarnwick-cli --dry-run: each command that moves or copies prints its question and every
// file it would move or copy (source, target, bytes), tab-separated or as JSON, and nothing
// on disk changes, not even the copy target.

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "cli/json_lines.h"
#include "fixtures/database_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "session/command_plan.h"

namespace mt {
namespace {

using namespace fixtures;
using namespace clitest;

struct Planned {
    std::string source, target;
    uint64_t bytes;
    bool operator==(const Planned&) const = default;
};

// gtest finds this by argument-dependent lookup, so a failing plan comparison shows each entry as
// "source -> target (bytes)" rather than raw bytes.
void PrintTo(const Planned& p, std::ostream* os) {
    *os << p.source << " -> " << p.target << " (" << p.bytes << ")";
}

// What a dry run printed: the question and the files, read from either form of output.
struct DryRun {
    std::string question;
    std::string command;  // JSON only
    uint64_t files = 0, bytes = 0;
    std::vector<Planned> plan;
};

// Reads the tab-separated form: each line's first cell says what it is. A "question" line must
// have two cells and a "plan" line four, the last being the byte count. Any other first cell fails
// the test, but reading goes on so every stray line is reported.
DryRun ReadPlain(const CliRun& run) {
    DryRun dry;
    for (const auto& line : run.lines) {
        const auto cells = Cells(line);
        if (cells[0] == "question") {
            EXPECT_EQ(cells.size(), 2u) << line;
            dry.question = cells.at(1);
        } else if (cells[0] == "plan") {
            EXPECT_EQ(cells.size(), 4u) << line;
            dry.plan.push_back({cells.at(1), cells.at(2), std::stoull(cells.at(3))});
        } else {
            ADD_FAILURE() << "a dry run printed " << line;
        }
    }
    return dry;
}

// Reads the JSON form, one object per line, keyed by "type". Only the question object carries the
// command name and the file and byte totals, which is why those fields stay zero or empty after
// ReadPlain. A line that does not parse is reported and skipped.
DryRun ReadJson(const CliRun& run) {
    DryRun dry;
    for (const auto& line : run.lines) {
        auto object = ParseJsonLine(line);
        if (!object) {
            ADD_FAILURE() << "no JSON object: " << line;
            continue;
        }
        const std::string type = (*object)["type"].text;
        if (type == "question") {
            dry.question = (*object)["text"].text;
            dry.command = (*object)["command"].text;
            dry.files = (*object)["files"].number;
            dry.bytes = (*object)["bytes"].number;
        } else if (type == "plan") {
            dry.plan.push_back(
                {(*object)["source"].text, (*object)["target"].text, (*object)["bytes"].number});
        } else {
            ADD_FAILURE() << "a dry run printed " << line;
        }
    }
    return dry;
}

struct DryRunCase {
    const char* label;
    // "{top}" the volume, "{bin}" the bin, "{target}" a copy target that is not there.
    std::vector<std::string> args;
    const char* command;
    // The question, "{files:a,b}" standing for FilesAndBytes of those files, "{target}" and
    // "{media}" for their paths.
    std::string question;
    // Source and target of each file, relative to the media folder ("@" the copy target).
    std::vector<std::pair<std::string, std::string>> files;
};

void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.label; }

// A volume with Spot30 (two files), Trailer (one) and one file of Spot30 sifted already, and a
// bin using a Spot30 file and the Trailer file.
class CliDryRunTest : public ::testing::TestWithParam<std::tuple<DryRunCase, bool>> {
protected:
    void SetUp() override {
        // This file already sits in Spot30_sifted, so the sift cases leave it out of their plans
        // and only UnsiftProject moves it, back to the media folder.
        MediaFileSpec sifted{"Spot30-00.omf", "Spot30", 321};
        sifted.folder = "Spot30_sifted";
        sifted.listed = false;
        volume = BuildOmfiVolume(temp.path(), "Media",
                                 {{"Spot30-01.omf", "Spot30", 1000},
                                  {"Spot30-02.omf", "Spot30", 2000},
                                  {"Trailer-01.omf", "Trailer", 3000},
                                  sifted});
        bin = temp.Path("Scene 12.avb");
        WriteBinUsing(bin, volume, {"Spot30-01.omf", "Trailer-01.omf"});
    }

    // Placeholders are replaced in the map's key order, and each one is searched again from the
    // start until none is left, so every occurrence is replaced, not just the first.
    std::string Expand(std::string text) const {
        const std::map<std::string, std::string> places = {
            {"{top}", volume.top}, {"{bin}", bin}, {"{target}", target}, {"{media}", volume.media}};
        for (const auto& [name, path] : places) {
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, name.size(), path);
        }
        return text;
    }
    // Sizes are read from the source paths before the command runs; a dry run must leave them
    // where they are.
    uint64_t Bytes(const std::string& relative) const {
        return std::filesystem::file_size(volume.MediaPath(relative));
    }
    std::string Path(const std::string& relative) const {
        // An "@" prefix means the copy target, so "@/Trailer-01.omf" becomes target +
        // "/Trailer-01.omf"; anything else is relative to the media folder.
        return relative[0] == '@' ? target + relative.substr(1) : volume.MediaPath(relative);
    }

    TempFolder temp;
    TestVolume volume;
    std::string bin;
    // This relies on temp being declared first, since members are constructed in declaration order
    // and temp must exist before its Path is taken.
    std::string target = temp.Path("Delivery");
};

TEST_P(CliDryRunTest, PrintsEveryFileAndChangesNothing) {
    // Each test gets one command case and whether to ask for JSON; "--json" goes before the
    // command and "--dry-run" at the end.
    const auto& [c, json] = GetParam();
    std::vector<std::string> args;
    if (json) args.push_back("--json");
    for (const auto& arg : c.args) args.push_back(Expand(arg));
    args.push_back("--dry-run");
    std::vector<Planned> expected;
    uint64_t total = 0;
    for (const auto& [from, to] : c.files) {
        expected.push_back({Path(from), Path(to), Bytes(from)});
        total += Bytes(from);
    }
    // Every case's question holds "{files}" once; its 7 characters are replaced by the count and
    // total size, for example 2 files totalling 3000 bytes for SiftProject.
    const std::string question =
        Expand(std::string(c.question)
                   .replace(c.question.find("{files}"), 7, FilesAndBytes(c.files.size(), total)));
    // The snapshot is taken before the run and compared afterwards, so any file created, moved or
    // resized under the temp folder fails the test.
    const auto before = SnapshotTree(temp.path());

    CliRun run = Cli(args);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const DryRun dry = json ? ReadJson(run) : ReadPlain(run);
    EXPECT_EQ(dry.question, question);
    EXPECT_EQ(dry.plan, expected);
    if (json) {
        EXPECT_EQ(dry.command, c.command);
        EXPECT_EQ(dry.files, c.files.size());
        EXPECT_EQ(dry.bytes, total);
    }
    // The question comes first, then the files.
    ASSERT_FALSE(run.lines.empty());
    // In plain output "question" is the first cell, in JSON it is the type value; either way it
    // must be on the first line.
    EXPECT_NE(run.lines[0].find("question"), std::string::npos);
    EXPECT_EQ(SnapshotTree(temp.path()), before);
    // Checked on its own so that a dry copy creating the Delivery folder gives a direct failure.
    EXPECT_FALSE(PathExists(target));
}

// Combine runs each of the five commands in both output forms, ten tests in all.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliDryRunTest,
    ::testing::Combine(
        ::testing::Values(
            DryRunCase{"SiftProject",
                       {"sift-project", "Spot30", "{top}"},
                       "Sift Project",
                       "Sift {files} of Spot30 into Spot30_sifted on 1 volume?",
                       {{"Spot30-01.omf", "Spot30_sifted/Spot30-01.omf"},
                        {"Spot30-02.omf", "Spot30_sifted/Spot30-02.omf"}}},
            DryRunCase{"SiftVolume",
                       {"sift-volume", "{top}"},
                       "Sift Volumes",
                       "Sift {files} into a folder for each project in 1 media folder?",
                       {{"Spot30-01.omf", "Spot30_sifted/Spot30-01.omf"},
                        {"Spot30-02.omf", "Spot30_sifted/Spot30-02.omf"},
                        {"Trailer-01.omf", "Trailer_sifted/Trailer-01.omf"}}},
            DryRunCase{"UnsiftProject",
                       {"unsift-project", "Spot30[Spot30_sifted]", "{top}"},
                       "Unsift Project",
                       "Unsift {files} of Spot30[Spot30_sifted] back into their media folders "
                       "on 1 volume?",
                       {{"Spot30_sifted/Spot30-00.omf", "Spot30-00.omf"}}},
            DryRunCase{"CopyProject",
                       {"copy-project", "trailer", "{target}", "{top}"},
                       "Copy Project",
                       "Copy {files} of Trailer to {target}?",
                       {{"Trailer-01.omf", "@/Trailer-01.omf"}}},
            DryRunCase{
                "CopyBin",
                {"copy-bin", "{bin}", "{target}", "{top}"},
                "Copy Bin",
                "Copy {files} that Scene 12.avb uses to {target}?",
                {{"Spot30-01.omf", "@/Spot30-01.omf"}, {"Trailer-01.omf", "@/Trailer-01.omf"}}}),
        ::testing::Bool()),
    [](const auto& test) {
        // Names read like "CopyBinJson" or "SiftProjectPlain".
        return std::string(std::get<0>(test.param).label) +
               (std::get<1>(test.param) ? "Json" : "Plain");
    });

// A dry run changes nothing: the same command run for real afterwards does what it printed.
TEST(CliDryRunThenRealTest, TheRealRunMovesWhatTheDryRunPrinted) {
    // Names here hold a tab and a backslash, and project R's file must stay out of the plan.
    TempFolder temp;
    const TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media", {{"a\tb.omf", "P\\Q"}, {"c.omf", "P\\Q"}, {"d.omf", "R"}});

    // The dry run comes first; if it had moved anything, the real run would find nothing left to
    // move and the checks below would fail.
    CliRun dry = Cli({"sift-project", "P\\Q", volume.top, "--dry-run"});
    CliRun real = Cli({"sift-project", "P\\Q", volume.top});

    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(real.status, 0);
    // Names with a tab and a backslash print escaped, so the fields split where they should.
    const std::string sifted = volume.MediaPath("P\\\\Q_sifted/");
    // Sizes are read after the real run, from the files at their new sifted paths, which must
    // match what the dry run reported.
    EXPECT_EQ(Kind(dry, "plan"), (std::vector<std::string>{
                                     volume.MediaPath("a\\tb.omf") + "\t" + sifted + "a\\tb.omf\t" +
                                         std::to_string(std::filesystem::file_size(
                                             volume.MediaPath("P\\Q_sifted/a\tb.omf"))),
                                     volume.MediaPath("c.omf") + "\t" + sifted + "c.omf\t" +
                                         std::to_string(std::filesystem::file_size(
                                             volume.MediaPath("P\\Q_sifted/c.omf")))}));
    std::vector<std::string> moved;
    for (const auto& line : Kind(real, "log")) {
        // rfind at position 0 only tests for the prefix; other log lines are ignored.
        if (line.rfind("Moved ", 0) == 0) moved.push_back(line);
    }
    ASSERT_EQ(moved.size(), 2u);
    const auto plan = Kind(dry, "plan");
    // Plan and log must list the files in the same order, and the log is expected to use the same
    // escaped names as the plan cells.
    for (size_t i = 0; i < 2; ++i) {
        const auto cells = Cells(plan[i]);
        EXPECT_EQ(moved[i], "Moved " + cells[0] + " to " + cells[1] + ", " + cells[2] + " bytes");
    }
}

}  // namespace
}  // namespace mt
