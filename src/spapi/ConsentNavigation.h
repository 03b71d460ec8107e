#pragma once
// The navigation rules of the account-connection window, as pure functions
// of addresses: where the consent page is, when a page is the maker's
// redirect page, what it carries, and when the seller switched marketplace.
#include <QString>
#include <QUrl>

#include <optional>

namespace ConsentNavigation {

// The version text the state parameter carries after "windowapp".
inline constexpr const char* kStateVersion = "2.0";
// Part of every consent page's address.
inline constexpr const char* kConsentPathMarker = "/apps/authorize/consent?";
// The query item the consent page adds when the seller chooses another marketplace.
inline constexpr const char* kMarketplaceSwitchItem = "mons_sel_mkid";

// "<seller site>apps/authorize/consent?application_id=<id>&state=windowapp2.0"
// on the seller site of `marketplaceId` (Marketplaces::sellerCentralURL); an
// empty address when the marketplace has no seller site.
QUrl consentAddress(const QString& marketplaceId, const QString& applicationId);

// True when `address` is the maker's redirect page: its text starts with the
// redirect page's address, followed by nothing, a query, a fragment or a
// further path segment. An address that merely contains the redirect page's
// address somewhere else (in a query, say) is not it; nothing is the redirect
// page while its address is not configured.
bool isRedirectPage(const QUrl& address, const QString& redirectPage);

// What the redirect page's address carries. Query items are read in order,
// names compared without regard to letter case, a later item winning.
struct RedirectReading {
    std::optional<QString> sellerId;  // selling_partner_id, when present
    QString code;                     // spapi_oauth_code; empty when absent
};
// Nothing (an empty reading) unless `address` is the redirect page.
RedirectReading readRedirect(const QUrl& address, const QString& redirectPage);

// A pasted text turned into an address; an empty address when the text is
// no absolute address.
QUrl pastedAddress(const QString& text);

// The marketplace id as the marketplace tables spell it, when they know it
// (letter case ignored) and it has a seller site; nothing otherwise.
std::optional<QString> knownMarketplace(const QString& marketplaceId);

// What the window does after a page has finished loading.
struct PageStep {
    enum class Action {
        None,                // the page is left to the seller
        SwitchMarketplace,   // take `marketplaceId` and load the consent page again
        RefuseMarketplace,   // a switch to a marketplace the tables do not know
        RedirectPage,        // the maker's redirect page: read it, exchange a code it carries
    };
    bool maximize = false;   // the page is a consent page
    Action action = Action::None;
    QString marketplaceId;   // SwitchMarketplace: the tables' spelling; RefuseMarketplace: as sent
    RedirectReading redirect;  // RedirectPage: what the address carries
};
// The first "mons_sel_mkid" item (name in any letter case) decides the page;
// otherwise the redirect page is read.
PageStep afterPageLoad(const QUrl& address, const QString& redirectPage);

}  // namespace ConsentNavigation
