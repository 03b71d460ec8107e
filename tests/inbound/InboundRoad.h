#pragma once
// A plan walked along the inbound road through the client alone, as the
// windows will walk it: every asynchronous step waited for by
// OperationStatus (its run-loop slices move the test clock, so time passes
// as it would), every list read page by page.
#include "InboundTestSupport.h"

#include "app/OVMessage.h"
#include "platform/Http.h"
#include "spapi/PageTokenGuard.h"

#include <poppler-qt6.h>

#include <memory>

namespace inboundtest {

class InboundRoad : public InboundTest {
protected:
    // The next message window: its text recorded, then closed with OK or Go back.
    void answer(bool goBack) {
        modal.then([this, goBack](QDialog& dialog) {
            auto& message = static_cast<OVMessage&>(dialog);
            shown.append(message.msg());
            if (goBack) {
                message.cmdGoBack();
            } else {
                message.cmdOKClicked();
            }
        });
    }
    QStringList shown;

    // Waits for an operation the way the workflow does; true when it succeeded.
    bool waitFor(const GeneralResponse& started, const QString& stepTitle, bool warnings = true) {
        EXPECT_EQ(started.errorText(), "") << stepTitle.toStdString();
        if (started.hasError() || !started.operationId) return false;
        OperationStatus wait;
        wait.pump = [this](int ms) { clock->advance(std::chrono::milliseconds(ms)); };
        return wait.getOperationStatus_stepTitle_showwarning(*started.operationId, stepTitle, warnings);
    }
    // Every page of a list, following next tokens; `read` answers a page's entries and next token.
    template <class Page, class Entry>
    QList<Entry> allPages(const std::function<Page(const QString&)>& fetch,
                          const std::function<QList<Entry>(const Page&)>& entries) {
        QList<Entry> all;
        PageTokenGuard guard;
        Page page = fetch(QString());
        for (;;) {
            EXPECT_EQ(page.errorText(), "");
            all += entries(page);
            const QString next = page.pagination ? page.pagination->nextToken.value_or(QString()) : QString();
            if (!guard.follow(next)) break;
            page = fetch(guard.current());
        }
        return all;
    }

    QString createPlan(const QList<ItemInput>& items, const QString& name = QStringLiteral("Spring restock")) {
        const CreateInboundPlanResponse created = client().createInboundPlan(planRequest(items, name));
        EXPECT_EQ(created.errorText(), "");
        GeneralResponse started;
        started.operationId = created.operationId;
        EXPECT_TRUE(waitFor(started, QStringLiteral("Create Workflow")));
        return created.inboundPlanId.value_or(QString());
    }
    QList<PackingOption> packingOptions(const QString& plan) {
        return allPages<ListPackingOptionsResponse, PackingOption>(
            [&](const QString& token) { return client().listPackingOptions_nextToken(plan, token); },
            [](const ListPackingOptionsResponse& p) { return p.packingOptions; });
    }
    QList<InventoryItem> groupItems(const QString& plan, const QString& group) {
        return allPages<ListPackingGroupItemsResponse, InventoryItem>(
            [&](const QString& token) {
                return client().listPackingGroupItems_packingGroupId_nextToken(plan, group, token);
            },
            [](const ListPackingGroupItemsResponse& p) { return p.items; });
    }
    QList<PlacementOption> placementOptions(const QString& plan) {
        return allPages<ListPlacementOptionsResponse, PlacementOption>(
            [&](const QString& token) { return client().listPlacementOptions_nextToken(plan, token); },
            [](const ListPlacementOptionsResponse& p) { return p.placementOptions; });
    }
    QList<TransportationOption> transportationOptions(const QString& plan, const QString& placement) {
        return allPages<ListTransportationOptionsResponse, TransportationOption>(
            [&](const QString& token) {
                return client().listTransportationOptions_placementOptionId_nextToken(plan, placement, token);
            },
            [](const ListTransportationOptionsResponse& p) { return p.transportationOptions; });
    }
    QList<Box> shipmentBoxes(const QString& plan, const QString& shipment) {
        return allPages<ListShipmentBoxesResponse, Box>(
            [&](const QString& token) { return client().listShipmentBoxes_shipmentId_nextToken(plan, shipment, token); },
            [](const ListShipmentBoxesResponse& p) { return p.boxes; });
    }
    QList<DeliveryWindowOption> deliveryWindows(const QString& plan, const QString& shipment) {
        return allPages<ListDeliveryWindowOptionsResponse, DeliveryWindowOption>(
            [&](const QString& token) {
                return client().listDeliveryWindowOptions_shipmentId_nextToken(plan, shipment, token);
            },
            [](const ListDeliveryWindowOptionsResponse& p) { return p.deliveryWindowOptions; });
    }

