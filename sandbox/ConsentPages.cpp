// The marketplace's consent page and the maker's redirect page.
//
//   GET  /sellercentral/<site>/apps/authorize/consent?application_id=..&state=..
//        the consent page (HTML); with &mons_sel_mkid=<id> it shows that marketplace
//   GET  ...consent?application_id=..&state=..&approve=1, or a form POST of the
//        same fields: 302 to <redirect page>?state=..&selling_partner_id=..&spapi_oauth_code=..
//   GET  /authorize/accept   the maker's "Thank you" page
#include "SandboxState.h"

#include <QUrl>

using namespace SandboxText;

namespace {

// Answers marketplace lookups and serves the sandbox's authorization flow, both from one constant
// table. The consent handler resolves the seller site in the path, copies the shared settings
// under the mutex, checks the parameters, and then either shows the consent page or redirects with
// a fresh code. The page's form posts back to the same handler with approve=1, so showing and
// approving go through the same checks. Without a configured or requested redirect page, the
// browser ends on the accept page served here.
struct Marketplace {
    const char* id;
    const char* name;
    const char* site;
    const char* currency;
};

// Seller sites as the marketplace runs them: one per country, one shared by
// five European marketplaces.
const Marketplace kMarketplaces[] = {
    {"ATVPDKIKX0DER", "United States", "us", "USD"}, {"A1AM78C64UM0Y8", "Mexico", "mx", "MXN"},
    {"A2EUQ1WTGCTBG2", "Canada", "ca", "CAD"},       {"A2Q3Y263D00KWC", "Brazil", "br", "BRL"},
    {"A19VAU5U5O7RUS", "Singapore", "sg", "SGD"},    {"A39IBJ37TRP1C6", "Australia", "au", "AUD"},
    {"A1VC38T7YXB528", "Japan", "jp", "JPY"},        {"A1F83G8C2ARO7P", "United Kingdom", "eu", "GBP"},
    {"A1PA6795UKMFR9", "Germany", "eu", "EUR"},      {"A13V1IB3VIYZZH", "France", "eu", "EUR"},
    {"APJ6JRA9NG5V4", "Italy", "eu", "EUR"},         {"A1RKKUPIHCS9HS", "Spain", "eu", "EUR"},
    {"A1805IZSGTT6HS", "Netherlands", "nl", "EUR"},  {"A2NODRKZP88ZB9", "Sweden", "se", "SEK"},
    {"A1C3SOZRARQ6R3", "Poland", "pl", "PLN"},       {"ARBP9OOSHTCHU", "Egypt", "eg", "EGP"},
    {"A33AVAJ2PDY3EV", "Turkey", "tr", "TRY"},       {"A21TJRUUN4KGV", "India", "in", "INR"},
};

// Ignores case, unlike the exact comparisons in the sandbox... lookups below. The pointer goes
// into the constant table, so it stays valid and nobody frees it; an unknown or empty id gives
// null, which callers must check.
const Marketplace* byId(const QString& id) {
    for (const Marketplace& m : kMarketplaces) {
        if (id.compare(QLatin1String(m.id), Qt::CaseInsensitive) == 0) return &m;
    }
    return nullptr;
}

// Table order decides for a shared site: "eu" gives United Kingdom, the first "eu" row, so
// reordering the rows changes the consent page's default marketplace.
const Marketplace* firstOfSite(const QString& site) {
    for (const Marketplace& m : kMarketplaces) {
        if (site == QLatin1String(m.site)) return &m;
    }
    return nullptr;
}

// An absent parameter reads as an empty string, so the handlers treat missing and empty alike.
QString param(const httplib::Request& req, const char* key) { return fromStd(req.get_param_value(key)); }

// Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing: "a&b" becomes
// "a%26b" and cannot split a query.
QString enc(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Escapes the message itself, so callers pass plain text, including values taken from the request.
QString errorPage(const QString& message) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><title>Authorization error</title></head><body>"
               "<h1>We cannot authorize this application</h1><p id=\"error\">%1</p></body></html>")
        .arg(htmlEscape(message));
}

QString consentPage(const Marketplace& shown, const QString& site, const QString& applicationId, const QString& state,
                    const QString& sellerId, const QString& redirectUri) {
    QString choices;
    for (const Marketplace& m : kMarketplaces) {
        // All values go into one arg() call, which does not look for place markers in the text it
        // inserts. Chained calls would: a state "a b" is encoded as "a%20b", and its "%20" would
        // be taken for a marker. The relative link keeps the current seller site.
        choices +=
            QStringLiteral("<li><a href=\"consent?application_id=%1&amp;state=%2&amp;mons_sel_mkid=%3\">%4</a></li>")
                .arg(enc(applicationId), enc(state), QLatin1String(m.id), QLatin1String(m.name));
    }
    QString redirectField;
    // The field is written only when the request named a redirect_uri, so that the approving POST
    // carries the same one; otherwise the POST falls back to the configured page.
    if (!redirectUri.isEmpty()) {
        redirectField =
            QStringLiteral("<input type=\"hidden\" name=\"redirect_uri\" value=\"%1\">").arg(htmlEscape(redirectUri));
    }
    // Text from the request or the settings is escaped here, while %7 and %8 are finished HTML and
    // must go in as they are.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><title>Authorize Orvanta</title></head><body>"
               "<h1>Authorize Orvanta</h1>"
               "<p>Seller account <span id=\"seller\">%1</span>, marketplace <span id=\"marketplace\" "
               "data-id=\"%2\">%3</span> (seller site %4).</p>"
               "<p>Orvanta asks to access your selling account through the Selling Partner API.</p>"
               "<form id=\"consent\" method=\"post\" action=\"consent\">"
               "<input type=\"hidden\" name=\"application_id\" value=\"%5\">"
               "<input type=\"hidden\" name=\"state\" value=\"%6\">%7"
               "<input type=\"hidden\" name=\"approve\" value=\"1\">"
               "<button id=\"confirm\" type=\"submit\">Confirm</button></form>"
               "<h2>Other marketplaces</h2><ul id=\"marketplaces\">%8</ul></body></html>")
        .arg(htmlEscape(sellerId), QLatin1String(shown.id), QLatin1String(shown.name), htmlEscape(site),
             htmlEscape(applicationId), htmlEscape(state), redirectField, choices);
}

}  // namespace

