/*
 * Keeps the stored packing lines and boxes in step with the screen. Each public call runs as one
 * block on the main thread: it takes the app's context, fetches rows by predicate, changes or
 * deletes them, saves, and on a refused save rolls back the rows it touched. The answer starts out
 * as failure and is set by reference inside the block, so an early return reports failure without
 * further code. Writing a line and deleting BoxContent rows go through shared helpers in the
 * unnamed namespace.
 */
#include "boxpacking/BoxContentStore.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace {

// Null when there is no AppDelegate; callers then return with their failure answer and show
// nothing. They call this from inside their own main-thread block, so the context is fetched and
// used on the same thread.
StoreContext* packingStoreContext() {
    return Dispatch::syncMainValue<StoreContext*>([]() -> StoreContext* {
        AppDelegate* app = AppDelegate::shared();
        return app ? app->managedObjectContext() : nullptr;
    });
}

// Saves and reports, but does not roll back: only the caller knows which rows it touched, so it
// must do that itself when this answers false.
bool savePackingContext(StoreContext* context, bool show) {
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    Utilities::LogError_showMsg(error.toString(), show);
    return false;
}

// These three values together identify a stored line. The same FNSKU packed in boxes 1 and 2 is
// therefore two rows, and a change of box number changes which row is found.
Predicate boxLinePredicate(const QString& shipmentId, const QString& fnsku, qint64 box) {
    return Predicate::equal(QStringLiteral("shipmentid"), shipmentId) && Predicate::equal(QStringLiteral("fnsku"), fnsku) &&
           Predicate::equal(QStringLiteral("box"), box);
}

// Deletes the BoxContent rows matching; saved only when one matched. A
// failed fetch is shown and deletes nothing (false): unread rows are not
// "no rows".
bool deleteBoxContentWhere(const Predicate& predicate) {
    bool saved = false;
    Dispatch::syncMain([&] {
        StoreContext* context = packingStoreContext();
        if (!context) return;
        StoreError error;
        const QList<BoxContent*> rows = context->fetchObjects<BoxContent>(BoxContent::fetchRequest().where(predicate), &error);
        if (!error.isNull()) {
            Utilities::LogError_showMsg(error.toString(), true);
            return;
        }
        // Having nothing to delete counts as success, so callers can repeat a deletion without
        // getting a failure.
        if (rows.isEmpty()) {
            saved = true;
            return;
        }
        // The deletions stay pending until the save below, which is why they can still be rolled
        // back together.
        for (BoxContent* row : rows) context->deleteObject(row);
        saved = savePackingContext(context, true);
        // Refused deletions do not wait in the context for a later save.
        if (!saved) context->rollbackObjects(QList<StoreObject*>(rows.cbegin(), rows.cend()));
    });
    return saved;
}

// Writes the line into the stored row of its pack group, FNSKU and box
// (inserted with every field when there is none), unsaved. A failed fetch is
// shown and writes nothing: null.
BoxContent* writeLine(StoreContext* context, const ShipmentItem& line) {
    StoreError error;
    const QList<BoxContent*> rows = context->fetchObjects<BoxContent>(
        BoxContent::fetchRequest().where(boxLinePredicate(line.ShipmentId, line.FNSKU, line.BoxNumber)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return nullptr;
    }
    // Should several rows match, only the first is updated and the others stay as they are.
    BoxContent* row = rows.isEmpty() ? nullptr : rows.first();
    // The fields set in this branch are fixed when the row is first stored. A later scan of the
    // same line leaves its SKU, ASIN and scan date alone, so scandate keeps the time of the first
    // store.
    if (!row) {
        row = context->insertNewObject<BoxContent>();
        row->setShipmentid(line.ShipmentId);
        row->setBox(line.BoxNumber);
        row->setSku(line.SKU);
        row->setAsin(line.ASIN);
        row->setIsbn(QStringLiteral(""));
        row->setEan(QStringLiteral(""));
        row->setUpc(QStringLiteral(""));
        row->setScandate(Clock::instance().now());
    }
    // The quantity replaces the stored one and is not added to it: a row with 2 units and a line
    // with Scanned 3 ends at 3. Callers must pass the line's total, not the latest increment.
    row->setQty(line.Scanned);
    row->setExp(line.expdate);
    // For a new row this is the only place the FNSKU is set. Without it boxLinePredicate would not
    // find the row again, and the next scan would insert another.
    row->setFnsku(line.FNSKU);
    row->setName(line.Name);
    row->setCondition(line.Condition);
    row->setUrl(line.URL);
    return row;
}

}  // namespace

