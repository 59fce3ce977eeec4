/*
 * Builds the plan a confirmer is shown. PlanBuilder::Add keeps each source path once, adding its
 * bytes and volume root, and Finish moves the gathered plan out with its texts.
 */
#include "session/command_plan.h"

#include <set>
#include <unordered_set>

#include "catalogue/worker.h"

namespace mt {

std::string FilesAndBytes(size_t files, uint64_t bytes) {
    // Zero files reads "no files" whatever the byte count.
    if (files == 0) return "no files";
    const std::string size =
        bytes == 0 ? "0 bytes" : Worker::MegaString(static_cast<double>(bytes));
    return std::to_string(files) + (files == 1 ? " file (" : " files (") + size + ")";
}

void PlanBuilder::Add(MediaFile& media, const std::optional<std::string>& target) {
    if (!target || !media.file) return;
    const std::string source = media.file->ShellPath();
    // A repeated source returns before its bytes are added, so the total counts each file once.
    if (!seen_.insert(source).second) return;
    const uint64_t bytes = static_cast<uint64_t>(media.GetSize());
    plan_.files.push_back({source, *target, bytes});
    plan_.bytes += bytes;
    volumes_.insert(media.file->VolumeRoot());
}

std::string PlanBuilder::OnVolumes() const {
    const size_t count = volumes_.size();
    return " on " + std::to_string(count) + (count == 1 ? " volume" : " volumes");
}

CommandPlan PlanBuilder::Finish(std::string command, std::string question) {
    plan_.command = std::move(command);
    plan_.question = std::move(question);
    // Call Finish last: the plan leaves the builder.
    return std::move(plan_);
}

}  // namespace mt
