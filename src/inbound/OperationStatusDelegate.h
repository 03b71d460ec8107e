#pragma once
// The window a wait for an asynchronous inbound-plan operation reports to.
// OperationStatus holds it weakly: a window that goes away during the wait
// is simply no longer told.
#include <QString>

#include <memory>

class OperationStatusDelegate {
public:
    OperationStatusDelegate() : m_anchor(std::make_shared<OperationStatusDelegate*>(this)) {}
    virtual ~OperationStatusDelegate() = default;
    OperationStatusDelegate(const OperationStatusDelegate&) = delete;
    OperationStatusDelegate& operator=(const OperationStatusDelegate&) = delete;

    // Shows `title` as the window's process status, busy indicator on or off.
    virtual void doControlStatus_title(bool busy, const QString& title) = 0;

    // Expires when the delegate is destroyed.
    std::weak_ptr<OperationStatusDelegate*> weakReference() const { return m_anchor; }

private:
    std::shared_ptr<OperationStatusDelegate*> m_anchor;
};
