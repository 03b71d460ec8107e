// The catalog client over the sandbox: searches by keyword and by each
// identifier type, get item, paging, the statuses that stop a call, replies
// that cannot be read and the query encoding.
#include "catalog/CatalogAPI.h"
#include "catalog/Item.h"

#include "platform/Log.h"
#include "sandbox/FixtureCodes.h"
#include "spapi/SPAPITestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace spapitest;

namespace {

// The includedData list as it stands in the raw query. The tests compare whole query strings, so
// both the order of the names and the unencoded commas between them count.
const QString kAllData =
    QStringLiteral("attributes,dimensions,identifiers,images,salesRanks,summaries,productTypes,relationships");

// GoogleTest builds a new fixture object for every test, so requests, queued faults, added
// products and usage rows belong to one test alone. The log capture is reached through static
// calls, outside the fixture object, so SetUp clears it.
class CatalogClient : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        Log::clearCapture();
    }
    // Without an argument the client gets a connected credential for the sandbox. A test passes
    // its own when it has already made one.
    CatalogAPI client(CredentialRef credential = {}) {
        CatalogAPI api;
        api.credential = credential ? credential : connectedCredential(sb);
        return api;
    }
    // Reduces a result to its ASINs in reply order. No result, no item list and an empty list all
    // give an empty QStringList, so a test that must tell these apart also checks items itself.
    static QStringList asinsOf(const std::optional<searchCatalogItemsResults>& result) {
        QStringList asins;
        if (!result || !result->items) return asins;
        for (const QJsonObject& object : *result->items) asins.append(Item::initFromDictionary(object).asin);
        return asins;
    }
    // Builds the nth product of the paging tests. The number is padded to four digits, so 21 gives
    // B0PAGE0021, ten characters like a real ASIN, and text order is the same as number order. The
    // title holds the word that those tests search for.
    static QJsonObject pageProduct(int n) {
        const QString asin = QStringLiteral("B0PAGE%1").arg(n, 4, 10, QLatin1Char('0'));
        const QJsonObject summary{{"marketplaceId", kUS}, {"itemName", QStringLiteral("Pagewalk sample %1").arg(n)}};
        return QJsonObject{{"about", "a product of the paging test"},
                           {"item", QJsonObject{{"asin", asin}, {"summaries", QJsonArray{summary}}}},
                           {"offers", QJsonArray{}},
                           {"fees", QJsonObject{{"referralPercent", 15}}}};
    }

    SandboxFixture fx;
    // A reference into fx, so fx must stay declared above it: members are initialised in the order
    // of declaration.
    Sandbox& sb = fx.sandbox;
    // Null until SetUp installs the test clock. The pointer refers to the clock behind fx and owns
    // nothing.
    TestClock* clock = nullptr;
};

TEST_F(CatalogClient, AKeywordSearchSendsItsQueryAndAnswersTheItemsInReplyOrder) {
    CatalogAPI api = client();
    const auto result = api.searchCatalogItemsUsingKeyword_pageToken({"lantern"}, QString());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError());
    EXPECT_EQ(asinsOf(result), (QStringList{"1843560283", "B0SBX00003", "1843560291", "1843560313"}));
    // The four matches fit in one page of 20, so no further page is offered and the token reads as
    // empty text.
    EXPECT_EQ(result->nextPageToken(), "");
    // Several matches of different ranks; the large-print edition has none.
    QList<qint32> ranks;
    // Read in the same order as the ASINs above, so the 0 belongs to 1843560313: an item without a
    // rank reads as 0.
    for (const QJsonObject& object : *result->items) ranks.append(Item::initFromDictionary(object).SalesRank());
    EXPECT_EQ(ranks, (QList<qint32>{5400, 2310, 812, 0}));

    const auto sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, "/catalog/2022-04-01/items");
    // The query is compared whole, which also shows that an empty page token leaves the pageToken
    // parameter out altogether.
    EXPECT_EQ(sent->rawQuery, "marketplaceIds=ATVPDKIKX0DER&keywords=lantern&includedData=" + kAllData +
                                  "&pageSize=20");
    const auto rows = usageRows(fx.mainContext());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].apiname, "searchCatalogItems");
    EXPECT_EQ(rows[0].errorcode, 200);
}

