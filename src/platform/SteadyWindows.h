#pragma once
#include <QList>

#include <functional>

class QWidget;

// Keeps windows steady through the GUI thread's waits.
//
// A wait of the GUI thread (a network wait, a drawing slice, a sound hold, a
// modal window or alert) runs posted calls, timers and window-system events
// while the code that waits still stands on the window and on what it shows.
// Each such wait is a frame; a window belongs to the frame it was shown in (a
// window shown at the base belongs to no frame, a modal window to the frame
// that runs it). A window is steady when no frame is open above its own.
//
// - A close request for a window that is not steady (the window system's:
//   the title bar, the session's close; or a close() from the program's own
//   code, a posted call or a timer) is not acted on: it is remembered and
//   made again, as a close() of the window, once the frames above it have
//   ended, that is once the operation that waited has returned. So a window
//   deleted on close is never deleted under its own running code, and the
//   close question of the window is asked then. Only a dialog's own done()
//   (accept(), reject()) closes it at any time: that is the dialog's code
//   ending itself.
// - whenSteady() runs a job for a window once it is steady: a reload that
//   would replace what an open dialog points into, the close a window posts
//   for itself, a result that arrives during another wait.
//
// GUI thread only; elsewhere every call does nothing (or runs nothing).
class SteadyWindows {
public:
    enum class FrameKind {
        Wait,    // a wait of Dispatch (network, slice, sleep, join): input swallowed
        Hold,    // a sound hold: input held and delivered after it
        Dialog,  // a modal window, an alert or a file dialog (Modal, Alerts, FileDialogs)
    };

    // One frame, open for its lifetime. Dispatch, Modal, Alerts and FileDialogs
    // open them; nothing else needs to.
    class Frame {
    public:
        explicit Frame(FrameKind kind);
        ~Frame();
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        // `window` belongs to this frame (the dialog a Modal run runs), also
        // when it was shown before the frame opened.
        void adopt(QWidget* window);

    private:
        bool m_open = false;
    };

    // How many frames are open now.
    static int depth();

    // True when no frame is open above the one `window` (or its top-level
    // window) belongs to. A null window is never steady.
    static bool isSteady(const QWidget* window);

    // Runs `job` on the GUI thread once `window` is steady: never inline, at
    // the earliest from the event loop. The job is dropped when the window is
    // gone first. From another thread the job is handed to the GUI thread.
    static void whenSteady(QWidget* window, std::function<void()> job);

    // Held by a long operation of a window (a download of many pages) that
    // a close should end early: a close request held back for the window
    // marks it stopped, the operation leaves off at its next step and
    // returns, and the close is then made. Its waits should look at
    // stopped() (Dispatch::waitUntil does so in slices).
    class StopOnClose {
    public:
        explicit StopOnClose(QWidget* window);
        ~StopOnClose();
        StopOnClose(const StopOnClose&) = delete;
        StopOnClose& operator=(const StopOnClose&) = delete;
        bool stopped() const { return m_stopped; }
        // What a held-back close does; the window's own Stop may call it too.
        void stop() { m_stopped = true; }
        const QWidget* window() const { return m_window; }

    private:
        const QWidget* m_window = nullptr;
        bool m_stopped = false;
    };

    // Close requests held back so far for windows that were not steady (tests
    // and log lines).
    static int deferredCloses();

    // Test seam: told of every frame as it opens, on the GUI thread, inside
    // the frame (its input filter already in place). What the observer does
    // (closing a window, typing keys, posting calls, moving a test clock)
    // therefore happens inside that wait or dialog. nullptr removes it.
    using FrameObserver = std::function<void(FrameKind kind, int depth)>;
    static void setFrameObserver(FrameObserver observer);
};

// A sound hold's input. While one is alive, keyboard and mouse input to the
// windows that were on screen when it began is kept, in order, instead of
// being swallowed (a modal window opened meanwhile still gets its own).
// Once the last hold has ended, the kept input is delivered as the window
// system would have delivered it to a window that had been blocked: each
// key to the widget that has its window's focus then, each click to the
// widget under the pointer then, as ordinary input (a shortcut acts as one,
// a click closes an open pop-up it falls outside of and gives the focus),
// in order, window by window, as soon as the window is steady again. A click
// is kept where the window system hands it to its window, before the focus
// moves: the keys typed before it go where the focus was, and the click
// gives the focus only in its turn. Input kept in a hold of the window the
// seller works in (the active one: its screen's own hold) also waits until
// that screen has its scan field's focus back (FocusKeeper); input kept for
// any other window goes to it once the hold has ended, busy or not, as that
// window takes input while busy (disabled controls ignore it, shortcuts and
// enabled buttons act). A window or dialog the delivered input opens takes
// its own input at once; input that comes for a window while some of its
// kept input waits goes behind it; and input for a window that is gone is
// dropped alone. Once nothing is kept, input goes its usual way again. So a
// scanner's code typed during a hold is read whole, after it, as a blocked
// thread would have read it. Opens a Hold frame. GUI thread only.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // Input events kept and not delivered yet (tests).
    static int pendingEvents();

    // Whether a key press for `window` stamped less than `gapMs` before
    // `stampMs` (the window system's time stamps) is kept now: a key typed
    // then is the rest of a code whose first keys wait for that window.
    static bool keepsKeyRightBefore(const QWidget* window, quint64 stampMs, qint64 gapMs);

private:
    bool m_open = false;
    SteadyWindows::Frame* m_frame = nullptr;
};

// The focus of a screen's scan field through the screen's busy state. A
// field that has the focus hands it on to the next control of its window
// when it is disabled, and a scanner's next keys would go there (a combo box
// takes them as a search). So while the screen is busy its window holds the
// focus itself, and the field takes it back, its text selected, as soon as
// it is enabled again; input kept by a hold (InputHold) waits for that, and
// goes to the field. GUI thread only.
class FocusKeeper {
public:
    // Before `busyControls` are disabled: when the focus of `field`'s window
    // is on one of them (or inside one), the window holds it instead.
    static void holdWhileBusy(QWidget* field, const QList<QWidget*>& busyControls);
    // Once they are enabled again: when the window still holds the focus,
    // `field` takes it back. Called too when the screen leaves its busy state
    // with the field still disabled (nothing loaded): the window stops
    // holding the focus, and input kept for it goes its way.
    static void giveBack(QWidget* field);
    // The screen gives `field` the focus back after a step (unless it has it
    // already, taking the next code), its text selected. A click kept by a
    // hold before this return still acts when delivered, but the focus stays
    // with the field: the seller's next code goes where the screen put the
    // focus last, never to the grid or the bare window a late click would
    // have given it. Giving back after a busy state (giveBack) is such a
    // return too.
    static void returnTo(QWidget* field);
};
