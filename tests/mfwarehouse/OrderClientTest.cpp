// The orders client over the sandbox's order search.
#include "mfwarehouse/OrderV26API.h"

#include "WarehouseTestSupport.h"
#include "app/SettingsRegistry.h"
#include "spapi/SPAPIClient.h"

#include <QUrl>

using namespace warehousetest;

namespace {

// Sends order searches through the client to the sandbox and checks both the request that went out
// and what was made of the reply. Most tests ask through search(), then read the query from the
// sandbox, the stored usage rows from the context and the waits from the test clock. A failed
// search still gives a page, with its reason in errorText(), so the tests first assert that there
// is a page and then read its text.
class OrderClient : public WarehouseTest {
protected:
    void SetUp() override {
        WarehouseTest::SetUp();
        api = OrderV26API::InitUsingDefaultAccount();
    }
    // The default token is a null string and asks for the first page; a later page needs the
    // nextToken() of the page before it.
    std::optional<searchOrdersRespose> search(const QString& token = {}) {
        return api.searchOrders_fulfillmentStatus_CreatedAfter_nextToken("MERCHANT", "UNSHIPPED,PARTIALLY_SHIPPED",
                                                                         createdAfter(), token);
    }
    // The quoted T and Z are literal text and convert nothing, so clock->now() has to be in UTC
    // already. The value follows the clock: a second call gives the same text only while no sleep
    // has moved the clock.
    QString createdAfter() const {
        return clock->now().addDays(-30).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    }
    // The query is left undecoded so that tests can tell a literal comma from an encoded one. It
    // is empty when no request has reached the orders path.
    QString lastQuery() const {
        const auto r = fx.sandbox.lastRequest(kOrdersPath);
        return r ? r->rawQuery : QString();
    }
    QList<QPair<QString, qint64>> usageRows() {
        QList<QPair<QString, qint64>> out;
        for (APIUsage* r : context()->fetchObjects<APIUsage>(APIUsage::fetchRequest())) {
            out.append({r->apiname(), r->errorcode()});
        }
        return out;
    }
    // The back-off sleeps on the clock (2, 4 and 8 s and a fraction; the pacing of a
    // throttled operation waits far longer).
    int backOffs() const {
        int count = 0;
        for (const auto& sleep : clock->sleeps()) {
            // The range takes in 2000 ms and leaves out 10000 ms: 8 s and a fraction still counts,
            // a pause of 10 s does not. The sleeps are counted from the start of the test, not
            // from the last search.
            count += sleep >= std::chrono::milliseconds(2000) && sleep < std::chrono::milliseconds(10000) ? 1 : 0;
        }
        return count;
    }
    static QStringList orderIds(const std::optional<searchOrdersRespose>& page) {
        QStringList ids;
        if (page) {
            // An order without an id adds an empty string, so the list keeps one entry for each
            // order on the page.
            for (const Order2026& o : page->orders) ids << o.orderId.value_or(QString());
        }
        return ids;
    }

    OrderV26API api;
};

}  // namespace

TEST_F(OrderClient, TheFirstPageAsksWithoutATokenAndReadsTheOrders) {
    const auto page = search();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->errorText(), "");
    // A good page carries an error member too, so success has to be judged by an empty
    // errorText(), not by whether error is set.
    EXPECT_TRUE(page->error.has_value());
    // The comma between the statuses stays literal, the time goes unencoded.
    EXPECT_EQ(lastQuery(), "marketplaceIds=ATVPDKIKX0DER&fulfilledBy=MERCHANT"
                           "&fulfillmentStatuses=UNSHIPPED,PARTIALLY_SHIPPED&createdAfter=" + createdAfter());
    const auto sent = fx.sandbox.lastRequest(kOrdersPath);
    QStringList headers;
    // HTTP header names ignore case, so they are lowered before the comparison.
    for (const auto& h : sent->headers) headers << QString::fromLatin1(h.first).toLower();
    for (const char* name : {"x-amz-date", "x-amz-access-token", "accept"}) EXPECT_TRUE(headers.contains(name)) << name;
    EXPECT_FALSE(headers.contains("content-type"));
    EXPECT_FALSE(headers.contains("x-amz-content-sha256"));

    // Merchant orders of the last 30 days that are unshipped or partly shipped, newest first.
    EXPECT_EQ(orderIds(page), (QStringList{"113-4420187-1000001", "113-4420187-1000002", "113-4420187-1000003",
                                           "113-4420187-1000004"}));
    const Order2026& first = page->orders[0];
    ASSERT_EQ(first.orderItems.size(), 2);
    const OrderItem2026& blocks = first.orderItems[0];
    EXPECT_EQ(blocks.orderItemId, "62019384750001");
    EXPECT_EQ(blocks.quantityOrdered, 2);
    ASSERT_TRUE(blocks.product);
    EXPECT_EQ(blocks.product->sellerSku, "SBX-BLOCKS-40");
    EXPECT_EQ(blocks.product->asin, "B0SBX00002");
    EXPECT_EQ(blocks.product->title, "Toyful Wooden Stacking Blocks, 40 Pieces");
    // The amount is a decimal text on the wire.
    ASSERT_TRUE(blocks.product->price && blocks.product->price->unitPrice && blocks.product->price->unitPrice->amount);
    EXPECT_EQ(blocks.product->price->unitPrice->amount->text, "24.99");
    EXPECT_EQ(blocks.product->price->unitPrice->currencyCode, "USD");
    // Times with and without milliseconds.
    EXPECT_TRUE(first.createdTime->contains('.'));
    EXPECT_FALSE(page->orders[1].createdTime->contains('.'));
    EXPECT_TRUE(page->nextToken().isEmpty());
    // The errorcode column holds the HTTP status, so a search that went well is stored as 200, not
    // 0.
    EXPECT_EQ(usageRows(), (QList<QPair<QString, qint64>>{{"searchOrders", 200}}));
}

