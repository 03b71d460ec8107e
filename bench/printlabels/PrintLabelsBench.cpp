// The Print Labels window over a shipment of 10,000 lines (loaded through
// the in-process sandbox, its products completed from the FBA inventory):
// the time the GUI thread spends on one search (the text filtered, the
// table reloaded and repainted) and on one sort by a column (every row
// sorted, the table reloaded and repainted). Each should stay under 50 ms.
// Reported as the GUI thread's CPU time per operation, with the rows shown.
#include "../support/GuiBench.h"

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/CredentialVault.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "printing/PrintLabel.h"
#include "printing/PrintLabelRows.h"
#include "sandbox/Sandbox.h"
#include "../support/SandboxAccount.h"
#include "spapi/SPAPIUtils.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>

#include <memory>

namespace {

constexpr int kLines = 10000;

// Answers each alert at once with the first button, so no dialog waits for a user during the run.
// The last message is kept for the fatal error when the shipment does not load.
class CountingAlerts : public AlertPresenter {
public:
    long long present(const AlertRequest& request) override {
        ++shown;
        last = request.message;
        return kAlertFirstButton;
    }
    int shown = 0;
    QString last;
};

// Counts CPU time of the calling thread, so it must be called on the GUI thread. Time spent
// waiting, or used by background threads, is not in it. 1 s and 500,000 ns give 1000.5 ms.
double guiThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The sandbox with a 10,000-line shipment, the program pointed at it, and
// the window with the shipment loaded.
struct PrintLabelsWorld {
    // The vault, clock and alerts are installed globally by address, so they have to outlive the
    // delegate and the window that work with them.
    Sandbox sandbox;
    InMemoryCredentialVault vault;
    TestClock clock{QDateTime::currentDateTimeUtc()};
    CountingAlerts alerts;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<PrintLabel> window;

    PrintLabelsWorld() {
        if (!sandbox.start()) qFatal("the sandbox could not start");
        // The products of the catalog, in every condition, with names of every length.
        static const char* const kAsins[] = {"0306406152", "B0SBX00001", "B0SBX00003", "B0SBX00004", "B0SBX00005",
                                             "B0SBX00006", "B0SBX00009", "B0SBX00012", "B0SBX00014", "B0SBX00018"};
        static const char* const kConditions[] = {"new_new", "used_like_new", "used_very_good", "used_good",
                                                  "collectible_good"};
        QJsonArray items;
        for (int i = 1; i <= kLines; ++i) {
            items.append(QJsonObject{{"sku", QStringLiteral("BENCH-%1-%2").arg(i % 97).arg(i, 5, 10, QLatin1Char('0'))},
                                     {"asin", QLatin1String(kAsins[i % 10])},
                                     {"conditionType", QLatin1String(kConditions[i % 5])},
                                     {"fnSku", QStringLiteral("X0%1").arg(i, 8, 36, QLatin1Char('0')).toUpper()},
                                     {"quantityShipped", 1 + i % 24}});
        }
        sandbox.addShipment({{"shipmentId", "FBA15BENCH"}, {"pageSize", 500}, {"items", items}});
        sandbox.addShipmentListings();

        Clock::install(&clock);  // the pauses between pages are not waited for
        Alerts::install(&alerts);
        CredentialVault::install(&vault);
        pointSettingsAtSandbox(sandbox);
        Settings& s = Settings::shared();
        s.setValue(QStringLiteral("LablePrinter"), QStringLiteral("Orvanta_PDF"));
        s.setValue(QStringLiteral("FNSKULabel"), QStringLiteral("2 x 1"));
        SPAPIUtils::installApplicationHooks();
        delegate = std::make_unique<AppDelegate>();
        connectSandboxAccount(sandbox);

        window = std::make_unique<PrintLabel>();
        window->resize(1200, 800);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        // The shipment is loaded as a user would do it, through the field and the button. Both are
        // found by object name; renaming either makes findChild return null here.
        window->findChild<QLineEdit*>(QStringLiteral("txtShipmentID"))->setText(QStringLiteral("FBA15BENCH"));
        window->findChild<QPushButton*>(QStringLiteral("cmdShowProduct"))->click();
        // Each round moves the test clock on, lets background work finish, then runs the events
        // that bring results to the GUI thread. It stops once the window is idle and has rows, and
        // gives up after six rounds; the count below then decides whether the load worked.
        for (int i = 0; i < 6 && (window->isBusy() || window->full_products().isEmpty()); ++i) {
            clock.advance(std::chrono::milliseconds(500));
            Dispatch::waitForBackground(60000);
            QCoreApplication::processEvents();
        }
        if (window->full_products().size() != kLines) {
            qFatal("the shipment loaded %lld rows (%s)", qlonglong(window->full_products().size()),
                   qPrintable(alerts.last));
        }
        // A row counts as completed when its name is filled in. Rows without product details would
        // make searching and sorting by name cheaper than in real use, so the run is aborted.
        int named = 0;
        for (const PrintLabelRow& row : window->full_products()) named += !row->name.isEmpty();
        if (named != kLines) qFatal("%d rows of %d have their product details", named, kLines);
        QCoreApplication::processEvents();
    }
    // The order matters: the window goes first, background work gets up to five seconds to end,
    // and the usage rows are saved while the delegate still exists. The global hooks are cleared
    // before the members they point to are destroyed, and the data folder is removed last.
    ~PrintLabelsWorld() {
        window.reset();
        Dispatch::waitForBackground(5000);
        SPAPIUtils::saveUsageRows();
        delegate.reset();
        CredentialVault::install(nullptr);
        Alerts::install(nullptr);
        Clock::install(nullptr);
        sandbox.stop();
        QDir(Paths::dataFolder()).removeRecursively();
    }

