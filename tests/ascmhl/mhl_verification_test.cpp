// Checking a folder against its history: the file server's second generation made again from
// its first and the files, byte for byte; files changed, missing, new, unreadable and their
// record; which hash is the reference; what the listing leaves out.

#include "ascmhl/mhl_verification.h"

#include <cerrno>
#include <chrono>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ascmhl/ignore_patterns.h"
#include "ascmhl/mhl_history.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "mhl_examples.h"

namespace mt {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds the hours, minutes and seconds to the start of the UTC calendar day, then casts to
// TimePoint's duration; for example, Utc(2024, 5, 1, 10, 0, 0) is midnight of 1 May 2024 plus ten
// hours.
TimePoint Utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return time_point_cast<TimePoint::duration>(
        sys_days(year_month_day{year(y), month(mo), day(d)}) + hours(h) + minutes(mi) + seconds(s));
}

// Only the date, host and tool are set and the other creator fields keep their defaults, so two
// runs with the same date give the same creator record.
MhlCreatorInfo Creator(TimePoint when) {
    MhlCreatorInfo creator;
    creator.creationDate = when;
    creator.hostName = "bay";
    creator.toolName = "MacTarnwick";
    return creator;
}

// Every check in this file records the default ignore patterns, and the first test below expects
// the generation to carry them unchanged.
VerifyOptions Options(TimePoint when) {
    VerifyOptions options;
    options.creator = Creator(when);
    options.ignorePatterns = DefaultIgnorePatterns();
    return options;
}

// Turns a loaded history into the (sequence number, generation) pairs that LatestRecordedFiles
// takes, skipping generation files whose generation optional is empty; the pointers point into the
// history, which must outlive the vector.
std::vector<std::pair<int, const MhlGeneration*>> Generations(const MhlHistory& history) {
    std::vector<std::pair<int, const MhlGeneration*>> generations;
    for (const MhlGenerationFile& file : history.Generations()) {
        if (file.generation) generations.emplace_back(file.sequenceNumber, &*file.generation);
    }
    return generations;
}

// Keeps report order, so ElementsAre checks both the verdicts and the order in which VerifyFolder
// reports the files.
std::vector<std::pair<std::string, FileVerdict>> Verdicts(const VerificationReport& report) {
    std::vector<std::pair<std::string, FileVerdict>> verdicts;
    for (const FileCheck& check : report.files) verdicts.emplace_back(check.path, check.verdict);
    return verdicts;
}

// Exact path match by linear search; nullptr when the generation has no entry, which the tests use
// to show that missing and unreadable files are left out of the generation.
const MhlFileEntry* Entry(const MhlGeneration& generation, const std::string& path) {
    for (const MhlFileEntry& entry : generation.files) {
        if (entry.path == path) return &entry;
    }
    return nullptr;
}

// Loads the second example root, rebuilds its generation 2 from generation 1 and the files alone,
// and compares the written XML with the file on disk byte for byte; creator and dates are taken
// from the recorded generation, so only the verification itself can make the two differ.
TEST(MhlVerificationExamplesTest, TheFileServersSecondGenerationIsMadeAgainByteForByte) {
    MT_REQUIRE_REALDATA();
    const std::string root = MhlExamplePath(MhlExampleRoots()[1]);
    MhlHistory history(RealFileSystem(), root);
    std::string error;
    ASSERT_TRUE(history.Load(error)) << error;
    // Exactly two generations: one to verify against and the one to reproduce.
    ASSERT_EQ(history.Generations().size(), 2u);
    const MhlGeneration& secondOnDisk = *history.Generations()[1].generation;
    // The check that made generation 2 knew generation 1 alone.
    const auto recorded = LatestRecordedFiles({{1, &*history.Generations()[0].generation}});
    // Listed with the same default patterns that Options records in the generation.
    FolderListing listing = ListFolderForHistory(RealFileSystem(), root, DefaultIgnorePatterns());
    // The seam gives no modification dates; these are the ones the example recorded.
    for (DiskEntry& entry : listing.files) {
        entry.creationDate.reset();
        entry.lastModificationDate = Utc(2020, 1, 15, 13, 0, 0);
    }
    // Folder entries need the same fixed dates as the files.
    for (DiskEntry& entry : listing.folders) {
        entry.creationDate.reset();
        entry.lastModificationDate = Utc(2020, 1, 15, 13, 0, 0);
    }
    // Options also sets the ignore patterns; the creator it sets is then replaced whole, so that
    // every recorded creator field is copied and not just the date.
    VerifyOptions options = Options(secondOnDisk.creator.creationDate);
    options.creator = secondOnDisk.creator;

    const VerificationReport report =
        VerifyFolder(recorded, listing, HashingOn(RealFileSystem()), options);

    EXPECT_TRUE(report.AllMatch());
    // The example's three files all match their generation 1 hashes.
    EXPECT_EQ(report.Count(FileVerdict::Matches), 3u);
    auto bytes = ReadFileBytes(root + "/ascmhl/" + history.Generations()[1].fileName);
    ASSERT_TRUE(bytes);
    // The XML writer's output for the rebuilt generation must equal the stored file exactly,
    // declaration and whitespace included.
    EXPECT_EQ(WriteGenerationXml(report.generation), *bytes);
}

