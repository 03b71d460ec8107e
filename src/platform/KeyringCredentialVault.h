#pragma once
#include "platform/CredentialVault.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The seller's tokens in the system keyring (the Secret Service over D-Bus,
// through QtKeychain). Each profile keeps its secrets under a service name of
// its own, made from its data folder, so a sandbox profile never reads or
// overwrites a real seller's tokens. The plain-file fallback of QtKeychain is
// never used: where no keyring answers, the operations fail with
// "The system keyring is not available: <reason>".
//
// Keyring jobs finish through D-Bus signals handled on the GUI thread, so
// every job runs there (a synchronous hop from other threads) inside a local
// event loop that swallows keyboard and mouse input. A secret read once is
// kept in memory for the rest of the run.
//
// When the keyring fails (no session bus, no Secret Service, an unlock the
// seller refused), the operation answers "The system keyring is not
// available: <reason>" and logs the reason (once per reason); what was
// written is kept in memory, so the program goes on with the new tokens
// until it quits. A failure is not remembered: the next operation asks the
// keyring again, so an unlock refused once can be granted at the next use.
class KeyringCredentialVault : public CredentialVault {
public:
    // One keyring job and its answer (the seam tests put a keyring of their
    // own behind; the program uses QtKeychain).
    enum class JobKind { Read, Write, Remove };
    struct JobOutcome {
        enum class Result { Done, NotFound, Failed };
        Result result = Result::Failed;
        QString text;    // Read, Done: the secret
        QString reason;  // Failed: why, in words
    };
    using JobRunner =
        std::function<JobOutcome(JobKind kind, const QString& service, const QString& name, const QString& secret)>;

    // `profile` tells this profile's secrets from every other's; the program
    // passes its data folder. `runner` replaces the system keyring (tests).
    explicit KeyringCredentialVault(const QString& profile, JobRunner runner = {});

    // The keyring service name of a profile: "Orvanta (<profile>)".
    static QString serviceName(const QString& profile);
    QString serviceName() const { return m_service; }

    std::optional<QString> read(const QString& name, QString* error = nullptr) override;
    VaultResult write(const QString& name, const QString& secret) override;
    VaultResult remove(const QString& name) override;

    // Empty while the keyring answers; otherwise the error of the last
    // operation, until one succeeds again.
    QString unavailableReason() const;

    // The system keyring through QtKeychain (GUI thread, see above).
    static JobOutcome runQtKeychainJob(JobKind kind, const QString& service, const QString& name,
                                       const QString& secret);

private:
    VaultResult failed(const QString& reason);
    void succeeded();

    const QString m_service;
    const JobRunner m_runner;
    mutable std::mutex m_mutex;
    QHash<QString, std::optional<QString>> m_cache;  // an absent value: the keyring has none
    QString m_unavailable;
    QSet<QString> m_logged;  // reasons already written to the log
};
