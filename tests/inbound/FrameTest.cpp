// The request frame of every inbound-plan operation, over the request
// record of the sandbox: paths, verbs, headers, bodies, page tokens, the
// retry policy, the usage rows and the reading of replies.
#include "InboundTestSupport.h"

#include "platform/Http.h"

#include <QCryptographicHash>

#include <functional>

using namespace inboundtest;

namespace {

// The header set expected on a request, in ascending strictness except for the last. Get wants
// Accept but no JSON Content-Type, PostWithoutBody wants both, and WithBody adds the digest and a
// length equal to the body's. DateAndTokenOnly wants neither JSON header. The date and the access
// token are checked for all four.
enum class Headers { Get, PostWithoutBody, WithBody, DateAndTokenOnly };

// One row of the table: a call to make and what the sandbox must then have received. apiName is
// also the name expected in the usage row. rawPath and rawQuery are compared undecoded, so a
// change in escaping fails the row even if the decoded text stays the same.
struct OperationCase {
    const char* apiName;
    std::function<void(FulfillmentInbound2024&)> call;
    const char* method;
    QString rawPath;
    QString rawQuery;
    Headers headers;
};

const QString kPlan = QStringLiteral("wf1 2/3");       // encoded once into the path
// Spelled out rather than built from kPlan, so the expectation does not lean on the encoding under
// test. The space becomes %20 and the slash %2F; a bare slash would split the id into two path
// segments.
const QString kPlanPath = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/wf1%202%2F3");
// Encoding this again would turn the percent sign into %25 and give sh%252F9, which names a
// different shipment.
const QString kShipment = QStringLiteral("sh%2F9");    // already encoded: taken as it stands

// A small filled-in request for the generateTransportationOptions row. Its field values are not
// compared there; they only have to give a JSON object as the body.
GenerateTransportationOptionsRequest transportationRequest() {
    GenerateTransportationOptionsRequest r;
    r.placementOptionId = QStringLiteral("pl1");
    ShipmentTransportationConfiguration c;
    c.shipmentId = QStringLiteral("sh1");
    c.readyToShipWindow.start = QStringLiteral("2026-03-09T15:00:00.000Z");
    r.shipmentTransportationConfigurations = {c};
    return r;
}

// Builds the table that the first test walks through. A new operation needs a row here and a
// higher count in that test. Some rows also pin argument handling: the SKU list "A%20B%2F1,C" goes
// out unchanged with its comma, "pl/1+x" becomes pl%2F1%2Bx, an empty page token adds no
// parameter, and the box count 7 given to getLabels does not show in its query.
std::vector<OperationCase> everyOperation() {
    const QString sh = kPlanPath + QStringLiteral("/shipments/sh%2F9");
    return {
        {"createInboundPlan", [](FulfillmentInbound2024& c) { c.createInboundPlan(planRequest({itemInput(kBook, 1)})); },
         "POST", kApi + "/inboundPlans", "", Headers::WithBody},
        {"getInboundOperationStatus", [](FulfillmentInbound2024& c) { c.getInboundOperationStatus("op 1"); }, "GET",
         kApi + "/operations/op%201", "", Headers::Get},
        {"listPrepDetails", [](FulfillmentInbound2024& c) { c.listPrepDetails("A%20B%2F1,C"); }, "GET",
         kApi + "/items/prepDetails", "marketplaceId=ATVPDKIKX0DER&mskus=A%20B%2F1,C", Headers::Get},
        {"setPrepDetails",
         [](FulfillmentInbound2024& c) {
             SetPrepDetailsRequest r;
             r.marketplaceId = kUS;
             MskuPrepDetailInput d;
             d.msku = kBook;
             d.prepCategory = QStringLiteral("NONE");
             d.prepTypes = QStringList{QStringLiteral("ITEM_NO_PREP")};
             r.mskuPrepDetails = {d};
             c.setPrepDetails(r);
         },
         "POST", kApi + "/items/prepDetails", "", Headers::WithBody},
        {"generatePackingOptions", [](FulfillmentInbound2024& c) { c.generatePackingOptions(kPlan); }, "POST",
         kPlanPath + "/packingOptions", "", Headers::PostWithoutBody},
        {"listPackingOptions", [](FulfillmentInbound2024& c) { c.listPackingOptions_nextToken(kPlan, ""); }, "GET",
         kPlanPath + "/packingOptions", "", Headers::Get},
        {"confirmPackingOption", [](FulfillmentInbound2024& c) { c.confirmPackingOption_packingOptionId(kPlan, "po1"); },
         "POST", kPlanPath + "/packingOptions/po1/confirmation", "", Headers::PostWithoutBody},
        {"listPackingGroupItems",
         [](FulfillmentInbound2024& c) { c.listPackingGroupItems_packingGroupId_nextToken(kPlan, "pg1", "t"); }, "GET",
         kPlanPath + "/packingGroups/pg1/items", "paginationToken=t", Headers::Get},
        {"listPackingGroupBoxes", [](FulfillmentInbound2024& c) { c.listPackingGroupBoxes_packingGroupId(kPlan, "pg1"); },
         "GET", kPlanPath + "/packingGroups/pg1/boxes", "", Headers::Get},
        {"setPackingInformation",
         [](FulfillmentInbound2024& c) {
             SetPackingInformationRequest r;
             PackageGroupingInput g;
             g.packingGroupId = QStringLiteral("pg1");
             // A default box is enough, since the row checks the digest, the length and that the
             // body is an object, not what the box holds.
             g.boxes = {BoxInput{}};
             r.packageGroupings = {g};
             c.setPackingInformation_content(kPlan, r);
         },
         "POST", kPlanPath + "/packingInformation", "", Headers::WithBody},
        {"generatePlacementOptions", [](FulfillmentInbound2024& c) { c.generatePlacementOptions_content(kPlan, {}); },
         "POST", kPlanPath + "/placementOptions", "", Headers::WithBody},
        {"listPlacementOptions", [](FulfillmentInbound2024& c) { c.listPlacementOptions_nextToken(kPlan, {}); }, "GET",
         kPlanPath + "/placementOptions", "", Headers::Get},
        {"confirmPlacementOption",
         [](FulfillmentInbound2024& c) { c.confirmPlacementOption_placementOptionId(kPlan, "pl1"); }, "POST",
         kPlanPath + "/placementOptions/pl1/confirmation", "", Headers::PostWithoutBody},
        {"generateTransportationOptions",
         [](FulfillmentInbound2024& c) { c.generateTransportationOptions_content(kPlan, transportationRequest()); },
         "POST", kPlanPath + "/transportationOptions", "", Headers::WithBody},
        {"listTransportationOptions",
         [](FulfillmentInbound2024& c) { c.listTransportationOptions_placementOptionId_nextToken(kPlan, "pl/1+x", ""); },
         "GET", kPlanPath + "/transportationOptions", "placementOptionId=pl%2F1%2Bx", Headers::Get},
        {"confirmTransportationOptions",
         [](FulfillmentInbound2024& c) {
             ConfirmTransportationOptionsRequest r;
             TransportationSelection s;
             s.shipmentId = QStringLiteral("sh1");
             s.transportationOptionId = QStringLiteral("to1");
             r.transportationSelections = {s};
             c.confirmTransportationOptions_content(kPlan, r);
         },
         "POST", kPlanPath + "/transportationOptions/confirmation", "", Headers::WithBody},
        {"generateDeliveryWindowOptions",
         [](FulfillmentInbound2024& c) { c.generateDeliveryWindowOptions_shipmentId(kPlan, kShipment); }, "POST",
         sh + "/deliveryWindowOptions", "", Headers::PostWithoutBody},
        {"listDeliveryWindowOptions",
         [](FulfillmentInbound2024& c) { c.listDeliveryWindowOptions_shipmentId_nextToken(kPlan, kShipment, ""); },
         "GET", sh + "/deliveryWindowOptions", "", Headers::Get},
        {"confirmDeliveryWindowOptions",
         // The request itself: a confirmation first reads the shipment's window (the settlement's own tests).
         [](FulfillmentInbound2024& c) {
             c.confirmDeliveryWindowOptions_internal_shipmentId_deliveryWindowOptionId(kPlan, kShipment, "dw1");
         },
         "POST", sh + "/deliveryWindowOptions/dw1/confirmation", "", Headers::PostWithoutBody},
        {"getShipment", [](FulfillmentInbound2024& c) { c.getShipment_shipmentId(kPlan, kShipment); }, "GET", sh, "",
         Headers::Get},
        {"listShipmentBoxes",
         [](FulfillmentInbound2024& c) { c.listShipmentBoxes_shipmentId_nextToken(kPlan, kShipment, ""); }, "GET",
         sh + "/boxes", "", Headers::Get},
        {"updateShipmentName",
         [](FulfillmentInbound2024& c) {
             UpdateShipmentNameRequest r;
             r.name = QStringLiteral("Spring 1");
             c.updateShipmentName_shipmentId_content(kPlan, kShipment, r);
         },
         "PUT", sh + "/name", "", Headers::WithBody},
        {"getLabels", [](FulfillmentInbound2024& c) { c.getLabels_PageType_totalBox("FBA19X", "PackageLabel_Letter_2", 7); },
         "GET", "/fba/inbound/v0/shipments/FBA19X/labels", "PageType=PackageLabel_Letter_2&LabelType=UNIQUE",
         Headers::Get},
        {"listInboundPlans", [](FulfillmentInbound2024& c) { c.listInboundPlans_paginationToken("ACTIVE", ""); }, "GET",
         kApi + "/inboundPlans", "status=ACTIVE&pageSize=30&sortBy=LAST_UPDATED_TIME&sortOrder=DESC", Headers::Get},
        {"listInboundPlanItems", [](FulfillmentInbound2024& c) { c.listInboundPlanItems_nextToken(kPlan, ""); }, "GET",
         kPlanPath + "/items", "pageSize=1000", Headers::Get},
        {"updateInboundPlanName", [](FulfillmentInbound2024& c) { c.updateInboundPlanName_name(kPlan, "New name"); },
         "PUT", kPlanPath + "/name", "", Headers::WithBody},
        {"cancelInboundPlan", [](FulfillmentInbound2024& c) { c.cancelInboundPlan(kPlan); }, "PUT",
         kPlanPath + "/cancellation", "", Headers::DateAndTokenOnly},
    };
}

class InboundFrame : public InboundTest {};

// Runs each row with a client of its own and compares the one request the sandbox recorded, then
// the one usage row written for it. The trace names the operation, as all rows share the same
// assertions.
TEST_F(InboundFrame, EveryOperationSendsItsVerbPathHeadersAndOneUsageRow) {
    const std::vector<OperationCase> cases = everyOperation();
    // Catches a row lost from the table, which would otherwise just go untested.
    ASSERT_EQ(cases.size(), 27u);
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.apiName);
        sb.clearRequests();
        // Recorded requests are cleared for each row but usage rows pile up over the loop, so the
        // new row is found by comparing with this count.
        const qsizetype rowsBefore = usageRows(fx.mainContext()).size();
        // One reply that ends every call after its first request: a success,
        // or one that does not read (a final error).
        sb.answerNext(1, 200, "{}");
        // Kept in a variable because the token sent is compared below with the one this client's
        // credential holds.
        FulfillmentInbound2024 api = client();
        c.call(api);

