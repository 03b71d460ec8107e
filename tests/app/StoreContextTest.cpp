// The main context as a unit of work: pending changes, save, rollback,
// reset, notifications, fetch requests and the errors of the store.
#include "StoreTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace storetest;

namespace {

struct RowSpec {
    quint32 rowno;
    QString title;
    QString sku;
    QString note;  // null when empty below
    float weight;
    bool replist;
};

const RowSpec kRows[] = {
    {1, QStringLiteral("Crème Brûlée Cookbook"), QStringLiteral("SKU-001"), QStringLiteral("Like new"), 1.5f, false},
    {2, QStringLiteral("CREME fraiche guide"), QStringLiteral("SKU-002"), QString(), 0.25f, true},
    {3, QStringLiteral("Garden Tools"), QStringLiteral("sku-003"), QStringLiteral(""), 3.0f, false},
    {4, QStringLiteral("Über Cooking"), QStringLiteral("B00-XYZ"), QStringLiteral("Worn"), 2.0f, false},
    {5, QString(), QStringLiteral("SKU-005"), QStringLiteral("Like new"), 0.5f, true},
    {6, QStringLiteral("zebra"), QStringLiteral("SKU-010"), QString(), 5.0f, false},
};

void fill(ScanListObject* o, const RowSpec& r) {
    o->setRowno(r.rowno);
    o->setTitle(r.title);
    o->setMSKU(r.sku);
    o->setNote(r.note);
    o->setWeight(r.weight);
    o->setIsreplist(r.replist);
}

QList<quint32> sortedRownos(const QList<StoreObject*>& objects) {
    QList<quint32> n = rownos(objects);
    std::sort(n.begin(), n.end());
    return n;
}

}  // namespace

TEST(StoreContext, ChangesWaitUntilSaveAndThenReachTheFile) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    EXPECT_FALSE(ctx->hasChanges());
    auto* a = ctx->insertNewObject<ScanListObject>();
    a->setRowno(1);
    a->setTitle(QStringLiteral("A"));
    EXPECT_TRUE(ctx->hasChanges());
    EXPECT_TRUE(a->isInserted());
    EXPECT_TRUE(a->objectID().isTemporary());

    RawDb raw;
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM ScanListObject")).toInt(), 0);
    ASSERT_TRUE(ctx->save());
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_FALSE(a->objectID().isTemporary());
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT title FROM ScanListObject")).toString(), QStringLiteral("A"));

    a->setTitle(QStringLiteral("B"));
    EXPECT_TRUE(a->isUpdated());
    EXPECT_EQ(ctx->updatedObjects(), QList<StoreObject*>{a});
    EXPECT_EQ(a->changedKeys(), QStringList{QStringLiteral("title")});
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT title FROM ScanListObject")).toString(), QStringLiteral("A"));
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT title FROM ScanListObject")).toString(), QStringLiteral("B"));

    ctx->deleteObject(a);
    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(ctx->fetch(ScanListObject::fetchRequest()).isEmpty());
    EXPECT_EQ(ctx->count(ScanListObject::fetchRequest()), 0);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM ScanListObject")).toInt(), 1);
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM ScanListObject")).toInt(), 0);
    EXPECT_EQ(a->managedObjectContext(), nullptr);
}

TEST(StoreContext, AnObjectThatLeftTheContextStaysReadableThroughTheNextSave) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    auto* stored = ctx->insertNewObject<Mapping>();
    stored->setUpc(QStringLiteral("stored"));
    ASSERT_TRUE(ctx->save());
    auto* neverSaved = ctx->insertNewObject<Mapping>();
    neverSaved->setUpc(QStringLiteral("never saved"));
    ctx->deleteObject(neverSaved);
    ctx->deleteObject(stored);
    ASSERT_TRUE(ctx->save());
    // Under the address sanitizer a freed object would fail here.
    EXPECT_EQ(neverSaved->upc(), QStringLiteral("never saved"));
    EXPECT_EQ(stored->upc(), QStringLiteral("stored"));
    EXPECT_EQ(stored->managedObjectContext(), nullptr);
    EXPECT_EQ(ctx->count(Mapping::fetchRequest()), 0);
}

