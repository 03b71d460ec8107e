#pragma once
// The outside addresses of the detailed listing window: the Keepa graph
// image and product page, the marketplace's retail offer pages and its
// seller site's product search, and the book buy-back site. The sites'
// base addresses are settings (src/app/SettingsRegistry.cpp); the paths and
// queries are fixed here. Every operation reads the settings at each call.
#include <QString>
#include <QUrl>

namespace DetailedListingSites {

// The retail site of a marketplace name (setting "marketplaceIndex"),
// compared exactly: "AMAZON.UK" and "AMAZON.CO.UK" the United Kingdom,
// "AMAZON.FR", "AMAZON.DE", "AMAZON.ES", "AMAZON.CA", "AMAZON.IT",
// "AMAZON.NL", "AMAZON.COM.AU" their countries, any other the United States.
// Returns the site's country code ("UK", "FR", ..., "US").
QString siteCountry(const QString& marketplaceName);
// The retail site's base address, without a trailing "/".
QString retailSite(const QString& marketplaceName);
// The seller site of the same country, without a trailing "/".
QString sellerSite(const QString& marketplaceName);

// The Keepa graph's domain number of a marketplace id (1 for an id it does
// not know, the Netherlands among them).
int keepaGraphDomain(const QString& marketplaceId);
// The graph image of `asin` over `days`: Amazon, New and Used prices and the
// sales rank, 1000 x 175 on white.
QUrl keepaGraphAddress(const QString& accessKey, int domain, const QString& asin, int days);
// The Keepa product page; `domain` is the marketplace's Keepa domain text
// (Utilities::getKeepaDomainID, empty for the Netherlands and Australia).
QUrl keepaProductPage(const QString& domain, const QString& asin);

// The embedded offer page: ".../gp/offer-listing/<asin>/ref=olp_f_primeEligible",
// with "?f_primeEligible=true" when `primeOnly`.
QUrl offerPage(const QString& marketplaceName, const QString& asin, bool primeOnly);
// All offers of every condition.
QUrl allOffersPage(const QString& marketplaceName, const QString& asin);
// The seller site's product search for the ASIN.
QUrl sellerProductSearch(const QString& marketplaceName, const QString& asin);
// The buy-back price comparison of a book (its ASIN is the ISBN-10).
QUrl bookBuyback(const QString& asin);

// Height of the graph strip for the setting "KeepaHeight": 152, 177 or 202
// ("150px" or missing/empty, "175px", "200px" or anything else).
int graphStripHeight(const QString& keepaHeight);
// The stored graph range (setting "90"): 180 or 365 when it says so, else 90.
int storedGraphRange(const QString& stored);

}  // namespace DetailedListingSites