bool BoxContentStore::saveRow(const ShipmentItem& line) {
    bool stored = false;
    Dispatch::syncMain([&] {
        StoreContext* context = packingStoreContext();
        if (!context) return;
        BoxContent* row = writeLine(context, line);
        // A null row means the fetch failed and was already shown; nothing was written, so there
        // is nothing to roll back.
        if (!row) return;
        stored = savePackingContext(context, true);
        // Nothing of a refused line waits in the context for a later save.
        if (!stored) context->rollbackObjects({row});
    });
    return stored;
}

bool BoxContentStore::saveRows(const QList<ShipmentItem>& lines) {
    bool stored = false;
    Dispatch::syncMain([&] {
        StoreContext* context = packingStoreContext();
        if (!context) return;
        // Collects each row as it is written, because writeLine leaves its changes unsaved and a
        // later failure has to undo them all.
        QList<StoreObject*> written;
        for (const ShipmentItem& line : lines) {
            BoxContent* row = writeLine(context, line);
            if (!row) {
                // If the third line cannot be read, the first two are still only pending and are
                // taken back here.
                context->rollbackObjects(written);
                return;
            }
            written.append(row);
        }
        // One save after the loop, not one per line, is what makes the request all or nothing. An
        // empty list also gets here and answers with the result of the save.
        stored = savePackingContext(context, true);
        // Nothing of a refused request waits in the context for a later save.
        if (!stored) context->rollbackObjects(written);
    });
    return stored;
}

BoxContentStore::MoveResult BoxContentStore::changeBoxNumber(const ShipmentItem& line, qint64 previousBox) {
    // Also the answer when there is no context, in which case no message is shown.
    MoveResult result = MoveResult::NotSaved;
    Dispatch::syncMain([&] {
        StoreContext* context = packingStoreContext();
        if (!context) return;
        StoreError error;
        // The line already carries its new box number, so the old one has to come in separately to
        // find the row to move.
        QList<BoxContent*> from = context->fetchObjects<BoxContent>(
            BoxContent::fetchRequest().where(boxLinePredicate(line.ShipmentId, line.FNSKU, previousBox)), &error);
        QList<BoxContent*> into;
        if (error.isNull()) {
            // Runs only after the first fetch succeeded, so an error from that one is not
            // overwritten. Both reads are done before any row changes.
            into = context->fetchObjects<BoxContent>(
                BoxContent::fetchRequest().where(boxLinePredicate(line.ShipmentId, line.FNSKU, line.BoxNumber)), &error);
        }
        if (!error.isNull()) {
            // Unread rows are not "no rows": moving on would leave the stored
            // line in its old box, or make a second one.
            Utilities::LogError_showMsg(error.toString(), true);
            result = MoveResult::NotRead;
            return;
        }
        // Lists every row the move alters, so that a refused save restores the summed quantity as
        // well as the deleted or renumbered row.
        QList<StoreObject*> touched;
        if (!from.isEmpty()) {
            BoxContent* moved = from.first();
            touched.append(moved);
            // With 2 units in box 1 and 5 in box 3, a move to box 3 leaves one row there with 7
            // units and deletes the row of box 1.
            if (!into.isEmpty()) {
                // One row per pack group, FNSKU and box: the units join the row there.
                into.first()->setQty(into.first()->qty() + moved->qty());
                touched.append(into.first());
                context->deleteObject(moved);
            } else {
                moved->setBox(line.BoxNumber);
            }
        }
        // When the old box holds no such row, nothing was touched and the save alone decides, so
        // Saved does not prove that a row moved.
        result = savePackingContext(context, true) ? MoveResult::Saved : MoveResult::NotSaved;
        // A refused move does not wait in the context for a later save.
        if (result == MoveResult::NotSaved) context->rollbackObjects(touched);
    });
    return result;
}

