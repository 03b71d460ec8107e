/*
 * Pins the address logic of the consent flow: building the seller site's consent address,
 * recognising the configured redirect page, reading the seller and code from it, accepting pasted
 * text, and choosing the step after a page load. The functions take plain strings and QUrl values,
 * and the redirect page is passed in on each call. The seller site instead comes from the shared
 * Settings, which one test changes. The afterPageLoad table comes last because it joins the
 * marketplace lookup and the redirect reading, and fixes which of them takes precedence.
 */
#include "app/Settings.h"
#include "spapi/ConsentNavigation.h"

#include <gtest/gtest.h>

using namespace ConsentNavigation;
using Action = PageStep::Action;

namespace {
// The cases below spell this address out in full, so a change here has to be made in them as well.
const QString kRedirect = QStringLiteral("https://maker.example/authorize/accept");
QUrl url(const char* text) { return QUrl(QString::fromUtf8(text)); }
}  // namespace

TEST(ConsentNavigation, ConsentAddressIsOnTheSellerSiteOfTheMarketplace) {
    // The whole address is compared as text, so the order of the query items and the state value
    // are part of what is pinned.
    EXPECT_EQ(consentAddress(QStringLiteral("ATVPDKIKX0DER"), QStringLiteral("amzn1.sp.solution.abc")).toString(),
              QStringLiteral("https://sellercentral.amazon.com/apps/authorize/consent?"
                             "application_id=amzn1.sp.solution.abc&state=windowapp2.0"));
    // Ids in any letter case; five European marketplaces share one site.
    EXPECT_EQ(consentAddress(QStringLiteral("a1pa6795ukmfr9"), QStringLiteral("app")).toString(),
              QStringLiteral("https://sellercentral-europe.amazon.com/apps/authorize/consent?"
                             "application_id=app&state=windowapp2.0"));
    // The seller site is a setting: the sandbox moves it.
    Settings::shared().setValue(QStringLiteral("SellerCentralURL_CA"), QStringLiteral("http://127.0.0.1:9/sellercentral/ca/"));
    // The setting ends in a slash and the expected address has a single slash before "apps", so
    // joining the two must not double it.
    EXPECT_EQ(consentAddress(QStringLiteral("A2EUQ1WTGCTBG2"), QStringLiteral("app")).toString(),
              QStringLiteral("http://127.0.0.1:9/sellercentral/ca/apps/authorize/consent?application_id=app&state=windowapp2.0"));
    // No seller site, no address.
    EXPECT_TRUE(consentAddress(QStringLiteral("A17E79C6D8DWNP"), QStringLiteral("app")).isEmpty());
    // A null marketplace id ends like an id without a seller site: the result is an empty QUrl.
    EXPECT_TRUE(consentAddress(QString(), QStringLiteral("app")).isEmpty());
}

// The match goes by scheme, host and whole path segment, not by raw text. "/authorize/acceptance"
// begins with the text of "/authorize/accept" but is refused, while a following "/", "?" or "#" is
// accepted.
TEST(ConsentNavigation, OnlyAnAddressThatStartsWithTheRedirectPageCounts) {
    struct Case {
        const char* address;
        bool redirect;
    } cases[] = {
        {"https://maker.example/authorize/accept", true},
        {"https://maker.example/authorize/accept?selling_partner_id=A1&spapi_oauth_code=C", true},
        {"https://MAKER.example/authorize/accept?spapi_oauth_code=C", true},  // host letter case is no difference
        {"https://maker.example/authorize/accept#done", true},
        {"https://maker.example/authorize/accept/?spapi_oauth_code=C", true},
        // Contains the redirect page's address, but elsewhere.
        {"https://evil.example/?next=https://maker.example/authorize/accept&spapi_oauth_code=C", false},
        {"https://evil.example/https://maker.example/authorize/accept?spapi_oauth_code=C", false},
        {"https://maker.example.evil.example/authorize/accept?spapi_oauth_code=C", false},
        {"https://maker.example/authorize/acceptance?spapi_oauth_code=C", false},
        {"http://maker.example/authorize/accept?spapi_oauth_code=C", false},
        {"https://maker.example/authorize/other?spapi_oauth_code=C", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isRedirectPage(url(c.address), kRedirect), c.redirect);
    }
    // Nothing is the redirect page while none is configured.
    EXPECT_FALSE(isRedirectPage(url("https://maker.example/authorize/accept?spapi_oauth_code=C"), QString()));
    // A setting of nothing but blanks counts as not configured, the same as a null one.
    EXPECT_FALSE(isRedirectPage(url("https://maker.example/authorize/accept?spapi_oauth_code=C"), QStringLiteral("  ")));
}

TEST(ConsentNavigation, RedirectReadingTakesSellerAndCodeInAnyLetterCaseLaterItemsWinning) {
    RedirectReading r = readRedirect(
        url("https://maker.example/authorize/accept?state=windowapp2.0&SELLING_PARTNER_ID=A2SELLER&Spapi_Oauth_Code=ANcode1"
            "&spapi_oauth_code=ANcode2&other=x"),
        kRedirect);
    // The code stands in the query twice under different letter cases, ANcode1 and then ANcode2.
    // Both spellings are one key, so the later value replaces the earlier.
    EXPECT_EQ(r.sellerId, QStringLiteral("A2SELLER"));
    EXPECT_EQ(r.code, QStringLiteral("ANcode2"));

    r = readRedirect(url("https://maker.example/authorize/accept?selling_partner_id=A2SELLER"), kRedirect);
    EXPECT_EQ(r.sellerId, QStringLiteral("A2SELLER"));
    // A redirect without a code still yields the seller id, so the two have to be checked
    // separately.
    EXPECT_TRUE(r.code.isEmpty());

    // Percent-encoded values come back decoded.
    r = readRedirect(url("https://maker.example/authorize/accept?spapi_oauth_code=AN%2Bx%2F1"), kRedirect);
    // "%2B" is a plus sign and "%2F" a slash. Left encoded, the code would be a different text.
    EXPECT_EQ(r.code, QStringLiteral("AN+x/1"));

    r = readRedirect(url("https://evil.example/authorize/accept?selling_partner_id=A2&spapi_oauth_code=C"), kRedirect);
    // Both items are in this query, but the host differs from the redirect page, so nothing is
    // read. An unread seller id is an unset optional, an unread code an empty string.
    EXPECT_FALSE(r.sellerId.has_value());
    EXPECT_TRUE(r.code.isEmpty());
}

