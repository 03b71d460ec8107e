// The offer lists and offer totals of the detailed listing.
#include "catalog/ProcessOffers.h"

#include "OfferFixtures.h"
#include "platform/Http.h"
#include "sandbox/Sandbox.h"
#include "spapi/SPAPIUtils.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Checks how offers replies become the price lists and offer totals of the detailed listing. Each
// reply is read into a result, whose offers and lowest prices are appended to separate lists for
// new and used, FBA and merchant, with repeats left out; the buy box prices have two lists of
// their own. makeOfferLists runs the whole path and returns the lists sorted by price, while the
// totals come from the counts in a reply's summary and not from the lists. The helper here takes
// the payload without a check, so a body given to it must contain one.
GetOffersResult result(const QByteArray& body) { return *PriceAPI::readItemOffersReply(body).payload; }

// The functions under test append to these lists and do not clear them, so entries of an earlier
// call are still there after the next one.
struct Lists {
    std::vector<OVMyPrice> newFBA, usedFBA, usedMF, newMF, usedBB, newBB;
};

// Leaves out the short form, and keeps the order of the list, so a comparison also checks the
// order in which entries were added.
std::vector<std::pair<QString, float>> entries(const std::vector<OVMyPrice>& list) {
    std::vector<std::pair<QString, float>> out;
    for (const OVMyPrice& e : list) out.emplace_back(e.condition, e.price);
    return out;
}

using Entries = std::vector<std::pair<QString, float>>;

}  // namespace

TEST(OfferLists, OffersThenLowestPricesWithoutDuplicates) {
    // Two FBA offers "good" at 12.00 and a lowest-price entry "used"/"Amazon" at 12.00.
    const GetOffersResult used = result(replyBody("B000PRICED", "Used",
                                                  {offer("good", true, 12.00, 0.0), offer("good", true, 12.00)},
                                                  {lowest("used", "Amazon", 12.00)}));
    Lists l;
    ProcessOffers::processOffer_usedfbaprices_usedprices_newprices_data(l.newFBA, l.usedFBA, l.usedMF, l.newMF, &used);
    // An entry is a repeat only if price and condition both match. The two "good" offers become
    // one, as a missing shipping price adds nothing to 12.00, while "used" at the same price is a
    // different condition and stays.
    EXPECT_EQ(entries(l.usedFBA), (Entries{{"Used good", 12.00f}, {"used", 12.00f}}));
    EXPECT_EQ(l.usedFBA[0].display_condition, "G");
    EXPECT_TRUE(l.newFBA.empty() && l.usedMF.empty() && l.newMF.empty());

    // The item condition decides new or used, not the sub-condition.
    const GetOffersResult fresh = result(replyBody(
        "B000PRICED", "New", {offer("new", false, 9.00), offer("new", true, 11.00), offer("mint", true, 10.50)},
        {lowest("new", "Merchant", 8.50), lowest("new", "Amazon", 10.50), lowest("used", "Merchant", 4.0),
         lowest("New", "Other", 7.0)}));
    // Lowest-price entries go by their own condition, so the "used" one in this New reply lands in
    // the used list. "Merchant" leads to the merchant list, and the channel "Other" ends up with
    // the FBA prices. "New mint" and "new" at 10.50 both stay because their conditions differ.
    ProcessOffers::processOffer_usedfbaprices_usedprices_newprices_data(l.newFBA, l.usedFBA, l.usedMF, l.newMF, &fresh);
    EXPECT_EQ(entries(l.newMF), (Entries{{"New", 9.00f}, {"new", 8.50f}}));
    EXPECT_EQ(l.newMF[0].display_condition, "N");
    EXPECT_EQ(entries(l.newFBA), (Entries{{"New", 11.00f}, {"New mint", 10.50f}, {"new", 10.50f}, {"New", 7.0f}}));
    EXPECT_EQ(entries(l.usedMF), (Entries{{"used", 4.0f}}));

    // Nothing to add from a missing result.
    ProcessOffers::processOffer_usedfbaprices_usedprices_newprices_data(l.newFBA, l.usedFBA, l.usedMF, l.newMF, nullptr);
    // Still the four entries of the call before: a null result neither adds nor clears.
    EXPECT_EQ(l.newFBA.size(), 4u);
}

