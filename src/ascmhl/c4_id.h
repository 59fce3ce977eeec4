#pragma once
// C4 ids: the SHA-512 of some bytes written in base 58, as a chain file names its
// generations ("c4" and 88 characters).

#include <optional>
#include <string>
#include <string_view>

#include "ascmhl/sha512.h"
#include "platform/file_system.h"

namespace mt {

constexpr size_t kC4IdLength = 90;

// "c4", then the digest read as one big-endian number in base 58
// (123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz), left-padded with "1".
std::string C4IdOfDigest(const Sha512::Digest& digest);
std::string C4IdOf(std::string_view bytes);
// The C4 id of a file's bytes; nullopt, with error set, when it cannot be read whole.
std::optional<std::string> C4IdOfFile(FileSystem& fs, const std::string& path, FileError* error);
// The digest a C4 id stands for; nullopt when text is no C4 id (wrong length, prefix or
// character, or a number of more than 512 bits).
std::optional<Sha512::Digest> DigestOfC4Id(std::string_view text);

}  // namespace mt
