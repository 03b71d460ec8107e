#include "scanlist/DetailedListingSites.h"

#include "app/Marketplaces.h"
#include "app/NSStringExtras.h"
#include "scanlist/ScanListSettings.h"

namespace {

struct Site {
    const char* country;
    const char* marketplaceId;  // picks the seller site
};

Site siteOf(const QString& name) {
    if (name == QLatin1String("AMAZON.UK") || name == QLatin1String("AMAZON.CO.UK")) return {"UK", "A1F83G8C2ARO7P"};
    if (name == QLatin1String("AMAZON.FR")) return {"FR", "A13V1IB3VIYZZH"};
    if (name == QLatin1String("AMAZON.DE")) return {"DE", "A1PA6795UKMFR9"};
    if (name == QLatin1String("AMAZON.ES")) return {"ES", "A1RKKUPIHCS9HS"};
    if (name == QLatin1String("AMAZON.CA")) return {"CA", "A2EUQ1WTGCTBG2"};
    if (name == QLatin1String("AMAZON.IT")) return {"IT", "APJ6JRA9NG5V4"};
    if (name == QLatin1String("AMAZON.NL")) return {"NL", "A1805IZSGTT6HS"};
    if (name == QLatin1String("AMAZON.COM.AU")) return {"AU", "A39IBJ37TRP1C6"};
    return {"US", "ATVPDKIKX0DER"};
}

QString withoutTrailingSlash(QString address) {
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    return address;
}

// An identifier as one path segment or query value.
QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

namespace DetailedListingSites {

QString siteCountry(const QString& marketplaceName) { return QLatin1String(siteOf(marketplaceName).country); }

QString retailSite(const QString& marketplaceName) {
    return ScanListSettings().amazonSiteURL(siteCountry(marketplaceName));
}

QString sellerSite(const QString& marketplaceName) {
    return withoutTrailingSlash(Marketplaces::sellerCentralURL(QLatin1String(siteOf(marketplaceName).marketplaceId)));
}

int keepaGraphDomain(const QString& marketplaceId) {
    static const struct {
        const char* id;
        int domain;
    } kDomains[] = {{"ATVPDKIKX0DER", 1},  {"A1F83G8C2ARO7P", 2}, {"A1PA6795UKMFR9", 3}, {"A13V1IB3VIYZZH", 4},
                    {"A1VC38T7YXB528", 5}, {"A2EUQ1WTGCTBG2", 6}, {"AAHKV2X7AFYLW", 7},  {"APJ6JRA9NG5V4", 8},
                    {"A1RKKUPIHCS9HS", 9}, {"A21TJRUUN4KGV", 10}, {"A1AM78C64UM0Y8", 11}, {"A2Q3Y263D00KWC", 12},
                    {"A39IBJ37TRP1C6", 13}};
    for (const auto& row : kDomains) {
        if (marketplaceId == QLatin1String(row.id)) return row.domain;
    }
    return 1;
}

QUrl keepaGraphAddress(const QString& accessKey, int domain, const QString& asin, int days) {
    const QString address =
        ScanListSettings().keepaAPIBaseURL() +
        QStringLiteral("/graphimage?key=%1&domain=%2&asin=%3&new=1&used=1&amazon=1&salesrank=1&range=%4"
                       "&width=1000&height=175&cBackground=ffffff&cFont=000000&cAmazon=ffba63&cNew=8888dd"
                       "&cUsed=000000")
            .arg(segment(accessKey), QString::number(domain), segment(asin), QString::number(days));
    return QUrl(address, QUrl::StrictMode);
}

QUrl keepaProductPage(const QString& domain, const QString& asin) {
    return QUrl(ScanListSettings().keepaWebsiteURL() +
                QStringLiteral("/#!product/%1-%2").arg(domain, segment(asin)));
}

QUrl offerPage(const QString& marketplaceName, const QString& asin, bool primeOnly) {
    QString address = retailSite(marketplaceName) + QStringLiteral("/gp/offer-listing/") + segment(asin) +
                      QStringLiteral("/ref=olp_f_primeEligible");
    if (primeOnly) address += QStringLiteral("?f_primeEligible=true");
    return QUrl(address, QUrl::StrictMode);
}

QUrl allOffersPage(const QString& marketplaceName, const QString& asin) {
    return QUrl(retailSite(marketplaceName) + QStringLiteral("/gp/offer-listing/") + segment(asin) +
                    QStringLiteral("/ref=olp_page_1?ie=UTF8&f_all=true"),
                QUrl::StrictMode);
}

QUrl sellerProductSearch(const QString& marketplaceName, const QString& asin) {
    return QUrl(sellerSite(marketplaceName) + QStringLiteral("/product-search/search?q=") + segment(asin),
                QUrl::StrictMode);
}

QUrl bookBuyback(const QString& asin) {
    return QUrl(ScanListSettings().bookBuybackURL() + QStringLiteral("/sell/") + segment(asin),
                QUrl::StrictMode);
}

int graphStripHeight(const QString& keepaHeight) {
    if (keepaHeight.isEmpty() || keepaHeight == QLatin1String("150px")) return 152;
    if (keepaHeight == QLatin1String("175px")) return 177;
    return 202;
}

int storedGraphRange(const QString& stored) {
    const int days = NSString::intValue(stored);
    return days == 365 || days == 180 ? days : 90;
}

}  // namespace DetailedListingSites
