#pragma once
#include <functional>

// SIGTERM turned into an ordinary call on the GUI thread: the signal handler
// only writes a byte to a socket, and a notifier on the GUI thread reads it
// and runs the handler given to install(). So a signal goes through the same
// quit decision as the window's close, with the program's saves.
class TerminationSignal {
public:
    // GUI thread, after the application object is made. A second install
    // replaces the handler.
    static void install(std::function<void()> onTerminate);
    // The default action of SIGTERM again; the handler is dropped.
    static void uninstall();
};
