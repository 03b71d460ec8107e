// The local shelf store and the ticket outbox over the real store.
#include "TicketTestSupport.h"

#include "mftickets/ShelfLocationUtils.h"

using namespace tickettest;

namespace {

class ShelfOutbox : public TicketTest {};

// Lists each shelf as code/id, for example A1/S-A1, so that shelves sharing a code can still be
// told apart.
QStringList codesOf(const QList<ShelfLocation*>& shelves) {
    QStringList codes;
    for (const ShelfLocation* s : shelves) codes << s->code() + QLatin1Char('/') + s->id();
    return codes;
}

TEST_F(ShelfOutbox, WithoutShelvesEveryOperationIsQuiet) {
    EXPECT_TRUE(ShelfLocationUtils::getShelfLocations().isEmpty());
    EXPECT_TRUE(ShelfLocationUtils::emptyShelfList());
    // With no shelf stored, the reset has nothing to change and must not raise an alert.
    ShelfLocationUtils::resetShelf();
    EXPECT_EQ(ShelfLocationUtils::getShelfLocationByCode_context("A1"), nullptr);
    EXPECT_TRUE(ShelfLocationUtils::getTickets(context()).isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ShelfOutbox, ShelvesAreFoundByTheirExactCodeAndStoredByTheirId) {
    addShelf("B2", 1)->setId("S-B2");
    addShelf("A1", 1)->setId("S-A1");
    addShelf("A1", 1)->setId("S-A1-TWIN");
    save();
    // B2 was added first but is listed third, after both A1 shelves, so the list is ordered by
    // code. The first two entries are skipped, which leaves the order of the twins open.
    EXPECT_EQ(codesOf(ShelfLocationUtils::getShelfLocations()).mid(2), QStringList{"B2/S-B2"});
    ShelfLocation* a1 = ShelfLocationUtils::getShelfLocationByCode_context("A1");
    ASSERT_NE(a1, nullptr);
    // Two shelves carry this code, so the test checks only the code and not which of them was
    // returned.
    EXPECT_EQ(a1->code(), "A1");
    EXPECT_EQ(ShelfLocationUtils::getShelfLocationByCode_context("a1"), nullptr);  // letter case counts
    // In a working copy the same.
    std::unique_ptr<StoreContext> child = context()->newChildContext();
    // Given a context, the lookup returns that context's own object, so edits to it stay in the
    // working copy until that copy is saved.
    ShelfLocation* inChild = ShelfLocationUtils::getShelfLocationByCode_context("B2", child.get());
    ASSERT_NE(inChild, nullptr);
    EXPECT_EQ(inChild->managedObjectContext(), child.get());

    // An edited copy updates its stored shelf; the stored record is not replaced.
    ShelfLocation copy;
    // The id is what ties this free-standing object to the stored shelf; it belongs to no context
    // itself.
    copy.setId("S-B2");
    copy.setCode("B2");
    copy.setName("EDITED");
    copy.setMaxcounter(40);
    copy.setCountingchanged(true);
    EXPECT_TRUE(ShelfLocationUtils::Save(&copy));
    ShelfLocation* b2 = ShelfLocationUtils::getShelfLocationByCode_context("B2");
    EXPECT_EQ(b2->name(), "EDITED");
    EXPECT_EQ(b2->maxcounter(), 40);
    EXPECT_TRUE(b2->countingchanged());
    EXPECT_NE(b2, &copy);
    // A stored shelf stores itself.
    b2->setName("AGAIN");
    EXPECT_TRUE(ShelfLocationUtils::Save(b2));
    // Save writes the main context through to the store, so no change is left pending after it.
    EXPECT_FALSE(context()->hasChanges());
    // A copy with an id not stored is a new shelf, even with a code in use.
    ShelfLocation fresh;
    fresh.setId("S-NEW");
    fresh.setCode("B2");
    EXPECT_TRUE(ShelfLocationUtils::Save(&fresh));
    // Three shelves were stored at the start and the edits added none, so the fourth is the new
    // one, which now shares B2 with S-B2.
    EXPECT_EQ(ShelfLocationUtils::getShelfLocations().size(), 4);
}

TEST_F(ShelfOutbox, AFailedSaveIsShownAndAnswered) {
    addShelf("A1", 1);
    save();
    // Something else left a value the store cannot take in the main context.
    context()->insertNewObject<ScanListObject>()->setValue("rowno", QStringLiteral("not a number"));
    ShelfLocation copy;
    // This is the id addShelf gives code A1, so the shelf itself is a valid update; the save fails
    // because of the unrelated pending row in the same context.
    copy.setId("SHELF-A1");
    copy.setCode("A1");
    EXPECT_FALSE(ShelfLocationUtils::Save(&copy));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
}

TEST_F(ShelfOutbox, DeletingTakesTheShelvesOfItsIdAndNeverThoseWithoutOne) {
    // The helper sets an id built from the code, and it is overwritten here. Two shelves now have
    // an empty id, which a plain match on id would delete together.
    addShelf("A1", 1)->setId("");
    addShelf("A2", 1)->setId("");
    addShelf("B2", 1);
    save();
    ShelfLocation noId;
    noId.setId("");
    // An empty id is refused with false before it can match A1 and A2, so all three shelves
    // remain.
    EXPECT_FALSE(ShelfLocationUtils::Delete(&noId));
    EXPECT_EQ(ShelfLocationUtils::getShelfLocations().size(), 3);
    ShelfLocation b2;
    // Deleting needs the id alone; the object passed in has no code and is not the stored one.
    b2.setId("SHELF-B2");
    EXPECT_TRUE(ShelfLocationUtils::Delete(&b2));
    EXPECT_EQ(ShelfLocationUtils::getShelfLocations().size(), 2);
    // Emptying the list also removes the two shelves without an id, which Delete cannot reach.
    EXPECT_TRUE(ShelfLocationUtils::emptyShelfList());
    EXPECT_EQ(context()->count(ShelfLocation::fetchRequest()), 0);
}

TEST_F(ShelfOutbox, ResettingZeroesEveryShelfsCountersAndMarks) {
    addShelf("A1", 1, 40, 12)->setCountingchanged(true);
    addShelf("B2", 100, 130, 3);
    save();
    ShelfLocationUtils::resetShelf();
    // The reset saves its own changes, so the caller has nothing left to save.
    EXPECT_FALSE(context()->hasChanges());
    for (ShelfLocation* s : ShelfLocationUtils::getShelfLocations()) {
        EXPECT_EQ(s->balance(), 0);
        EXPECT_EQ(s->currentcounter(), 0);
        EXPECT_FALSE(s->countingchanged());
    }
    // The changed shelves are read in a working copy.
    addShelf("C3", 1)->setCountingchanged(true);
    save();
    std::unique_ptr<StoreContext> child = context()->newChildContext();
    // A1 was marked too, but the reset cleared it, which leaves C3 as the one changed shelf.
    EXPECT_EQ(codesOf(ShelfLocationUtils::getDirtyShelfLocations(child.get())), QStringList{"C3/SHELF-C3"});
}

TEST_F(ShelfOutbox, TheBatchIsTheTwentyOldestRecordsWithAShelf) {
    struct Case {
        const char* name;
        int withoutShelf;  // the oldest records, without a location (null or empty)
        int withShelf;
        std::vector<int> batches;
    };
    // With 25 located records the batches are 20, 5 and then 0. In the second case the 20 oldest
    // have no shelf; if the limit were applied before they were filtered out, the first batch
    // would be empty instead of 3.
    const Case cases[] = {
        {"twenty-five located", 0, 25, {20, 5, 0}},
        {"the twenty oldest without a shelf hold nothing back", 20, 3, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one store, so the records the previous case left must go before the
        // counts mean anything.
        for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) context()->deleteObject(t);
        for (int i = 0; i < c.withoutShelf; ++i) {
            // The last argument works as an age: 1000 down to 981 here against 500 and below for
            // the located records, so these are older. Even i stores an empty location and odd i a
            // null one, since both count as no shelf.
            Tickets* t = addOutbox(QStringLiteral("X%1").arg(i), "SKU-X", i % 2 ? QString() : QStringLiteral(""), 1000 - i);
            if (i % 2) t->setLocationid(QString());
        }
        for (int i = 0; i < c.withShelf; ++i) {
            addOutbox(QStringLiteral("A1%1").arg(100 + i), "SKU-A", "A1", 500 - i);
        }
        save();
        // The number runs on across batches: the first must give A1100 to A1119 and the second
        // A1120 to A1124, which proves oldest first with no repeats or gaps.
        int expectedNext = 100;
        for (int size : c.batches) {
            std::unique_ptr<StoreContext> child = context()->newChildContext();
            const QList<Tickets*> batch = ShelfLocationUtils::getTickets(child.get());
            ASSERT_EQ(batch.size(), size);
            for (Tickets* t : batch) {
                EXPECT_EQ(t->ticket_number(), QStringLiteral("A1%1").arg(expectedNext++));
                EXPECT_TRUE(ShelfLocationUtils::DeleteTicket_context(t, child.get()));
            }
            // The order matters: the child's save passes the deletions to the main context, and
            // only then can the main save store them. Otherwise the next batch could return the
            // same records.
            ASSERT_TRUE(child->save());
            save();
        }
        // The records without a shelf stay in the outbox.
        EXPECT_EQ(context()->count(Tickets::fetchRequest()), c.withoutShelf);
    }
}

TEST_F(ShelfOutbox, ARecordIsRemovedByItsIdOrElseByItsNumber) {
    addOutbox("A1001", "SKU-1", "A1");
    addOutbox("A1002", "SKU-2", "A1");
    save();
    std::unique_ptr<StoreContext> child = context()->newChildContext();
    // Its id changed meanwhile: the number finds it.
    Tickets gone;
    // No stored record has this id, so the match falls back to the number and takes the second
    // record, leaving A1001 alone.
    gone.setId("ID-NOT-STORED");
    gone.setTicket_number("A1002");
    EXPECT_TRUE(ShelfLocationUtils::DeleteTicket_context(&gone, child.get()));
    EXPECT_TRUE(Log::capturedContains("Delete LOCAL ticket: A1002"));
    // Neither matches: nothing goes, and the answer is yes.
    Tickets unknown;
    unknown.setId("ID-UNKNOWN");
    unknown.setTicket_number("Z9");
    // A record that is already gone counts as removed, so a caller cannot read true as proof that
    // something was deleted.
    EXPECT_TRUE(ShelfLocationUtils::DeleteTicket_context(&unknown, child.get()));
    // The working copy's save handed the removal to the main context.
    EXPECT_EQ(outbox(), QStringList{"A1001"});
    // The removal is still pending here: the main context must be saved as well before it reaches
    // the store.
    EXPECT_TRUE(context()->hasChanges());
}

}  // namespace