// Asks for one product by each type and checks the item's own identifiers as well as the query
// sent. The last search names two ASINs and expects them in the opposite order to the request, so
// a caller must match items by ASIN and not by position.
TEST_F(CatalogClient, EachIdentifierTypeFindsItsProduct) {
    struct Case {
        const char* type;
        const char* code;
        const char* asin;
        const char* isbn;
        const char* ean;
        const char* upc;
    };
    // The ISBN-10 drops the 978 prefix and has its own check digit. For 9780060173364 the digits
    // 006017336, weighted 10 down to 2, add up to 122, which is 1 more than a multiple of 11, so
    // the check value is 10, written X. The isbn column holds the form the item gives back:
    // ISBN-10 for the first book, ISBN-13 for the second.
    const Case cases[] = {
        // A book asked by its ISBN-13: its ASIN is the ISBN-10.
        {"ISBN", "9780060173364", "006017336X", "006017336X", "9780060173364", ""},
        {"ISBN", "9780306406157", "0306406152", "9780306406157", "9780306406157", ""},
        {"UPC", "084215001175", "B0SBX00003", "", "", "084215001175"},     // UPC only
        {"EAN", "4006381333931", "B0SBX00002", "", "4006381333931", ""},   // EAN only
        {"ASIN", "B0SBX00012", "B0SBX00012", "", "", "084215008990"},
    };
    CatalogAPI api = client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto result =
            api.searchCatalogItemsByItemType_identifiersType_pageToken({c.code}, c.type, QString());
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->hasError());
        // An ASSERT, not an EXPECT, because the next line takes the first item and the list must
        // not be empty there.
        ASSERT_EQ(asinsOf(result), QStringList{c.asin});
        const Item item = Item::initFromDictionary(result->items->first());
        EXPECT_EQ(item.ISBN(), c.isbn);
        EXPECT_EQ(item.EAN(), c.ean);
        EXPECT_EQ(item.UPC(), c.upc);
        // The ASIN row is left out because its code is an ASIN, not one of the identifiers in the
        // isbn, ean and upc columns. The codes of the other rows are all digits, so lower-casing
        // leaves them as they are.
        if (QLatin1String(c.type) != "ASIN") {
            EXPECT_TRUE(item.containID(QString::fromLatin1(c.code).toLower()));
        }
        EXPECT_FALSE(item.Name().isEmpty());
        EXPECT_EQ(sb.lastRequest("/catalog")->rawQuery,
                  QStringLiteral("marketplaceIds=ATVPDKIKX0DER&identifiers=%1&includedData=%2&identifiersType=%3"
                                 "&pageSize=20")
                      .arg(QLatin1String(c.code), kAllData, QLatin1String(c.type)));
    }
    // A code the catalog does not have: an empty item list, not an error.
    const auto none = api.searchCatalogItemsByItemType_identifiersType_pageToken({"012345678912"}, "UPC", QString());
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->hasError());
    // A search without matches still has its list set, only empty. Stopped and unreadable calls
    // leave items unset, and callers can tell the cases apart by that.
    ASSERT_TRUE(none->items);
    EXPECT_TRUE(none->items->isEmpty());
    // Several ASINs in one search.
    EXPECT_EQ(asinsOf(api.searchCatalogItemsByItemType_identifiersType_pageToken({"B0SBX00013", "0306406152"},
                                                                               "ASIN", QString())),
              (QStringList{"0306406152", "B0SBX00013"}));
}

