// The batch store operations on one stored batch: two pack groups (stored in
// the reverse of their order), their items, boxes and scanned lines, and
// three shipments, one of them without a shipment id.
#include "STATestSupport.h"

#include "platform/Paths.h"
#include "sta/STAUtilities.h"
#include "support/StoreTableAway.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <utility>

using namespace statest;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts from the rows SetUp stores.
// Several checks count whole tables without a filter, so a row added to SetUp shifts those totals
// as well.
class BatchStore : public ::testing::Test {
protected:
    // B1 carries a plan, a packing option, a placement, a ready flag and rows in each child table,
    // so that a reset or a clone has something to empty or leave behind. Everything is inserted
    // first and saved once at the end, because later tests start by relying on a context without
    // pending changes.
    void SetUp() override {
        auto* batch = insert<Batch>();
        batch->setBatchid(QStringLiteral("B1"));
        batch->setName(QStringLiteral("Spring restock"));
        batch->setInboundplanid(QStringLiteral("wf-1"));
        batch->setPackingoptionid(QStringLiteral("po-1"));
        batch->setPlacementoptionid(QStringLiteral("pl-1"));
        batch->setIsready(true);
        batch->setSkus(2);
        // Matches the two lines below, 4 of SKU-A and 3 of SKU-B. The inactive SKU-B counts too.
        batch->setQty(7);
        batch->setFee(Decimal::fromString(QStringLiteral("1.20")));
        batch->setDiscount(Decimal::fromString(QStringLiteral("0.50")));
        batch->setCreated(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        // A batch before its plan, and one whose plan is empty.
        insert<Batch>()->setBatchid(QStringLiteral("B2"));
        auto* planned = insert<Batch>();
        // B3 has a plan but no shipments, so it is listed among the batches with a plan while it
        // has no confirmed transportation.
        planned->setBatchid(QStringLiteral("B3"));
        planned->setInboundplanid(QStringLiteral("wf-3"));

        line(QStringLiteral("SKU-A"), 4, true, QStringLiteral("SELLER"), QStringLiteral("NONE"), QStringLiteral("12/31/2026"));
        line(QStringLiteral("SKU-B"), 3, false, QStringLiteral("AMAZON"), QStringLiteral("SELLER"), QString());
        // Fills fields that a clone must leave empty. If they had no value here, the clone test's
        // null checks on url, fnsku, asin and weight would pass even if the clone copied them. The
        // fetch runs before the save and finds the pending lines.
        for (BatchDetails* l : context()->fetchObjects<BatchDetails>(BatchDetails::fetchRequest())) {
            l->setFnsku(QStringLiteral("X00") + l->sku());
            l->setAsin(QStringLiteral("B00") + l->sku());
            l->setUrl(QStringLiteral("https://img/") + l->sku());
            l->setWeight(Decimal(1.5));
        }

        // Pack group 2 first: lists follow `ord`, not the order stored.
        group(QStringLiteral("pg-2"), 2);
        group(QStringLiteral("pg-1"), 1);
        item(QStringLiteral("pg-1"), QStringLiteral("SKU-A"));
        item(QStringLiteral("pg-2"), QStringLiteral("SKU-B"));
        // Box 2 goes in before box 1, so a reader that returned boxes in stored order would fail
        // the check for order by number.
        box(QStringLiteral("pg-1"), 2);
        box(QStringLiteral("pg-1"), 1);
        box(QStringLiteral("pg-2"), 1);
        // The three scanned lines hold 2 + 1 + 3 = 6 units, the total countScanned must give for
        // B1.
        scanned(QStringLiteral("pg-1"), QStringLiteral("SKU-A"), 2);
        scanned(QStringLiteral("pg-1"), QStringLiteral("SKU-A"), 1);  // the same product in another box
        scanned(QStringLiteral("pg-2"), QStringLiteral("SKU-B"), 3);
        // The three shipments cover a chosen transport, a transport not chosen and a missing
        // shipment id.
        shipment(QStringLiteral("sh-1"), QStringLiteral("to-1"));
        shipment(QStringLiteral("sh-2"), QString());
        shipment(QString(), QString());  // no shipment id
        saveAll();
    }

    // STAUtilities works on this same context, so a change made here is visible to it before any
    // save, and hasChanges() tells whether one of its calls saved.
    StoreContext* context() { return app.managedObjectContext(); }
    template <class T>
    T* insert() {
        return context()->insertNewObject<T>();
    }
    // Adds a line to B1. A null expiry leaves the field without a value, which is not the same as
    // storing empty text; SKU-B is stored that way.
    void line(const QString& sku, qint64 qty, bool active, const QString& label, const QString& prep, const QString& exp) {
        auto* l = insert<BatchDetails>();
        l->setId(QStringLiteral("id-") + sku);
        l->setBatchid(QStringLiteral("B1"));
        l->setSku(sku);
        l->setBarcode(QStringLiteral("0306406152"));
        l->setCondition(QStringLiteral("New"));
        l->setQty(qty);
        l->setActive(active);
        l->setLabelowner(label);
        l->setPrepowner(prep);
        if (!exp.isNull()) l->setExp(exp);
        l->setName(QStringLiteral("Title ") + sku);
        l->setNote(QStringLiteral("Note ") + sku);
    }
    void group(const QString& id, qint64 ord) {
        auto* g = insert<PackingGroups>();
        g->setPackinggroupid(id);
        g->setBatchid(QStringLiteral("B1"));
        g->setGroupname(QStringLiteral("Pack group %1").arg(ord));
        g->setOrd(ord);
    }
    void item(const QString& groupId, const QString& sku) {
        auto* i = insert<PackingGroupDetails>();
        i->setPackinggroupid(groupId);
        i->setMsku(sku);
        i->setQuantity(1);
    }
    void box(const QString& groupId, qint64 number) {
        auto* b = insert<Boxes>();
        b->setPackinggroupid(groupId);
        b->setBox(number);
    }
    // The shipmentid of a scanned line holds the pack group's id here, not the id of a Shipments
    // row. That is why getBoxContentByShipmentId is asked for "pg-1", and why the resets can pick
    // scanned lines by group.
    void scanned(const QString& groupId, const QString& sku, qint64 qty) {
        auto* c = insert<BoxContent>();
        c->setShipmentid(groupId);
        c->setBatchid(QStringLiteral("B1"));
        c->setSku(sku);
        c->setQty(qty);
    }
    // Null arguments leave their fields unset. A shipment without an id is the kind of row
    // getShipments deletes, so it must not be stored with empty text instead.
    void shipment(const QString& id, const QString& transport) {
        auto* s = insert<Shipments>();
        s->setBatchid(QStringLiteral("B1"));
        if (!id.isNull()) s->setShipmentid(id);
        if (!transport.isNull()) s->setTransportationoptionid(transport);
    }
    void saveAll() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.toString().toStdString();
    }
    // Counts the rows of one entity, found by the name in its description. Without a predicate it
    // counts the whole table, across all batches and groups.
    template <class T>
    qint64 stored(const Predicate& where = Predicate()) {
        return context()->count(FetchRequest(T::entityDescription().name()).where(where));
    }
    static Predicate of(const char* key, const char* value) {
        return Predicate::equal(QLatin1String(key), QLatin1String(value));
    }

