// The whole inbound road through the client alone, from the prep details
// to the label PDF read back, over the sandbox's state machine; and the
// rules of that state machine as the client meets them.
#include "InboundRoad.h"

#include "inbound/UnsettledConfirmations.h"

#include <QSet>

#include <algorithm>

using namespace inboundtest;

namespace {

// Takes the inbound client through a shipment's whole life against the sandbox: prep details,
// plan, packing, placement, transportation, delivery window and labels. Most steps start an
// asynchronous operation, and waitFor has to see it succeed before the next step, which takes its
// ids from the lists the former one filled. The first two tests walk that road without and with
// rate limits; the others each check rules such as refusals, cancellation marks and date forms.
// Where a wait is to fail, answer(false) is called first to deal with the window, whose text is
// then found in shown.
const QString kUnlabelled = QStringLiteral("SBX-BIRDS-UVG");  // FBA, no prep category yet

// Holds the walk as a method so that two tests can run it under different sandbox settings. A
// setting that should affect the walk must be made before the call.
class InboundRoadTest : public InboundRoad {
protected:
    // The road; `rateLimited` only changes what the test expects of the sandbox's answers.
    void walkTheRoad() {
        // Small enough that the three packing options and eight carriers below do not fit on one
        // page. The test that looks for page tokens in the requests depends on it.
        sb.setInboundPageSize(2);  // every list comes in pages

        // Prep details: read, then declare the SKU that has none.
        const ListPrepDetailsResponse prep =
            client().listPrepDetails(FulfillmentInbound2024::prepDetailsSkuList({kBook, kTv, kUnlabelled}));
        ASSERT_EQ(prep.errorText(), "");
        ASSERT_EQ(prep.mskuPrepDetails.size(), 3);
        // Entries are read by position: 1 is kTv and 2 is kUnlabelled, in the order in which the
        // SKUs were asked for.
        EXPECT_EQ(prep.mskuPrepDetails[1].prepCategory, QString("FRAGILE"));
        EXPECT_EQ(prep.mskuPrepDetails[1].labelOwnerConstraint, QString("SELLER_ONLY"));
        EXPECT_EQ(prep.mskuPrepDetails[2].prepCategory, QString("UNKNOWN"));
        SetPrepDetailsRequest declare;
        declare.marketplaceId = kUS;
        MskuPrepDetailInput none;
        none.msku = kUnlabelled;
        none.prepCategory = QStringLiteral("NONE");
        none.prepTypes = QStringList{QStringLiteral("ITEM_NO_PREP")};
        declare.mskuPrepDetails = {none};
        // Has to succeed before the plan is created: with the category still UNKNOWN, the creation
        // fails with FBA_INB_0182, as a later test shows.
        ASSERT_TRUE(waitFor(client().setPrepDetails(declare), QStringLiteral("Set preparation details")));

        // The plan and its packing options: three, one of them expired.
        const QString plan = createPlan({itemInput(kBook, 4), itemInput(kTv, 2), itemInput(kUnlabelled, 1)});
        ASSERT_EQ(plan.size(), 38);
        // Reads the first page only, which is enough while this is the one plan.
        const ListInboundPlansResponse active = client().listInboundPlans_paginationToken("ACTIVE", "");
        ASSERT_FALSE(active.inboundPlans.isEmpty());
        EXPECT_EQ(active.inboundPlans.first().inboundPlanId, plan);
        EXPECT_EQ(active.inboundPlans.first().sourceAddress.addressLine1, QString("1 Main St"));
        ASSERT_TRUE(waitFor(client().generatePackingOptions(plan), QStringLiteral("Generate packing options")));
        const QList<PackingOption> options = packingOptions(plan);
        ASSERT_EQ(options.size(), 3);
        EXPECT_EQ(std::count_if(options.begin(), options.end(),
                                [](const PackingOption& o) { return o.status == QStringLiteral("EXPIRED"); }),
                  1);
        // The option is chosen by its two packing groups, not by its place in the list. The result
        // is dereferenced at once, so the plan must offer such an option. The groups are optional
        // and tested for presence first.
        const PackingOption split = *std::find_if(options.begin(), options.end(), [](const PackingOption& o) {
            return o.packingGroups && o.packingGroups->size() == 2;
        });
        EXPECT_FLOAT_EQ(split.totalDiscount(), 1.5f);
        ASSERT_TRUE(waitFor(client().confirmPackingOption_packingOptionId(plan, *split.packingOptionId),
                            QStringLiteral("Confirm Packing Option")));

        // Packed: one box per SKU line of each group.
        QList<std::pair<QString, QList<InventoryItem>>> groups;
        int units = 0;
        for (const QString& group : *split.packingGroups) {
            // Keeps the group id with its items, since the packing information has to name the
            // group that each box belongs to.
            groups.append({group, groupItems(plan, group)});
            for (const InventoryItem& item : groups.last().second) {
                units += item.quantity;
                EXPECT_TRUE(item.fnsku && item.fnsku->startsWith("X00SBX"));
            }
        }
        // The groups of the split option together hold the whole plan, 4 + 2 + 1, with no unit
        // lost or doubled.
        EXPECT_EQ(units, 7);
        // Must come before the placement options are generated, which fail for a plan without
        // accepted packing information.
        ASSERT_TRUE(waitFor(client().setPackingInformation_content(plan, packingOf(groups)),
                            QStringLiteral("Set Packing Information")));

        // Placement: the two-shipment option costs less than nothing.
        ASSERT_TRUE(waitFor(client().generatePlacementOptions_content(plan, {}), QStringLiteral("Placement")));
        QList<PlacementOption> placements = placementOptions(plan);
        ASSERT_EQ(placements.size(), 2);
        // Cheapest first, so that first() is the option to confirm whatever order the sandbox
        // lists them in.
        std::sort(placements.begin(), placements.end(),
                  [](const PlacementOption& a, const PlacementOption& b) { return a.total() < b.total(); });
        const PlacementOption placement = placements.first();
        EXPECT_EQ(placement.shipments(), 2);
        // A total below zero means that the option's discounts outweigh its fees.
        EXPECT_LT(placement.total(), 0.0f);
        // Reads the shipments of both options before one is confirmed, so a shipment must be
        // readable while its placement is only on offer.
        for (const PlacementOption& p : placements) {
            for (const QString& shipment : *p.shipmentIds) {
                const GetShipmentResponse read = client().getShipment_shipmentId(plan, shipment);
                ASSERT_TRUE(read.shipment);
                EXPECT_EQ(read.shipment->shipmentId, shipment);
                EXPECT_FALSE(read.shipment->destination->translate().isEmpty());
            }
        }
        ASSERT_TRUE(waitFor(client().confirmPlacementOption_placementOptionId(plan, *placement.placementOptionId),
                            QStringLiteral("Placement")));
        const QString first = placement.shipmentIds->at(0);
        const QString second = placement.shipmentIds->at(1);
        QList<Box> boxes = shipmentBoxes(plan, first) + shipmentBoxes(plan, second);
        // One box was packed for each of the three SKU lines, and placement only spreads them over
        // the two shipments.
        EXPECT_EQ(boxes.size(), 3);
        for (const Box& box : boxes) EXPECT_TRUE(box.shipmentId == first || box.shipmentId == second);

        // Transportation: the partnered carrier for one shipment, a carrier
        // that needs a confirmed delivery window for the other.
        ASSERT_TRUE(generateTransportation(plan, placement));
        const QList<TransportationOption> carriers = transportationOptions(plan, *placement.placementOptionId);
        EXPECT_EQ(carriers.size(), 8);
        for (const TransportationOption& o : carriers) EXPECT_EQ(o.placementOptionId, placement.placementOptionId);
        const TransportationOption* ups = optionOf(carriers, first, "UPSN");
        const TransportationOption* fedex = optionOf(carriers, second, "FDEG");
        // Stops here if a carrier is not offered, since both pointers are dereferenced from the
        // next line on.
        ASSERT_TRUE(ups && fedex);
        EXPECT_GT(ups->fees(), 0.0f);
        EXPECT_FALSE(ups->isComfirmWindow());
        // The two carriers differ on purpose: the UPSN option can be confirmed as it is, the FDEG
        // one only after a delivery window for its shipment.
        EXPECT_TRUE(fedex->isComfirmWindow());

        ASSERT_TRUE(waitFor(client().generateDeliveryWindowOptions_shipmentId(plan, second),
                            QStringLiteral("Delivery window")));
        const QList<DeliveryWindowOption> windows = deliveryWindows(plan, second);
        ASSERT_EQ(windows.size(), 3);
        // The windows start 3, 5 and 7 days from the test clock's today, so this picks the middle
        // one by its date and not by its position.
        const QDate fifthDay = clock->now().date().addDays(5);
        const auto onDay = std::find_if(windows.begin(), windows.end(), [&](const DeliveryWindowOption& w) {
            return w.startDate1() && w.startDate1()->date() == fifthDay;
        });
        ASSERT_NE(onDay, windows.end());
        EXPECT_EQ(onDay->shipmentId, second);
        // Has to be done before the carriers are confirmed, or the confirmation is refused because
        // the second shipment lacks its window.
        ASSERT_TRUE(waitFor(client().confirmDeliveryWindowOptions_shipmentId_deliveryWindowOptionId(
                                plan, second, *onDay->deliveryWindowOptionId),
                            QStringLiteral("Delivery window")));

        ConfirmTransportationOptionsRequest confirm;
        // One selection per shipment of the placement; a shipment left out makes the whole
        // confirmation fail.
        for (const TransportationOption* o : {ups, fedex}) {
            TransportationSelection s;
            s.shipmentId = o->shipmentId;
            s.transportationOptionId = o->transportationOptionId;
            confirm.transportationSelections.append(s);
        }
        ASSERT_TRUE(waitFor(client().confirmTransportationOptions_content(plan, confirm), QStringLiteral("Carrier")));
        const GetShipmentResponse shipped = client().getShipment_shipmentId(plan, first);
        ASSERT_TRUE(shipped.shipment);
        EXPECT_EQ(shipped.shipment->selectedTransportationOptionId, ups->transportationOptionId);
        // The confirmation id appears once transportation is confirmed. The labels are asked for
        // with this id and not with the shipment id.
        ASSERT_TRUE(shipped.shipment->shipmentConfirmationId);
        const QString confirmation = *shipped.shipment->shipmentConfirmationId;

        // The names.
        UpdateShipmentNameRequest rename;
        rename.name = QStringLiteral("Spring restock 1 of 2");
        EXPECT_EQ(client().updateShipmentName_shipmentId_content(plan, first, rename).error, QString(""));
        EXPECT_EQ(client().getShipment_shipmentId(plan, first).shipment->name, rename.name);
        EXPECT_EQ(client().updateInboundPlanName_name(plan, "Spring restock (renamed)").error, QString(""));
        // Follows the page tokens to the end, because a plan may stand on any page. The plan is
        // then matched by both id and new name.
        const QList<InboundPlan2026> listed = allPages<ListInboundPlansResponse, InboundPlan2026>(
            [&](const QString& token) { return client().listInboundPlans_paginationToken("ACTIVE", token); },
            [](const ListInboundPlansResponse& p) { return p.inboundPlans; });
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const InboundPlan2026& p) {
            return p.inboundPlanId == plan && p.name == QStringLiteral("Spring restock (renamed)");
        }));
        const QList<PlanItem> items = allPages<ListInboundPlanItemsResponse, PlanItem>(
            [&](const QString& token) { return client().listInboundPlanItems_nextToken(plan, token); },
            [](const ListInboundPlanItemsResponse& p) { return p.items; });
        // Three items at two per page: a client that stopped after the first page would find 2.
        EXPECT_EQ(items.size(), 3);

        // The labels of the first shipment, one page per box, read back.
        const QList<Box> firstBoxes = shipmentBoxes(plan, first);
        const GetLabelsResponse labels =
            client().getLabels_PageType_totalBox(confirmation, "PackageLabel_Letter_2", quint64(firstBoxes.size()));
        ASSERT_EQ(labels.errorText(), "");
        ASSERT_TRUE(labels.payload && labels.payload->DownloadURL);
        // Fetched straight away, since the address stops working after 15 seconds on the test
        // clock.
        const HttpResponse pdf = download(*labels.payload->DownloadURL);
        ASSERT_EQ(pdf.status, 200);
        ASSERT_TRUE(pdf.body.startsWith("%PDF"));
        const QStringList pages = pdfPages(pdf.body);
        ASSERT_EQ(pages.size(), firstBoxes.size());
        EXPECT_TRUE(pages[0].contains(confirmation));
        // Both %1 are replaced by the same number, so for two boxes the last page must read "Box 2
        // of 2".
        EXPECT_TRUE(pages.last().contains(QStringLiteral("Box %1 of %1").arg(firstBoxes.size())));
    }
};