// Runs through the shared fixture table, so a code added there under one of the four types is
// covered here without a change to this test.
TEST_F(CatalogClient, EveryFixtureCodeFindsItsProductByItsTypeAndAsAKeyword) {
    CatalogAPI api = client();
    // Counts the codes really asked. Without the minimum checked at the end, a table whose type
    // names no longer match the filter would skip each row and the test would still pass.
    int asked = 0;
    for (const FixtureCode& c : kFixtureCodes) {
        const QString type = QString::fromLatin1(c.type);
        if (!QStringList{"ASIN", "ISBN", "EAN", "UPC"}.contains(type)) continue;
        SCOPED_TRACE(c.code);
        ++asked;
        EXPECT_EQ(asinsOf(api.searchCatalogItemsByItemType_identifiersType_pageToken({c.code}, type, {})),
                  QStringList{c.asin});
        EXPECT_EQ(asinsOf(api.searchCatalogItemsUsingKeyword_pageToken({c.code}, {})), QStringList{c.asin});
    }
    EXPECT_GE(asked, 25);
}

TEST_F(CatalogClient, GetItemAnswersTheOneItemWithoutPagination) {
    CatalogAPI api = client();
    const auto result = api.getCatalogItem("0306406152");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->hasError());
    // Get item fills the same result type as a search but leaves pagination unset, since there is
    // no next page to ask for.
    EXPECT_FALSE(result->pagination);
    ASSERT_EQ(asinsOf(result), QStringList{"0306406152"});
    const Item item = Item::initFromDictionary(result->items->first());
    EXPECT_EQ(item.ProductGroup(), "Books");
    EXPECT_FALSE(item.isMissingDimension());

    const auto sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, "/catalog/2022-04-01/items/0306406152");
    // Unlike a search, this query has no pageSize, and the ASIN travels in the path instead of in
    // an identifiers parameter.
    EXPECT_EQ(sent->rawQuery, "marketplaceIds=ATVPDKIKX0DER&includedData=" + kAllData);
    // Usage rows carry the same name for get item as for searches, so the two cannot be told apart
    // by apiname.
    EXPECT_EQ(usageRows(fx.mainContext()).first().apiname, "searchCatalogItems");
    // Its reply goes to the system log as it came.
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("RAW JSON:\n{")));
}