// A folder of files in a fresh temp folder, with a first generation of everything in it.
class MhlVerificationTest : public ::testing::Test {
protected:
    // Builds nested folders, one empty folder, three content files, a .DS_Store and an ascmhl
    // folder holding a fake generation file; the tests expect only the three content files to be
    // listed, so the last two show what the listing leaves out.
    MhlVerificationTest() {
        MakeFolder(root + "/Clips/Day 1");
        MakeFolder(root + "/Empty");
        WriteFileBytes(root + "/Clips/Day 1/a.mov", "aaaa");
        WriteFileBytes(root + "/Clips/b.mov", "bbbb");
        WriteFileBytes(root + "/Sidecar.txt", "notes");
        WriteFileBytes(root + "/.DS_Store", "finder");
        MakeFolder(root + "/ascmhl");
        WriteFileBytes(root + "/ascmhl/0001_x.mhl", "not hashed");
    }

    // Lists the folder anew on every call, so files written between calls are seen; every hash
    // date in the result equals when.
    VerificationReport Check(const std::map<std::string, RecordedFile>& recorded,
                             const FileHashing& hashing, TimePoint when) {
        return VerifyFolder(recorded,
                            ListFolderForHistory(RealFileSystem(), root, DefaultIgnorePatterns()),
                            hashing, Options(when));
    }

    // Verifies against an empty record at kFirst, keeps that generation in first for later
    // root-hash comparisons, and returns it as the generation 1 record; call it before changing
    // any file.
    std::map<std::string, RecordedFile> FirstRecord() {
        first = Check({}, HashingOn(RealFileSystem()), kFirst).generation;
        return LatestRecordedFiles({{1, &first}});
    }

    // Declared before root, so the folder exists when root is initialised from temp.Path.
    TempFolder temp;
    const std::string root = temp.Path("Card");
    // The two dates are a day apart, so a hash date shows which check wrote it.
    const TimePoint kFirst = Utc(2024, 5, 1, 10, 0, 0);
    const TimePoint kLater = Utc(2024, 5, 2, 10, 0, 0);
    MhlGeneration first;
};

// With nothing recorded, every listed file is New, and its one hash is an xxh64 with the action
// Original, dated at the check.
TEST_F(MhlVerificationTest, AFolderWithoutHistoryIsAllNewAndRecordedAsOriginal) {
    const VerificationReport report = Check({}, HashingOn(RealFileSystem()), kFirst);

    // Sorted by bytes: "Clips/Day 1" comes before "Clips/b.mov" because 'D' (0x44) is below 'b'
    // (0x62); .DS_Store and the ascmhl folder are absent.
    EXPECT_THAT(Verdicts(report), ElementsAre(std::pair("Clips/Day 1/a.mov", FileVerdict::New),
                                              std::pair("Clips/b.mov", FileVerdict::New),
                                              std::pair("Sidecar.txt", FileVerdict::New)));
    ASSERT_EQ(report.generation.files.size(), 3u);
    const MhlFileEntry& a = report.generation.files[0];
    EXPECT_EQ(a.size, 4u);
    ASSERT_EQ(a.hashes.size(), 1u);
    EXPECT_EQ(a.hashes[0].algorithm, HashAlgorithm::Xxh64);
    EXPECT_EQ(a.hashes[0].value, HexOf(ContentHasher::Of(HashAlgorithm::Xxh64, "aaaa")));
    EXPECT_EQ(a.hashes[0].action, HashAction::Original);
    EXPECT_EQ(a.hashes[0].hashDate, kFirst);
    std::vector<std::string> folders;
    for (const auto& d : report.generation.directories) folders.push_back(d.path);
    // Children come before their parent ("Clips/Day 1" before "Clips"), and "Empty" gets an entry
    // although it holds no file; the root has no directory entry and is covered by rootHashes.
    EXPECT_THAT(folders, ElementsAre("Clips/Day 1", "Clips", "Empty"));
    EXPECT_EQ(report.generation.rootHashes.size(), 1u);
    EXPECT_EQ(report.generation.ignorePatterns, DefaultIgnorePatterns());
}

