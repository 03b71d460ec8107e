// A shipment-items reply read into a page, and a page into Print Labels rows.
#include "printing/GetShipmentItemsResult.h"
#include "printing/ShipmentItemsPager.h"

#include <gtest/gtest.h>

TEST(ShipmentItemsPage, RepliesOfEveryShape) {
    struct Case {
        const char* what;
        const char* reply;
        bool page;                 // a page at all
        int items;                 // -1: ItemData absent
        const char* nextToken;     // nullptr: absent
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a list of lines", R"({"payload": {"ItemData": [{"SellerSKU": "A"}, {"SellerSKU": "B"}], "NextToken": "t+/="}})",
              true, 2, "t+/="},
             {"a single line object", R"({"payload": {"ItemData": {"SellerSKU": "A", "QuantityShipped": 3}}})", true, 1,
              nullptr},
             {"a token without lines", R"({"payload": {"NextToken": "next"}})", true, -1, "next"},
             {"an empty token is kept", R"({"payload": {"ItemData": [], "NextToken": ""}})", true, 0, ""},
             {"no payload", R"({"errors": []})", true, -1, nullptr},
             {"a list", R"([{"payload": {"ItemData": []}}])", false, -1, nullptr},
             {"no JSON", "<html>", false, -1, nullptr},
         }) {
        SCOPED_TRACE(c.what);
        const std::optional<GetShipmentItemsResult> page = GetShipmentItemsResult::fromReplyText(c.reply);
        ASSERT_EQ(page.has_value(), c.page);
        if (!page) continue;
        EXPECT_EQ(page->ItemData ? int(page->ItemData->size()) : -1, c.items);
        EXPECT_EQ(page->NextToken.has_value(), c.nextToken != nullptr);
        if (c.nextToken) {
            EXPECT_EQ(*page->NextToken, QLatin1String(c.nextToken));
        }
    }
}

TEST(ShipmentItemsPage, ALineTakesItsTextsAndCounts) {
    const auto page = GetShipmentItemsResult::fromReplyText(
        R"({"payload": {"ItemData": [
              {"ShipmentId": "FBA15X", "SellerSKU": "SKU-1", "FulfillmentNetworkSKU": "X001",
               "QuantityShipped": 12, "QuantityReceived": 2, "QuantityInCase": "6", "PrepDetailsList": []},
              {"SellerSKU": "SKU-2"}]}})");
    ASSERT_TRUE(page && page->ItemData);
    const InboundShipmentItem& full = page->ItemData->at(0);
    EXPECT_EQ(full.ShipmentId, "FBA15X");
    EXPECT_EQ(full.SellerSKU, "SKU-1");
    EXPECT_EQ(full.FulfillmentNetworkSKU, "X001");
    EXPECT_EQ(full.QuantityShipped, 12);
    EXPECT_EQ(full.QuantityReceived, 2);
    EXPECT_EQ(full.QuantityInCase, 6);
    // Missing entries: absent texts and zero counts.
    const InboundShipmentItem& bare = page->ItemData->at(1);
    EXPECT_FALSE(bare.ShipmentId);
    EXPECT_FALSE(bare.FulfillmentNetworkSKU);
    EXPECT_EQ(bare.QuantityShipped, 0);
    EXPECT_EQ(bare.QuantityReceived, 0);
    EXPECT_EQ(bare.QuantityInCase, 0);
}

TEST(ShipmentItemsPage, LinesBecomeRowsThatNeverPrintANegativeCount) {
    const auto page = GetShipmentItemsResult::fromReplyText(
        R"({"payload": {"ItemData": [
              {"SellerSKU": "SKU-1", "FulfillmentNetworkSKU": "X001", "QuantityShipped": 12},
              {"SellerSKU": "SKU-2", "FulfillmentNetworkSKU": "X002", "QuantityShipped": -3},
              {"SellerSKU": "SKU-3", "FulfillmentNetworkSKU": "X003"}], "NextToken": "p2"}})");
    ASSERT_TRUE(page);
    PrintLabelRowList rows;
    EXPECT_EQ(ShipmentItemsPager::ExtractDetails(*page, rows), "p2");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->sku, "SKU-1");
    EXPECT_EQ(rows[0]->fnsku, "X001");
    EXPECT_EQ(rows[0]->units, "12");
    EXPECT_EQ(rows[0]->printqty, 12u);
    EXPECT_TRUE(rows[0]->asin.isEmpty() && rows[0]->name.isEmpty() && rows[0]->condition.isEmpty());
    // The units column shows what the reply held; no label count wraps.
    EXPECT_EQ(rows[1]->units, "-3");
    EXPECT_EQ(rows[1]->printqty, 0u);
    EXPECT_EQ(rows[2]->units, "0");
    EXPECT_EQ(rows[2]->printqty, 0u);
}
