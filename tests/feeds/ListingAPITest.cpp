// The listings search client over the sandbox's listings.
#include "feeds/ListingAPI.h"
#include "spapi/SPAPIUpgrade.h"

#include "ListingsTestSupport.h"

#include <gtest/gtest.h>

using namespace listingstest;

namespace {

// Sends listing searches through a ListingAPI connected to the sandbox, then compares the parsed
// page with what the sandbox recorded: the request, its raw query and the usage rows. SetUp() must
// have run before search() is of use, since the client starts out default-constructed and gets its
// account there. Throttling and failures are queued on the sandbox ahead of a search and used up
// by the requests that follow, so the number queued decides how a search ends.
class ListingSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The test clock records the client's waits between attempts; the throttling test counts
        // them through sleeps().
        clock = &fx.useTestClock();
        api = ListingAPI::InitWithAccount(connectedAccount(sb));
    }
    // Passing false for stock drops fulfillmentAvailability from the request, so FBA and quantity
    // cannot be read from that page. The token comes last here so that first-page searches can
    // omit it.
    std::optional<SearchListingsItemsResults> search(const QString& ids, const QString& type, bool stock,
                                                     const QString& token = {}) {
        // The client takes the token second, ahead of the identifier type; both are strings, so a
        // swap would still compile.
        return api.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(ids, token, type, stock);
    }
    // Gives the query still percent-encoded, as the encoding tests need it. With no matching
    // request recorded it is an empty string, which fails the comparisons instead of crashing.
    QString lastQuery() const {
        const auto r = sb.lastRequest(QStringLiteral("/listings/2021-08-01/items"));
        return r ? r->rawQuery : QString();
    }
    // The pointer leads into page.items, so it dangles once the page is reassigned or destroyed. A
    // missing SKU records a failure and gives null, which is why callers assert the result before
    // they dereference it.
    const ListingItem* find(const SearchListingsItemsResults& page, const QString& sku) {
        for (const ListingItem& item : page.items) {
            if (item.sku == sku) return &item;
        }
        ADD_FAILURE() << "no listing " << sku.toStdString();
        return nullptr;
    }

    SandboxFixture fx;
    // Refers into fx, so it has to stay declared after it: members are initialised in the order of
    // declaration.
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    ListingAPI api;
};

}  // namespace

TEST_F(ListingSearch, TheRequestAndOneListingPerConditionOfTheProduct) {
    auto page = search("0306406152", "ASIN", true);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->hasError());
    const auto sent = sb.lastRequest(QStringLiteral("/listings"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->path, "/listings/2021-08-01/items/" + sb.sellerId());
    // The whole query is compared, so the order of the parameters counts too. The commas inside
    // includedData go out bare.
    EXPECT_EQ(sent->rawQuery,
              "marketplaceIds=ATVPDKIKX0DER&includedData=summaries,attributes,issues,fulfillmentAvailability"
              "&identifiers=0306406152&identifiersType=ASIN&pageSize=20");
    EXPECT_EQ(sent->header("Accept"), "application/json");
    EXPECT_EQ(sent->status, 200);

    // Ten listings fit into one page of 20, hence no token for a next page.
    EXPECT_EQ(page->numberOfResults, 10);
    EXPECT_TRUE(page->nextToken().isEmpty());
    QStringList conditions;
    for (const ListingItem& item : page->items) {
        EXPECT_EQ(item.asin(), "0306406152");
        conditions.append(item.conditionType());
    }
    // Compared as a list, so the order of the reply and the absence of a second listing for a
    // condition are checked along with the names.
    EXPECT_EQ(conditions, (QStringList{"New", "UsedLikeNew", "UsedVeryGood", "UsedGood", "UsedAcceptable", "Refurbished",
                                       "CollectibleLikeNew", "CollectibleVeryGood", "CollectibleGood",
                                       "CollectibleAcceptable"}));
    const ListingItem* fba = find(*page, "SBX-BIRDS-UVG");
    ASSERT_TRUE(fba);
    EXPECT_TRUE(fba->isFBA());
    EXPECT_EQ(fba->fnsku(), "X00SBXB002");
    EXPECT_EQ(fba->quantity(), 3);
    EXPECT_EQ(fba->conditionNote(), "Very good: light shelf wear on the cover.");
    EXPECT_EQ(fba->firstSummary()->itemName, "Warehouse Birds: A Field Guide");
    const ListingItem* merchant = find(*page, "SBX-BIRDS-ULN");
    ASSERT_TRUE(merchant);
    EXPECT_FALSE(merchant->isFBA());
    EXPECT_EQ(merchant->quantity(), 2);

    // Without stock: no fulfilment availability, so nothing reads as FBA.
    page = search("0306406152", "ASIN", false);
    ASSERT_TRUE(page);
    EXPECT_EQ(lastQuery(), "marketplaceIds=ATVPDKIKX0DER&includedData=summaries,attributes,issues"
                           "&identifiers=0306406152&identifiersType=ASIN&pageSize=20");
    for (const ListingItem& item : page->items) {
        // A quantity of 0 here means that no stock was read, not that the listing is sold out:
        // SBX-BIRDS-UVG had 3 in the search before.
        EXPECT_FALSE(item.fulfillmentAvailability);
        EXPECT_FALSE(item.isFBA()) << item.sku->toStdString();
        EXPECT_EQ(item.quantity(), 0);
    }
    // One usage row is written per request, with the operation and the HTTP status; two searches
    // make two rows.
    EXPECT_EQ(usageRows(fx.mainContext()),
              (QList<QPair<QString, qint64>>{{"searchListingsItems", 200}, {"searchListingsItems", 200}}));
}

