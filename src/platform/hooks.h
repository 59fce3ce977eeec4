#pragma once
// What the catalogue needs of the window: yielding to the event loop, message boxes, the
// mouse cursor, a progress bar and a status label. The defaults do nothing, so tests and
// the command-line companion run the same code without a window.
//
// Threads: every hook, the progress bar and the status label are called only from the thread
// that runs the event loop (the window's); code on worker threads never yields or reports,
// its caller does that while it waits.

#include <functional>
#include <string>

namespace mt {

class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual int Value() const = 0;
    virtual void SetValue(int value) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Redraws the bar at once, not at the next event cycle.
    virtual void Refresh() = 0;
};

class StatusLabel {
public:
    virtual ~StatusLabel() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void Refresh() = 0;
};

enum class Cursor { Arrow, Watch };

struct Hooks {
    std::function<void()> yield;
    std::function<void(const std::string&)> messageBox;
    std::function<void(Cursor)> setCursor;
};

// The installed hooks; replace members to install.
Hooks& CurrentHooks();

// While it lives, every yield to the event loop runs before first (on the window's thread):
// how a long step shows how far it is between its yields. Nests; the yield in place before
// comes back when it goes.
class BeforeEachYield {
public:
    explicit BeforeEachYield(std::function<void()> before);
    ~BeforeEachYield();
    BeforeEachYield(const BeforeEachYield&) = delete;
    BeforeEachYield& operator=(const BeforeEachYield&) = delete;

private:
    std::function<void()> saved_;
};

void YieldToEventLoop();
void ShowMessageBox(const std::string& text);
void SetMouseCursor(Cursor cursor);

// A stop the user asked for (the Stop button, Escape, an interrupt signal): long work ends
// after the file at hand, and a copy in flight is abandoned. Safe to call from a signal
// handler and from any thread; the work that obeys it clears it when it starts.
void RequestStop();
bool StopRequested();
void ClearStop();

}  // namespace mt