TEST_F(CatalogClient, StopStatusesEndTheCallAtOnce) {
    // One row for each status. arrange queues the fault and is empty where the sandbox gives the
    // status by itself; call makes the request; logName is the method name expected in the log,
    // which differs from the name in the usage row.
    struct Case {
        int status;
        std::function<void()> arrange;
        std::function<std::optional<searchCatalogItemsResults>(CatalogAPI&)> call;
        const char* logName;
    };
    const Case cases[] = {
        // The marketplace refuses an identifier type it does not know (sent unchanged).
        {400, [] {},
         [](CatalogAPI& api) { return api.searchCatalogItemsByItemType_identifiersType_pageToken({"x"}, "ean", {}); },
         "searchCatalogItemsByItemType"},
        {401, [this] { sb.failNext(1, 401, "/catalog"); },
         [](CatalogAPI& api) { return api.searchCatalogItemsUsingKeyword_pageToken({"lantern"}, {}); },
         "searchCatalogItemsUsingKeyword"},
        // A refusal that is not about the access token (one that is, is
        // renewed: AnAccessTokenTheMarketplaceRefuses...).
        {403, [this] { sb.answerNext(1, 403, R"({"errors":[{"code":"Unauthorized","message":"Access to requested resource is denied.","details":""}]})", "/catalog"); },
         [](CatalogAPI& api) { return api.searchCatalogItemsUsingKeyword_pageToken({"lantern"}, {}); },
         "searchCatalogItemsUsingKeyword"},
        // An ASIN the catalog does not have.
        {404, [] {}, [](CatalogAPI& api) { return api.getCatalogItem("B0NOTTHERE"); }, "getCatalogItem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        clock->advance(std::chrono::seconds(1));  // calls as far apart as the catalog's rate asks
        // The clock's list of sleeps keeps growing through the test, so each case compares with
        // the count taken before its call. The usage rows are counted the same way.
        const size_t sleepsBefore = clock->sleeps().size();
        sb.clearRequests();
        const qsizetype rowsBefore = usageRows(fx.mainContext()).size();
        // The fault has to be queued before the call, as it is the next catalog request that
        // receives it.
        c.arrange();
        CredentialRef credential = connectedCredential(sb);
        CatalogAPI api = client(credential);
        const auto result = c.call(api);
        ASSERT_TRUE(result);
        // The error text of a stopped call is this fixed word, not the marketplace's message. The
        // real status is found in the usage row and in the request record.
        EXPECT_EQ(result->errorText(), "STOP");
        EXPECT_FALSE(result->items);
        // Exactly one request means no retry. It also makes sure that the list is not empty when
        // its first entry is read.
        ASSERT_EQ(sb.requestCount("/catalog"), 1);
        EXPECT_EQ(sb.requests("/catalog").first().status, c.status);
        const auto rows = usageRows(fx.mainContext());
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        EXPECT_EQ(rows.last().errorcode, c.status);
        EXPECT_EQ(rows.last().apiname, "searchCatalogItems");
        EXPECT_TRUE(Log::capturedContains(QStringLiteral("=====STOP: ") + QLatin1String(c.logName)));
        EXPECT_EQ(clock->sleeps().size(), sleepsBefore);  // no pause
    }
}

// Server errors get two attempts in all, while a throttled call goes on to at least a third. Each
// attempt writes its own usage row, the failed ones included.
TEST_F(CatalogClient, OtherErrorsAreRetriedAsThePipelineSays) {
    CatalogAPI api = client();
    // A server error in a search: one more attempt, then the error body's text.
    sb.failNext(2, 500, "/catalog");
    auto search = api.searchCatalogItemsUsingKeyword_pageToken({"lantern"}, {});
    ASSERT_TRUE(search);
    EXPECT_EQ(search->errorText(), "We encountered an internal error. Please try again.");
    EXPECT_EQ(sb.requestCount("/catalog"), 2);

    // In get item the status's standard text stands instead.
    sb.clearRequests();
    sb.failNext(2, 500, "/catalog");
    auto item = api.getCatalogItem("0306406152");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->errorText(), "Internal Server Error");
    EXPECT_EQ(sb.requestCount("/catalog"), 2);

    // Throttled twice, then the items of the third reply.
    sb.clearRequests();
    sb.throttleNext(2, "/catalog");
    search = api.searchCatalogItemsUsingKeyword_pageToken({"blocks"}, {});
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->hasError());
    EXPECT_EQ(asinsOf(search), QStringList{"B0SBX00002"});
    EXPECT_EQ(sb.requestCount("/catalog"), 3);
    // The first four rows are the 500s, two attempts of the search and two of get item. mid(4)
    // skips them and leaves the three attempts of the throttled search.
    EXPECT_EQ(usageCodes(fx.mainContext()).mid(4), (QList<qint64>{429, 429, 200}));
}

// An unreadable reply must not pass for an empty page, because a caller would take that as a
// search without matches or as the end of the paging.
TEST_F(CatalogClient, AReplyThatCannotBeReadIsAFinalErrorNotAnEmptyPage) {
    CatalogAPI api = client();
    struct Case {
        const char* what;
        QByteArray body;
    };
    // Each body is sent with status 200, so the content alone makes the call fail. In the page
    // token row the empty item list is valid by itself; the number in place of a text is what
    // spoils the reply.
    const Case cases[] = {
        {"no items", R"({"numberOfResults": 0, "refinements": {"brands": [], "classifications": []}})"},
        {"items not a list", R"({"numberOfResults": 1, "items": {"asin": "B0SBX00002"}})"},
        {"an item that is not an object", R"({"numberOfResults": 1, "items": ["B0SBX00002"]})"},
        {"a page token that is not a text", R"({"items": [], "pagination": {"nextToken": 7}})"},
        {"not JSON", "<html>Bad gateway</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->advance(std::chrono::seconds(1));  // calls as far apart as the catalog's rate asks
        sb.clearRequests();
        sb.answerNext(1, 200, c.body, "/catalog");
        const auto result = api.searchCatalogItemsUsingKeyword_pageToken({"blocks"}, {});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->errorText(), SPAPIClient::unreadableReplyText());
        EXPECT_FALSE(result->items);
        EXPECT_EQ(sb.requestCount("/catalog"), 1);  // final: not asked again
    }
    // Get item: a reply that is not one JSON object.
    sb.malformedNext(1, "/catalog");
    const auto item = api.getCatalogItem("0306406152");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->errorText(), SPAPIClient::unreadableReplyText());
    // Covers the whole test: neither a retry nor the rate limit made the client wait. The rate
    // part depends on the clock being moved on before each search.
    EXPECT_TRUE(clock->sleeps().empty());
}

