#pragma once
// Gathering the facts of many entries of one folder, the portable way: call by call through
// the FileSystem, as every test double and the platforms without a faster way do.

#include <string>
#include <vector>

#include "platform/file_facts.h"
#include "platform/file_system.h"

namespace mt {

// Whether a name can name an entry of a folder: not empty, ".", "..", and without "/" or NUL.
bool IsPlainEntryName(const Bytes& name);

// The facts of each request, in order, asked of fs call by call (Stat, ListAttributes,
// GetAttribute, OpenRead, and the sidecars that listing shows), yielding to the event loop
// after each entry: the reference that the faster ways must agree with. listing is the
// folder's listing, from which the sidecars beside the entries are known. A request whose
// name names no entry (IsPlainEntryName) gets the facts of nothing.
std::vector<GatheredFacts> GatherFactsOneByOne(FileSystem& fs, const std::string& folder,
                                               const std::vector<DirEntry>& listing,
                                               const std::vector<FactsRequest>& requests,
                                               const DataReader& reader);

// The names of the AppleDouble sidecars ("._name") that a listing shows as plain files (no
// folder, no link), sorted, and whether the sidecar of the entry name is among them.
std::vector<Bytes> ListedSidecars(const std::vector<DirEntry>& listing);
bool HasListedSidecar(const std::vector<Bytes>& sidecars, const Bytes& name);

}  // namespace mt