// Removes only the box itself; its BoxContent lines stay. Use deleteBox to remove both together.
bool BoxContentStore::deleteBoxTable_box(const QString& shipmentId, qint64 box) {
    bool saved = false;
    Dispatch::syncMain([&] {
        StoreContext* context = packingStoreContext();
        if (!context) return;
        StoreError error;
        const QList<Boxes*> rows = context->fetchObjects<Boxes>(
            Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), shipmentId) &&
                                        Predicate::equal(QStringLiteral("box"), box)),
            &error);
        if (!error.isNull()) {
            Utilities::ShowMessage_title_isError(error.toString(), QStringLiteral("Error"), true);
            return;
        }
        for (Boxes* row : rows) context->deleteObject(row);
        // Saves even when no row matched, so unlike in deleteBox the answer then depends on the
        // save.
        saved = savePackingContext(context, true);
        if (!saved) context->rollbackObjects(QList<StoreObject*>(rows.cbegin(), rows.cend()));
    });
    return saved;
}

bool BoxContentStore::deleteBox(const QString& shipmentId, qint64 box) {
    bool saved = false;
    Dispatch::syncMain([&] {
        StoreContext* context = packingStoreContext();
        if (!context) return;
        StoreError error;
        // Boxes keeps the pack-group id under `packinggroupid`, BoxContent under `shipmentid`; the
        // same argument serves both queries.
        const QList<Boxes*> boxes = context->fetchObjects<Boxes>(
            Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), shipmentId) &&
                                        Predicate::equal(QStringLiteral("box"), box)),
            &error);
        QList<BoxContent*> lines;
        // Both kinds of row are read before anything is deleted, so a failure of the second read
        // leaves the box whole.
        if (error.isNull()) {
            lines = context->fetchObjects<BoxContent>(
                BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), shipmentId) &&
                                                 Predicate::equal(QStringLiteral("box"), box)),
                &error);
        }
        if (!error.isNull()) {
            Utilities::LogError_showMsg(error.toString(), true);
            return;
        }
        // Both kinds go into one list, so the same rows are deleted and, if the save is refused,
        // rolled back.
        QList<StoreObject*> touched;
        for (Boxes* row : boxes) touched.append(row);
        for (BoxContent* row : lines) touched.append(row);
        if (touched.isEmpty()) {
            saved = true;
            return;
        }
        for (StoreObject* row : touched) context->deleteObject(row);
        saved = savePackingContext(context, true);
        if (!saved) context->rollbackObjects(touched);
    });
    return saved;
}

bool BoxContentStore::deleteAllItemInshipmentByBox_box(const QString& shipmentId, qint64 box) {
    return deleteBoxContentWhere(Predicate::equal(QStringLiteral("shipmentid"), shipmentId) &&
                                 Predicate::equal(QStringLiteral("box"), box));
}

// Leaves the pack group's Boxes rows in place, since only BoxContent is searched.
bool BoxContentStore::deleteBoxContentInShipment(const QString& shipmentId) {
    return deleteBoxContentWhere(Predicate::equal(QStringLiteral("shipmentid"), shipmentId));
}

// Looks in the line's current BoxNumber; a row still stored under an earlier box is not found.
bool BoxContentStore::deleteBoxContentInShipmentByBox(const ShipmentItem& line) {
    return deleteBoxContentWhere(boxLinePredicate(line.ShipmentId, line.FNSKU, line.BoxNumber));
}
