#include "app/Marketplaces.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"

namespace Marketplaces {

namespace {
constexpr const char* kUS = "ATVPDKIKX0DER";
}

const std::vector<NameRow>& nameRows() {
    // clang-format off
    static const std::vector<NameRow> rows{
        {{"AMAZON.UK", "AMAZON.CO.UK"}, "A1F83G8C2ARO7P", "GBP", "£", "United Kingdom", "en_GB", "kilograms", "2", "GB", "AMAZON_EU", true, true, "uk", "cm"},
        {{"AMAZON.FR"}, "A13V1IB3VIYZZH", "EUR", "€", "France", "fr_FR", "kilograms", "4", "FR", "AMAZON_EU", true, true, "fr", "cm"},
        {{"AMAZON.DE"}, "A1PA6795UKMFR9", "EUR", "€", "Germany", "de_DE", "kilograms", "3", "DE", "AMAZON_EU", true, true, "de", "cm"},
        {{"AMAZON.ES"}, "A1RKKUPIHCS9HS", "EUR", "€", "Spain", "es_ES", "kilograms", "9", "ES", "AMAZON_EU", true, true, "es", "cm"},
        {{"AMAZON.IT"}, "APJ6JRA9NG5V4", "EUR", "€", "Italy", "it_IT", "kilograms", "8", "IT", "AMAZON_EU", true, true, "it", "cm"},
        {{"AMAZON.NL"}, "A1805IZSGTT6HS", "EUR", "€", "Netherlands", "nl_NL", "kilograms", "", "", "AMAZON_EU", true, true, "nl", "cm"},
        {{"AMAZON.CA"}, "A2EUQ1WTGCTBG2", "CAD", "$", "Canada", "en_CA", "pounds", "6", "CA", "AMAZON_NA", false, true, "ca", "inch"},
        {{"AMAZON.COM.AU"}, "A39IBJ37TRP1C6", "AUD", "$", "Australia", "en_AU", "kilograms", "", "", "AMAZON_JP", false, true, "au", "cm"},
        // Mexico differs from the United States only in the ship-to country.
        {{"AMAZON.MX"}, kUS, "USD", "$", "United States", "en_US", "pounds", "1", "MX", "AMAZON_NA", false, false, "com", "inch"},
        {{}, kUS, "USD", "$", "United States", "en_US", "pounds", "1", "US", "AMAZON_NA", false, false, "com", "inch"},
    };
    // clang-format on
    return rows;
}

const std::vector<IdRow>& idRows() {
    using R = Region;
    // clang-format off
    static const std::vector<IdRow> rows{
        {"ATVPDKIKX0DER", "US", "USD", "AMAZON.US", R::NorthAmerica, "SellerCentralURL_US"},
        {"A2EUQ1WTGCTBG2", "CA", "CAD", "AMAZON.CA", R::NorthAmerica, "SellerCentralURL_CA"},
        {"A1AM78C64UM0Y8", "MX", "USD", "AMAZON.US", R::NorthAmerica, "SellerCentralURL_MX"},
        {"A2Q3Y263D00KWC", "BR", "USD", "AMAZON.US", R::NorthAmerica, "SellerCentralURL_BR"},
        {"A1F83G8C2ARO7P", "UK", "GBP", "AMAZON.CO.UK", R::Europe, "SellerCentralURL_EU"},
        {"A1RKKUPIHCS9HS", "ES", "EUR", "AMAZON.ES", R::Europe, "SellerCentralURL_EU"},
        {"A13V1IB3VIYZZH", "FR", "EUR", "AMAZON.FR", R::Europe, "SellerCentralURL_EU"},
        {"A1805IZSGTT6HS", "NL", "EUR", "AMAZON.NL", R::Europe, "SellerCentralURL_NL"},
        {"A1PA6795UKMFR9", "DE", "EUR", "AMAZON.DE", R::Europe, "SellerCentralURL_EU"},
        {"APJ6JRA9NG5V4", "IT", "EUR", "AMAZON.IT", R::Europe, "SellerCentralURL_EU"},
        {"A2NODRKZP88ZB9", "SE", "USD", "AMAZON.US", R::Europe, "SellerCentralURL_SE"},
        {"A1C3SOZRARQ6R3", "PL", "USD", "AMAZON.US", R::Europe, "SellerCentralURL_PL"},
        {"ARBP9OOSHTCHU", "EG", "USD", "AMAZON.US", R::Europe, "SellerCentralURL_EG"},
        {"A33AVAJ2PDY3EV", "TR", "USD", "AMAZON.US", R::Europe, "SellerCentralURL_TR"},
        {"A17E79C6D8DWNP", "SA", "USD", "AMAZON.US", R::Europe, nullptr},
        {"A2VIGQ35RCS4UG", "AE", "USD", "AMAZON.US", R::Europe, nullptr},
        {"A21TJRUUN4KGV", "IN", "USD", "AMAZON.US", R::Europe, "SellerCentralURL_IN"},
        {"A19VAU5U5O7RUS", "SG", "USD", "AMAZON.US", R::FarEast, "SellerCentralURL_SG"},
        {"A39IBJ37TRP1C6", "AU", "AUD", "AMAZON.COM.AU", R::FarEast, "SellerCentralURL_AU"},
        {"A1VC38T7YXB528", "JP", "USD", "AMAZON.US", R::FarEast, "SellerCentralURL_JP"},
    };
    // clang-format on
    return rows;
}

const NameRow& rowForName(const QString& name) {
    const auto& rows = nameRows();
    for (const NameRow& row : rows) {
        for (const char* n : row.names) {
            if (name == QLatin1String(n)) return row;
        }
    }
    return rows.back();
}

QString idForName(const QString& name) {
    for (const NameRow& row : nameRows()) {
        for (const char* n : row.names) {
            if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return QLatin1String(row.marketplaceId);
        }
    }
    return QLatin1String(kUS);
}

const IdRow* rowForId(const QString& id, Qt::CaseSensitivity cs) {
    for (const IdRow& row : idRows()) {
        if (id.compare(QLatin1String(row.marketplaceId), cs) == 0) return &row;
    }
    return nullptr;
}

Region region(const QString& marketplaceId) {
    const IdRow* row = rowForId(marketplaceId, Qt::CaseInsensitive);
    return row ? row->region : Region::Europe;
}

QString awsRegion(const QString& marketplaceId) {
    switch (region(marketplaceId)) {
    case Region::NorthAmerica:
        return QStringLiteral("us-east-1");
    case Region::FarEast:
        return QStringLiteral("us-west-2");
    case Region::Europe:
        break;
    }
    return QStringLiteral("eu-west-1");
}

QString regionEndpointKey(Region r) {
    switch (r) {
    case Region::NorthAmerica:
        return QLatin1String(SettingKeys::SPAPIEndpointNA);
    case Region::FarEast:
        return QLatin1String(SettingKeys::SPAPIEndpointFE);
    case Region::Europe:
        break;
    }
    return QLatin1String(SettingKeys::SPAPIEndpointEU);
}

namespace {
QString withTrailingSlash(QString address) {
    if (!address.isEmpty() && !address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
    return address;
}
}  // namespace

QString spapiEndpoint(const QString& marketplaceId) {
    return withTrailingSlash(Settings::shared().endpoint(regionEndpointKey(region(marketplaceId))));
}

QString sellerCentralURL(const QString& marketplaceId) {
    const IdRow* row = rowForId(marketplaceId, Qt::CaseInsensitive);
    if (!row || !row->sellerSiteKey) return QStringLiteral("");
    return withTrailingSlash(Settings::shared().endpoint(QLatin1String(row->sellerSiteKey)));
}

QMap<QString, QString> parseCountryOfOrigin(const QByteArray& bytes) {
    QMap<QString, QString> countries;
    const QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 2) continue;
        QString value = fields[1];
        value.remove(QLatin1Char('\r'));
        value.remove(QLatin1Char('\n'));
        value.remove(QLatin1Char('"'));
        countries.insert(fields[0], value.trimmed());
    }
    return countries;
}

}  // namespace Marketplaces
