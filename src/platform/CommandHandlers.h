#pragma once
#include <QString>

#include <functional>

class QWidget;

// What runs when a command is chosen, for commands served by a subsystem
// that the caller may not include: the serving subsystem registers a
// handler at start-up and the caller triggers it by name. The reverse road
// works the same way: a lower screen registers a handler (such as
// "ReloadSettings") that a higher window triggers when it is done.
// GUI thread only.
class CommandHandlers {
public:
    using Handler = std::function<void(QWidget* parent)>;

    // Replaces the command's handler; an empty handler removes it.
    static void setHandler(const QString& command, Handler handler);
    static bool hasHandler(const QString& command);
    // Runs the command's handler with `parent` (may be null); false when no
    // handler is registered.
    static bool trigger(const QString& command, QWidget* parent = nullptr);

    // Tests: forget every handler.
    static void clearForTests();
};
