// Filelist and its model: the texts as stored, italic rows, headings and column shares,
// sorting by a heading through the sorter (by date, by size, refused), and 100,000 rows
// filled, sorted by every column and emptied (how long each step takes is measured by
// mactarnwick-bench's window case, not here).

#include <QHeaderView>
#include <QSignalSpy>
#include <chrono>

#include "session/file_row.h"
#include "ui/file_list_model.h"
#include "ui/file_list_view.h"
#include "window/window_fixtures.h"

using namespace mt;
using namespace std::chrono_literals;

namespace {

// Builds a row whose seven cells follow the column order; the date cell only tells whether a date
// was given. A size of zero or less marks the file as absent: the On cell becomes "-" and the row
// italic, which italicRows, the date sort and the 100,000-row test all rely on.
FileRow Row(const std::string& name, std::optional<TimePoint> date, double size,
            const std::string& sizeText) {
    FileRow row;
    row.cells = {"Media", "Spot30", name, date ? "a date" : "", sizeText, "D", "X"};
    row.date = date;
    row.size = size;
    if (size <= 0) {
        row.cells[FileRow::kOn] = "-";
        row.italic = true;
    }
    return row;
}

// A fixed time of 19000 days of 24 hours after the TimePoint epoch; the tests add hours or seconds
// to it to get dates in a known order.
const TimePoint kMonday = TimePoint(std::chrono::hours(24 * 19000));

// Reads one column's display texts from top to bottom through the model, so the sort tests compare
// what the view shows rather than the rows vector.
QStringList Column(const FileListModel& model, int column) {
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells << model.data(model.index(row, column)).toString();
    return cells;
}

// A list as in the window: the model over rows, sorted by SortRows unless refused.
struct ListUnderTest {
    // Declared before model and view so it is built first and destroyed last, because the model is
    // given a pointer to it.
    std::vector<FileRow> rows;
    FileListModel model{&rows};
    FileListView view{&model};
    // Makes the sorter return false without touching the rows; refusedSortChangesNothing sets it
    // after a first sort to check that a refusal leaves both the rows and the heading unchanged.
    bool refuse = false;
    // Counts accepted sorts only, since the increment comes after the refusal check.
    int sorts = 0;

    ListUnderTest() {
        // The model passes the column and direction; the sorter reorders the shared rows vector in
        // place and returns true to accept the sort.
        model.SetSorter([this](int column, bool ascending) {
            if (refuse) return false;
            ++sorts;
            SortRows(rows, column, ascending);
            return true;
        });
        // 769 wide, the first width columnSharesOfTheWidth checks.
        view.resize(769, 193);
    }
    void ClickHeading(int column) {
        QHeaderView* headings = view.horizontalHeader();
        // x is the middle of the section in viewport coordinates and y = 5 lies inside the
        // heading, so the click lands on that heading and well away from its edges.
        const int x = headings->sectionViewportPosition(column) + headings->sectionSize(column) / 2;
        QTest::mouseClick(headings->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    }
};

}  // namespace

class FileListTest : public QObject {
    Q_OBJECT

private slots:
    // Rows assigned before Refresh are not seen yet: the model reports 0 rows until Refresh, then
    // 1 with the texts exactly as stored; Clear brings it back to 0.
    void showsStoredTextsAfterRefresh() {
        ListUnderTest list;
        list.rows = {Row("Spot30 V1 01.omf", kMonday, 2048, "2 KB")};
        QCOMPARE(list.model.rowCount(), 0);
        list.model.Refresh();
        QCOMPARE(list.model.rowCount(), 1);
        QCOMPARE(list.model.columnCount(), 7);
        const QStringList expected = {"Media", "Spot30", "Spot30 V1 01.omf", "a date", "2 KB",
                                      "D",     "X"};
        for (int column = 0; column < 7; ++column)
            QCOMPARE(list.model.data(list.model.index(0, column)).toString(), expected[column]);
        list.model.Clear();
        QCOMPARE(list.model.rowCount(), 0);
    }

    void headings() {
        ListUnderTest list;
        const QStringList expected = {"Volume", "Project", "Name", "Date", "Size", "Idx", "On"};
        for (int column = 0; column < 7; ++column)
            QCOMPARE(list.model.headerData(column, Qt::Horizontal).toString(), expected[column]);
    }