// The match is case-sensitive: an id in lower case is unknown here although byId would find it.
bool sandboxKnowsMarketplace(const QString& marketplaceId) {
    for (const Marketplace& m : kMarketplaces) {
        if (marketplaceId == QLatin1String(m.id)) return true;
    }
    return false;
}

// An unknown id gives an empty string rather than a default currency.
QString sandboxCurrencyOf(const QString& marketplaceId) {
    for (const Marketplace& m : kMarketplaces) {
        if (marketplaceId == QLatin1String(m.id)) return QLatin1String(m.currency);
    }
    return {};
}

// Several ids can share a result: the German and the French one both give "eu".
QString sandboxSellerSiteOf(const QString& marketplaceId) {
    for (const Marketplace& m : kMarketplaces) {
        if (marketplaceId == QLatin1String(m.id)) return QLatin1String(m.site);
    }
    return {};
}

// Built on byId, so case does not matter; the UK id gives the base address plus
// "/sellercentral/eu/". An unknown id gives an empty string.
QString Sandbox::sellerCentralUrl(const QString& marketplaceId) const {
    const Marketplace* m = byId(marketplaceId);
    if (!m) return {};
    return baseUrl() + QStringLiteral("/sellercentral/%1/").arg(QLatin1String(m->site));
}

void Sandbox::State::installConsentPages() {
    auto consent = [this](const httplib::Request& req, httplib::Response& res) {
        const QString site = fromStd(req.matches[1]);
        const Marketplace* home = firstOfSite(site);
        if (!home) {
            answerHtml(res, 404, errorPage(QStringLiteral("There is no seller site \"%1\".").arg(site)));
            return;
        }
        const QString applicationId = param(req, "application_id");
        const QString state = param(req, "state");
        QString expectedApplication, seller, redirect;
        {
            // The shared settings are copied in this block so that the checks and the page
            // building below run without the lock.
            std::lock_guard lock(mutex);
            // The local applicationId hides the member of that name, hence the explicit this->.
            expectedApplication = applicationId.isEmpty() ? QString() : this->applicationId;
            seller = sellerId;
            redirect = redirectPageUrl.isEmpty() ? baseUrl() + QStringLiteral("/authorize/accept") : redirectPageUrl;
        }
        if (applicationId.isEmpty()) {
            answerHtml(res, 400, errorPage(QStringLiteral("The application_id parameter is missing.")));
            return;
        }
        // An empty expected id means that none is configured, and then any non-empty
        // application_id passes.
        if (!expectedApplication.isEmpty() && applicationId != expectedApplication) {
            answerHtml(res, 400, errorPage(QStringLiteral("The application %1 is not known.").arg(applicationId)));
            return;
        }
        if (state.isEmpty()) {
            answerHtml(res, 400, errorPage(QStringLiteral("The state parameter is missing.")));
            return;
        }
        const QString redirectUri = param(req, "redirect_uri");
        if (!redirectUri.isEmpty()) redirect = redirectUri;

        if (param(req, "approve") == QLatin1String("1")) {
            QString code;
            {
                // The first lock ended with its block, so the mutex can be taken again here, just
                // for making the code.
                std::lock_guard lock(mutex);
                code = newCode(seller);
            }
            // A redirect page that already has a query is extended: "/cb?x=1" becomes
            // "/cb?x=1&state=...", while "/cb" becomes "/cb?state=...".
            const QString location = redirect +
                                     (redirect.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                                     QStringLiteral("state=%1&selling_partner_id=%2&spapi_oauth_code=%3")
                                         .arg(enc(state), enc(seller), enc(code));
            // After a form POST, browsers follow a 302 with a GET, the one method the accept page
            // is served for.
            res.set_redirect(location.toStdString(), 302);
            res.set_content("<html><body>Redirecting</body></html>", "text/html; charset=utf-8");
            return;
        }

        // A missing or unknown mons_sel_mkid keeps the site's first marketplace. A known one is
        // shown even if it belongs to another site; the site named on the page stays that of the
        // path.
        const Marketplace* shown = home;
        if (const Marketplace* chosen = byId(param(req, "mons_sel_mkid"))) shown = chosen;
        answerHtml(res, 200, consentPage(*shown, site, applicationId, state, seller, redirectUri));
    };
    // The group becomes matches[1], the site. It takes lower-case letters only, as the table's
    // sites are written.
    const std::string path = R"(/sellercentral/([a-z]+)/apps/authorize/consent)";
    serve("GET", path, consent);
    serve("POST", path, consent);

    serve("GET", "/authorize/accept", [](const httplib::Request& req, httplib::Response& res) {
        const QString seller = param(req, "selling_partner_id");
        // The seller id is optional: "A1" makes the text read "account (A1).", and without one it
        // reads "account.".
        answerHtml(res, 200,
                   QStringLiteral("<!DOCTYPE html><html><head><title>Thank you</title></head><body>"
                                  "<h1>Thank you</h1>"
                                  "<p>Orvanta can now reach your selling account%1. Go back to Orvanta to finish "
                                  "connecting; if Orvanta asks for it, copy the address of this page into it.</p>"
                                  "</body></html>")
                       .arg(seller.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(htmlEscape(seller))));
    });
}