        const QList<SandboxRequest> sent = sb.requests();
        // Stops here if nothing was sent, as first() must not be called on an empty list. More
        // than one request would mean the call repeated itself after a final reply.
        ASSERT_EQ(sent.size(), 1);
        const SandboxRequest& r = sent.first();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.rawPath, c.rawPath);
        EXPECT_EQ(r.rawQuery, c.rawQuery);

        EXPECT_EQ(r.header("x-amz-access-token"), api.credential->access_token.toUtf8());
        // The expected stamp comes from the test clock, so it matches only if that clock has not
        // moved since the call. Noon and seven seconds on 5 March 2026 would read
        // 20260305T120007Z. The C locale keeps the digits independent of the machine's settings.
        EXPECT_EQ(r.header("x-amz-date"), QLocale::c().toString(clock->now(), "yyyyMMdd'T'HHmmss'Z'").toLatin1());
        const bool json = c.headers != Headers::DateAndTokenOnly;
        // Comparing two truth values checks both directions: the header must be there when
        // expected, and must not have this value when it is not expected.
        EXPECT_EQ(r.header("Accept") == "application/json", json);
        const bool typed = c.headers == Headers::PostWithoutBody || c.headers == Headers::WithBody;
        EXPECT_EQ(r.header("Content-Type") == "application/json", typed);
        // The digest header belongs to requests with a body alone. A POST without a body still has
        // a Content-Type but must not carry a digest.
        EXPECT_EQ(r.hasHeader("x-amz-content-sha256"), c.headers == Headers::WithBody);
        if (c.headers == Headers::WithBody) {
            // Computed over the bytes that arrived, not over a body serialised again here, which
            // could differ in key order or spacing and hide a mismatch.
            EXPECT_EQ(r.header("x-amz-content-sha256"), QCryptographicHash::hash(r.body, QCryptographicHash::Sha256).toHex());
            EXPECT_EQ(r.header("Content-Length"), QByteArray::number(r.body.size()));
            EXPECT_TRUE(QJsonDocument::fromJson(r.body).isObject());
        } else {
            EXPECT_TRUE(r.body.isEmpty());
            // A request without a body carries no length beyond the transport's own "0".
            EXPECT_TRUE(!r.hasHeader("Content-Length") || r.header("Content-Length") == "0");
        }

        const auto rows = usageRows(fx.mainContext());
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        EXPECT_EQ(rows.last().apiname, c.apiName);
        // The row holds the HTTP status, not the outcome of reading the reply. For
        // createInboundPlan "{}" lacks the plan id and ends as an error, yet its row still says
        // 200.
        EXPECT_EQ(rows.last().errorcode, 200);
    }
}

