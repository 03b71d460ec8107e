#include "app/AppState.h"

#include "platform/Lifecycle.h"

AppState& AppState::shared() {
    static AppState* instance = new AppState;  // lives to the end of the process
    return *instance;
}

bool AppState::isAppExiting() const { return m_exiting.load() || Lifecycle::isExiting(); }

void AppState::setIsAppExiting(bool value) {
    m_exiting.store(value);
    if (value) Lifecycle::beginExit();
}

void AppState::resetForTests() {
    m_exiting = false;
    m_restore = false;
    m_gridEditing = false;
    Lifecycle::resetForTests();
}
