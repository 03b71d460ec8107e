// The addresses of the detailed listing's graph, web page and links, and the
// graph strip's height and range settings.
#include "app/Settings.h"
#include "scanlist/DetailedListingSites.h"

#include <gtest/gtest.h>

namespace {

// Gives every site its own address, so that a mix-up shows in the result. Some bases end in a
// slash and some do not, which lets the expected addresses prove that a slash is neither doubled
// nor lost. The tests that build addresses call this first, because the settings are shared.
void useSites() {
    Settings& s = Settings::shared();
    for (const char* country : {"US", "UK", "FR", "DE", "ES", "CA", "IT", "NL", "AU"}) {
        s.setValue(QStringLiteral("AmazonSiteURL_%1").arg(QLatin1String(country)),
                   QStringLiteral("https://shop.example/%1/").arg(QString::fromLatin1(country).toLower()));
    }
    s.setValue(QStringLiteral("SellerCentralURL_US"), QStringLiteral("https://sellers.example/us/"));
    s.setValue(QStringLiteral("SellerCentralURL_EU"), QStringLiteral("https://sellers.example/eu/"));
    s.setValue(QStringLiteral("SellerCentralURL_NL"), QStringLiteral("https://sellers.example/nl/"));
    s.setValue(QStringLiteral("SellerCentralURL_CA"), QStringLiteral("https://sellers.example/ca/"));
    s.setValue(QStringLiteral("SellerCentralURL_AU"), QStringLiteral("https://sellers.example/au/"));
    s.setValue(QStringLiteral("KeepaAPIBaseURL"), QStringLiteral("https://graphs.example/"));
    s.setValue(QStringLiteral("KeepaWebsiteURL"), QStringLiteral("https://prices.example"));
    s.setValue(QStringLiteral("BookBuybackURL"), QStringLiteral("https://books.example"));
}

}  // namespace

TEST(DetailedListingSites, EachMarketplaceNameChoosesItsRetailAndSellerSite) {
    useSites();
    struct Case {
        const char* name;
        const char* country;
        const char* seller;
    };
    // The retail and the seller site are chosen separately: AMAZON.DE has its own shop but shares
    // the eu seller site. Names without an entry, the empty one included, fall back to us for
    // both.
    const Case cases[] = {
        {"AMAZON.CO.UK", "uk", "eu"}, {"AMAZON.UK", "uk", "eu"},  {"AMAZON.FR", "fr", "eu"},
        {"AMAZON.DE", "de", "eu"},    {"AMAZON.ES", "es", "eu"},  {"AMAZON.IT", "it", "eu"},
        {"AMAZON.CA", "ca", "ca"},    {"AMAZON.NL", "nl", "nl"},  {"AMAZON.COM.AU", "au", "au"},
        {"AMAZON.COM", "us", "us"},   {"AMAZON.MX", "us", "us"},  {"", "us", "us"},
        {"amazon.de", "us", "us"},  // names compare exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        // The stored base ends in a slash and the returned site does not, so callers add their own
        // separator.
        EXPECT_EQ(DetailedListingSites::retailSite(name), QStringLiteral("https://shop.example/%1").arg(QLatin1String(c.country)));
        EXPECT_EQ(DetailedListingSites::sellerSite(name), QStringLiteral("https://sellers.example/%1").arg(QLatin1String(c.seller)));
    }
}

