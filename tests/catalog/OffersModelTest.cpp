// The offers payload walk, the batch reply walk, and the offers client's
// requests and its choice between single and batch requests.
#include "catalog/GetOffersResult.h"
#include "catalog/PriceAPI.h"
#include "spapi/SPAPIClient.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QJsonObject parseOffers(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// A getItemOffers reply as the marketplace sends it.
const char* kSingleReply = R"({"payload": {
  "ASIN": "B00V5DG6IQ", "status": "Success", "ItemCondition": "New", "marketplaceId": "ATVPDKIKX0DER",
  "Identifier": {"MarketplaceId": "ATVPDKIKX0DER", "ItemCondition": "New", "ASIN": "B00V5DG6IQ"},
  "Summary": {
    "ListPrice": {"CurrencyCode": "USD", "Amount": 24.99},
    "LowestPrices": [
      {"condition": "new", "fulfillmentChannel": "Merchant", "LandedPrice": {"CurrencyCode": "USD", "Amount": 10.0},
       "ListingPrice": {"CurrencyCode": "USD", "Amount": 10.0}, "Shipping": {"CurrencyCode": "USD", "Amount": 0.0}},
      {"condition": "new", "fulfillmentChannel": "Amazon", "LandedPrice": {"CurrencyCode": "USD", "Amount": 12.5},
       "ListingPrice": {"CurrencyCode": "USD", "Amount": 12.5}}],
    "BuyBoxPrices": [{"condition": "New", "LandedPrice": {"CurrencyCode": "USD", "Amount": 11.0},
       "ListingPrice": {"CurrencyCode": "USD", "Amount": 11.0}, "Shipping": {"CurrencyCode": "USD", "Amount": 0.0},
       "sellerId": "AXXXXXXXXXXXXX"}],
    "NumberOfOffers": [{"condition": "new", "fulfillmentChannel": "Merchant", "OfferCount": 3},
                       {"condition": "new", "fulfillmentChannel": "Amazon", "OfferCount": 2}],
    "BuyBoxEligibleOffers": [{"condition": "new", "fulfillmentChannel": "Merchant", "OfferCount": 3}],
    "TotalOfferCount": 5},
  "Offers": [
    {"Shipping": {"CurrencyCode": "USD", "Amount": 3.99}, "ListingPrice": {"CurrencyCode": "USD", "Amount": 10.0},
     "ShippingTime": {"maximumHours": 48, "minimumHours": 24, "availabilityType": "NOW"},
     "SellerFeedbackRating": {"FeedbackCount": 10, "SellerPositiveFeedbackRating": 98.0},
     "ShipsFrom": {"State": "WA", "Country": "US"}, "SubCondition": "new", "IsFeaturedMerchant": true,
     "IsBuyBoxWinner": true, "SellerId": "AXXXXXXXXXXXXX", "IsFulfilledByAmazon": false},
    {"ListingPrice": {"CurrencyCode": "USD", "Amount": 12.5}, "SubCondition": "new", "IsFulfilledByAmazon": true},
    {"SubCondition": "new"}]
}})";

}  // namespace

