// The product lookups of a batch over the sandbox: SKUs 20 a search with
// pauses, duplicates asked once, nothing stored erased; the catalog by ASIN.
#include "PackingTestSupport.h"

#include "boxpacking/KeepaProductLookup.h"
#include "boxpacking/PackingLookups.h"
#include "platform/Http.h"
#include "support/LaterPageFaults.h"
#include "support/ReplyMutations.h"
#include "support/StoreWritesRefused.h"

using namespace packingtest;

namespace {

// Plays the part of the window that PackingLookups reports to, recording what it is told so that a
// test can check it afterwards.
class LookupHost : public PackingLookupsHost {
public:
    QStringList statuses;
    int busyOff = 0;
    void setProcessStatus(const QString& text) override { statuses << text; }
    // Counts only the calls that end the busy state. A count of 1 therefore means it was ended
    // once, neither left on nor ended twice.
    void controlStatus(bool busy) override { busyOff += busy ? 0 : 1; }
    // The requested duration is ignored: pending events are handled once and control returns at
    // once, so a lookup's pauses cost the test no time.
    void runLoopSlice(int) override { QCoreApplication::processEvents(); }
};

class PackingLookupsTest : public PackingTest {
protected:
    // Rebuilds the SKU list of each listing search from the requests the sandbox received, in
    // their order. A request without identifiers would show up as a list holding one empty string,
    // not as an empty list.
    QList<QStringList> listingSearches() const {
        QList<QStringList> lists;
        for (const SandboxRequest& r : sb.requests(QStringLiteral("/listings/2021-08-01/items"))) {
            lists << r.queryValue(QStringLiteral("identifiers")).value_or(QString()).split(QLatin1Char(','));
        }
        return lists;
    }
    // A batch of two pack groups, each with one line of the book, stored
    // without the book's details.
    QList<ShipmentRowDataPtr> twoGroupsOfTheBook() {
        auto* batch = ctx()->insertNewObject<Batch>();
        batch->setBatchid(kBatch);
        addGroup(kNorth, QStringLiteral("P-North"), 1);
        addGroup(kSouth, QStringLiteral("P-South"), 2);
        save();
        QList<ShipmentRowDataPtr> groups;
        for (const QString& id : {kNorth, kSouth}) {
            // Each line exists twice, as a stored detail and as an item of the in-memory row, tied
            // by the group id and SKU. Name and URL are left unset in the row and the URL in the
            // store, so a test can tell whether a lookup filled both sides.
            auto detail = ctx()->insertNewObject<PackingGroupDetails>();
            detail->setPackinggroupid(id);
            detail->setMsku(statest::kBook);
            detail->setAsin(QStringLiteral("0306406152"));
            auto row = std::make_shared<ShipmentRowData>();
            row->ShipmentID = id;
            auto item = std::make_shared<ShipmentItem>();
            item->ShipmentId = id;
            item->SKU = statest::kBook;
            item->ASIN = QStringLiteral("0306406152");
            row->Items << item;
            groups << row;
        }
        save();
        return groups;
    }
    LookupHost lookupHost;
};

}  // namespace

// There are 46 lines but 45 different SKUs: 44 numbered ones and the book, with LOOK-01 repeated.
// That makes searches of 20, 20 and 5, with a pause between each two, so two pauses for three
// searches.
TEST_F(PackingLookupsTest, SkusTwentyASearchOnceEachAndNothingErased) {
    auto* batch = ctx()->insertNewObject<Batch>();
    batch->setBatchid(kBatch);
    for (int i = 1; i <= 44; ++i) {
        // The numbers are padded with zeros, so i = 7 gives LOOK-07 and B0LOOK0007. The picture
        // name below is not padded and becomes keep-7.
        BatchDetails* line = addLine(QStringLiteral("LOOK-%1").arg(i, 2, 10, QLatin1Char('0')), QString(),
                                     QStringLiteral("B0LOOK%1").arg(i, 4, 10, QLatin1Char('0')), 0.75);
        line->setUrl(QStringLiteral("https://img.example/keep-%1.jpg").arg(i));
    }
    // The book starts without identifiers, so those checked later can only come from the lookup.
    addLine(statest::kBook, QString(), QString(), 0);
    // The same SKU on a second line is asked once.
    BatchDetails* again = addLine(QStringLiteral("LOOK-01"), QString(), QString(), 0);
    // A different id makes this a separate line that shares its SKU with the first.
    again->setId(QStringLiteral("second-line"));
    save();
    const QList<ShipmentRowDataPtr> none;
    PackingLookups(lookupHost, kBatch, none).LookupProductDetails_listing();
    const QList<QStringList> searches = listingSearches();
    // An assertion, because the at() calls below need all three lists to exist.
    ASSERT_EQ(searches.size(), 3);
    EXPECT_EQ(searches.at(0).size(), 20);
    EXPECT_EQ(searches.at(1).size(), 20);
    EXPECT_EQ(searches.at(2).size(), 5);
    EXPECT_EQ(sleepsOf(200), 2);
    EXPECT_EQ(lookupHost.statuses.value(0), QStringLiteral("Get product information..."));
    EXPECT_EQ(lookupHost.busyOff, 1);
    // Found: the sandbox listing's identifiers.
    EXPECT_EQ(lineOf(kBatch, statest::kBook)->fnsku(), kBirds);
    EXPECT_EQ(lineOf(kBatch, statest::kBook)->asin(), QStringLiteral("0306406152"));
    // Not found: what was stored stays.
    BatchDetails* kept = lineOf(kBatch, QStringLiteral("LOOK-07"));
    EXPECT_EQ(kept->url(), QStringLiteral("https://img.example/keep-7.jpg"));
    EXPECT_EQ(kept->asin(), QStringLiteral("B0LOOK0007"));
    EXPECT_DOUBLE_EQ(kept->weight().toDouble(), 0.75);
    // No pending changes may be left in the context once the lookup returns.
    EXPECT_FALSE(ctx()->hasChanges());
}