TEST(StoreContext, RollbackUndoesEveryPendingChange) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    auto* kept = ctx->insertNewObject<ScanListObject>();
    kept->setRowno(1);
    kept->setTitle(QStringLiteral("kept"));
    auto* doomed = ctx->insertNewObject<ScanListObject>();
    doomed->setRowno(2);
    ASSERT_TRUE(ctx->save());

    kept->setTitle(QStringLiteral("changed"));
    ctx->deleteObject(doomed);
    auto* added = ctx->insertNewObject<ScanListObject>();
    added->setRowno(3);
    QSignalSpy deleted(ctx, &StoreContext::objectDeleted);
    QSignalSpy inserted(ctx, &StoreContext::objectInserted);
    QSignalSpy updated(ctx, &StoreContext::objectUpdated);

    ctx->rollback();
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(kept->title(), QStringLiteral("kept"));
    EXPECT_FALSE(doomed->isDeleted());
    EXPECT_EQ(deleted.size(), 1);   // the insert went away
    EXPECT_EQ(inserted.size(), 1);  // the delete came back
    EXPECT_EQ(updated.size(), 1);   // the title went back
    EXPECT_EQ(sortedRownos(ctx->fetch(FetchRequest(QStringLiteral("ScanListObject")))), (QList<quint32>{1, 2}));
    ASSERT_TRUE(ctx->save());
    RawDb raw;
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM ScanListObject")).toInt(), 2);
}

TEST(StoreContext, RollbackOfSomeObjectsLeavesEveryOtherPendingChange) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    auto* changedRow = ctx->insertNewObject<ScanListObject>();
    changedRow->setRowno(1);
    changedRow->setTitle(QStringLiteral("stored"));
    auto* deletedRow = ctx->insertNewObject<ScanListObject>();
    deletedRow->setRowno(2);
    auto* othersRow = ctx->insertNewObject<ScanListObject>();
    othersRow->setRowno(3);
    ASSERT_TRUE(ctx->save());

    // One piece of work: a change, a deletion and an insert.
    changedRow->setTitle(QStringLiteral("mine"));
    ctx->deleteObject(deletedRow);
    auto* insertedRow = ctx->insertNewObject<ScanListObject>();
    insertedRow->setRowno(4);
    // Others' work waiting for the next save.
    othersRow->setTitle(QStringLiteral("theirs"));
    auto* othersInsert = ctx->insertNewObject<ScanListObject>();
    othersInsert->setRowno(5);
    QSignalSpy deleted(ctx, &StoreContext::objectDeleted);
    QSignalSpy inserted(ctx, &StoreContext::objectInserted);
    QSignalSpy updated(ctx, &StoreContext::objectUpdated);

    ctx->rollbackObjects({changedRow, deletedRow, insertedRow, nullptr});
    EXPECT_EQ(changedRow->title(), QStringLiteral("stored"));
    EXPECT_FALSE(changedRow->isUpdated());
    EXPECT_FALSE(deletedRow->isDeleted());
    EXPECT_EQ(ctx->insertedObjects(), (QList<StoreObject*>{othersInsert}));
    EXPECT_EQ(ctx->updatedObjects(), (QList<StoreObject*>{othersRow}));
    EXPECT_TRUE(ctx->deletedObjects().isEmpty());
    EXPECT_EQ(deleted.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(updated.size(), 1);

    ASSERT_TRUE(ctx->save());
    RawDb raw;
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT group_concat(rowno) FROM (SELECT rowno FROM ScanListObject ORDER BY rowno)"))
                  .toString(),
              QStringLiteral("1,2,3,5"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT title FROM ScanListObject WHERE rowno = 3")).toString(),
              QStringLiteral("theirs"));
}

