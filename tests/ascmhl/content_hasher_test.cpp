// The hashes under the history: SHA-512 against the FIPS 180-4 vectors and sha512sum, C4 ids
// against the example chains, the xxh family against the examples and xxhsum, fed whole or
// in pieces, and files read through the file system seam.

#include "ascmhl/content_hasher.h"

#include <cerrno>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "ascmhl/c4_id.h"
#include "ascmhl/mhl_chain.h"
#include "ascmhl/sha512.h"
#include "fixtures/media_files.h"
#include "fixtures/program_run.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/temp_folder.h"
#include "mhl_examples.h"

namespace mt {
namespace {

using namespace fixtures;

// Views the digest's bytes as characters in place, without a copy, so HexOf can render all of them
// as one text to compare with published digests and tool output.
std::string HexOfSha(const Sha512::Digest& digest) {
    return HexOf(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// std::mt19937 is fully specified by the standard, so one seed gives the same bytes on every
// platform and run, and a failing case can be repeated exactly. Each byte keeps only the low 8
// bits of one 32-bit draw.
Bytes RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The first word of each line of a tool's output that is all lowercase hex of the length.
std::vector<std::string> HexWords(const std::string& output, size_t length) {
    std::vector<std::string> words;
    std::istringstream in(output);
    std::string word;
    // Reads whitespace-separated words, not lines, so every word is tested. Anything of another
    // length, or with a character outside 0-9 and a-f, is dropped, which also drops uppercase
    // digests; so are most file names printed beside a digest.
    while (in >> word) {
        if (word.size() == length &&
            word.find_first_not_of("0123456789abcdef") == std::string::npos) {
            words.push_back(word);
        }
    }
    return words;
}

TEST(Sha512Test, GivesTheFipsVectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a"
         "3"
         "feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d28"
         "7"
         "7eec2f63b931bd47417a81a538327af927da3e"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea5"
         "7"
         "789ca031ad85c7a71dd70354ec631238ca3445"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "m"
         "nopqrsmnopqrstnopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec"
         "4"
         "b5433ac7d329eeb6dd26545e96e55b874be909"},
        {std::string(1000000, 'a'),
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce"
         "5"
         "77c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    // The one-million-byte message spans 7813 blocks of 128 bytes once padded. The failure note
    // gives only the message's size so that case does not flood the log.
    for (const auto& c : cases) {
        EXPECT_EQ(HexOfSha(Sha512::Of(c.message)), c.digest) << c.message.size() << " bytes";
    }
}

TEST(Sha512Test, AgreesWithSha512sumAroundEveryPaddingBoundary) {
    TempFolder temp;
    // Lengths where the padding and the length field fall on, before and after a block's end.
    const size_t lengths[] = {1, 55, 111, 112, 113, 127, 128, 129, 239, 240, 241, 256, 1000, 70001};
    std::vector<std::string> files;
    std::vector<std::string> ours;
    // SHA-512 pads with one 0x80 byte and a 16-byte length into 128-byte blocks. So 111 bytes is
    // the most that fits one block (111 + 1 + 16 = 128) while 112 needs a second; 239 and 240 mark
    // the same edge for two blocks, and 127, 128 and 129 sit around a full block.
    for (size_t length : lengths) {
        // Seeding with the length gives each file different bytes that are the same on every run.
        const Bytes bytes = RandomBytes(length, static_cast<unsigned>(length));
        files.push_back(temp.Path("bytes" + std::to_string(length)));
        WriteFileBytes(files.back(), bytes);
        ours.push_back(HexOfSha(Sha512::Of(bytes)));
    }
    // One run covers all files: sha512sum prints a line per file in the order given, so the
    // digests HexWords collects line up with ours entry by entry.
    const ProgramRun run = RunProgram("/usr/bin/sha512sum", files);
    // A tool that cannot be run skips the test instead of failing it, since the comparison needs
    // the tool's output.
    if (run.status != 0) GTEST_SKIP() << "sha512sum could not be run";

    EXPECT_EQ(HexWords(run.out, 128), ours);
}

TEST(Sha512Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    const Bytes bytes = RandomBytes(1000, 7);
    const std::string whole = HexOfSha(Sha512::Of(bytes));
    // With 1000 bytes the last piece is shorter whenever the piece size does not divide 1000.
    // Pieces of 128 give seven full pieces and a 104-byte tail; pieces of 999 give one 999-byte
    // piece and a 1-byte tail.
    for (size_t piece : {1, 3, 64, 127, 128, 129, 999}) {
        Sha512 hasher;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            // substr clamps at the end of the view, so the final call gets only what is left and
            // no index passes the size.
            hasher.Update(std::string_view(bytes).substr(at, piece));
        }
        EXPECT_EQ(HexOfSha(hasher.Finish()), whole) << "pieces of " << piece;
    }
}

TEST(ContentHasherTest, EmptyInputGivesTheReferenceDigests) {
    const struct {
        HashAlgorithm algorithm;
        const char* text;
    } cases[] = {
        {HashAlgorithm::Xxh64, "ef46db3751d8e999"},
        {HashAlgorithm::Xxh3, "2d06800538d394c2"},
        {HashAlgorithm::Xxh128, "99aa06d3014798d86001c324468d497f"},
    };
    for (const auto& c : cases) {
        // No Update is made, so DigestText gives each algorithm's digest of zero bytes; the 64-bit
        // algorithms print 16 hex digits, xxh128 prints 32.
        ContentHasher hasher(c.algorithm);
        EXPECT_EQ(hasher.DigestText(), c.text) << AlgorithmName(c.algorithm);
    }
}

TEST(ContentHasherTest, ExampleFilesGiveTheirRecordedAndXxhsumDigests) {
    MT_REQUIRE_REALDATA();
    const std::string root = MhlExamplePath("scenario_02/file_server/A002R2EC/");
    // xxh64 as the examples record it; xxh3 and xxh128 as xxhsum -H3 and -H2 give them.
    const struct {
        const char* file;
        HashAlgorithm algorithm;
        const char* text;
    } cases[] = {
        {"Sidecar.txt", HashAlgorithm::Xxh64, "3ab5a4166b9bde44"},
        {"Clips/A002C006_141024_R2EC.mov", HashAlgorithm::Xxh64, "0ea03b369a463d9d"},
        {"Clips/A002C007_141024_R2EC.mov", HashAlgorithm::Xxh64, "7680e5f98f4a80fd"},
        {"Sidecar.txt", HashAlgorithm::Xxh3, "933ae634cab499c5"},
        {"Sidecar.txt", HashAlgorithm::Xxh128, "fa7361aa9bcf6bc0f583feb7224826b4"},
    };
    for (const auto& c : cases) {
        FileError error;
        // HashFile returns one digest per algorithm asked, so with one algorithm front() is that
        // digest; on failure there are none, and error carries the message the assertion prints.
        auto digests = HashFile(RealFileSystem(), root + c.file, {c.algorithm}, &error);
        ASSERT_TRUE(digests) << c.file << ": " << error.message;
        EXPECT_EQ(DigestText(c.algorithm, digests->front()), c.text)
            << c.file << " " << AlgorithmName(c.algorithm);
    }
}

TEST(ContentHasherTest, AgreesWithXxhsumOnLargeFilesFedInPieces) {
    // Only checks that the path opens for reading; a tool that opens but then fails stops the case
    // at the status assertion below.
    if (!std::ifstream("/usr/bin/xxhsum").good()) {
        GTEST_SKIP() << "xxhsum is not installed (Debian: xxhash)";
    }
    TempFolder temp;
    // Over a read piece and not a multiple of any block or stripe.
    const Bytes bytes = RandomBytes((3 << 20) + 12345, 42);
    const std::string file = temp.Path("large.bin");
    WriteFileBytes(file, bytes);
    const struct {
        HashAlgorithm algorithm;
        const char* flag;
    } cases[] = {{HashAlgorithm::Xxh64, "-H1"},
                 {HashAlgorithm::Xxh128, "-H2"},
                 {HashAlgorithm::Xxh3, "-H3"}};
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram("/usr/bin/xxhsum", {c.flag, file});
        ASSERT_EQ(run.status, 0) << run.err;
        FileError error;
        auto digests = HashFile(RealFileSystem(), file, {c.algorithm}, &error);
        ASSERT_TRUE(digests) << error.message;
        const std::string ours = DigestText(c.algorithm, digests->front());
        // HexWords keeps only words as long as our text, so the tool's single digest line yields
        // one word to compare; a mismatch or any extra such word fails.
        EXPECT_EQ(HexWords(run.out, ours.size()), std::vector<std::string>{ours}) << c.flag;

        ContentHasher pieces(c.algorithm);
        // The same bytes fed 1000 at a time, ending with a 73-byte piece, must match the file's
        // digest, tying streaming Update to HashFile.
        for (size_t at = 0; at < bytes.size(); at += 1000) {
            pieces.Update(std::string_view(bytes).substr(at, 1000));
        }
        EXPECT_EQ(pieces.DigestText(), ours) << c.flag;
    }
}

TEST(ContentHasherTest, OneReadFeedsEveryAlgorithmAsked) {
    TempFolder temp;
    const Bytes bytes = RandomBytes(5000, 3);
    WriteFileBytes(temp.Path("f"), bytes);
    // ScriptedFileSystem passes calls through to the real file system and counts the bytes read.
    // bytesRead equal to the file's size shows the file was read once for all four algorithms, not
    // once for each.
    ScriptedFileSystem fs(RealFileSystem());
    const std::vector<HashAlgorithm> all = {HashAlgorithm::Xxh128, HashAlgorithm::C4,
                                            HashAlgorithm::Xxh64, HashAlgorithm::Xxh3};
    FileError error;
    auto digests = HashFile(fs, temp.Path("f"), all, &error);

    ASSERT_TRUE(digests);
    // Digests come back in the order the algorithms were asked, so index i belongs to all[i]; the
    // C4 digest at index 1 is also checked in its text form against C4IdOf.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ((*digests)[i], ContentHasher::Of(all[i], bytes)) << AlgorithmName(all[i]);
    }
    EXPECT_EQ(fs.bytesRead(), bytes.size());
    EXPECT_EQ(DigestText(HashAlgorithm::C4, (*digests)[1]), C4IdOf(bytes));
}

TEST(ContentHasherTest, AFileThatCannotBeReadToItsEndGivesAnError) {
    TempFolder temp;
    // One MiB plus 10 bytes, so the file cannot be read in a single piece of 1 MiB or less and a
    // second Read call takes place.
    WriteFileBytes(temp.Path("f"), RandomBytes((1 << 20) + 10, 5));
    ScriptedFileSystem fs(RealFileSystem());
    // The second piece's read fails: a bad block, an unplugged drive.
    fs.SetScript([](ScriptedFileSystem::Call& call) -> std::optional<FileError> {
        // The script sees every call: returning an error makes that call fail as if the system had
        // failed it, and nullopt lets it through to the real file system.
        if (call.op == "Read" && call.nth == 2) return ErrorFromSystem(EIO);
        return std::nullopt;
    });
    FileError error;
    // A failed read ends the hash with no digests at all, rather than a digest of the bytes read
    // so far, and error is set.
    EXPECT_FALSE(HashFile(fs, temp.Path("f"), {HashAlgorithm::Xxh64}, &error));
    EXPECT_FALSE(error.ok());
    // The same error object is reused, so the missing file must overwrite it with the not-found
    // code.
    EXPECT_FALSE(HashFile(RealFileSystem(), temp.Path("none"), {HashAlgorithm::Xxh64}, &error));
    EXPECT_EQ(error.code, kFileNotFoundCode);
}

TEST(DigestTextTest, ReadsBackWhatItWritesAndRefusesWhatNoAlgorithmGives) {
    const Bytes xxh = ContentHasher::Of(HashAlgorithm::Xxh64, "x");
    // Text written by DigestText reads back to the same bytes, and hex digits are accepted in
    // either case.
    EXPECT_EQ(DigestOfText(HashAlgorithm::Xxh64, DigestText(HashAlgorithm::Xxh64, xxh)), xxh);
    EXPECT_EQ(DigestOfText(HashAlgorithm::Xxh64, "3AB5A4166B9BDE44"),
              DigestOfText(HashAlgorithm::Xxh64, "3ab5a4166b9bde44"));
    const struct {
        HashAlgorithm algorithm;
        const char* text;
    } refused[] = {
        {HashAlgorithm::Xxh64, "3ab5a4166b9bde4"},     // a digit short
        {HashAlgorithm::Xxh64, "3ab5a4166b9bde4400"},  // a byte long
        {HashAlgorithm::Xxh64, "3ab5a4166b9bde4g"},   {HashAlgorithm::Xxh128, "3ab5a4166b9bde44"},
        {HashAlgorithm::Md5, "3ab5a4166b9bde44"},     {HashAlgorithm::C4, "3ab5a4166b9bde44"},
    };
    // Each refused text is wrong for its algorithm: a length off by a digit or a byte, a non-hex
    // 'g', 16 digits where xxh128 needs 32, and a 16-digit hex text where md5 needs 32 digits and
    // C4 needs a c4 id.
    for (const auto& c : refused) {
        EXPECT_FALSE(DigestOfText(c.algorithm, c.text))
            << AlgorithmName(c.algorithm) << " " << c.text;
    }
    for (auto algorithm : {HashAlgorithm::C4, HashAlgorithm::Md5, HashAlgorithm::Sha1,
                           HashAlgorithm::Xxh128, HashAlgorithm::Xxh3, HashAlgorithm::Xxh64}) {
        EXPECT_EQ(AlgorithmNamed(AlgorithmName(algorithm)), algorithm);
    }
    // Names are matched exactly, so the uppercase 'XXH64' is not a name AlgorithmName gives.
    EXPECT_FALSE(AlgorithmNamed("XXH64"));
}

TEST(C4IdTest, ExampleChainsNameTheirGenerationsByC4) {
    MT_REQUIRE_REALDATA();
    int checked = 0;
    for (const std::string& root : MhlExampleRoots()) {
        const std::string history = MhlExamplePath(root + "/ascmhl/");
        auto chainBytes = ReadFileBytes(history + "ascmhl_chain.xml");
        ASSERT_TRUE(chainBytes);
        auto chain = ReadChainXml(*chainBytes);
        ASSERT_TRUE(chain.chain) << chain.error;
        for (const MhlChainEntry& entry : *chain.chain) {
            FileError error;
            // Each chain entry names a generation file and its C4 id. Hashing that file from disk
            // must give the same id, and the id must survive a trip to the raw 64-byte digest and
            // back.
            EXPECT_EQ(C4IdOfFile(RealFileSystem(), history + entry.path, &error), entry.c4)
                << root << " " << entry.path;
            auto digest = DigestOfC4Id(entry.c4);
            ASSERT_TRUE(digest);
            EXPECT_EQ(C4IdOfDigest(*digest), entry.c4);
            ++checked;
        }
    }
    // Three entries across both roots: one generation in the travel copy and two on the file
    // server.
    EXPECT_EQ(checked, 3);
}

TEST(C4IdTest, SmallNumbersArePaddedAndTooLargeOnesRefused) {
    Sha512::Digest zero{};
    // The number is written in base 58 with '1' as digit zero and padded to 88 digits after 'c4',
    // so an all-zero digest is all ones and a digest of value 1 ends in '2'.
    EXPECT_EQ(C4IdOfDigest(zero), "c4" + std::string(88, '1'));
    Sha512::Digest one{};
    one.back() = 1;
    EXPECT_EQ(C4IdOfDigest(one), "c4" + std::string(87, '1') + "2");
    Sha512::Digest full;
    full.fill(0xFF);
    const std::string largest = C4IdOfDigest(full);
    EXPECT_EQ(largest.size(), kC4IdLength);
    // The largest 512-bit number still fits the fixed length and reads back exactly.
    EXPECT_EQ(DigestOfC4Id(largest), full);

    EXPECT_FALSE(DigestOfC4Id("c4" + std::string(88, 'z')));  // past 512 bits
    EXPECT_FALSE(DigestOfC4Id("c4" + std::string(87, '1')));  // short
    EXPECT_FALSE(DigestOfC4Id("c5" + std::string(88, '1')));
    // The base-58 digits leave out '0' and lowercase 'l', so either one makes the id unreadable.
    EXPECT_FALSE(DigestOfC4Id("c4" + std::string(87, '1') + "0"));  // no "0" in base 58
    EXPECT_FALSE(DigestOfC4Id("c4" + std::string(87, '1') + "l"));
}

}  // namespace
}  // namespace mt
