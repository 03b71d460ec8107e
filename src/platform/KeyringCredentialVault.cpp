#include "platform/KeyringCredentialVault.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QEventLoop>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {
enum JobKind { ReadJob, WriteJob, DeleteJob };
}

struct KeyringCredentialVault::Outcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
};

KeyringCredentialVault::KeyringCredentialVault(const QString& profile) : m_service(serviceName(profile)) {}

QString KeyringCredentialVault::serviceName(const QString& profile) {
    return QStringLiteral("Orvanta (%1)").arg(profile);
}

QString KeyringCredentialVault::unavailableReason() const {
    std::lock_guard lock(m_mutex);
    return m_unavailable;
}

KeyringCredentialVault::Outcome KeyringCredentialVault::runJob(int kind, const QString& name, const QString& secret) {
    Outcome outcome;
    const bool ran = Dispatch::syncMain([&] {
        QKeychain::Job* job = nullptr;
        switch (kind) {
            case ReadJob:
                job = new QKeychain::ReadPasswordJob(m_service);
                break;
            case WriteJob: {
                auto* write = new QKeychain::WritePasswordJob(m_service);
                write->setTextData(secret);
                job = write;
                break;
            }
            default:
                job = new QKeychain::DeletePasswordJob(m_service);
                break;
        }
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(name);

        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job*) {
            outcome.finished = true;
            loop.quit();
        });
        {
            InputSwallower swallow;
            job->start();
            if (!outcome.finished) loop.exec();
        }
        if (!outcome.finished) {
            // The loop ended early (the program is quitting): the job still
            // runs and deletes itself when its answer comes.
            QObject::disconnect(job, nullptr, &loop, nullptr);
            job->setAutoDelete(true);
            return;
        }
        outcome.error = job->error();
        outcome.errorString = job->errorString();
        if (kind == ReadJob && outcome.error == QKeychain::NoError) {
            outcome.text = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
        }
        delete job;
    });
    if (!ran || !outcome.finished) {
        outcome.finished = false;
        outcome.error = QKeychain::OtherError;
        outcome.errorString = QStringLiteral("the keyring did not answer before the program quit");
    }
    return outcome;
}

VaultResult KeyringCredentialVault::failed(const QString& reason) {
    const QString text = QStringLiteral("The system keyring is not available: %1").arg(reason);
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_unavailable.isEmpty()) {
            m_unavailable = text;
            first = true;
        }
    }
    if (first) Log::write(text + QStringLiteral(" (the seller's tokens are kept in memory until Orvanta quits)"));
    return {false, text};
}

namespace {
QString describe(QKeychain::Error error, const QString& errorString) {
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

std::optional<QString> KeyringCredentialVault::read(const QString& name, QString* error) {
    if (error) error->clear();
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.constFind(name);
        if (it != m_cache.constEnd()) return *it;
        if (!m_unavailable.isEmpty()) {
            if (error) *error = m_unavailable;
            return std::nullopt;
        }
    }
    const Outcome outcome = runJob(ReadJob, name, {});
    if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound) {
        std::optional<QString> value;
        if (outcome.error == QKeychain::NoError) value = outcome.text;
        std::lock_guard lock(m_mutex);
        m_cache.insert(name, value);
        return value;
    }
    const VaultResult result = failed(describe(outcome.error, outcome.errorString));
    if (error) *error = result.error;
    return std::nullopt;
}

VaultResult KeyringCredentialVault::write(const QString& name, const QString& secret) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_unavailable.isEmpty()) {
            m_cache.insert(name, secret);
            return {false, m_unavailable};
        }
    }
    const Outcome outcome = runJob(WriteJob, name, secret);
    {
        std::lock_guard lock(m_mutex);
        m_cache.insert(name, secret);
    }
    if (outcome.error == QKeychain::NoError) return {true, {}};
    return failed(describe(outcome.error, outcome.errorString));
}

VaultResult KeyringCredentialVault::remove(const QString& name) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_unavailable.isEmpty()) {
            m_cache.insert(name, std::nullopt);
            return {false, m_unavailable};
        }
    }
    const Outcome outcome = runJob(DeleteJob, name, {});
    {
        std::lock_guard lock(m_mutex);
        m_cache.insert(name, std::nullopt);
    }
    if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound) return {true, {}};
    return failed(describe(outcome.error, outcome.errorString));
}