    // The packing information of every group of `option`: one box per item line.
    static SetPackingInformationRequest packingOf(const QList<std::pair<QString, QList<InventoryItem>>>& groups) {
        SetPackingInformationRequest request;
        for (const auto& [group, items] : groups) {
            PackageGroupingInput grouping;
            grouping.packingGroupId = group;
            for (const InventoryItem& item : items) {
                BoxInput box;
                box.contentInformationSource = QStringLiteral("BOX_CONTENT_PROVIDED");
                box.dimensions = Dimensions{};
                box.dimensions->height = 10;
                box.dimensions->length = 14;
                box.dimensions->width = 10;
                box.dimensions->unitOfMeasurement = QStringLiteral("IN");
                box.weight = Weight{};
                box.weight->unit = QStringLiteral("LB");
                box.weight->value = 6.5f;
                ItemInput line = itemInput(item.msku.value_or(QString()), item.quantity,
                                           item.labelOwner.value_or(QStringLiteral("SELLER")), QStringLiteral("SELLER"));
                box.items = {line};
                grouping.boxes.append(box);
            }
            request.packageGroupings.append(grouping);
        }
        return request;
    }

    // A plan with its packing option confirmed: the one with `groupCount` groups.
    std::pair<QString, PackingOption> planWithConfirmedOption(const QList<ItemInput>& items, int groupCount) {
        const QString plan = createPlan(items);
        EXPECT_TRUE(waitFor(client().generatePackingOptions(plan), QStringLiteral("Generate packing options")));
        PackingOption chosen;
        for (const PackingOption& option : packingOptions(plan)) {
            if (option.status.value_or(QString()).compare(QLatin1String("EXPIRED"), Qt::CaseInsensitive) == 0) continue;
            if (option.packingGroups && option.packingGroups->size() == groupCount) chosen = option;
        }
        EXPECT_TRUE(chosen.packingOptionId);
        EXPECT_TRUE(waitFor(client().confirmPackingOption_packingOptionId(plan, chosen.packingOptionId.value_or(QString())),
                            QStringLiteral("Confirm Packing Option")));
        return {plan, chosen};
    }
    // Packs every group of the confirmed option, one box per line, and waits.
    bool packAll(const QString& plan, const PackingOption& option) {
        QList<std::pair<QString, QList<InventoryItem>>> groups;
        for (const QString& group : option.packingGroups.value_or(QStringList())) groups.append({group, groupItems(plan, group)});
        return waitFor(client().setPackingInformation_content(plan, packingOf(groups)), QStringLiteral("Set Packing Information"));
    }
    // A plan packed and placed on the option of `shipments` shipments (confirmed).
    std::pair<QString, PlacementOption> placedPlan(const QList<ItemInput>& items, int shipments) {
        auto [plan, option] = planWithConfirmedOption(items, 2);
        EXPECT_TRUE(packAll(plan, option));
        EXPECT_TRUE(waitFor(client().generatePlacementOptions_content(plan, {}), QStringLiteral("Placement")));
        PlacementOption chosen;
        for (const PlacementOption& p : placementOptions(plan)) {
            if (p.shipments() == shipments) chosen = p;
        }
        EXPECT_TRUE(waitFor(client().confirmPlacementOption_placementOptionId(plan, chosen.placementOptionId.value_or(QString())),
                            QStringLiteral("Placement")));
        return {plan, chosen};
    }
    // Generates transportation for the option's shipments, ready to ship on `day`.
    bool generateTransportation(const QString& plan, const PlacementOption& placement) {
        GenerateTransportationOptionsRequest request;
        request.placementOptionId = placement.placementOptionId.value_or(QString());
        for (const QString& shipment : placement.shipmentIds.value_or(QStringList())) {
            ShipmentTransportationConfiguration c;
            c.shipmentId = shipment;
            c.readyToShipWindow.start = clock->now().addDays(2).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
            request.shipmentTransportationConfigurations.append(c);
        }
        return waitFor(client().generateTransportationOptions_content(plan, request), QStringLiteral("Carrier"), false);
    }
    static const TransportationOption* optionOf(const QList<TransportationOption>& options, const QString& shipment,
                                                const QString& carrierCode) {
        for (const TransportationOption& o : options) {
            if (o.shipmentId == shipment && o.carrier && o.carrier->alphaCode == carrierCode) return &o;
        }
        return nullptr;
    }

    // The document at a label's download address.
    static HttpResponse download(const QString& url) { return Http::get(QUrl(url)); }
    // The text of every page of a PDF, read back.
    static QStringList pdfPages(const QByteArray& pdf) {
        QStringList pages;
        std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
        if (!document || document->isLocked()) return pages;
        for (int i = 0; i < document->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> page = document->page(i);
            pages.append(page ? page->text(QRectF()) : QString());
        }
        return pages;
    }
};

}  // namespace inboundtest
