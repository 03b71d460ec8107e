#include "platform/CredentialVault.h"

#include <QHash>

#include <mutex>

struct InMemoryCredentialVault::Impl {
    std::mutex mutex;
    QHash<QString, QString> secrets;
};

InMemoryCredentialVault::InMemoryCredentialVault() : d(std::make_shared<Impl>()) {}

std::optional<QString> InMemoryCredentialVault::read(const QString& name, QString* error) {
    if (error) error->clear();
    std::lock_guard lock(d->mutex);
    auto it = d->secrets.constFind(name);
    if (it == d->secrets.constEnd()) return std::nullopt;
    return *it;
}

VaultResult InMemoryCredentialVault::write(const QString& name, const QString& secret) {
    std::lock_guard lock(d->mutex);
    d->secrets.insert(name, secret);
    return {true, {}};
}

VaultResult InMemoryCredentialVault::remove(const QString& name) {
    std::lock_guard lock(d->mutex);
    d->secrets.remove(name);
    return {true, {}};
}

namespace {
std::mutex g_credentialVaultMutex;
CredentialVault* g_vault = nullptr;
}

CredentialVault& CredentialVault::instance() {
    static InMemoryCredentialVault fallback;
    std::lock_guard lock(g_credentialVaultMutex);
    return g_vault ? *g_vault : fallback;
}

void CredentialVault::install(CredentialVault* vault) {
    std::lock_guard lock(g_credentialVaultMutex);
    g_vault = vault;
}
