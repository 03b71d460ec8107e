#include "platform/KeyringCredentialVault.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QEventLoop>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

QString describeKeychainError(QKeychain::Error error, const QString& errorString) {
    if (!errorString.isEmpty()) return errorString;
    switch (error) {
        case QKeychain::AccessDeniedByUser:
            return QStringLiteral("access was refused");
        case QKeychain::AccessDenied:
            return QStringLiteral("access was denied");
        case QKeychain::NoBackendAvailable:
            return QStringLiteral("no Secret Service answers on the session bus");
        case QKeychain::NotImplemented:
            return QStringLiteral("this system has no keyring");
        default:
            return QStringLiteral("error %1").arg(int(error));
    }
}

}  // namespace

KeyringCredentialVault::KeyringCredentialVault(const QString& profile, JobRunner runner)
    : m_service(serviceName(profile)), m_runner(runner ? std::move(runner) : JobRunner(&runQtKeychainJob)) {}

QString KeyringCredentialVault::serviceName(const QString& profile) {
    return QStringLiteral("Orvanta (%1)").arg(profile);
}

QString KeyringCredentialVault::unavailableReason() const {
    std::lock_guard lock(m_mutex);
    return m_unavailable;
}

KeyringCredentialVault::JobOutcome KeyringCredentialVault::runQtKeychainJob(JobKind kind, const QString& service,
                                                                          const QString& name, const QString& secret) {
    JobOutcome outcome;
    bool finished = false;
    const bool ran = Dispatch::syncMain([&] {
        QKeychain::Job* job = nullptr;
        switch (kind) {
            case JobKind::Read:
                job = new QKeychain::ReadPasswordJob(service);
                break;
            case JobKind::Write: {
                auto* write = new QKeychain::WritePasswordJob(service);
                write->setTextData(secret);
                job = write;
                break;
            }
            case JobKind::Remove:
                job = new QKeychain::DeletePasswordJob(service);
                break;
        }
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(name);

        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop](QKeychain::Job*) {
            finished = true;
            loop.quit();
        });
        {
            InputSwallower swallow;
            job->start();
            if (!finished) loop.exec();
        }
        if (!finished) {
            // The loop ended early (the program is quitting): the job still
            // runs and deletes itself when its answer comes.
            QObject::disconnect(job, nullptr, &loop, nullptr);
            job->setAutoDelete(true);
            return;
        }
        const QKeychain::Error error = job->error();
        if (error == QKeychain::NoError) {
            outcome.result = JobOutcome::Result::Done;
            if (kind == JobKind::Read) outcome.text = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
        } else if (error == QKeychain::EntryNotFound) {
            outcome.result = JobOutcome::Result::NotFound;
        } else {
            outcome.result = JobOutcome::Result::Failed;
            outcome.reason = describeKeychainError(error, job->errorString());
        }
        delete job;
    });
    if (!ran || !finished) {
        outcome.result = JobOutcome::Result::Failed;
        outcome.reason = QStringLiteral("the keyring did not answer before the program quit");
    }
    return outcome;
}

VaultResult KeyringCredentialVault::failed(const QString& reason) {
    const QString text = QStringLiteral("The system keyring is not available: %1").arg(reason);
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        m_unavailable = text;
        if (!m_logged.contains(text)) {
            m_logged.insert(text);
            first = true;
        }
    }
    if (first) Log::write(text + QStringLiteral(" (the seller's tokens are kept in memory until Orvanta quits)"));
    return {false, text};
}

void KeyringCredentialVault::succeeded() {
    std::lock_guard lock(m_mutex);
    m_unavailable.clear();
}

std::optional<QString> KeyringCredentialVault::read(const QString& name, QString* error) {
    if (error) error->clear();
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.constFind(name);
        if (it != m_cache.constEnd()) return *it;
    }
    const JobOutcome outcome = m_runner(JobKind::Read, m_service, name, {});
    if (outcome.result == JobOutcome::Result::Failed) {
        // Not kept: the next read asks the keyring again.
        const VaultResult result = failed(outcome.reason);
        if (error) *error = result.error;
        return std::nullopt;
    }
    succeeded();
    std::optional<QString> value;
    if (outcome.result == JobOutcome::Result::Done) value = outcome.text;
    std::lock_guard lock(m_mutex);
    m_cache.insert(name, value);
    return value;
}

VaultResult KeyringCredentialVault::write(const QString& name, const QString& secret) {
    const JobOutcome outcome = m_runner(JobKind::Write, m_service, name, secret);
    {
        std::lock_guard lock(m_mutex);
        m_cache.insert(name, secret);
    }
    if (outcome.result == JobOutcome::Result::Failed) return failed(outcome.reason);
    succeeded();
    return {true, {}};
}

VaultResult KeyringCredentialVault::remove(const QString& name) {
    const JobOutcome outcome = m_runner(JobKind::Remove, m_service, name, {});
    {
        std::lock_guard lock(m_mutex);
        m_cache.insert(name, std::nullopt);
    }
    if (outcome.result == JobOutcome::Result::Failed) return failed(outcome.reason);
    succeeded();
    return {true, {}};
}
