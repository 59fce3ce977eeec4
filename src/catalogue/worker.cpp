/*
 * Implements Worker's reporting and member tallies. SetProgress throttles the bar with the tick
 * clock and lastprogress. ProgressWithinFile turns byte counts inside one copy into a fraction of
 * the batch, and it reads the caller's filesDone by reference, so that counter must outlive the
 * callback. The log functions keep logstring, loglines and logSink in step.
 */
#include "catalogue/worker.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "catalogue/media_file.h"
#include "platform/date_text.h"
#include "platform/text.h"
#include "platform/ticks.h"

namespace mt {

namespace {
// The progress bar is redrawn at most every two seconds (120 sixtieths), as the system it
// replaces did; a batch of small files would otherwise spend its time redrawing.
constexpr double kTicksBetweenUpdates = 120;

// The pattern "0": the whole number nearest to value, an exact half to the even one, as
// printf's "%.0f" gives it, without the cost of printf.
std::string FormatWhole(double value) {
    // Under the default rounding mode nearbyint rounds a half to even: 2.5 gives 2 and 3.5 gives
    // 4. Below 1e15 the value fits a long long exactly, so to_chars is used.
    const double whole = std::nearbyint(value);
    if (std::fabs(whole) < 1e15) {
        char buffer[32];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(whole)).ptr;
        // A small negative value such as -0.4 rounds to -0.0, whose sign the long long cast loses,
        // so "-0" is returned as "%.0f" prints it.
        if (whole == 0 && std::signbit(whole)) return "-0";
        return std::string(buffer, end);
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}
}  // namespace

void Worker::SetProgress(double fraction) {
    if (!progress) return;
    if (fraction < 0) {
        SetMouseCursor(Cursor::Arrow);
        progress->SetVisible(false);
        return;
    }
    progress->SetVisible(true);
    // The percentage is truncated, not rounded: 0.999 shows 99.
    int value = static_cast<int>(std::trunc(100.0 * fraction));
    double now = Ticks();
    // An unchanged percentage is never redrawn, and a changed one waits until 120 ticks after the
    // last drawing.
    if (value != progress->Value() && lastprogress + kTicksBetweenUpdates < now) {
        SetMouseCursor(Cursor::Watch);
        progress->SetValue(value);
        lastprogress = now;
        progress->Refresh();
    }
}

CopyProgress Worker::ProgressWithinFile(const size_t& filesDone, size_t count) {
    return [this, &filesDone, count](uint64_t bytes, uint64_t total) {
        // A zero total counts as a whole file: with filesDone 2 and count 4 the bar gets 0.75.
        const double part = total > 0 ? static_cast<double>(bytes) / static_cast<double>(total) : 1;
        SetProgress((static_cast<double>(filesDone) + part) / static_cast<double>(count));
        YieldToEventLoop();
    };
}

void Worker::SetLabel(const std::string& text) {
    if (!label || EqualsIgnoringCase(label->Text(), text)) return;
    label->SetText(text);
    label->Refresh();
}

double Worker::GetSize() {
    double total = 0;
    for (size_t i = 0; i < MediaFiles.size(); ++i) {
        const MediaFilePtr& member = MediaFiles[i];
        if (member) total += member->GetSize();
        YieldToEventLoop();
    }
    return total;
}

int Worker::CountMembersOnDisk() {
    int count = 0;
    for (size_t i = 0; i < MediaFiles.size(); ++i) {
        const MediaFilePtr& member = MediaFiles[i];
        if (member && member->FileExists()) ++count;
        YieldToEventLoop();
    }
    return count;
}

std::string Worker::MegaString(double bytes) {
    constexpr double kKilo = 1024.0, kMega = kKilo * 1024.0, kGiga = kMega * 1024.0;
    // For example, 1536 gives 1.5 KB, which rounds to even as "2 KB", while 1.5 GiB prints as "1.5
    // GB".
    if (bytes == 0) return "-";
    if (bytes < kKilo) return FormatWhole(bytes) + " Bytes";
    if (bytes < kMega) return FormatWhole(bytes / kKilo) + " KB";
    if (bytes < kGiga) return FormatWhole(bytes / kMega) + " MB";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", bytes / kGiga);
    return std::string(buffer) + " GB";
}

std::string Worker::DateStamp() { return CurrentDateStamp(); }

void Worker::SetLog(std::vector<std::string> lines) {
    ClearLog();
    // The trailing empty element is dropped so that the rebuilt logstring ends with one line
    // ending, not two.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (std::string& line : lines) LogLine(std::move(line));
}

void Worker::ClearLog() {
    logstring.clear();
    loglines.clear();
}

void Worker::LogLine(std::string line) {
    logstring += line;
    logstring += '\n';
    if (logSink) logSink(line);
    loglines.push_back(std::move(line));
}

}  // namespace mt