TEST_F(PackingLookupsTest, CatalogFillsLinesOfEveryPackGroupWithTheAsin) {
    const QList<ShipmentRowDataPtr> groups = twoGroupsOfTheBook();
    PackingLookups(lookupHost, kBatch, groups).LookupProductDetails_catalog();
    const auto searches = sb.requests(QStringLiteral("/catalog/2022-04-01/items"));
    ASSERT_EQ(searches.size(), 1u);
    // Duplicates are kept: both pack groups' ASINs are sent.
    EXPECT_EQ(searches.front().queryValue(QStringLiteral("identifiers")).value_or(QString()),
              QStringLiteral("0306406152,0306406152"));
    // One product has to reach both groups, in the row and in the store. A lookup that stopped at
    // the first line with a matching ASIN would leave the second group empty.
    for (const ShipmentRowDataPtr& row : groups) {
        EXPECT_FALSE(row->Items.first()->Name.isEmpty());
        EXPECT_FALSE(row->Items.first()->URL.isEmpty());
        EXPECT_FALSE(itemsOf(row->ShipmentID).first()->url().isEmpty());
    }
    EXPECT_EQ(alerts.count(), 0u);

    // Details SQLite refuses to store: the opening of packing says so.
    for (const ShipmentRowDataPtr& row : groups) {
        // The URL is emptied on both sides and saved while writes still work, so the second lookup
        // has something to store when the table refuses it.
        row->Items.first()->URL.clear();
        itemsOf(row->ShipmentID).first()->setUrl(QString());
    }
    save();
    {
        const StoreWritesRefused refused(QStringLiteral("PackingGroupDetails"));
        PackingLookups(lookupHost, kBatch, groups).LookupProductDetails_catalog();
    }
    // Two details could not be stored, yet one alert is expected, not one for each group.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
}

// A catalog search whose later page fails completes no line: nothing of the
// pages before it is shown or stored, and the failure is shown once.
class PackingCatalogLaterPage : public PackingLookupsTest, public ::testing::WithParamInterface<LaterPageFault> {};