    // Every cell of a row of an absent file is italic; other rows keep the list's font.
    void italicRows() {
        ListUnderTest list;
        list.rows = {Row("there.omf", kMonday, 900, "900 Bytes"), Row("gone.omf", {}, 0, "-")};
        list.model.Refresh();
        for (int column = 0; column < 7; ++column) {
            QVERIFY(!list.model.data(list.model.index(0, column), Qt::FontRole).isValid());
            const QVariant font = list.model.data(list.model.index(1, column), Qt::FontRole);
            QVERIFY(font.isValid());
            QVERIFY(font.value<QFont>().italic());
            // Only the style is set: the view's family and size stay.
            QCOMPARE(font.value<QFont>().resolveMask(), uint(QFont::StyleResolved));
        }
        QCOMPARE(list.model.data(list.model.index(1, FileRow::kOn)).toString(), QString("-"));
    }

    void columnSharesOfTheWidth() {
        ListUnderTest list;
        list.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        for (int width : {769, 1200}) {
            list.view.resize(width, 193);
            const int inner = list.view.viewport()->width();
            int total = 0;
            for (int column = 0; column < 7; ++column) {
                // For example, an inner width of 760 and a share of 30 give 228. Each column may
                // be up to 7 pixels off its share, but the check after the loop requires the
                // widths to add up to exactly the inner width, so no rounding remainder is lost.
                const int expected = inner * kFileColumnWidths[size_t(column)] / 100;
                QVERIFY(std::abs(list.view.columnWidth(column) - expected) <= 7);
                total += list.view.columnWidth(column);
            }
            QCOMPARE(total, inner);
        }
    }