// Verifying unchanged files marks each hash Verified with the new date, and the root content and
// structure hashes come out the same as on the first check although every date differs.
TEST_F(MhlVerificationTest, AnUntouchedFolderVerifiesWithTheSameFolderHashes) {
    const auto recorded = FirstRecord();
    const VerificationReport report = Check(recorded, HashingOn(RealFileSystem()), kLater);

    EXPECT_TRUE(report.AllMatch());
    EXPECT_EQ(report.Count(FileVerdict::Matches), 3u);
    for (const MhlFileEntry& entry : report.generation.files) {
        ASSERT_EQ(entry.hashes.size(), 1u) << entry.path;
        EXPECT_EQ(entry.hashes[0].action, HashAction::Verified);
        EXPECT_EQ(entry.hashes[0].hashDate, kLater);
    }
    ASSERT_EQ(report.generation.rootHashes.size(), 1u);
    EXPECT_EQ(report.generation.rootHashes[0].content, first.rootHashes[0].content);
    EXPECT_EQ(report.generation.rootHashes[0].structure, first.rootHashes[0].structure);
}

TEST_F(MhlVerificationTest, ChangedMissingAndNewFilesAreToldAndRecorded) {
    const auto recorded = FirstRecord();
    // "BBBB" has the same length as "bbbb", so only the hash, not the size, can tell the change.
    WriteFileBytes(root + "/Clips/b.mov", "BBBB");
    std::filesystem::remove(root + "/Sidecar.txt");
    WriteFileBytes(root + "/Clips/c.mov", "cccc");

    const VerificationReport report = Check(recorded, HashingOn(RealFileSystem()), kLater);

    // Missing files are merged into the same path order as the ones found on disk.
    EXPECT_THAT(Verdicts(report), ElementsAre(std::pair("Clips/Day 1/a.mov", FileVerdict::Matches),
                                              std::pair("Clips/b.mov", FileVerdict::Changed),
                                              std::pair("Clips/c.mov", FileVerdict::New),
                                              std::pair("Sidecar.txt", FileVerdict::Missing)));
    EXPECT_FALSE(report.AllMatch());
    const MhlFileEntry* changed = Entry(report.generation, "Clips/b.mov");
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->hashes.size(), 1u);
    // A mismatch is recorded with the action Failed.
    EXPECT_EQ(changed->hashes[0].action, HashAction::Failed);
    // The value found, not the one recorded: the generation tells what the disk holds now.
    EXPECT_EQ(changed->hashes[0].value, HexOf(ContentHasher::Of(HashAlgorithm::Xxh64, "BBBB")));
    EXPECT_EQ(Entry(report.generation, "Clips/c.mov")->hashes.at(0).action, HashAction::Original);
    // A missing file gets a verdict but no entry in the new generation.
    EXPECT_FALSE(Entry(report.generation, "Sidecar.txt"));
    // Sidecar.txt sorts last, so its check is at the back, and it carries the generation 1
    // reference value.
    const FileCheck& missing = report.files.back();
    EXPECT_EQ(missing.recorded.at(0).value,
              HexOf(ContentHasher::Of(HashAlgorithm::Xxh64, "notes")));
    // b.mov's new bytes and the added c.mov change the root content hash.
    EXPECT_NE(report.generation.rootHashes.at(0).content, first.rootHashes.at(0).content);
}

TEST_F(MhlVerificationTest, AnUnreadableFileLeavesItsFoldersWithoutHashes) {
    const auto recorded = FirstRecord();
    const FileHashing real = HashingOn(RealFileSystem());
    // Wraps the real hashing and fails only a.mov; a nullopt result with an error message is how a
    // hashing function reports a file it cannot read.
    const FileHashing failing = [&](const DiskEntry& file, const std::vector<HashAlgorithm>& a,
                                    std::string& error) -> std::optional<std::vector<Bytes>> {
        if (file.path == "Clips/Day 1/a.mov") {
            error = "Input/output error";
            return std::nullopt;
        }
        return real(file, a, error);
    };

    const VerificationReport report = Check(recorded, failing, kLater);

    // a.mov sorts first; the hashing function's error text is passed through as the message.
    EXPECT_EQ(report.files.front().verdict, FileVerdict::Unreadable);
    EXPECT_EQ(report.files.front().message, "Input/output error");
    EXPECT_FALSE(report.AllMatch());
    EXPECT_FALSE(Entry(report.generation, "Clips/Day 1/a.mov"));
    std::vector<std::string> folders;
    for (const auto& d : report.generation.directories) folders.push_back(d.path);
    // Only "Empty" keeps a folder hash: "Clips/Day 1" holds the unreadable file, and "Clips" holds
    // "Clips/Day 1", so neither can be hashed, and neither can the root (next line).
    EXPECT_THAT(folders, ElementsAre("Empty"));
    EXPECT_THAT(report.generation.rootHashes, IsEmpty());
}

