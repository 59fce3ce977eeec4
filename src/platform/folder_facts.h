#pragma once
// The facts of many entries of one folder, gathered at once: the one pass of a scan over a
// folder. A door of its own beside FileSystem, so that the seam stays narrow and a platform
// may know a faster way than asking call by call (the Linux gather, relative to the folder,
// on every core); every faster way is tested against the one-by-one way here.
//
// Threads: a gather may run its reader and hand facts over on several threads at once, for
// different requests; what it is given (listing, requests) it only reads.

#include <functional>
#include <string>
#include <vector>

#include "platform/file_facts.h"
#include "platform/file_system.h"

namespace mt {

class FolderFacts {
public:
    virtual ~FolderFacts() = default;

    // The facts of request i of folder handed to take(i, facts), each once, in no set order
    // and possibly on several threads at once for different i; returns when all are handed
    // over. listing is the folder's listing as FileSystem::List gave it: the sidecars beside
    // the entries are known from it. reader runs on the data fork of each request that asks
    // for it. A request whose name names no entry (IsPlainEntryName) gets the facts of
    // nothing. The caller's event loop turns meanwhile (YieldToEventLoop).
    virtual void GatherInto(const std::string& folder, const std::vector<DirEntry>& listing,
                            const std::vector<FactsRequest>& requests, const DataReader& reader,
                            const std::function<void(size_t, GatheredFacts&&)>& take) = 0;

    // The listings of folders, each as fs.List gives it, in their order; where the volume
    // makes each call wait, several asked at once. The caller's event loop turns meanwhile.
    virtual std::vector<std::vector<DirEntry>> ListEach(FileSystem& fs,
                                                        const std::vector<std::string>& folders);

    // The same, kept in a list in the order of requests.
    std::vector<GatheredFacts> Gather(const std::string& folder,
                                      const std::vector<DirEntry>& listing,
                                      const std::vector<FactsRequest>& requests,
                                      const DataReader& reader);
};

// Asks fs call by call (Stat, ListAttributes, GetAttribute, OpenRead, and the sidecars that
// the listing shows), one entry after another, handing each over and yielding to the event
// loop after it: the
// reference every faster way must agree with, and the way of every test double.
class OneByOneFolderFacts : public FolderFacts {
public:
    explicit OneByOneFolderFacts(FileSystem& fs) : fs_(fs) {}
    void GatherInto(const std::string& folder, const std::vector<DirEntry>& listing,
                    const std::vector<FactsRequest>& requests, const DataReader& reader,
                    const std::function<void(size_t, GatheredFacts&&)>& take) override;

private:
    FileSystem& fs_;
};

// What OneByOneFolderFacts gives, as a list in the order of requests.
std::vector<GatheredFacts> GatherFactsOneByOne(FileSystem& fs, const std::string& folder,
                                               const std::vector<DirEntry>& listing,
                                               const std::vector<FactsRequest>& requests,
                                               const DataReader& reader);

// Whether a name can name an entry of a folder: not empty, ".", "..", and without "/" or NUL.
bool IsPlainEntryName(const Bytes& name);

// The names of the AppleDouble sidecars ("._name") that a listing shows as plain files (no
// folder, no link), sorted, and whether the sidecar of the entry name is among them.
std::vector<Bytes> ListedSidecars(const std::vector<DirEntry>& listing);
bool HasListedSidecar(const std::vector<Bytes>& sidecars, const Bytes& name);

}  // namespace mt
