/*
 * Decides whether a credential's access token can still be used and, if not, gets a new one in one
 * of two ways. A credential with a refresh token is renewed and saved; one without goes to the
 * installed connection window on the GUI thread. The outcome is a text, empty for success, while
 * the tokens land in the shared credential. The window opener is process-wide state behind a
 * mutex.
 */
#include "spapi/AuthAPI.h"

#include "app/Utilities.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/MakerServer.h"
#include "spapi/RefreshToken.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"

#include <mutex>

namespace {
std::mutex g_openerMutex;
AuthAPI::ConnectionWindowOpener g_opener;

// Hands out a copy so that the window runs with the mutex released; setConnectionWindowOpener
// would otherwise wait until the seller closed it.
AuthAPI::ConnectionWindowOpener opener() {
    std::lock_guard lock(g_openerMutex);
    return g_opener;
}
}  // namespace

QString AuthAPI::cannotConnectText() { return QStringLiteral("Cannot connect to your Amazon account"); }

QString AuthAPI::otherMarketplaceText() { return QStringLiteral("The account was connected for another marketplace"); }

void AuthAPI::setConnectionWindowOpener(ConnectionWindowOpener o) {
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(o);
}

bool AuthAPI::shouldGetToken() const {
    if (!credential) return true;
    if (credential->access_token.isEmpty()) return true;
    // A token with no known expiry date counts as expired.
    if (!credential->totenExpireDateUTC) return true;
    return SPAPIUtils::isDateTokenExpired(credential->totenExpireDateUTC);
}

QString AuthAPI::Authenticate() {
    if (!shouldGetToken()) return QString();
    return RequestToken();
}

QString AuthAPI::RequestToken() {
    if (!credential) return cannotConnectText();
    // Neither a renewal nor a connection can succeed without the maker's server.
    if (!MakerServer::isConfigured()) return MakerServer::notConfiguredText();

    if (!credential->refresh_token.isEmpty()) {
        RefreshToken renew;
        renew.credential = credential;
        const QString text = renew.Authenticate();
        if (text.isEmpty()) SPAPIUpgrade::Save(credential);
        // A failed renewal ends here with its own text; it does not fall through to the connection
        // window.
        return text;
    }

    QString text = cannotConnectText();
    Dispatch::syncMain([&] { text = showAuthenticate(); });
    return text;
}

QString AuthAPI::showAuthenticate() {
    if (!credential) return cannotConnectText();
    const ConnectionWindowOpener open = opener();
    if (!open) {
        Log::write(QStringLiteral("The account-connection window is not available"));
        return cannotConnectText();
    }
    // Kept from before the window runs, because the window writes its choice into this same
    // credential.
    const QString marketplaceId = credential->marketplaceid;
    const QString sellerId = credential->sellerid;
    open(credential);

    const bool connected = !credential->refresh_token.isEmpty();
    if (keepMarketplace && credential->marketplaceid != marketplaceId) {
        // The window saved the account of the marketplace the seller chose;
        // this credential stays what it was: its own marketplace, not connected.
        credential->marketplaceid = marketplaceId;
        credential->sellerid = sellerId;
        credential->access_token.clear();
        credential->refresh_token.clear();
        credential->totenExpireDateUTC.reset();
        // The flag was read before the tokens were cleared, so it still tells a finished
        // connection from a mere switch of marketplace.
        return connected ? otherMarketplaceText() : cannotConnectText();
    }
    if (!connected) return cannotConnectText();
    // The account of the marketplace the program works in: the listings feed
    // and the account pane take its seller id from the settings.
    if (credential->marketplaceid == Utilities::getSelectedMarketPlaceID() && !credential->sellerid.isEmpty() &&
        Utilities::getSelectedSellerID() != credential->sellerid) {
        Dispatch::syncMain([&] { Utilities::setSelectedSellerID(credential->sellerid); });
    }
    return QString();
}