// With 45 products and a page size of 20 the pages hold 20, 20 and 5 items, so reading them all
// takes three requests.
TEST_F(CatalogClient, ASearchPagesUntilTheLastPage) {
    for (int n = 1; n <= 45; ++n) sb.addProduct(pageProduct(n));
    CatalogAPI api = client();

    // One page at a time, as a caller passes the tokens on.
    const auto first = api.searchCatalogItemsUsingKeyword_pageToken({"pagewalk"}, {});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->items->size(), 20);
    ASSERT_FALSE(first->nextPageToken().isEmpty());
    const auto second = api.searchCatalogItemsUsingKeyword_pageToken({"pagewalk"}, first->nextPageToken());
    ASSERT_TRUE(second);
    // The second page goes on right after the twentieth product, with none repeated or left out.
    EXPECT_EQ(asinsOf(second).first(), "B0PAGE0021");
    EXPECT_TRUE(sb.lastRequest("/catalog")->rawQuery.endsWith(
        "&pageSize=20&pageToken=" + SPAPIUtils::encodeValue(first->nextPageToken())));

    // Every page.
    sb.clearRequests();
    const auto all = api.searchCatalogItemsUsingKeyword_allPages({"pagewalk"});
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->hasError());
    QStringList expected;
    for (int n = 1; n <= 45; ++n) expected.append(QStringLiteral("B0PAGE%1").arg(n, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(asinsOf(all), expected);
    const auto pages = sb.requests("/catalog");
    ASSERT_EQ(pages.size(), 3);
    // Only the first request goes without a token; the later ones each pass on the token of the
    // page before.
    EXPECT_FALSE(pages[0].queryValue("pageToken"));
    EXPECT_TRUE(pages[1].queryValue("pageToken"));
    EXPECT_TRUE(pages[2].queryValue("pageToken"));

    // Twenty ASINs (the most one search takes) fill exactly one page.
    sb.clearRequests();
    // mid(5, 20) takes B0PAGE0006 to B0PAGE0025. A full page alone must not lead to a second
    // request; only a next token does.
    const auto byAsin = api.searchCatalogItemsByItemType_identifiersType_allPages(expected.mid(5, 20), "ASIN");
    ASSERT_TRUE(byAsin);
    EXPECT_EQ(asinsOf(byAsin), expected.mid(5, 20));
    EXPECT_EQ(sb.requestCount("/catalog"), 1);
}

// Guards against an endless walk when the marketplace hands out a token that was already followed.
TEST_F(CatalogClient, PagingStopsWhenAPageTokenComesBack) {
    // Builds a reply with one item. A null next leaves the pagination object out, which marks the
    // last page.
    auto page = [](const char* asin, const char* next) {
        QJsonObject reply{{"numberOfResults", 9}, {"items", QJsonArray{QJsonObject{{"asin", asin}}}}};
        if (next) reply["pagination"] = QJsonObject{{"nextToken", next}};
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    };
    sb.answerNext(1, 200, page("B0LOOP0001", "A"), "/catalog");
    sb.answerNext(1, 200, page("B0LOOP0002", "B"), "/catalog");
    sb.answerNext(1, 200, page("B0LOOP0003", "A"), "/catalog");  // A again
    sb.answerNext(1, 200, page("B0LOOP0004", nullptr), "/catalog");
    CatalogAPI api = client();
    const auto all = api.searchCatalogItemsUsingKeyword_allPages({"loop"});
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->hasError());
    // The third page is kept although its token is a repeat. The walk only declines to follow A a
    // second time, so no items already received are lost.
    EXPECT_EQ(asinsOf(all), (QStringList{"B0LOOP0001", "B0LOOP0002", "B0LOOP0003"}));
    const auto sent = sb.requests("/catalog");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].queryValue("pageToken"), std::optional<QString>("A"));
    EXPECT_EQ(sent[2].queryValue("pageToken"), std::optional<QString>("B"));
    // The fourth prepared reply is still waiting, which shows that the walk ended before asking
    // for it.
    EXPECT_EQ(sb.pendingFaults(), 1);
}