TEST_F(ListingSearch, TheFixtureListingsAsTheProgramReadsThem) {
    // Eight SKUs are asked for and seven come back: the one that does not exist is missing from
    // both the items and the count.
    const auto page = search("SBX-TV-32-FBA,SBX-TV-32-MF,SBX-BLOCKS-40,SBX-LANTERN-01,SBX-MUG-SG,SBX-BIRDS-UA,"
                             "SBX-KETTLEBELL-8,NO-SUCH-SKU",
                             "SKU", true);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->numberOfResults, 7);
    // The errors column is what errorCount() gives, which leaves out warnings and errors about the
    // price. SBX-BLOCKS-40 has two errors, one of them about the price, so it counts 1.
    struct Expected {
        const char* sku;
        const char* condition;
        bool fba;
        qint64 quantity;
        int errors;
        bool attributes;
    };
    // Rows stand in the order of the sandbox's reply, not of the request: SBX-BIRDS-UA is asked
    // for sixth and comes first. A new listing has to be put where the reply has it, since the
    // loop compares by position.
    const Expected expected[] = {
        {"SBX-BIRDS-UA", "UsedAcceptable", false, 0, 0, true},  // its one error is about the price
        {"SBX-TV-32-FBA", "New", true, 4, 1, true},             // an error and a warning
        {"SBX-TV-32-MF", "New", false, 2, 0, true},
        {"SBX-BLOCKS-40", "New", false, 7, 1, true},            // two errors, one about the price
        {"SBX-LANTERN-01", "New", true, 5, 0, true},            // the merchant's channel, but an FNSKU
        {"SBX-KETTLEBELL-8", "New", true, 0, 0, true},          // sold out
        {"SBX-MUG-SG", "New", false, 9, 0, true},               // a weight without condition note
    };
    // Has to stop the test on a mismatch, because the loop runs over the page and would read past
    // the end of the table if the page were longer.
    ASSERT_EQ(page->items.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < page->items.size(); ++i) {
        const ListingItem& item = page->items[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.sku);
        EXPECT_EQ(item.sku, QString::fromLatin1(e.sku));
        EXPECT_EQ(item.isFBA(), e.fba);
        EXPECT_EQ(item.quantity(), e.quantity);
        EXPECT_EQ(item.errorCount(), e.errors);
        EXPECT_EQ(item.attributes.has_value(), e.attributes);
        EXPECT_EQ(item.conditionType(), QString::fromLatin1(e.condition));
    }
    // Positions 1 and 6 follow the table above: SBX-TV-32-FBA and SBX-MUG-SG.
    const ListingItem& tv = page->items[1];
    EXPECT_FLOAT_EQ(tv.attributes->first_item_weight()->value, 11.8f);
    EXPECT_EQ(tv.attributes->first_item_weight()->unit, "pounds");
    EXPECT_EQ(tv.firstSummary()->status, QStringList{"DISCOVERABLE"});
    EXPECT_EQ(tv.fulfillmentAvailability->first().fulfillmentChannelCode, "AMAZON_NA");
    // The mug has no condition note; its weight is still read.
    const ListingItem& mug = page->items[6];
    EXPECT_TRUE(mug.attributes->first_item_weight());
    EXPECT_TRUE(mug.conditionNote().isEmpty());
}