    QTableView* table() const { return window->findChild<QTableView*>(QStringLiteral("tbProduct")); }
};

PrintLabelsWorld& world() { return sharedGuiWorld<PrintLabelsWorld>(); }

// One search per iteration, typed into the search field, the window repainted.
void BM_Search10000Rows(benchmark::State& state) {
    PrintLabelsWorld& w = world();
    auto* search = w.window->findChild<QLineEdit*>(QStringLiteral("txtSearchText"));
    // No text equals the one before it, the last and first included, so every setText is a real
    // change; QLineEdit signals nothing for an unchanged text. The 60 iterations use each of the
    // six texts ten times, the empty one bringing back the full table.
    const QStringList texts = {QStringLiteral("bench-7-"), QStringLiteral("speaker"), QStringLiteral("WAREHOUSE bírds"),
                               QStringLiteral("x"), QString(), QStringLiteral("nothing at all")};
    qsizetype shown = 0;
    int i = 0;
    double slowest = 0;
    for (auto _ : state) {
        const QString text = texts.at(i++ % texts.size());
        const double start = guiThreadCpuMs();
        search->setText(text);
        // repaint draws at once instead of queuing an update, so the drawing falls inside the
        // measured span. Events posted by the change are then run within it too.
        w.window->repaint();
        QCoreApplication::processEvents();
        const double ms = guiThreadCpuMs() - start;
        slowest = std::max(slowest, ms);
        // UseManualTime makes the benchmark report this value, which is expected in seconds: 5 ms
        // is passed as 0.005.
        state.SetIterationTime(ms / 1e3);
        shown += w.window->filteredData().size();
    }
    state.counters["rows_shown_avg"] = double(shown) / double(i);
    state.counters["slowest_ms"] = slowest;
    // The window is shared with the sort benchmark, which expects all 10,000 rows; a text left
    // here would filter them.
    search->clear();
}
BENCHMARK(BM_Search10000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// One sort per iteration, by each column in turn, ascending and descending.
void BM_Sort10000Rows(benchmark::State& state) {
    PrintLabelsWorld& w = world();
    QTableView* table = w.table();
    const QList<PrintLabelColumn> columns = {PrintLabelColumn::Sku,       PrintLabelColumn::ProductName,
                                             PrintLabelColumn::Fnsku,     PrintLabelColumn::Condition,
                                             PrintLabelColumn::Units,     PrintLabelColumn::PrintQty,
                                             PrintLabelColumn::Asin,      PrintLabelColumn::Row};
    int i = 0;
    double slowest = 0;
    for (auto _ : state) {
        // Each column is taken twice in a row, ascending then descending: i = 0 and 1 sort by Sku,
        // 2 and 3 by ProductName. Eight columns make a round of 16, so 64 iterations are four
        // rounds. The cast relies on the enum values being the table's column numbers.
        const int column = int(columns.at((i / 2) % columns.size()));
        const Qt::SortOrder order = i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
        ++i;
        const double start = guiThreadCpuMs();
        table->sortByColumn(column, order);
        w.window->repaint();
        QCoreApplication::processEvents();
        const double ms = guiThreadCpuMs() - start;
        slowest = std::max(slowest, ms);
        state.SetIterationTime(ms / 1e3);
        // Checked after the time is taken, so the check adds nothing to the result.
        if (w.window->filteredData().size() != kLines) state.SkipWithError("a sort lost rows");
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_Sort10000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(64);

}  // namespace
