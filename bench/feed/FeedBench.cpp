// The listing's feed for 5,000 scan-list rows: the document built, turned
// into JSON text and written to its file, with the feed's log category off
// (as it runs when the seller lists a large batch). Target: under 50 ms.
#include "app/Settings.h"
#include "feeds/ListingFeedUtils.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Rows as a seller's batch looks: mostly new and used books and toys, some
// with notes, limits, markups and countries, one in twenty a replenishment.
QList<ListingFeedRow> scanListRows(int count) {
    const char* conditions[] = {"New",     "UsedGood",       "UsedVeryGood", "UsedLikeNew", "UsedAcceptable",
                                "NewItem", "CollectibleGood"};
    QList<ListingFeedRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ListingFeedRow r;
        r.mSKU = QStringLiteral("OV-%1-%2").arg(20260305).arg(i, 6, 10, QLatin1Char('0'));
        r.productID = QStringLiteral("B0%1").arg(10000000 + i * 7, 8, 10, QLatin1Char('0'));
        r.conditionMessage = QLatin1String(conditions[i % 7]);
        if (i % 3 == 1) r.note = QStringLiteral("Light shelf wear; pages clean, binding tight (%1)").arg(i);
        r.quantity = QString::number(1 + i % 4);
        r.priceTotal = QString::number(4.99 + (i % 400) * 0.37, 'f', 2);
        if (i % 5 == 0) r.markup = QStringLiteral("0.50");
        r.min = i % 2 ? QString::number(3.5 + (i % 50) * 0.1, 'f', 2) : QString();
        r.max = i % 4 ? QString::number(60 + i % 90, 'f', 2) : QStringLiteral("0");
        r.listprice = QString::number(19.99 + i % 30, 'f', 2);
        if (i % 6 == 0) r.taxCode = QStringLiteral("A_BOOKS_GEN");
        r.weight = 0.25f * float(1 + i % 12);
        if (i % 20 == 7) r.fnsku = QStringLiteral("X00%1").arg(i, 7, 10, QLatin1Char('0'));
        if (i % 9 == 0) r.countryoforigin = QStringLiteral("China");
        rows.append(r);
    }
    return rows;
}

void BM_ListingFeed5000Rows(benchmark::State& state) {
    const QList<ListingFeedRow> rows = scanListRows(int(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("feed.json"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const OVCreateListingFeedResult r = ListingFeedUtils::GetListingFeed_fulfillby_data(path, "DEFAULT", rows);
        if (!r.status || r.skucount != rows.size()) state.SkipWithError("the feed was not written");
        benchmark::DoNotOptimize(r.items);
    }
    bytes = QFileInfo(path).size();
    state.counters["rows"] = double(rows.size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ListingFeed5000Rows)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    Paths::setRoots(
        {root.path() + "/share", root.path() + "/config", root.path() + "/cache", root.path() + "/Documents"});
    Settings& settings = Settings::shared();
    settings.setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    settings.setValue(QStringLiteral("sellerID"), QStringLiteral("A1BENCHSELLER"));
    settings.setValue(QStringLiteral("HandlingDay"), 2);
    QLoggingCategory::setFilterRules(QStringLiteral("orvanta.feeds.listing=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
