#include "spapi/ConsentNavigation.h"

#include "app/Marketplaces.h"

#include <QUrlQuery>

namespace ConsentNavigation {

namespace {
QString normalised(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }
}  // namespace

QUrl consentAddress(const QString& marketplaceId, const QString& applicationId) {
    const QString site = Marketplaces::sellerCentralURL(marketplaceId);
    if (site.isEmpty()) return QUrl();
    const QString text = QStringLiteral("%1apps/authorize/consent?application_id=%2&state=windowapp%3")
                             .arg(site, QString::fromLatin1(QUrl::toPercentEncoding(applicationId)),
                                  QLatin1String(kStateVersion));
    return QUrl(text, QUrl::StrictMode);
}

bool isRedirectPage(const QUrl& address, const QString& redirectPage) {
    const QString trimmed = redirectPage.trimmed();
    if (trimmed.isEmpty() || !address.isValid() || address.isRelative()) return false;
    const QUrl redirect(trimmed, QUrl::StrictMode);
    if (!redirect.isValid() || redirect.isRelative() || redirect.host().isEmpty()) return false;
    const QString prefix = normalised(redirect);
    const QString text = normalised(address);
    if (!text.startsWith(prefix)) return false;
    if (text.size() == prefix.size()) return true;
    const QChar last = prefix.back();
    if (last == QLatin1Char('/') || last == QLatin1Char('?') || last == QLatin1Char('&')) return true;
    const QChar next = text.at(prefix.size());
    return next == QLatin1Char('?') || next == QLatin1Char('#') || next == QLatin1Char('/');
}

RedirectReading readRedirect(const QUrl& address, const QString& redirectPage) {
    RedirectReading reading;
    if (!isRedirectPage(address, redirectPage)) return reading;
    const QUrlQuery query(address);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name.compare(QLatin1String("selling_partner_id"), Qt::CaseInsensitive) == 0) {
            reading.sellerId = value;
        } else if (name.compare(QLatin1String("spapi_oauth_code"), Qt::CaseInsensitive) == 0) {
            reading.code = value;
        }
    }
    return reading;
}

QUrl pastedAddress(const QString& text) {
    const QUrl address(text.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || address.host().isEmpty()) return QUrl();
    return address;
}

std::optional<QString> knownMarketplace(const QString& marketplaceId) {
    const Marketplaces::IdRow* row = Marketplaces::rowForId(marketplaceId.trimmed(), Qt::CaseInsensitive);
    if (!row || !row->sellerSiteKey) return std::nullopt;
    return QString::fromLatin1(row->marketplaceId);
}

PageStep afterPageLoad(const QUrl& address, const QString& redirectPage) {
    PageStep step;
    if (address.isEmpty()) return step;
    step.maximize = address.toString(QUrl::FullyEncoded).contains(QLatin1String(kConsentPathMarker));

    const QUrlQuery query(address);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name.compare(QLatin1String(kMarketplaceSwitchItem), Qt::CaseInsensitive) != 0) continue;
        if (const std::optional<QString> known = knownMarketplace(value)) {
            step.action = PageStep::Action::SwitchMarketplace;
            step.marketplaceId = *known;
        } else {
            step.action = PageStep::Action::RefuseMarketplace;
            step.marketplaceId = value;
        }
        return step;
    }

    if (isRedirectPage(address, redirectPage)) {
        step.action = PageStep::Action::RedirectPage;
        step.redirect = readRedirect(address, redirectPage);
    }
    return step;
}

}  // namespace ConsentNavigation
