#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>

class QAction;
class QWidget;

// The commands of the main screen and its menus. The subsystem that serves a
// command registers it with its availability; controls follow it through
// controlStatus(). Visibility is never touched here: windows decide that.
// Thread-safe; changed() is emitted on the thread that made the change.
class Commands : public QObject {
    Q_OBJECT
public:
    static Commands& instance();

    // Registers `command` (when new) with its availability. Emits changed()
    // when the command is new or its availability differs.
    static void setAvailable(const QString& command, bool available);
    // False for a command that nobody registered.
    static bool isAvailable(const QString& command);
    static bool isRegistered(const QString& command);
    static QStringList registered();  // sorted

    // Enables the control only when the command is available and not busy;
    // answers the state set. From a worker, hops to the GUI thread.
    static bool controlStatus(QWidget* control, const QString& command, bool busy);
    static bool controlStatus(QAction* action, const QString& command, bool busy);

    // Tests: forget every command.
    static void clearForTests();

signals:
    void changed(const QString& command, bool available);

private:
    Commands() = default;
    mutable std::mutex m_mutex;
    QHash<QString, bool> m_available;
};
