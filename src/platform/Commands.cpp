#include "platform/Commands.h"

#include "platform/Dispatch.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

Commands& Commands::instance() {
    // Never destroyed: workers may still ask while static objects go away.
    static Commands* commands = [] {
        auto* c = new Commands;
        if (auto* app = QCoreApplication::instance()) c->moveToThread(app->thread());
        return c;
    }();
    return *commands;
}

void Commands::setAvailable(const QString& command, bool available) {
    Commands& self = instance();
    {
        std::lock_guard lock(self.m_mutex);
        auto it = self.m_available.find(command);
        if (it != self.m_available.end() && it.value() == available) return;
        self.m_available.insert(command, available);
    }
    emit self.changed(command, available);
}

bool Commands::isAvailable(const QString& command) {
    Commands& self = instance();
    std::lock_guard lock(self.m_mutex);
    return self.m_available.value(command, false);
}

bool Commands::isRegistered(const QString& command) {
    Commands& self = instance();
    std::lock_guard lock(self.m_mutex);
    return self.m_available.contains(command);
}

QStringList Commands::registered() {
    Commands& self = instance();
    QStringList names;
    {
        std::lock_guard lock(self.m_mutex);
        names = self.m_available.keys();
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
template <class Control>
bool applyStatus(Control* control, const QString& command, bool busy) {
    const bool enabled = Commands::isAvailable(command) && !busy;
    if (!control) return enabled;
    QPointer<Control> guard(control);
    Dispatch::syncMain([guard, enabled] {
        if (guard) guard->setEnabled(enabled);
    });
    return enabled;
}
}  // namespace

bool Commands::controlStatus(QWidget* control, const QString& command, bool busy) {
    return applyStatus(control, command, busy);
}

bool Commands::controlStatus(QAction* action, const QString& command, bool busy) {
    return applyStatus(action, command, busy);
}

void Commands::clearForTests() {
    Commands& self = instance();
    std::lock_guard lock(self.m_mutex);
    self.m_available.clear();
}
