#include "platform/CommandHandlers.h"

#include <QHash>

namespace {
QHash<QString, CommandHandlers::Handler>& handlers() {
    static QHash<QString, CommandHandlers::Handler> table;
    return table;
}
}  // namespace

void CommandHandlers::setHandler(const QString& command, Handler handler) {
    if (handler) {
        handlers().insert(command, std::move(handler));
    } else {
        handlers().remove(command);
    }
}

bool CommandHandlers::hasHandler(const QString& command) { return handlers().contains(command); }

bool CommandHandlers::trigger(const QString& command, QWidget* parent) {
    auto it = handlers().constFind(command);
    if (it == handlers().cend()) return false;
    // A copy: the handler may replace itself while it runs.
    const Handler handler = it.value();
    handler(parent);
    return true;
}

void CommandHandlers::clearForTests() { handlers().clear(); }