    // Rows without a date first, then by date; a second click reverses.
    void sortByDate() {
        ListUnderTest list;
        // Both undated rows come first when ascending and last when descending, yet stay in their
        // given order (none 1 before none 2) both times, so ties keep the order the rows had.
        list.rows = {Row("late.omf", kMonday + 2h, 10, "10 Bytes"), Row("none 1.omf", {}, 0, "-"),
                     Row("early.omf", kMonday, 10, "10 Bytes"), Row("none 2.omf", {}, 0, "-")};
        list.model.Refresh();
        list.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        // The first click sorts ascending and moves the sort indicator onto Date; the second click
        // on the same heading reverses it.
        list.ClickHeading(FileRow::kDate);
        QCOMPARE(Column(list.model, FileRow::kName),
                 QStringList({"none 1.omf", "none 2.omf", "early.omf", "late.omf"}));
        QCOMPARE(list.view.horizontalHeader()->sortIndicatorSection(), int(FileRow::kDate));
        QCOMPARE(list.view.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        list.ClickHeading(FileRow::kDate);
        QCOMPARE(Column(list.model, FileRow::kName),
                 QStringList({"late.omf", "early.omf", "none 1.omf", "none 2.omf"}));
        QCOMPARE(list.view.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // By the byte count, whatever the text says.
    void sortBySize() {
        ListUnderTest list;
        list.rows = {Row("mega.omf", kMonday, 1 << 20, "1 MB"),
                     Row("bytes.omf", kMonday, 900, "900 Bytes"),
                     Row("kilo.omf", kMonday, 2048, "2 KB")};
        list.model.Refresh();
        // Sorted as text, the order would be "1 MB", "2 KB", "900 Bytes"; the expected order
        // follows the sizes 900, 2048 and 1048576 instead.
        QVERIFY(list.view.SortByHeading(FileRow::kSize, Qt::AscendingOrder));
        QCOMPARE(Column(list.model, FileRow::kSize), QStringList({"900 Bytes", "2 KB", "1 MB"}));
        // The names happen to sort in the same order as the sizes, so the size column stays the
        // same after a sort by name.
        QVERIFY(list.view.SortByHeading(FileRow::kName, Qt::AscendingOrder));
        QCOMPARE(Column(list.model, FileRow::kSize), QStringList({"900 Bytes", "2 KB", "1 MB"}));
        QCOMPARE(Column(list.model, FileRow::kName),
                 QStringList({"bytes.omf", "kilo.omf", "mega.omf"}));
    }

    // A refused sort (a command runs) leaves the rows, and the heading, as they were.
    void refusedSortChangesNothing() {
        ListUnderTest list;
        list.rows = {Row("b.omf", kMonday, 20, "20 Bytes"), Row("a.omf", kMonday, 10, "10 Bytes")};
        list.model.Refresh();
        list.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        // This first click is accepted and sorts by size ascending, so a.omf (10) moves above
        // b.omf (20) before sorting is refused.
        list.ClickHeading(FileRow::kSize);
        list.refuse = true;
        list.ClickHeading(FileRow::kName);
        QCOMPARE(Column(list.model, FileRow::kName), QStringList({"a.omf", "b.omf"}));
        QCOMPARE(list.view.sortColumn(), int(FileRow::kSize));
        QCOMPARE(list.view.horizontalHeader()->sortIndicatorSection(), int(FileRow::kSize));
        QCOMPARE(list.view.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        // A second click on the sorted heading would normally switch it to descending; with the
        // sort refused, the indicator stays ascending.
        list.ClickHeading(FileRow::kSize);  // would reverse
        QCOMPARE(list.view.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(Column(list.model, FileRow::kName), QStringList({"a.omf", "b.omf"}));
    }

    // A sort is one reset, also when the sorter reports the change on its way.
    void sortIsOneReset() {
        ListUnderTest list;
        list.rows = {Row("b.omf", kMonday, 20, "20 Bytes"), Row("a.omf", kMonday, 10, "10 Bytes")};
        list.model.Refresh();
        // Replaces the sorter with one that calls Refresh in the middle of the sort; the spy then
        // checks that the model still emits only one modelReset for the whole sort.
        list.model.SetSorter([&list](int column, bool ascending) {
            SortRows(list.rows, column, ascending);
            list.model.Refresh();  // as the session's observer does
            return true;
        });
        // Created after the first Refresh, so the reset from filling the list is not counted.
        QSignalSpy resets(&list.model, &QAbstractItemModel::modelReset);
        QVERIFY(list.view.SortByHeading(FileRow::kName, Qt::AscendingOrder));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(Column(list.model, FileRow::kName), QStringList({"a.omf", "b.omf"}));
    }

    // 100,000 rows in a shown list: filled, sorted by every column and emptied, each step
    // painted.
    void hundredThousandRows() {
        ListUnderTest list;
        list.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        const int count = 100000;
        list.rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            // 7919 has no factor 2 or 5, so multiplying by it modulo 100000 visits each value from
            // 0 to 99999 exactly once; for example, i = 13 gives 102947 % 100000 = 2947.
            const int scrambled = int((i * 7919LL) % count);
            FileRow row = Row(
                "Clip " + std::to_string(scrambled) + ".omf",
                i % 97 ? std::optional(kMonday + std::chrono::seconds(scrambled)) : std::nullopt,
                (i % 89) ? scrambled * 1000.0 : 0, std::to_string(scrambled) + " KB");
            row.cells[FileRow::kVolume] = "Volume " + std::to_string(i % 7);
            row.cells[FileRow::kProject] = "Project " + std::to_string(scrambled % 113);
            list.rows.push_back(std::move(row));
        }
        // Each step as the user sees it: the change, then the list painted again.
        const auto painted = [&list] {
            // Paints at once, then runs the pending events, so deferred layout and updates are
            // done within each step.
            list.view.repaint();
            QCoreApplication::processEvents();
        };
        list.model.Refresh();
        painted();
        QCOMPARE(list.model.rowCount(), count);
        for (int column = 0; column < FileRow::kColumnCount; ++column) {
            QVERIFY2(list.view.SortByHeading(column, Qt::AscendingOrder),
                     kFileColumnHeadings[size_t(column)]);
            painted();
        }
        // Sorting descending by size puts the rows of size 0 at the end, which is why the last
        // row's On cell must be "-".
        QVERIFY(list.view.SortByHeading(FileRow::kSize, Qt::DescendingOrder));
        painted();
        QCOMPARE(list.model.data(list.model.index(count - 1, FileRow::kOn)).toString(),
                 QString("-"));
        list.model.Clear();
        painted();
        QCOMPARE(list.model.rowCount(), 0);
    }
};

// The .moc include that follows provides the meta-object code, which is needed because
// FileListTest is a Q_OBJECT class declared in this .cpp file.
MT_WINDOW_TEST_MAIN(FileListTest)
#include "file_list_test.moc"
