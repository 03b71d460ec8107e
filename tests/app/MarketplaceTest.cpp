/*
 * Checks the lookups that lead from a marketplace name or id to currency, units, region,
 * endpoints, country lists and pictures. Two paths are covered: getters without a name read the
 * "marketplaceIndex" setting, which select() writes, while others take a name or an id directly.
 * Tests that depend on settings create a FreshRoots first, because Settings::shared() is common
 * state. Much of what the tables fix is fallback behaviour, which is mostly the United States but
 * not for each lookup, and the letter case rules, which also differ from one lookup to the next.
 */
#include "ToolboxTestSupport.h"
#include "app/Marketplaces.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "platform/Log.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {
// A null name removes the setting, which stands for no marketplace having been chosen. An empty
// but non-null name would be stored as a value.
void select(const QString& name) {
    if (name.isNull()) {
        Settings::shared().remove("marketplaceIndex");
    } else {
        Settings::shared().setValue("marketplaceIndex", name);
    }
}
}  // namespace

// Each row selects a marketplace and then asks the getters for it. Some columns do not follow from
// the others: AMAZON.MX has the id, currency and units of the United States but ships to MX, and
// AMAZON.NL and AMAZON.COM.AU have an empty Keepa domain and ship-to country.
TEST(Marketplace, EverySelectedNameReadsItsRow) {
    FreshRoots roots;
    // `eu` and `euMetric` are separate facts. AMAZON.CA is not in the EU yet counts as metric
    // here, although its weight and length units are pounds and inches.
    struct Row {
        QString name;
        const char *id, *currency, *symbol, *country, *locale, *weight, *keepa, *shipTo, *fba;
        bool eu, euMetric;
        const char *domain, *length;
    } rows[] = {
        // clang-format off
        {"AMAZON.UK", "A1F83G8C2ARO7P", "GBP", "£", "United Kingdom", "en_GB", "kilograms", "2", "GB", "AMAZON_EU", true, true, "uk", "cm"},
        {"AMAZON.CO.UK", "A1F83G8C2ARO7P", "GBP", "£", "United Kingdom", "en_GB", "kilograms", "2", "GB", "AMAZON_EU", true, true, "uk", "cm"},
        {"AMAZON.FR", "A13V1IB3VIYZZH", "EUR", "€", "France", "fr_FR", "kilograms", "4", "FR", "AMAZON_EU", true, true, "fr", "cm"},
        {"AMAZON.DE", "A1PA6795UKMFR9", "EUR", "€", "Germany", "de_DE", "kilograms", "3", "DE", "AMAZON_EU", true, true, "de", "cm"},
        {"AMAZON.ES", "A1RKKUPIHCS9HS", "EUR", "€", "Spain", "es_ES", "kilograms", "9", "ES", "AMAZON_EU", true, true, "es", "cm"},
        {"AMAZON.IT", "APJ6JRA9NG5V4", "EUR", "€", "Italy", "it_IT", "kilograms", "8", "IT", "AMAZON_EU", true, true, "it", "cm"},
        {"AMAZON.NL", "A1805IZSGTT6HS", "EUR", "€", "Netherlands", "nl_NL", "kilograms", "", "", "AMAZON_EU", true, true, "nl", "cm"},
        {"AMAZON.CA", "A2EUQ1WTGCTBG2", "CAD", "$", "Canada", "en_CA", "pounds", "6", "CA", "AMAZON_NA", false, true, "ca", "inch"},
        {"AMAZON.COM.AU", "A39IBJ37TRP1C6", "AUD", "$", "Australia", "en_AU", "kilograms", "", "", "AMAZON_JP", false, true, "au", "cm"},
        {"AMAZON.MX", "ATVPDKIKX0DER", "USD", "$", "United States", "en_US", "pounds", "1", "MX", "AMAZON_NA", false, false, "com", "inch"},
        {"AMAZON.COM", "ATVPDKIKX0DER", "USD", "$", "United States", "en_US", "pounds", "1", "US", "AMAZON_NA", false, false, "com", "inch"},
        {"AMAZON.US", "ATVPDKIKX0DER", "USD", "$", "United States", "en_US", "pounds", "1", "US", "AMAZON_NA", false, false, "com", "inch"},
        {QString(), "ATVPDKIKX0DER", "USD", "$", "United States", "en_US", "pounds", "1", "US", "AMAZON_NA", false, false, "com", "inch"},
        // Only the id lookup ignores letter case.
        {"amazon.fr", "A13V1IB3VIYZZH", "USD", "$", "United States", "en_US", "pounds", "1", "US", "AMAZON_NA", false, false, "com", "inch"},
        {"Amazon.Co.Uk", "A1F83G8C2ARO7P", "USD", "$", "United States", "en_US", "pounds", "1", "US", "AMAZON_NA", false, false, "com", "inch"},
        // clang-format on
    };
    for (const Row& r : rows) {
        // A null name would leave the trace blank, so the row without a setting gets a label of
        // its own.
        SCOPED_TRACE(r.name.isNull() ? std::string("(missing)") : r.name.toStdString());
        select(r.name);
        EXPECT_EQ(Utilities::getSelectedMarketPlaceID(), r.id);
        EXPECT_EQ(Utilities::getMarketPlaceCurrencyCode(), r.currency);
        EXPECT_EQ(Utilities::getMarketPlaceCurrencySymbol(), QString::fromUtf8(r.symbol));
        EXPECT_EQ(Utilities::translateMarketplaceId(), r.country);
        EXPECT_EQ(Utilities::getAmazonLocale(), r.locale);
        EXPECT_EQ(Utilities::getWeightUnit(), r.weight);
        EXPECT_EQ(Utilities::getKeepaDomainID(), r.keepa);
        EXPECT_EQ(Utilities::getShip2Country(), r.shipTo);
        // The regional centre is returned only for a true argument; with false the answer is
        // "DEFAULT" whatever marketplace is selected.
        EXPECT_EQ(Utilities::getFulfillBy(true), r.fba);
        EXPECT_EQ(Utilities::getFulfillBy(false), "DEFAULT");
        EXPECT_EQ(Utilities::isEU(), r.eu);
        EXPECT_EQ(Utilities::isEUMetric(), r.euMetric);
        EXPECT_EQ(Utilities::getAmazonDomainName(), r.domain);
        EXPECT_EQ(Utilities::getAmazonLengthUnit(), r.length);
        EXPECT_EQ(Utilities::getLabelPreparation(), "SELLER_LABEL");
        // The overloads that take a name must agree with the ones that read the setting. The row
        // without a setting has no name to pass and is left out.
        if (!r.name.isNull()) {
            EXPECT_EQ(Utilities::isEU(r.name), r.eu);
            EXPECT_EQ(Utilities::isEUMetric(r.name), r.euMetric);
            EXPECT_EQ(Utilities::getSelectedMarketplaceByName(r.name), r.id);
        }
    }
}

