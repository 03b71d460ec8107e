// Test helper: saves the store in a loop until it is killed. Each save adds
// one ScanListObject (rowno counting on from the highest stored) and moves a
// counter row; after a save has returned, its number is printed on a line of
// its own.
//   store_crash_writer <store folder>
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 64;
    PersistentStore store(QString::fromLocal8Bit(argv[1]));
    StoreContext* ctx = store.mainContext();
    if (!ctx->isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(store.openError().toString()));
        return 2;
    }
    const auto last = ctx->fetchObjects<ScanListObject>(
        FetchRequest().where(Predicate::greater(QStringLiteral("rowno"), 0)).sortedBy(QStringLiteral("rowno"), false).limit(1));
    quint32 next = last.isEmpty() ? 1 : last.first()->rowno() + 1;
    auto counters = ctx->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 0)));
    ScanListObject* counter = counters.isEmpty() ? ctx->insertNewObject<ScanListObject>() : counters.first();
    counter->setRowno(0);
    for (;; ++next) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(next);
        row->setMSKU(QStringLiteral("SKU-%1").arg(next));
        row->setTitle(QString(200, QLatin1Char('x')));
        counter->setQuantity(QString::number(next));
        StoreError error;
        if (!ctx->save(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
            return 3;
        }
        std::printf("%u\n", next);
        std::fflush(stdout);
    }
}