    // Members are destroyed in reverse order, so the scripted alerts go before the application
    // object. Tests read alerts.count() to prove that a call stayed silent or showed exactly one
    // error.
    AppDelegate app;
    ScriptedAlerts alerts;
};

}  // namespace

TEST_F(BatchStore, ReadersAnswerTheirRowsAndEmptyValuesForWhatIsMissing) {
    // The read is kept as a function so that it runs inside the loop, under the trace that names
    // its case.
    struct TextCase {
        const char* what;
        std::function<QString()> read;
        const char* expected;
    };
    const std::vector<TextCase> texts = {
        {"name", [] { return STAUtilities::getSTAName("B1"); }, "Spring restock"},
        {"plan id", [] { return STAUtilities::getSTAInboundPlanId("B1"); }, "wf-1"},
        {"placement", [] { return STAUtilities::getPlacementOptionId("B1"); }, "pl-1"},
        {"name of a batch without one", [] { return STAUtilities::getSTAName("B2"); }, ""},
        {"plan of a batch without one", [] { return STAUtilities::getSTAInboundPlanId("B2"); }, ""},
        {"placement of an unknown batch", [] { return STAUtilities::getPlacementOptionId("NOPE"); }, ""},
        {"transport of a shipment", [] { return STAUtilities::getTransportationOptionId_shipmentid("B1", "sh-1"); }, "to-1"},
        {"transport not chosen", [] { return STAUtilities::getTransportationOptionId_shipmentid("B1", "sh-2"); }, ""},
        {"transport of an unknown shipment", [] { return STAUtilities::getTransportationOptionId_shipmentid("B1", "sh-9"); }, ""},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.what);
        const QString value = c.read();
        EXPECT_EQ(value, QString::fromUtf8(c.expected));
        // Qt treats a null QString as equal to an empty one, so the comparison above would let a
        // null through. This line holds the readers to returning a real empty string when a value,
        // batch or shipment is missing.
        EXPECT_FALSE(value.isNull());
    }

    // One map per batch with both ids, store order; B2 (no plan) is left out.
    const QList<QMap<QString, QString>> batches = STAUtilities::getBatchs();
    ASSERT_EQ(batches.size(), 2);
    // The plan id is the key and the batch id the value.
    EXPECT_EQ(batches[0], (QMap<QString, QString>{{"wf-1", "B1"}}));
    EXPECT_EQ(batches[1], (QMap<QString, QString>{{"wf-3", "B3"}}));

    // Pack groups by ord; items, boxes by number, scanned lines of a group.
    const QList<PackingGroups*> groups = STAUtilities::getPackgroups("B1");
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->packinggroupid(), "pg-1");
    EXPECT_EQ(groups[1]->packinggroupid(), "pg-2");
    EXPECT_EQ(STAUtilities::getPackgroupDetailByPackgroupId("pg-1").size(), 1);
    const std::optional<QList<Boxes*>> boxes = STAUtilities::getBoxes("pg-1");
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->size(), 2);
    EXPECT_EQ((*boxes)[0]->box(), 1);
    EXPECT_EQ((*boxes)[1]->box(), 2);
    // A group without boxes gives an optional that holds an empty list, not an empty optional, so
    // callers can tell "no boxes" from no answer.
    EXPECT_TRUE(STAUtilities::getBoxes("pg-none")->isEmpty());
    EXPECT_TRUE(STAUtilities::getBox_box("pg-1", 2));
    EXPECT_FALSE(STAUtilities::getBox_box("pg-1", 7));
    EXPECT_EQ(STAUtilities::getBoxContentByShipmentId("pg-1")->size(), 2);
    // With a null context the lines are still found, and the inactive SKU-B is among them: this
    // reader does not filter on the active flag.
    EXPECT_EQ(STAUtilities::getBatchDetails_staid(nullptr, "B1").size(), 2);

    // Counts: every scanned line of every group (two lines of SKU-A in two
    // boxes); every shipment row, the one without an id too.
    EXPECT_EQ(STAUtilities::countScanned("B1"), 6);
    EXPECT_EQ(STAUtilities::countScanned("B2"), 0);
    // This count depends on getShipments not having run before in this test, since that call
    // deletes the row without an id and would leave 2.
    EXPECT_EQ(STAUtilities::countShipments("B1"), 3);
    // One shipment with a transport is enough: sh-1 has "to-1" while the other two have none.
    EXPECT_TRUE(STAUtilities::hasAnyConfirmTransportation("B1"));
    EXPECT_FALSE(STAUtilities::hasAnyConfirmTransportation("B3"));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(BatchStore, OnlyAReadyFlagOfOneMakesABatchReady) {
    Batch* b2 = STAUtilities::getBatch("B2");
    ASSERT_TRUE(b2);
    EXPECT_FALSE(STAUtilities::isBatchReady("B2"));  // no value
    // The flag is changed without a save, and the answer follows the pending value.
    b2->setIsready(false);
    EXPECT_FALSE(STAUtilities::isBatchReady("B2"));
    b2->setIsready(true);
    EXPECT_TRUE(STAUtilities::isBatchReady("B2"));
    EXPECT_TRUE(STAUtilities::isBatchReady("B1"));
    EXPECT_FALSE(STAUtilities::isBatchReady("NOPE"));

    // A file whose flag holds another number than 1 (2 here, written straight
    // into the store) does not make the batch ready; 1 written so does.
    saveAll();
    // The order makes each case flip the answer before it. B2 was saved as ready, then 2 gives
    // false, 1 gives true and 0 gives false, so an answer left over from the previous round would
    // fail.
    for (const auto& [stored, ready] : {std::pair{2, false}, std::pair{1, true}, std::pair{0, false}}) {
        SCOPED_TRACE(stored);
        {
            // A second connection writes past the store's own objects. It lives in its own block
            // and is closed before the context reads again.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2((Paths::dataFolder() + QStringLiteral("/OSXCoreDataObjC.storedata")).toUtf8().constData(),
                                      &db, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            // SQLite waits up to 2000 ms for a lock held by the store's connection instead of
            // failing at once as busy.
            sqlite3_busy_timeout(db, 2000);
            const QByteArray sql = QStringLiteral("UPDATE \"Batch\" SET \"isready\" = %1, \"Z_OPT\" = \"Z_OPT\" + 1 "
                                                  "WHERE \"batchid\" = 'B2'")
                                       .arg(stored)
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close_v2(db);
        }
        // Drops the objects held in memory, so that the next read takes the flag from the file.
        // The b2 pointer must not be used from here on.
        context()->reset();
        EXPECT_EQ(STAUtilities::isBatchReady("B2"), ready);
    }
}

