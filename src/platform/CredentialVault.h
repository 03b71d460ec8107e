#pragma once
#include <QString>

#include <memory>
#include <optional>

// The protected store of the seller's tokens: one secret per name (the
// account's marketplace id plus the kind of token). Tokens never reach the
// SQLite file, the settings or the log.
//
// The real vault is the system keyring; tests use the in-memory vault.
// Operations are called on the GUI thread (the credential code already hops
// there for its store work).
struct VaultResult {
    bool ok = false;
    QString error;  // empty when ok
};

class CredentialVault {
public:
    virtual ~CredentialVault() = default;

    // The secret under `name`: a value, std::nullopt when there is none, and
    // an error text in *error when the vault could not be asked.
    virtual std::optional<QString> read(const QString& name, QString* error = nullptr) = 0;
    virtual VaultResult write(const QString& name, const QString& secret) = 0;
    virtual VaultResult remove(const QString& name) = 0;

    // The process's vault. Defaults to an in-memory vault until the program
    // installs the keyring vault at start-up.
    static CredentialVault& instance();
    // The caller keeps ownership; nullptr restores the default.
    static void install(CredentialVault* vault);
};

// Keeps secrets in memory for the life of the object (tests, and a program
// that has no working keyring: the tokens then last for that run only).
class InMemoryCredentialVault : public CredentialVault {
public:
    InMemoryCredentialVault();
    std::optional<QString> read(const QString& name, QString* error = nullptr) override;
    VaultResult write(const QString& name, const QString& secret) override;
    VaultResult remove(const QString& name) override;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