TEST(OffersPayload, ReadsTheFieldsOfARealReply) {
    const GetOffersResult r = GetOffersResult::initFromDictionary(parseOffers(kSingleReply));
    EXPECT_EQ(r.ASIN, "B00V5DG6IQ");
    EXPECT_EQ(r.ItemCondition, "New");
    EXPECT_EQ(r.status, "Success");
    EXPECT_TRUE(r.SKU.isNull());
    ASSERT_TRUE(r.Summary);
    ASSERT_TRUE(r.Summary->ListPrice);
    EXPECT_FLOAT_EQ(r.Summary->ListPrice->Amount, 24.99f);
    EXPECT_EQ(r.Summary->ListPrice->CurrencyCode, "USD");
    EXPECT_EQ(r.Summary->TotalOfferCount, 5);
    ASSERT_TRUE(r.Summary->LowestPrices);
    ASSERT_EQ(r.Summary->LowestPrices->size(), 2);
    EXPECT_EQ(r.Summary->LowestPrices->at(1).fulfillmentChannel, "Amazon");
    EXPECT_FALSE(r.Summary->LowestPrices->at(1).Shipping);
    ASSERT_TRUE(r.Summary->BuyBoxPrices);
    EXPECT_EQ(r.Summary->BuyBoxPrices->at(0).condition, "New");
    EXPECT_TRUE(r.Summary->BuyBoxPrices->at(0).sellerId.isEmpty());  // never read
    ASSERT_TRUE(r.Summary->NumberOfOffers);
    EXPECT_EQ(r.Summary->NumberOfOffers->at(0).OfferCount, 3);

    ASSERT_TRUE(r.Offers);
    ASSERT_EQ(r.Offers->size(), 3);
    const OfferDetail& first = r.Offers->at(0);
    EXPECT_EQ(first.sellerId, "AXXXXXXXXXXXXX");
    EXPECT_TRUE(first.IsBuyBoxWinner);
    EXPECT_TRUE(first.IsFeaturedMerchant);
    EXPECT_FALSE(first.IsFulfilledByAmazon);
    EXPECT_FALSE(first.MyOffer);
    EXPECT_FLOAT_EQ(first.LandedPrice(), 13.99f);
    EXPECT_FLOAT_EQ(r.Offers->at(1).LandedPrice(), 12.5f);  // no shipping
    EXPECT_TRUE(r.Offers->at(1).IsFulfilledByAmazon);
    EXPECT_EQ(r.Offers->at(2).LandedPrice(), 0.0f);  // neither
}

