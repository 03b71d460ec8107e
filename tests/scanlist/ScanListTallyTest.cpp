// The count-and-weight figures kept row by row are, after every kind of
// change the list sees, exactly what a pass over all the rows gives.
#include "scanlist/ScanListTally.h"

#include "app/NSStringExtras.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class Tally : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<PersistentStore>(folder.path());
        ctx = store->mainContext();
        model = std::make_unique<StoreTableModel>(ctx, ScanListObject::fetchRequest().sortedBy(QStringLiteral("rowno")),
                                                  QStringList{QStringLiteral("rowno"), QStringLiteral("quantity")});
        tally = std::make_unique<ScanListTally>(model.get());
    }
    void TearDown() override {
        tally.reset();
        model.reset();
        store.reset();
    }

    ScanListObject* add(quint32 rowno, float weight, const char* quantity) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(rowno);
        row->setWeight(weight);
        row->setQuantity(QString::fromLatin1(quantity));
        return row;
    }

    // What a pass over every row of the model gives.
    std::pair<long, double> byPass() const {
        long count = 0;
        double weight = 0;
        for (const StoreObject* object : model->objects()) {
            const ScanListObject* row = object->as<ScanListObject>();
            if (!row) continue;
            ++count;
            weight += double(row->weight()) * NSString::doubleValue(row->quantity());
        }
        return {count, weight};
    }
    void expectSameAsPass(const char* step) {
        SCOPED_TRACE(step);
        const auto [count, weight] = byPass();
        EXPECT_EQ(tally->count(), count);
        EXPECT_EQ(tally->weight(), weight);  // the same sum, in the same order
    }

    QTemporaryDir folder;
    std::unique_ptr<PersistentStore> store;
    StoreContext* ctx = nullptr;
    std::unique_ptr<StoreTableModel> model;
    std::unique_ptr<ScanListTally> tally;
};

}  // namespace

TEST_F(Tally, FollowsAddsMergesEditsMovesDeletesAndResets) {
    expectSameAsPass("empty");
    EXPECT_EQ(tally->count(), 0);
    EXPECT_EQ(tally->weight(), 0.0);

    ScanListObject* a = add(1, 1.1f, "1");
    ScanListObject* b = add(2, 0.37f, "3");
    expectSameAsPass("two rows");
    EXPECT_EQ(tally->count(), 2);
    ASSERT_TRUE(ctx->save());
    ScanListObject* c = add(3, 2.5f, "2");
    expectSameAsPass("a row added after a save");

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a scan merged into a row (its quantity up)", [&] { a->setQuantity(QStringLiteral("2")); }},
        {"the weight edited", [&] { b->setWeight(0.91f); }},
        {"a quantity that is not a number", [&] { c->setQuantity(QStringLiteral("x")); }},
        {"a fractional quantity", [&] { c->setQuantity(QStringLiteral("2.5")); }},
        {"a row moved by its number", [&] { a->setRowno(10); }},
        {"a row added in the middle", [&] { add(5, 7.25f, "4"); }},
        {"a row deleted", [&] { ctx->deleteObject(b); }},
        {"the unsaved changes undone", [&] { ctx->rollback(); }},
        {"a worker's rows and changes merged in",
         [&] {
             std::unique_ptr<StoreContext> child = ctx->newChildContext();
             auto* row = child->insertNewObject<ScanListObject>();
             row->setRowno(4);
             row->setWeight(3.3f);
             row->setQuantity(QStringLiteral("6"));
             for (ScanListObject* existing : child->fetchObjects<ScanListObject>(FetchRequest())) {
                 if (existing->rowno() == 3) existing->setQuantity(QStringLiteral("9"));
             }
             ASSERT_TRUE(child->save());
         }},
        {"the list fetched again", [&] { model->refetch(); }},
        {"every row deleted",
         [&] {
             for (StoreObject* object : model->objects()) ctx->deleteObject(object);
         }},
    };
    for (const auto& [name, step] : steps) {
        // Read before the change as well, so that each change is followed
        // from figures already kept.
        (void)tally->weight();
        step();
        expectSameAsPass(name);
    }
    EXPECT_EQ(tally->count(), 0);

    add(1, 1.5f, "2");
    ctx->reset();
    expectSameAsPass("the context reset");
}

TEST_F(Tally, ManyRowsSumInRowOrder) {
    // Shares of very different sizes: a sum in another order would differ
    // in its last bits.
    for (quint32 i = 1; i <= 300; ++i) add(i, i % 7 == 0 ? 12345.678f : 0.001f * float(i), i % 3 ? "1" : "17");
    expectSameAsPass("300 rows");
    for (quint32 i = 301; i <= 320; ++i) add(i, 0.3f, "3");
    expectSameAsPass("20 more");
}
