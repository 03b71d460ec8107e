// The wire models of the inbound-plan client: what a reply must hold to be
// read, what the computed operations give, what the client writes into the
// lists it reads, and the JSON of the requests.
#include "InboundTestSupport.h"

#include <QTimeZone>

#include <cmath>

using namespace inboundtest;

namespace {

const QString kUnreadable = QStringLiteral("ERROR: The marketplace sent a reply that could not be read");

Incentive incentiveOf(std::optional<float> amount) {
    Incentive i;
    if (amount) {
        Currency c;
        c.amount = *amount;
        i.value = c;
    }
    return i;
}

TEST(InboundModels, FeeAndDiscountTotals) {
    PackingOption packing;
    packing.fees = {incentiveOf(1.25f), incentiveOf(2.5f), incentiveOf(std::nullopt)};
    EXPECT_FLOAT_EQ(packing.totalFee(), 3.75f);
    EXPECT_FLOAT_EQ(packing.totalDiscount(), 0.0f);
    packing.fees.clear();
    EXPECT_FLOAT_EQ(packing.totalFee(), 0.0f);

    PlacementOption placement;
    placement.fees = {incentiveOf(12.5f), incentiveOf(std::nullopt), incentiveOf(3.0f)};
    placement.discounts = {incentiveOf(4.0f)};
    EXPECT_FLOAT_EQ(placement.total_fee(), 15.5f);
    EXPECT_FLOAT_EQ(placement.total_discount(), 4.0f);
    EXPECT_FLOAT_EQ(placement.total(), 11.5f);
    placement.discounts = {incentiveOf(20.0f)};
    EXPECT_FLOAT_EQ(placement.total(), -4.5f);  // discounts larger than the fees

    EXPECT_EQ(placement.shipments(), 0);
    placement.shipmentIds = QStringList{};
    EXPECT_EQ(placement.shipments(), 0);
    placement.shipmentIds = QStringList{"sh1", "sh2"};
    EXPECT_EQ(placement.shipments(), 2);
}

TEST(InboundModels, TransportationPreconditionsAndFees) {
    struct Case {
        std::optional<QStringList> preconditions;
        bool window;
    };
    const Case cases[] = {
        {QStringList{"OTHER", "CONFIRMED_DELIVERY_WINDOW"}, true},
        {QStringList{"confirmed_delivery_window"}, false},  // the whole text, letter case included
        {QStringList{"CONFIRMED_DELIVERY_WINDOW_X"}, false},
        {QStringList{}, false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        TransportationOption option;
        option.preconditions = c.preconditions;
        EXPECT_EQ(option.isComfirmWindow(), c.window) << (c.preconditions ? c.preconditions->join(",").toStdString() : "none");
    }

    const auto read = [](const char* json) { return TransportationOption::fromJson(QByteArray(json)); };
    EXPECT_FLOAT_EQ(read("{}")->fees(), 0.0f);
    EXPECT_FLOAT_EQ(read(R"({"quote":{}})")->fees(), 0.0f);
    const auto priced = read(R"({"quote":{"cost":{"amount":12.34,"code":"USD"}}})");
    ASSERT_TRUE(priced);
    EXPECT_EQ(priced->fees(), 12.34f);  // a 32-bit float
    EXPECT_FALSE(read(R"({"quote":{"cost":{"code":"USD"}}})"));  // a cost without its amount
}

TEST(InboundModels, DeliveryWindowStartDates) {
    const auto utc = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
    };
    struct Case {
        std::optional<QString> text;
        std::optional<QDateTime> start;
    };
    const Case cases[] = {
        {"2024-11-05T14:30Z", utc(2024, 11, 5, 14, 30)},
        {"2024-11-05", utc(2024, 11, 5, 0, 0)},
        {"2024-11-05T14:30:00Z", utc(2024, 11, 5, 14, 30)},
        {"2024-11-05T14:30:00.250Z", utc(2024, 11, 5, 14, 30, 0, 250)},
        {"2024-11-05T15:30:00+01:00", utc(2024, 11, 5, 14, 30)},
        {"2024-11-05T09:30:00-05:00", utc(2024, 11, 5, 14, 30)},
        {"2024-11-05T23:30:00-02:00", utc(2024, 11, 6, 1, 30)},  // the next UTC day
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"05/11/2024", std::nullopt},
        {"2024-13-05", std::nullopt},
        {"2024-11-05T25:00Z", std::nullopt},
        {"2024-11-05 14:30", std::nullopt},
    };
    for (const Case& c : cases) {
        DeliveryWindowOption option;
        option.startDate = c.text;
        SCOPED_TRACE(c.text.value_or("(none)").toStdString());
        EXPECT_EQ(option.startDate1(), c.start);
    }
    EXPECT_EQ(DeliveryWindowOption::convertDate("2024-11-05T14:30Z"), utc(2024, 11, 5, 14, 30));
    EXPECT_FALSE(DeliveryWindowOption::convertDate("2024-11-05"));
}