TEST(OffersPayload, ShapesOfTheWalk) {
    struct Case {
        const char* name;
        const char* payload;
        std::function<void(const GetOffersResult&)> check;
    };
    const std::vector<Case> cases = {
        {"short ASIN padded", R"({"ASIN": "12345"})", [](const GetOffersResult& r) { EXPECT_EQ(r.ASIN, "0000012345"); }},
        {"long ASIN kept", R"({"ASIN": "B00V5DG6IQXX"})",
         [](const GetOffersResult& r) { EXPECT_EQ(r.ASIN, "B00V5DG6IQXX"); }},
        {"empty Summary list", R"({"Summary": []})", [](const GetOffersResult& r) { EXPECT_FALSE(r.Summary); }},
        {"Summary as a list of one", R"({"Summary": [{"TotalOfferCount": 7}]})",
         [](const GetOffersResult& r) {
             ASSERT_TRUE(r.Summary);
             EXPECT_EQ(r.Summary->TotalOfferCount, 7);
             EXPECT_FALSE(r.Summary->LowestPrices);
         }},
        {"empty ListPrice list", R"({"Summary": {"ListPrice": []}})",
         [](const GetOffersResult& r) {
             ASSERT_TRUE(r.Summary);
             EXPECT_FALSE(r.Summary->ListPrice);
         }},
        {"single NumberOfOffers object", R"({"Summary": {"NumberOfOffers": {"condition": "used", "OfferCount": 4}}})",
         [](const GetOffersResult& r) {
             ASSERT_TRUE(r.Summary && r.Summary->NumberOfOffers);
             ASSERT_EQ(r.Summary->NumberOfOffers->size(), 1);
             EXPECT_EQ(r.Summary->NumberOfOffers->first().OfferCount, 4);
         }},
        {"empty lists stay empty lists", R"({"Summary": {"LowestPrices": [], "BuyBoxPrices": []}, "Offers": []})",
         [](const GetOffersResult& r) {
             ASSERT_TRUE(r.Summary);
             ASSERT_TRUE(r.Summary->LowestPrices);
             EXPECT_TRUE(r.Summary->LowestPrices->isEmpty());
             ASSERT_TRUE(r.Offers);
             EXPECT_TRUE(r.Offers->isEmpty());
         }},
        {"a single offer object", R"({"Offers": {"SubCondition": "good", "ListingPrice": {"Amount": 4}}})",
         [](const GetOffersResult& r) {
             ASSERT_TRUE(r.Offers);
             ASSERT_EQ(r.Offers->size(), 1);
             EXPECT_FLOAT_EQ(r.Offers->first().LandedPrice(), 4.0f);
             EXPECT_TRUE(r.Offers->first().ListingPrice->CurrencyCode.isNull());
         }},
        {"no Offers key", R"({"ASIN": "B000000001"})", [](const GetOffersResult& r) { EXPECT_FALSE(r.Offers); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(GetOffersResult::initFromDictionary(parseOffers(QByteArray(R"({"payload": )") + c.payload + "}")));
    }
}

TEST(OffersPayload, RepliesWithoutPayloadOrNotJsonGiveEmptyFieldsAndNoError) {
    const GetOffersResult none = GetOffersResult::initFromDictionary(parseOffers(R"({"errors": [{"code": "x"}]})"));
    EXPECT_TRUE(none.ASIN.isNull());
    EXPECT_FALSE(none.Summary);
    EXPECT_FALSE(none.Offers);

    const GetOffersResponse garbled = PriceAPI::readItemOffersReply("<html>busy</html>");
    EXPECT_TRUE(garbled.error.isEmpty());
    ASSERT_TRUE(garbled.payload);
    EXPECT_TRUE(garbled.payload->ASIN.isNull());

    const GetOffersResponse good = PriceAPI::readItemOffersReply(kSingleReply);
    ASSERT_TRUE(good.payload);
    EXPECT_EQ(good.payload->ASIN, "B00V5DG6IQ");
}

TEST(OffersBatch, EachEntryIsReadWithItsOwnStatus) {
    const QByteArray reply = R"({"responses": [
      {"status": {"statusCode": 200, "reasonPhrase": "OK"}, "headers": {},
       "request": {"MarketplaceId": "ATVPDKIKX0DER", "Asin": "B000000001", "ItemCondition": "New"},
       "body": {"payload": {"ASIN": "B000000001", "ItemCondition": "New"}}},
      {"status": {"statusCode": 404}, "request": {"Asin": "B000000002", "ItemCondition": "New"}},
      {"status": {"statusCode": 500}, "request": {"Asin": "B000000003", "ItemCondition": "Used"},
       "body": {"errors": [{"code": "InternalFailure", "message": "We encountered an internal error."}]}},
      {"body": {"payload": {"ASIN": "B000000004", "ItemCondition": "Used"}}},
      {"status": {"statusCode": 200}, "request": {"Asin": "B000000005", "ItemCondition": "New"},
       "body": {"payload": {"ASIN": "B000000005"}, "errors": [{"code": "InvalidInput", "message": "bad input"}]}},
      {"status": {"statusCode": 429}, "request": {"Asin": "B000000006", "ItemCondition": "New"},
       "body": {"errors": [{"code": "QuotaExceeded", "message": "You exceeded your quota."}]}},
      {"status": {"statusCode": 200}, "request": {"Asin": "B000000007", "ItemCondition": "New"}, "body": {}},
      {"status": {"statusCode": 400}, "body": {"errors": [{"code": "InvalidInput", "message": "unnamed"}]}}]})";
    const GetItemOffersBatchResponse batch = PriceAPI::readItemOffersBatchReply(reply);
    EXPECT_TRUE(batch.error.isEmpty());
    ASSERT_TRUE(batch.responses);
    // Offers only from entries that brought them.
    ASSERT_EQ(batch.responses->size(), 2);
    EXPECT_EQ(batch.responses->at(0).body->payload->ASIN, "B000000001");
    EXPECT_EQ(batch.responses->at(1).body->payload->ItemCondition, "Used");

    struct Failed {
        const char* asin;
        const char* condition;
        int status;
        QString error;
    };
    const Failed expected[] = {
        {"B000000002", "New", 404, "Not Found (404)"},
        {"B000000003", "Used", 500, "We encountered an internal error."},
        {"B000000005", "New", 200, "bad input"},
        {"B000000006", "New", 429, "You exceeded your quota."},
        {"B000000007", "New", 200, SPAPIClient::unreadableReplyText()},
        {"", "", 400, "unnamed"},
    };
    ASSERT_EQ(batch.failures.size(), std::size(expected));
    for (qsizetype i = 0; i < batch.failures.size(); ++i) {
        SCOPED_TRACE(i);
        const ItemOffersFailure& f = batch.failures[i];
        EXPECT_EQ(f.request, (ItemOfferRequest{expected[i].asin, expected[i].condition}));
        EXPECT_EQ(f.status, expected[i].status);
        EXPECT_EQ(f.error, expected[i].error);
    }

    EXPECT_TRUE(batch.answers({"B000000001", "new"}));
    EXPECT_FALSE(batch.answers({"B000000001", "Used"}));
    EXPECT_FALSE(batch.answers({"B000000005", "New"})) << "a payload with errors answers nothing";
    ASSERT_TRUE(batch.failureOf({"B000000003", "Used"}));
    EXPECT_EQ(batch.failureOf({"B000000003", "Used"})->status, 500);
    EXPECT_FALSE(batch.failureOf({"B000000003", "New"})) << "another condition's failure is not this one's";
    EXPECT_FALSE(batch.failureOf({"B000000001", "New"}));
    EXPECT_EQ(batch.throttledRequests(), (QList<ItemOfferRequest>{{"B000000006", "New"}}));

    const GetItemOffersBatchResponse single =
        GetItemOffersBatchResponse::initFromDictionary(parseOffers(R"({"responses": {"body": {"payload": {"ASIN": "X"}}}})"));
    ASSERT_TRUE(single.responses);
    EXPECT_EQ(single.responses->size(), 1);

    EXPECT_FALSE(GetItemOffersBatchResponse::initFromDictionary(parseOffers(R"({"other": 1})")).responses);
    EXPECT_FALSE(PriceAPI::readItemOffersBatchReply("not json").responses);
}

