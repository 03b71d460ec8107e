#pragma once
#include <QMap>
#include <QString>

class QComboBox;
class QLabel;

// Marketplace tables (class-level operations of Utilities, see Utilities.h;
// the tables themselves are in app/Marketplaces.h). Operations without a
// marketplace argument read the setting `marketplaceIndex` on every call.
// Only the name-to-id lookups ignore letter case; the other columns of the
// name table compare the name exactly.
class UtilitiesMarketplace {
public:
    static QString getSelectedMarketPlaceID();
    static QString getSelectedMarketplaceByName(const QString& marketplaceName);
    // Marketplace name of an id, letter case ignored ("AMAZON.US" when unknown).
    static QString getSelectedMarketplaceNameByID(const QString& marketplaceId);
    // The setting `sellerID`; "" when missing.
    static QString getSelectedSellerID();
    // Writes the setting `sellerID` (trimmed) and writes the settings through.
    static void setSelectedSellerID(const QString& sellerId);
    static bool isEU();
    static bool isEU(const QString& marketplaceName);
    static bool isEUMetric();
    static bool isEUMetric(const QString& marketplaceName);
    static QString getMarketPlaceCurrencyCode();
    static QString getMarketPlaceCurrencySymbol();
    // Currency symbol followed by the amount with two decimals ("£12.50").
    static QString convert2Currency(float amount);
    // Country name of the selected marketplace.
    static QString translateMarketplaceId();
    static QString getAmazonLocale();
    static QString getWeightUnit();
    static QString getKeepaDomainID();
    static QString getShip2Country();
    // "DEFAULT" when not FBA; otherwise the marketplace's FBA channel.
    static QString getFulfillBy(bool isFBA);
    // By marketplace id, compared exactly; the United States values otherwise.
    static QString getCountryCode(const QString& marketplaceId);
    static QString getCurrencyCode(const QString& marketplaceId);
    // Country-of-origin code -> name, from the resource of the id's country
    // code; {"unknown": "unknown"} when nothing could be read.
    static QMap<QString, QString> getCountryOfOrigin(const QString& marketplaceId);
    // Fills the combo box with the ten country choices.
    static void loadCountry(QComboBox* comboBox);
    // Shows the marketplace's picture in the view (cleared first).
    static void showMarketplaceImage_view(const QString& marketplaceName, QLabel* view);
    static QString getAmazonDomainName();
    static QString getAmazonLengthUnit();
    static QString getLabelPreparation();
};
