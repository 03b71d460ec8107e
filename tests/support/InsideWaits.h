#pragma once
#include "platform/SteadyWindows.h"

class QWidget;

#include <functional>
#include <map>
#include <vector>

// Runs test code inside the program's own waits, holds and dialogs: a
// window's network wait, a drawing slice, a sound hold, a modal window or
// alert. An action given for the n-th frame of a kind runs when that frame
// opens, on the GUI thread, inside it: a close asked there is a close asked
// during the wait, keys typed there are typed during it, calls posted there
// run inside it, and a test clock moved there fires its timers inside it.
// Installed for its lifetime.
class InsideWaits {
public:
    using Kind = SteadyWindows::FrameKind;
    using Action = std::function<void()>;

    InsideWaits();
    ~InsideWaits();
    InsideWaits(const InsideWaits&) = delete;
    InsideWaits& operator=(const InsideWaits&) = delete;

    // `action` runs inside the n-th frame of `kind` that opens from now on
    // (1 for the next one).
    void at(Kind kind, int nth, Action action);
    // `action` runs inside every frame of `kind` from now on, with its count.
    void every(Kind kind, std::function<void(int nth)> action);

    // How many frames of `kind` opened since this was installed.
    int seen(Kind kind) const;

    // Lets posted calls and timers run for `ms` (0: what is due now) where
    // the test stands: inside a scripted dialog's step, it is as if the
    // dialog's own event loop ran.
    static void letEventsRun(int ms = 0);
    // Lets the deletions that closed windows asked for happen, as the event
    // loop would where the test stands (inside a wait when called there).
    static void letDeletionsRun();
    // The window system's close of `window` (its title bar's button), as
    // the window gets it.
    static void titleBarClose(QWidget* window);

private:
    void onFrame(Kind kind);

    std::map<Kind, int> m_seen;
    std::map<std::pair<Kind, int>, Action> m_actions;
    std::map<Kind, std::function<void(int)>> m_every;
};
