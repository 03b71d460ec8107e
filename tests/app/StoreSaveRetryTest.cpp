// Save with retry on the real store: which errors are retried, how often,
// what is logged and how long it sleeps.
#include "StoreTestSupport.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace storetest;
using namespace std::chrono_literals;

namespace {

// Drives saves that are made to fail against a real store and checks what each run leaves behind.
// The evidence comes from three places: captured log lines that start with "Save attempt ", the
// sleeps recorded by a test clock, and rows read through a second SQLite connection. Every fixture
// test starts with one inserted, unsaved row, so there is something to write. Failures are mostly
// queued with failNextSaves, while the last test holds a real write lock. Only failed attempts are
// logged, so a retry that succeeds adds no line.
QStringList saveAttemptLines() {
    QStringList lines;
    for (const QString& line : Log::captured()) {
        if (line.startsWith(QStringLiteral("Save attempt "))) lines << line;
    }
    return lines;
}

class SaveWithRetry : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops lines captured earlier, so that the counts cover this test alone.
        Log::clearCapture();
        ctx = store.mainContext();
        ASSERT_TRUE(ctx->isOpen());
        row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(1);
    }
    // Counts through a connection of its own, so rows still pending in the context are not
    // included. A query that cannot be prepared also gives 0.
    qint64 storedRows() { return RawDb().scalar(QStringLiteral("SELECT count(*) FROM ScanListObject")).toLongLong(); }

    // Declared before the store, so the test clock is installed before the store is built and
    // removed only after it is destroyed.
    ScopedTestClock t;
    PersistentStore store;
    StoreContext* ctx = nullptr;
    ScanListObject* row = nullptr;
};

}  // namespace

TEST_F(SaveWithRetry, AMergeConflictThatPersistsMakesFourAttemptsAndSleepsThreeTimes) {
    // 100 queued failures are more than the attempts allowed, so the conflict never clears.
    store.failNextSaves(100, StoreError::kMergeConflict);
    StoreError error;
    EXPECT_FALSE(ctx->saveWithRetry_maxRetries_delay(&error, 3, 1.0));
    EXPECT_EQ(error.domain, QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(error.code, 133020);

    const QStringList lines = saveAttemptLines();
    // The maximum counts retries after the first attempt: 1 + 3 = 4.
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("Save attempt %1 failed: ").arg(i + 1))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QStringLiteral("Code=133020")));
    }
    // The delay is in seconds and stays the same each time. There is no sleep after the last
    // attempt, so four attempts give three sleeps.
    EXPECT_EQ(t.clock.sleeps(), (std::vector<Clock::Duration>{1000ms, 1000ms, 1000ms}));
    EXPECT_EQ(storedRows(), 0);
    EXPECT_TRUE(ctx->hasChanges());
}

