#pragma once
// The search behind a bin: many byte strings looked for at once in a file read piece by
// piece, so that memory stays a fixed window plus the strings whatever the size of the file,
// and the file is read once for all of them.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace mt {

// The size of the pieces a search reads: small enough that a piece and the filter it is
// searched against stay in a core's cache together. 128 KB: on the bin case (100,000 ids, a
// 50 MB bin) 32 KB measured 7% slower and 512 KB 5% faster; kept, as it is the search's fixed
// memory and sets the size from which a bin is searched on threads.
inline constexpr size_t kBinSearchWindow = size_t(1) << 17;

// For each needle, whether its bytes occur anywhere in file (an empty needle never does).
// Reads file once from its start in pieces of kBinSearchWindow bytes, each searched together
// with the last (longest needle - 1) bytes before it, so that no occurrence across two pieces
// is missed. Stops early once every needle is found (a large file, searched on every core,
// may have one more piece read per core by then), and at the first read that gives nothing
// (the end, or a file cut short). afterPiece, when given, runs on the calling thread: after
// each piece, or, while the threads search a large file, about every 10 ms. The file is read
// from one thread at a time, but not always from the calling one.
std::vector<bool> FindEach(ReadableFile& file, const std::vector<Bytes>& needles,
                           const std::function<void()>& afterPiece = {});
// The same for needles the caller holds elsewhere: nothing of them is copied but 8 bytes of
// each mob id. head: the first bytes of the file, which the caller has read already (to learn
// the bin's byte order): the search takes them as read and reads on after them.
std::vector<bool> FindEachInPlace(ReadableFile& file, std::span<const std::string_view> needles,
                                  const std::function<void()>& afterPiece = {},
                                  std::string_view head = {});

}  // namespace mt
