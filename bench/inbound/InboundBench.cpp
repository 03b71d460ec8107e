// Reading the two largest inbound-plan replies the program meets: a page of
// 1,000 plan items, and a page of 200 boxes of 20 items each (read and
// stamped with the shipment id, as listShipmentBoxes does).
#include "inbound/InboundPlanModels.h"
#include "inbound/ShipmentModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

QJsonObject itemJson(int i) {
    return QJsonObject{{"asin", QStringLiteral("B0BENCH%1").arg(i % 1000, 3, 10, QLatin1Char('0'))},
                       {"fnsku", QStringLiteral("X00BENCH%1").arg(i % 1000, 2, 10, QLatin1Char('0'))},
                       {"msku", QStringLiteral("BENCH-SKU-%1").arg(i, 5, 10, QLatin1Char('0'))},
                       {"labelOwner", "SELLER"},
                       {"quantity", 1 + i % 24},
                       {"expiration", "2027-06-30"},
                       {"prepInstructions", QJsonArray{QJsonObject{{"prepOwner", "SELLER"}, {"prepType", "ITEM_LABELING"}}}}};
}

QByteArray planItemsPage() {
    QJsonArray items;
    for (int i = 0; i < 1000; ++i) items.append(itemJson(i));
    return QJsonDocument(QJsonObject{{"items", items},
                                     {"pagination", QJsonObject{{"nextToken", "aXRlbXM6MTAwMA== +/="}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray boxesPage() {
    QJsonArray boxes;
    for (int b = 0; b < 200; ++b) {
        QJsonArray items;
        for (int i = 0; i < 20; ++i) items.append(itemJson(b * 20 + i));
        boxes.append(QJsonObject{
            {"boxId", QStringLiteral("FBA19BENCHU%1").arg(b + 1, 6, 10, QLatin1Char('0'))},
            {"packageId", QStringLiteral("pk5e0c3a8e-2f4b-4d7a-9b61-%1").arg(b, 12, 10, QLatin1Char('0'))},
            {"contentInformationSource", "BOX_CONTENT_PROVIDED"},
            {"destinationRegion", QJsonObject{{"countryCode", "US"}, {"state", "IL"}, {"warehouseId", "SBX1"}}},
            {"dimensions", QJsonObject{{"height", 10}, {"length", 14}, {"width", 10}, {"unitOfMeasurement", "IN"}}},
            {"weight", QJsonObject{{"unit", "LB"}, {"value", 18.5}}},
            {"items", items},
            {"quantity", 1},
            {"templateName", QStringLiteral("Box %1").arg(b + 1)}});
    }
    return QJsonDocument(QJsonObject{{"boxes", boxes}}).toJson(QJsonDocument::Compact);
}

void BM_PlanItemsPageOf1000(benchmark::State& state) {
    const QByteArray body = planItemsPage();
    for (auto _ : state) {
        std::optional<ListInboundPlanItemsResponse> page = ListInboundPlanItemsResponse::fromJson(body);
        if (!page || page->items.size() != 1000) state.SkipWithError("the page did not read");
        benchmark::DoNotOptimize(page);
    }
    state.SetLabel(QStringLiteral("%1 KiB").arg(body.size() / 1024).toStdString());
}
BENCHMARK(BM_PlanItemsPageOf1000)->Unit(benchmark::kMillisecond);

void BM_ShipmentBoxesPageOf200With20ItemsEach(benchmark::State& state) {
    const QByteArray body = boxesPage();
    const QString shipmentId = QStringLiteral("sh0c2d2b4c-8f1e-4b7e-a9d0-5e6f7a8b9c0d");
    for (auto _ : state) {
        std::optional<ListShipmentBoxesResponse> page = ListShipmentBoxesResponse::fromJson(body);
        if (!page || page->boxes.size() != 200) state.SkipWithError("the page did not read");
        for (Box& box : page->boxes) box.shipmentId = shipmentId;
        benchmark::DoNotOptimize(page);
    }
    state.SetLabel(QStringLiteral("%1 KiB").arg(body.size() / 1024).toStdString());
}
BENCHMARK(BM_ShipmentBoxesPageOf200With20ItemsEach)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
