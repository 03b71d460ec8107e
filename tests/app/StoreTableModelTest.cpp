// The table model follows its fetch request through the context's changes.
#include "StoreTestSupport.h"

#include "app/store/StoreTableModel.h"
#include "platform/Dispatch.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace storetest;

namespace {

// Checks that a table model stays in step with its fetch request while objects change underneath
// it. The fixture saves four rows, builds the model over the main context and reads the visible
// row numbers back through the model's own data calls. Tests then change objects through the
// context, a child context on another thread, or the model itself, and expect the new rows without
// asking for a reload. A model tester runs alongside and aborts on inconsistent signals or
// indexes.
class TableModel : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = store.mainContext();
        for (quint32 i : {10u, 20u, 30u}) add(i, false);
        add(25, true);  // a replenishment row: not shown
        // Saved before the model exists, so a later rollback or reset comes back to exactly these
        // rows.
        ASSERT_TRUE(ctx->save());
        // The key list fixes the columns: 0 is rowno, 1 is title, 2 is isAllowEdit. The tests
        // address cells by these positions.
        model = std::make_unique<StoreTableModel>(
            ctx,
            ScanListObject::fetchRequest()
                .where(Predicate::equal(QStringLiteral("isreplist"), false))
                .sortedBy(QStringLiteral("rowno")),
            QStringList{QStringLiteral("rowno"), QStringLiteral("title"), QStringLiteral("isAllowEdit")});
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // Inserts first and sets the values afterwards, so the context already holds the row while its
    // attributes are still incomplete.
    ScanListObject* add(quint32 rowno, bool replist) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(rowno);
        row->setTitle(QStringLiteral("row %1").arg(rowno));
        row->setIsreplist(replist);
        return row;
    }
    // Reads column 0 of each row in view order, so a wrong order shows up as well as a wrong set.
    QList<quint32> shown() const {
        QList<quint32> out;
        for (int r = 0; r < model->rowCount(); ++r) out << model->data(model->index(r, 0)).toUInt();
        return out;
    }

    // Members are destroyed in reverse order: the tester goes before the model it watches, and the
    // model before the store.
    PersistentStore store;
    StoreContext* ctx = nullptr;
    std::unique_ptr<StoreTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace

TEST_F(TableModel, ShowsTheFetchedRowsInOrder) {
    EXPECT_EQ(shown(), (QList<quint32>{10, 20, 30}));
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("title"));
    model->setHeaderTitles({QStringLiteral("#"), QStringLiteral("Title")});
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("row 20"));
    EXPECT_EQ(model->data(model->index(1, 2)).toBool(), true);
}

TEST_F(TableModel, FollowsInsertsChangesAndDeletes) {
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    ScanListObject* row15 = add(15, false);
    // Although add() sets three attributes after the insert, the model must announce one
    // insertion, already at its sorted place.
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row.
    EXPECT_EQ(inserted[0][1].toInt(), 1);  // between 10 and 20
    add(16, true);                         // does not match: not shown
    EXPECT_EQ(shown(), (QList<quint32>{10, 15, 20, 30}));

    row15->setTitle(QStringLiteral("renamed"));
    // Only the last signal is examined, so the number of dataChanged signals is left open.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last()[0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("renamed"));

    row15->setRowno(35);  // a sort key: the row moves
    EXPECT_EQ(shown(), (QList<quint32>{10, 20, 30, 35}));
    row15->setRowno(5);
    EXPECT_EQ(shown(), (QList<quint32>{5, 10, 20, 30}));

    row15->setIsreplist(true);  // stops matching
    EXPECT_EQ(shown(), (QList<quint32>{10, 20, 30}));
    row15->setIsreplist(false);  // matches again
    EXPECT_EQ(shown(), (QList<quint32>{5, 10, 20, 30}));

    // The rows are now 5, 10, 20, 30, so index 2 is rowno 20.
    ctx->deleteObject(model->objectAt(2));  // rowno 20
    EXPECT_EQ(shown(), (QList<quint32>{5, 10, 30}));
    ctx->rollback();  // the delete comes back, the insert goes
    EXPECT_EQ(shown(), (QList<quint32>{10, 20, 30}));
}

TEST_F(TableModel, EditingACellSetsTheAttribute) {
    const QModelIndex title = model->index(0, 1);
    EXPECT_TRUE(model->flags(title) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);  // derived
    EXPECT_TRUE(model->setData(title, QStringLiteral("typed")));
    EXPECT_EQ(model->objectAt(0)->value(QStringLiteral("title")).toString(), QStringLiteral("typed"));
    EXPECT_TRUE(ctx->hasChanges());
    // The derived column can be read but refuses a write, in line with its flags.
    EXPECT_FALSE(model->setData(model->index(0, 2), false));
    model->setEditable(false);
    EXPECT_FALSE(model->flags(title) & Qt::ItemIsEditable);
}

TEST_F(TableModel, ShowsAWorkersChangesOnceTheyReachTheMainContext) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Has the main thread fetch its context, and blocks the worker until that is done.
        StoreContext* main = Dispatch::syncMainValue<StoreContext*>([&] { return store.mainContext(); }, nullptr);
        auto child = main->newChildContext();
        auto* added = child->insertNewObject<ScanListObject>();
        added->setRowno(12);
        added->setIsreplist(false);
        auto rows = child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 30)));
        child->deleteObject(rows[0]);
        // Saving the child hands its changes to the main context; the main context itself is not
        // saved here.
        EXPECT_TRUE(child->save());
        done = true;
    });
    // Must come before join: the worker needs the main thread to answer its synchronous call, and
    // a main thread blocked in join could not do so.
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(shown(), (QList<quint32>{10, 12, 20}));
}

TEST_F(TableModel, RespectsTheLimitAndRefetchesAfterAReset) {
    // This request has no isreplist filter, so 25 now counts: 30, 25, 20, 10 cut to two rows.
    model->setFetchRequest(ScanListObject::fetchRequest().sortedBy(QStringLiteral("rowno"), false).limit(2));
    EXPECT_EQ(shown(), (QList<quint32>{30, 25}));
    add(40, false);
    // 40 enters at the top and pushes 25 out past the limit.
    EXPECT_EQ(shown(), (QList<quint32>{40, 30}));
    add(1, false);  // beyond the limit
    EXPECT_EQ(shown(), (QList<quint32>{40, 30}));
    ctx->reset();  // unsaved rows are gone
    // With 40 gone, 25 moves back into the second place.
    EXPECT_EQ(shown(), (QList<quint32>{30, 25}));
}
