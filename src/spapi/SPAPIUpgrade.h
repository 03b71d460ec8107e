#pragma once
#include "spapi/CredentialData.h"

#include <QString>

class Amazon;

// The stored seller accounts (entity Amazon, one row per marketplace id) and
// their credentials. Store work runs on the main context on the GUI thread
// (a synchronous hop from other threads), so these must not be called from
// code that keeps the GUI thread waiting for the calling thread. Vault calls
// (the keyring answers through an event loop) are made before or after a
// store operation, never inside one.
//
// The two token texts never reach the store: Save keeps them in the
// credential vault under "<marketplace id>/access_token" and
// "<marketplace id>/refresh_token" and leaves the row's token attributes
// NULL; reading takes them from there (kept in memory after the first read).
// A row that still holds tokens in the clear (an earlier version wrote them)
// is read as it stands; its tokens move into the vault at its next save. When
// the vault cannot keep them, they last in memory for this run only.
class SPAPIUpgrade {
public:
    // The credential of the selected marketplace; never null. Creates and
    // saves an account with the setting's seller id when there is none.
    static CredentialRef getActiveAccount();
    // The credential of the first row whose marketplaceid equals `marketplaceId`
    // exactly; null when there is none or the fetch failed.
    static CredentialRef getAccountByMarketplaceId(const QString& marketplaceId);
    // A new credential from a row of the main context (missing texts read as
    // empty ones; a missing expiry stays absent). Null for a null row.
    static CredentialRef getAccount(Amazon* row);
    // Updates the first row of the credential's marketplace id, or inserts
    // one, and saves the main context (3 retries, 1.0 s apart). True when the
    // store was saved. The tokens go to the vault before the row is touched,
    // never inside the store operation; when the vault cannot keep them,
    // `keyringError` (when given) says why, and they last for this run only.
    // When the row is not stored, `storeError` (when given) gets the store's
    // error; it is logged either way.
    static bool Save(const CredentialRef& credential);
    static bool Save(const CredentialRef& credential, QString* keyringError, QString* storeError = nullptr);

    // The vault names of an account's tokens.
    static QString accessTokenName(const QString& marketplaceId);
    static QString refreshTokenName(const QString& marketplaceId);
    // Forgets the tokens kept in memory (a new vault, tests).
    static void forgetCachedTokens();
};