// Lets the sandbox answer the create by itself, then inspects the recorded request: first the
// headers against the raw bytes, then the parsed fields.
TEST_F(InboundFrame, ABodyIsSentWithTheDigestAndLengthOfItsExactBytes) {
    // Letters outside ASCII take more bytes than characters; an empty address field is left out.
    CreateInboundPlanRequest request = planRequest({itemInput(kBook, 2)}, QStringLiteral("Caf\u00e9 \u00e0 la carte"));
    // Set to an empty text rather than left unset, so the checks below show that a present but
    // empty value is dropped from the JSON as well.
    request.sourceAddress->companyName = QStringLiteral("");
    request.items.first().expiration = QStringLiteral("");
    const CreateInboundPlanResponse created = client().createInboundPlan(request);
    EXPECT_EQ(created.errorText(), "");
    const auto sent = sb.lastRequest(kApi + "/inboundPlans");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("x-amz-content-sha256"),
              QCryptographicHash::hash(sent->body, QCryptographicHash::Sha256).toHex());
    // SHA-256 gives 32 bytes, written as two hex digits each.
    EXPECT_EQ(sent->header("x-amz-content-sha256").size(), 64);
    EXPECT_EQ(sent->header("Content-Length"), QByteArray::number(sent->body.size()));
    // Shows that the accented letters went out as UTF-8 and not as ASCII escapes. The name has 15
    // characters but takes 17 bytes, so a length counted in characters would be at least two
    // short.
    EXPECT_GT(sent->body.size(), QString::fromUtf8(sent->body).size());
    const QJsonObject body = QJsonDocument::fromJson(sent->body).object();
    EXPECT_EQ(body["name"].toString(), "Caf\u00e9 \u00e0 la carte");
    EXPECT_FALSE(body["sourceAddress"].toObject().contains("companyName"));
    EXPECT_FALSE(body["items"].toArray().first().toObject().contains("expiration"));
    EXPECT_EQ(body["destinationMarketplaces"].toArray(), QJsonArray{kUS});
}

