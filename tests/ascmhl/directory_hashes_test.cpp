// Folder hashes: the examples' every directoryhash and roothash made again from the files on
// disk, and what the definition implies (order of input, names, empty folders); the ignore
// patterns that decide what counts.

#include "ascmhl/directory_hashes.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ascmhl/ignore_patterns.h"
#include "ascmhl/mhl_generation.h"
#include "ascmhl/mhl_verification.h"
#include "fixtures/media_files.h"
#include "mhl_examples.h"

namespace mt {
namespace {

using namespace fixtures;
using ::testing::HasSubstr;

// Raw 8-byte xxh64 digests, the form ComputeFolderHashes takes and returns; text is made with
// HexOf only to compare with the examples.
Bytes Xxh64(std::string_view bytes) { return ContentHasher::Of(HashAlgorithm::Xxh64, bytes); }

const FolderHash* Find(const FolderHashes& hashes, const std::string& path) {
    // An empty path stands for the root, which is kept apart from the folder list; a path that is
    // not found gives nullptr.
    if (path.empty()) return &hashes.root;
    for (const FolderHash& folder : hashes.folders) {
        if (folder.path == path) return &folder;
    }
    return nullptr;
}

TEST(FolderHashesTest, ReproduceEveryFolderAndRootHashOfTheExamples) {
    MT_REQUIRE_REALDATA();
    int generations = 0;
    for (const std::string& root : MhlExampleRoots()) {
        const std::string folder = MhlExamplePath(root);
        // The listing applies the default ignore patterns, so names they match, such as the ascmhl
        // history folder, stay out of the hashes.
        const FolderListing listing =
            ListFolderForHistory(RealFileSystem(), folder, DefaultIgnorePatterns());
        std::vector<HashedFile> files;
        for (const DiskEntry& file : listing.files) {
            FileError error;
            auto digests =
                HashFile(RealFileSystem(), file.diskPath, {HashAlgorithm::Xxh64}, &error);
            ASSERT_TRUE(digests) << file.path;
            files.push_back({file.path, digests->front()});
        }
        std::vector<std::string> folders;
        for (const DiskEntry& entry : listing.folders) folders.push_back(entry.path);
        const FolderHashes hashes = ComputeFolderHashes(HashAlgorithm::Xxh64, files, folders);
        ASSERT_EQ(hashes.error, "");

        // Every generation of a root is compared with the one tree hashed from disk, so both
        // file-server generations must record the same root and folder hashes. The chain file is
        // skipped by its extension.
        for (const DirEntry& entry : RealFileSystem().List(folder + "/ascmhl")) {
            if (entry.name.size() < 4 || entry.name.substr(entry.name.size() - 4) != ".mhl")
                continue;
            auto bytes = ReadFileBytes(folder + "/ascmhl/" + entry.name);
            ASSERT_TRUE(bytes);
            auto read = ReadGenerationXml(*bytes);
            ASSERT_TRUE(read.generation) << read.error;
            ++generations;
            ASSERT_EQ(read.generation->rootHashes.size(), 1u);
            EXPECT_EQ(HexOf(hashes.root.content), read.generation->rootHashes[0].content);
            EXPECT_EQ(HexOf(hashes.root.structure), read.generation->rootHashes[0].structure);
            // Equal counts, plus a match for each recorded folder, mean no folder is missing or
            // extra on either side.
            ASSERT_EQ(hashes.folders.size(), read.generation->directories.size());
            for (const MhlDirectoryEntry& recorded : read.generation->directories) {
                const FolderHash* ours = Find(hashes, recorded.path);
                ASSERT_TRUE(ours) << recorded.path;
                EXPECT_EQ(HexOf(ours->content), recorded.hashes.at(0).content) << recorded.path;
                EXPECT_EQ(HexOf(ours->structure), recorded.hashes.at(0).structure) << recorded.path;
            }
        }
    }
    // Three generation files across the two roots.
    EXPECT_EQ(generations, 3);
}

TEST(FolderHashesTest, FollowTheDefinitionWhateverTheOrderGiven) {
    const Bytes a = Xxh64("a"), b = Xxh64("b"), c = Xxh64("c");
    const std::vector<HashedFile> files = {{"top.txt", a}, {"Sub/x.mov", b}, {"Sub/y.mov", c}};
    const FolderHashes hashes = ComputeFolderHashes(HashAlgorithm::Xxh64, files);
    ASSERT_EQ(hashes.error, "");

    // Written out by hand: digests sorted by their bytes, then concatenated and hashed.
    const auto sortedHash = [](std::vector<Bytes> parts) {
        std::sort(parts.begin(), parts.end());
        Bytes all;
        for (const Bytes& part : parts) all += part;
        return Xxh64(all);
    };
    // A folder's content digest hashes its children's digests. Its structure digest hashes, for
    // each child, the child's name followed by its digest, or its structure digest for a folder;
    // each list is sorted by bytes before it is joined. So Sub's structure uses x.mov + b and
    // y.mov + c, and at the root Sub adds its content digest to content and Sub + its structure
    // digest to structure, beside top.txt + a.
    const Bytes subContent = sortedHash({b, c});
    const Bytes subStructure = sortedHash({Xxh64("x.mov" + b), Xxh64("y.mov" + c)});
    ASSERT_EQ(hashes.folders.size(), 1u);
    EXPECT_EQ(hashes.folders[0].path, "Sub");
    EXPECT_EQ(hashes.folders[0].content, subContent);
    EXPECT_EQ(hashes.folders[0].structure, subStructure);
    EXPECT_EQ(hashes.root.content, sortedHash({a, subContent}));
    EXPECT_EQ(hashes.root.structure,
              sortedHash({Xxh64("top.txt" + a), Xxh64("Sub" + subStructure)}));

    // The same files in reverse order must give the same root, since every list is sorted before
    // hashing.
    std::vector<HashedFile> reversed(files.rbegin(), files.rend());
    const FolderHashes again = ComputeFolderHashes(HashAlgorithm::Xxh64, reversed);
    EXPECT_EQ(again.root.content, hashes.root.content);
    EXPECT_EQ(again.root.structure, hashes.root.structure);
}

TEST(FolderHashesTest, ARenameChangesTheStructureAloneAndAnEditBoth) {
    const Bytes a = Xxh64("a"), b = Xxh64("b");
    const auto root = [](const std::vector<HashedFile>& files) {
        return ComputeFolderHashes(HashAlgorithm::Xxh64, files).root;
    };
    // Each variant changes one thing from original: a name, the folder of a file, a file's bytes,
    // or which name holds which bytes.
    const FolderHash original = root({{"d/one", a}, {"d/two", b}});
    const FolderHash renamed = root({{"d/one", a}, {"d/three", b}});
    const FolderHash moved = root({{"d/one", a}, {"e/two", b}});
    const FolderHash edited = root({{"d/one", a}, {"d/two", Xxh64("B")}});
    const FolderHash swapped = root({{"d/one", b}, {"d/two", a}});

    // Names enter only the structure digest, so the rename leaves content alone.
    EXPECT_EQ(renamed.content, original.content);
    EXPECT_NE(renamed.structure, original.structure);
    EXPECT_NE(moved.content, original.content);  // a folder's content digest enters its parent's
    EXPECT_NE(moved.structure, original.structure);
    EXPECT_NE(edited.content, original.content);
    EXPECT_NE(edited.structure, original.structure);
    EXPECT_EQ(swapped.content, original.content);  // contents are sorted, names are not in them
    EXPECT_NE(swapped.structure, original.structure);
}

TEST(FolderHashesTest, EmptyFoldersCountAsTheHashOfNothing) {
    // "deep/er" brings its parent deep into the tree as well, though neither holds a file; an
    // empty folder hashes an empty input for both of its digests.
    const FolderHashes hashes = ComputeFolderHashes(
        HashAlgorithm::Xxh3, {{"f", ContentHasher::Of(HashAlgorithm::Xxh3, "a")}},
        {"empty", "deep/er"});
    ASSERT_EQ(hashes.error, "");
    const FolderHash* empty = Find(hashes, "empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->content, ContentHasher::Of(HashAlgorithm::Xxh3, ""));
    EXPECT_EQ(empty->structure, ContentHasher::Of(HashAlgorithm::Xxh3, ""));
    EXPECT_TRUE(Find(hashes, "deep"));
    EXPECT_TRUE(Find(hashes, "deep/er"));
    const FolderHashes without = ComputeFolderHashes(
        HashAlgorithm::Xxh3, {{"f", ContentHasher::Of(HashAlgorithm::Xxh3, "a")}});
    // The empty folders' names reach the root's structure digest, so leaving them out changes it.
    EXPECT_NE(without.root.structure, hashes.root.structure);

    // With no files and no folders, the root is the hash of nothing and no folder entries are
    // made.
    const FolderHashes nothing = ComputeFolderHashes(HashAlgorithm::Xxh64, {});
    EXPECT_EQ(nothing.root.content, Xxh64(""));
    EXPECT_TRUE(nothing.folders.empty());
}

TEST(FolderHashesTest, InputThatIsNoTreeIsRefused) {
    const Bytes a = Xxh64("a");
    const struct {
        const char* why;
        HashAlgorithm algorithm;
        std::vector<HashedFile> files;
        std::vector<std::string> folders;
        const char* error;
    } cases[] = {
        {"twice", HashAlgorithm::Xxh64, {{"x", a}, {"x", a}}, {}, "given twice"},
        {"file and folder",
         HashAlgorithm::Xxh64,
         {{"x", a}, {"x/y", a}},
         {},
         "as a file and as a folder"},
        {"empty folder is a file",
         HashAlgorithm::Xxh64,
         {{"x", a}},
         {"x"},
         "as a file and as a folder"},
        {"empty name", HashAlgorithm::Xxh64, {{"x//y", a}}, {}, "no path"},
        {"leading slash", HashAlgorithm::Xxh64, {{"/x", a}}, {}, "no path"},
        {"dot dot", HashAlgorithm::Xxh64, {{"../x", a}}, {}, "no path"},
        {"dot folder", HashAlgorithm::Xxh64, {}, {"a/./b"}, "no path"},
        {"wrong digest", HashAlgorithm::Xxh128, {{"x", a}}, {}, "not of xxh128"},
        {"c4", HashAlgorithm::C4, {}, {}, "no folder hashes"},
    };
    // Each case breaks one rule of a tree: a path given twice, one name used as both a file and a
    // folder, an empty, absolute or dot component, an 8-byte digest where xxh128 needs 16, or C4,
    // which has no folder hashes. Only a substring of the error is checked.
    for (const auto& c : cases) {
        const FolderHashes hashes = ComputeFolderHashes(c.algorithm, c.files, c.folders);
        EXPECT_THAT(hashes.error, HasSubstr(c.error)) << c.why;
    }
}

TEST(IgnorePatternsTest, PatternsMatchNamesFoldersAndPaths) {
    const std::vector<std::string> defaults = DefaultIgnorePatterns();
    const std::vector<std::string> mine = {"*.tmp",     "Cache/",  "Render/Proxy",
                                           "take[0-9]", "\\*star", "?x"};
    const struct {
        const char* path;
        bool isFolder;
        const std::vector<std::string>& patterns;
        bool ignored;
    } cases[] = {
        {".DS_Store", false, defaults, true},
        {"Clips/.DS_Store", false, defaults, true},
        {"ascmhl", true, defaults, true},
        {"ascmhl/0001.mhl", false, defaults, true},
        {"Clips/ascmhl/x", false, defaults, true},
        {"Clips/A.mov", false, defaults, false},
        {"ascmhl.txt", false, defaults, false},
        {"a.tmp", false, mine, true},
        {"deep/er/a.tmp", false, mine, true},
        {"a.tmpx", false, mine, false},
        {"Cache", true, mine, true},
        {"Cache", false, mine, false},  // "Cache/" is for folders
        {"x/Cache/file", false, mine, true},
        {"Render/Proxy", true, mine, true},
        {"Render/Proxy/p.mov", false, mine, true},
        {"Other/Render/Proxy", true, mine, false},  // a path pattern starts at the root
        {"take7", false, mine, true},
        {"takeA", false, mine, false},
        {"*star", false, mine, true},
        {"Xstar", false, mine, false},
        {"ax", false, mine, true},
        {"x", false, mine, false},
    };
    // A pattern without a slash matches a single name at any depth, and a trailing slash limits it
    // to folders. A pattern with an inner slash is anchored at the root, and anything below an
    // ignored folder is ignored too.
    for (const auto& c : cases) {
        EXPECT_EQ(IsIgnored(c.path, c.isFolder, c.patterns), c.ignored) << c.path;
    }
}

TEST(IgnorePatternsTest, GlobsMatchAsShellsDo) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*", "", true},          {"*", "anything", true}, {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false}, {"*.*", "noext", false}, {"*a", "bbba", true},
        {"[!a]x", "bx", true},    {"[!a]x", "ax", false},  {"[]]", "]", true},
        {"[a-", "[a-", true},     {"[a-c]", "b", true},    {"[a-c]", "d", false},
        {"\\?", "?", true},       {"\\?", "a", false},     {"abc", "abcd", false},
        {"**x", "yyx", true},     {"?", "", false},        {"", "", true},
    };
    // Bracket classes take '!' for negation and a leading ']' as a literal, and a class left open
    // is matched as plain text. A backslash makes the next character literal, '?' needs exactly
    // one character, and the whole name must match, so 'abc' does not match 'abcd'.
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

}  // namespace
}  // namespace mt