TEST(StoreContext, ResetForgetsObjectsAndTellsFollowers) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    ctx->insertNewObject<Mapping>()->setUpc(QStringLiteral("1"));
    ASSERT_TRUE(ctx->save());
    ctx->insertNewObject<Mapping>()->setUpc(QStringLiteral("2"));
    QSignalSpy reset(ctx, &StoreContext::didReset);
    ctx->reset();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(ctx->registeredObjectCount(), 0);
    const auto found = ctx->fetchObjects<Mapping>(FetchRequest());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->upc(), QStringLiteral("1"));
}

TEST(StoreContext, CommitEditingAsksTheInstalledHook) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    EXPECT_TRUE(ctx->commitEditing());
    int calls = 0;
    bool answer = false;
    ctx->setCommitEditingHook([&] {
        ++calls;
        return answer;
    });
    EXPECT_FALSE(ctx->commitEditing());
    answer = true;
    EXPECT_TRUE(ctx->commitEditing());
    EXPECT_EQ(calls, 2);
}

TEST(StoreContext, ChangeNotificationsNameTheObjectAndKey) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    QSignalSpy inserted(ctx, &StoreContext::objectInserted);
    QSignalSpy updated(ctx, &StoreContext::objectUpdated);
    QSignalSpy deleted(ctx, &StoreContext::objectDeleted);
    QSignalSpy saved(ctx, &StoreContext::didSave);

    auto* feed = ctx->insertNewObject<Feed>();
    feed->setStatus(QStringLiteral("IN_QUEUE"));
    ASSERT_TRUE(ctx->save());
    feed->setReadycount(4);
    ctx->deleteObject(feed);

    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][0].value<StoreObject*>(), feed);
    ASSERT_EQ(updated.size(), 2);
    EXPECT_EQ(updated[0][1].toString(), QStringLiteral("status"));
    EXPECT_EQ(updated[1][1].toString(), QStringLiteral("readycount"));
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(saved.size(), 1);
}

// Each condition gives the same rows whether the store answers it (saved
// rows) or the context evaluates it in memory (unsaved rows).
TEST(StoreFetch, PredicatesGiveTheSameRowsFromTheStoreAndFromPendingChanges) {
    struct Case {
        const char* name;
        Predicate predicate;
        QList<quint32> expected;
    };
    const QString title = QStringLiteral("title");
    const QString note = QStringLiteral("note");
    const QString weight = QStringLiteral("weight");
    const QString rowno = QStringLiteral("rowno");
    const Case cases[] = {
        {"==", Predicate::equal(QStringLiteral("mSKU"), QStringLiteral("SKU-002")), {2}},
        {"== is case-sensitive", Predicate::equal(QStringLiteral("mSKU"), QStringLiteral("SKU-003")), {}},
        {"== null", Predicate::equal(note, QVariant()), {2, 6}},
        {"!= includes null", Predicate::notEqual(note, QStringLiteral("Like new")), {2, 3, 4, 6}},
        {"< number", Predicate::less(weight, 1.5), {2, 5}},
        {">= number", Predicate::greaterOrEqual(weight, 2.0), {3, 4, 6}},
        {"< text by code point", Predicate::less(title, QStringLiteral("Garden")), {1, 2}},
        {">= text", Predicate::greaterOrEqual(title, QStringLiteral("a")), {4, 6}},
        {"boolean", Predicate::equal(QStringLiteral("isreplist"), true), {2, 5}},
        {"IS NULL", Predicate::isNull(title), {5}},
        {"IS NOT NULL", Predicate::isNotNull(note), {1, 3, 4, 5}},
        {"empty text is not null", Predicate::equal(note, QStringLiteral("")), {3}},
        {"CONTAINS[cd]", Predicate::containsCD(title, QStringLiteral("creme")), {1, 2}},
        {"CONTAINS[cd] diacritics in the needle", Predicate::containsCD(title, QStringLiteral("ÜBER")), {4}},
        {"CONTAINS[cd] empty needle", Predicate::containsCD(title, QString()), {}},
        {"MATCHES whole text", Predicate::matches(QStringLiteral("mSKU"), QStringLiteral("SKU-00[0-9]")), {1, 2, 5}},
        {"MATCHES is not a search", Predicate::matches(QStringLiteral("mSKU"), QStringLiteral("00")), {}},
        {"AND", Predicate::equal(QStringLiteral("isreplist"), false) && Predicate::less(rowno, 4), {1, 3}},
        {"OR", Predicate::equal(rowno, 1) || Predicate::isNull(title), {1, 5}},
        {"NOT", !Predicate::equal(QStringLiteral("isreplist"), true), {1, 3, 4, 6}},
        {"value given as text", Predicate::greater(rowno, QStringLiteral("4")), {5, 6}},
        {"no condition", Predicate(), {1, 2, 3, 4, 5, 6}},
    };

    PersistentStore store;
    StoreContext* saved = store.mainContext();
    for (const RowSpec& r : kRows) fill(saved->insertNewObject<ScanListObject>(), r);
    ASSERT_TRUE(saved->save());
    saved->reset();

    PersistentStore other(Paths::documents() + QStringLiteral("/unsaved"));
    StoreContext* pending = other.mainContext();
    for (const RowSpec& r : kRows) fill(pending->insertNewObject<ScanListObject>(), r);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FetchRequest request = ScanListObject::fetchRequest().where(c.predicate);
        StoreError error;
        EXPECT_EQ(sortedRownos(saved->fetch(request, &error)), c.expected);
        EXPECT_TRUE(error.isNull()) << error.toString().toStdString();
        EXPECT_EQ(sortedRownos(pending->fetch(request, &error)), c.expected);
        EXPECT_EQ(saved->count(request), c.expected.size());
        EXPECT_EQ(pending->count(request), c.expected.size());
    }
}

