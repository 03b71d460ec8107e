#pragma once
// What the listings, inventory and replenishment tests share: an account the
// sandbox knows and the usage rows the clients wrote.
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "spapi/CredentialData.h"
#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"
#include "support/TestMarketplace.h"

#include <QJsonArray>
#include <QJsonObject>

namespace listingstest {


// An account of the sandbox's seller with a refresh token and an access
// token valid for an hour.
inline CredentialRef connectedAccount(Sandbox& sb, const QString& marketplaceId = kUS) {
    auto c = std::make_shared<CredentialData>();
    c->sellerid = sb.sellerId();
    c->marketplaceid = marketplaceId;
    c->refresh_token = sb.issueRefreshToken();
    c->access_token = sb.issueAccessToken(3600);
    c->totenExpireDateUTC = Clock::instance().now().addSecs(3600);
    return c;
}

// (apiname, error code) of every usage row, in the order written.
inline QList<QPair<QString, qint64>> usageRows(StoreContext* context) {
    QList<QPair<QString, qint64>> out;
    for (APIUsage* r : context->fetchObjects<APIUsage>(APIUsage::fetchRequest())) {
        out.append({r->apiname(), r->errorcode()});
    }
    return out;
}

// `count` listings of one product in the fixture format, SKUs prefix-01, prefix-02, ...
inline void addListings(Sandbox& sb, int count, const QString& asin, const QString& prefix, bool fba = false) {
    for (int i = 1; i <= count; ++i) {
        QJsonObject listing{{"sku", QStringLiteral("%1-%2").arg(prefix).arg(i, 2, 10, QLatin1Char('0'))},
                            {"asin", asin},
                            {"conditionType", "new_new"},
                            {"fulfilledBy", fba ? "Amazon" : "Merchant"},
                            {"quantity", i},
                            {"itemWeight", QJsonObject{{"value", 2.4}, {"unit", "pounds"}}},
                            {"conditionNote", ""},
                            {"createdDate", "2026-01-01T00:00:00Z"}};
        if (fba) listing["fnSku"] = QStringLiteral("X00%1").arg(i, 7, 10, QLatin1Char('0'));
        sb.addListing(listing);
    }
}

}  // namespace listingstest