TEST_F(InboundRoadTest, FromPrepDetailsToTheLabelPdf) {
    walkTheRoad();
    // Page tokens of the sandbox hold what a client must encode.
    bool sawToken = false;
    for (const SandboxRequest& r : sb.requests(kApi)) {
        if (!r.rawQuery.contains("paginationToken=")) continue;
        sawToken = true;
        // The encoded forms of a space, a plus, a slash and an equals sign. Sent raw, a plus could
        // be read as a space and the token would no longer match.
        EXPECT_TRUE(r.rawQuery.contains("%20%2B%2F%3D")) << r.rawQuery.toStdString();
    }
    // Without this the loop above would pass even if no request had carried a token.
    EXPECT_TRUE(sawToken);
    // Both success statuses of the asynchronous operations were met.
    QSet<int> statuses;
    for (const SandboxRequest& r : sb.requests(kApi)) {
        // Reads are left out: the statuses of interest are those given to calls that change
        // something.
        if (r.method != "GET") statuses.insert(r.status);
    }
    EXPECT_TRUE(statuses.contains(200));
    EXPECT_TRUE(statuses.contains(202));
    // One usage row is written per request. The rows also cover the label requests under
    // /fba/inbound/v0, so those are taken off before comparing.
    EXPECT_EQ(sb.requestCount(kApi), int(usageRows(fx.mainContext()).size()) - sb.requestCount("/fba/inbound/v0"));
}

