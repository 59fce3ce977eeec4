/*
 * Names the ASC MHL hash algorithms and gives their raw digest sizes and text forms. It also wraps
 * xxHash and Sha512 behind one incremental ContentHasher. A hasher is made for one algorithm and
 * fed by any number of Update calls. Digest reads the result without spending the state, so
 * feeding may go on afterwards. HashFile feeds every hasher it was asked for from one shared read
 * buffer, so several digests cost a single pass over the file. DigestText and DigestOfText convert
 * between raw digests and the hex or C4 text that a hash list stores.
 */
#include "ascmhl/content_hasher.h"

#include <array>
#include <cerrno>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "ascmhl/c4_id.h"
#include "ascmhl/sha512.h"

namespace mt {

namespace {

// AlgorithmName and AlgorithmNamed both search this table in order. Names are compared exactly,
// case included, so "XXH64" is not found.
constexpr std::array<std::pair<HashAlgorithm, std::string_view>, 6> kNames = {{
    {HashAlgorithm::C4, "c4"},
    {HashAlgorithm::Md5, "md5"},
    {HashAlgorithm::Sha1, "sha1"},
    {HashAlgorithm::Xxh128, "xxh128"},
    {HashAlgorithm::Xxh3, "xxh3"},
    {HashAlgorithm::Xxh64, "xxh64"},
}};

// A file is read in pieces of this size: large enough that the calls cost nothing beside the
// hashing, small enough to stay in the caches.
constexpr size_t kReadPiece = 1 << 20;

// These are the byte lengths that DigestOfText requires of decoded hex. md5 and sha1 are listed
// although they are never computed, so that their recorded texts can still be checked. The final
// return 0 is reached only by a value outside the enumerators.
size_t RawDigestSize(HashAlgorithm algorithm) {
    switch (algorithm) {
        case HashAlgorithm::Xxh64:
        case HashAlgorithm::Xxh3: return 8;
        case HashAlgorithm::Xxh128:
        case HashAlgorithm::Md5: return 16;
        case HashAlgorithm::Sha1: return 20;
        case HashAlgorithm::C4: return Sha512::kDigestSize;
    }
    return 0;
}

// Returns -1 for any character that is not a hex digit. Upper-case and lower-case letters are both
// accepted.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view AlgorithmName(HashAlgorithm algorithm) {
    for (const auto& [each, name] : kNames) {
        if (each == algorithm) return name;
    }
    // An algorithm missing from the table gets an empty name.
    return {};
}

std::optional<HashAlgorithm> AlgorithmNamed(std::string_view name) {
    for (const auto& [each, text] : kNames) {
        if (text == name) return each;
    }
    return std::nullopt;
}

bool CanCompute(HashAlgorithm algorithm) {
    return algorithm != HashAlgorithm::Md5 && algorithm != HashAlgorithm::Sha1;
}

bool CanHashFolders(HashAlgorithm algorithm) {
    return algorithm == HashAlgorithm::Xxh64 || algorithm == HashAlgorithm::Xxh3 ||
           algorithm == HashAlgorithm::Xxh128;
}

std::string HexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The high nibble is written first, so byte 0x0f followed by byte 0xa0 gives "0fa0".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::optional<Bytes> BytesOfHex(std::string_view hex) {
    // An odd count of digits cannot make whole bytes. An empty text gives empty bytes.
    if (hex.size() % 2 != 0) return std::nullopt;
    Bytes bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example, "Af" gives 10 × 16 + 15 = 175.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string DigestText(HashAlgorithm algorithm, std::string_view digest) {
    // A C4 digest of any length other than 64 bytes is written as hex rather than as a C4 id.
    if (algorithm == HashAlgorithm::C4 && digest.size() == Sha512::kDigestSize) {
        Sha512::Digest sha;
        std::copy(digest.begin(), digest.end(), sha.begin());
        return C4IdOfDigest(sha);
    }
    return HexOf(digest);
}

std::optional<Bytes> DigestOfText(HashAlgorithm algorithm, std::string_view text) {
    // C4 text goes through DigestOfC4Id, which checks the length, the prefix and the alphabet
    // itself. Every other algorithm takes hex that must decode to exactly RawDigestSize bytes. So
    // "abcd" is rejected for xxh64, because it is 2 bytes and not 8.
    if (algorithm == HashAlgorithm::C4) {
        auto digest = DigestOfC4Id(text);
        if (!digest) return std::nullopt;
        return Bytes(digest->begin(), digest->end());
    }
    auto bytes = BytesOfHex(text);
    if (!bytes || bytes->size() != RawDigestSize(algorithm)) return std::nullopt;
    return bytes;
}

// State holds one slot per family, but only the slot matching algorithm_ is ever touched. xxh3 and
// xxh128 share one XXH3 state, which is reset for the right width in the constructor.
struct ContentHasher::State {
    XXH64_state_t xxh64;
    XXH3_state_t xxh3;  // for xxh3 and xxh128 alike
    Sha512 sha512;
};

ContentHasher::ContentHasher(HashAlgorithm algorithm)
    : algorithm_(algorithm), state_(std::make_unique<State>()) {
    // C4 uses Sha512 as it was constructed. md5 and sha1 get no state at all: Update ignores them
    // and Digest returns empty bytes.
    switch (algorithm_) {
        case HashAlgorithm::Xxh64: XXH64_reset(&state_->xxh64, 0); break;
        case HashAlgorithm::Xxh3: XXH3_64bits_reset(&state_->xxh3); break;
        case HashAlgorithm::Xxh128: XXH3_128bits_reset(&state_->xxh3); break;
        default: break;
    }
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::Update(const char* data, size_t count) {
    switch (algorithm_) {
        case HashAlgorithm::Xxh64: XXH64_update(&state_->xxh64, data, count); break;
        case HashAlgorithm::Xxh3: XXH3_64bits_update(&state_->xxh3, data, count); break;
        case HashAlgorithm::Xxh128: XXH3_128bits_update(&state_->xxh3, data, count); break;
        case HashAlgorithm::C4: state_->sha512.Update(data, count); break;
        default: break;
    }
}

Bytes ContentHasher::Digest() const {
    switch (algorithm_) {
        case HashAlgorithm::Xxh64: {
            XXH64_canonical_t canonical;
            // The canonical form is big-endian, so the digest bytes and their hex do not depend on
            // the host's byte order.
            XXH64_canonicalFromHash(&canonical, XXH64_digest(&state_->xxh64));
            return Bytes(reinterpret_cast<const char*>(canonical.digest), sizeof canonical);
        }
        case HashAlgorithm::Xxh3: {
            XXH64_canonical_t canonical;
            XXH64_canonicalFromHash(&canonical, XXH3_64bits_digest(&state_->xxh3));
            return Bytes(reinterpret_cast<const char*>(canonical.digest), sizeof canonical);
        }
        case HashAlgorithm::Xxh128: {
            XXH128_canonical_t canonical;
            XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&state_->xxh3));
            return Bytes(reinterpret_cast<const char*>(canonical.digest), sizeof canonical);
        }
        case HashAlgorithm::C4: {
            Sha512 copy = state_->sha512;  // Finish spends the hasher; this one goes on
            const Sha512::Digest digest = copy.Finish();
            return Bytes(digest.begin(), digest.end());
        }
        default: return {};
    }
}

std::string ContentHasher::DigestText() const { return mt::DigestText(algorithm_, Digest()); }

Bytes ContentHasher::Of(HashAlgorithm algorithm, std::string_view bytes) {
    ContentHasher hasher(algorithm);
    hasher.Update(bytes);
    return hasher.Digest();
}

std::optional<std::vector<Bytes>> HashFile(FileSystem& fs, const std::string& path,
                                           const std::vector<HashAlgorithm>& algorithms,
                                           FileError* error, const HashedPiece& eachPiece) {
    FileError openError;
    auto file = fs.OpenRead(path, &openError);
    if (!file) {
        if (error) *error = openError.ok() ? ErrorFromSystem(ENOENT) : openError;
        return std::nullopt;
    }
    file->ForgetCachedData();
    // One hasher is made per requested algorithm, in the same order, so digests[i] belongs to
    // algorithms[i]. An algorithm asked for twice gets two hashers.
    std::vector<std::unique_ptr<ContentHasher>> hashers;
    for (HashAlgorithm algorithm : algorithms) {
        hashers.push_back(std::make_unique<ContentHasher>(algorithm));
    }
    // The length is read once, right after opening. It is the only way to tell a failed read from
    // the end of the file.
    const uint64_t length = file->Length();
    std::vector<char> buffer(kReadPiece);
    uint64_t position = 0;
    while (true) {
        const size_t got = file->ReadAt(position, buffer.data(), buffer.size());
        if (got == 0) break;
        for (auto& hasher : hashers) hasher->Update(buffer.data(), got);
        position += got;
        // eachPiece runs after the piece has gone into every hasher. Returning false abandons the
        // file with kStoppedCode, and no digests are given.
        if (eachPiece && !eachPiece(got)) {
            if (error) *error = {kStoppedCode, "Stopped by the user"};
            return std::nullopt;
        }
    }
    // ReadAt tells a failed read from the end only by the length the file had when opened.
    if (position < length) {
        if (error) *error = ErrorFromSystem(EIO);
        return std::nullopt;
    }
    std::vector<Bytes> digests;
    // Digests are read only after the whole file has been read and checked, so a short read never
    // produces digests.
    for (auto& hasher : hashers) digests.push_back(hasher->Digest());
    return digests;
}

}  // namespace mt