TEST_F(BatchStore, ShipmentsWithoutAnIdAreDeletedAndSavedOnlyWhenThereAreAny) {
    // This reader also writes: it deletes the batch's shipments without an id, saves, and returns
    // the rest. Here 3 rows become 2.
    const std::optional<QList<Shipments*>> first = STAUtilities::getShipments("B1");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2);
    EXPECT_FALSE(context()->hasChanges());  // the deletion was saved
    EXPECT_EQ(stored<Shipments>(of("batchid", "B1")), 2);
    // Nothing left to delete: nothing is saved, and a pending change stays pending.
    STAUtilities::getBatch("B1")->setName(QStringLiteral("Changed"));
    EXPECT_EQ(STAUtilities::getShipments("B1")->size(), 2);
    // A save would have committed the new name along with everything else pending, so a change
    // still pending proves that the second call saved nothing.
    EXPECT_TRUE(context()->hasChanges());
    // Deleting every shipment saves, also when there are none.
    EXPECT_TRUE(STAUtilities::deleteShipments("B1"));
    EXPECT_EQ(stored<Shipments>(of("batchid", "B1")), 0);
    EXPECT_TRUE(STAUtilities::deleteShipments("B1"));
}

TEST_F(BatchStore, ResetsDeleteWhatTheirStageBuiltAndKeepTheRest) {
    // Back to the confirmed packing option: boxes and shipments go.
    ASSERT_TRUE(STAUtilities::resetSTA("B1"));
    EXPECT_EQ(stored<Boxes>(), 0);
    EXPECT_EQ(stored<Shipments>(), 0);
    EXPECT_EQ(stored<PackingGroups>(), 2);
    EXPECT_EQ(stored<PackingGroupDetails>(), 2);
    // Scanned lines survive because no pack groups were named in the call; naming groups is what
    // makes a reset remove their lines.
    EXPECT_EQ(stored<BoxContent>(), 3);
    EXPECT_EQ(STAUtilities::getPlacementOptionId("B1"), "pl-1");
    EXPECT_TRUE(STAUtilities::isBatchReady("B1"));

    // Back to a new batch: groups and items go, the ids are emptied.
    box(QStringLiteral("pg-2"), 4);
    shipment(QStringLiteral("sh-4"), QStringLiteral("to-4"));
    // The packing reset already emptied Boxes and Shipments. Without the new box and shipment, the
    // zero counts after ResetBatch would prove nothing about those tables.
    saveAll();
    ASSERT_TRUE(STAUtilities::ResetBatch("B1"));
    EXPECT_EQ(stored<PackingGroups>(), 0);
    EXPECT_EQ(stored<PackingGroupDetails>(), 0);
    EXPECT_EQ(stored<Boxes>(), 0);
    EXPECT_EQ(stored<Shipments>(), 0);
    Batch* b1 = STAUtilities::getBatch("B1");
    EXPECT_EQ(b1->inboundplanid(), "");
    EXPECT_EQ(b1->placementoptionid(), "");
    EXPECT_EQ(b1->packingoptionid(), "");
    // The flag keeps a value that means not ready, unlike a batch that never had one, such as B2
    // or a fresh clone.
    EXPECT_FALSE(b1->isNull("isready"));
    EXPECT_FALSE(STAUtilities::isBatchReady("B1"));
    EXPECT_EQ(b1->fee().toString(), "1.20");
    EXPECT_EQ(b1->discount().toString(), "0.50");
    EXPECT_EQ(b1->name(), "Spring restock");
    EXPECT_EQ(stored<BatchDetails>(), 2);
    EXPECT_EQ(stored<BoxContent>(), 3);

    // A batch without rows: nothing changes, and the answer is yes.
    EXPECT_TRUE(STAUtilities::ResetBatch("NOPE"));

    // Deleting the batch keeps its SKU lines.
    ASSERT_TRUE(STAUtilities::deleteSTA("B1"));
    EXPECT_EQ(stored<Batch>(of("batchid", "B1")), 0);
    // Deletion takes all three scanned lines although no groups are named, and although the pack
    // groups were already gone after ResetBatch. It therefore cannot depend on the group rows to
    // find them.
    EXPECT_EQ(stored<BoxContent>(), 0);
    EXPECT_EQ(stored<BatchDetails>(), 2);
    EXPECT_EQ(alerts.count(), 0u);
}