// An FNSKU alone does not make a listing FBA. SBX-LANTERN-01 reads as FBA in the test above, where
// stock was asked for, but not here, although its fnsku() is filled in both cases.
TEST_F(ListingSearch, AnFNSKUFindsItsListing) {
    const auto page = search("X00SBXL001", "FNSKU", false);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items.size(), 1);
    EXPECT_EQ(page->items[0].sku, "SBX-LANTERN-01");
    EXPECT_EQ(page->items[0].fnsku(), "X00SBXL001");
    EXPECT_FALSE(page->items[0].isFBA());  // read without stock
    EXPECT_EQ(lastQuery(), "marketplaceIds=ATVPDKIKX0DER&includedData=summaries,attributes,issues"
                           "&identifiers=X00SBXL001&identifiersType=FNSKU&pageSize=20");
}

TEST_F(ListingSearch, AnAlreadyEncodedSKUIsNotEncodedTwice) {
    // The blank, slash and plus inside a SKU are encoded, while the comma between two SKUs stays
    // bare because it separates them.
    const QString sent = "identifiers=SBX%20JUICER%2FA%2B1,SBX-TV-32-MF&identifiersType=SKU";
    // The same two SKUs plain, fully encoded, and half encoded with a bare slash and a lower-case
    // %2b. One expected text for the three means that existing escapes are recognised and written
    // in upper case; encoding them again would turn %20 into %2520.
    for (const QString& skus : {QStringLiteral("SBX JUICER/A+1,SBX-TV-32-MF"),
                                QStringLiteral("SBX%20JUICER%2FA%2B1,SBX-TV-32-MF"),
                                QStringLiteral("SBX%20JUICER/A%2b1,SBX-TV-32-MF")}) {
        SCOPED_TRACE(skus.toStdString());
        const auto page = search(skus, "SKU", false);
        ASSERT_TRUE(page);
        EXPECT_TRUE(lastQuery().contains(sent)) << lastQuery().toStdString();
        ASSERT_EQ(page->items.size(), 2);
        // The sandbox's order again: the SKU asked for second comes first.
        EXPECT_EQ(page->items[0].sku, "SBX-TV-32-MF");
        EXPECT_EQ(page->items[1].sku, "SBX JUICER/A+1");
    }
    // A value never changes the shape of the query.
    const auto page = search("A&identifiersType=ASIN", "SKU", false);
    ASSERT_TRUE(page);
    EXPECT_TRUE(lastQuery().contains("identifiers=A%26identifiersType%3DASIN&identifiersType=SKU"));
    EXPECT_TRUE(page->items.isEmpty());
}

TEST_F(ListingSearch, PagesAndTheirTokens) {
    // 45 listings at 20 to a page make pages of 20, 20 and 5.
    addListings(sb, 45, "B0SBX00016", "SBX-STOOL");
    auto first = search("B0SBX00016", "ASIN", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->numberOfResults, 45);
    ASSERT_EQ(first->items.size(), 20);
    const QString token = first->nextToken();
    ASSERT_FALSE(token.isEmpty());

    auto second = search("B0SBX00016", "ASIN", true, token);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->items.size(), 20);
    // The first page ended with the 20th stool, so the second starts at 21.
    EXPECT_EQ(second->items.first().sku, "SBX-STOOL-21");
    // The token goes last, every character outside the unreserved ones encoded.
    const QString encodedToken = QString::fromLatin1(QUrl::toPercentEncoding(token));
    EXPECT_TRUE(lastQuery().endsWith("&pageSize=20&pageToken=" + encodedToken)) << lastQuery().toStdString();
    // Without a character that needs encoding, the token and its encoded form would be the same
    // text and the checks around this line would prove nothing.
    EXPECT_TRUE(token.contains('=')) << "the sandbox's tokens end in base64 padding";
    // An already encoded token goes out the same.
    const QString firstQuery = lastQuery();
    second = search("B0SBX00016", "ASIN", true, encodedToken);
    ASSERT_TRUE(second);
    EXPECT_EQ(lastQuery(), firstQuery);
    EXPECT_EQ(second->items.first().sku, "SBX-STOOL-21");

    // The token comes from the page fetched with the encoded token, so that page has to be a full
    // one for the chain to go on.
    auto third = search("B0SBX00016", "ASIN", true, second->nextToken());
    ASSERT_TRUE(third);
    ASSERT_EQ(third->items.size(), 5);
    EXPECT_EQ(third->items.last().sku, "SBX-STOOL-45");
    EXPECT_EQ(third->items.last().quantity(), 45);
    EXPECT_TRUE(third->nextToken().isEmpty());
}

