// mactarnwick-cli --json: every record one JSON object a line, with the paths, exact byte
// counts and ISO 8601 dates that scripts need, and names that come back as the bytes they are.

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "cli/json_lines.h"
#include "cli/json_record.h"
#include "fixtures/database_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "fixtures/volume_builder.h"

namespace mt {
namespace {

using namespace fixtures;
using namespace clitest;
namespace stdfs = std::filesystem;

// Each line of the output as an object; a line that is none fails the test.
std::vector<JsonObject> Objects(const CliRun& run) {
    // Every output line must parse as one JSON object. A line that does not is reported with its
    // text and skipped, so the lines after it are still checked. Each kept object is also checked
    // to carry a text "type", which OfType reads with at().
    std::vector<JsonObject> objects;
    for (const auto& line : run.lines) {
        auto object = ParseJsonLine(line);
        EXPECT_TRUE(object.has_value()) << "no JSON object: " << line;
        if (!object) continue;
        EXPECT_EQ((*object)["type"].kind, JsonValue::Kind::Text) << line;
        objects.push_back(*object);
    }
    return objects;
}

// Keeps the objects in the order the program printed them. The tests index the result (files[i]
// against names[i], listed[1]), so that order is part of what they check.
std::vector<JsonObject> OfType(const std::vector<JsonObject>& objects, const std::string& type) {
    std::vector<JsonObject> out;
    for (const auto& object : objects) {
        if (object.at("type").text == type) out.push_back(object);
    }
    return out;
}

// A missing field or one of another kind fails the test and names the field. A missing field gives
// an empty string, so the comparisons after it still run and fail on their own. A field of another
// kind still returns whatever its text member holds.
std::string Text(const JsonObject& object, const std::string& name) {
    auto found = object.find(name);
    EXPECT_TRUE(found != object.end() && found->second.kind == JsonValue::Kind::Text) << name;
    return found == object.end() ? std::string() : found->second.text;
}

// Works like Text: a field that is missing or not a number is reported, and a missing one gives 0.
uint64_t Number(const JsonObject& object, const std::string& name) {
    auto found = object.find(name);
    EXPECT_TRUE(found != object.end() && found->second.kind == JsonValue::Kind::Number) << name;
    return found == object.end() ? 0 : found->second.number;
}

// A missing field gives false as well as the failure, so a check like EXPECT_TRUE(Flag(...)) also
// fails.
bool Flag(const JsonObject& object, const std::string& name) {
    auto found = object.find(name);
    EXPECT_TRUE(found != object.end() && found->second.kind == JsonValue::Kind::Flag) << name;
    return found != object.end() && found->second.flag;
}

// Converts the file clock to the system clock so the date can go through IsoDateTime, the same
// formatting the output is compared with.
TimePoint ModifiedOf(const std::string& path) {
    return std::chrono::file_clock::to_sys(stdfs::last_write_time(path));
}

// Each 'd' in the pattern stands for any digit; every other character must match exactly. A text
// that has fractional seconds or a "+00:00" offset fails on its length before any character is
// looked at.
bool IsIsoDateTime(const std::string& text) {
    static const std::string pattern = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Casts to unsigned char first, because std::isdigit is undefined for the negative values
        // that bytes above 0x7F take in a plain char.
        if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                              : text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// Names a display text gets wrong: " - " inside a project, Mac Roman bytes, a quote, a
// backslash before a t.
class CliJsonTest : public ::testing::Test {
protected:
    // Each name holds something plain text output could garble: " - ", a byte above 0x7F, a quote,
    // a backslash. Sizes are later read from disk with Size() rather than taken from the numbers
    // given here.
    void SetUp() override {
        volume = BuildOmfiVolume(temp.path(), "Media",
                                 {{"Spot30 - take 1.omf", "Spot30 - A", 1000},
                                  {"caf\x8e.omf", "\x83tude", 2000},
                                  {"x\\ty.omf", "Q\"uote", 3000}});
        // Editing systems keep a second index beside the database.
        WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), "index");
        // Kept parallel to the specs above: names[i] and projects[i] describe the same file. The
        // scan test relies on the file records coming in this order.
        names = {"Spot30 - take 1.omf", "caf\x8e.omf", "x\\ty.omf"};
        projects = {"Spot30 - A", "\x83tude", "Q\"uote"};
        // A modification date that is not the time of the run.
        stdfs::last_write_time(volume.MediaPath(names[1]),
                               stdfs::file_time_type::clock::now() - std::chrono::hours(1000));
    }
    // Reads the size from disk each time, so the expected byte counts are exact whatever the
    // fixture adds to a file.
    uint64_t Size(const std::string& name) const {
        return stdfs::file_size(volume.MediaPath(name));
    }