TEST_F(MhlVerificationTest, EveryRecordedAlgorithmIsCheckedAndTheFolderOneAdded) {
    // Recorded in xxh128 and c4; checked in both, the folder hashes in xxh64 recorded anew.
    MhlGeneration g;
    // A hand-built generation 1: Sidecar.txt recorded in xxh128 and c4, b.mov only in md5 with a
    // value of 32 zeros, and a.mov not at all.
    g.creator = Creator(kFirst);
    // Each entry is path, size, two fields left at their defaults, then the hash list.
    g.files = {{"Sidecar.txt",
                5,
                {},
                {},
                {{HashAlgorithm::Xxh128, HexOf(ContentHasher::Of(HashAlgorithm::Xxh128, "notes")),
                  HashAction::Original, kFirst},
                 {HashAlgorithm::C4,
                  DigestText(HashAlgorithm::C4, ContentHasher::Of(HashAlgorithm::C4, "notes")),
                  HashAction::Original, kFirst}}},
               {"Clips/b.mov",
                4,
                {},
                {},
                {{HashAlgorithm::Md5, std::string(32, '0'), HashAction::Original, kFirst}}}};
    const auto recorded = LatestRecordedFiles({{1, &g}});

    const VerificationReport report = Check(recorded, HashingOn(RealFileSystem()), kLater);

    const MhlFileEntry* sidecar = Entry(report.generation, "Sidecar.txt");
    ASSERT_TRUE(sidecar);
    // The recorded algorithms come first, in their recorded order, and a new xxh64 is appended.
    ASSERT_EQ(sidecar->hashes.size(), 3u);
    EXPECT_EQ(sidecar->hashes[0].algorithm, HashAlgorithm::Xxh128);
    EXPECT_EQ(sidecar->hashes[0].action, HashAction::Verified);
    EXPECT_EQ(sidecar->hashes[1].algorithm, HashAlgorithm::C4);
    EXPECT_EQ(sidecar->hashes[1].action, HashAction::Verified);
    // The appended xxh64 has no earlier value to check against, so its action is Original.
    EXPECT_EQ(sidecar->hashes[2].algorithm, HashAlgorithm::Xxh64);
    EXPECT_EQ(sidecar->hashes[2].action, HashAction::Original);
    // md5 is not computed here: the file is unchecked, and gets a first xxh64.
    EXPECT_THAT(Verdicts(report), ElementsAre(std::pair("Clips/Day 1/a.mov", FileVerdict::New),
                                              std::pair("Clips/b.mov", FileVerdict::Unchecked),
                                              std::pair("Sidecar.txt", FileVerdict::Matches)));
}

// Traced: xxh64 has 1111 (Original, generation 1) and 2222 (Failed, generation 2), so 1111 stays
// the reference; xxh3 has 3333 (no action, generation 2) and 4444 (Verified, generation 3), so
// 4444 wins; the size comes from generation 2, the latest that gives one.
TEST(LatestRecordedFilesTest, TheLatestGoodValueOfEachAlgorithmIsTheReference) {
    const TimePoint t = Utc(2024, 1, 1, 0, 0, 0);
    // Each generation records only file "f", with the given hashes and an optional size.
    const auto generation = [&](std::vector<MhlFileHash> hashes, std::optional<uint64_t> size) {
        MhlGeneration g;
        g.creator = Creator(t);
        g.files = {{"f", size, {}, {}, std::move(hashes)}};
        return g;
    };
    const MhlGeneration one =
        generation({{HashAlgorithm::Xxh64, "1111111111111111", HashAction::Original, t}}, 10);
    const MhlGeneration two =
        generation({{HashAlgorithm::Xxh64, "2222222222222222", HashAction::Failed, t},
                    {HashAlgorithm::Xxh3, "3333333333333333", std::nullopt, t}},
                   11);
    const MhlGeneration three = generation(
        {{HashAlgorithm::Xxh3, "4444444444444444", HashAction::Verified, t}}, std::nullopt);

    const auto recorded = LatestRecordedFiles({{1, &one}, {2, &two}, {3, &three}});

    ASSERT_EQ(recorded.size(), 1u);
    const RecordedFile& f = recorded.at("f");
    // The sequence number is that of the latest generation naming the file, even though that
    // generation gave no size.
    EXPECT_EQ(f.sequenceNumber, 3);
    EXPECT_EQ(f.size, 11u);
    ASSERT_EQ(f.hashes.size(), 2u);
    EXPECT_EQ(f.hashes[0].value, "1111111111111111");  // a failed value is no reference
    EXPECT_EQ(f.hashes[1].value, "4444444444444444");
}