// Unknown and empty names fall back to the United States id, and so does AMAZON.MX, which is
// listed here with that same id.
TEST(Marketplace, NameToIdIgnoresLetterCase) {
    struct Case {
        const char* name;
        const char* id;
    } cases[] = {
        {"amazon.fr", "A13V1IB3VIYZZH"}, {"Amazon.Co.Uk", "A1F83G8C2ARO7P"}, {"amazon.uk", "A1F83G8C2ARO7P"},
        {"AMAZON.MX", "ATVPDKIKX0DER"},  {"amazon.com.au", "A39IBJ37TRP1C6"}, {"xyz", "ATVPDKIKX0DER"},
        {"", "ATVPDKIKX0DER"},           {"amazon.ca", "A2EUQ1WTGCTBG2"},    {"AMAZON.NL", "A1805IZSGTT6HS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utilities::getSelectedMarketplaceByName(c.name), c.id) << c.name;
    }
    // Unlike the id lookup, the EU tests compare names exactly: "amazon.de" is not recognised as
    // an EU marketplace, although the same spelling style finds its id.
    EXPECT_FALSE(Utilities::isEU("AMAZON.CA"));
    EXPECT_TRUE(Utilities::isEUMetric("AMAZON.CA"));
    EXPECT_FALSE(Utilities::isEU("amazon.de"));
}

// The fallbacks are not uniform. An unknown or empty id gives US, USD and AMAZON.US, but the
// region eu-west-1 with the European endpoint, and no seller site. Known ids can be partly covered
// as well: A2NODRKZP88ZB9 has the country SE but the currency USD and the name AMAZON.US, and the
// SA and AE ids have an empty seller site.
TEST(Marketplace, EveryIdReadsItsCountryCurrencyNameRegionAndSellerSite) {
    // Endpoints and seller sites can be replaced through settings, so the addresses in this table
    // hold only while no such setting exists.
    FreshRoots roots;
    struct Row {
        const char *id, *country, *currency, *name, *aws, *endpoint, *sellerSite;
    } rows[] = {
        // clang-format off
        {"ATVPDKIKX0DER", "US", "USD", "AMAZON.US", "us-east-1", "https://sellingpartnerapi-na.amazon.com/", "https://sellercentral.amazon.com/"},
        {"A2EUQ1WTGCTBG2", "CA", "CAD", "AMAZON.CA", "us-east-1", "https://sellingpartnerapi-na.amazon.com/", "https://sellercentral.amazon.ca/"},
        {"A1AM78C64UM0Y8", "MX", "USD", "AMAZON.US", "us-east-1", "https://sellingpartnerapi-na.amazon.com/", "https://sellercentral.amazon.com.mx/"},
        {"A2Q3Y263D00KWC", "BR", "USD", "AMAZON.US", "us-east-1", "https://sellingpartnerapi-na.amazon.com/", "https://sellercentral.amazon.com.br/"},
        {"A1F83G8C2ARO7P", "UK", "GBP", "AMAZON.CO.UK", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral-europe.amazon.com/"},
        {"A1RKKUPIHCS9HS", "ES", "EUR", "AMAZON.ES", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral-europe.amazon.com/"},
        {"A13V1IB3VIYZZH", "FR", "EUR", "AMAZON.FR", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral-europe.amazon.com/"},
        {"A1805IZSGTT6HS", "NL", "EUR", "AMAZON.NL", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral.amazon.nl/"},
        {"A1PA6795UKMFR9", "DE", "EUR", "AMAZON.DE", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral-europe.amazon.com/"},
        {"APJ6JRA9NG5V4", "IT", "EUR", "AMAZON.IT", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral-europe.amazon.com/"},
        {"A2NODRKZP88ZB9", "SE", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral.amazon.se/"},
        {"A1C3SOZRARQ6R3", "PL", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral.amazon.pl/"},
        {"ARBP9OOSHTCHU", "EG", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral.amazon.eg/"},
        {"A33AVAJ2PDY3EV", "TR", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral.amazon.com.tr/"},
        {"A17E79C6D8DWNP", "SA", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", ""},
        {"A2VIGQ35RCS4UG", "AE", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", ""},
        {"A21TJRUUN4KGV", "IN", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral.amazon.in/"},
        {"A19VAU5U5O7RUS", "SG", "USD", "AMAZON.US", "us-west-2", "https://sellingpartnerapi-fe.amazon.com/", "https://sellercentral.amazon.sg/"},
        {"A39IBJ37TRP1C6", "AU", "AUD", "AMAZON.COM.AU", "us-west-2", "https://sellingpartnerapi-fe.amazon.com/", "https://sellercentral.amazon.com.au/"},
        {"A1VC38T7YXB528", "JP", "USD", "AMAZON.US", "us-west-2", "https://sellingpartnerapi-fe.amazon.com/", "https://sellercentral.amazon.co.jp/"},
        {"", "US", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", ""},
        {"NOTANID", "US", "USD", "AMAZON.US", "eu-west-1", "https://sellingpartnerapi-eu.amazon.com/", ""},
        // clang-format on
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(Utilities::getCountryCode(r.id), r.country);
        EXPECT_EQ(Utilities::getCurrencyCode(r.id), r.currency);
        EXPECT_EQ(Utilities::getSelectedMarketplaceNameByID(r.id), r.name);
        EXPECT_EQ(Marketplaces::awsRegion(r.id), r.aws);
        EXPECT_EQ(Marketplaces::spapiEndpoint(r.id), r.endpoint);
        EXPECT_EQ(Marketplaces::sellerCentralURL(r.id), r.sellerSite);
        // Ids in another letter case: country and currency compare exactly, the rest does not.
        const QString lower = QString(r.id).toLower();
        EXPECT_EQ(Utilities::getSelectedMarketplaceNameByID(lower), r.name);
        EXPECT_EQ(Marketplaces::spapiEndpoint(lower), r.endpoint);
        EXPECT_EQ(Marketplaces::sellerCentralURL(lower), r.sellerSite);
        // Lowering the id a13v1ib3viyzzh still finds AMAZON.FR, but its country turns from FR to
        // US and its currency from EUR to USD. The empty id is the same in lower case, so it has
        // nothing to show here.
        if (lower != r.id) {
            EXPECT_EQ(Utilities::getCountryCode(lower), "US");
            EXPECT_EQ(Utilities::getCurrencyCode(lower), "USD");
        }
    }
}

// Callers can append a path directly: a slash is added to a configured address that lacks one, as
// with port 8321, and an address that already ends in one is not given a second.
TEST(Marketplace, EndpointsAreSettingsThatAlwaysEndInASlash) {
    FreshRoots roots;
    Settings::shared().setValue("SPAPIEndpointNA", "http://127.0.0.1:8321");
    Settings::shared().setValue("SellerCentralURL_EU", "http://127.0.0.1:8322/sc/");
    EXPECT_EQ(Marketplaces::spapiEndpoint("ATVPDKIKX0DER"), "http://127.0.0.1:8321/");
    // The setting for North America must not leak into another region, which keeps its built-in
    // endpoint.
    EXPECT_EQ(Marketplaces::spapiEndpoint("A1F83G8C2ARO7P"), "https://sellingpartnerapi-eu.amazon.com/");
    EXPECT_EQ(Marketplaces::sellerCentralURL("a1f83g8c2aro7p"), "http://127.0.0.1:8322/sc/");
    // A setting of blanks only counts as absent, so the built-in endpoint comes back instead of an
    // address consisting of a slash.
    Settings::shared().setValue("SPAPIEndpointNA", "  ");
    EXPECT_EQ(Marketplaces::spapiEndpoint("ATVPDKIKX0DER"), "https://sellingpartnerapi-na.amazon.com/");
}

TEST(Marketplace, SellerIdAndCurrencyTexts) {
    FreshRoots roots;
    // Without a stored seller id the answer is an empty text, not a placeholder.
    EXPECT_EQ(Utilities::getSelectedSellerID(), "");
    Settings::shared().setValue("sellerID", "A2SELLER");
    EXPECT_EQ(Utilities::getSelectedSellerID(), "A2SELLER");
    // The text is the symbol followed by the amount with two decimals and no thousands separators.
    // The minus sign comes after the symbol, as in "€-3.46", and halves round away from zero:
    // 0.125 is exact as a float and gives 0.13.
    struct Case {
        const char* marketplace;
        float amount;
        const char* text;
    } cases[] = {
        {"AMAZON.CO.UK", 12.5f, "£12.50"}, {"AMAZON.DE", 0.125f, "€0.13"}, {"AMAZON.COM", 1299.99f, "$1299.99"},
        {"AMAZON.CA", 0.0f, "$0.00"},      {"AMAZON.FR", -3.456f, "€-3.46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The amount carries no currency of its own; the symbol comes from the marketplace
        // selected at the time of the call.
        select(c.marketplace);
        EXPECT_EQ(Utilities::convert2Currency(c.amount), QString::fromUtf8(c.text));
    }
}

// Walks the program's own id rows instead of a copied list, so a marketplace added there is
// checked for a readable country resource without changing this test.
TEST(Marketplace, CountryOfOriginResourceOfEveryCountryCode) {
    for (const Marketplaces::IdRow& row : Marketplaces::idRows()) {
        SCOPED_TRACE(row.marketplaceId);
        const QMap<QString, QString> countries = Utilities::getCountryOfOrigin(row.marketplaceId);
        // A lower bound rather than an exact number, so that the resources may gain or lose a
        // country. A resource that could not be read would fall far short of it.
        EXPECT_GT(countries.size(), 200);
        // "unknown" is the key of the stand-alone map returned for an empty id, so finding it here
        // would mean the list was not really loaded.
        EXPECT_FALSE(countries.contains("unknown"));
        EXPECT_EQ(countries.value("GB"), "United Kingdom");
        EXPECT_EQ(countries.value("US"), "United States");
        EXPECT_EQ(countries.value("CN"), "China");
        // Codes must have two letters and a name, which would expose a line split in the wrong
        // place.
        for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
            EXPECT_EQ(it.key().size(), 2) << it.key().toStdString();
            EXPECT_FALSE(it.value().isEmpty());
        }
    }
    // An empty or null id does not fall back to the United States; it gives this one-entry map.
    // Only a non-empty id that is not in the tables does.
    const QMap<QString, QString> unknown{{"unknown", "unknown"}};
    EXPECT_EQ(Utilities::getCountryOfOrigin(""), unknown);
    EXPECT_EQ(Utilities::getCountryOfOrigin(QString()), unknown);
    // An id the tables do not know reads the United States resource.
    EXPECT_EQ(Utilities::getCountryOfOrigin("NOTANID").value("DE"), "Germany");
}

// Lines are split at tabs, and those without exactly two fields are skipped: IT has three, ES has
// one, and the blank line has none to offer. An empty second field still counts as a field, so QQ
// is kept with an empty name.
TEST(Marketplace, CountryOfOriginLinesNeedExactlyTwoFields) {
    const QByteArray text =
        "DE\tGermany\n"
        "FR\t\"France\"\r\n"
        "IT\tItaly\textra\n"
        "ES\n"
        "\n"
        " NL \t  Netherlands  \n"
        "US\tUnited States\n"
        "US\tUSA\n"
        "QQ\t\n";
    const QMap<QString, QString> countries = Marketplaces::parseCountryOfOrigin(text);
    // Quotes, the carriage return and outer blanks are removed from the name, but the code is kept
    // as written, hence the key " NL " with its blanks. When a code occurs twice the later line
    // wins, so US reads "USA".
    const QMap<QString, QString> expected{
        {"DE", "Germany"}, {"FR", "France"}, {" NL ", "Netherlands"}, {"US", "USA"}, {"QQ", ""}};
    EXPECT_EQ(countries, expected);
    EXPECT_TRUE(Marketplaces::parseCountryOfOrigin("").isEmpty());
}

// The old entry must be gone and the codes must appear in this order. The visible count matches
// the ten entries, so the whole list shows at once.
TEST(Marketplace, LoadCountryFillsTheTenChoices) {
    QComboBox box;
    box.addItem("old");
    Utilities::loadCountry(&box);
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    EXPECT_EQ(items, (QStringList{"US", "CA", "GB", "DE", "ES", "FR", "IT", "MX", "NL", "AU"}));
    EXPECT_EQ(box.maxVisibleItems(), 10);
    // As with the price box, a null box must be accepted without a crash.
    Utilities::loadCountry(nullptr);
}

// The resource path is built from the name in upper case, so "amazon.co.uk" shows the same picture
// as AMAZON.CO.UK. The path is checked through the log line that the helper writes.
TEST(Marketplace, MarketplacePicturesByUpperCaseName) {
    QLabel view;
    for (const char* name : {"AMAZON.COM", "AMAZON.US", "AMAZON.CA", "AMAZON.CO.UK", "AMAZON.UK", "AMAZON.FR",
                             "AMAZON.DE", "AMAZON.ES", "AMAZON.IT", "AMAZON.NL", "AMAZON.COM.AU", "AMAZON.MX",
                             "amazon.co.uk"}) {
        SCOPED_TRACE(name);
        // Without clearing, the lower-case name at the end of the list could pass on the line
        // logged earlier for AMAZON.CO.UK, because both lead to the same path.
        Log::clearCapture();
        Utilities::showMarketplaceImage_view(name, &view);
        EXPECT_FALSE(view.pixmap().isNull());
        EXPECT_TRUE(Log::capturedContains(QString("Image: :/%1.png").arg(QString(name).toUpper())));
    }
    // An empty name takes away the picture left by the loop.
    Utilities::showMarketplaceImage_view("", &view);
    EXPECT_TRUE(view.pixmap().isNull());
    // A real picture is loaded first, so that the empty pixmap afterwards proves that an unknown
    // name removes the old picture instead of leaving it in place.
    Utilities::showMarketplaceImage_view("AMAZON.CO.UK", &view);
    Utilities::showMarketplaceImage_view("AMAZON.XX", &view);
    EXPECT_TRUE(view.pixmap().isNull());
    // A null label must be tolerated even when the name has a picture.
    Utilities::showMarketplaceImage_view("AMAZON.CO.UK", nullptr);
}
