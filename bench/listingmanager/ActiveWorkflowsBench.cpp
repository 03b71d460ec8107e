// The active workflows tab of the listing manager over 200 and 400 plans,
// offscreen and shown, the GUI thread's time only (the marketplace's answers
// are made here):
// - every plan row added as the download hands it over, one at a time with
//   the events between (the rows come in an order that is not the shown one,
//   newest first);
// - one search keystroke over the filled tab, each changing what is shown.
#include "listingmanager/FeedManagerRow.h"
#include "listingmanager/ListingActiveWorkflow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The row of the `index`th plan of `count`, as the download builds it.
FeedManagerRowPtr planRow(int index, int count) {
    static const QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    auto row = std::make_shared<FeedManagerRow>();
    // Creation times scattered over the plans, so each row lands somewhere
    // inside the shown order.
    const int minute = int((qint64(index) * 7919) % count);
    row->uploaddate = start.addSecs(60LL * minute);
    row->lastupdate = row->uploaddate.addSecs(3600);
    row->status = QStringLiteral("ACTIVE");
    row->feedname = QStringLiteral("Plan %1 for the spring restock").arg(minute);
    row->feedtype = QStringLiteral("List Fulfilled by Amazon");
    row->isfbamode = true;
    row->inboundPlanId = QStringLiteral("wf%1").arg(minute, 8, 10, QLatin1Char('0'));
    row->items = -1;
    row->skucount = -1;
    return row;
}

std::unique_ptr<ListingActiveWorkflow> shownTab() {
    auto tab = std::make_unique<ListingActiveWorkflow>();
    tab->resize(1100, 680);
    tab->show();
    QCoreApplication::processEvents();
    return tab;
}

void BM_ActiveWorkflowsAddPlans(benchmark::State& state) {
    const int plans = int(state.range(0));
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ListingActiveWorkflow> tab = shownTab();
        QList<FeedManagerRowPtr> rows;
        for (int i = 0; i < plans; ++i) rows.append(planRow(i, plans));
        state.ResumeTiming();
        for (const FeedManagerRowPtr& row : rows) {
            tab->addRowToUI(row);
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        shown = tab->tbTable->rowCount();
        if (tab->filteredData().first()->uploaddate < tab->filteredData().last()->uploaddate) {
            state.SkipWithError("the rows are not newest first");
        }
        tab.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (shown != plans) state.SkipWithError("not every plan was shown");
    state.counters["rows"] = double(shown);
}
BENCHMARK(BM_ActiveWorkflowsAddPlans)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ActiveWorkflowsSearchKeystroke(benchmark::State& state) {
    const int plans = int(state.range(0));
    std::unique_ptr<ListingActiveWorkflow> tab = shownTab();
    for (int i = 0; i < plans; ++i) tab->addRowToUI(planRow(i, plans));
    QCoreApplication::processEvents();
    // "Plan 1" shows about a tenth and a bit of the rows, "Plan" all of them.
    const QString texts[] = {QStringLiteral("Plan 1"), QStringLiteral("Plan")};
    int keystroke = 0;
    for (auto _ : state) {
        tab->applySearch(texts[keystroke++ % 2]);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(tab->data().size());
}
BENCHMARK(BM_ActiveWorkflowsSearchKeystroke)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
