/*
 * Converts between 64-byte SHA-512 digests and C4 ids, which are "c4" followed by 88 base-58
 * digits, and hashes bytes or a whole file into such an id. C4IdOfDigest and DigestOfC4Id undo
 * each other for every digest. C4IdOfFile streams the file through Sha512 in 1 MiB pieces and then
 * formats the digest with C4IdOfDigest.
 */
#include "ascmhl/c4_id.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace mt {

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// 88 base-58 digits hold more than 512 bits, since 88 × log2(58) ≈ 515.5. Every digest therefore
// fits.
constexpr size_t kDigits = kC4IdLength - 2;
constexpr size_t kReadPiece = 1 << 20;

}  // namespace

std::string C4IdOfDigest(const Sha512::Digest& digest) {
    // Long division of the 512-bit number by 58, one base-58 digit per pass, least first.
    std::vector<unsigned> number(digest.begin(), digest.end());
    std::string digits;
    digits.reserve(kDigits);
    // The loop always runs exactly 88 passes, even after the number has reached zero. A small
    // value therefore comes out left-padded with kAlphabet[0], "1".
    while (digits.size() < kDigits) {
        unsigned remainder = 0;
        for (unsigned& byte : number) {
            // remainder is below 58, so value stays below 58 × 256 and fits easily. Each byte
            // becomes its quotient, which leaves the whole number divided by 58. For example,
            // bytes {1, 0} (which is 256) become {0, 4} with remainder 24.
            const unsigned value = remainder * 256 + byte;
            byte = value / 58;
            remainder = value % 58;
        }
        digits += kAlphabet[remainder];
    }
    std::reverse(digits.begin(), digits.end());
    return "c4" + digits;
}

std::string C4IdOf(std::string_view bytes) { return C4IdOfDigest(Sha512::Of(bytes)); }

std::optional<std::string> C4IdOfFile(FileSystem& fs, const std::string& path, FileError* error) {
    FileError openError;
    auto file = fs.OpenRead(path, &openError);
    if (!file) {
        // If OpenRead fails without filling in an error, ENOENT is reported.
        if (error) *error = openError.ok() ? ErrorFromSystem(ENOENT) : openError;
        return std::nullopt;
    }
    Sha512 hasher;
    std::vector<char> buffer(kReadPiece);
    uint64_t position = 0;
    // A zero count ends the loop at end of file and on a failed read alike. The length check after
    // the loop tells the two apart.
    while (size_t got = file->ReadAt(position, buffer.data(), buffer.size())) {
        hasher.Update(buffer.data(), got);
        position += got;
    }
    if (position < file->Length()) {
        if (error) *error = ErrorFromSystem(EIO);
        return std::nullopt;
    }
    return C4IdOfDigest(hasher.Finish());
}

std::optional<Sha512::Digest> DigestOfC4Id(std::string_view text) {
    if (text.size() != kC4IdLength || text.substr(0, 2) != "c4") return std::nullopt;
    // number = number * 58 + digit, in 64 big-endian bytes; a carry out of the top byte
    // means the id stands for more than 512 bits.
    Sha512::Digest number{};
    for (char c : text.substr(2)) {
        const size_t digit = kAlphabet.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        unsigned carry = static_cast<unsigned>(digit);
        // Multiplies the number by 58 and adds the digit, walking from the least significant byte
        // upward. The high bits of each product carry into the next byte.
        for (size_t i = number.size(); i-- > 0;) {
            const unsigned value = number[i] * 58u + carry;
            number[i] = static_cast<unsigned char>(value & 0xFF);
            carry = value >> 8;
        }
        if (carry != 0) return std::nullopt;
    }
    return number;
}

}  // namespace mt