TEST(InboundModels, DestinationOnOneLine) {
    const auto address = [](std::initializer_list<std::pair<const char*, const char*>> parts) {
        AddressInput a;
        for (const auto& [key, value] : parts) {
            const QString v = QString::fromUtf8(value);
            const QString k = QString::fromUtf8(key);
            if (k == "addressLine1") a.addressLine1 = v;
            if (k == "addressLine2") a.addressLine2 = v;
            if (k == "postalCode") a.postalCode = v;
            if (k == "city") a.city = v;
            if (k == "stateOrProvinceCode") a.stateOrProvinceCode = v;
            if (k == "countryCode") a.countryCode = v;
            if (k == "name") a.name = v;
        }
        return a;
    };
    struct Case {
        std::optional<AddressInput> address;
        QString line;
    };
    const Case cases[] = {
        {address({{"addressLine1", "1 Main St"}, {"postalCode", "1010"}, {"city", "Springfield"},
                  {"stateOrProvinceCode", "IL"}, {"countryCode", "US"}, {"name", "not shown"}}),
         "1 Main St, 1010 - Springfield, IL - US"},
        {address({{"city", "Springfield"}, {"countryCode", "US"}}), "Springfield - US"},
        {address({{"addressLine1", ""}, {"addressLine2", "Unit 5"}}), "Unit 5"},
        {address({{"addressLine1", ""}, {"city", ""}, {"countryCode", ""}}), ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        ShipmentDestination destination;
        destination.address = c.address;
        EXPECT_EQ(destination.translate(), c.line);
    }
}

TEST(InboundModels, RequestsWriteOnlyWhatIsSet) {
    EXPECT_EQ(GeneratePlacementOptionsRequest{}.toJsonText(), "{}");

    UpdateShipmentNameRequest rename;
    rename.name = QStringLiteral("Spring 1");
    EXPECT_EQ(rename.toJsonText(), R"({"name":"Spring 1"})");

    // One pack group, two boxes: one with two SKUs, one empty.
    BoxInput full;
    full.contentInformationSource = QStringLiteral("BOX_CONTENT_PROVIDED");
    full.dimensions = Dimensions{};
    full.dimensions->height = 10;
    full.dimensions->length = 12.5f;
    full.dimensions->width = 8;
    full.dimensions->unitOfMeasurement = QStringLiteral("IN");
    full.weight = Weight{};
    full.weight->unit = QStringLiteral("LB");
    full.weight->value = 4.2f;
    full.items = {itemInput("A-1", 2), itemInput("B-2", 1)};
    BoxInput empty;
    empty.contentInformationSource = QStringLiteral("BOX_CONTENT_PROVIDED");
    PackageGroupingInput group;
    group.packingGroupId = QStringLiteral("pg1");
    group.boxes = {full, empty};
    SetPackingInformationRequest packing;
    packing.packageGroupings = {group};
    const QJsonObject body = QJsonDocument::fromJson(packing.toJsonText()).object();
    const QJsonArray groupings = body["packageGroupings"].toArray();
    ASSERT_EQ(groupings.size(), 1);
    const QJsonObject first = groupings[0].toObject();
    EXPECT_FALSE(first.contains("shipmentId"));
    EXPECT_EQ(first["packingGroupId"].toString(), "pg1");
    const QJsonArray boxes = first["boxes"].toArray();
    ASSERT_EQ(boxes.size(), 2);
    for (const QJsonValue& b : boxes) {
        EXPECT_EQ(b.toObject()["quantity"].toInt(), 1);
        EXPECT_EQ(b.toObject()["contentInformationSource"].toString(), "BOX_CONTENT_PROVIDED");
    }
    EXPECT_EQ(boxes[0].toObject()["items"].toArray().size(), 2);
    // A 32-bit float is written with the fewest digits that read back as it.
    EXPECT_EQ(boxes[0].toObject()["weight"].toObject()["value"].toDouble(), 4.2);
    EXPECT_EQ(boxes[0].toObject()["dimensions"].toObject()["length"].toDouble(), 12.5);
    EXPECT_TRUE(boxes[1].toObject()["items"].isArray());
    EXPECT_TRUE(boxes[1].toObject()["items"].toArray().isEmpty());

    // Transportation for two shipments: one object, two configurations.
    GenerateTransportationOptionsRequest transport;
    transport.placementOptionId = QStringLiteral("pl1");
    for (const char* shipment : {"sh1", "sh2"}) {
        ShipmentTransportationConfiguration c;
        c.shipmentId = QString::fromLatin1(shipment);
        c.readyToShipWindow.start = QStringLiteral("2026-03-09T15:00:00.000Z");
        transport.shipmentTransportationConfigurations.append(c);
    }
    const QJsonObject t = QJsonDocument::fromJson(transport.toJsonText()).object();
    EXPECT_EQ(t["placementOptionId"].toString(), "pl1");
    const QJsonArray configurations = t["shipmentTransportationConfigurations"].toArray();
    ASSERT_EQ(configurations.size(), 2);
    EXPECT_EQ(configurations[1].toObject()["shipmentId"].toString(), "sh2");
    EXPECT_EQ(configurations[0].toObject()["readyToShipWindow"].toObject()["start"].toString(), "2026-03-09T15:00:00.000Z");
}

TEST(InboundModels, ThePrepDetailsSkuList) {
    struct Case {
        QStringList skus;
        QString list;
    };
    const Case cases[] = {
        {{"test,msku"}, "test%252Cmsku"},
        {{"test%msku"}, "test%2525msku"},
        {{"a+b"}, "a%252Bb"},
        {{"A B/1", "C"}, "A%20B%2F1,C"},
        {{"A%20B"}, "A%20B"},  // already encoded
        {{"x"}, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(FulfillmentInbound2024::prepDetailsSkuList(c.skus), c.list) << c.skus.join("|").toStdString();
}

// ---------------------------------------------------------------- replies over the wire

class InboundReplies : public InboundTest {};

TEST_F(InboundReplies, ARequiredKeyMissingAnywhereFailsTheWholeReply) {
    struct Case {
        const char* what;
        QByteArray reply;
        std::function<QString()> call;
    };
    const std::vector<Case> cases = {
        {"an option without fees", R"({"packingOptions":[{"packingOptionId":"po1","discounts":[]}]})",
         [] { return client().listPackingOptions_nextToken("wf1", "").errorText(); }},
        {"a fee without amount",
         R"({"packingOptions":[{"fees":[{"value":{"code":"USD"}}],"discounts":[]}]})",
         [] { return client().listPackingOptions_nextToken("wf1", "").errorText(); }},
        {"an item without quantity", R"({"items":[{"msku":"A","quantity":1},{"msku":"B"}]})",
         [] { return client().listPackingGroupItems_packingGroupId_nextToken("wf1", "pg1", "").errorText(); }},
        {"a plan without sourceAddress",
         R"({"inboundPlans":[{"inboundPlanId":"p1","sourceAddress":{}},{"inboundPlanId":"p2"}]})",
         [] { return client().listInboundPlans_paginationToken("ACTIVE", "").errorText(); }},
        {"a box item without quantity", R"({"boxes":[{"items":[],"quantity":1},{"items":[{"msku":"A"}]}]})",
         [] { return client().listShipmentBoxes_shipmentId_nextToken("wf1", "sh1", "").errorText(); }},
        {"no boxes", R"({"pagination":{}})",
         [] { return client().listPackingGroupBoxes_packingGroupId("wf1", "pg1").errorText(); }},
        {"an option without fees", R"({"placementOptions":[{"discounts":[]}]})",
         [] { return client().listPlacementOptions_nextToken("wf1", "").errorText(); }},
        {"no options", R"({})",
         [] { return client().listTransportationOptions_placementOptionId_nextToken("wf1", "pl1", "").errorText(); }},
        {"no windows", R"({"pagination":{"nextToken":"x"}})",
         [] { return client().listDeliveryWindowOptions_shipmentId_nextToken("wf1", "sh1", "").errorText(); }},
        {"a status without problems", R"({"operationStatus":"SUCCESS"})",
         [] { return client().getInboundOperationStatus("op1").errorText(); }},
        {"a quantity beyond 32 bits", R"({"items":[{"msku":"A","quantity":3000000000}]})",
         [] { return client().listInboundPlanItems_nextToken("wf1", "").errorText(); }},
        {"prep details not a list", R"({"mskuPrepDetails":{}})", [] { return client().listPrepDetails("A").errorText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb.clearRequests();
        sb.answerNext(1, 200, c.reply);
        EXPECT_EQ(c.call(), kUnreadable);
        EXPECT_EQ(sb.requestCount(), 1);
    }
}

TEST_F(InboundReplies, OptionalKeysMayBeMissing) {
    // A plan's name is no optional key: a plan without it does not read.
    sb.answerNext(1, 200, R"({"inboundPlans":[{"inboundPlanId":"p1","sourceAddress":{"city":"Springfield"}}]})");
    EXPECT_EQ(client().listInboundPlans_paginationToken("ACTIVE", "").errorText(), kUnreadable);

    // The address's second line, the state and the page token may be left out.
    sb.answerNext(1, 200,
                  R"({"inboundPlans":[{"inboundPlanId":"p1","name":"Plan","status":"ACTIVE","marketplaceIds":["M1"],)"
                  R"("createdAt":"2026-03-05T12:00:00Z","lastUpdatedAt":"2026-03-05T12:00:00Z",)"
                  R"("sourceAddress":{"name":"Seller","addressLine1":"1 Main St","city":"Springfield",)"
                  R"("countryCode":"US","postalCode":"62701"}}]})");
    const ListInboundPlansResponse plans = client().listInboundPlans_paginationToken("ACTIVE", "");
    EXPECT_FALSE(plans.hasError());
    ASSERT_EQ(plans.inboundPlans.size(), 1);
    EXPECT_EQ(plans.inboundPlans[0].name, QString("Plan"));
    EXPECT_EQ(plans.inboundPlans[0].sourceAddress.city, QString("Springfield"));
    EXPECT_FALSE(plans.inboundPlans[0].sourceAddress.addressLine2);
    EXPECT_FALSE(plans.inboundPlans[0].sourceAddress.stateOrProvinceCode);
    EXPECT_FALSE(plans.pagination);  // the last page

    sb.answerNext(1, 200,
                  R"({"placementOptions":[{"placementOptionId":"pl1","shipmentIds":[],"status":"OFFERED",)"
                  R"("fees":[],"discounts":[]}]})");
    const ListPlacementOptionsResponse placements = client().listPlacementOptions_nextToken("wf1", "");
    ASSERT_EQ(placements.placementOptions.size(), 1);
    EXPECT_FLOAT_EQ(placements.placementOptions[0].total(), 0.0f);

    // A shipment needs its id, placement, destination and source; the rest may be missing.
    sb.answerNext(1, 200, "{}");
    EXPECT_EQ(client().getShipment_shipmentId("wf1", "sh1").errorText(), kUnreadable);
    sb.answerNext(1, 200,
                  R"({"shipmentId":"sh1","placementOptionId":"pl1","destination":{"destinationType":"AMAZON_OPTIMIZED"},)"
                  R"("source":{"sourceType":"SELLER_FACILITY"}})");
    const GetShipmentResponse shipment = client().getShipment_shipmentId("wf1", "sh1");
    EXPECT_FALSE(shipment.hasError());
    ASSERT_TRUE(shipment.shipment);
    EXPECT_EQ(shipment.shipment->shipmentId, QString("sh1"));
    EXPECT_FALSE(shipment.shipment->name);
    EXPECT_FALSE(shipment.shipment->status);
    ASSERT_TRUE(shipment.shipment->destination);
    EXPECT_FALSE(shipment.shipment->destination->address);
}

TEST_F(InboundReplies, KeysThePublishedModelLeavesOptionalReadAsEmpty) {
    // A seller without plans: the list left out.
    sb.answerNext(1, 200, "{}");
    const ListInboundPlansResponse plans = client().listInboundPlans_paginationToken("SHIPPED", "");
    EXPECT_EQ(plans.errorText(), "");
    EXPECT_TRUE(plans.inboundPlans.isEmpty());

    // Boxes without their items or their quantity.
    sb.answerNext(1, 200,
                  R"({"boxes":[{"packageId":"pk1"},{"packageId":"pk2","items":[{"msku":"A","asin":"B000000001",)"
                  R"("fnsku":"X000000001","labelOwner":"SELLER","prepInstructions":[],"quantity":3}]}]})");
    const ListShipmentBoxesResponse boxes = client().listShipmentBoxes_shipmentId_nextToken("wf1", "sh1", "");
    EXPECT_EQ(boxes.errorText(), "");
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[0].items.isEmpty());
    EXPECT_EQ(boxes.boxes[0].quantity, 0);
    ASSERT_EQ(boxes.boxes[1].items.size(), 1);
    EXPECT_EQ(boxes.boxes[1].items[0].quantity, 3);
    sb.answerNext(1, 200, R"({"boxes":[{"packageId":"pk1","items":null,"quantity":null}]})");
    const ListPackingGroupBoxesResponse groupBoxes = client().listPackingGroupBoxes_packingGroupId("wf1", "pg1");
    EXPECT_EQ(groupBoxes.errorText(), "");
    ASSERT_EQ(groupBoxes.boxes.size(), 1);
    EXPECT_TRUE(groupBoxes.boxes[0].items.isEmpty());

    // Only a reply that is no JSON object is unreadable.
    for (const QByteArray& reply : {QByteArray("[]"), QByteArray("\"plans\""), QByteArray("not json")}) {
        SCOPED_TRACE(reply.toStdString());
        sb.answerNext(1, 200, reply);
        EXPECT_EQ(client().listInboundPlans_paginationToken("ACTIVE", "").errorText(), kUnreadable);
    }
}

TEST_F(InboundReplies, ListedEntriesCarryTheIdTheyWereListedUnder) {
    // Boxes: the call's shipment id, over whatever the reply held.
    sb.answerNext(1, 200,
                  R"({"boxes":[{"packageId":"pk1","items":[],"quantity":1,"shipmentId":"other"},)"
                  R"({"packageId":"pk2","items":[],"quantity":2},)"
                  R"({"packageId":"pk3","items":[{"msku":"A","asin":"B000000001","fnsku":"X000000001",)"
                  R"("labelOwner":"SELLER","prepInstructions":[],"quantity":3}],"quantity":1}]})");
    const ListShipmentBoxesResponse boxes = client().listShipmentBoxes_shipmentId_nextToken("wf1", "sh 1", "");
    ASSERT_EQ(boxes.boxes.size(), 3);
    for (const Box& box : boxes.boxes) EXPECT_EQ(box.shipmentId, QString("sh 1"));

    // The pack group's boxes keep what the reply said.
    sb.answerNext(1, 200, R"({"boxes":[{"packageId":"pk1","items":[],"quantity":1,"shipmentId":"kept"}]})");
    const ListPackingGroupBoxesResponse groupBoxes = client().listPackingGroupBoxes_packingGroupId("wf1", "pg1");
    ASSERT_EQ(groupBoxes.boxes.size(), 1);
    EXPECT_EQ(groupBoxes.boxes[0].shipmentId, QString("kept"));

    // Transportation options: the placement option id as the caller gave it, not encoded.
    sb.answerNext(1, 200,
                  R"({"transportationOptions":[{"placementOptionId":"plX","shipmentId":"sh1",)"
                  R"("transportationOptionId":"to1","carrier":{},"preconditions":[],"shippingMode":"GROUND_SMALL_PARCEL",)"
                  R"("shippingSolution":"AMAZON_PARTNERED_CARRIER"},{"shipmentId":"sh2","transportationOptionId":"to2",)"
                  R"("carrier":{},"preconditions":[],"shippingMode":"GROUND_SMALL_PARCEL",)"
                  R"("shippingSolution":"AMAZON_PARTNERED_CARRIER"}]})");
    const ListTransportationOptionsResponse options =
        client().listTransportationOptions_placementOptionId_nextToken("wf1", "pl/1+x", "");
    EXPECT_EQ(sb.lastRequest()->rawQuery, "placementOptionId=pl%2F1%2Bx");
    ASSERT_EQ(options.transportationOptions.size(), 2);
    for (const TransportationOption& o : options.transportationOptions) EXPECT_EQ(o.placementOptionId, QString("pl/1+x"));

    // Delivery windows: the shipment id.
    sb.answerNext(1, 200,
                  R"({"deliveryWindowOptions":[{"shipmentId":"other","deliveryWindowOptionId":"dw1",)"
                  R"("availabilityType":"AVAILABLE","startDate":"2026-03-10T00:00:00Z","endDate":"2026-03-17T00:00:00Z",)"
                  R"("validUntil":"2026-03-08T00:00:00Z"},{"deliveryWindowOptionId":"dw2","availabilityType":"AVAILABLE",)"
                  R"("startDate":"2026-03-10T00:00:00Z","endDate":"2026-03-17T00:00:00Z",)"
                  R"("validUntil":"2026-03-08T00:00:00Z"}]})");
    const ListDeliveryWindowOptionsResponse windows = client().listDeliveryWindowOptions_shipmentId_nextToken("wf1", "sh1", "");
    ASSERT_EQ(windows.deliveryWindowOptions.size(), 2);
    for (const DeliveryWindowOption& w : windows.deliveryWindowOptions) EXPECT_EQ(w.shipmentId, QString("sh1"));

    // Nothing is stamped on a failed reply.
    sb.answerNext(2, 500, R"({"errors":[{"code":"InternalFailure","message":"busy"}]})");
    const ListShipmentBoxesResponse failed = client().listShipmentBoxes_shipmentId_nextToken("wf1", "sh1", "");
    EXPECT_EQ(failed.errorText(), "busy");
    EXPECT_TRUE(failed.boxes.isEmpty());
}

TEST_F(InboundReplies, ThePrepDetailsListReachesTheQueryWithItsEncodingAndShapeKept) {
    struct Case {
        QString list;
        QString query;
    };
    const Case cases[] = {
        {"A%2FB,C%252Cd", "marketplaceId=ATVPDKIKX0DER&mskus=A%2FB,C%252Cd"},  // escapes and commas kept
        {"a&b#c", "marketplaceId=ATVPDKIKX0DER&mskus=a%26b%23c"},              // never a new parameter
        {"50%", "marketplaceId=ATVPDKIKX0DER&mskus=50%25"},
    };
    for (const Case& c : cases) {
        sb.answerNext(1, 200, R"({"mskuPrepDetails":[]})");
        client().listPrepDetails(c.list);
        EXPECT_EQ(sb.lastRequest()->rawQuery, c.query);
    }
}

}  // namespace
