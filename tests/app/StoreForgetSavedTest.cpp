// A context lets go of a saved, unchanged object without deleting it from
// the store; any other object it keeps.
#include "StoreTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(StoreForgetSaved, LetsGoOfASavedObjectThatStaysInTheStore) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    auto* kept = ctx->insertNewObject<Mapping>();
    kept->setUpc(QStringLiteral("1"));
    // Not saved yet: kept.
    EXPECT_FALSE(ctx->forgetSaved(kept));
    ASSERT_TRUE(ctx->save());
    auto* other = ctx->insertNewObject<Mapping>();
    other->setUpc(QStringLiteral("2"));
    ASSERT_TRUE(ctx->save());
    other->setUpc(QStringLiteral("3"));
    // Changed since its save: kept.
    EXPECT_FALSE(ctx->forgetSaved(other));
    ASSERT_TRUE(ctx->save());

    QSignalSpy deleted(ctx, &StoreContext::objectDeleted);
    const int before = ctx->registeredObjectCount();
    ASSERT_TRUE(ctx->forgetSaved(kept));
    EXPECT_EQ(ctx->registeredObjectCount(), before - 1);
    EXPECT_EQ(deleted.size(), 0);
    EXPECT_FALSE(ctx->hasChanges());
    // A second time, or another context's object: nothing.
    EXPECT_FALSE(ctx->forgetSaved(kept));
    EXPECT_FALSE(ctx->forgetSaved(nullptr));

    // Still in the store; a fetch reads it afresh, and a save writes nothing
    // for it.
    ASSERT_TRUE(ctx->save());
    ASSERT_TRUE(ctx->save());
    QStringList upcs;
    for (Mapping* m : ctx->fetchObjects<Mapping>(FetchRequest().sortedBy(QStringLiteral("upc")))) upcs << m->upc();
    EXPECT_EQ(upcs, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(ctx->count(FetchRequest(QStringLiteral("Mapping"))), 2);
}
