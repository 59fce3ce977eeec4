#include "session/file_row.h"

#include <algorithm>

#include "base/parallel_run.h"
#include "platform/date_text.h"
#include "platform/hooks.h"
#include "platform/text.h"

namespace mt {

namespace {
// From this many rows on, a refill makes them on every core. Measured: a row takes about
// 0.13 us; at 8,192 rows two threads and one took alike (1.0 to 1.2 ms), at 32,768 two
// were faster (3.2 against 4.4 ms).
constexpr size_t kRowsForThreads = 8192;
// Rows a thread takes at once: a quarter of a millisecond of work, so that two threads
// share a refill evenly and taking a run costs nothing beside it.
constexpr size_t kRowsPerRun = 2048;
}  // namespace

const std::array<const char*, FileRow::kColumnCount> kFileColumnHeadings = {
    "Volume", "Project", "Name", "Date", "Size", "Idx", "On"};
const std::array<int, FileRow::kColumnCount> kFileColumnWidths = {15, 18, 36, 15, 8, 4, 4};

// What the rows of one refill share: the date texts, each minute formatted once, and the
// volume text of the folder the previous row's file lay in.
class FileRowTexts {
public:
    std::string Date(TimePoint t) { return dates_.Text(t); }
    // GetVolume, worked out once per folder while the files of one folder follow each other.
    std::string Volume(const MediaFile& media) {
        if (!media.file) return {};
        const std::string& path = media.file->ShellPath();
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return media.GetVolume();
        const std::string_view folder(path.data(), slash);
        if (!known_ || folder != folder_ || media.file->VolumeRoot() != root_) {
            volume_ = media.GetVolume();
            folder_.assign(folder);
            root_ = media.file->VolumeRoot();
            known_ = true;
        }
        return volume_;
    }

private:
    ShortDateTimeTexts dates_;
    bool known_ = false;
    std::string folder_, root_, volume_;
};

namespace {

FileRow RowOf(MediaFile& media, FileRowTexts& texts) {
    FileRow row;
    row.date = media.GetDate();
    row.size = media.GetSize();
    row.cells[FileRow::kVolume] = texts.Volume(media);
    row.cells[FileRow::kProject] = media.project;
    row.cells[FileRow::kName] = media.GetName();
    row.cells[FileRow::kDate] = row.date ? texts.Date(*row.date) : std::string();
    row.cells[FileRow::kSize] = Worker::MegaString(row.size);
    row.cells[FileRow::kIdx] = media.GetInformationSource();
    if (row.size > 0) {
        row.cells[FileRow::kOn] = media.online ? "X" : "";
    } else {
        row.cells[FileRow::kOn] = "-";
        row.italic = true;
    }
    return row;
}

void Decode(FileRow& row) {
    for (int column : {FileRow::kVolume, FileRow::kProject, FileRow::kName}) {
        // Most names are valid UTF-8 already and are kept as they are.
        std::string& cell = row.cells[column];
        if (!IsValidUtf8(cell)) cell = DisplayText(cell);
    }
}

}  // namespace

FileRowMaker::FileRowMaker() : texts_(std::make_unique<FileRowTexts>()) {}
FileRowMaker::~FileRowMaker() = default;

FileRow FileRowMaker::RowOfBytes(MediaFile& media) { return RowOf(media, *texts_); }

FileRow FileRowMaker::Row(MediaFile& media) {
    FileRow row = RowOf(media, *texts_);
    Decode(row);
    return row;
}

FileRow FileRowOfBytes(MediaFile& media) { return FileRowMaker().RowOfBytes(media); }

FileRow FileRowOf(MediaFile& media) { return FileRowMaker().Row(media); }

std::vector<FileRow> FileRowsOf(const std::vector<TarnwickerPtr>& folders,
                                const std::function<void()>& whileWaiting,
                                std::vector<FileRow> recycled) {
    std::vector<MediaFile*> members;
    for (const auto& folder : folders) {
        if (!folder) continue;
        for (const MediaFilePtr& media : folder->MediaFiles) {
            if (media) members.push_back(media.get());
        }
    }
    // Each row is given anew below; recycled rows take the new ones in place, and a large list
    // is not made again from fresh memory at every refill. Recycled memory far larger than
    // the rows is let go, not kept for them.
    if (recycled.capacity() > 2 * members.size() + 1024) recycled = {};
    std::vector<FileRow> rows = std::move(recycled);
    rows.resize(members.size());
    if (members.size() < kRowsForThreads) {
        FileRowMaker maker;
        for (size_t i = 0; i < members.size(); ++i) {
            rows[i] = maker.Row(*members[i]);
            if (whileWaiting) whileWaiting();
        }
        return rows;
    }
    // A large catalogue on every core, a run of rows at a time, each run with its own shared
    // texts; the calling thread keeps the event loop turning.
    const size_t runs = (members.size() + kRowsPerRun - 1) / kRowsPerRun;
    RunInParallel(
        runs, CoresForWork(),
        [&](size_t run) {
            FileRowMaker maker;
            const size_t end = std::min(members.size(), (run + 1) * kRowsPerRun);
            for (size_t i = run * kRowsPerRun; i < end; ++i) rows[i] = maker.Row(*members[i]);
        },
        whileWaiting);
    return rows;
}

std::future<std::vector<FileRow>> FileRowsMeanwhile(const std::vector<TarnwickerPtr>& folders,
                                                    std::vector<FileRow> recycled) {
    auto made = std::make_shared<std::vector<FileRow>>(std::move(recycled));
    return MadeMeanwhile([folders, made] { return FileRowsOf(folders, {}, std::move(*made)); });
}

int CompareRows(const FileRow& a, const FileRow& b, int column) {
    if (column == FileRow::kDate) {
        if (!a.date && !b.date) return 0;
        if (!b.date) return 1;
        if (!a.date) return -1;
        if (*a.date == *b.date) return 0;
        return *a.date > *b.date ? 1 : -1;
    }
    if (column == FileRow::kSize) {
        if (a.size == b.size) return 0;
        return a.size > b.size ? 1 : -1;
    }
    if (column < 0 || column >= FileRow::kColumnCount) return 0;
    int order = CompareIgnoringCase(a.cells[column], b.cells[column]);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void SortRows(std::vector<FileRow>& rows, int column, bool ascending) {
    std::stable_sort(
        rows.begin(), rows.end(), [column, ascending](const FileRow& a, const FileRow& b) {
            return ascending ? CompareRows(a, b, column) < 0 : CompareRows(b, a, column) < 0;
        });
}

}  // namespace mt