TEST_F(InboundRoadTest, OneRoadWithRateLimitsOnMeetsNo429) {
    // Set before the walk, so the client's own pacing has to keep every request within the limits.
    sb.setRateLimitsEnforced(true);
    walkTheRoad();
    for (const SandboxRequest& r : sb.requests()) EXPECT_NE(r.status, 429) << r.method.toStdString() << " " << r.path.toStdString();

    // The limits were on: seven plan lists in one instant are one beyond the burst of six.
    const QString token = client().credential->access_token;
    int refused = 0;
    for (int i = 0; i < 7; ++i) {
        const HttpResponse reply =
            Http::get(QUrl(sb.spApiEndpoint() + "inbound/fba/2024-03-20/inboundPlans?status=ACTIVE"),
                      {{"x-amz-access-token", token.toUtf8()},
                       {"x-amz-date", QLocale::c().toString(clock->now(), "yyyyMMdd'T'HHmmss'Z'").toLatin1()}});
        if (reply.status == 429) ++refused;
    }
    // At least one and not exactly one, because the walk may already have used part of the burst.
    EXPECT_GE(refused, 1);
}

TEST_F(InboundRoadTest, ACancelledPlanLeavesTheActiveListAndRefusesChanges) {
    const QString plan = createPlan({itemInput(kBook, 1)});
    // Only starts the cancellation; the list is read once before waitFor and once after it to show
    // when the plan changes state.
    const GeneralResponse cancel = client().cancelInboundPlan(plan);
    ASSERT_EQ(cancel.errorText(), "");
    ASSERT_TRUE(cancel.operationId);
    // Until the cancellation is reported done, the plan is still active.
    EXPECT_EQ(client().listInboundPlans_paginationToken("ACTIVE", "").inboundPlans.size(), 1);
    EXPECT_TRUE(waitFor(cancel, QStringLiteral("Cancel Workflow")));
    EXPECT_TRUE(client().listInboundPlans_paginationToken("ACTIVE", "").inboundPlans.isEmpty());
    const ListInboundPlansResponse voided = client().listInboundPlans_paginationToken("VOIDED", "");
    ASSERT_EQ(voided.inboundPlans.size(), 1);
    EXPECT_EQ(voided.inboundPlans[0].status, QString("VOIDED"));

    // The loop below judges the status of each logged request, so the successful ones from before
    // must go.
    sb.clearRequests();
    const QString refused = QStringLiteral("Inbound plan %1 has been cancelled and can no longer be changed").arg(plan);
    EXPECT_EQ(client().generatePackingOptions(plan).errorText(), refused);
    EXPECT_EQ(client().updateInboundPlanName_name(plan, "Too late").errorText(), refused);
    // The program's own cancellation stands marked: the plan is read, found
    // cancelled, and no second cancellation is sent.
    const GeneralResponse again = client().cancelInboundPlan(plan);
    EXPECT_EQ(again.errorText(), "");
    // Tells an answer found by reading the plan from one to a cancellation that was really sent.
    EXPECT_TRUE(again.settledFromState);
    for (const SandboxRequest& r : sb.requests(kApi)) {
        EXPECT_FALSE(r.path.endsWith(QLatin1String("/cancellation"))) << "a cancellation sent again";
        // The conditional gives the expected status: 200 for the read of the plan itself, 400 for
        // the two refused changes. The items are read only after this loop, since that GET has
        // another path ending and would be expected to fail.
        EXPECT_EQ(r.status, r.method == QLatin1String("GET") && r.path.endsWith(plan) ? 200 : 400)
            << r.method.toStdString() << " " << r.path.toStdString();
    }
    // Its items can still be read.
    EXPECT_EQ(client().listInboundPlanItems_nextToken(plan, "").items.size(), 1);
}