TEST_P(PackingCatalogLaterPage, CompletesNoLine) {
    const QList<ShipmentRowDataPtr> groups = twoGroupsOfTheBook();
    const QString catalog = QStringLiteral("/catalog/2022-04-01/items");
    // The first reply is changed to announce another page. Without that the lookup would have no
    // reason to ask again, and the fault armed next would not be met on a later page.
    sb.reshapeNext(1, catalog, announceNextPage(QStringLiteral("pagination.nextToken")));
    GetParam().arm(sb, catalog, R"({"numberOfResults":1})");
    PackingLookups(lookupHost, kBatch, groups).LookupProductDetails_catalog();
    sb.clearFaults();
    // A second request proves that the later page was asked for, so the empty lines below are not
    // the result of a lookup that ended early. It is a lower bound because the count may differ
    // between faults.
    EXPECT_GE(sb.requestCount(catalog), 2);
    EXPECT_EQ(alerts.count(), 1u);
    for (const ShipmentRowDataPtr& row : groups) {
        EXPECT_TRUE(row->Items.first()->Name.isEmpty());
        EXPECT_TRUE(row->Items.first()->URL.isEmpty());
        EXPECT_TRUE(itemsOf(row->ShipmentID).first()->url().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, PackingCatalogLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

TEST_F(PackingLookupsTest, KeepaGivesTheFirstProductsAsinNothingForAnUnknownCodeOrItsFailure) {
    using Result = KeepaProductLookup::Result;
    // Both fields are compared because together they tell three outcomes apart: an ASIN without a
    // failure, neither one for an unknown code, and a failure text without an ASIN.
    auto same = [](const Result& got, const Result& expected) {
        EXPECT_EQ(got.asin, expected.asin);
        EXPECT_EQ(got.failure, expected.failure);
    };
    same(KeepaProductLookup::asinForCode(QStringLiteral("885909950805")), Result{QStringLiteral("B0SBX00001"), {}});
    same(KeepaProductLookup::asinForCode(QStringLiteral("000000000000")), Result{});
    const QString unreadable = QStringLiteral("Keepa sent a reply that could not be read");
    struct Case {
        const char* body;
        int status;
        Result result;
    };
    // With two products the first one's ASIN wins, and line breaks or spaces in the JSON make no
    // difference. An empty product list or the four-character ASIN gives an empty result without a
    // failure, while a missing or wrongly typed part is a failure. For an error status the reply's
    // own message is added when there is one; an empty body leaves just the status.
    const std::vector<Case> cases = {
        {"{\"products\":[{\"asin\":\"B0SBX00001\"},{\"asin\":\"B0OTHER002\"}]}", 200, {QStringLiteral("B0SBX00001"), {}}},
        {"{\n  \"products\" : [ {\n    \"asin\" : \"B0SBX00001\"\n  } ]\n}", 200, {QStringLiteral("B0SBX00001"), {}}},
        {"{\"products\":[]}", 200, {}},
        {"{\"products\":[{\"asin\":\"B0SB\"}]}", 200, {}},
        // A reply without the part its model requires is no "not found".
        {"{\"products\":null}", 200, {std::nullopt, unreadable}},
        {"{}", 200, {std::nullopt, unreadable}},
        {"{\"products\":{}}", 200, {std::nullopt, unreadable}},
        {"{\"products\":[{\"title\":\"Lamp\"}]}", 200, {std::nullopt, unreadable}},
        {"{\"products\":[{\"asin\":7}]}", 200, {std::nullopt, unreadable}},
        {"not json \"asin\":", 200, {std::nullopt, unreadable}},
        {"", 200, {std::nullopt, unreadable}},
        {"{\"error\":{\"type\":\"notEnoughToken\",\"message\":\"Out of tokens\"}}", 429,
         {std::nullopt, QStringLiteral("Keepa answered with status 429: Out of tokens")}},
        {"", 503, {std::nullopt, QStringLiteral("Keepa answered with status 503")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The reply is built by hand and given straight to readReply, so each case controls the
        // exact status and bytes without a request.
        HttpResponse reply;
        reply.status = c.status;
        reply.body = QByteArray(c.body);
        same(KeepaProductLookup::readReply(reply), c.result);
    }
    // Every part the model requires, missing, null or of another type, over real HTTP.
    const QString path = QStringLiteral("/keepa/product");
    // The count has to be above zero, since a run that found nothing to mutate would otherwise
    // pass without testing anything.
    EXPECT_GT(expectEveryMutationUnreadable(
                  sb, QStringLiteral("getKeepaProduct"), path,
                  [] { return KeepaProductLookup::asinForCode(QStringLiteral("885909950805")).failure; }, unreadable),
              0);
    // A dropped connection is a failure too.
    sb.dropConnectionNext(1, path);
    // Only the start of the text is compared, as the rest describes the connection error and can
    // vary.
    EXPECT_TRUE(KeepaProductLookup::asinForCode(QStringLiteral("885909950805"))
                    .failure.startsWith(QStringLiteral("Keepa cannot be reached: ")));
    // Without an access key there is no call to make.
    const int asked = int(sb.requests(path).size());
    // Removed only now, because the lookups above need the key. The result is the same as for an
    // unknown code, so the unchanged request count is what shows that no call was made.
    Settings::shared().setValue(QStringLiteral("KeepaAccessKey"), QString());
    same(KeepaProductLookup::asinForCode(QStringLiteral("885909950805")), Result{});
    EXPECT_EQ(int(sb.requests(path).size()), asked);
    // The address carries the key: it never reaches the log.
    for (const QString& line : Log::captured()) EXPECT_FALSE(line.contains(sb.keepaAccessKey()));
}
