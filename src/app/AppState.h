#pragma once
#include <atomic>

// The one process-wide object with the three flags that start, pause and
// stop background work. Each flag is a plain atomic read and write.
class AppState {
public:
    static AppState& shared();

    // The application is terminating. Setting it also starts the exit of the
    // platform layers (sleepers wake, transfers abort, worker alerts return).
    bool isAppExiting() const;
    void setIsAppExiting(bool value);

    // A backup restore is running.
    bool isInRestoreMode() const { return m_restore.load(); }
    void setIsInRestoreMode(bool value) { m_restore.store(value); }

    // A cell of the scan-list grid is being edited.
    bool isGridEditing() const { return m_gridEditing.load(); }
    void setIsGridEditing(bool value) { m_gridEditing.store(value); }

    void resetForTests();

private:
    AppState() = default;
    std::atomic<bool> m_exiting{false};
    std::atomic<bool> m_restore{false};
    std::atomic<bool> m_gridEditing{false};
};