TEST(ConsentNavigation, PastedTextBecomesAnAbsoluteAddressOrNothing) {
    // Blanks and the line break around the text are dropped before it is parsed.
    EXPECT_EQ(pastedAddress(QStringLiteral("  https://maker.example/authorize/accept?spapi_oauth_code=C\n")),
              url("https://maker.example/authorize/accept?spapi_oauth_code=C"));
    for (const char* text : {"", "not an address", "/authorize/accept?spapi_oauth_code=C", "spapi_oauth_code=C",
                             "https://maker.example/authorize/accept?spapi_oauth_code=C with spaces",
                             "https:///authorize/accept?spapi_oauth_code=C"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(pastedAddress(QString::fromUtf8(text)).isEmpty());
    }
}

TEST(ConsentNavigation, AMarketplaceIdIsAcceptedOnlyWhenTheTablesKnowIt) {
    EXPECT_EQ(knownMarketplace(QStringLiteral("A2EUQ1WTGCTBG2")), QStringLiteral("A2EUQ1WTGCTBG2"));
    // The result is the tables' own spelling, so callers get upper case whatever they passed in.
    EXPECT_EQ(knownMarketplace(QStringLiteral("a2euq1wtgctbg2")), QStringLiteral("A2EUQ1WTGCTBG2"));
    EXPECT_EQ(knownMarketplace(QStringLiteral("A1805IZSGTT6HS")), QStringLiteral("A1805IZSGTT6HS"));
    EXPECT_EQ(knownMarketplace(QStringLiteral("AXXXXXXXXXXXXX")), std::nullopt);
    EXPECT_EQ(knownMarketplace(QStringLiteral("")), std::nullopt);
    // The whole text has to be an id; starting with a known one is not enough.
    EXPECT_EQ(knownMarketplace(QStringLiteral("ATVPDKIKX0DER/../x")), std::nullopt);
    // Known to the tables but without a seller site to send the seller to.
    EXPECT_EQ(knownMarketplace(QStringLiteral("A2VIGQ35RCS4UG")), std::nullopt);
}

TEST(ConsentNavigation, AfterEachPageLoad) {
    struct Case {
        const char* address;
        // Independent of the action: in these cases it is true on the consent page, even when the
        // marketplace is switched or refused there, and false elsewhere.
        bool maximize;
        Action action;
        // A switch reports the tables' spelling, so a1f83g8c2aro7p becomes A1F83G8C2ARO7P. A
        // refusal reports the id that was not accepted. Other actions leave it empty.
        const char* marketplace;
        const char* code;
    } cases[] = {
        {"https://sellercentral.amazon.com/apps/authorize/consent?application_id=a&state=windowapp2.0", true,
         Action::None, "", ""},
        // The marketplace switch wins over everything else on the page, consent page or not.
        {"https://sellercentral.amazon.com/apps/authorize/consent?application_id=a&MONS_SEL_MKID=A2EUQ1WTGCTBG2"
         "&mons_sel_mkid=A1PA6795UKMFR9",
         true, Action::SwitchMarketplace, "A2EUQ1WTGCTBG2", ""},
        {"https://sellercentral.amazon.com/home?mons_sel_mkid=a1f83g8c2aro7p", false, Action::SwitchMarketplace,
         "A1F83G8C2ARO7P", ""},
        {"https://sellercentral.amazon.com/apps/authorize/consent?application_id=a&mons_sel_mkid=AUNKNOWN123",
         true, Action::RefuseMarketplace, "AUNKNOWN123", ""},
        {"https://maker.example/authorize/accept?mons_sel_mkid=A2EUQ1WTGCTBG2&spapi_oauth_code=C", false,
         Action::SwitchMarketplace, "A2EUQ1WTGCTBG2", ""},
        {"https://maker.example/authorize/accept?selling_partner_id=A2&spapi_oauth_code=ANcode", false,
         Action::RedirectPage, "", "ANcode"},
        {"https://maker.example/authorize/accept?selling_partner_id=A2", false, Action::RedirectPage, "", ""},
        {"https://evil.example/?r=https://maker.example/authorize/accept&spapi_oauth_code=C", false, Action::None,
         "", ""},
        {"https://www.amazon.com/ap/signin", false, Action::None, "", ""},
        {"", false, Action::None, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // When mons_sel_mkid occurs twice, the first value is taken: A2EUQ1WTGCTBG2, not
        // A1PA6795UKMFR9. This is the reverse of readRedirect, where the later item wins.
        const PageStep step = afterPageLoad(url(c.address), kRedirect);
        EXPECT_EQ(step.maximize, c.maximize);
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.marketplaceId, QString::fromUtf8(c.marketplace));
        // The code is empty when a marketplace switch takes precedence on the redirect page, and
        // also when that page carries no code, so Action::RedirectPage alone does not mean a code
        // arrived.
        EXPECT_EQ(step.redirect.code, QString::fromUtf8(c.code));
    }
}
