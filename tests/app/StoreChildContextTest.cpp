// Child contexts: what a worker's child sees of the main context, how its
// saves reach the main context and the file, and two threads at once.
#include "StoreTestSupport.h"

#include "app/AppState.h"
#include "app/store/ChildContextSave.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace storetest;

namespace {

// Runs `work` on a worker thread while the GUI thread keeps serving the
// worker's hops to the main context.
void onWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
}

class ChildContext : public ::testing::Test {
protected:
    void SetUp() override {
        main = store.mainContext();
        for (quint32 i = 1; i <= 5; ++i) {
            auto* row = main->insertNewObject<ScanListObject>();
            row->setRowno(i);
            row->setTitle(QStringLiteral("row %1").arg(i));
        }
        ASSERT_TRUE(main->save());
    }
    void TearDown() override { AppState::shared().resetForTests(); }

    // The main context as a worker reaches it.
    StoreContext* mainFromWorker() {
        return Dispatch::syncMainValue<StoreContext*>([this] { return store.mainContext(); }, nullptr);
    }
    QString titleOnDisk(int rowno) {
        return RawDb().scalar(QStringLiteral("SELECT title FROM ScanListObject WHERE rowno = %1").arg(rowno)).toString();
    }
    ScanListObject* mainRow(quint32 rowno) {
        const auto rows = main->fetchObjects<ScanListObject>(
            FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), rowno)));
        return rows.isEmpty() ? nullptr : rows.first();
    }

    PersistentStore store;
    StoreContext* main = nullptr;
};

}  // namespace

TEST_F(ChildContext, ASavedChildChangeIsInTheMainContextButOnDiskOnlyOnceTheMainContextSaves) {
    onWorker([&] {
        auto child = mainFromWorker()->newChildContext();
        EXPECT_FALSE(child->isMainContext());
        auto rows = child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 2)));
        ASSERT_EQ(rows.size(), 1);
        rows[0]->setTitle(QStringLiteral("from the worker"));
        child->insertNewObject<ScanListObject>()->setRowno(6);
        StoreError error;
        EXPECT_TRUE(child->save(&error)) << error.toString().toStdString();
        EXPECT_FALSE(child->hasChanges());
    });
    EXPECT_TRUE(main->hasChanges());
    EXPECT_EQ(mainRow(2)->title(), QStringLiteral("from the worker"));
    EXPECT_EQ(main->count(ScanListObject::fetchRequest()), 6);
    EXPECT_EQ(titleOnDisk(2), QStringLiteral("row 2"));
    EXPECT_EQ(RawDb().scalar(QStringLiteral("SELECT count(*) FROM ScanListObject")).toInt(), 5);

    ASSERT_TRUE(main->save());
    EXPECT_EQ(titleOnDisk(2), QStringLiteral("from the worker"));
    EXPECT_EQ(RawDb().scalar(QStringLiteral("SELECT count(*) FROM ScanListObject")).toInt(), 6);
}

TEST_F(ChildContext, AChildSeesTheMainContextsPendingChangesThenItsOwn) {
    main->deleteObject(mainRow(2));  // deleted, not saved
    mainRow(3)->setTitle(QStringLiteral("pending in main"));
    main->insertNewObject<ScanListObject>()->setRowno(9);

    onWorker([&] {
        auto child = mainFromWorker()->newChildContext();
        const FetchRequest all = ScanListObject::fetchRequest().sortedBy(QStringLiteral("rowno"));
        auto rows = child->fetchObjects<ScanListObject>(all);
        EXPECT_EQ(rownos(QList<StoreObject*>(rows.begin(), rows.end())), (QList<quint32>{1, 3, 4, 5, 9}));
        EXPECT_EQ(child->count(all), 5);
        EXPECT_EQ(rownos(child->fetch(ScanListObject::fetchRequest().where(
                      Predicate::equal(QStringLiteral("title"), QStringLiteral("pending in main"))))),
                  QList<quint32>{3});
        EXPECT_TRUE(child->fetch(ScanListObject::fetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 2))).isEmpty());

        // The child's own changes on top.
        child->deleteObject(rows[0]);          // rowno 1
        rows[1]->setTitle(QStringLiteral("zz"));  // rowno 3
        child->insertNewObject<ScanListObject>()->setRowno(0);
        const FetchRequest byTitleDesc =
            ScanListObject::fetchRequest().sortedBy(QStringLiteral("title"), false).limit(2);
        EXPECT_EQ(rownos(child->fetch(byTitleDesc)), (QList<quint32>{3, 5}));
        EXPECT_EQ(rownos(child->fetch(all)), (QList<quint32>{0, 3, 4, 5, 9}));
        EXPECT_EQ(child->count(all), 5);
    });
    // Nothing of the unsaved child reached the main context.
    EXPECT_EQ(mainRow(3)->title(), QStringLiteral("pending in main"));
    EXPECT_NE(mainRow(1), nullptr);
}