TEST_F(CatalogClient, PagingEndsOnAFailedPageAndAfterAThousandPages) {
    // A page that fails ends the walk with its error; the pages before it are
    // not passed on.
    for (int n = 1; n <= 45; ++n) sb.addProduct(pageProduct(n));
    CatalogAPI api = client();
    sb.answerNext(1, 200,
                  R"({"numberOfResults": 45, "items": [{"asin": "B0PAGE0001"}], "pagination": {"nextToken": "page-2"}})",
                  "/catalog");
    sb.failNext(1, 404, "/catalog");
    const auto broken = api.searchCatalogItemsUsingKeyword_allPages({"pagewalk"});
    ASSERT_TRUE(broken);
    // The 404 of the second page comes through as the same stop result that a single search gives,
    // and it is not retried.
    EXPECT_EQ(broken->errorText(), "STOP");
    EXPECT_FALSE(broken->items);
    EXPECT_EQ(sb.requestCount("/catalog"), 2);

    // A marketplace that never stops handing out new tokens.
    int asked = 0;
    // readAllPages takes the function that fetches a page, so the page limit can be tested without
    // the sandbox. The function ignores the token it is given.
    const auto endless = CatalogAPI::readAllPages([&](const QString&) {
        searchCatalogItemsResults result;
        result.items = QList<QJsonObject>{QJsonObject{{"asin", "B0ENDLESS1"}}};
        result.pagination = Pagination{};
        // The tokens run "1", "2", "3" and so on. None comes back, so the check for repeated
        // tokens cannot end the walk and only kMaxPages can.
        result.pagination->nextToken = QString::number(++asked);
        return std::optional(result);
    });
    EXPECT_EQ(asked, CatalogAPI::kMaxPages);
    ASSERT_TRUE(endless);
    // Reaching the limit is not an error that throws the pages away. With one item to a page, the
    // item count equals the number of pages read.
    EXPECT_EQ(endless->items->size(), CatalogAPI::kMaxPages);

    // Nothing at all from a page: a reply that could not be read.
    const auto nothing =
        CatalogAPI::readAllPages([](const QString&) { return std::optional<searchCatalogItemsResults>(); });
    // The walk answers with a result that carries an error, not with an empty optional, even when
    // the page function gave nothing.
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->errorText(), SPAPIClient::unreadableReplyText());
    EXPECT_FALSE(nothing->items);
}

