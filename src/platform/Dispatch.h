#pragma once
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QKeyEvent;
class QObject;
class QString;
class QWidget;

// The main queue (the GUI thread) and the background queues.
//
// A worker's syncMain() would deadlock whenever the GUI thread waits for that
// worker, so the GUI thread never joins or locks on a worker without pumping:
// it waits through waitFor()/runWaiting(), which keep windows drawn.
class Dispatch {
public:
    using Job = std::function<void()>;

    static bool isMainThread();

    // Runs `job` on the GUI thread and waits for it. Inline when already there.
    // From a worker, once the program is exiting, returns at once without
    // running it; answers whether the job ran.
    static bool syncMain(const Job& job);

    // As syncMain(), handing back the job's value (or `fallback` when it did not run).
    template <class T>
    static T syncMainValue(const std::function<T()>& job, T fallback = T()) {
        std::optional<T> result;
        if (!syncMain([&] { result = job(); })) return fallback;
        return result ? std::move(*result) : std::move(fallback);
    }

    static void asyncMain(Job job);
    static void asyncBackground(Job job);

    // As asyncBackground(), on a queue of its own that runs at most two jobs
    // at once: for slow, disposable transfers (pictures) that must never take
    // the threads the program's own calls run on.
    static void asyncSlowLane(Job job);

    // Once, after the application object is made: Qt's painter hands every
    // fill of 96 or more rows (a scroll bar, a table's background, a tall
    // panel) in pieces to Qt's global thread pool and waits for them. For a
    // window's ordinary repaints the pieces are a few thousand pixels each,
    // and waking one thread per piece costs the GUI thread more than the
    // fill; with one helper thread a fill wakes at most one. The program's
    // own work never runs on that pool.
    static void limitPaintHelpers();

    // Runs `job` on a background thread after `delay` on the clock. A job that
    // comes due while the program is exiting is dropped.
    static void after(std::chrono::milliseconds delay, Job job);

    // GUI thread: keeps windows drawn for `ms` while keyboard and mouse input
    // is swallowed (a modal window opened meanwhile still gets its input).
    static void pumpFor(int ms);

    // A pause of `duration` on the clock. On the GUI thread a worker sleeps
    // on the clock while the GUI thread waits for it as runWaiting() does
    // (windows drawn, input swallowed); elsewhere the calling thread sleeps
    // on the clock. A test clock therefore moves instead of waiting. Answers
    // false when the pause was cut short because the program is exiting.
    static bool sleepFor(std::chrono::milliseconds duration);

    // A hold of `duration` on the clock (the one second after a sound): as
    // sleepFor(), but on the GUI thread the input that comes during it is
    // kept and delivered once it has ended and its window is steady again
    // (InputHold), never swallowed. Answers false when cut short by the exit.
    static bool holdFor(std::chrono::milliseconds duration);

    // GUI thread: waits until `done()` answers true, pumping in slices with
    // input swallowed; elsewhere just waits. Gives up when the program exits.
    static void waitUntil(const std::function<bool()>& done);

    // Runs `work` on a worker while the GUI thread waits (pumping, input
    // swallowed, as waitUntil()); off the GUI thread runs it inline. The
    // wait ends as soon as the worker hands its value over, not on a slice.
    // An exception `work` raises is raised again here, on the waiting thread.
    template <class T>
    static T runWaiting(std::function<T()> work) {
        if (!isMainThread()) return work();
        auto state = std::make_shared<WaitState<T>>();
        auto wakeup = newWakeup();
        startWaitedOn([state, wakeup, work = std::move(work)] {
            try {
                state->set(work());
            } catch (...) {
                state->fail(std::current_exception());
            }
            wake(wakeup);
        });
        waitForWake([state] { return state->ready(); }, wakeup);
        return state->take();
    }
    static void runWaiting(const Job& work);

    // Background entries are guarded: an exception escaping a job is handed
    // to this handler (the application's exception hook).
    using ExceptionHandler = std::function<void(const QString& name, const QString& reason)>;
    static void setExceptionHandler(ExceptionHandler handler);
    static void runGuarded(const Job& job, const char* where);
    // The readable (demangled) name of a C++ type, for exception reports.
    static QString readableTypeName(const char* mangled);

    // Waits, pumping, for background work to finish, up to `timeoutMs`.
    // Answers true when all finished.
    static bool waitForBackground(int timeoutMs);

    // Number of background jobs queued or running (for tests and shutdown).
    static int activeBackgroundJobs();

private:
    // Work the GUI thread waits for runs on threads of its own, so that it
    // never queues behind background jobs (a long transfer in the shared
    // queue would otherwise hold up every wait).
    static void startWaitedOn(Job job);
    // A GUI-thread wait that sleeps until it is woken: wake() (any thread)
    // has the waiting GUI thread look at its condition on its next turn.
    struct Wakeup;
    static std::shared_ptr<Wakeup> newWakeup();
    static void wake(const std::shared_ptr<Wakeup>& wakeup);
    // As waitUntil(), but `done` is looked at when `wakeup` is rung (and
    // when the program begins to exit) instead of in slices.
    // `swallowInput` false: the caller keeps input itself (a hold).
    static void waitForWake(const std::function<bool()>& done, const std::shared_ptr<Wakeup>& wakeup,
                            bool swallowInput = true);

    template <class T>
    struct WaitState {
        std::mutex mutex;
        std::optional<T> value;
        std::exception_ptr error;
        void set(T v) { std::lock_guard l(mutex); value = std::move(v); }
        void fail(std::exception_ptr e) { std::lock_guard l(mutex); error = std::move(e); }
        bool ready() { std::lock_guard l(mutex); return value.has_value() || error; }
        T take() {
            std::unique_lock l(mutex);
            if (error) {
                std::exception_ptr e = error;
                l.unlock();
                std::rethrow_exception(e);
            }
            return value ? std::move(*value) : T();
        }
    };
};

// Swallows keyboard and mouse input to every window except a modal window
// shown while it is installed. Nests. Each one is a wait frame of
// SteadyWindows: close requests for the windows under it wait until it ends.
class InputSwallower {
public:
    InputSwallower();
    ~InputSwallower();
    InputSwallower(const InputSwallower&) = delete;
    InputSwallower& operator=(const InputSwallower&) = delete;
    static bool isActive();

    // Told of every key press swallowed (GUI thread), with the widget it was
    // meant for: a scanner's keys that straddle a wait are followed across it.
    // Each window with a scan field adds its own; answers its id.
    using KeyObserver = std::function<void(const QKeyEvent& event, QWidget* target)>;
    static int addSwallowedKeyObserver(KeyObserver observer);
    static void removeSwallowedKeyObserver(int id);

private:
    struct Frame;  // the wait's frame of SteadyWindows
    std::unique_ptr<Frame> m_frame;
};
