#include "spapi/SPAPIUpgrade.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/CredentialVault.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QHash>

#include <mutex>

namespace {

struct Tokens {
    QString access;
    QString refresh;
};

// Tokens by marketplace id, as last read from or written to the vault.
std::mutex g_cacheMutex;
QHash<QString, Tokens> g_cache;
const CredentialVault* g_cacheVault = nullptr;  // the vault the cached tokens belong to

// The cache of the vault in use: a new vault (installed at start-up, or by a
// test) starts it afresh. Call with g_cacheMutex held.
QHash<QString, Tokens>& tokenCache() {
    const CredentialVault* vault = &CredentialVault::instance();
    if (vault != g_cacheVault) {
        g_cacheVault = vault;
        g_cache.clear();
    }
    return g_cache;
}

// The main context, or null (and a logged line) while there is none.
StoreContext* mainContext() {
    AppDelegate* delegate = AppDelegate::shared();
    return delegate ? delegate->managedObjectContext() : nullptr;
}

bool onMainContext(const std::function<void(StoreContext*)>& work) { return AppDelegate::onMainContext(work); }

// The account's tokens from memory or, the first time, from the vault.
// GUI thread.
Tokens vaultTokens(const QString& marketplaceId) {
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = tokenCache().constFind(marketplaceId);
        if (it != g_cache.constEnd()) return *it;
    }
    CredentialVault& vault = CredentialVault::instance();
    QString accessError;
    QString refreshError;
    const std::optional<QString> access = vault.read(SPAPIUpgrade::accessTokenName(marketplaceId), &accessError);
    const std::optional<QString> refresh = vault.read(SPAPIUpgrade::refreshTokenName(marketplaceId), &refreshError);
    Tokens tokens{access.value_or(QStringLiteral("")), refresh.value_or(QStringLiteral(""))};
    const QString error = !accessError.isEmpty() ? accessError : refreshError;
    if (!error.isEmpty()) {
        Log::write(QStringLiteral("The tokens of the account for marketplace %1 could not be read from the "
                                  "credential store: %2")
                       .arg(marketplaceId, error));
        return tokens;  // not kept: the next read asks the vault again
    }
    std::lock_guard lock(g_cacheMutex);
    tokenCache().insert(marketplaceId, tokens);
    return tokens;
}

QString orEmpty(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// Keeps one token in the vault (an empty token removes the entry).
VaultResult keep(const QString& name, const QString& token) {
    CredentialVault& vault = CredentialVault::instance();
    return token.isEmpty() ? vault.remove(name) : vault.write(name, token);
}

}  // namespace

QString SPAPIUpgrade::accessTokenName(const QString& marketplaceId) {
    return marketplaceId + QStringLiteral("/access_token");
}

QString SPAPIUpgrade::refreshTokenName(const QString& marketplaceId) {
    return marketplaceId + QStringLiteral("/refresh_token");
}

void SPAPIUpgrade::forgetCachedTokens() {
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
}

CredentialRef SPAPIUpgrade::getActiveAccount() {
    const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
    if (CredentialRef found = getAccountByMarketplaceId(marketplaceId)) return found;
    auto credential = std::make_shared<CredentialData>();
    credential->sellerid = Utilities::getSelectedSellerID();
    credential->marketplaceid = marketplaceId;
    credential->access_token = QStringLiteral("");
    credential->refresh_token = QStringLiteral("");
    Save(credential);
    return credential;
}

namespace {

// What a credential is made of, read from an Amazon row inside the store
// operation; the tokens the row does not hold come from the vault after it.
struct AccountRow {
    QString sellerid;
    QString marketplaceid;
    std::optional<QString> accessInRow;   // a token an earlier version kept in the row
    std::optional<QString> refreshInRow;
    std::optional<QDateTime> expiry;
};

AccountRow readRow(Amazon* row) {
    AccountRow r;
    r.sellerid = row->merchantid().isNull() ? QStringLiteral("") : row->merchantid();
    r.marketplaceid = row->marketplaceid().isNull() ? QStringLiteral("") : row->marketplaceid();
    if (!row->isNull(QStringLiteral("access_token"))) r.accessInRow = row->access_token();
    if (!row->isNull(QStringLiteral("refresh_token"))) r.refreshInRow = row->refresh_token();
    if (row->token_expire_utc().isValid()) r.expiry = row->token_expire_utc().toUTC();
    return r;
}

// The credential of a row read; the vault is asked (on the GUI thread, and
// never inside a store operation) only for tokens the row does not hold.
CredentialRef credentialOf(const AccountRow& r) {
    auto credential = std::make_shared<CredentialData>();
    credential->sellerid = r.sellerid;
    credential->marketplaceid = r.marketplaceid;
    Tokens tokens{QStringLiteral(""), QStringLiteral("")};
    if (!r.accessInRow || !r.refreshInRow) {
        Dispatch::syncMain([&] { tokens = vaultTokens(r.marketplaceid); });
    }
    credential->access_token = r.accessInRow ? *r.accessInRow : tokens.access;
    credential->refresh_token = r.refreshInRow ? *r.refreshInRow : tokens.refresh;
    credential->totenExpireDateUTC = r.expiry;
    return credential;
}

}  // namespace