TEST(OfferLists, ConditionTextsAndShortForms) {
    struct Case {
        const char* itemCondition;
        const char* subCondition;  // nullptr: the offer has none
        const char* text;
        const char* shortForm;
    };
    // The text is the item condition followed by the sub-condition, except that "new" is not
    // repeated after "New". Only known texts get a short form: "VeryGood" becomes "VG", but
    // "very_good" with the underscore stays as it is, and so does "good" behind "Collectible".
    const Case cases[] = {
        {"New", "new", "New", "N"},
        {"Used", "very_good", "Used very_good", "Used very_good"},
        {"Used", "good", "Used good", "G"},
        {"Used", nullptr, "Used", "Used"},
        {"Used", "acceptable", "Used acceptable", "A"},
        {"Used", "Mint", "Used Mint", "LN"},
        {"Used", "VeryGood", "Used VeryGood", "VG"},
        {"Collectible", "good", "Collectible good", "Collectible good"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OfferDetail o;
        if (c.subCondition) o.SubCondition = QString::fromLatin1(c.subCondition);
        // The listing price is optional and must exist before its amount is set. Nothing marks the
        // offer as fulfilled by Amazon, so it goes to one of the merchant lists.
        o.ListingPrice = MoneyType{};
        o.ListingPrice->Amount = 5;
        std::vector<OVMyPrice> uF, nF, uM, nM;
        // This function takes used before new in both pairs of lists, unlike the one for a whole
        // result, which starts with the new FBA list. All four have the same type, so the compiler
        // would not notice a swap.
        ProcessOffers::processOneOffer_offer_usedfbaprices_newfbaprices_usedprices_newprices(c.itemCondition, o, uF, nF,
                                                                                            uM, nM);
        // Only "new", in whatever case, leads to the new list; "Collectible" goes to the used one.
        const std::vector<OVMyPrice>& target = QString(c.itemCondition).compare("new", Qt::CaseInsensitive) == 0 ? nM : uM;
        ASSERT_EQ(target.size(), 1u);
        EXPECT_EQ(target[0].condition, QString::fromLatin1(c.text));
        EXPECT_EQ(target[0].display_condition, QString::fromLatin1(c.shortForm));
    }
    // Case does not matter, and a leading "new" or "used" is accepted but not required. A text
    // without a short form comes back unchanged, the empty one included.
    for (const auto& [text, shortForm] : std::vector<std::pair<const char*, const char*>>{
             {"NEW NEW", "N"}, {"like_new", "LN"}, {"new likenew", "LN"}, {"very good", "VG"}, {"USED GOOD", "G"},
             {"Acceptable", "A"}, {"Refurbished", "Refurbished"}, {"", ""}}) {
        EXPECT_EQ(ProcessOffers::convertCondition(text), QString::fromLatin1(shortForm)) << text;
    }
}

TEST(OfferLists, PricesWithinATenthOfACentAreOneEntry) {
    std::vector<OVMyPrice> list;
    OVMyPrice a;
    a.condition = "Used good";
    a.price = 12.0004f;
    list.push_back(a);
    // 12.0004 and 12.0009 are 0.0005 apart and count as the same price; 12.0020 is 0.0016 away and
    // does not. The condition is compared without regard to case.
    EXPECT_TRUE(ProcessOffers::isPriceExist_price_condition(list, 12.0009f, "used GOOD"));
    EXPECT_FALSE(ProcessOffers::isPriceExist_price_condition(list, 12.0020f, "Used good"));
    EXPECT_FALSE(ProcessOffers::isPriceExist_price_condition(list, 12.0004f, "Used acceptable"));
    OVMyPrice noCondition;
    noCondition.price = 3;
    list.push_back(noCondition);
    // An entry that has no condition matches on its price alone, whatever condition is asked for.
    EXPECT_TRUE(ProcessOffers::isPriceExist_price_condition(list, 3, "anything"));
}

TEST(OfferLists, BuyBoxPricesMatchByPriceAlone) {
    const GetOffersResult fresh = result(replyBody("B1", "New", {}, {},
                                                   {buyBox("new", 15.00), buyBox("New", 15.00), buyBox("used", 15.00),
                                                    buyBox("Collectible", 9.0), buyBox("new", 14.0)}));
    Lists l;
    // The used list comes first in this call. "Collectible" is put with the used prices, and 15.00
    // appears in both lists because repeats are looked for within one list only.
    ProcessOffers::processBuyBox_newprices_data(l.usedBB, l.newBB, &fresh);
    std::vector<float> newPrices, usedPrices;
    for (const OVMyPrice& e : l.newBB) newPrices.push_back(e.price);
    for (const OVMyPrice& e : l.usedBB) usedPrices.push_back(e.price);
    // The second "new" at 15.00 is dropped although it is spelled "New". The prices stand in the
    // order of the reply, as nothing is sorted at this step.
    EXPECT_EQ(newPrices, (std::vector<float>{15.0f, 14.0f}));
    EXPECT_EQ(usedPrices, (std::vector<float>{15.0f, 9.0f}));
    EXPECT_TRUE(l.newBB[0].condition.isEmpty());
    ProcessOffers::processBuyBox_newprices_data(l.usedBB, l.newBB, nullptr);
    EXPECT_EQ(l.newBB.size(), 2u);
}

TEST(OfferLists, SortAndReset) {
    std::vector<OVMyPrice> list(3);
    list[0].price = 9.99f;
    list[1].price = 5.00f;
    list[2].price = 7.50f;
    const std::vector<OVMyPrice> sorted = ProcessOffers::sort(list);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_FLOAT_EQ(sorted[0].price, 5.00f);
    EXPECT_FLOAT_EQ(sorted[1].price, 7.50f);
    EXPECT_FLOAT_EQ(sorted[2].price, 9.99f);
    EXPECT_FLOAT_EQ(list[0].price, 9.99f);  // a new list

    OVMyPrice summary;
    summary.asin = "B1";
    summary.condition = "New";
    summary.display_condition = "N";
    summary.price = 10;
    summary.sortedNewPrices = sorted;
    summary.sortedAllFBAPrices = sorted;
    summary.sortedUsedPrices_BB = sorted;
    // Clears the condition texts and the sorted lists but leaves the ASIN and the price, so the
    // object still belongs to the same product afterwards.
    summary.resetMe();
    // isNull asks for more than isEmpty: a QString set to "" would be empty but not null.
    EXPECT_TRUE(summary.condition.isNull());
    EXPECT_TRUE(summary.display_condition.isNull());
    EXPECT_TRUE(summary.sortedNewPrices.empty());
    EXPECT_TRUE(summary.sortedAllFBAPrices.empty());
    EXPECT_TRUE(summary.sortedUsedPrices_BB.empty());
    EXPECT_EQ(summary.asin, "B1");
    EXPECT_FLOAT_EQ(summary.price, 10);
}

TEST(OfferLists, TotalsComeFromOneSummaryOnly) {
    // Puts a JSON array of counts into the smallest reply that the totals can be read from.
    auto withCounts = [](const char* counts) {
        return result(QByteArray(R"({"payload": {"ASIN": "B1", "Summary": {"NumberOfOffers": )") + counts + "}}}");
    };
    const GetOffersResult fresh = withCounts(R"([{"condition": "new", "fulfillmentChannel": "Amazon", "OfferCount": 3},
        {"condition": "new", "fulfillmentChannel": "Merchant", "OfferCount": 2},
        {"condition": "used", "fulfillmentChannel": "Merchant", "OfferCount": 4}])");
    // The FBA total takes new offers only. Used offers of either channel go to the used total,
    // together with "collectible", so this summary gives 5 FBA, no new merchant offers and 6 + 1 =
    // 7 used.
    const GetOffersResult used = withCounts(R"([{"condition": "Used", "fulfillmentChannel": "Amazon", "OfferCount": 6},
        {"condition": "collectible", "fulfillmentChannel": "Merchant", "OfferCount": 1},
        {"condition": "NEW", "fulfillmentChannel": "AMAZON", "OfferCount": 5}])");
    const GetOffersResult noSummary = result(R"({"payload": {"ASIN": "B1"}})");

    struct Case {
        const char* name;
        const GetOffersResult* n;
        const GetOffersResult* u;
        qint32 fba, fresh, usedCount;
    };
    // The New result wins as soon as it has a summary, and the two are not added up: the first
    // case has 3 FBA offers, not 3 + 5 = 8. The Used result is the substitute when the New one or
    // its summary is missing.
    const Case cases[] = {
        {"the New summary, the Used one ignored", &fresh, &used, 3, 2, 4},
        {"no New result", nullptr, &used, 5, 0, 7},
        {"a New result without summary", &noSummary, &used, 5, 0, 7},
        {"neither", nullptr, &noSummary, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OVMyPrice totals = ProcessOffers::countOffers_usedOffers(c.n, c.u);
        EXPECT_EQ(totals.totalFBA, c.fba);
        EXPECT_EQ(totals.totalNew, c.fresh);
        EXPECT_EQ(totals.totalUsed, c.usedCount);
    }
}

