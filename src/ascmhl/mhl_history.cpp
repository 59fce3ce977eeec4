/*
 * Reads a folder's hash history, meaning its numbered generation files and the chain file that
 * lists them with their C4 ids, and appends new generations to it. Load must succeed first: it
 * rebuilds chain_, generations_ and problems_ from disk, and Append and Heal refuse to run until
 * it has. Append names the generation file through a temporary and a rename, then calls
 * ReplaceChain, which moves the old chain aside to a hidden ".previous" name before renaming the
 * new chain in. Load reads that earlier chain when the chain file itself is absent. HealedChain
 * extends the chain with unlisted files numbered right after it, and Load, Heal and Append all
 * build on it.
 */
#include "ascmhl/mhl_history.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "ascmhl/c4_id.h"
#include "ascmhl/ignore_patterns.h"
#include "ascmhl/mhl_dates.h"
#include "ascmhl/mhl_text.h"
#include "platform/folder_item.h"
#include "platform/temporary_names.h"

namespace mt {

namespace {

// Text is written in pieces of this size; a 150 KiB text goes out as writes of 64, 64 and 22 KiB.
constexpr size_t kWriteChunk = 64 * 1024;
// How many temporary names are tried while each one collides with an existing file.
constexpr int kMostTemporaryAttempts = 100;
// The old chain is renamed to this while the new one takes its place; the leading '.' makes
// SequenceNumberOf reject it, so it never counts as a generation.
constexpr std::string_view kPreviousChainName = ".ascmhl_chain.xml.previous";

// The sequence number a generation file's name starts with ("0002_..."); 0 when it is no
// generation file's name.
int SequenceNumberOf(std::string_view name) {
    // Hidden names and names not ending in ".mhl" are rejected before any parsing.
    if (name.empty() || name[0] == '.' || name.size() < 4 ||
        name.substr(name.size() - 4) != ".mhl") {
        return 0;
    }
    const size_t underscore = name.find('_');
    // Between 4 and 9 characters must come before the first underscore: "0002_x.mhl" gives 2,
    // while "12_x.mhl" gives 0. Nine digits still fit an int.
    if (underscore == std::string_view::npos || underscore < 4 || underscore > 9) return 0;
    int number = 0;
    auto [end, problem] = std::from_chars(name.data(), name.data() + underscore, number);
    // Every character before the underscore must belong to the number, so "00a2_x.mhl" gives 0; an
    // out-of-range value also gives 0. A leading '-' parses to a negative number, which Load skips
    // like 0.
    if (problem != std::errc() || end != name.data() + underscore) return 0;
    return number;
}

}  // namespace

MhlHistory::MhlHistory(FileSystem& fs, std::string root) : fs_(fs), root_(std::move(root)) {}

std::string MhlHistory::HistoryFolder() const {
    return JoinPath(root_, std::string(kHistoryFolderName));
}
std::string MhlHistory::ChainPath() const {
    return JoinPath(HistoryFolder(), std::string(kChainFileName));
}
std::string MhlHistory::PreviousChainPath() const {
    return JoinPath(HistoryFolder(), std::string(kPreviousChainName));
}

bool MhlHistory::Load(std::string& error) {
    // Cleared first, so a Load that fails leaves Append and Heal refusing to write.
    loaded_ = false;
    chain_.clear();
    generations_.clear();
    problems_.clear();
    const FileInfo folder = fs_.Stat(HistoryFolder());
    // A root without a history folder is an empty history, and the read succeeds.
    if (!folder.exists) {
        loaded_ = true;
        return true;
    }
    if (!folder.isFolder) {
        error = HistoryFolder() + " is no folder";
        return false;
    }

    std::string chainPath = ChainPath();
    // The chain missing while the previous one exists means a run was killed between moving the
    // old chain aside and naming the new one.
    if (!fs_.Stat(chainPath).exists && fs_.Stat(PreviousChainPath()).exists) {
        chainPath = PreviousChainPath();
    }
    // With neither file present the chain stays empty, so every generation file on disk counts as
    // outside it.
    if (fs_.Stat(chainPath).exists) {
        auto bytes = ReadWholeFile(fs_, chainPath);
        if (!bytes) {
            error = "the chain file " + chainPath + " cannot be read";
            return false;
        }
        MhlChainRead read = ReadChainXml(*bytes);
        if (!read.chain) {
            error = "the chain file " + chainPath + " is no chain: " + read.error;
            return false;
        }
        chain_ = std::move(*read.chain);
    }

    // Chain entries keyed by path text; each one matched to a file is erased, so what remains
    // afterwards is listed but missing.
    std::map<std::string, const MhlChainEntry*> listed;
    for (const MhlChainEntry& entry : chain_) listed[entry.path] = &entry;
    std::map<int, int> filesOfNumber;
    for (const DirEntry& entry : fs_.List(HistoryFolder())) {
        const int number = SequenceNumberOf(entry.name);
        // Names that are not generation files, numbers of 0 or below, folders and symlinks are all
        // skipped.
        if (number <= 0 || entry.isFolder || entry.isSymlink) continue;
        // An unreadable or unparsable file is still recorded, with generation empty and, when
        // unreadable, c4 empty, so it still counts toward numbering.
        MhlGenerationFile& file = generations_.emplace_back();
        file.sequenceNumber = number;
        file.fileName = entry.name;
        ++filesOfNumber[number];
        auto bytes = ReadWholeFile(fs_, JoinPath(HistoryFolder(), entry.name));
        if (!bytes) {
            problems_.push_back("The generation file " + MhlPathText(entry.name) +
                                " cannot be read.");
        } else {
            // The C4 id is taken from the raw bytes, even when they then fail to parse.
            file.c4 = C4IdOf(*bytes);
            MhlGenerationRead read = ReadGenerationXml(*bytes);
            if (read.generation) {
                file.generation = std::move(read.generation);
            } else {
                problems_.push_back("The generation file " + MhlPathText(entry.name) +
                                    " is no hash list: " + read.error);
            }
        }
        // The chain records path text, so the disk name is compared in that form.
        auto inChain = listed.find(MhlPathText(entry.name));
        if (inChain != listed.end()) {
            file.inChain = true;
            // The C4 check needs bytes that were read, so it is skipped for unreadable files.
            if (!file.c4.empty() && inChain->second->c4 != file.c4) {
                problems_.push_back("The generation file " + MhlPathText(entry.name) +
                                    " is not what the chain recorded: its C4 id differs.");
            }
            if (inChain->second->sequenceNumber != number) {
                problems_.push_back("The chain lists " + MhlPathText(entry.name) +
                                    " under another number.");
            }
            listed.erase(inChain);
        }
    }
    // Sorted by number, then by name, so two files sharing a number keep a fixed order.
    std::sort(generations_.begin(), generations_.end(),
              [](const MhlGenerationFile& a, const MhlGenerationFile& b) {
                  return a.sequenceNumber != b.sequenceNumber ? a.sequenceNumber < b.sequenceNumber
                                                              : a.fileName < b.fileName;
              });
    for (const auto& [path, entry] : listed) {
        problems_.push_back("The generation file " + path + " that the chain lists is missing.");
    }
    for (const auto& [number, count] : filesOfNumber) {
        if (count > 1) {
            problems_.push_back(std::to_string(count) + " generation files have the number " +
                                std::to_string(number) + ".");
        }
    }
    // A file that is neither in the chain nor joined by healing is reported, because no later Heal
    // will bring it in.
    const std::vector<MhlChainEntry> healed = HealedChain();
    for (const MhlGenerationFile& file : generations_) {
        const bool willJoin = std::any_of(
            healed.begin(), healed.end(),
            [&](const MhlChainEntry& e) { return e.path == MhlPathText(file.fileName); });
        if (!willJoin && !file.inChain) {
            problems_.push_back("The generation file " + MhlPathText(file.fileName) +
                                " is not in the chain and does not follow it.");
        }
    }
    loaded_ = true;
    return true;
}

std::vector<MhlChainEntry> MhlHistory::HealedChain() const {
    // Starts from the last number in the chain, or 0 when the chain is empty, and works on a copy.
    std::vector<MhlChainEntry> chain = chain_;
    int last = 0;
    for (const MhlChainEntry& entry : chain_) last = std::max(last, entry.sequenceNumber);
    // A run killed between writing its generation and the chain leaves a readable file of the
    // next number that the chain lacks; several such runs leave several, one number each.
    for (bool added = true; added;) {
        added = false;
        std::vector<const MhlGenerationFile*> next;
        for (const MhlGenerationFile& file : generations_) {
            if (file.sequenceNumber == last + 1) next.push_back(&file);
        }
        // A number joins only when exactly one file holds it, that file is not already in the
        // chain, and it parsed. Example: the chain ends at 3 and readable files 4 and 5 are
        // unlisted, so passes add 4, then 5, then stop; two files numbered 4 stop it at 3.
        if (next.size() == 1 && !next.front()->inChain && next.front()->generation) {
            chain.push_back({last + 1, MhlPathText(next.front()->fileName), next.front()->c4});
            ++last;
            added = true;
        }
    }
    return chain;
}

int MhlHistory::NextSequenceNumber() const {
    int last = 0;
    for (const MhlChainEntry& entry : chain_) last = std::max(last, entry.sequenceNumber);
    // Unlisted and unreadable files count too, so a new file never reuses a number already on
    // disk: a chain ending at 3 plus a stray file 5 gives 6.
    for (const MhlGenerationFile& file : generations_) last = std::max(last, file.sequenceNumber);
    return last + 1;
}

std::string MhlHistory::GenerationFileName(int sequenceNumber, TimePoint created) const {
    std::string folderName = MhlPathText(LastComponent(root_));
    // Any '/' becomes '_' so the folder name cannot add a path component.
    std::replace(folderName.begin(), folderName.end(), '/', '_');
    char number[16];
    // At least four digits: 7 gives "0007" and 12345 gives "12345". The 16-byte buffer holds any
    // int.
    std::snprintf(number, sizeof number, "%04d", sequenceNumber);
    return std::string(number) + "_" + folderName + "_" + MhlFileNameDate(created) + ".mhl";
}

std::optional<MhlHistory::Temporary> MhlHistory::WriteTemporary(const std::string& name,
                                                                const std::string& text,
                                                                std::string& error) {
    // Each attempt draws a new temporary name; only a name collision leads to another try.
    for (int attempt = 0; attempt < kMostTemporaryAttempts; ++attempt) {
        Temporary temporary{JoinPath(HistoryFolder(), TemporaryName(name)), nullptr};
        FileError failure;
        temporary.held = fs_.CreateTemporary(temporary.path, &failure);
        if (!temporary.held) {
            if (failure.code == kFileExistsCode) continue;
            error = "no file could be made in " + HistoryFolder() + " (" + failure.message + ")";
            return std::nullopt;
        }
        // Stops at the first failed write, leaving failure set.
        for (size_t at = 0; at < text.size() && failure.ok(); at += kWriteChunk) {
            failure =
                temporary.held->Write(text.data() + at, std::min(kWriteChunk, text.size() - at));
        }
        if (failure.ok()) failure = temporary.held->Finish();
        // The returned Temporary keeps the file held, and the caller renames it while it is still
        // held.
        if (failure.ok()) return temporary;
        // The held file is released before the partial temporary is deleted, so a failed write
        // leaves nothing behind.
        temporary.held.reset();
        fs_.Remove(temporary.path);
        error = "the file " + name + " could not be written (" + failure.message + ")";
        return std::nullopt;
    }
    error = "no temporary name is free in " + HistoryFolder();
    return std::nullopt;
}

void MhlHistory::RemoveAbandonedTemporaries() {
    for (const DirEntry& entry : fs_.List(HistoryFolder())) {
        // Only plain files with temporary names are handed over; fs_.RemoveAbandonedTemporary
        // decides for each one.
        if (!entry.isFolder && !entry.isSymlink && IsTemporaryName(entry.name)) {
            fs_.RemoveAbandonedTemporary(JoinPath(HistoryFolder(), entry.name));
        }
    }
}

bool MhlHistory::ReplaceChain(const std::vector<MhlChainEntry>& chain, std::string& error) {
    // The full new chain is on disk before anything else is touched; if this fails, the old chain
    // is unchanged.
    auto temporary = WriteTemporary(std::string(kChainFileName), WriteChainXml(chain), error);
    if (!temporary) return false;
    // Rename never replaces, so the old chain steps aside first; a run killed before the new
    // one has its name leaves the old one there, which Load reads.
    const bool hadChain = fs_.Stat(ChainPath()).exists;
    if (hadChain) {
        // A leftover previous chain is removed so the rename has a free target.
        if (fs_.Stat(PreviousChainPath()).exists) fs_.Remove(PreviousChainPath());
        FileError aside = fs_.Rename(ChainPath(), PreviousChainPath());
        if (!aside.ok()) {
            // The old chain is still in place, so only the temporary needs removing.
            fs_.Remove(temporary->path);
            error = "the chain file could not be replaced (" + aside.message + ")";
            return false;
        }
    }
    FileError named = fs_.Rename(temporary->path, ChainPath());
    if (!named.ok()) {
        // The old chain gets its name back, so a failed replacement leaves the history as it was.
        if (hadChain) fs_.Rename(PreviousChainPath(), ChainPath());
        fs_.Remove(temporary->path);
        error = "the chain file could not be replaced (" + named.message + ")";
        return false;
    }
    if (fs_.Stat(PreviousChainPath()).exists) fs_.Remove(PreviousChainPath());
    chain_ = chain;
    // inChain is recomputed for every file from the new chain, so Load's flags stay in line with
    // what is on disk.
    for (MhlGenerationFile& file : generations_) {
        file.inChain = std::any_of(chain_.begin(), chain_.end(), [&](const MhlChainEntry& e) {
            return e.path == MhlPathText(file.fileName);
        });
    }
    return true;
}

bool MhlHistory::Heal(std::string& error) {
    if (!loaded_) {
        error = "the history has not been read";
        return false;
    }
    std::vector<MhlChainEntry> healed = HealedChain();
    // HealedChain only appends, so an equal size means nothing was added and nothing is written.
    if (healed.size() == chain_.size()) return true;
    if (!ReplaceChain(healed, error)) return false;
    return true;
}

MhlHistory::AppendResult MhlHistory::Append(const MhlGeneration& generation) {
    AppendResult result;
    if (!loaded_) {
        result.error = "the history has not been read";
        return result;
    }
    const FileInfo folder = fs_.Stat(HistoryFolder());
    if (!folder.exists) {
        FileError made = fs_.CreateFolder(HistoryFolder());
        if (!made.ok()) {
            result.error =
                "the folder " + HistoryFolder() + " could not be made (" + made.message + ")";
            return result;
        }
    } else if (!folder.isFolder) {
        result.error = HistoryFolder() + " is no folder";
        return result;
    } else {
        // Temporaries are only cleared from a folder that already existed; a new folder has none.
        RemoveAbandonedTemporaries();
    }

    const int number = NextSequenceNumber();
    const std::string name = GenerationFileName(number, generation.creator.creationDate);
    const std::string path = JoinPath(HistoryFolder(), name);
    // Serialized once, so the C4 id below names exactly the bytes that were written.
    const std::string text = WriteGenerationXml(generation);
    auto temporary = WriteTemporary(name, text, result.error);
    if (!temporary) return result;
    // Rename never replaces, so a file already holding this name makes Append fail rather than
    // overwrite it.
    FileError named = fs_.Rename(temporary->path, path);
    if (!named.ok()) {
        fs_.Remove(temporary->path);
        result.error =
            "the generation file " + name + " could not be given its name (" + named.message + ")";
        return result;
    }
    // Recorded in memory only after the file has its name, so HealedChain below can pick it up.
    MhlGenerationFile& file = generations_.emplace_back();
    file.sequenceNumber = number;
    file.fileName = name;
    file.generation = generation;
    file.c4 = C4IdOf(text);

    std::vector<MhlChainEntry> chain = HealedChain();
    // Example: the chain ends at 3 and file 4 is unparsable, so the new number is 5; healing stops
    // at 3 and 5 is pushed after it. If file 4 had been readable, healing would add 4 and then 5.
    if (chain.empty() || chain.back().sequenceNumber != number) {
        // A gap before it (a generation that could not join the chain) does not keep it out.
        chain.push_back({number, MhlPathText(name), file.c4});
    }
    if (!ReplaceChain(chain, result.error)) {
        // The generation file stays on disk and in generations_ with inChain false; a later Heal
        // or Append brings it into the chain.
        result.error = "the generation file " + name + " was written, but " + result.error;
        return result;
    }
    result.appended = Appended{path, number};
    return result;
}

}  // namespace mt
