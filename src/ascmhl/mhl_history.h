#pragma once
// The hash history of one folder: the folder "ascmhl" at its root, holding one generation
// file per run and the chain file that lists them. Reads it, and appends generations without
// ever changing one that is there or writing anything outside that folder.

#include <optional>
#include <string>
#include <vector>

#include "ascmhl/mhl_chain.h"
#include "ascmhl/mhl_generation.h"
#include "platform/file_system.h"

namespace mt {

constexpr std::string_view kChainFileName = "ascmhl_chain.xml";

// A generation file found in the history folder.
struct MhlGenerationFile {
    int sequenceNumber = 0;
    std::string fileName;
    std::optional<MhlGeneration> generation;  // nullopt when it could not be read
    std::string c4;                           // of its bytes now; empty when unreadable
    bool inChain = false;
};

class MhlHistory {
public:
    // The history of the folder root (absolute); nothing is read yet.
    MhlHistory(FileSystem& fs, std::string root);
    MhlHistory(const MhlHistory&) = delete;
    MhlHistory& operator=(const MhlHistory&) = delete;

    // Reads the chain and every generation file. A folder without a history is an empty one.
    // False, with why, when the chain file is there but cannot be read or is no chain: then
    // nothing may be appended, so that nothing is lost. Where the chain was being replaced
    // when a run was killed, the earlier chain kept beside it is read.
    bool Load(std::string& error);

    // The chain as read: the generations it lists, in its order.
    const std::vector<MhlChainEntry>& Chain() const { return chain_; }
    // Every generation file in the folder by sequence number, those the chain lacks included.
    const std::vector<MhlGenerationFile>& Generations() const { return generations_; }
    // What does not add up, one sentence each: a generation the chain lists that is missing
    // or whose bytes are not those its C4 id names, a file that cannot be read, a generation
    // the chain lacks that does not follow it, two files of one number.
    const std::vector<std::string>& Problems() const { return problems_; }
    // One more than the highest number of the chain and of the generation files on disk.
    int NextSequenceNumber() const;
    // "NNNN_<root folder name>_<YYYY-MM-DD>_<HHMMSS>Z.mhl", the date in UTC.
    std::string GenerationFileName(int sequenceNumber, TimePoint created) const;
    std::string HistoryFolder() const;

    struct Appended {
        std::string path;  // the generation file written
        int sequenceNumber = 0;
    };
    struct AppendResult {
        std::optional<Appended> appended;
        std::string error;  // why not, when appended is empty
    };
    // Writes generation as the next generation file, then the chain with it. The file is
    // written to a hidden temporary that gets its name only when complete and never replaces
    // a file; the chain is replaced only after that, through a temporary too. Generation files
    // that a killed run left out of the chain and that follow it come into the chain first.
    // On failure nothing of the new generation is left; when the chain alone could not be
    // replaced, the generation file stays (error set) and the next Append or Heal lists it.
    // Needs a successful Load.
    AppendResult Append(const MhlGeneration& generation);
    // Writes the chain again with the generation files it lacks that follow it; nothing when
    // there are none. False, with why, when the chain could not be written.
    bool Heal(std::string& error);

private:
    std::string ChainPath() const;
    std::string PreviousChainPath() const;
    // The chain with the generations that follow it and that it lacks.
    std::vector<MhlChainEntry> HealedChain() const;
    // A hidden temporary in the history folder, held against other processes' clearing
    // while the object lives.
    struct Temporary {
        std::string path;
        std::unique_ptr<WritableFile> held;
    };
    // Writes text into a new temporary; nullopt with why.
    std::optional<Temporary> WriteTemporary(const std::string& name, const std::string& text,
                                            std::string& error);
    // Removes the temporaries that killed runs left in the history folder.
    void RemoveAbandonedTemporaries();
    bool ReplaceChain(const std::vector<MhlChainEntry>& chain, std::string& error);

    FileSystem& fs_;
    std::string root_;
    bool loaded_ = false;
    std::vector<MhlChainEntry> chain_;
    std::vector<MhlGenerationFile> generations_;
    std::vector<std::string> problems_;
};

}  // namespace mt
