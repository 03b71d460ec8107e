/*
 * Carries SIGTERM out of signal context through a socket pair kept in file-level state. install()
 * stores the handler, then creates the pair, the notifier and the signal action in that order, so
 * the descriptors are valid before a signal can write to them. uninstall() starts with the signal,
 * so that nothing writes to a descriptor it is about to close.
 */
#include "platform/TerminationSignal.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1};  // [0] written by the signal handler, [1] read on the GUI thread
std::function<void()> g_onTerminate;
QSocketNotifier* g_notifier = nullptr;

void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here.
    [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
}

}  // namespace

void TerminationSignal::install(std::function<void()> onTerminate) {
    g_onTerminate = std::move(onTerminate);
    // A live notifier means the pair and the signal action already stand.
    if (g_notifier) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) {
        Log::write(QStringLiteral("SIGTERM cannot be handled: no socket pair"));
        return;
    }
    g_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_fds[1], &byte, 1);
        Log::write(QStringLiteral("SIGTERM received: quitting"));
        if (g_onTerminate) g_onTerminate();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void TerminationSignal::uninstall() {
    std::signal(SIGTERM, SIG_DFL);
    g_onTerminate = nullptr;
    delete g_notifier;
    g_notifier = nullptr;
    for (int& fd : g_fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}