TEST_F(InboundRoadTest, ACreationTheMarketplaceCannotDoFailsWithAProblemPerSku) {
    // Queued now, although the window opens only in the waitFor further down.
    answer(false);
    const CreateInboundPlanResponse created =
        client().createInboundPlan(planRequest({itemInput(kBook, 1), itemInput(kUnlabelled, 2), itemInput("SBX-MUG-SG", 1)}));
    // The creation request itself is accepted; the problems with the SKUs come out only in the
    // status of its operation.
    ASSERT_EQ(created.errorText(), "");
    // waitFor takes a GeneralResponse, so the operation id of the creation reply is moved into
    // one.
    GeneralResponse started;
    started.operationId = created.operationId;
    EXPECT_FALSE(waitFor(started, QStringLiteral("Create Workflow")));
    ASSERT_EQ(shown.size(), 1u);
    // This test does not declare a prep category for kUnlabelled first, as the walk does, so the
    // SKU fails here.
    EXPECT_TRUE(shown[0].startsWith("FBA_INB_0182\nERROR: Prep classification for this SKU was missing"));
    EXPECT_TRUE(shown[0].contains("There's an input error with the resource 'SBX-BIRDS-UVG'."));
    EXPECT_TRUE(shown[0].contains("FBA_INB_0004\nERROR: The SKU SBX-MUG-SG is not fulfilled by Amazon."));
    // One unfit SKU stops the whole creation: kBook alone would do, yet no plan is left behind.
    EXPECT_TRUE(client().listInboundPlans_paginationToken("ACTIVE", "").inboundPlans.isEmpty());

    // SKUs the seller does not list are refused at once, named in brackets.
    const CreateInboundPlanResponse unknown =
        client().createInboundPlan(planRequest({itemInput("NOPE-1", 1), itemInput(kBook, 1), itemInput("NOPE 2", 1)}));
    // Only the unknown SKUs are named, in the order sent; kBook between them is not.
    EXPECT_EQ(unknown.errorText(), "ERROR: The following MSKUs are not valid: [NOPE-1, NOPE 2].");
    // A comma inside a SKU must not split it when the list is built: the error has to name NOPE,3
    // as one SKU.
    const ListPrepDetailsResponse prep = client().listPrepDetails(FulfillmentInbound2024::prepDetailsSkuList({kBook, "NOPE,3"}));
    EXPECT_EQ(prep.errorText(), "ERROR: The following MSKUs are not valid: [NOPE,3].");
}

