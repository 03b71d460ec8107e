/*
 * Answers questions about marketplaces from the tables in Marketplaces. Calls without a
 * marketplace argument build a fresh AppSettings, read the selected name and take one column from
 * that name's row, so nothing is cached here and a changed selection takes effect at the next
 * call. Calls with an id search the id table instead and fall back to United States values when no
 * row matches. The rest turns bundled resources into a country list or a picture, and fills a
 * country combo box.
 */
#include "app/UtilitiesMarketplace.h"

#include "app/UtilitiesMessages.h"

#include "app/Marketplaces.h"
#include "app/NSStringExtras.h"
#include "app/Resources.h"
#include "app/AppSettings.h"
#include "platform/Alerts.h"
#include "platform/Log.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPixmap>

#include <exception>

namespace {

QString selectedName() { return AppSettings().marketplaceIndex(); }
// Hands out a reference rather than a pointer, so the getters below read a column without a null
// check; only the id lookups have to handle a missing row.
const Marketplaces::NameRow& selectedRow() { return Marketplaces::rowForName(selectedName()); }
QString text(const char* value) { return QString::fromUtf8(value); }

}  // namespace

QString UtilitiesMarketplace::getSelectedMarketPlaceID() { return Marketplaces::idForName(selectedName()); }

QString UtilitiesMarketplace::getSelectedMarketplaceByName(const QString& marketplaceName) {
    return Marketplaces::idForName(marketplaceName);
}

QString UtilitiesMarketplace::getSelectedMarketplaceNameByID(const QString& marketplaceId) {
    // Letter case is ignored here, whereas getCountryCode and getCurrencyCode compare exactly. An
    // id typed in the wrong case can therefore find its name here and still get "US" and "USD"
    // there.
    const Marketplaces::IdRow* row = Marketplaces::rowForId(marketplaceId, Qt::CaseInsensitive);
    return row ? text(row->marketplaceName) : QStringLiteral("AMAZON.US");
}

QString UtilitiesMarketplace::getSelectedSellerID() {
    return AppSettings().sellerID();
}

void UtilitiesMarketplace::setSelectedSellerID(const QString& sellerId) {
    AppSettings settings;
    settings.setSellerID(sellerId.trimmed());
    settings.sync();
}

bool UtilitiesMarketplace::isEU() { return selectedRow().eu; }
bool UtilitiesMarketplace::isEU(const QString& marketplaceName) { return Marketplaces::rowForName(marketplaceName).eu; }
bool UtilitiesMarketplace::isEUMetric() { return selectedRow().euMetric; }
bool UtilitiesMarketplace::isEUMetric(const QString& marketplaceName) {
    return Marketplaces::rowForName(marketplaceName).euMetric;
}

QString UtilitiesMarketplace::getMarketPlaceCurrencyCode() { return text(selectedRow().currencyCode); }
QString UtilitiesMarketplace::getMarketPlaceCurrencySymbol() { return text(selectedRow().currencySymbol); }

// Only formats: no exchange rate is applied, so the amount must already be in the selected
// marketplace's currency.
QString UtilitiesMarketplace::convert2Currency(float amount) {
    return getMarketPlaceCurrencySymbol() + Numbers::fixed(amount, 2);
}

QString UtilitiesMarketplace::translateMarketplaceId() { return text(selectedRow().countryName); }
QString UtilitiesMarketplace::getAmazonLocale() { return text(selectedRow().locale); }
QString UtilitiesMarketplace::getWeightUnit() { return text(selectedRow().weightUnit); }
QString UtilitiesMarketplace::getKeepaDomainID() { return text(selectedRow().keepaDomain); }
QString UtilitiesMarketplace::getShip2Country() { return text(selectedRow().ship2Country); }

QString UtilitiesMarketplace::getFulfillBy(bool isFBA) {
    if (!isFBA) return QStringLiteral("DEFAULT");
    return text(selectedRow().fulfillBy);
}

QString UtilitiesMarketplace::getCountryCode(const QString& marketplaceId) {
    const Marketplaces::IdRow* row = Marketplaces::rowForId(marketplaceId, Qt::CaseSensitive);
    return row ? text(row->countryCode) : QStringLiteral("US");
}

QString UtilitiesMarketplace::getCurrencyCode(const QString& marketplaceId) {
    const Marketplaces::IdRow* row = Marketplaces::rowForId(marketplaceId, Qt::CaseSensitive);
    return row ? text(row->currencyCode) : QStringLiteral("USD");
}

QMap<QString, QString> UtilitiesMarketplace::getCountryOfOrigin(const QString& marketplaceId) {
    QMap<QString, QString> countries;
    // An empty id skips the file and ends in the placeholder. A non-empty id that is not in the
    // table still reads a file, the one for "US", because getCountryCode falls back to that code.
    if (!marketplaceId.isEmpty()) {
        // Has to come before the open, since a ":/" path is found only once its resource is
        // registered.
        Resources::ensureLoaded();
        QFile file(QStringLiteral(":/CountryOfOrigin_%1.txt").arg(getCountryCode(marketplaceId)));
        if (file.open(QIODevice::ReadOnly)) {
            try {
                countries = Marketplaces::parseCountryOfOrigin(file.readAll());
            } catch (const std::exception& e) {
                // When parsing throws, the assignment has not happened, so the map is still empty
                // and the placeholder below is used after the alert.
                UtilitiesMessages::LogException_showMsg(e, true);
            }
        }
    }
    if (countries.isEmpty()) countries.insert(QStringLiteral("unknown"), QStringLiteral("unknown"));
    return countries;
}

void UtilitiesMarketplace::loadCountry(QComboBox* comboBox) {
    if (!comboBox) return;
    comboBox->clear();
    comboBox->addItems({QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("GB"), QStringLiteral("DE"),
                        QStringLiteral("ES"), QStringLiteral("FR"), QStringLiteral("IT"), QStringLiteral("MX"),
                        QStringLiteral("NL"), QStringLiteral("AU")});
    // Equal to the number of entries, so the list opens without scrolling; change both together.
    comboBox->setMaxVisibleItems(10);
}

void UtilitiesMarketplace::showMarketplaceImage_view(const QString& marketplaceName, QLabel* view) {
    if (!view) return;
    try {
        // Cleared before the checks, so that an empty name or a missing picture leaves the view
        // blank instead of showing the previous marketplace.
        view->clear();
        if (marketplaceName.isEmpty()) return;
        Resources::ensureLoaded();
        // Resource paths are case-sensitive, so the name is brought to upper case: "amazon.us"
        // looks for ":/AMAZON.US.png".
        const QString path = QStringLiteral(":/%1.png").arg(marketplaceName.toUpper());
        if (!QFile::exists(path)) {
            Log::write(QStringLiteral("Image: (null)"));
            return;
        }
        Log::write(QStringLiteral("Image: %1").arg(path));
        view->setPixmap(QPixmap(path));
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("showMarketplaceImage: %1").arg(QString::fromUtf8(e.what())));
    }
}

QString UtilitiesMarketplace::getAmazonDomainName() { return text(selectedRow().domainName); }
QString UtilitiesMarketplace::getAmazonLengthUnit() { return text(selectedRow().lengthUnit); }
QString UtilitiesMarketplace::getLabelPreparation() { return QStringLiteral("SELLER_LABEL"); }