// Values are encoded one by one and then joined with plain commas, so a comma inside a value
// becomes %2C and cannot be taken for a separator.
TEST_F(CatalogClient, TheQueryEncodingRule) {
    struct Case {
        QStringList values;
        QString pageToken;
        QString query;  // after marketplaceIds
    };
    const QString tail = "&includedData=" + kAllData + "&pageSize=20";
    // A percent sign followed by two hex digits counts as already encoded and stays, as in a%20b,
    // while the lone one in 100% becomes %25. The é turns into its two UTF-8 bytes, C3 and A9. The
    // same rule holds for the page token, whose + must become %2B because many servers read a
    // plain + as a space.
    const Case cases[] = {
        {{"a b", "c,d"}, {}, "keywords=a%20b,c%2Cd" + tail},
        {{"100%"}, {}, "keywords=100%25" + tail},
        {{"a%20b"}, {}, "keywords=a%20b" + tail},  // already encoded: not encoded twice
        {{"caf\u00e9"}, {}, "keywords=caf%C3%A9" + tail},
        {{}, {}, "keywords=" + tail},
        {{"x"}, "ab/c+d=", "keywords=x" + tail + "&pageToken=ab%2Fc%2Bd%3D"},
        {{"x"}, "ab%2Fc", "keywords=x" + tail + "&pageToken=ab%2Fc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CatalogAPI::keywordSearchPath(kUS, c.values, c.pageToken),
                  "catalog/2022-04-01/items?marketplaceIds=ATVPDKIKX0DER&" + c.query)
            << c.values.join('|').toStdString();
    }
    // The & inside B0&x has to become %26, or it would end the identifiers parameter early. The
    // type goes out as given, in lower case here.
    EXPECT_EQ(CatalogAPI::identifierSearchPath(kUS, {"978 0", "B0&x"}, "ean", {}),
              "catalog/2022-04-01/items?marketplaceIds=ATVPDKIKX0DER&identifiers=978%200,B0%26x&includedData=" +
                  kAllData + "&identifiersType=ean&pageSize=20");
    // With its slashes encoded, the identifier stays a single path segment and cannot lead to
    // another resource. The dots need no encoding.
    EXPECT_EQ(CatalogAPI::itemPath(kUS, "B0/../x"),
              "catalog/2022-04-01/items/B0%2F..%2Fx?marketplaceIds=ATVPDKIKX0DER&includedData=" + kAllData);

    // Over the wire: a keyword with a space and one with a comma stay two keywords.
    CatalogAPI api = client();
    const auto result = api.searchCatalogItemsUsingKeyword_pageToken({"Ines Calloway", "novel"}, {});
    EXPECT_EQ(sb.lastRequest("/catalog")->rawQuery,
              "marketplaceIds=ATVPDKIKX0DER&keywords=Ines%20Calloway,novel" + tail);
    EXPECT_EQ(asinsOf(result), QStringList{"1843560291"});
}

TEST_F(CatalogClient, TheConnectionTest) {
    CatalogAPI api = client();
    // The answer is an optional error, so an empty one means that the connection works.
    EXPECT_FALSE(api.testConnection());  // 200: no item, no error
    const auto sent = sb.lastRequest("/catalog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, "/catalog/2022-04-01/items/006017336X");
    // Only the marketplace is sent, without includedData, as the test needs the status and not the
    // item's details.
    EXPECT_EQ(sent->rawQuery, "marketplaceIds=ATVPDKIKX0DER");

    sb.failNext(1, 503, "/catalog");
    const auto failed = api.testConnection();
    ASSERT_TRUE(failed);
    // The error is the standard text of the status, as in get item, and not the message from the
    // reply body.
    EXPECT_EQ(failed->error, "Service Unavailable");
    clock->advance(std::chrono::seconds(1));  // as far apart as the catalog's rate asks
    sb.throttleNext(1, "/catalog");
    EXPECT_EQ(api.testConnection()->error, "Too Many Requests");
    // One attempt each, and no usage rows.
    EXPECT_EQ(sb.requestCount("/catalog"), 3);
    EXPECT_TRUE(usageRows(fx.mainContext()).isEmpty());
    EXPECT_TRUE(clock->sleeps().empty());
}

// The order matters: the marketplace is selected and the account saved before
// InitUsingDefaultAccount, which takes no arguments and has to find both in what was stored.
TEST_F(CatalogClient, TheClientOfTheSelectedMarketplace) {
    fx.selectMarketplace("AMAZON.COM", sb.sellerId());
    CredentialRef account = connectedCredential(sb);
    ASSERT_TRUE(SPAPIUpgrade::Save(account));
    CatalogAPI api = CatalogAPI::InitUsingDefaultAccount();
    ASSERT_TRUE(api.credential);
    EXPECT_EQ(api.credential->marketplaceid, kUS);
    EXPECT_EQ(asinsOf(api.searchCatalogItemsUsingKeyword_pageToken({"blocks"}, {})), QStringList{"B0SBX00002"});
}

}  // namespace