// Counts the marketplace cannot mean are held within 0 and 2^31 - 1, and the
// totals are summed without overflowing.
TEST(OfferLists, OfferCountsOutOfRangeAreClampedAndTotalsNeverOverflow) {
    // Numbers above 2147483647 are read as that value and negative ones as 0. A fraction is cut
    // off, so 7.9 becomes 7, and a number written as text counts as 0.
    const GetOffersResult r = result(R"({"payload": {"ASIN": "B1", "Summary": {"TotalOfferCount": 1e30,
        "NumberOfOffers": [
        {"condition": "used", "fulfillmentChannel": "Merchant", "OfferCount": 2147483647},
        {"condition": "used", "fulfillmentChannel": "Amazon", "OfferCount": 2147483647},
        {"condition": "new", "fulfillmentChannel": "Amazon", "OfferCount": 9223372036854775807},
        {"condition": "new", "fulfillmentChannel": "Amazon", "OfferCount": 1e300},
        {"condition": "new", "fulfillmentChannel": "Merchant", "OfferCount": -40},
        {"condition": "new", "fulfillmentChannel": "Merchant", "OfferCount": -1e300},
        {"condition": "new", "fulfillmentChannel": "Merchant", "OfferCount": 7.9},
        {"condition": "new", "fulfillmentChannel": "Merchant", "OfferCount": "12"}]}}})");
    ASSERT_TRUE(r.Summary);
    EXPECT_EQ(r.Summary->TotalOfferCount, 2147483647);
    ASSERT_TRUE(r.Summary->NumberOfOffers);
    std::vector<qint64> counts;
    for (const OfferCountType& c : *r.Summary->NumberOfOffers) counts.push_back(c.OfferCount);
    EXPECT_EQ(counts, (std::vector<qint64>{2147483647, 2147483647, 2147483647, 2147483647, 0, 0, 7, 0}));

    // Both used counts are already at the limit, and their sum of 4294967294 does not fit a
    // qint32, so the total is held at 2147483647. The new merchant counts add up to 0 + 0 + 7 + 0
    // = 7.
    const OVMyPrice totals = ProcessOffers::countOffers_usedOffers(&r, nullptr);
    EXPECT_EQ(totals.totalUsed, 2147483647);
    EXPECT_EQ(totals.totalFBA, 2147483647);
    EXPECT_EQ(totals.totalNew, 7);

    const GetOffersResult negative = result(R"({"payload": {"Summary": {"TotalOfferCount": -3}}})");
    ASSERT_TRUE(negative.Summary);
    EXPECT_EQ(negative.Summary->TotalOfferCount, 0);
}