TEST_F(SaveWithRetry, AValidationErrorMakesOneAttempt) {
    // No failure is queued here: the text in a number attribute is what makes the save itself
    // fail.
    row->setValue(QStringLiteral("rowno"), QStringLiteral("not a number"));
    StoreError error;
    EXPECT_FALSE(ctx->saveWithRetry_maxRetries_delay(&error, 3, 1.0));
    EXPECT_EQ(error.code, StoreError::kValidation);
    EXPECT_FALSE(StoreContext::isRecoverableError(error));
    EXPECT_EQ(saveAttemptLines().size(), 1);
    EXPECT_TRUE(t.clock.sleeps().empty());
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(SaveWithRetry, ATimeOutOnceThenSuccessAnswersYesWithNoError) {
    store.failNextSaves(1, StoreError::kStoreTimeout);
    StoreError error = PersistentStore::errorForCode(StoreError::kSaveFailed);  // must be cleared
    EXPECT_TRUE(ctx->saveWithRetry_maxRetries_delay(&error, 3, 1.0));
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(saveAttemptLines().size(), 1);
    EXPECT_EQ(t.clock.sleeps(), (std::vector<Clock::Duration>{1000ms}));
    EXPECT_EQ(storedRows(), 1);
    EXPECT_FALSE(ctx->hasChanges());
}

TEST_F(SaveWithRetry, EachRecoverableCodeIsRetriedAndOthersAreNot) {
    struct Case {
        qint64 code;
        bool retried;
    };
    const Case cases[] = {
        {StoreError::kMergeConflict, true}, {StoreError::kSaveConflicts, true}, {StoreError::kStoreTimeout, true},
        {StoreError::kSaveFailed, false},   {StoreError::kValidation, false},   {StoreError::kStoreFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Log::clearCapture();
        // With two failures queued, a recoverable code fails twice and saves on the third attempt,
        // giving two lines. Any other code stops after the first.
        store.failNextSaves(2, c.code);
        StoreError error;
        const bool saved = ctx->saveWithRetry_maxRetries_delay(&error, 3, 0.5);
        EXPECT_EQ(saved, c.retried);
        EXPECT_EQ(saveAttemptLines().size(), c.retried ? 2 : 1);
        EXPECT_EQ(StoreContext::isRecoverableError(PersistentStore::errorForCode(c.code)), c.retried);
        // A code that is not retried uses one of its two failures; the other must not leak into
        // the next case.
        store.failNextSaves(0, 0);
        ctx->insertNewObject<Mapping>();  // something to save next time
    }
    // A recoverable code counts only together with its own error domain.
    StoreError otherDomain = PersistentStore::errorForCode(StoreError::kMergeConflict);
    otherDomain.domain = QStringLiteral("YOUR_ERROR_DOMAIN");
    EXPECT_FALSE(StoreContext::isRecoverableError(otherDomain));
}

TEST_F(SaveWithRetry, ANegativeMaximumMakesNoAttempt) {
    StoreError error = PersistentStore::errorForCode(StoreError::kSaveFailed);
    EXPECT_FALSE(ctx->saveWithRetry_maxRetries_delay(&error, -1, 1.0));
    // The old error is cleared even though nothing was tried, so here a false result comes with a
    // null error.
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(saveAttemptLines().isEmpty());
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(SaveWithRetry, ZeroRetriesMakesOneAttemptAndNeverSleeps) {
    store.failNextSaves(1, StoreError::kStoreTimeout);
    StoreError error;
    EXPECT_FALSE(ctx->saveWithRetry_maxRetries_delay(&error, 0, 1.0));
    EXPECT_EQ(error.code, StoreError::kStoreTimeout);
    EXPECT_TRUE(t.clock.sleeps().empty());
    // The single queued failure is used up, and a first attempt needs no retry allowance.
    EXPECT_TRUE(ctx->saveWithRetry_maxRetries_delay(&error, 0, 1.0));
}

TEST_F(SaveWithRetry, ARealBusyDatabaseIsRetriedUntilItIsFree) {
    // Stores the row first, so the later title change is an update that has to wait for the lock.
    ASSERT_TRUE(ctx->save());
    store.setBusyTimeout(20);
    row->setTitle(QStringLiteral("waiting"));
    auto locker = std::make_unique<RawDb>();
    // Takes the write lock at once, without writing anything. Closing the connection rolls the
    // transaction back and frees it.
    ASSERT_EQ(locker->exec(QStringLiteral("BEGIN IMMEDIATE")), SQLITE_OK);
    // The lock goes away during the second sleep.
    int sleeps = 0;
    class ReleasingClock : public TestClock {
    public:
        std::function<void()> onSleep;
        bool sleepFor(Duration d) override {
            // Records the sleep before the hook runs.
            TestClock::sleepFor(d);
            if (onSleep) onSleep();
            return true;
        }
    } clock;
    // Attempt 1 fails, sleep 1, attempt 2 fails, sleep 2 frees the lock, attempt 3 saves: two
    // sleeps and two logged failures.
    clock.onSleep = [&] {
        if (++sleeps == 2) locker.reset();
    };
    Clock::install(&clock);
    StoreError error;
    const bool saved = ctx->saveWithRetry_maxRetries_delay(&error, 3, 1.0);
    // The local clock is about to go out of scope, so the fixture's clock has to be put back
    // first.
    Clock::install(&t.clock);
    EXPECT_TRUE(saved) << error.toString().toStdString();
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(saveAttemptLines().size(), 2);
    EXPECT_TRUE(saveAttemptLines()[0].contains(QStringLiteral("Code=134090")));
    EXPECT_EQ(RawDb().scalar(QStringLiteral("SELECT title FROM ScanListObject")).toString(), QStringLiteral("waiting"));
}
