#pragma once
// The Linux gather: the facts of a folder's entries relative to the folder's descriptor, each
// file opened once (statx, the attribute listing and the data reader all ask the open file),
// on every core, or with many entries in flight where the volume makes each call wait (a
// network share, a cold disk: seen by whether the first entries' calls waited), and no attribute
// listing for a file found without attributes last time whose change time has not moved
// (AttributeFreeFiles). Its answers are those of OneByOneFolderFacts;
// tests/platform/folder_facts_test.cpp holds the two side by side.

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/folder_facts.h"
#include "platform/linux/attribute_free_files.h"

namespace mt {

// The steps of a gather where a real disk fails on its own, failed on purpose by a test for
// the entry of a name: opening it, reading its data, listing its attributes. Asked from
// several threads at once.
class GatherFaults {
public:
    virtual ~GatherFaults() = default;
    // The error number to fail opening the entry with; 0 opens it.
    virtual int OpenError(const Bytes& name) const = 0;
    // Whether every read of the entry's data gives nothing, as after a read error.
    virtual bool ReadFails(const Bytes& name) const = 0;
    // The error number to fail listing its attributes with; 0 lists them.
    virtual int AttributeListingError(const Bytes& name) const = 0;
    // Runs before the entry's first call: a test may wait here, as a slow volume does.
    virtual void BeforeEntry(const Bytes& name) const { (void)name; }
};

// Threads: gathers of different folders may run at once; what they remember of a folder
// (AttributeFreeFiles) and of a volume (whether its calls wait) is kept behind a lock.
class LinuxFolderFacts : public FolderFacts {
public:
    // fs: where a folder that cannot be opened is gathered one by one. faults: none in the
    // application.
    explicit LinuxFolderFacts(FileSystem& fs, const GatherFaults* faults = nullptr)
        : fs_(fs), faults_(faults) {}
    void GatherInto(const std::string& folder, const std::vector<DirEntry>& listing,
                    const std::vector<FactsRequest>& requests, const DataReader& reader,
                    const std::function<void(size_t, GatheredFacts&&)>& take) override;
    // The first folder listed here; the others at once where that listing waited.
    std::vector<std::vector<DirEntry>> ListEach(FileSystem& fs,
                                                const std::vector<std::string>& folders) override;

private:
    // Whether the last gather on the device found its calls waiting.
    bool Waits(std::optional<uint64_t> device) const;
    void NoteWaits(std::optional<uint64_t> device, bool waits);

    FileSystem& fs_;
    const GatherFaults* const faults_;
    AttributeFreeFiles attributeFree_;
    mutable std::mutex waitingMutex_;
    std::unordered_set<uint64_t> waitingDevices_;
};

}  // namespace mt