CredentialRef SPAPIUpgrade::getAccountByMarketplaceId(const QString& marketplaceId) {
    std::optional<AccountRow> found;
    onMainContext([&](StoreContext* context) {
        StoreError error;
        const QList<Amazon*> rows = context->fetchObjects<Amazon>(
            Amazon::fetchRequest().where(Predicate::equal(QStringLiteral("marketplaceid"), marketplaceId)), &error);
        if (!error.isNull() || rows.isEmpty()) return;
        found = readRow(rows.first());
    });
    return found ? credentialOf(*found) : nullptr;
}

CredentialRef SPAPIUpgrade::getAccount(Amazon* row) {
    if (!row) return nullptr;
    AccountRow read;
    Dispatch::syncMain([&] { read = readRow(row); });
    return credentialOf(read);
}

bool SPAPIUpgrade::Save(const CredentialRef& credential) { return Save(credential, nullptr); }

bool SPAPIUpgrade::Save(const CredentialRef& credential, QString* keyringError, QString* storeError) {
    if (keyringError) keyringError->clear();
    if (storeError) storeError->clear();
    if (!credential) return false;
    const QString id = credential->marketplaceid;

    // The tokens go to the vault first, outside any store operation (a
    // keyring call waits for its answer in an event loop of its own); memory
    // keeps them whatever the vault answers.
    {
        std::lock_guard lock(g_cacheMutex);
        tokenCache().insert(id, {orEmpty(credential->access_token), orEmpty(credential->refresh_token)});
    }
    VaultResult kept{true, {}};
    Dispatch::syncMain([&] {
        const VaultResult access = keep(accessTokenName(id), credential->access_token);
        const VaultResult refresh = keep(refreshTokenName(id), credential->refresh_token);
        kept = !access.ok ? access : refresh;
    });
    if (!kept.ok) {
        Log::write(QStringLiteral("The credential store could not keep the tokens of the account for marketplace "
                                  "%1 (%2); they are kept in memory until the program quits")
                       .arg(id, kept.error));
        if (keyringError) *keyringError = kept.error.isEmpty() ? QStringLiteral("unknown error") : kept.error;
    }

    // Then the row: found or inserted, filled and saved in one go, so no
    // other save of the same account can come in between.
    const QString sellerid = credential->sellerid;
    const std::optional<QDateTime> expiry = credential->totenExpireDateUTC;
    bool saved = false;
    const bool ran = onMainContext([&](StoreContext* context) {
        StoreError error;
        const QList<Amazon*> rows = context->fetchObjects<Amazon>(
            Amazon::fetchRequest().where(Predicate::equal(QStringLiteral("marketplaceid"), id)), &error);
        if (!error.isNull()) {
            Log::write(QStringLiteral("Save error, %1").arg(error.toString()));
            if (storeError) *storeError = error.toString();
            return;
        }
        Amazon* row = rows.isEmpty() ? context->insertNewObject<Amazon>() : rows.first();
        row->setMerchantid(sellerid);
        row->setMarketplaceid(id);
        row->setValue(QStringLiteral("access_token"), QVariant());
        row->setValue(QStringLiteral("refresh_token"), QVariant());
        row->setToken_expire_utc(expiry.value_or(QDateTime()));

        saved = context->saveWithRetry_maxRetries_delay(&error, 3, 1.0);
        if (!saved) {
            Utilities::LogError_showMsg(error.toString(), false);
            if (storeError) *storeError = error.toString();
        }
    });
    if (!ran) {
        const QString unavailable = QStringLiteral("the store is not available");
        Log::write(QStringLiteral("Save error, %1").arg(unavailable));
        if (storeError) *storeError = unavailable;
    }
    return saved;
}