TEST(StoreFetch, BadRequestsAnswerAnErrorInsteadOfRows) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    ctx->insertNewObject<ScanListObject>()->setRowno(1);
    ASSERT_TRUE(ctx->save());
    const FetchRequest requests[] = {
        FetchRequest(QStringLiteral("NoSuchEntity")),
        ScanListObject::fetchRequest().where(Predicate::equal(QStringLiteral("nosuchkey"), 1)),
        ScanListObject::fetchRequest().where(Predicate::equal(QStringLiteral("isAllowEdit"), true)),
        ScanListObject::fetchRequest().sortedBy(QStringLiteral("nosuchkey")),
        ScanListObject::fetchRequest().where(Predicate::equal(QStringLiteral("rowno"), QStringLiteral("one"))),
        ScanListObject::fetchRequest().where(Predicate::matches(QStringLiteral("title"), QStringLiteral("(unclosed"))),
    };
    for (const FetchRequest& r : requests) {
        StoreError error;
        EXPECT_TRUE(ctx->fetch(r, &error).isEmpty());
        EXPECT_EQ(error.code, StoreError::kStoreFailed);
        EXPECT_EQ(ctx->count(r, &error), -1);
    }
}

TEST(StoreFetch, SortAndLimitFollowTheStoreOrderWithPendingChanges) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    for (const RowSpec& r : kRows) fill(ctx->insertNewObject<ScanListObject>(), r);
    ASSERT_TRUE(ctx->save());
    ctx->reset();

    const FetchRequest byWeightDesc = ScanListObject::fetchRequest().sortedBy(QStringLiteral("weight"), false).limit(3);
    EXPECT_EQ(rownos(ctx->fetch(byWeightDesc)), (QList<quint32>{6, 3, 4}));

    // Unsaved: one row grows heavy, one is deleted, one is added.
    auto all = ctx->fetchObjects<ScanListObject>(FetchRequest().sortedBy(QStringLiteral("rowno")));
    all[0]->setWeight(10.0f);  // rowno 1
    ctx->deleteObject(all[5]);  // rowno 6
    auto* added = ctx->insertNewObject<ScanListObject>();
    added->setRowno(7);
    added->setWeight(4.0f);
    EXPECT_EQ(rownos(ctx->fetch(byWeightDesc)), (QList<quint32>{1, 7, 3}));
    EXPECT_EQ(ctx->count(byWeightDesc), 3);
    EXPECT_EQ(ctx->count(ScanListObject::fetchRequest()), 6);

    // Nulls sort first ascending, last descending; text by code point.
    const auto byTitle = rownos(ctx->fetch(ScanListObject::fetchRequest().sortedBy(QStringLiteral("title"))));
    EXPECT_EQ(byTitle, (QList<quint32>{5, 7, 2, 1, 3, 4}));
    ASSERT_TRUE(ctx->save());
    ctx->reset();
    EXPECT_EQ(rownos(ctx->fetch(ScanListObject::fetchRequest().sortedBy(QStringLiteral("title")))), byTitle);
    EXPECT_EQ(rownos(ctx->fetch(byWeightDesc)), (QList<quint32>{1, 7, 3}));
}