// Adds a link to a file, a link to a folder, a .tmp file, and a file name with the lone byte 0xE9,
// which is not valid UTF-8.
TEST_F(MhlVerificationTest, TheListingLeavesOutTheHistoryIgnoredNamesAndLinks) {
    std::filesystem::create_symlink(root + "/Sidecar.txt", root + "/link.txt");
    std::filesystem::create_directory_symlink(root + "/Clips", root + "/Clips link");
    WriteFileBytes(root + "/Clips/scratch.tmp", "t");
    WriteFileBytes(root + "/Clips/caf\xE9.mov", "mac roman");

    // The patterns are passed directly here, and not through DefaultIgnorePatterns.
    const FolderListing listing =
        ListFolderForHistory(RealFileSystem(), root, {".DS_Store", "ascmhl", "*.tmp"});

    std::vector<std::string> files, folders;
    for (const DiskEntry& e : listing.files) files.push_back(e.path);
    for (const DiskEntry& e : listing.folders) folders.push_back(e.path);
    // The raw name byte appears as %E9 in the path; the .tmp file, .DS_Store, the ascmhl folder
    // and link.txt are not listed.
    EXPECT_THAT(files,
                ElementsAre("Clips/Day 1/a.mov", "Clips/b.mov", "Clips/caf%E9.mov", "Sidecar.txt"));
    EXPECT_THAT(folders, ElementsAre("Clips/Day 1", "Clips", "Empty"));
    // Links are neither followed nor listed; they are reported as skipped, in no set order.
    EXPECT_THAT(listing.skipped, ::testing::UnorderedElementsAre("link.txt", "Clips link"));
    // diskPath keeps the raw bytes for opening the file, and the size is the 9 bytes of "mac
    // roman".
    EXPECT_EQ(listing.files[2].diskPath, root + "/Clips/caf\xE9.mov");
    EXPECT_EQ(listing.files[2].size, 9u);

    // Even with no patterns, the history folder is never part of what it records.
    const FolderListing bare = ListFolderForHistory(RealFileSystem(), root, {});
    // rfind with position 0 tests whether the path starts with "ascmhl".
    for (const DiskEntry& e : bare.files) EXPECT_NE(e.path.rfind("ascmhl", 0), 0u) << e.path;
}

// Round trip through the history on disk: append a first generation, change b.mov, reload, verify
// against what was read, append again, then load a third time and check that the history has no
// problems and holds two generations.
TEST_F(MhlVerificationTest, AVerifyGenerationGoesIntoTheHistoryAndIsReadBack) {
    MhlHistory history(RealFileSystem(), root);
    std::string error;
    // The fixture's fake generation file is removed first, so Load finds no generation files.
    std::filesystem::remove_all(root + "/ascmhl");
    ASSERT_TRUE(history.Load(error));
    ASSERT_TRUE(history.Append(Check({}, HashingOn(RealFileSystem()), kFirst).generation).appended);
    WriteFileBytes(root + "/Clips/b.mov", "BBBB");

    // A new history object read from disk, so the second check uses what was written and not the
    // in-memory generation.
    MhlHistory reread(RealFileSystem(), root);
    ASSERT_TRUE(reread.Load(error));
    const VerificationReport report =
        Check(LatestRecordedFiles(Generations(reread)), HashingOn(RealFileSystem()), kLater);
    ASSERT_TRUE(reread.Append(report.generation).appended);

    EXPECT_EQ(report.Count(FileVerdict::Changed), 1u);
    MhlHistory third(RealFileSystem(), root);
    ASSERT_TRUE(third.Load(error));
    EXPECT_THAT(third.Problems(), IsEmpty());
    ASSERT_EQ(third.Generations().size(), 2u);
    // The failed value of generation 2 did not replace the reference of generation 1.
    const auto recorded = LatestRecordedFiles(Generations(third));
    // After the Failed value of generation 2, the reference for b.mov is still the hash of the
    // original bytes.
    EXPECT_EQ(recorded.at("Clips/b.mov").hashes.at(0).value,
              HexOf(ContentHasher::Of(HashAlgorithm::Xxh64, "bbbb")));
}

}  // namespace
}  // namespace mt