TEST_F(InboundRoadTest, ARequestTheModelsRefuseIsA400WithOneErrorPerFault) {
    // The first two faults are the quantity 0 and the owner SOMEONE. The missing phone number and
    // the date in the wrong form below make four.
    CreateInboundPlanRequest request = planRequest({itemInput(kBook, 0, "SOMEONE")});
    request.sourceAddress->phoneNumber.reset();
    request.items.first().expiration = QStringLiteral("31/12/2026");
    const CreateInboundPlanResponse refused = client().createInboundPlan(request);
    // The client joins the errors of one reply with a blank line, so splitting there gives one
    // entry per fault.
    const QStringList faults = refused.errorText().split("\n\n");
    EXPECT_EQ(faults.size(), 4) << refused.errorText().toStdString();
    EXPECT_TRUE(faults.contains("$.sourceAddress.phoneNumber is required"));
    EXPECT_TRUE(faults.contains("$.items[0].quantity must be at least 1"));
    EXPECT_EQ(sb.requestCount(kApi + "/inboundPlans"), 1);  // a create is not sent again

    // Ids of the wrong form in a path, a status the model does not know.
    EXPECT_EQ(client().generatePackingOptions("wf-too-short").errorText(),
              "Parameter inboundPlanId must be at least 38 characters long");
    EXPECT_EQ(client().listInboundPlans_paginationToken("OPEN", "").errorText(), "STOP");
}

