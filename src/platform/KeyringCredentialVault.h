#pragma once
#include "platform/CredentialVault.h"

#include <QHash>
#include <QString>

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
// The first time the keyring fails (no session bus, no Secret Service, access
// refused), the reason is logged once and the vault stops asking it for the
// rest of the run: every operation then answers that error, and what is
// written is kept in memory only, so the program goes on with the new tokens
// until it quits.
class KeyringCredentialVault : public CredentialVault {
public:
    // `profile` tells this profile's secrets from every other's; the program
    // passes its data folder.
    explicit KeyringCredentialVault(const QString& profile);

    // The keyring service name of a profile: "Orvanta (<profile>)".
    static QString serviceName(const QString& profile);
    QString serviceName() const { return m_service; }

    std::optional<QString> read(const QString& name, QString* error = nullptr) override;
    VaultResult write(const QString& name, const QString& secret) override;
    VaultResult remove(const QString& name) override;

    // Empty while the keyring answers; otherwise the error every operation reports.
    QString unavailableReason() const;

private:
    struct Outcome;
    Outcome runJob(int kind, const QString& name, const QString& secret);
    VaultResult failed(const QString& reason);

    const QString m_service;
    mutable std::mutex m_mutex;
    QHash<QString, std::optional<QString>> m_cache;  // an absent value: the keyring has none
    QString m_unavailable;
};