TEST_F(ChildContext, ChangesToDifferentAttributesOfOneRowMerge) {
    mainRow(1)->setNote(QStringLiteral("main's note"));
    onWorker([&] {
        auto child = mainFromWorker()->newChildContext();
        auto rows = child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 1)));
        rows[0]->setTitle(QStringLiteral("child's title"));
        EXPECT_TRUE(child->save());
    });
    ScanListObject* row = mainRow(1);
    EXPECT_EQ(row->note(), QStringLiteral("main's note"));
    EXPECT_EQ(row->title(), QStringLiteral("child's title"));
    ASSERT_TRUE(main->save());
}

TEST_F(ChildContext, TheSameAttributeChangedInBothPlacesIsAMergeConflict) {
    std::unique_ptr<StoreContext> child;
    ScanListObject* childRow = nullptr;
    onWorker([&] {
        child = mainFromWorker()->newChildContext();
        childRow = child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 1)))[0];
    });
    // Meanwhile the main context changes and saves the same attribute.
    mainRow(1)->setTitle(QStringLiteral("main"));
    ASSERT_TRUE(main->save());
    onWorker([&] {
        childRow->setTitle(QStringLiteral("child"));
        childRow->setNote(QStringLiteral("child note"));
        StoreError error;
        EXPECT_FALSE(child->save(&error));
        EXPECT_EQ(error.code, StoreError::kMergeConflict);
        EXPECT_TRUE(StoreContext::isRecoverableError(error));
        EXPECT_TRUE(child->hasChanges());
        child.reset();
    });
    EXPECT_FALSE(main->hasChanges());
    EXPECT_EQ(mainRow(1)->title(), QStringLiteral("main"));
    EXPECT_TRUE(mainRow(1)->note().isNull());
}

TEST_F(ChildContext, ARowDeletedInTheMainContextCannotBeChangedByAChild) {
    std::unique_ptr<StoreContext> child;
    ScanListObject* childRow = nullptr;
    onWorker([&] {
        child = mainFromWorker()->newChildContext();
        childRow = child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 4)))[0];
    });
    main->deleteObject(mainRow(4));
    onWorker([&] {
        childRow->setTitle(QStringLiteral("too late"));
        StoreError error;
        EXPECT_FALSE(child->save(&error));
        EXPECT_EQ(error.code, StoreError::kMergeConflict);
        child.reset();
    });
}

TEST_F(ChildContext, AnObjectMadeInAChildStaysTheSameObjectAfterTheMainContextSavesIt) {
    std::unique_ptr<StoreContext> child;
    Feed* feed = nullptr;
    onWorker([&] {
        child = mainFromWorker()->newChildContext();
        feed = child->insertNewObject<Feed>();
        feed->setStatus(QStringLiteral("IN_QUEUE"));
        EXPECT_TRUE(child->save());
    });
    ASSERT_TRUE(main->save());
    onWorker([&] {
        // The child still knows it by its first id; it is one object, not two.
        EXPECT_EQ(child->fetch(Feed::fetchRequest()), QList<StoreObject*>{feed});
        feed->setStatus(QStringLiteral("DONE"));
        EXPECT_TRUE(child->save());
    });
    ASSERT_TRUE(main->save());
    EXPECT_EQ(RawDb().scalar(QStringLiteral("SELECT status FROM Feed")).toString(), QStringLiteral("DONE"));
    onWorker([&] {
        child->deleteObject(feed);
        EXPECT_TRUE(child->save());
        child.reset();
    });
    ASSERT_TRUE(main->save());
    EXPECT_EQ(RawDb().scalar(QStringLiteral("SELECT count(*) FROM Feed")).toInt(), 0);
}

TEST_F(ChildContext, ObjectIdsCrossThreadsWhereObjectsDoNot) {
    const StoreObjectId id = mainRow(5)->objectID();
    onWorker([&] {
        auto child = mainFromWorker()->newChildContext();
        StoreObject* row = child->existingObjectWithID(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->as<ScanListObject>()->title(), QStringLiteral("row 5"));
        StoreError error;
        EXPECT_EQ(child->existingObjectWithID(StoreObjectId{&ScanListObject::entityDescription(), 999, 0}, &error), nullptr);
        EXPECT_FALSE(error.isNull());
    });
}

