// The JSON model mapper on a full page of catalog search results (20 items).
#include "spapi/Pagination.h"
#include "spapi/json/JsonModel.h"
#include "spapi/json/JsonWalk.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

struct ItemImage : JsonModel<ItemImage> {
    QString variant, link;
    qint32 height = 0, width = 0;
    static auto fields() {
        return std::tuple{req("variant", &ItemImage::variant), req("link", &ItemImage::link),
                          req("height", &ItemImage::height), req("width", &ItemImage::width)};
    }
};
struct ItemImages : JsonModel<ItemImages> {
    QString marketplaceId;
    QList<ItemImage> images;
    static auto fields() {
        return std::tuple{req("marketplaceId", &ItemImages::marketplaceId), req("images", &ItemImages::images)};
    }
};
struct Summary : JsonModel<Summary> {
    QString marketplaceId;
    std::optional<QString> brand, itemName, manufacturer;
    std::optional<qint32> packageQuantity;
    static auto fields() {
        return std::tuple{req("marketplaceId", &Summary::marketplaceId), opt("brand", &Summary::brand),
                          opt("itemName", &Summary::itemName), opt("manufacturer", &Summary::manufacturer),
                          opt("packageQuantity", &Summary::packageQuantity)};
    }
};
struct Item : JsonModel<Item> {
    QString asin;
    std::optional<QJsonObject> attributes;
    std::optional<QList<ItemImages>> images;
    std::optional<QList<Summary>> summaries;
    static auto fields() {
        return std::tuple{req("asin", &Item::asin), opt("attributes", &Item::attributes), opt("images", &Item::images),
                          opt("summaries", &Item::summaries)};
    }
};
struct Results : JsonModel<Results> {
    qint32 numberOfResults = 0;
    std::optional<Pagination> pagination;
    QList<Item> items;
    static auto fields() {
        return std::tuple{req("numberOfResults", &Results::numberOfResults), opt("pagination", &Results::pagination),
                          req("items", &Results::items)};
    }
};

QByteArray pageOf20() {
    QJsonArray items;
    for (int i = 0; i < 20; ++i) {
        QJsonArray images;
        for (int j = 0; j < 6; ++j) {
            images.append(QJsonObject{{"variant", j == 0 ? "MAIN" : QStringLiteral("PT0%1").arg(j)},
                                      {"link", QStringLiteral("https://images.example/I/%1-%2.jpg").arg(i).arg(j)},
                                      {"height", 1500},
                                      {"width", 1000}});
        }
        items.append(
            QJsonObject{{"asin", QStringLiteral("B0BENCH%1").arg(i, 3, 10, QLatin1Char('0'))},
                        {"attributes", QJsonObject{{"binding", QJsonArray{QJsonObject{{"value", "paperback"}}}}}},
                        {"images", QJsonArray{QJsonObject{{"marketplaceId", "ATVPDKIKX0DER"}, {"images", images}}}},
                        {"summaries", QJsonArray{QJsonObject{{"marketplaceId", "ATVPDKIKX0DER"},
                                                             {"brand", "Bench"},
                                                             {"itemName", QStringLiteral("Bench item %1").arg(i)},
                                                             {"manufacturer", "Bench Works"},
                                                             {"packageQuantity", 1}}}}});
    }
    return QJsonDocument(QJsonObject{{"numberOfResults", 20},
                                     {"pagination", QJsonObject{{"nextToken", "cGFnZToyMA=="}}},
                                     {"items", items}})
        .toJson(QJsonDocument::Compact);
}

void BM_ReadSearchPage(benchmark::State& state) {
    const QByteArray text = pageOf20();
    for (auto _ : state) {
        auto results = Results::fromJson(text);
        benchmark::DoNotOptimize(results);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadSearchPage);

void BM_WriteSearchPage(benchmark::State& state) {
    const auto results = Results::fromJson(pageOf20());
    for (auto _ : state) {
        QByteArray text = results->toJsonText();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_WriteSearchPage);

// The hand-written walk of the same page: the first summary's title of each item.
void BM_WalkSearchPage(benchmark::State& state) {
    const QByteArray text = pageOf20();
    for (auto _ : state) {
        const QJsonObject reply = QJsonDocument::fromJson(text).object();
        int found = 0;
        for (const QJsonValue& item : reply["items"].toArray()) {
            const auto summary = JsonWalk::firstOfListOrSingle(item.toObject(), "summaries");
            if (summary && JsonWalk::string(summary->toObject(), "itemName")) ++found;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_WalkSearchPage);

// A reply holding one object of many keys (a map of the model): its reading
// must grow with the number of keys, not its square.
struct Counts : JsonModel<Counts> {
    std::map<QString, qint64> counts;
    static auto fields() { return std::tuple{req("counts", &Counts::counts)}; }
};

void BM_ReadObjectOfManyKeys(benchmark::State& state) {
    const int keys = int(state.range(0));
    QByteArray text = R"({"counts":{)";
    for (int i = 0; i < keys; ++i) {
        if (i) text.append(',');
        text.append("\"key-").append(QByteArray::number(i)).append("\":").append(QByteArray::number(i));
    }
    text.append("}}");
    for (auto _ : state) {
        auto read = Counts::fromJson(text);
        benchmark::DoNotOptimize(read);
    }
    state.SetComplexityN(keys);
}
BENCHMARK(BM_ReadObjectOfManyKeys)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