TEST_F(InboundRoadTest, ConfirmingTheSamePackingOptionAgainSucceedsAnotherFails) {
    auto [plan, option] = planWithConfirmedOption({itemInput(kBook, 2), itemInput(kTv, 1)}, 2);
    // Confirming again what is already confirmed has to succeed, so a repeat after a lost reply
    // does no harm.
    EXPECT_TRUE(waitFor(client().confirmPackingOption_packingOptionId(plan, *option.packingOptionId),
                        QStringLiteral("Confirm Packing Option")));
    for (const PackingOption& other : packingOptions(plan)) {
        if (other.packingOptionId == option.packingOptionId) continue;
        // Queued anew in each round, because each refused option opens a window of its own.
        answer(false);
        EXPECT_FALSE(waitFor(client().confirmPackingOption_packingOptionId(plan, *other.packingOptionId),
                             QStringLiteral("Confirm Packing Option")));
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown.back().startsWith("FBA_INB_0248\nAnother packing option")) << shown.back().toStdString();
    }
    // A plan of one SKU has one option.
    const QString single = createPlan({itemInput(kBook, 2)});
    EXPECT_TRUE(waitFor(client().generatePackingOptions(single), QStringLiteral("Generate packing options")));
    // A single SKU cannot be divided over two packing groups, so the split option is not offered.
    EXPECT_EQ(packingOptions(single).size(), 1);
}

TEST_F(InboundRoadTest, PackingInformationMustCoverEveryGroupWithItsItems) {
    auto [plan, option] = planWithConfirmedOption({itemInput(kBook, 3), itemInput(kTv, 2)}, 2);
    const QString first = option.packingGroups->at(0);
    QList<InventoryItem> items = groupItems(plan, first);
    // With two SKUs in two groups, each group has one item line; the first holds the 3 units of
    // kBook.
    ASSERT_EQ(items.size(), 1);
    // 3 - 1 = 2, which gives the "holds 3 units ... but its boxes hold 2" problem below.
    items[0].quantity -= 1;  // one unit short
    InventoryItem stranger;
    stranger.msku = kTv;     // of the other group
    stranger.quantity = 1;
    items.append(stranger);
    answer(false);
    // Two letters and 36 digits make 38 characters, the length of a plan's id, so the group is
    // reported as unknown to the plan and not as a malformed id.
    const QString unknownGroup = QStringLiteral("pg") + QString(36, QLatin1Char('0'));
    EXPECT_FALSE(waitFor(client().setPackingInformation_content(plan, packingOf({{first, items}, {unknownGroup, {stranger}}})),
                         QStringLiteral("Set Packing Information")));
    ASSERT_EQ(shown.size(), 1u);
    const QStringList problems = shown[0].split("\n\n");
    // One problem each for the missing unit, the SKU of the other group, the unknown group and the
    // second group left without boxes. They come together in one window, not one per attempt.
    EXPECT_EQ(problems.size(), 4) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Packing group %1 holds 3 units of SKU %2, but its boxes hold 2.").arg(first, kBook)));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("The boxes of packing group %1 hold SKU %2").arg(first, kTv)));
    EXPECT_TRUE(shown[0].contains("is not part of the confirmed packing option"));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Packing group %1 has no boxes.").arg(option.packingGroups->at(1))));
    // Nothing was placed: the placement options need packing information.
    answer(false);
    EXPECT_FALSE(waitFor(client().generatePlacementOptions_content(plan, {}), QStringLiteral("Placement")));
    // The refused attempt does not lock the plan: complete packing is accepted afterwards, and the
    // same placement call that just failed now succeeds.
    EXPECT_TRUE(packAll(plan, option));
    EXPECT_TRUE(waitFor(client().generatePlacementOptions_content(plan, {}), QStringLiteral("Placement")));
    EXPECT_EQ(placementOptions(plan).size(), 2);
}