TEST_F(ListingSearch, ThrottledThreeTimesThenThePage) {
    // Three 429 replies are used up by three attempts and the fourth gets the page: four requests
    // with three waits between them, and a usage row for the failed attempts too.
    sb.throttleNext(3, "/listings/2021-08-01/items");
    const auto page = search("SBX-TV-32-MF", "SKU", false);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->hasError());
    ASSERT_EQ(page->items.size(), 1);
    EXPECT_EQ(sb.requestCount("/listings"), 4);
    EXPECT_EQ(clock->sleeps().size(), 3u);
    EXPECT_EQ(usageRows(fx.mainContext()), (QList<QPair<QString, qint64>>{{"searchListingsItems", 429},
                                                                          {"searchListingsItems", 429},
                                                                          {"searchListingsItems", 429},
                                                                          {"searchListingsItems", 200}}));
}

// A failed search still returns a page, so the optional being set says nothing about success;
// callers have to look at the error text.
TEST_F(ListingSearch, FailuresComeBackAsErrorTexts) {
    // One more than the test above: the first attempt and its three retries are all throttled, and
    // the client gives up with RETRY.
    sb.throttleNext(4, "/listings");
    auto page = search("SBX-TV-32-MF", "SKU", false);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->error, "RETRY");
    EXPECT_TRUE(page->items.isEmpty());
    EXPECT_EQ(sb.requestCount("/listings"), 4);

    // Restarts the request count, so that the next figure belongs to the next search alone.
    sb.clearRequests();
    // Exactly two, one for the attempt and one for its retry, so that no queued failure is left
    // over for the search after it.
    sb.failNext(2, 500, "/listings");
    page = search("SBX-TV-32-MF", "SKU", false);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->error, "We encountered an internal error. Please try again.");
    EXPECT_EQ(sb.requestCount("/listings"), 2);  // one retry of another error

    // Another seller's listings are not this account's to read.
    sb.clearRequests();
    // The seller id is part of the request path. The change stays in the fixture's client, so this
    // case comes last.
    api.credential->sellerid = QStringLiteral("A9OTHERSELLER");
    page = search("SBX-TV-32-MF", "SKU", false);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->error, "Access to requested resource is denied.");
}

// The HTTP exchange itself succeeds, as the 200 in the usage row shows; the failure arises when
// the body is read. One request in the record proves that it is not repeated.
TEST_F(ListingSearch, AReplyThatDoesNotReadIsTheUnreadableFailureAndIsNotRetried) {
    sb.malformedNext(1, "/listings");
    const auto page = search("SBX-TV-32-MF", "SKU", false);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->error, SPAPIClient::unreadableReplyText());
    EXPECT_EQ(sb.requestCount("/listings"), 1);
    EXPECT_EQ(usageRows(fx.mainContext()), (QList<QPair<QString, qint64>>{{"searchListingsItems", 200}}));
}

TEST_F(ListingSearch, TheActiveAccountsClient) {
    const CredentialRef account = connectedAccount(sb);
    // The account is saved and then selected before the client is made, because
    // InitUsingDefaultAccount() takes no account and has to find it through that stored state.
    ASSERT_TRUE(SPAPIUpgrade::Save(account));
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    ListingAPI active = ListingAPI::InitUsingDefaultAccount();
    ASSERT_TRUE(active.credential);
    EXPECT_EQ(active.credential->sellerid, sb.sellerId());
    // Called directly because search() goes through the fixture's own client.
    const auto page =
        active.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock("SBX-SPEAKER-BLK", "", "SKU", true);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items.size(), 1);
    EXPECT_TRUE(page->items[0].isFBA());
}