// The flag of offerPage adds the f_primeEligible query and changes nothing else, the path being
// the same for true and false. The last case uses "a/b?c": left unencoded, its slash would start a
// new path segment and its question mark a query.
TEST(DetailedListingSites, PagesAndLinksOfAnAsin) {
    useSites();
    const QString asin = QStringLiteral("B0SBX00012");
    EXPECT_EQ(DetailedListingSites::offerPage("AMAZON.CO.UK", asin, true).toString(),
              "https://shop.example/uk/gp/offer-listing/B0SBX00012/ref=olp_f_primeEligible?f_primeEligible=true");
    EXPECT_EQ(DetailedListingSites::offerPage("AMAZON.COM", asin, false).toString(),
              "https://shop.example/us/gp/offer-listing/B0SBX00012/ref=olp_f_primeEligible");
    EXPECT_EQ(DetailedListingSites::allOffersPage("AMAZON.MX", asin).toString(),
              "https://shop.example/us/gp/offer-listing/B0SBX00012/ref=olp_page_1?ie=UTF8&f_all=true");
    EXPECT_EQ(DetailedListingSites::sellerProductSearch("AMAZON.DE", asin).toString(),
              "https://sellers.example/eu/product-search/search?q=B0SBX00012");
    EXPECT_EQ(DetailedListingSites::bookBuyback("0306406152").toString(), "https://books.example/sell/0306406152");
    EXPECT_EQ(DetailedListingSites::keepaProductPage("3", asin).toString(),
              "https://prices.example/#!product/3-B0SBX00012");
    // The Netherlands and Australia have no Keepa domain text: the page's number stays empty.
    EXPECT_EQ(DetailedListingSites::keepaProductPage("", asin).toString(), "https://prices.example/#!product/-B0SBX00012");
    // An identifier never changes the shape of an address.
    EXPECT_EQ(DetailedListingSites::bookBuyback("a/b?c").toString(QUrl::FullyEncoded),
              "https://books.example/sell/a%2Fb%3Fc");
}

// The arguments fill the key, domain, asin and range parts of the address. No size is passed, and
// the address asks for 1000 by 175.
TEST(DetailedListingSites, GraphAddressAndDomainNumbers) {
    useSites();
    EXPECT_EQ(DetailedListingSites::keepaGraphAddress("k3y", 2, "0306406152", 180).toString(),
              "https://graphs.example/graphimage?key=k3y&domain=2&asin=0306406152&new=1&used=1&amazon=1&salesrank=1"
              "&range=180&width=1000&height=175&cBackground=ffffff&cFont=000000&cAmazon=ffba63&cNew=8888dd"
              "&cUsed=000000");
    // An id without a number of its own gets 1, the same as the US id. So do the empty id and a
    // lower-case one, since ids compare exactly.
    const std::pair<const char*, int> domains[] = {
        {"ATVPDKIKX0DER", 1},  {"A1F83G8C2ARO7P", 2}, {"A1PA6795UKMFR9", 3}, {"A13V1IB3VIYZZH", 4},
        {"A1VC38T7YXB528", 5}, {"A2EUQ1WTGCTBG2", 6}, {"AAHKV2X7AFYLW", 7},  {"APJ6JRA9NG5V4", 8},
        {"A1RKKUPIHCS9HS", 9}, {"A21TJRUUN4KGV", 10}, {"A1AM78C64UM0Y8", 11}, {"A2Q3Y263D00KWC", 12},
        {"A39IBJ37TRP1C6", 13}, {"A1805IZSGTT6HS", 1}, {"", 1},             {"atvpdkikx0der", 1},
    };
    for (const auto& [id, domain] : domains) {
        EXPECT_EQ(DetailedListingSites::keepaGraphDomain(QLatin1String(id)), domain) << id;
    }
}

TEST(DetailedListingSites, StripHeightAndStoredRange) {
    // The whole text has to match, unit included: "175" without px is unknown and gives 202, as
    // "300px" does. Only the empty text gives the smallest height.
    const std::pair<const char*, int> heights[] = {
        {"150px", 152}, {"175px", 177}, {"200px", 202}, {"", 152}, {"175", 202}, {"300px", 202}};
    for (const auto& [setting, height] : heights) {
        EXPECT_EQ(DetailedListingSites::graphStripHeight(QLatin1String(setting)), height) << setting;
    }
    // Read more loosely than the height: a leading number is enough, so "180 days" gives 180. A
    // number that is not one of the three ranges, such as 120, becomes 90.
    const std::pair<const char*, int> ranges[] = {
        {"90", 90}, {"180", 180}, {"365", 365}, {"", 90}, {"120", 90}, {"abc", 90}, {"180 days", 180}};
    for (const auto& [stored, days] : ranges) {
        EXPECT_EQ(DetailedListingSites::storedGraphRange(QLatin1String(stored)), days) << stored;
    }
}