TEST_F(ChildContext, WhileAGridCellIsEditedThePeriodicJobLeavesItsChangeUnsaved) {
    AppState::shared().setIsGridEditing(true);
    ChildContextSave::Result result;
    onWorker([&] {
        auto child = mainFromWorker()->newChildContext();
        child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 1)))[0]->setTitle(
            QStringLiteral("watched"));
        result = ChildContextSave::run(*child, ChildContextSave::MainSave::UnlessGridEditing);
    });
    EXPECT_TRUE(result.childSaved);
    EXPECT_FALSE(result.mainSaved);
    EXPECT_TRUE(result.mainError.isNull());
    EXPECT_TRUE(main->hasChanges());
    EXPECT_EQ(mainRow(1)->title(), QStringLiteral("watched"));
    EXPECT_EQ(titleOnDisk(1), QStringLiteral("row 1"));

    // Editing ends; the next cycle's save takes both changes to the file.
    AppState::shared().setIsGridEditing(false);
    onWorker([&] {
        auto child = mainFromWorker()->newChildContext();
        child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 2)))[0]->setTitle(
            QStringLiteral("watched too"));
        result = ChildContextSave::run(*child, ChildContextSave::MainSave::UnlessGridEditing);
    });
    EXPECT_TRUE(result.mainSaved);
    EXPECT_FALSE(main->hasChanges());
    EXPECT_EQ(titleOnDisk(1), QStringLiteral("watched"));
    EXPECT_EQ(titleOnDisk(2), QStringLiteral("watched too"));
}

TEST_F(ChildContext, EachKindOfMainSaveDoesWhatItSays) {
    struct Case {
        ChildContextSave::MainSave mode;
        bool editing;
        bool mainSaved;
    };
    const Case cases[] = {
        {ChildContextSave::MainSave::Never, false, false},
        {ChildContextSave::MainSave::Always, true, true},
        {ChildContextSave::MainSave::UnlessGridEditing, false, true},
        {ChildContextSave::MainSave::WithRetry, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        AppState::shared().setIsGridEditing(c.editing);
        ChildContextSave::Result result;
        const QString title = QStringLiteral("case %1").arg(++n);
        onWorker([&] {
            auto child = mainFromWorker()->newChildContext();
            EXPECT_FALSE(ChildContextSave::run(*child, c.mode).childSaved);  // nothing to save
            child->fetchObjects<ScanListObject>(FetchRequest().where(Predicate::equal(QStringLiteral("rowno"), 3)))[0]->setTitle(title);
            result = ChildContextSave::run(*child, c.mode);
        });
        EXPECT_TRUE(result.childSaved);
        EXPECT_EQ(result.mainSaved, c.mainSaved);
        EXPECT_EQ(titleOnDisk(3) == title, c.mainSaved);
        main->rollback();
    }
}

TEST_F(ChildContext, AWorkerAndTheGuiThreadChangeDifferentRowsAtOnceAndNothingIsLost) {
    constexpr int kRows = 200;
    constexpr int kRounds = 25;
    for (quint32 i = 6; i <= kRows; ++i) main->insertNewObject<ScanListObject>()->setRowno(i);
    ASSERT_TRUE(main->save());

    std::atomic<bool> workerDone{false};
    std::atomic<int> workerFailures{0};
    std::thread worker([&] {
        StoreContext* parent = mainFromWorker();
        for (int round = 0; round < kRounds; ++round) {
            auto child = parent->newChildContext();
            for (ScanListObject* row : child->fetchObjects<ScanListObject>(FetchRequest())) {
                if (row->rowno() % 2 == 1) row->setQuantity(QStringLiteral("w%1").arg(round));
            }
            const auto result = ChildContextSave::run(*child, ChildContextSave::MainSave::Always);
            if (!result.childSaved || !result.mainSaved) ++workerFailures;
        }
        workerDone = true;
    });

    int round = 0;
    while (!workerDone.load() || round < kRounds) {
        if (round < kRounds) {
            for (ScanListObject* row : main->fetchObjects<ScanListObject>(FetchRequest())) {
                if (row->rowno() % 2 == 0) row->setQuantity(QStringLiteral("m%1").arg(round));
            }
            StoreError error;
            EXPECT_TRUE(main->save(&error)) << error.toString().toStdString();
            ++round;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);  // serve the worker's hops
    }
    worker.join();
    ASSERT_TRUE(main->save());
    EXPECT_EQ(workerFailures.load(), 0);

    RawDb raw;
    const auto rows = raw.rows(QStringLiteral("SELECT rowno, quantity FROM ScanListObject ORDER BY rowno"));
    ASSERT_EQ(rows.size(), kRows);
    for (const auto& r : rows) {
        const int rowno = r[0].toInt();
        const QString expected = rowno % 2 ? QStringLiteral("w%1").arg(kRounds - 1) : QStringLiteral("m%1").arg(kRounds - 1);
        EXPECT_EQ(r[1].toString(), expected) << "rowno " << rowno;
    }
}

TEST_F(ChildContext, AChildGetsAnErrorOnceTheProgramIsExiting) {
    onWorker([&] {
        auto child = mainFromWorker()->newChildContext();
        Lifecycle::beginExit();
        StoreError error;
        EXPECT_TRUE(child->fetch(ScanListObject::fetchRequest(), &error).isEmpty());
        EXPECT_EQ(error.code, StoreError::kStoreFailed);
        child->insertNewObject<Mapping>();
        EXPECT_FALSE(child->save(&error));
    });
    Lifecycle::resetForTests();
    EXPECT_FALSE(main->hasChanges());
}
