// The merchant-fulfilled warehouse windows' work over large lists:
// - the pick list's matching of 5,000 order lines against 20,000 tickets
//   (a tenth of them bound to lines already), target under 100 ms;
// - one keystroke in the inventory map's filter over 50,000 tickets: the
//   folded columns compared and the kept tickets copied for the table,
//   target under 30 ms.
#include "mfwarehouse/PickMatching.h"
#include "mfwarehouse/TicketFilterIndex.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

// With these sizes each SKU is shared by two order lines (5,000 / 2,500) and eight of the matching
// run's tickets (20,000 / 2,500).
constexpr int kLines = 5000;
constexpr int kTickets = 20000;
constexpr int kSkus = 2500;
constexpr int kMapTickets = 50000;

QList<PickModel> orderLines() {
    QList<PickModel> rows;
    rows.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        PickModel row;
        row.orderid = QStringLiteral("113-%1-%2").arg(i / 2, 7, 10, QLatin1Char('0')).arg(i, 7, 10, QLatin1Char('0'));
        row.orderitemid = QStringLiteral("6201938%1").arg(i, 7, 10, QLatin1Char('0'));
        // Lines i and i + 2,500 get the same SKU, so two lines draw on the same tickets.
        row.sku = QStringLiteral("ORV-%1-UG").arg(i % kSkus, 6, 10, QLatin1Char('0'));
        row.productname = QStringLiteral("The Book of Things, volume %1").arg(i);
        row.quantity = 1 + i % 3;
        row.remainquantity = row.quantity;
        rows.append(row);
    }
    return rows;
}

QList<ServerMFTicket> tickets(int count, const QList<PickModel>& lines) {
    QList<ServerMFTicket> list;
    list.reserve(count);
    // A fixed UTC start keeps the data equal from run to run; the offsets stay under 5,000,000
    // seconds, so readable dates fall within 58 days of it.
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        ServerMFTicket t;
        t.ticketid = QStringLiteral("ID-%1").arg(i);
        t.ticket_number = QStringLiteral("A%1").arg(100000 + i);
        // 7 has no common factor with 2,500, so the tickets pass through every SKU before one
        // repeats, in another order than the lines: ticket 1 gets SKU 7.
        t.sku = QStringLiteral("ORV-%1-UG").arg((i * 7) % kSkus, 6, 10, QLatin1Char('0'));
        t.locationid = QStringLiteral("A%1").arg(i % 40);
        t.asin = QStringLiteral("B0%1").arg(i, 8, 10, QLatin1Char('0'));
        // Every tenth name is accented, while the keystroke LANTERNE A P is upper case without
        // accents.
        t.productname = i % 10 == 0 ? QStringLiteral("Lanterne à pétrole %1").arg(i)
                                    : QStringLiteral("The Book of Things, volume %1").arg(i);
        t.condition = QStringLiteral("UsedGood");
        // Dates in a shuffled order, a few unreadable.
        t.generated_date = i % 97 == 0 ? QStringLiteral("not a date")
                                       : start.addSecs((i * 7919) % 5000000).toString(Qt::ISODateWithMs);
        if (!lines.isEmpty() && i % 10 == 1) t.orderitemid = lines[(i * 13) % lines.size()].orderitemid;
        list.append(std::move(t));
    }
    return list;
}

void BM_PickListMatching(benchmark::State& state) {
    const QList<PickModel> lines = orderLines();
    const QList<ServerMFTicket> all = tickets(kTickets, lines);
    for (auto _ : state) {
        // Each pass starts from unmatched lists. Qt lists share their data until written to, so a
        // deep copy set off inside match counts as timed work.
        state.PauseTiming();
        QList<PickModel> rows = lines;
        QList<ServerMFTicket> pool = all;
        state.ResumeTiming();
        PickMatching::match(rows, pool);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_PickListMatching)->Unit(benchmark::kMillisecond);

void BM_InventoryMapFilterKeystroke(benchmark::State& state) {
    const QList<ServerMFTicket> all = tickets(kMapTickets, {});
    TicketFilterIndex index;
    index.reset(all);
    const QStringList keystrokes = {QStringLiteral("l"), QStringLiteral("la"), QStringLiteral("LANTERNE A P"),
                                    QStringLiteral("a17")};
    int k = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        // The reported time is a mean over the four keystrokes, which take turns.
        const QList<int> kept = index.filter(keystrokes[k++ % keystrokes.size()]);
        QList<ServerMFTicket> filtered;
        filtered.reserve(kept.size());
        // The filter answers positions in the list given to reset, so all must keep its order.
        for (const int i : kept) filtered.append(all[i]);
        shown = filtered.size();
        benchmark::DoNotOptimize(filtered.data());
    }
    // This is the count of the last pass alone: after five passes, that of "l".
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_InventoryMapFilterKeystroke)->Unit(benchmark::kMillisecond);

// Folding the searchable columns of 50,000 tickets once, after a search.
void BM_InventoryMapIndexAfterSearch(benchmark::State& state) {
    const QList<ServerMFTicket> all = tickets(kMapTickets, {});
    for (auto _ : state) {
        // A new index per pass keeps earlier folding from being reused.
        TicketFilterIndex index;
        index.reset(all);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_InventoryMapIndexAfterSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
