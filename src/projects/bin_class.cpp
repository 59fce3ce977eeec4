#include "projects/bin_class.h"

#include <algorithm>

#include "catalogue/file_batch.h"
#include "catalogue/verified_copy.h"

#include "projects/bin_search.h"

namespace mt {

namespace {

// The bytes that stand for media's id in a bin of that byte order: its two numbers as the bin
// writes them, or, for an id known only as bytes (or a bin whose order is not known), the bytes
// as stored.
std::string_view IdInBin(const MediaFile& media, BinByteOrder order, Bytes& room) {
    if (media.mobid && order != BinByteOrder::Unknown) {
        room = media.mobid->InByteOrder(order == BinByteOrder::Little);
        return room;
    }
    return media.premob;
}

bool HasId(const MediaFile* media) { return media && (media->mobid || !media->premob.empty()); }

// Enough of a bin's start to hold its byte order mark.
constexpr size_t kHeadBytes = 64;

}  // namespace

std::vector<bool> BinClass::Search(const std::vector<const MediaFile*>& files) {
    std::vector<bool> none(files.size(), false);
    if (!file || !std::any_of(files.begin(), files.end(), HasId)) return none;
    auto data = file->OpenData();
    if (!data) {
        byteorder.reset();
        return none;
    }
    Bytes head(kHeadBytes, '\0');
    head.resize(data->ReadAt(0, head.data(), head.size()));
    byteorder = BinByteOrderOf(head);
    // The ids as this bin writes them, side by side; the views stay good as rooms never move.
    std::vector<Bytes> rooms(files.size());
    std::vector<std::string_view> ids(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]) ids[i] = IdInBin(*files[i], *byteorder, rooms[i]);
    }
    return FindEachInPlace(*data, ids, YieldToEventLoop, head);
}

bool BinClass::Used(const MediaFile& media) { return Search({&media}).front(); }

void BinClass::AddMediaFiles(const MediaFileList& files) {
    std::vector<const MediaFile*> media;
    media.reserve(files.size());
    for (const MediaFilePtr& each : files) media.push_back(each.get());
    const std::vector<bool> used = Search(media);
    for (size_t i = 0; i < files.size(); ++i) {
        if (used[i]) MediaFiles.push_back(files[i]);
        YieldToEventLoop();
    }
}

Bytes BinClass::Name() const { return file ? file->Name() : Bytes(); }

int BinClass::GetCount() { return CountMembersOnDisk(); }

std::string BinClass::DumpStatus() {
    std::string line =
        Name() + " - " + std::to_string(GetCount()) + " Files " + MegaString(GetSize());
    if (byteorder == BinByteOrder::Unknown) line += " - no bin of the editing system";
    return line;
}

void BinClass::CopyBin(const FolderItem& folder, bool verify) {
    ClearLog();
    LogLine(DateStamp() + " Copy Bin " + Name());
    CopyHistory history(folder.fileSystem(), folder.ShellPath());
    FileBatch batch{CopyTarget(folder), "", VerifiedCopyStep(folder, verify, history)};
    std::string box = RunFileBatch(*this, MediaFiles, batch);
    if (std::string why = history.Write(); !why.empty()) {
        LogLine(why);
        if (box.empty()) box = "There were some errors. See the log tab.";
    }
    LogLine(DateStamp() + " end ");
    if (!box.empty()) ShowMessageBox(box);
}

}  // namespace mt