TEST(StoreFetch, AnObjectIsTheSameObjectEveryTimeItIsFetched) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    ctx->insertNewObject<Category>()->setId(7);
    ASSERT_TRUE(ctx->save());
    ctx->reset();
    StoreObject* first = ctx->fetch(Category::fetchRequest())[0];
    first->setValue(QStringLiteral("name"), QStringLiteral("unsaved"));
    StoreObject* second = ctx->fetch(Category::fetchRequest())[0];
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->value(QStringLiteral("name")).toString(), QStringLiteral("unsaved"));
    EXPECT_EQ(ctx->existingObjectWithID(first->objectID()), first);
}

TEST(StoreErrors, ARowChangedUnderneathTheContextIsASaveConflict) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    auto* row = ctx->insertNewObject<ScanListObject>();
    row->setRowno(1);
    auto* other = ctx->insertNewObject<ScanListObject>();
    other->setRowno(2);
    ASSERT_TRUE(ctx->save());

    RawDb raw;  // another writer of the same file
    ASSERT_EQ(raw.exec(QStringLiteral("UPDATE ScanListObject SET title = 'theirs', Z_OPT = Z_OPT + 1 WHERE rowno = 1")),
              SQLITE_OK);
    row->setTitle(QStringLiteral("mine"));
    other->setTitle(QStringLiteral("also mine"));
    StoreError error;
    EXPECT_FALSE(ctx->save(&error));
    EXPECT_EQ(error.domain, QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(error.code, StoreError::kSaveConflicts);
    EXPECT_TRUE(StoreContext::isRecoverableError(error));
    EXPECT_TRUE(ctx->hasChanges());
    // Nothing of the failed save was written.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT title FROM ScanListObject WHERE rowno = 1")).toString(), QStringLiteral("theirs"));
    EXPECT_FALSE(raw.scalar(QStringLiteral("SELECT title FROM ScanListObject WHERE rowno = 2")).isValid());

    // A deleted row is a conflict too.
    ctx->rollback();
    ctx->deleteObject(other);
    ASSERT_EQ(raw.exec(QStringLiteral("DELETE FROM ScanListObject WHERE rowno = 2")), SQLITE_OK);
    EXPECT_FALSE(ctx->save(&error));
    EXPECT_EQ(error.code, StoreError::kSaveConflicts);
}

TEST(StoreErrors, ABusyDatabaseIsTheStoreTimeout) {
    PersistentStore store;
    store.setBusyTimeout(50);
    StoreContext* ctx = store.mainContext();
    RawDb raw;
    ASSERT_EQ(raw.exec(QStringLiteral("BEGIN IMMEDIATE")), SQLITE_OK);  // someone else holds the write lock
    ctx->insertNewObject<Mapping>()->setUpc(QStringLiteral("1"));
    StoreError error;
    EXPECT_FALSE(ctx->save(&error));
    EXPECT_EQ(error.code, StoreError::kStoreTimeout);
    EXPECT_TRUE(StoreContext::isRecoverableError(error));
    EXPECT_TRUE(ctx->hasChanges());

    ASSERT_EQ(raw.exec(QStringLiteral("COMMIT")), SQLITE_OK);
    EXPECT_TRUE(ctx->save(&error)) << error.toString().toStdString();
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM Mapping")).toInt(), 1);
}
