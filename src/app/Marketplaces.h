#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

#include <vector>

// The fixed marketplace tables behind the marketplace operations of
// Utilities (UtilitiesMarketplace.h) and the Selling Partner API addresses.
namespace Marketplaces {

// Everything that depends on the selected marketplace name (setting
// `marketplaceIndex`). A row matches a name exactly (letter case counts);
// every other name falls to the United States row.
struct NameRow {
    std::vector<const char*> names;
    const char* marketplaceId;
    const char* currencyCode;
    const char* currencySymbol;  // UTF-8
    const char* countryName;
    const char* locale;
    const char* weightUnit;
    const char* keepaDomain;
    const char* ship2Country;
    const char* fulfillBy;  // fulfilment channel of FBA listings
    bool eu;
    bool euMetric;
    const char* domainName;  // ending of the marketplace's domain
    const char* lengthUnit;
};

enum class Region { NorthAmerica, Europe, FarEast };

// Everything looked up by marketplace id.
struct IdRow {
    const char* marketplaceId;
    const char* countryCode;
    const char* currencyCode;
    const char* marketplaceName;
    Region region;
    const char* sellerSiteKey;  // setting holding the seller-site address; nullptr when none
};

const std::vector<NameRow>& nameRows();  // the last row is the United States (any other name)
const std::vector<IdRow>& idRows();

// The row of a marketplace name, compared exactly; the United States row otherwise.
const NameRow& rowForName(const QString& name);
// The marketplace id of a name, letter case ignored; the United States id otherwise.
QString idForName(const QString& name);

// The row of a marketplace id, compared exactly or ignoring letter case; nullptr when unknown.
const IdRow* rowForId(const QString& id, Qt::CaseSensitivity cs);

// The Selling Partner API region of an id (letter case ignored): North
// America for US, CA, MX and BR, Far East for SG, AU and JP, Europe for every
// other id (the empty one included).
Region region(const QString& marketplaceId);
QString awsRegion(const QString& marketplaceId);  // "us-east-1", "eu-west-1", "us-west-2"
QString regionEndpointKey(Region region);
// The regional Selling Partner API base address (setting SPAPIEndpointNA, -EU
// or -FE), always ending in "/".
QString spapiEndpoint(const QString& marketplaceId);
// The seller-site base address of an id (letter case ignored), ending in "/";
// the empty text for an id without a seller site.
QString sellerCentralURL(const QString& marketplaceId);

// The lines of a country-of-origin resource (ASCII, line feeds): each line of
// exactly two tab-separated fields gives key = first field as it stands,
// value = second field without carriage returns, line feeds and double
// quotes, trimmed; a later key replaces an earlier one; other lines are skipped.
QMap<QString, QString> parseCountryOfOrigin(const QByteArray& bytes);

}  // namespace Marketplaces
