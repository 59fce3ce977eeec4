#pragma once
// What a command that moves or copies files is about to do, worked out before it starts, so
// that the user can see it (and a dry run can print it) before anything moves.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalogue/media_file.h"

namespace mt {

struct PlannedFile {
    // Paths as bytes, as the file system has them.
    std::string source;
    std::string target;
    uint64_t bytes = 0;
};

struct CommandPlan {
    // The command's name, for the affirmative button ("Sift Project", "Copy Bin", ...).
    std::string command;
    // The question in plain words, for display: "Sift 120 files (42.1 GB) of Spot30 into
    // Spot30_sifted on 2 volumes?"
    std::string question;
    std::vector<PlannedFile> files;
    uint64_t bytes = 0;
    // For a copy: whether each file is read back from the target and compared before it gets
    // its name. The one asked may turn it off (or on); none for moves.
    std::optional<bool> readBack;
};

// Asked once before a command moves or copies anything: true to go on. None goes on.
using Confirmer = std::function<bool(CommandPlan&)>;

// "120 files (42.1 GB)", "1 file (2 KB)", "no files".
std::string FilesAndBytes(size_t files, uint64_t bytes);

// Gathers the files of a plan, each file once however many records name it.
class PlanBuilder {
public:
    // Adds the file with the target its command would give it; nothing when none.
    void Add(MediaFile& media, const std::optional<std::string>& target);
    size_t count() const { return plan_.files.size(); }
    uint64_t bytes() const { return plan_.bytes; }
    // " on 2 volumes": the volumes the files are on.
    std::string OnVolumes() const;
    CommandPlan Finish(std::string command, std::string question);

private:
    CommandPlan plan_;
    std::unordered_set<std::string> seen_;
    std::set<std::string> volumes_;
};

}  // namespace mt