TEST_F(InboundRoadTest, TransportationIsConfirmedOnlyWithASelectionPerShipmentAndItsWindow) {
    auto [plan, placement] = placedPlan({itemInput(kBook, 2), itemInput(kTv, 1)}, 2);
    ASSERT_TRUE(generateTransportation(plan, placement));
    const QList<TransportationOption> carriers = transportationOptions(plan, *placement.placementOptionId);
    const QString first = placement.shipmentIds->at(0);
    const QString second = placement.shipmentIds->at(1);

    ConfirmTransportationOptionsRequest onlyOne;
    TransportationSelection fedex;
    // FDEG needs a confirmed delivery window and none was made here. With the second shipment left
    // out as well, one request carries two faults.
    fedex.shipmentId = first;
    fedex.transportationOptionId = optionOf(carriers, first, "FDEG")->transportationOptionId;
    onlyOne.transportationSelections = {fedex};
    answer(false);
    EXPECT_FALSE(waitFor(client().confirmTransportationOptions_content(plan, onlyOne), QStringLiteral("Carrier")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Shipment %1 needs a confirmed delivery window").arg(first)));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Shipment %1 has no transportation option selected.").arg(second)));
    // A refused confirmation must not leave half its work behind: the shipment that was selected
    // has no confirmation id either.
    EXPECT_FALSE(client().getShipment_shipmentId(plan, first).shipment->shipmentConfirmationId);

    // The freight carrier's labels need a page size: the client adds it on the repeat.
    ConfirmTransportationOptionsRequest both;
    // Neither of these carriers needs a delivery window, so one selection per shipment is enough
    // to confirm.
    for (const auto& [shipment, code] : {std::pair{first, "UPSN"}, std::pair{second, "ABFS"}}) {
        TransportationSelection s;
        s.shipmentId = shipment;
        s.transportationOptionId = optionOf(carriers, shipment, code)->transportationOptionId;
        both.transportationSelections.append(s);
    }
    EXPECT_TRUE(waitFor(client().confirmTransportationOptions_content(plan, both), QStringLiteral("Carrier")));
    const QString freight = *client().getShipment_shipmentId(plan, second).shipment->shipmentConfirmationId;
    // Counted before the log is cleared, so that the box requests do not mix with the label
    // requests examined below.
    const int freightBoxes = int(shipmentBoxes(plan, second).size());
    sb.clearRequests();
    const GetLabelsResponse labels = client().getLabels_PageType_totalBox(freight, "PackageLabel_Plain_Paper", quint64(freightBoxes));
    ASSERT_EQ(labels.errorText(), "");
    const auto sent = sb.requests("/fba/inbound/v0");
    // Exactly two requests: the first without a page size, which is refused, and the client's own
    // repeat with the number of boxes as PageSize.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0].rawQuery.contains("PageSize"));
    EXPECT_TRUE(sent[1].rawQuery.startsWith(QStringLiteral("PageSize=%1&PageType=PackageLabel_Plain_Paper").arg(freightBoxes)));
    const HttpResponse pdf = download(*labels.payload->DownloadURL);
    EXPECT_EQ(pdfPages(pdf.body).size(), freightBoxes);

    // A label address is valid for 15 seconds.
    clock->advance(std::chrono::seconds(15));
    const HttpResponse late = download(*labels.payload->DownloadURL);
    // The same address worked a moment ago, so only the passed time can explain the refusal.
    EXPECT_EQ(late.status, 403);
    EXPECT_TRUE(late.body.contains("Request has expired"));
}