    // Declared before volume, so it is constructed first and destroyed last.
    TempFolder temp;
    TestVolume volume;
    std::vector<std::string> names, projects;
};

TEST_F(CliJsonTest, ScanGivesPathsExactFiguresAndDates) {
    CliRun run = Cli({"--json", "scan", volume.top});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto objects = Objects(run);
    // One volume record, one per project and one per file: 1 + 3 + 3 = 7. The extra index file
    // beside the database adds no record.
    EXPECT_EQ(objects.size(), 1u + 3u + 3u);

    const auto volumes = OfType(objects, "volume");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(Text(volumes[0], "name"), "Media");
    // "path" is the media folder and "volumePath" is the volume's top folder, so a script gets
    // both without parsing a name.
    EXPECT_EQ(Text(volumes[0], "path"), volume.media);
    EXPECT_EQ(Text(volumes[0], "volumePath"), volume.top);
    EXPECT_EQ(Text(volumes[0], "kind"), "OMFI");
    EXPECT_EQ(Number(volumes[0], "records"), 3u);
    EXPECT_EQ(Number(volumes[0], "files"), 3u);
    // The exact byte sum, not the rounded size text that the plain output prints.
    EXPECT_EQ(Number(volumes[0], "bytes"), Size(names[0]) + Size(names[1]) + Size(names[2]));
    // Empty while the database matches the folder. A folder without a database says so here, as
    // the MXF test shows.
    EXPECT_EQ(Text(volumes[0], "state"), "");

    // Keyed by the name as parsed, so project order does not matter. A name that came back decoded
    // or wrongly escaped misses its key and fails the comparison.
    std::map<std::string, std::pair<uint64_t, uint64_t>> listed;
    for (const auto& project : OfType(objects, "project")) {
        listed[Text(project, "name")] = {Number(project, "files"), Number(project, "bytes")};
    }
    EXPECT_EQ(listed, (std::map<std::string, std::pair<uint64_t, uint64_t>>{
                          {projects[0], {1, Size(names[0])}},
                          {projects[1], {1, Size(names[1])}},
                          {projects[2], {1, Size(names[2])}}}));
    // Nothing has been sifted yet, so no "sifted" records appear.
    EXPECT_TRUE(OfType(objects, "sifted").empty());

    const auto files = OfType(objects, "file");
    ASSERT_EQ(files.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const JsonObject& file = files[i];
        EXPECT_EQ(Text(file, "volume"), "Media");
        EXPECT_EQ(Text(file, "mediaFolder"), volume.media);
        EXPECT_EQ(Text(file, "path"), volume.MediaPath(names[i]));
        EXPECT_EQ(Text(file, "name"), names[i]);
        EXPECT_EQ(Text(file, "project"), projects[i]);
        EXPECT_EQ(Number(file, "bytes"), Size(names[i]));
        // Only the shape of "created" is checked, since the test cannot set a creation date.
        // "modified" was set in SetUp and is compared exactly.
        EXPECT_TRUE(IsIsoDateTime(Text(file, "created"))) << Text(file, "created");
        EXPECT_EQ(Text(file, "modified"), IsoDateTime(ModifiedOf(volume.MediaPath(names[i]))));
        EXPECT_EQ(Text(file, "idx"), "D");
        EXPECT_TRUE(Flag(file, "exists"));
        // Only the kind of "on" is checked, not its value.
        EXPECT_EQ(file.at("on").kind, JsonValue::Kind::Flag);
    }
}

// A name read from the JSON output, passed back as it came, names the same project.
TEST_F(CliJsonTest, NamesPassedBackNameTheSameThings) {
    // "--json" comes after the command here and last in the sift runs below: options are accepted
    // on either side of the command and its operands.
    const auto objects = Objects(Cli({"scan", "--json", volume.top}));
    std::vector<std::string> listed;
    for (const auto& project : OfType(objects, "project")) listed.push_back(Text(project, "name"));
    ASSERT_EQ(listed.size(), 3u);

    // Each name goes back exactly as parsed. If the JSON output had changed a byte, sift-project
    // would not find the project and would end with status 2.
    for (const std::string& name : listed) {
        CliRun sift = Cli({"sift-project", name, volume.top, "--json"});
        EXPECT_EQ(sift.status, 0) << name << sift.err;
    }

    for (size_t i = 0; i < names.size(); ++i) {
        // The sifted folder is the project name plus "_sifted", beside the files. For example,
        // projects[2] and names[2] give "Q\"uote_sifted/x\\ty.omf".
        EXPECT_TRUE(PathExists(volume.MediaPath(projects[i] + "_sifted/" + names[i]))) << names[i];
    }
    const auto sifted = OfType(Objects(Cli({"--json", "scan", volume.top})), "sifted");
    ASSERT_EQ(sifted.size(), 3u);
    std::set<std::string> siftedNames;
    for (const auto& project : sifted) siftedNames.insert(Text(project, "name"));
    // A sifted project is named "project[project_sifted]". The same text is then passed to
    // unsift-project, which brings names[1] back into the media folder.
    EXPECT_EQ(siftedNames.count("\x83tude[\x83tude_sifted]"), 1u);
    CliRun unsift = Cli({"--json", "unsift-project", "\x83tude[\x83tude_sifted]", volume.top});
    EXPECT_EQ(unsift.status, 0) << unsift.err;
    EXPECT_TRUE(PathExists(volume.MediaPath(names[1])));
}

// Every command's output, failures and all, is JSON lines: log lines as the worker made
// them, messages as the command line words them, bins and the files they use.
TEST_F(CliJsonTest, EveryCommandPrintsJsonLines) {
    const std::string bin = temp.Path("Scene 12.avb");
    // The bin uses only names[1] and names[2], so names[0] must appear in neither the listing nor
    // the copy.
    WriteBinUsing(bin, volume, {names[1], names[2]});
    const std::string cut = temp.Path("Cut");

    CliRun list = Cli({"--json", "bin", bin, volume.top});
    CliRun copy = Cli({"--json", "copy-bin", bin, cut, volume.top});
    // The same copy run a second time finds both files already in the target. That failure is what
    // the checks on "again" look at.
    CliRun again = Cli({"--json", "copy-bin", bin, cut, volume.top});

    EXPECT_EQ(list.status, 0);
    const auto listed = Objects(list);
    // A "bin" record first, then one "file" record for each file the bin uses, in the order they
    // were given to WriteBinUsing.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(Text(listed[0], "type"), "bin");
    EXPECT_EQ(Text(listed[0], "name"), "Scene 12.avb");
    EXPECT_EQ(Text(listed[0], "path"), bin);
    EXPECT_EQ(Number(listed[0], "files"), 2u);
    EXPECT_EQ(Number(listed[0], "bytes"), Size(names[1]) + Size(names[2]));
    EXPECT_EQ(Text(listed[0], "state"), "");
    EXPECT_EQ(Text(listed[1], "path"), volume.MediaPath(names[1]));
    EXPECT_EQ(Text(listed[1], "mediaFolder"), volume.media);
    EXPECT_EQ(Text(listed[2], "path"), volume.MediaPath(names[2]));

    EXPECT_EQ(copy.status, 0);
    const auto copied = Objects(copy);
    // Header, two "Copied" lines, end line. copied[1] is the first copied file, with its exact
    // byte count, worded as in the plain output.
    ASSERT_EQ(copied.size(), 4u);
    for (const auto& object : copied) EXPECT_EQ(Text(object, "type"), "log");
    EXPECT_EQ(Text(copied[1], "line"), "Copied " + volume.MediaPath(names[1]) + " to " + cut + "/" +
                                           names[1] + ", " + std::to_string(Size(names[1])) +
                                           " bytes");

    // Failures during the operation end with 1. Bad usage and missing paths end with 2 (see
    // cli_test.cpp).
    EXPECT_EQ(again.status, 1);
    const auto messages = OfType(Objects(again), "message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Text(messages[0], "text"), "There were some errors. See the log lines above.");
    // The message is the last object the run prints.
    EXPECT_EQ(Text(Objects(again).back(), "type"), "message");
}

// Each media folder of a volume is a record of its own, of its kind.
TEST(CliJsonMxfTest, MediaFoldersSayTheirKind) {
    TempFolder temp;
    // Two media folders: the default one, which has a database, and an MXF folder built with
    // Database::None.
    const TestVolume volume = BuildVolume(temp.path(), "Media",
                                          {{.files = {{"old.omf", "Spot30", 900}}},
                                           {.path = "Avid MediaFiles/MXF/1",
                                            .files = {{"Spot30 V1.mxf", "Spot30", 3000}},
                                            .database = Database::None,
                                            .firstMobId = 100,
                                            .format = FileFormat::Mxf}});

    CliRun run = Cli({"--json", "scan", volume.top});

    const auto volumes = OfType(Objects(run), "volume");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(Text(volumes[0], "kind"), "OMFI");
    EXPECT_EQ(Text(volumes[1], "kind"), "MXF");
    // A media folder other than the volume's own is named by the volume name and its path
    // components joined with ':'.
    EXPECT_EQ(Text(volumes[1], "name"), "Media:Avid MediaFiles:MXF:1");
    EXPECT_EQ(Text(volumes[1], "path"), volume.top + "/Avid MediaFiles/MXF/1");
    // With no database in that folder, "state" says so.
    EXPECT_EQ(Text(volumes[1], "state"), "no Media Database");
    const auto files = OfType(Objects(run), "file");
    ASSERT_EQ(files.size(), 2u);
    // files[1] is the MXF file: file records follow the order of the volume records.
    EXPECT_EQ(Text(files[1], "mediaFolder"), volume.top + "/Avid MediaFiles/MXF/1");
    EXPECT_EQ(Text(files[1], "project"), "Spot30");
}

}  // namespace
}  // namespace mt
