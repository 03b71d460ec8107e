/*
 * Takes the place of the alert presenter: present() records the request and returns at once with
 * the next queued answer. One mutex guards both the answers and the record, so alerts may come
 * from any thread while the test reads.
 */
#include "support/ScriptedAlerts.h"

#include <QCoreApplication>

ScriptedAlerts::ScriptedAlerts() { Alerts::install(this); }
ScriptedAlerts::~ScriptedAlerts() { Alerts::install(nullptr); }

void ScriptedAlerts::answer(long long response) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(response);
}

long long ScriptedAlerts::present(const AlertRequest& request) {
    std::lock_guard lock(m_mutex);
    // Without an application object this is false, whichever thread calls.
    const bool gui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    m_shown.push_back({request, gui});
    // Answers are used in order: with only 5 queued, the first alert gets 5 and the second
    // kAlertFirstButton.
    if (m_answers.empty()) return kAlertFirstButton;
    long long a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::vector<ScriptedAlerts::Shown> ScriptedAlerts::shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

size_t ScriptedAlerts::count() const {
    std::lock_guard lock(m_mutex);
    return m_shown.size();
}

// Gives a default-made request when nothing was shown.
AlertRequest ScriptedAlerts::last() const {
    std::lock_guard lock(m_mutex);
    return m_shown.empty() ? AlertRequest{} : m_shown.back().request;
}

bool ScriptedAlerts::anyMessageContains(const QString& text) const {
    std::lock_guard lock(m_mutex);
    for (const auto& s : m_shown) {
        if (s.request.message.contains(text)) return true;
    }
    return false;
}