namespace {

using Listed = std::vector<std::tuple<QString, QString, float>>;  // condition, short form, price

// Unlike entries() this includes the short form, so one comparison covers all that is set for an
// entry from condition and price.
Listed listed(const std::vector<OVMyPrice>& list) {
    Listed out;
    for (const OVMyPrice& e : list) out.emplace_back(e.condition, e.display_condition, e.price);
    return out;
}

// For lists where the price and its place are the point, such as the buy box lists, whose entries
// have no condition.
std::vector<float> prices(const std::vector<OVMyPrice>& list) {
    std::vector<float> out;
    for (const OVMyPrice& e : list) out.push_back(e.price);
    return out;
}

}  // namespace

TEST(OfferLists, TheDetailedListingsSummaryOfTwoReplies) {
    const GetOffersResult fresh = result(newReply());
    const GetOffersResult used = result(usedReply());
    // The last three numbers are the product's own price, minimum and maximum; they are copied
    // into the summary and have no effect on the lists.
    const OVMyPrice s = ProcessOffers::makeOfferLists("B000PRICED", &fresh, &used, 19.99f, 17.5f, 25.0f);
    EXPECT_EQ(s.asin, "B000PRICED");
    EXPECT_FLOAT_EQ(s.price, 19.99f);
    EXPECT_FLOAT_EQ(s.minprice, 17.5f);
    EXPECT_FLOAT_EQ(s.maxprice, 25.0f);
    EXPECT_TRUE(s.condition.isEmpty());

    // Used offers first, then the New ones; each list by ascending price.
    EXPECT_EQ(listed(s.sortedUsedFBAPrices), (Listed{{"Used good", "G", 12.00f}}));
    EXPECT_EQ(listed(s.sortedNewFBAPrices), (Listed{{"new", "N", 19.50f}, {"New", "N", 20.00f}}));
    // The used and the new FBA prices are merged and sorted as one list: 12.00 from the used
    // offers, then 19.50 and 20.00.
    EXPECT_EQ(prices(s.sortedAllFBAPrices), (std::vector<float>{12.00f, 19.50f, 20.00f}));
    // Offer prices include shipping: 8.00 + 3.99 = 11.99. Sorting moves the lowest-price entry of
    // 9.50 in front of it, although offers are added first.
    EXPECT_EQ(listed(s.sortedUsedPrices), (Listed{{"used", "used", 9.50f}, {"Used acceptable", "A", 11.99f}}));
    // The lowest-price entry at 18.99 repeats the New offer of 18.99.
    EXPECT_EQ(listed(s.sortedNewPrices), (Listed{{"New", "N", 18.99f}, {"New", "N", 22.00f}}));
    EXPECT_EQ(prices(s.sortedNewPrices_BB), std::vector<float>{19.75f});
    EXPECT_EQ(prices(s.sortedUsedPrices_BB), std::vector<float>{12.50f});

    // Either reply may be missing.
    const OVMyPrice onlyUsed = ProcessOffers::makeOfferLists("B000PRICED", nullptr, &used, 0, 0, 0);
    EXPECT_TRUE(onlyUsed.sortedNewPrices.empty() && onlyUsed.sortedNewPrices_BB.empty());
    EXPECT_EQ(prices(onlyUsed.sortedAllFBAPrices), std::vector<float>{12.00f});
    const OVMyPrice none = ProcessOffers::makeOfferLists("B1", nullptr, nullptr, 0, 0, 0);
    EXPECT_TRUE(none.sortedAllFBAPrices.empty() && none.sortedUsedPrices_BB.empty());
}

