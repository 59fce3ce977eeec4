#pragma once
// The hash algorithms of ASC MHL, their names and digest texts, and a hasher fed in pieces
// that gives a file's digest as the history records it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/text.h"

namespace mt {

// In the order a hash list writes them. md5 and sha1 are read and written back, never
// computed here.
enum class HashAlgorithm { C4, Md5, Sha1, Xxh128, Xxh3, Xxh64 };

// The element name of the algorithm ("xxh64").
std::string_view AlgorithmName(HashAlgorithm algorithm);
std::optional<HashAlgorithm> AlgorithmNamed(std::string_view name);
// Whether ContentHasher computes it.
bool CanCompute(HashAlgorithm algorithm);
// Whether folder hashes can be made of it: the xxh family, whose raw digests the folder
// hashes concatenate.
bool CanHashFolders(HashAlgorithm algorithm);

// Lowercase hex of bytes, and back; nullopt for an odd length or a character that is no hex
// digit (either case is taken).
std::string HexOf(std::string_view bytes);
std::optional<Bytes> BytesOfHex(std::string_view hex);

// The text of a raw digest as a hash list holds it: lowercase hex of the canonical
// (big-endian) bytes for the xxh family, the C4 id of a SHA-512 digest for c4.
std::string DigestText(HashAlgorithm algorithm, std::string_view digest);
// The raw digest of such a text; nullopt when the text is not one of the algorithm.
std::optional<Bytes> DigestOfText(HashAlgorithm algorithm, std::string_view text);

// Hashes bytes given in pieces with one algorithm that CanCompute.
class ContentHasher {
public:
    explicit ContentHasher(HashAlgorithm algorithm);
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    HashAlgorithm algorithm() const { return algorithm_; }
    void Update(const char* data, size_t count);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The raw digest of everything given so far (8 bytes for xxh64 and xxh3, 16 for
    // xxh128, big-endian; the 64 bytes of SHA-512 for c4). The hasher may be fed on after.
    Bytes Digest() const;
    // DigestText of Digest().
    std::string DigestText() const;

    // The raw digest of bytes, in one call.
    static Bytes Of(HashAlgorithm algorithm, std::string_view bytes);

private:
    struct State;
    HashAlgorithm algorithm_;
    std::unique_ptr<State> state_;
};

// Called after each piece with its byte count; false stops the hashing (kStoppedCode).
using HashedPiece = std::function<bool(size_t bytes)>;

// Reads the file at path once from the disk (what the page cache holds of it is dropped
// first, so that a check proves the disk and not memory), feeding every algorithm, and gives
// their raw digests in the order asked. nullopt, with error set, when it cannot be opened,
// gives out before its length, or eachPiece stops it. Algorithms must all CanCompute.
std::optional<std::vector<Bytes>> HashFile(FileSystem& fs, const std::string& path,
                                           const std::vector<HashAlgorithm>& algorithms,
                                           FileError* error, const HashedPiece& eachPiece = {});

}  // namespace mt
