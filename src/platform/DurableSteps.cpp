/*
 * Numbers the durable steps that other code reports and, in test builds, writes each to a steps
 * file and kills the process at a chosen number. arm() takes both settings from the environment;
 * reached() does the counting and returns at once while nothing is armed. A mutex guards the file
 * descriptor, while the counter and the armed flag are atomics.
 */
#include "platform/DurableSteps.h"

#ifdef ORV_TEST_BUILD
#include <QtGlobal>

#include <atomic>
#include <mutex>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace DurableSteps {
namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_count{0};
int g_killAt = 0;
int g_file = -1;
std::mutex g_fileMutex;

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::StoreSave: return "save";
        case Kind::SettingsWrite: return "settings";
        case Kind::RequestSent: return "send";
        case Kind::ReplyRead: return "reply";
        case Kind::FileWrite: return "file";
    }
    return "?";
}

}  // namespace

void arm() {
    // Closes the file of an earlier arm(). It must come before the lock, since disarm() takes the
    // same non-recursive mutex.
    disarm();
    std::lock_guard lock(g_fileMutex);
    g_killAt = qEnvironmentVariableIntValue("ORV_DURABLE_KILL_AT");
    const QByteArray path = qgetenv("ORV_DURABLE_STEPS_FILE");
    if (!path.isEmpty()) g_file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    g_count = 0;
    g_armed = g_killAt > 0 || g_file >= 0;
    if (g_killAt > 0) std::fprintf(stderr, "Durable steps: this program stops itself at step %d\n", g_killAt);
}

void disarm() {
    g_armed = false;
    std::lock_guard lock(g_fileMutex);
    if (g_file >= 0) ::close(g_file);
    g_file = -1;
}

int count() { return g_count.load(); }

void reached(Kind kind, const QByteArray& label) {
    if (!g_armed.load(std::memory_order_relaxed)) return;
    // The atomic increment gives simultaneous reports different numbers, so a single step can
    // match g_killAt.
    const int n = ++g_count;
    {
        std::lock_guard lock(g_fileMutex);
        if (g_file >= 0) {
            // A plain write reaches the kernel at once: a SIGKILL right after loses none of it.
            const QByteArray line = QByteArray::number(n) + ' ' + nameOf(kind) + ' ' + label + '\n';
            [[maybe_unused]] const ssize_t written = ::write(g_file, line.constData(), size_t(line.size()));
        }
    }
    // An unset variable reads as 0, which never matches because numbering starts at 1.
    if (n == g_killAt) ::raise(SIGKILL);
}

}  // namespace DurableSteps
#endif