TEST(OffersBatch, ARetryOfThrottledEntriesTakesTheirPlace) {
    auto payload = [](const char* asin, const char* condition) {
        GetOffersResult result;
        result.ASIN = QString::fromLatin1(asin);
        result.ItemCondition = QString::fromLatin1(condition);
        ItemOffersResponse entry;
        entry.body = GetOffersResponse{result, QString()};
        return entry;
    };
    GetItemOffersBatchResponse first;
    first.responses = QList<ItemOffersResponse>{payload("B1", "New")};
    first.failures = {
        {{"B2", "New"}, 429, "slow down"}, {{"B3", "New"}, 500, "broken"}, {{"B4", "Used"}, 429, "slow down"}};
    const QList<ItemOfferRequest> asked = first.throttledRequests();
    ASSERT_EQ(asked, (QList<ItemOfferRequest>{{"B2", "New"}, {"B4", "Used"}}));

    // Answered: one brings offers, one is throttled again.
    GetItemOffersBatchResponse again;
    again.responses = QList<ItemOffersResponse>{payload("B2", "New")};
    again.failures = {{{"B4", "Used"}, 429, "slow down"}};
    GetItemOffersBatchResponse merged = first;
    merged.takeRetry(asked, again, 200);
    EXPECT_TRUE(merged.answers({"B1", "New"}));
    EXPECT_TRUE(merged.answers({"B2", "New"}));
    EXPECT_FALSE(merged.failureOf({"B2", "New"}));
    EXPECT_EQ(merged.failureOf({"B3", "New"})->error, "broken");
    EXPECT_EQ(merged.throttledRequests(), (QList<ItemOfferRequest>{{"B4", "Used"}}));
    EXPECT_EQ(merged.failures.size(), 2);

    // The retry failed as a whole: each request asked again fails with its text.
    GetItemOffersBatchResponse down;
    down.error = "Service temporarily unavailable.";
    merged = first;
    merged.takeRetry(asked, down, 503);
    EXPECT_FALSE(merged.answers({"B2", "New"}));
    EXPECT_TRUE(merged.throttledRequests().isEmpty());
    EXPECT_EQ(merged.failureOf({"B4", "Used"})->status, 503);
    EXPECT_EQ(merged.failureOf({"B2", "New"})->error, "Service temporarily unavailable.");
    EXPECT_TRUE(merged.error.isEmpty()) << "the call itself went through";
}