// Tries each token in three listings that place it differently: alone, after a fixed query, and
// after another parameter. An empty token must leave out the parameter and its ampersand, not send
// it without a value.
TEST_F(InboundFrame, PageTokensAreEncodedOnce) {
    struct Case {
        QString token;
        QString query;
    };
    const Case cases[] = {
        {"a b", "paginationToken=a%20b"},   {"a/b", "paginationToken=a%2Fb"},
        {"a=b", "paginationToken=a%3Db"},   {"a+b", "paginationToken=a%2Bb"},
        {"a%2Bb%20c", "paginationToken=a%2Bb%20c"},  // already encoded: not encoded twice
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        // One reply is queued for each of the three calls below. The body holds the lists of all
        // three listings, so the same text can answer any of them.
        sb.answerNext(3, 200, R"({"packingOptions":[],"placementOptions":[],"inboundPlans":[],"transportationOptions":[]})");
        client().listPackingOptions_nextToken("wf1", c.token);
        EXPECT_EQ(sb.lastRequest()->rawQuery, c.query);
        client().listInboundPlans_paginationToken("ACTIVE", c.token);
        // The fixed parameters come first and in this order, as the raw query is compared as text.
        // For the token "a b" the whole query ends in "&paginationToken=a%20b".
        EXPECT_EQ(sb.lastRequest()->rawQuery,
                  "status=ACTIVE&pageSize=30&sortBy=LAST_UPDATED_TIME&sortOrder=DESC" +
                      (c.query.isEmpty() ? QString() : "&" + c.query));
        client().listTransportationOptions_placementOptionId_nextToken("wf1", "pl1", c.token);
        EXPECT_EQ(sb.lastRequest()->rawQuery, "placementOptionId=pl1" + (c.query.isEmpty() ? QString() : "&" + c.query));
    }
    // The items of a plan: the page size comes first.
    sb.answerNext(1, 200, R"({"items":[]})");
    client().listInboundPlanItems_nextToken("wf1", "x y");
    EXPECT_EQ(sb.lastRequest()->rawQuery, "pageSize=1000&paginationToken=x%20y");
}

// Follows the retry policy for rate limits to its end. The caller gets the text "RETRY" instead of
// a message from the marketplace.
TEST_F(InboundFrame, FourRateLimitsGiveFourRequestsWithGrowingPausesAndRetry) {
    // More refusals than the client has tries, so the count of four shows the client's own limit
    // and not the sandbox running out of refusals.
    sb.throttleNext(10, kApi);
    const ListPackingOptionsResponse reply = client().listPackingOptions_nextToken("wf1", "");
    EXPECT_EQ(reply.errorText(), "RETRY");
    EXPECT_EQ(sb.requestCount(kApi), 4);
    const auto pauses = sleepsMs();
    // Four requests have three gaps between them; a fourth pause would mean waiting after the last
    // try for nothing. The size is asserted first because the loop indexes the pauses.
    ASSERT_EQ(pauses.size(), 3u);
    const qint64 base[] = {2000, 4000, 8000};
    for (size_t i = 0; i < 3; ++i) {
        // The pause doubles each time and may be longer by less than a second. The second one, for
        // example, must lie from 4000 up to but not including 5000 ms.
        EXPECT_GE(pauses[i], base[i]) << i;
        EXPECT_LT(pauses[i], base[i] + 1000) << i;
    }
    // Each try writes its own usage row, the repeated ones included.
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{429, 429, 429, 429}));
}