TEST_F(OrderClient, AnEncodedTokenAndTheNextPages) {
    // A token's "+", "/" and "=" are encoded, and encoding it twice changes nothing.
    EXPECT_EQ(OrderV26API::searchPath("ATVPDKIKX0DER", "MERCHANT", "UNSHIPPED,PARTIALLY_SHIPPED",
                                      "2026-01-01T00:00:00.000Z", "a+b/c="),
              "orders/2026-01-01/orders?marketplaceIds=ATVPDKIKX0DER&fulfilledBy=MERCHANT"
              "&fulfillmentStatuses=UNSHIPPED,PARTIALLY_SHIPPED&createdAfter=2026-01-01T00:00:00.000Z"
              "&paginationToken=a%2Bb%2Fc%3D");
    // Encoding the percent signs again would end the path in a%252Bb%252Fc%253D, which is another
    // token.
    EXPECT_TRUE(OrderV26API::searchPath("X", "MERCHANT", "UNSHIPPED", "t", "a%2Bb%2Fc%3D").endsWith("a%2Bb%2Fc%3D"));

    // The four matching orders split into a page of 3 with a token and a page of 1 without; the
    // empty token marks the end.
    fx.sandbox.setOrdersPageSize(3);
    auto page = search();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->orders.size(), 3);
    const QString token = page->nextToken();
    ASSERT_FALSE(token.isEmpty());
    page = search(token);
    ASSERT_TRUE(page);
    EXPECT_TRUE(lastQuery().endsWith("&paginationToken=" + QString::fromLatin1(QUrl::toPercentEncoding(token))));
    EXPECT_EQ(orderIds(page), QStringList{"113-4420187-1000004"});
    EXPECT_TRUE(page->nextToken().isEmpty());
}

TEST_F(OrderClient, ThrottlingIsRetriedWithBackOff) {
    // A single throttled reply costs one back-off and stays hidden from the caller: the second try
    // brings the whole page.
    fx.sandbox.throttleNext(1, kOrdersPath);
    auto page = search();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->errorText(), "");
    EXPECT_EQ(page->orders.size(), 4);
    EXPECT_EQ(backOffs(), 1);

    fx.sandbox.throttleNext(4, kOrdersPath);
    // Only the request list is cleared. The clock keeps its sleeps, which is why the back-offs
    // below are 1 from the first search plus 3 from this one.
    fx.sandbox.clearRequests();
    page = search();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->errorText(), "RETRY");
    // Four requests are the first try and three retries. The client waits only between tries, so
    // the fourth failure ends the search with RETRY and no further sleep.
    EXPECT_EQ(fx.sandbox.requestCount(kOrdersPath), 4);
    EXPECT_EQ(backOffs(), 1 + 3);
}

TEST_F(OrderClient, AFailedTokenGateSendsNothingAndWritesNoUsage) {
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, "");
    // A changed copy replaces the credential, so other holders of the old object keep their token.
    // Without a token or expiry the client has to get a new one before it can send, and the empty
    // server address set above makes that fail.
    auto credential = std::make_shared<CredentialData>(*api.credential);
    credential->access_token.clear();
    credential->totenExpireDateUTC.reset();
    api.credential = credential;
    const auto page = search();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->errorText(), "The maker's server address is not configured");
    EXPECT_EQ(fx.sandbox.requestCount(kOrdersPath), 0);
    EXPECT_TRUE(usageRows().isEmpty());
}

TEST_F(OrderClient, RepliesThatDoNotReadAreAFinalError) {
    struct Case {
        const char* what;
        const char* body;
    };
    const Case cases[] = {
        {"orders missing", R"({"pagination":{}})"},
        {"an order without orderItems", R"({"orders":[{"orderId":"1"}]})"},
        {"not JSON", "<html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared in each round, so the count of 1 below belongs to this case alone.
        fx.sandbox.clearRequests();
        // The status is 200 and only the body is bad. Just one such answer is lined up, so a retry
        // would show as a second request.
        fx.sandbox.answerNext(1, 200, c.body, kOrdersPath);
        const auto page = search();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->errorText(), SPAPIClient::unreadableReplyText());
        EXPECT_EQ(fx.sandbox.requestCount(kOrdersPath), 1);  // not retried
    }
    // An empty last page without pagination reads.
    fx.sandbox.answerNext(1, 200, R"({"orders":[]})", kOrdersPath);
    const auto page = search();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->errorText(), "");
    EXPECT_TRUE(page->orders.isEmpty());
}

TEST_F(OrderClient, TheSandboxRefusesABadStatusAndAMissingTime) {
    auto page = api.searchOrders_fulfillmentStatus_CreatedAfter_nextToken("MERCHANT", "UNSHIPPED,LOST", createdAfter(), {});
    ASSERT_TRUE(page);
    // The refusal comes back as text on the page, and contains() leaves room for other words
    // around it.
    EXPECT_TRUE(page->errorText().contains("Invalid fulfillmentStatuses value: LOST")) << page->errorText().toStdString();
    page = api.searchOrders_fulfillmentStatus_CreatedAfter_nextToken("MERCHANT", "UNSHIPPED", "", {});
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->errorText().contains("createdAfter")) << page->errorText().toStdString();
}
