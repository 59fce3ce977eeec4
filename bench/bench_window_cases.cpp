// The window's cases: the file list's model with 100,000 rows, and idle yields of the window's
// yield hook, alone and installed, all under Qt's offscreen platform. A build without the
// window library says so in their lines.

#include <cstdio>

#include "bench_cases.h"

#ifdef MT_BENCH_WINDOW

#include <QApplication>
#include <QHeaderView>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/hooks.h"
#include "session/file_row.h"
#include "ui/event_loop_yield.h"
#include "ui/file_list_model.h"
#include "ui/file_list_view.h"
#include "ui/window1.h"
#include "ui/window_setup.h"

namespace bench {

namespace {

// Rows as a scan of several volumes and projects gives them, in scrambled order, some of them
// of absent files.
std::vector<mt::FileRow> ScrambledRows(int count) {
    // Dates are fixed offsets from one day rather than the clock, so every run sorts the same
    // data.
    const mt::TimePoint day = mt::TimePoint(std::chrono::hours(24 * 19000));
    std::vector<mt::FileRow> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // 7919 shares no factor with 20000 or 100000, so i * 7919 mod count visits each value
        // 0..count-1 once. For example, count 20000 and i 3 give 3757.
        const int scrambled = int((i * 7919LL) % count);
        mt::FileRow row;
        row.cells = {"Volume " + std::to_string(i % 7),
                     "Project " + std::to_string(scrambled % 113),
                     "Clip " + std::to_string(scrambled) + ".omf",
                     "12.03.2021 10:" + std::to_string(scrambled % 60),
                     std::to_string(scrambled) + " KB",
                     "D",
                     "X"};
        // Rows whose i is a multiple of 97 get no date.
        if (i % 97) row.date = day + std::chrono::seconds(scrambled);
        // Every 89th row, row 0 included, has size 0 and is shown as an absent file: "-" in the On
        // column, in italic.
        row.size = (i % 89) ? scrambled * 1000.0 : 0;
        if (row.size <= 0) {
            row.cells[mt::FileRow::kOn] = "-";
            row.italic = true;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Whether the model shows the rows in the order CompareRows gives them.
bool ShownInOrder(const mt::FileListModel& model, const std::vector<mt::FileRow>& rows, int column,
                  bool ascending) {
    // Order is checked on the vector itself, because the sorter sorts the very vector the model
    // reads. The sampled first, middle and last cells then confirm that the model shows that
    // vector.
    if (model.rowCount() != int(rows.size())) return false;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const int order = mt::CompareRows(rows[i], rows[i + 1], column);
        // Equal neighbours pass in either direction; only a pair out of order fails.
        if (ascending ? order > 0 : order < 0) return false;
    }
    for (int row : {0, model.rowCount() / 2, model.rowCount() - 1}) {
        const QString shown = model.data(model.index(row, column)).toString();
        if (shown != QString::fromStdString(rows[size_t(row)].cells[size_t(column)])) return false;
    }
    return true;
}

void FileListCase(int count, QApplication& app) {
    std::vector<mt::FileRow> rows = ScrambledRows(count);
    // The model keeps the address of rows, so rows must outlive the model and the view, and
    // sorting rows changes what the model shows.
    mt::FileListModel model(&rows);
    model.SetSorter([&rows](int column, bool ascending) {
        mt::SortRows(rows, column, ascending);
        return true;
    });
    mt::FileListView view(&model);
    view.resize(769, 193);
    view.show();
    // The first show and layout run before any timing, so the fill is measured without them.
    app.processEvents();
    // Each step as the user waits for it: the change, then the list painted again.
    const auto step = [&](const std::function<void()>& change) {
        return Seconds([&] {
            change();
            view.repaint();
            app.processEvents();
        });
    };
    const std::string rowsText = std::to_string(count) + " rows";
    const double fill = step([&] { model.Refresh(); });
    Check(model.rowCount() == count, "Filelist model: not every row shown after the fill");
    PrintBound("Filelist model: " + rowsText + " filled", fill, 0.5, "s");
    // Every column, then the size again the other way round.
    const struct {
        int column;
        Qt::SortOrder order;
    } sorts[] = {
        {mt::FileRow::kVolume, Qt::AscendingOrder}, {mt::FileRow::kProject, Qt::AscendingOrder},
        {mt::FileRow::kName, Qt::AscendingOrder},   {mt::FileRow::kDate, Qt::AscendingOrder},
        {mt::FileRow::kSize, Qt::AscendingOrder},   {mt::FileRow::kIdx, Qt::AscendingOrder},
        {mt::FileRow::kOn, Qt::AscendingOrder},     {mt::FileRow::kSize, Qt::DescendingOrder}};
    // Each sort goes through the view's heading as a click would, which reaches the sorter set
    // above.
    for (const auto& sort : sorts) {
        const bool ascending = sort.order == Qt::AscendingOrder;
        const std::string name = std::string(mt::kFileColumnHeadings[size_t(sort.column)]) +
                                 (ascending ? "" : ", descending");
        const double seconds =
            step([&] { Check(view.SortByHeading(sort.column, sort.order), "sort refused"); });
        Check(ShownInOrder(model, rows, sort.column, ascending),
              "Filelist model: rows not in order by " + name);
        PrintBound("Filelist model: " + rowsText + " sorted by " + name, seconds, 0.5, "s");
    }
    // After the last sort, by size descending, the bottom row must be an absent file, because
    // those rows have size 0.
    Check(model.data(model.index(count - 1, mt::FileRow::kOn)).toString() == "-",
          "Filelist model: the rows of absent files last by size, descending");
    const double empty = step([&] { model.Clear(); });
    Check(model.rowCount() == 0, "Filelist model: rows left after emptying");
    PrintBound("Filelist model: " + rowsText + " emptied", empty, 0.5, "s");
}

void YieldCases(const Settings& settings) {
    // The bound scales at 0.1 s per million yields, which gives 0.01 s for the small size.
    const int yields = settings.size == Size::Small ? 100000 : 1000000;
    // The hook object is called directly here, with no window built.
    mt::EventLoopYield alone;
    const double aloneSeconds = Seconds(
        [&] {
            for (int i = 0; i < yields; ++i) alone();
        },
        3);
    PrintBound(std::to_string(yields) + " idle yields of the window's yield hook", aloneSeconds,
               0.1 * yields / 1000000, "s");

    TempFolder temp;
    mt::WindowSetup setup;
    setup.volumes = [] { return std::vector<mt::FolderItem>{}; };
    setup.logFolders = {temp.path() + "/logfiles"};
    // The window gets no volumes and a log folder inside the temp folder. Its construction is what
    // the second loop counts on for the installed hook.
    mt::Window1 window(setup);
    const double seconds = Seconds(
        [&] {
            for (int i = 0; i < yields; ++i) mt::YieldToEventLoop();
        },
        3);
    PrintBound(std::to_string(yields) + " idle yields through the window's installed hook", seconds,
               0.1 * yields / 1000000, "s");
}

}  // namespace

void WindowCases(const Settings& settings) {
    // The cases need no display: Qt's offscreen platform, as the window tests use.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // runtime is declared before app, so the folder outlives the application that may use it.
    TempFolder runtime;  // mode 0700, as Qt wants its runtime folder
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().c_str());
    // QApplication keeps references to argc and argv, so they must stay alive as long as app does.
    // Locals in this same scope do.
    int argc = 1;
    char name[] = "mactarnwick-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    FileListCase(settings.size == Size::Small ? 20000 : 100000, app);
    YieldCases(settings);
}

}  // namespace bench

#else

namespace bench {

// Prints the same tab-separated columns as a measured case, with dashes for the figures, so the
// report keeps one line per case.
void WindowCases(const Settings&) {
    std::printf(
        "Filelist model: 100000 rows filled, sorted by every column, emptied\t-\t-\t-\t"
        "< 0.5 s each\tnot built (no window library)\n");
    std::printf(
        "1000000 idle yields of the window's yield hook, alone and installed\t-\t-\t-\t"
        "< 0.1 s\tnot built (no window library)\n");
}

}  // namespace bench

#endif