// A refused token is handled apart from rate limits: renew once, repeat at once, then give up with
// a text meant for the user. Ten refusals are queued, so stopping after two requests is the
// client's choice.
TEST_F(InboundFrame, ATokenRefusedEveryTimeIsRenewedOnceWithoutPausesThenAnAccountError) {
    sb.expireTokenNext(10, kApi);
    const InboundOperationStatus reply = client().getInboundOperationStatus("op1");
    EXPECT_TRUE(reply.errorText().startsWith("Your Amazon account did not accept Orvanta's access"))
        << reply.errorText().toStdString();
    const auto sent = sb.requests(kApi);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(clock->sleeps().empty());
    // A differing token shows that the repeat used the renewed one. With the old token the second
    // try could only be refused again.
    EXPECT_NE(sent[1].header("x-amz-access-token"), sent[0].header("x-amz-access-token"));
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken"), 1);
}

// Holds createInboundPlan and getLabels to the same rule as the test before, since a change to the
// common retry path need not reach them.
TEST_F(InboundFrame, TheCallsWithALoopOfTheirOwnAlsoEndATwiceRefusedTokenAsTheAccountError) {
    struct Case {
        const char* what;
        QString path;
        std::function<QString()> call;
    };
    const Case cases[] = {
        {"createInboundPlan", kApi + "/inboundPlans",
         [] { return client().createInboundPlan(planRequest({itemInput(kBook, 1)})).errorText(); }},
        {"getLabels", QStringLiteral("/fba/inbound/v0/shipments/FBA19X/labels"),
         [] { return client().getLabels_PageType_totalBox("FBA19X", "PackageLabel_Letter_2", 7).errorText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb.clearRequests();
        // Exactly two refusals are queued for this path, so a wrongly sent third request would get
        // past them and show up in the count.
        sb.expireTokenNext(2, c.path);
        const QString error = c.call();
        EXPECT_TRUE(error.startsWith("Your Amazon account did not accept Orvanta's access")) << error.toStdString();
        // This marker must not reach the caller in place of the readable account message.
        EXPECT_FALSE(error.contains("TOKEN REFUSED")) << error.toStdString();
        EXPECT_EQ(sb.requestCount(c.path), 2);
    }
    EXPECT_TRUE(clock->sleeps().empty());
}

// The same status means different things by operation: listPrepDetails takes a 202 as an error and
// repeats, while listPackingOptions reads it as a normal reply. The last part sends the same prep
// details with a 200 to show that the status, not the body, made the difference.
TEST_F(InboundFrame, A202IsASuccessEverywhereButForThePrepDetails) {
    const QByteArray prepDetails = R"({"mskuPrepDetails":[{"msku":"A","prepCategory":"NONE","prepTypes":[]}]})";
    sb.answerNext(2, 202, prepDetails);
    const ListPrepDetailsResponse prep = client().listPrepDetails("A");
    EXPECT_EQ(prep.errorText(), QString::fromUtf8(prepDetails));  // the shared error text: the body
    EXPECT_EQ(sb.requestCount(kApi), 2);                           // one repeat, as for any error
    // The body does hold one SKU, but a reply taken as an error is not read into the result.
    EXPECT_TRUE(prep.mskuPrepDetails.isEmpty());

    sb.clearRequests();
    sb.answerNext(1, 202,
                  R"({"packingOptions":[{"packingOptionId":"po1","fees":[],"discounts":[],"packingGroups":["pg1"],)"
                  R"("status":"OFFERED","supportedConfigurations":[],"supportedShippingConfigurations":[]}]})");
    const ListPackingOptionsResponse options = client().listPackingOptions_nextToken("wf1", "");
    EXPECT_FALSE(options.hasError());
    ASSERT_EQ(options.packingOptions.size(), 1);
    EXPECT_EQ(sb.requestCount(kApi), 1);

    sb.answerNext(1, 200, prepDetails);
    const ListPrepDetailsResponse ok = client().listPrepDetails("A");
    EXPECT_FALSE(ok.hasError());
    ASSERT_EQ(ok.mskuPrepDetails.size(), 1);
    // A reply that was read is also logged in full, as the operation's name, a colon and the raw
    // body.
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("listPrepDetails: ") + QString::fromUtf8(prepDetails)));
}