// A cancellation written down but never sent (the program stopped before
// it left): the plan reads active, so it is sent once more, and once only.
TEST_F(InboundRoadTest, AMarkedCancellationThatNeverLeftIsSentOnceMore) {
    const QString plan = createPlan({itemInput(kBook, 1)});
    const UnsettledConfirmations::Key key = UnsettledConfirmations::key(QStringLiteral("cancelInboundPlan"), plan);
    // Writes the mark that the client sets before sending, without sending anything. This is the
    // state a program leaves when it stops in between.
    ASSERT_TRUE(UnsettledConfirmations::markSending(key, plan));
    // From here on the log holds only what the two calls below send, so a single cancellation can
    // be counted.
    sb.clearRequests();
    const GeneralResponse cancel = client().cancelInboundPlan(plan);
    ASSERT_EQ(cancel.errorText(), "");
    // The mark made the client read the plan first, but an active plan settles nothing, so this
    // answer comes from a real request.
    EXPECT_FALSE(cancel.settledFromState);
    ASSERT_TRUE(cancel.operationId);
    EXPECT_TRUE(waitFor(cancel, QStringLiteral("Cancel Workflow")));
    const GeneralResponse again = client().cancelInboundPlan(plan);
    EXPECT_EQ(again.errorText(), "");
    // Now the plan reads cancelled, and the second call is answered from that without a request to
    // cancel.
    EXPECT_TRUE(again.settledFromState);
    int puts = 0;
    for (const SandboxRequest& r : sb.requests(kApi)) {
        if (r.path.endsWith(QLatin1String("/cancellation"))) ++puts;
    }
    EXPECT_EQ(puts, 1);
    // The mark stays after a success; it is what lets a later call settle by reading the plan.
    EXPECT_TRUE(UnsettledConfirmations::isMarked(key));
}

// A plan the seller cancelled elsewhere, with no mark here: the cancellation
// is sent, refused as cancelled, and leaves no mark behind.
TEST_F(InboundRoadTest, APlanCancelledElsewhereRefusesTheCancellationAndLeavesNoMark) {
    const QString plan = createPlan({itemInput(kBook, 1)});
    // Sends the cancellation without writing a mark, as the check two lines below confirms, and so
    // stands in for one made in another program.
    const GeneralResponse elsewhere = client().cancelInboundPlan_internal(plan);
    ASSERT_EQ(elsewhere.errorText(), "");
    const UnsettledConfirmations::Key key = UnsettledConfirmations::key(QStringLiteral("cancelInboundPlan"), plan);
    ASSERT_FALSE(UnsettledConfirmations::isMarked(key));
    // Without a mark the client has no reason to read the plan first, so it sends the cancellation
    // and gets the refusal as an error. The same call with a mark ends without error in the tests
    // above.
    const GeneralResponse cancel = client().cancelInboundPlan(plan);
    EXPECT_EQ(cancel.errorText(),
              QStringLiteral("Inbound plan %1 has been cancelled and can no longer be changed").arg(plan));
    // A mark left by a refused call would make the next one look like this program's own
    // cancellation and report success.
    EXPECT_FALSE(UnsettledConfirmations::isMarked(key));
}

TEST_F(InboundRoadTest, DeliveryWindowsInEachDateForm) {
    auto [plan, placement] = placedPlan({itemInput(kBook, 2), itemInput(kTv, 1)}, 1);
    const QString shipment = placement.shipmentIds->at(0);
    // Generated once; the loop then reads the same windows three times, and only the written form
    // of their dates changes.
    ASSERT_TRUE(waitFor(client().generateDeliveryWindowOptions_shipmentId(plan, shipment), QStringLiteral("Delivery window")));
    const QDate today = clock->now().date();
    for (auto form : {Sandbox::DeliveryDateForm::DateTime, Sandbox::DeliveryDateForm::Minutes,
                      Sandbox::DeliveryDateForm::BareDate}) {
        sb.setDeliveryWindowDateForm(form);
        const QList<DeliveryWindowOption> windows = deliveryWindows(plan, shipment);
        ASSERT_EQ(windows.size(), 3);
        QList<QDate> days;
        for (const DeliveryWindowOption& w : windows) {
            // An unparsed date leaves startDate1() empty, so the raw text is printed to show which
            // form was not understood.
            ASSERT_TRUE(w.startDate1()) << w.startDate.value_or("").toStdString();
            days.append(w.startDate1()->date());
        }
        // Whatever the form, the same calendar days must come out, in this order: a shift by a day
        // in one form would fail here.
        EXPECT_EQ(days, (QList<QDate>{today.addDays(3), today.addDays(5), today.addDays(7)}));
    }
    // Relies on BareDate being the last form set in the loop. Its text is four digits of year and
    // two each for month and day, with two dashes: 10 characters.
    EXPECT_EQ(deliveryWindows(plan, shipment).first().startDate->size(), 10);  // the bare date
}

}  // namespace