// The once-only marks of the plan a batch lets go (a reset to a new batch, a
// deletion) go in the same save; a packing reset keeps the plan and its
// marks, and the marks of another plan stay.
TEST_F(BatchStore, TheMarksOfThePlanGoWithTheBatchThatLetsItGo) {
    // Only inserts the mark; the saveAll below stores it. The operation and the plan vary, so two
    // marks can belong to one plan and a third to another.
    const auto mark = [&](const QString& operation, const QString& plan) {
        auto* row = insert<UnsettledConfirmation>();
        row->setOperation(operation);
        row->setInboundplanid(plan);
        row->setPart(QString());
        row->setOptionid(QStringLiteral("opt"));
        row->setSentat(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    };
    const auto marksOf = [&](const char* plan) { return stored<UnsettledConfirmation>(of("inboundplanid", plan)); };
    // The reset runs first and the deletion second, because after deleteSTA there is no B1 left to
    // prepare for another pass.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "deleteSTA" : "ResetBatch");
        Batch* b1 = STAUtilities::getBatch("B1");
        ASSERT_TRUE(b1);
        // Restores the plan id, which the ResetBatch of the first pass emptied. Without it the
        // deletion would have no plan whose marks to remove.
        b1->setInboundplanid(QStringLiteral("wf-1"));
        mark(QStringLiteral("confirmPackingOption"), QStringLiteral("wf-1"));
        mark(QStringLiteral("cancelInboundPlan"), QStringLiteral("wf-1"));
        mark(QStringLiteral("cancelInboundPlan"), QStringLiteral("wf-3"));
        saveAll();
        ASSERT_TRUE(STAUtilities::resetSTA("B1"));
        EXPECT_EQ(marksOf("wf-1"), 2);
        ASSERT_TRUE(deleting ? STAUtilities::deleteSTA("B1") : STAUtilities::ResetBatch("B1"));
        EXPECT_EQ(marksOf("wf-1"), 0);
        EXPECT_EQ(marksOf("wf-3"), 1);
        // Nothing may be left pending, so the marks' removal was saved within the call and not
        // left for a later save.
        EXPECT_FALSE(context()->hasChanges());
        if (deleting) break;
        // The wf-3 mark outlives the first pass. If it stayed, the second pass would add another
        // and count 2 where 1 is expected.
        for (UnsettledConfirmation* row : context()->fetchObjects<UnsettledConfirmation>(UnsettledConfirmation::fetchRequest())) {
            context()->deleteObject(row);
        }
        saveAll();
    }
    EXPECT_EQ(alerts.count(), 0u);
}

