#include "projects/bin_class.h"

#include <algorithm>

#include "catalogue/file_batch.h"

#include "projects/bin_search.h"

namespace mt {

std::vector<bool> BinClass::Search(const std::vector<std::string_view>& ids) {
    const bool anyId =
        std::any_of(ids.begin(), ids.end(), [](std::string_view id) { return !id.empty(); });
    if (!file || !anyId) return std::vector<bool>(ids.size(), false);
    auto data = file->OpenData();
    if (!data) return std::vector<bool>(ids.size(), false);
    return FindEachInPlace(*data, ids, YieldToEventLoop);
}

bool BinClass::Used(const MediaFile& media) { return Search({media.premob}).front(); }

void BinClass::AddMediaFiles(const MediaFileList& files) {
    // The ids are looked at where the files hold them.
    std::vector<std::string_view> ids;
    ids.reserve(files.size());
    for (const MediaFilePtr& media : files) {
        ids.push_back(media ? std::string_view(media->premob) : std::string_view());
    }
    const std::vector<bool> used = Search(ids);
    for (size_t i = 0; i < files.size(); ++i) {
        if (used[i]) MediaFiles.push_back(files[i]);
        YieldToEventLoop();
    }
}

Bytes BinClass::Name() const { return file ? file->Name() : Bytes(); }

int BinClass::GetCount() { return CountMembersOnDisk(); }

std::string BinClass::DumpStatus() {
    return Name() + " - " + std::to_string(GetCount()) + " Files " + MegaString(GetSize());
}

void BinClass::CopyBin(const FolderItem& folder) {
    std::vector<std::string> lines{DateStamp() + " Copy Bin " + Name()};
    FileBatch batch{CopyTarget(folder), "", [&folder](MediaFile& m, const CopyProgress& within) {
                        m.CopyFile(folder, within);
                    }};
    const std::string box = RunFileBatch(*this, MediaFiles, batch, lines);
    lines.push_back(DateStamp() + " end ");
    lines.push_back("");
    SetLog(std::move(lines));
    if (!box.empty()) ShowMessageBox(box);
}

}  // namespace mt
