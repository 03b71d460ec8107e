#pragma once
// What the tests of the request pipeline share: a small catalog-search client
// built on the pipeline, ready-made accounts and a scripted connection window.
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "spapi/AuthAPI.h"
#include "spapi/AuthToken.h"
#include "spapi/SPAPIClient.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"
#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"
#include "support/TestMarketplace.h"

#include <QJsonArray>

#include <sqlite3.h>

#include <atomic>

namespace spapitest {

inline const QString kCA = QStringLiteral("A2EUQ1WTGCTBG2");

struct SearchResults : SPAPIResponse, JsonModel<SearchResults> {
    qint32 numberOfResults = 0;
    QJsonArray items;
    static auto fields() {
        return std::tuple{req("numberOfResults", &SearchResults::numberOfResults),
                          req("items", &SearchResults::items), opt("error", &SearchResults::error)};
    }
};

// The catalog search as the smallest client of the pipeline; the tests vary
// what a client states (statuses, body, method) through `shape`.
class CatalogSearchClient : public SPAPIClient {
public:
    SPAPIOperation shape = [] {
        SPAPIOperation op;
        op.logName = QStringLiteral("searchCatalogItemsUsingKeyword");
        op.usageName = QStringLiteral("searchCatalogItems");
        return op;
    }();
    std::function<std::optional<SearchResults>(const QByteArray&)> parser;

    static CatalogSearchClient InitUsingDefaultAccount() { return withActiveAccount<CatalogSearchClient>(); }

    std::optional<SearchResults> searchCatalogItems_keywords(const QStringList& keywords) {
        return runWithRetry<SearchResults>(shape.logName,
                                           [&] { return searchCatalogItems_internal_keywords(keywords); });
    }
    std::optional<SearchResults> searchCatalogItems_internal_keywords(const QStringList& keywords) {
        SPAPIOperation op = shape;
        op.path = QStringLiteral("catalog/2022-04-01/items?marketplaceIds=%1&keywords=%2")
                      .arg(SPAPIUtils::encodeValue(credential ? credential->marketplaceid : QString()),
                           SPAPIUtils::encodeList(keywords));
        return runAttempt<SearchResults>(op, parser);
    }
};

// An account the sandbox knows: a refresh token and, unless told otherwise,
// an access token valid for an hour.
inline CredentialRef connectedCredential(Sandbox& sb, const QString& marketplaceId = kUS, bool withAccess = true) {
    auto c = std::make_shared<CredentialData>();
    c->sellerid = sb.sellerId();
    c->marketplaceid = marketplaceId;
    c->refresh_token = sb.issueRefreshToken();
    if (withAccess) {
        c->access_token = sb.issueAccessToken(3600);
        c->totenExpireDateUTC = Clock::instance().now().addSecs(3600);
    }
    return c;
}

// A count read from the store file through a connection of its own (what is
// really on disk).
inline qint64 countInFile(const char* sql) {
    const QByteArray path = (Paths::dataFolder() + QStringLiteral("/OSXCoreDataObjC.storedata")).toUtf8();
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            n = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return n;
}

inline CatalogSearchClient clientFor(const CredentialRef& credential) {
    CatalogSearchClient client;
    client.credential = credential;
    return client;
}

struct UsageRow {
    QString sellerid, marketplaceid, apiname;
    bool isok;
    qint64 errorcode;
};

inline QList<UsageRow> usageRows(StoreContext* context) {
    QList<UsageRow> out;
    for (APIUsage* r : context->fetchObjects<APIUsage>(APIUsage::fetchRequest())) {
        out.append({r->sellerid(), r->marketplaceid(), r->apiname(), r->isok(), r->errorcode()});
    }
    return out;
}

inline QList<qint64> usageCodes(StoreContext* context) {
    QList<qint64> codes;
    for (const UsageRow& r : usageRows(context)) codes.append(r.errorcode);
    return codes;
}

// Stands in for the account-connection window: records each opening and
// does what the seller does in it (nothing, connect, or connect another
// marketplace), as the window would: the code exchanged through the maker's
// server, the tokens written into the credential, the account saved.
class ScriptedConnectionWindow {
public:
    enum class Seller { ClosesWindow, Connects, ConnectsOtherMarketplace };

    ScriptedConnectionWindow(Sandbox& sb, Seller seller, QString otherMarketplace = kCA)
        : m_sb(sb), m_seller(seller), m_other(std::move(otherMarketplace)) {
        AuthAPI::setConnectionWindowOpener([this](const CredentialRef& account) { return open(account); });
    }
    ~ScriptedConnectionWindow() { AuthAPI::setConnectionWindowOpener(nullptr); }

    int openings() const { return m_openings.load(); }
    bool openedOnGuiThread() const { return m_onGui.load(); }

private:
    bool open(const CredentialRef& account) {
        ++m_openings;
        m_onGui = Dispatch::isMainThread();
        if (m_seller == Seller::ClosesWindow) return true;
        if (m_seller == Seller::ConnectsOtherMarketplace) account->marketplaceid = m_other;
        account->sellerid = m_sb.sellerId();
        auto reply = AuthToken::GetAccessToken(m_sb.issueAuthorizationCode());
        if (!reply || reply->hasError() || reply->access_token.isEmpty()) return true;
        account->access_token = reply->access_token;
        account->refresh_token = reply->refresh_token;
        account->totenExpireDateUTC = Clock::instance().now().addSecs(reply->expires_in);
        SPAPIUpgrade::Save(account);
        return true;
    }

    Sandbox& m_sb;
    Seller m_seller;
    QString m_other;
    std::atomic<int> m_openings{0};
    std::atomic<bool> m_onGui{false};
};

}  // namespace spapitest