// A reset or deletion whose reads fail changes nothing (the store's error is
// shown): half done, the batch would keep its plan without its pack groups,
// or lose its row while its pack groups stay.
TEST_F(BatchStore, AResetOrDeletionWhoseReadFailsChangesNothing) {
    const auto counts = [&] {
        return std::vector<qint64>{stored<Batch>(of("batchid", "B1")), stored<PackingGroups>(), stored<PackingGroupDetails>(),
                                   stored<Boxes>(), stored<Shipments>(), stored<BoxContent>()};
    };
    const std::vector<qint64> before = counts();
    // Each table is taken away in turn for both operations, ten rounds on the same B1. That works
    // only because a failed call must leave everything as it was; one partial change would also
    // break the rounds after it.
    for (const char* table : {"PackingGroupDetails", "Boxes", "Shipments", "Batch", "UnsettledConfirmation"}) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(table) + (deleting ? " deleteSTA" : " ResetBatch"));
            const size_t shown = alerts.count();
            // Starts as true, so the false expected below can only come from the call.
            bool done = true;
            {
                // The table is away only inside this block. It must be back before the counts and
                // readers below, which query the same tables.
                const StoreTableAway away{QString::fromLatin1(table)};
                done = deleting ? STAUtilities::deleteSTA("B1") : STAUtilities::ResetBatch("B1");
            }
            EXPECT_FALSE(done);
            // Alerts add up over the rounds, so the check compares with the count taken before the
            // call: one failed read shows exactly one window.
            ASSERT_EQ(alerts.count(), shown + 1);
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
            EXPECT_FALSE(context()->hasChanges());
            EXPECT_EQ(counts(), before);
            // These two readers check the batch's own fields, which the row counts cannot show: a
            // plan id emptied in memory would leave the counts unchanged.
            EXPECT_EQ(STAUtilities::getSTAInboundPlanId("B1"), "wf-1");
            EXPECT_TRUE(STAUtilities::isBatchReady("B1"));
        }
    }
}