TEST(OffersRequests, PathsQueriesAndTheBatchBody) {
    EXPECT_EQ(PriceAPI::itemOffersPath("B00V5DG6IQ"), "products/pricing/v0/items/B00V5DG6IQ/offers");
    // Identifiers are encoded once: an encoded one stays as it is.
    EXPECT_EQ(PriceAPI::itemOffersPath("B0/?#1"), "products/pricing/v0/items/B0%2F%3F%231/offers");
    EXPECT_EQ(PriceAPI::itemOffersPath("B0%2F1"), "products/pricing/v0/items/B0%2F1/offers");
    EXPECT_EQ(PriceAPI::itemOffersQuery("ATVPDKIKX0DER", "Used"),
              "MarketplaceId=ATVPDKIKX0DER&ItemCondition=Used&CustomerType=Consumer");
    EXPECT_EQ(PriceAPI::itemOffersBatchPath(), "batches/products/pricing/v0/itemOffers");

    const GetItemOffersBatchRequest body = PriceAPI::buildItemOffersBatchRequest(
        {{"B000000001", "New"}, {"B000000001", "Used"}, {"B000000002", "New"}}, "A1F83G8C2ARO7P");
    const QJsonObject json = QJsonDocument::fromJson(body.toJsonText()).object();
    const QJsonArray requests = json.value("requests").toArray();
    ASSERT_EQ(requests.size(), 3);
    const QJsonObject second = requests.at(1).toObject();
    EXPECT_EQ(second.value("uri").toString(), "/products/pricing/v0/items/B000000001/offers");
    EXPECT_EQ(second.value("method").toString(), "GET");
    EXPECT_EQ(second.value("MarketplaceId").toString(), "A1F83G8C2ARO7P");
    EXPECT_EQ(second.value("ItemCondition").toString(), "Used");
    EXPECT_EQ(second.value("CustomerType").toString(), "Consumer");
    EXPECT_EQ(second.keys().size(), 5);
}

TEST(OffersRequests, ThreeDifferentAsinsGoInOneBatchFewerOneAtATime) {
    struct Calls {
        QList<ItemOfferRequest> singles;
        QList<QList<ItemOfferRequest>> batches;
    };
    auto run = [](const QList<ItemOfferRequest>& requests, Calls& calls) {
        return PriceAPI::collectOffers_single_batch(
            requests,
            [&](const QString& asin, const QString& condition) {
                calls.singles.append({asin, condition});
                GetOffersResponse reply;
                if (asin == "FAIL1" || asin == "FAIL2") {
                    reply.error = asin + " failed. ";
                } else {
                    GetOffersResult payload;
                    payload.ASIN = asin;
                    payload.ItemCondition = condition;
                    payload.Offers = QList<OfferDetail>{OfferDetail{}};
                    reply.payload = payload;
                }
                return reply;
            },
            [&](const QList<ItemOfferRequest>& all) {
                calls.batches.append(all);
                GetItemOffersBatchResponse reply;
                reply.responses = QList<ItemOffersResponse>();
                return reply;
            });
    };

    Calls twoOfOne;
    const GetItemOffersBatchResponse both = run({{"B1", "New"}, {"B1", "Used"}}, twoOfOne);
    EXPECT_EQ(twoOfOne.singles, (QList<ItemOfferRequest>{{"B1", "New"}, {"B1", "Used"}}));
    EXPECT_TRUE(twoOfOne.batches.isEmpty());
    ASSERT_TRUE(both.responses);
    ASSERT_EQ(both.responses->size(), 2);
    EXPECT_EQ(both.responses->at(1).body->payload->ItemCondition, "Used");
    EXPECT_EQ(both.responses->at(1).body->payload->Offers->size(), 1);
    EXPECT_TRUE(both.error.isEmpty());

    Calls three;
    run({{"B1", "New"}, {"B2", "New"}, {"B3", "Used"}, {"B1", "Used"}}, three);
    EXPECT_TRUE(three.singles.isEmpty());
    ASSERT_EQ(three.batches.size(), 1);
    EXPECT_EQ(three.batches.first().size(), 4);

    // Failed single requests leave no entry and their texts are joined as they are.
    Calls mixed;
    const GetItemOffersBatchResponse some = run({{"FAIL1", "New"}, {"B9", "New"}, {"B9", "Used"}}, mixed);
    EXPECT_EQ(mixed.singles.size(), 3);
    EXPECT_EQ(some.responses->size(), 2);
    EXPECT_EQ(some.error, "FAIL1 failed. ");
    Calls failing;
    const GetItemOffersBatchResponse none = run({{"FAIL1", "New"}, {"FAIL2", "Used"}}, failing);
    ASSERT_TRUE(none.responses);
    EXPECT_TRUE(none.responses->isEmpty());
    EXPECT_EQ(none.error, "FAIL1 failed. FAIL2 failed. ");

    // An empty list asks nothing.
    Calls nothing;
    const GetItemOffersBatchResponse empty = run({}, nothing);
    EXPECT_TRUE(nothing.singles.isEmpty());
    EXPECT_TRUE(nothing.batches.isEmpty());
    ASSERT_TRUE(empty.responses);
    EXPECT_TRUE(empty.responses->isEmpty());
    EXPECT_TRUE(empty.error.isEmpty());
}