// A success status with a broken body means the marketplace may already have acted, so the client
// reports it at once and does not repeat, for reads as well as writes.
TEST_F(InboundFrame, AnUnreadableSuccessIsOneRequestAndAFinalError) {
    const QString unreadable = QStringLiteral("ERROR: The marketplace sent a reply that could not be read");
    const std::vector<std::pair<const char*, std::function<QString()>>> calls = {
        {"createInboundPlan", [] { return client().createInboundPlan(planRequest({itemInput(kBook, 1)})).errorText(); }},
        {"listPackingOptions", [] { return client().listPackingOptions_nextToken("wf1", "").errorText(); }},
        {"getShipment", [] { return client().getShipment_shipmentId("wf1", "sh1").errorText(); }},
        {"cancelInboundPlan", [] { return client().cancelInboundPlan("wf1").errorText(); }},
        {"getInboundOperationStatus", [] { return client().getInboundOperationStatus("op1").errorText(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        sb.clearRequests();
        // Only one broken reply is queued: a repeat would be answered normally, and both the error
        // text and the count would then differ.
        sb.malformedNext(1);
        EXPECT_EQ(call(), unreadable);
        EXPECT_EQ(sb.requestCount(), 1);
    }
    EXPECT_TRUE(clock->sleeps().empty());
}

// A rename is judged by its status alone, as the reply "not json" passes just like an empty one.
// Both renames, of a plan and of a shipment, must behave alike.
TEST_F(InboundFrame, ARenameSucceedsOn200202And204WithOrWithoutABody) {
    const std::pair<int, QByteArray> replies[] = {{204, ""}, {200, ""}, {202, "not json"}, {200, R"({"x":1})"}};
    for (const auto& [status, body] : replies) {
        SCOPED_TRACE(status);
        sb.clearRequests();
        // One reply for each of the two renames below. A repeat of the first would use up the
        // second's reply and raise the count to three.
        sb.answerNext(2, status, body);
        const GeneralResponse plan = client().updateInboundPlanName_name("wf1", "Renamed");
        EXPECT_EQ(plan.error, QString(""));
        UpdateShipmentNameRequest r;
        r.name = QStringLiteral("Shipment 2");
        const GeneralResponse shipment = client().updateShipmentName_shipmentId_content("wf1", "sh1", r);
        EXPECT_EQ(shipment.error, QString(""));
        EXPECT_EQ(sb.requestCount(), 2);
    }
}

// The first try meets a 503 and the repeat a 204. A rename may be repeated after a server error,
// unlike a create, because setting the same name twice changes nothing more.
TEST_F(InboundFrame, EveryRepeatOfOneRenameSendsTheSameBody) {
    sb.failNext(1, 503, kApi);
    sb.answerNext(1, 204, "");
    EXPECT_EQ(client().updateInboundPlanName_name("wf1", "Second try").error, QString(""));
    const auto sent = sb.requests(kApi);
    ASSERT_EQ(sent.size(), 2);
    // Compared as exact text, so spacing and layout count too: the digest is taken over these
    // bytes and must stay the same on each try.
    EXPECT_EQ(sent[0].body, R"({"name":"Second try"})");
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(sent[1].header("x-amz-content-sha256"), sent[0].header("x-amz-content-sha256"));
}

// Listing plans has its own rule: the four client errors tried here give "STOP" after one request,
// and a server error is repeated once before its message is handed on.
TEST_F(InboundFrame, ListingPlansStopsAtOnceOnClientErrorsAndRepeatsAServerErrorOnce) {
    for (int status : {400, 401, 403, 404}) {
        SCOPED_TRACE(status);
        sb.clearRequests();
        sb.answerNext(1, status, R"({"errors":[{"code":"X","message":"refused"}]})");
        // The message "refused" from the reply is dropped; the caller sees just this fixed word.
        EXPECT_EQ(client().listInboundPlans_paginationToken("ACTIVE", "").errorText(), "STOP");
        EXPECT_EQ(sb.requestCount(), 1);
    }
    // Has to come before the server error part, which does pause. The count of one pause at the
    // end relies on none having been recorded up to here.
    EXPECT_TRUE(clock->sleeps().empty());

    sb.clearRequests();
    // Both tries fail, so the error text is taken from the message inside the reply's errors list.
    sb.answerNext(2, 500, R"({"errors":[{"code":"InternalFailure","message":"Try again later"}]})");
    EXPECT_EQ(client().listInboundPlans_paginationToken("ACTIVE", "").errorText(), "Try again later");
    EXPECT_EQ(sb.requestCount(), 2);
    EXPECT_EQ(sleepsMs().size(), 1u);
}

// The client must have a token before it may call the marketplace. When the renewal fails, the
// operation returns that failure's text and never gets to its own request.
TEST_F(InboundFrame, ARefusedGateSendsNothingAndWritesNoUsageRow) {
    FulfillmentInbound2024 api;
    api.setCredential(spapitest::connectedCredential(sb, kUS, false));  // no access token: the gate renews it
    // Limited to the renewal's path, so a request that slipped through to the marketplace would be
    // answered and counted below.
    sb.failNext(2, 500, "/OrvantaClientAPI");
    const GeneralResponse reply = api.generatePackingOptions("wf1");
    EXPECT_EQ(reply.errorText(), "Internal Server Error");
    EXPECT_EQ(sb.requestCount(kApi), 0);
    // Usage rows stand for marketplace requests; the failed renewal leaves none.
    EXPECT_TRUE(usageRows(fx.mainContext()).isEmpty());
}

// Creating a plan is not repeatable: after a lost reply the plan may exist, and a second request
// would make another. So the client repeats only where the reply says the request was turned away.
TEST_F(InboundFrame, ACreateWhoseConnectionDroppedIsNotSentAgain) {
    sb.dropConnectionNext(1, kApi + "/inboundPlans");
    const CreateInboundPlanResponse created = client().createInboundPlan(planRequest({itemInput(kBook, 3)}));
    EXPECT_TRUE(created.hasError());
    EXPECT_FALSE(created.inboundPlanId);
    EXPECT_EQ(sb.requestCount(kApi + "/inboundPlans"), 1);
    // A dropped connection has no HTTP status, so its usage row carries 600 instead.
    EXPECT_EQ(usageCodes(fx.mainContext()), (QList<qint64>{600}));
    EXPECT_EQ(sb.inboundPlanIds().size(), 1);  // the marketplace made it all the same

    // Nor after a server error; a rate limit or a rejected token is repeated.
    sb.clearRequests();
    // Just one failure is queued, so a repeat would succeed and make hasError() false.
    sb.failNext(1, 500, kApi + "/inboundPlans");
    EXPECT_TRUE(client().createInboundPlan(planRequest({itemInput(kBook, 3)})).hasError());
    EXPECT_EQ(sb.requestCount(kApi + "/inboundPlans"), 1);

    sb.clearRequests();
    sb.throttleNext(1, kApi + "/inboundPlans");
    sb.expireTokenNext(1, kApi + "/inboundPlans");
    const CreateInboundPlanResponse third = client().createInboundPlan(planRequest({itemInput(kBook, 3)}));
    EXPECT_EQ(third.errorText(), "");
    EXPECT_TRUE(third.inboundPlanId);
    // One rate limit, one refused token and then the success make three requests. The two kinds of
    // refusal are repeated within the same call.
    EXPECT_EQ(sb.requestCount(kApi + "/inboundPlans"), 3);
}

// For each way of spoiling the reply, checks that the caller gets an error and no id, that nothing
// is sent again, and that the plan still turns up in the listing once its 150 seconds of creation
// are over.
TEST_F(InboundFrame, ACreateReplyCutShortOrWithoutItsIdNamesNoPlanThatTheMarketplaceMadeAndListsLate) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString error;
    };
    const Case cases[] = {
        {"a body cut short, its length matching", [this] { sb.cutNextInboundPlanReply(150); },
         SPAPIClient::unreadableReplyText()},
        {"a success without the plan id", [this] { sb.answerNextInboundPlanWithoutId(150); },
         SPAPIClient::unreadableReplyText()},  // the plan id is a required part of the reply
        {"a body cut short, asked through a standalone run's control",
         [this] {
             // Sets up the same cut reply as the first case, but over HTTP. The status is checked
             // so that a rejected control call is not mistaken for a client fault.
             const HttpResponse set = Http::post(QUrl(sb.baseUrl() + "/_sandbox/inbound/nextPlanReply"),
                                                 R"({"reply":"cut","creationSeconds":150})");
             EXPECT_EQ(set.status, 200);
         },
         SPAPIClient::unreadableReplyText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb.clearRequests();
        // Plans from earlier cases stay in the sandbox, so the new one is found by taking these
        // ids away from the later list. It must be read before the create.
        const QStringList before = sb.inboundPlanIds();
        c.spoil();
        FulfillmentInbound2024 api = client();
        const CreateInboundPlanResponse created = api.createInboundPlan(planRequest({itemInput(kBook, 3)}));
        EXPECT_EQ(created.errorText(), c.error);
        EXPECT_FALSE(created.inboundPlanId);
        // A whole reply of a success status: not sent again.
        EXPECT_TRUE(api.lastStatus() == 200 || api.lastStatus() == 202) << api.lastStatus();
        EXPECT_EQ(sb.requestCount(kApi + "/inboundPlans"), 1);
        QStringList made = sb.inboundPlanIds();
        for (const QString& id : before) made.removeAll(id);
        ASSERT_EQ(made.size(), 1);  // made all the same

        // Listed only once its creation has run, minutes later.
        const auto listed = [&] {
            for (const InboundPlan2026& p : client().listInboundPlans_paginationToken("ACTIVE", "").inboundPlans) {
                if (p.inboundPlanId == made.first()) return true;
            }
            return false;
        };
        // Stops one second short of the 150 the case asked for. The next step reaches exactly 150,
        // which pins the moment from which the plan is listed.
        clock->advance(std::chrono::seconds(149));
        EXPECT_FALSE(listed());
        clock->advance(std::chrono::seconds(1));
        EXPECT_TRUE(listed());
    }
    // The next plan answers whole again; the control knows no other replies.
    EXPECT_TRUE(client().createInboundPlan(planRequest({itemInput(kBook, 1)})).inboundPlanId);
    EXPECT_EQ(Http::post(QUrl(sb.baseUrl() + "/_sandbox/inbound/nextPlanReply"), R"({"reply":"late"})").status, 400);
}

// Compares the offset the client works out with one calculated here, for a marketplace clock that
// runs behind, level and ahead. The plan is made after the offset is set, so that its creation
// date carries the offset too.
TEST_F(InboundFrame, TheMarketplacesClockIsReadFromTheDateHeaderOfTheLastReply) {
    for (int offset : {-60, 0, 90}) {
        SCOPED_TRACE(offset);
        if (offset == 90) {
            // As a standalone run sets it.
            const HttpResponse set = Http::post(QUrl(sb.baseUrl() + "/_sandbox/inbound/clock"), R"({"offsetSeconds":90})");
            EXPECT_EQ(set.status, 200);
        } else {
            sb.setMarketplaceClockOffset(offset);
        }
        // Some milliseconds into the second: the header gives whole seconds.
        clock->advance(std::chrono::milliseconds(400));
        // The offset is kept per client, so a new one starts without a value and must not report
        // zero, which would look like a measured match.
        FulfillmentInbound2024 api = client();
        EXPECT_FALSE(api.marketplaceClockOffsetMs());  // no reply yet
        const QString plan = activePlan();
        const ListInboundPlansResponse page = api.listInboundPlans_paginationToken("ACTIVE", "");
        ASSERT_EQ(page.errorText(), "");
        // Read straight after the listing and before the clock moves again, so it equals the
        // moment the reply arrived.
        const qint64 arrived = clock->now().toMSecsSinceEpoch();
        const qint64 stamped = arrived + offset * 1000;
        // The header drops the milliseconds, so the result falls short of the true offset by that
        // part. If the reply arrives 400 ms into a second with an offset of 90, the client must
        // report 90000 - 400 = 89600 ms.
        EXPECT_EQ(api.marketplaceClockOffsetMs(), std::optional<qint64>(stamped - stamped % 1000 - arrived));
        // Plans are dated by the marketplace's clock.
        bool listed = false;
        for (const InboundPlan2026& p : page.inboundPlans) {
            if (p.inboundPlanId != plan) continue;
            listed = true;
            const QDateTime created = QDateTime::fromString(p.createdAt.value_or(QString()), Qt::ISODate);
            // Two seconds of tolerance are far less than the offsets of 60 and 90 seconds, so a
            // plan dated by the test's own clock would still fail in those cases.
            EXPECT_NEAR(double(clock->now().msecsTo(created)), offset * 1000.0, 2000.0);
        }
        // Without this the date check could be skipped unnoticed, because the loop passes over
        // other plans.
        EXPECT_TRUE(listed);
    }
}

// Needs no sandbox, as httpDate is static. An invalid result is how the parser says no, so callers
// must check isValid() before using the date.
TEST(InboundDateHeader, OnlyTheFormServersSendIsRead) {
    const QDateTime noon(QDate(2026, 3, 5), QTime(12, 0, 7), QTimeZone::utc());
    EXPECT_EQ(FulfillmentInbound2024::httpDate("Thu, 05 Mar 2026 12:00:07 GMT"), noon);
    // In turn: no text, a numeric zone instead of GMT, the two older HTTP date forms, a day that
    // February does not have, and an hour past 23. The last two have the right shape, so matching
    // the pattern alone is not enough.
    for (const char* text : {"", "Thu, 05 Mar 2026 12:00:07 +0000", "Thursday, 05-Mar-26 12:00:07 GMT",
                             "Thu Mar  5 12:00:07 2026", "Thu, 31 Feb 2026 12:00:07 GMT", "Thu, 05 Mar 2026 25:00:07 GMT"}) {
        EXPECT_FALSE(FulfillmentInbound2024::httpDate(text).isValid()) << text;
    }
}

// A successful reply can leave the error field in two states: set to an empty text by an operation
// that starts work, or unset by a listing. Code that takes a set field as a failure would
// therefore misread the first.
TEST_F(InboundFrame, TheEmptiedAndTheParsedErrorField) {
    sb.answerNext(1, 202, R"({"operationId":"op1"})");
    const GeneralResponse started = client().generatePackingOptions("wf1");
    ASSERT_TRUE(started.error);  // set to the empty text
    EXPECT_EQ(*started.error, "");
    EXPECT_EQ(started.operationId, QString("op1"));

    sb.answerNext(1, 200, R"({"packingOptions":[]})");
    const ListPackingOptionsResponse listed = client().listPackingOptions_nextToken("wf1", "");
    // Tests whether the field is set, not whether its text is empty; an empty text would fail
    // here.
    EXPECT_FALSE(listed.error);  // left as parsed: the reply has none
}

}  // namespace