// The packing's reset with the scanned lines of named pack groups: every
// table it reads is read before anything is deleted, so a failed read (shown)
// deletes no line, box or shipment; done, the named groups' lines go with the
// boxes and shipments in one save, and the other lines stay.
TEST_F(BatchStore, APackingResetWhoseReadFailsChangesNothing) {
    const auto counts = [&] {
        return std::vector<qint64>{stored<Batch>(of("batchid", "B1")), stored<PackingGroups>(), stored<PackingGroupDetails>(),
                                   stored<Boxes>(), stored<Shipments>(), stored<BoxContent>()};
    };
    const std::vector<qint64> before = counts();
    const QStringList groups{QStringLiteral("pg-1"), QStringLiteral("pg-2")};
    // Both resets must fail for each of these tables. That includes resetSTA without
    // PackingGroups, although it keeps those rows: it has to read them before it may delete
    // anything.
    for (const char* table : {"BoxContent", "PackingGroups", "Boxes", "Shipments"}) {
        for (const bool wholeBatch : {false, true}) {
            SCOPED_TRACE(std::string(table) + (wholeBatch ? " ResetBatch" : " resetSTA"));
            const size_t shown = alerts.count();
            bool done = true;
            {
                const StoreTableAway away{QString::fromLatin1(table)};
                done = wholeBatch ? STAUtilities::ResetBatch("B1", groups) : STAUtilities::resetSTA("B1", groups);
            }
            EXPECT_FALSE(done);
            ASSERT_EQ(alerts.count(), shown + 1);
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
            // The message must name the missing table, which proves that the failure came from the
            // read under test and not from some other one.
            EXPECT_TRUE(alerts.last().message.contains(QLatin1String(table))) << alerts.last().message.toStdString();
            EXPECT_FALSE(context()->hasChanges());
            EXPECT_EQ(counts(), before);
        }
    }
    ASSERT_TRUE(STAUtilities::resetSTA("B1", {QStringLiteral("pg-1")}));
    // Two of the three scanned lines belonged to pg-1, so 3 - 2 = 1 is left.
    EXPECT_EQ(stored<BoxContent>(), 1);
    EXPECT_EQ(stored<BoxContent>(of("shipmentid", "pg-2")), 1);
    // The box of pg-2 is gone too, though only pg-1 was named. The names limit which scanned lines
    // go, while boxes and shipments go for the whole batch.
    EXPECT_EQ(stored<Boxes>(), 0);
    EXPECT_EQ(stored<Shipments>(), 0);
    EXPECT_EQ(stored<PackingGroups>(), 2);
    EXPECT_FALSE(context()->hasChanges());
    ASSERT_TRUE(STAUtilities::ResetBatch("B1", {QStringLiteral("pg-2")}));
    EXPECT_EQ(stored<BoxContent>(), 0);
    EXPECT_EQ(stored<PackingGroups>(), 0);
    EXPECT_EQ(STAUtilities::getSTAInboundPlanId("B1"), "");
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(BatchStore, ACloneIsAnUnsavedNewBatchWithFreshIdsAndTheTenCopiedFields) {
    // An unknown batch gives a null pointer, and no half-made copy is left pending in the context.
    EXPECT_EQ(STAUtilities::cloneBatch_moc("NOPE", nullptr), nullptr);
    EXPECT_FALSE(context()->hasChanges());

    Batch* copy = STAUtilities::cloneBatch_moc("B1", nullptr);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isInserted());
    // Ids are uppercase hexadecimal in groups of 8-4-4-4-12, without braces.
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(copy->batchid()).hasMatch()) << copy->batchid().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Orvanta \\(\\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d (AM|PM)\\)$"))
                    .match(copy->name())
                    .hasMatch())
        << copy->name().toStdString();
    EXPECT_EQ(copy->skus(), 2);
    EXPECT_EQ(copy->qty(), 7);
    // The copy starts without any of these values, even the fee and discount that B1 has and that
    // a ResetBatch keeps. The null check is strict: an emptied text or a stored false would fail
    // it.
    for (const char* empty : {"inboundplanid", "packingoptionid", "placementoptionid", "fee", "discount", "isready", "scanned"}) {
        EXPECT_TRUE(copy->isNull(QLatin1String(empty))) << empty;
    }
    // The lines are found by the copy's new batch id while still unsaved, so the fetch includes
    // pending inserts.
    const QList<BatchDetails*> lines = STAUtilities::getBatchDetails_staid(nullptr, copy->batchid());
    ASSERT_EQ(lines.size(), 2);
    for (BatchDetails* l : lines) {
        SCOPED_TRACE(l->sku().toStdString());
        EXPECT_TRUE(uuid.match(l->id()).hasMatch());
        BatchDetails* source = nullptr;
        // Lines are paired by SKU because their ids differ. This works as long as a SKU occurs
        // once in the batch.
        for (BatchDetails* s : STAUtilities::getBatchDetails_staid(nullptr, "B1")) {
            if (s->sku() == l->sku()) source = s;
        }
        ASSERT_TRUE(source);
        // Values are compared with their null state in play: SKU-B has no expiry, so its copy must
        // match that as well.
        for (const char* key : {"sku", "barcode", "condition", "qty", "active", "prepowner", "labelowner", "exp", "name", "note"}) {
            EXPECT_EQ(l->value(QLatin1String(key)), source->value(QLatin1String(key))) << key;
        }
        for (const char* key : {"url", "fnsku", "asin", "weight"}) EXPECT_TRUE(l->isNull(QLatin1String(key))) << key;
    }
    // Nothing saved: the copy and its lines are pending inserts.
    EXPECT_TRUE(copy->objectID().isTemporary());
    // One batch and its two lines make 3; any further pending insert would fail here.
    EXPECT_EQ(context()->insertedObjects().size(), 3);
}

// The hour stays on the 24-hour clock and the half of the day is added after it, so 23:59 reads
// "23:59 PM", not "11:59 PM". Month and day come first, each padded to two digits.
TEST(BatchName, TheHalfOfTheDayIsWrittenOut) {
    EXPECT_EQ(STAUtilities::defaultBatchName(QDateTime(QDate(2026, 3, 5), QTime(9, 7))), "Orvanta (03/05/2026, 09:07 AM)");
    EXPECT_EQ(STAUtilities::defaultBatchName(QDateTime(QDate(2026, 12, 31), QTime(23, 59))),
              "Orvanta (12/31/2026, 23:59 PM)");
    // Noon is the boundary: 12:00 already counts as PM.
    EXPECT_EQ(STAUtilities::defaultBatchName(QDateTime(QDate(2026, 1, 1), QTime(12, 0))), "Orvanta (01/01/2026, 12:00 PM)");
}
