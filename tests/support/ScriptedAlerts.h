#pragma once
#include "platform/Alerts.h"

#include <QThread>

#include <deque>
#include <mutex>
#include <vector>

// Records every alert and answers from a queue (the first button when the
// queue is empty). Installed for its lifetime.
class ScriptedAlerts : public AlertPresenter {
public:
    struct Shown {
        AlertRequest request;
        bool onGuiThread = false;
    };

    ScriptedAlerts();
    ~ScriptedAlerts() override;

    void answer(long long response);  // queue one answer
    long long present(const AlertRequest& request) override;

    std::vector<Shown> shown() const;
    size_t count() const;
    AlertRequest last() const;
    bool anyMessageContains(const QString& text) const;

private:
    mutable std::mutex m_mutex;
    std::deque<long long> m_answers;
    std::vector<Shown> m_shown;
};