// The sandbox's offers of its fixture book, read as the offers client reads them.
TEST(OfferLists, ListsAndTotalsOfTheSandboxsFixtureReplies) {
    Sandbox sb;
    // The endpoint and the token below come from the running sandbox, so the test stops here if it
    // does not start.
    ASSERT_TRUE(sb.start());
    auto fetch = [&](const char* condition) {
        HttpRequest r;
        r.url = QUrl(sb.spApiEndpoint() + PriceAPI::itemOffersPath("0306406152") + "?" +
                     PriceAPI::itemOffersQuery("ATVPDKIKX0DER", condition));
        r.headers = {{"x-amz-access-token", sb.issueAccessToken().toUtf8()},
                     {"x-amz-date", SPAPIUtils::amzDate(QDateTime::currentDateTimeUtc()).toLatin1()}};
        const HttpResponse reply = Http::request(r);
        // ASSERT_EQ cannot be used in this lambda, since it leaves with a plain return and the
        // lambda has a value to return.
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return *PriceAPI::readItemOffersReply(reply.body).payload;
    };
    const GetOffersResult fresh = fetch("New");
    const GetOffersResult used = fetch("Used");

    const OVMyPrice s = ProcessOffers::makeOfferLists("0306406152", &fresh, &used, 15.49f, 0, 0);
    // Equal prices with different conditions both stay, and the offer is expected before the
    // lowest-price entry. That holds only while sorting leaves equal prices in the order they were
    // added; the two entries at 7.74 below depend on it too.
    EXPECT_EQ(listed(s.sortedUsedFBAPrices), (Listed{{"Used good", "G", 8.49f}, {"used", "used", 8.49f}}));
    EXPECT_EQ(listed(s.sortedNewFBAPrices), (Listed{{"new", "N", 14.99f}}));
    EXPECT_EQ(prices(s.sortedAllFBAPrices), (std::vector<float>{8.49f, 8.49f, 14.99f}));
    EXPECT_EQ(listed(s.sortedUsedPrices), (Listed{{"Used acceptable", "A", 7.74f},
                                                  {"used", "used", 7.74f},
                                                  {"Used very_good", "Used very_good", 9.99f}}));
    EXPECT_EQ(listed(s.sortedNewPrices), (Listed{{"new", "N", 16.49f}}));
    EXPECT_EQ(prices(s.sortedNewPrices_BB), std::vector<float>{14.99f});
    EXPECT_EQ(prices(s.sortedUsedPrices_BB), std::vector<float>{9.99f});

    // With both results at hand the counts are those of the New summary. The used FBA offer is
    // part of the used total and not of the FBA one.
    const OVMyPrice totals = ProcessOffers::countOffers_usedOffers(&fresh, &used);
    EXPECT_EQ(totals.totalFBA, 1);
    EXPECT_EQ(totals.totalNew, 1);
    EXPECT_EQ(totals.totalUsed, 3);
}
