/*
 * Reads, resets, copies and deletes the stored records that belong to a batch, tied to it by batch
 * id or through its pack groups. Some readers answer a failed fetch like an empty result, while
 * others return no value, so a caller can tell "none" from "unknown" before acting on it.
 * Functions built on onStaMainContext() do their store work on the GUI thread; those that take the
 * pointer from staMainContext() go on in the caller's thread. Resets collect everything first,
 * then delete and save once.
 */
#include "sta/STAUtilities.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/UnsettledConfirmations.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QLocale>

namespace {

const QString kStaBatchId = QStringLiteral("batchid");
const QString kStaPackingGroupId = QStringLiteral("packinggroupid");

constexpr qint64 kStaSaveRetries = 3;
constexpr double kStaSaveDelay = 1.0;

// The main context, read on the GUI thread (a hop from elsewhere).
StoreContext* staMainContext() {
    // The hop covers fetching the pointer alone. Whatever the caller does with the context
    // afterwards runs on the caller's own thread.
    return Dispatch::syncMainValue<StoreContext*>(
        [] {
            AppDelegate* app = AppDelegate::shared();
            return app ? app->managedObjectContext() : nullptr;
        },
        nullptr);
}

// Runs `work` with the main context on the GUI thread and waits for it;
// false when it did not run (no store, or the program is exiting).
bool onStaMainContext(const std::function<void(StoreContext*)>& work) {
    bool ran = false;
    // The hop is synchronous, so `work` may capture the caller's locals by reference.
    const bool hopped = Dispatch::syncMain([&] {
        AppDelegate* app = AppDelegate::shared();
        StoreContext* context = app ? app->managedObjectContext() : nullptr;
        if (!context) return;
        work(context);
        ran = true;
    });
    // True says that `work` ran, not that its fetch succeeded; callers learn that from the
    // variable their lambda sets.
    return hopped && ran;
}

void logSaveError(const StoreError& error) { Log::write(QStringLiteral("Save error, %1").arg(error.toString())); }

// Text results are never missing: nothing to give is the empty text.
QString textOrEmpty(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

void reportStoreError(const StoreError& error, bool show) { Utilities::LogError_showMsg(error.toString(), show); }

// Saves with retry; a failure is reported as `show` says and gives false.
bool saveStaContext(StoreContext* context, bool show) {
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, kStaSaveRetries, kStaSaveDelay)) return true;
    reportStoreError(error, show);
    return false;
}

FetchRequest byBatch(const FetchRequest& base, const QString& batchid) {
    // Works on a copy, so the caller can go on adding conditions or a sort order to the returned
    // request.
    FetchRequest request = base;
    request.where(Predicate::equal(kStaBatchId, batchid));
    return request;
}

// Whether the batch is ready; none when a fetch failed (reported as `show` says).
std::optional<bool> batchReady(const QString& batchid, bool show) {
    // Three outcomes are kept apart: no value for a failed read, a null pointer for a batch that
    // does not exist, and the batch itself.
    std::optional<Batch*> read;
    if (show) {
        read = STAUtilities::readBatch(batchid);
    } else {
        onStaMainContext([&](StoreContext* context) {
            StoreError error;
            const QList<Batch*> rows = context->fetchObjects<Batch>(byBatch(Batch::fetchRequest(), batchid), &error);
            if (!error.isNull()) {
                // The quiet variant writes the error to the log, where readBatch() would show it
                // to the user.
                Log::write(error.toString());
                return;
            }
            read = rows.isEmpty() ? nullptr : rows.first();
        });
    }
    if (!read) return std::nullopt;
    const Batch* batch = *read;
    // A missing batch, a null flag and a cleared flag are all a definite no, given without asking
    // the store a second time.
    if (!batch || batch->isNull(QStringLiteral("isready")) || !batch->isready()) return false;
    // Only the integer 1 counts: a row whose flag holds another number (an
    // older or foreign file may hold 2) reads as set in memory, so the store
    // is asked for the same row with the value 1 itself. A change not saved
    // yet is answered from memory.
    std::optional<bool> exactlyOne;
    // Several rows may carry the same batch id, so the second fetch is matched by object id and
    // not merely by being non-empty.
    const StoreObjectId id = batch->objectID();
    onStaMainContext([&](StoreContext* context) {
        StoreError error;
        const QList<Batch*> rows = context->fetchObjects<Batch>(
            Batch::fetchRequest().where(Predicate::equal(kStaBatchId, batchid) &&
                                        Predicate::equal(QStringLiteral("isready"), 1)),
            &error);
        if (!error.isNull()) {
            reportStoreError(error, show);
            return;
        }
        // Set after the fetch has succeeded; until then the result has no value, which callers
        // read as "unknown". A row holding 2 passes the test in memory, is not among these rows
        // and so ends as false.
        exactlyOne = false;
        for (const Batch* row : rows) {
            if (row->objectID() == id) exactlyOne = true;
        }
    });
    return exactlyOne;
}

}  // namespace

// ============================================================================ readers

QList<QMap<QString, QString>> STAUtilities::getBatchs() {
    QList<QMap<QString, QString>> result;
    StoreContext* context = staMainContext();
    if (!context) return result;
    StoreError error;
    const QList<Batch*> rows = context->fetchObjects<Batch>(Batch::fetchRequest(), &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("Fetch error: %1").arg(error.description));
        return result;
    }
    for (Batch* row : rows) {
        const QString plan = row->inboundplanid();
        const QString batch = row->batchid();
        // Batches without a plan are left out, since the plan id is the key of the pair.
        if (plan.isEmpty() || batch.isEmpty()) continue;
        // Each map holds a single pair from plan id to batch id. Two batches with the same plan
        // therefore give two entries, where one shared map would keep just the last.
        result.append(QMap<QString, QString>{{plan, batch}});
    }
    return result;
}

// Null stands for both "no such batch" and "could not be read", and the error goes to the log
// alone. readBatch() keeps the two apart.
Batch* STAUtilities::getBatch(const QString& batchid) {
    Batch* found = nullptr;
    onStaMainContext([&](StoreContext* context) {
        StoreError error;
        const QList<Batch*> rows = context->fetchObjects<Batch>(byBatch(Batch::fetchRequest(), batchid), &error);
        if (!error.isNull()) {
            Log::write(error.toString());
            return;
        }
        if (!rows.isEmpty()) found = rows.first();
    });
    return found;
}

QString STAUtilities::getSTAName(const QString& batchid) {
    const Batch* batch = getBatch(batchid);
    return textOrEmpty(batch ? batch->name() : QString());
}

QString STAUtilities::getSTAInboundPlanId(const QString& batchid) {
    const Batch* batch = getBatch(batchid);
    return textOrEmpty(batch ? batch->inboundplanid() : QString());
}

QString STAUtilities::getPlacementOptionId(const QString& batchid) {
    const Batch* batch = getBatch(batchid);
    return textOrEmpty(batch ? batch->placementoptionid() : QString());
}

// A failed read counts as not ready; readBatchReady() reports it as no value instead.
bool STAUtilities::isBatchReady(const QString& batchid) { return batchReady(batchid, false).value_or(false); }

QList<PackingGroups*> STAUtilities::getPackgroups(const QString& batchid) {
    QList<PackingGroups*> groups;
    onStaMainContext([&](StoreContext* context) {
        StoreError error;
        // Sorted by "ord", so the groups come in their stored order and not in whatever order the
        // store returns them.
        groups = context->fetchObjects<PackingGroups>(
            byBatch(PackingGroups::fetchRequest(), batchid).sortedBy(QStringLiteral("ord")), &error);
        if (!error.isNull()) {
            // Rows that came along with an error are dropped, so callers never work on part of a
            // batch's groups.
            groups.clear();
            reportStoreError(error, true);
        }
    });
    return groups;
}

QList<PackingGroupDetails*> STAUtilities::getPackgroupDetailByPackgroupId(const QString& packinggroupid) {
    QList<PackingGroupDetails*> items;
    onStaMainContext([&](StoreContext* context) {
        StoreError error;
        items = context->fetchObjects<PackingGroupDetails>(
            PackingGroupDetails::fetchRequest().where(Predicate::equal(kStaPackingGroupId, packinggroupid)), &error);
        if (!error.isNull()) {
            items.clear();
            reportStoreError(error, true);
        }
    });
    return items;
}

// Flattens a failed read into an empty list. Code that would write or copy on the strength of "no
// lines" should use readBatchDetails(), as cloneBatch_moc() does.
QList<BatchDetails*> STAUtilities::getBatchDetails_staid(StoreContext* moc, const QString& batchid) {
    return readBatchDetails(moc, batchid).value_or(QList<BatchDetails*>());
}

std::optional<QList<BatchDetails*>> STAUtilities::readBatchDetails(StoreContext* moc, const QString& batchid) {
    // A given context is used as it is, which lets a caller read the lines in the same context it
    // is going to change.
    StoreContext* context = moc ? moc : staMainContext();
    if (!context) return std::nullopt;
    StoreError error;
    QList<BatchDetails*> lines = context->fetchObjects<BatchDetails>(byBatch(BatchDetails::fetchRequest(), batchid), &error);
    if (!error.isNull()) {
        reportStoreError(error, true);
        return std::nullopt;
    }
    return lines;
}

// An empty list means the group has no boxes; no value means the boxes could not be read, which is
// logged but not shown.
std::optional<QList<Boxes*>> STAUtilities::getBoxes(const QString& packinggroupid) {
    StoreContext* context = staMainContext();
    if (!context) return std::nullopt;
    StoreError error;
    QList<Boxes*> boxes = context->fetchObjects<Boxes>(
        Boxes::fetchRequest().where(Predicate::equal(kStaPackingGroupId, packinggroupid)).sortedBy(QStringLiteral("box")),
        &error);
    if (!error.isNull()) {
        logSaveError(error);
        return std::nullopt;
    }
    return boxes;
}

// Looked up by group and box number together, because the number alone could match boxes of other
// groups.
Boxes* STAUtilities::getBox_box(const QString& packinggroupid, qint64 box) {
    StoreContext* context = staMainContext();
    if (!context) return nullptr;
    StoreError error;
    const QList<Boxes*> boxes = context->fetchObjects<Boxes>(
        Boxes::fetchRequest().where(Predicate::equal(kStaPackingGroupId, packinggroupid) &&
                                    Predicate::equal(QStringLiteral("box"), box)),
        &error);
    if (!error.isNull()) {
        logSaveError(error);
        return nullptr;
    }
    return boxes.isEmpty() ? nullptr : boxes.first();
}

QString STAUtilities::getTransportationOptionId_shipmentid(const QString& batchid, const QString& shipmentid) {
    StoreContext* context = staMainContext();
    if (!context) return textOrEmpty(QString());
    StoreError error;
    const QList<Shipments*> rows = context->fetchObjects<Shipments>(
        Shipments::fetchRequest().where(Predicate::equal(kStaBatchId, batchid) &&
                                        Predicate::equal(QStringLiteral("shipmentid"), shipmentid)),
        &error);
    if (!error.isNull()) {
        logSaveError(error);
        return textOrEmpty(QString());
    }
    // A missing shipment, a shipment without an option and a failed read all give the empty text.
    return textOrEmpty(rows.isEmpty() ? QString() : rows.first()->transportationoptionid());
}

bool STAUtilities::hasAnyConfirmTransportation(const QString& batchid) {
    StoreContext* context = staMainContext();
    if (!context) return false;
    StoreError error;
    const QList<Shipments*> rows = context->fetchObjects<Shipments>(byBatch(Shipments::fetchRequest(), batchid), &error);
    if (!error.isNull()) {
        // A failed read is logged and answers no. readHasAnyConfirmTransportation() is the variant
        // that tells failure from no.
        logSaveError(error);
        return false;
    }
    for (const Shipments* row : rows) {
        // One shipment with an option id is enough; the others may still lack theirs.
        if (!row->transportationoptionid().isEmpty()) return true;
    }
    return false;
}

qint64 STAUtilities::countShipments(const QString& batchid) {
    StoreContext* context = staMainContext();
    if (!context) return 0;
    StoreError error;
    const qint64 n = context->count(byBatch(Shipments::fetchRequest(), batchid), &error);
    // An error or a negative count becomes 0, so callers never see a count below zero.
    return error.isNull() && n > 0 ? n : 0;
}

std::optional<QList<BoxContent*>> STAUtilities::getBoxContentByShipmentId(const QString& packinggroupid) {
    std::optional<QList<BoxContent*>> lines;
    onStaMainContext([&](StoreContext* context) {
        StoreError error;
        // Scanned lines keep the id of their pack group in the "shipmentid" attribute, which is
        // why a pack group id is compared with it here.
        QList<BoxContent*> rows = context->fetchObjects<BoxContent>(
            BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), packinggroupid)), &error);
        if (!error.isNull()) {
            Log::write(error.toString());
            return;
        }
        lines = rows;
    });
    return lines;
}

std::optional<Batch*> STAUtilities::readBatch(const QString& batchid) {
    std::optional<Batch*> found;
    const bool ran = onStaMainContext([&](StoreContext* context) {
        StoreError error;
        const QList<Batch*> rows = context->fetchObjects<Batch>(byBatch(Batch::fetchRequest(), batchid), &error);
        if (!error.isNull()) {
            reportStoreError(error, true);
            return;
        }
        // Assigned after a successful fetch, so a null pointer inside the optional means the batch
        // does not exist, and an empty optional means it could not be read.
        found = rows.isEmpty() ? nullptr : rows.first();
    });
    // The lambda shows fetch errors itself, but when it never ran nothing has been reported yet.
    if (!ran) Log::write(QStringLiteral("The workflow %1 cannot be read: no store").arg(batchid));
    return found;
}

std::optional<QString> STAUtilities::readSTAInboundPlanId(const QString& batchid) {
    const std::optional<Batch*> batch = readBatch(batchid);
    if (!batch) return std::nullopt;
    // The empty text here is a real answer: there is no batch, or it has no plan yet.
    return textOrEmpty(*batch ? (*batch)->inboundplanid() : QString());
}

std::optional<QString> STAUtilities::readPlacementOptionId(const QString& batchid) {
    const std::optional<Batch*> batch = readBatch(batchid);
    if (!batch) return std::nullopt;
    return textOrEmpty(*batch ? (*batch)->placementoptionid() : QString());
}

std::optional<bool> STAUtilities::readBatchReady(const QString& batchid) { return batchReady(batchid, true); }

std::optional<QMap<QString, QString>> STAUtilities::readTransportationOptionIds(const QString& batchid) {
    std::optional<QMap<QString, QString>> ids;
    onStaMainContext([&](StoreContext* context) {
        StoreError error;
        const QList<Shipments*> rows =
            context->fetchObjects<Shipments>(byBatch(Shipments::fetchRequest(), batchid), &error);
        if (!error.isNull()) {
            reportStoreError(error, true);
            return;
        }
        QMap<QString, QString> stored;
        for (const Shipments* row : rows) {
            const QString option = row->transportationoptionid();
            // The first non-empty option of a shipment wins. Rows for S1 holding "", "T1" and "T2"
            // give S1 the value "T1".
            if (!option.isEmpty() && !stored.contains(row->shipmentid())) stored.insert(row->shipmentid(), option);
        }
        // Handed over once the map is complete; after a failed fetch the result keeps no value.
        ids = stored;
    });
    return ids;
}

std::optional<bool> STAUtilities::readHasAnyConfirmTransportation(const QString& batchid) {
    const std::optional<QMap<QString, QString>> ids = readTransportationOptionIds(batchid);
    if (!ids) return std::nullopt;
    // Empty options were never put into the map, so any entry at all means an option is stored.
    return !ids->isEmpty();
}

// ============================================================================ computing, changing, copying

qint64 STAUtilities::countScanned(const QString& batchid) {
    qint64 sum = 0;
    for (const PackingGroups* group : getPackgroups(batchid)) {
        const std::optional<QList<BoxContent*>> lines = getBoxContentByShipmentId(group->packinggroupid());
        // A group whose lines cannot be read adds nothing, and the sum goes on with the other
        // groups.
        if (!lines) continue;
        // Each line's units as the 32-bit number they are kept as.
        for (const BoxContent* line : *lines) sum += qint32(line->qty());
    }
    return sum;
}

// Reading has a side effect here: shipment rows without a shipment id are deleted from the store
// and left out of the result.
std::optional<QList<Shipments*>> STAUtilities::getShipments(const QString& batchid) {
    StoreContext* context = staMainContext();
    if (!context) return std::nullopt;
    StoreError error;
    const QList<Shipments*> rows = context->fetchObjects<Shipments>(byBatch(Shipments::fetchRequest(), batchid), &error);
    if (!error.isNull()) {
        reportStoreError(error, false);
        return std::nullopt;
    }
    QList<Shipments*> kept;
    bool deleted = false;
    for (Shipments* row : rows) {
        if (!row->shipmentid().isEmpty()) {
            kept.append(row);
        } else {
            // Deleting while looping is possible because `rows` is a list of its own, separate
            // from what the context holds.
            context->deleteObject(row);
            deleted = true;
        }
    }
    // Saved once after the loop, and just when something was removed. The outcome does not affect
    // the answer: the kept shipments are returned even if the save failed, which is logged.
    if (deleted) saveStaContext(context, false);
    return kept;
}

bool STAUtilities::deleteShipments(const QString& batchid) {
    bool result = false;
    onStaMainContext([&](StoreContext* context) {
        StoreError error;
        const QList<Shipments*> rows =
            context->fetchObjects<Shipments>(byBatch(Shipments::fetchRequest(), batchid), &error);
        if (!error.isNull()) {
            reportStoreError(error, true);
            return;
        }
        // With no shipments there is nothing to delete, and the save alone decides, so an empty
        // batch is not treated as an error.
        for (Shipments* row : rows) context->deleteObject(row);
        result = saveStaContext(context, true);
    });
    return result;
}

namespace {

// A failed read is shown (an "Error" alert) and answers true.
bool readFailed(const StoreError& error) {
    if (error.isNull()) return false;
    reportStoreError(error, true);
    return true;
}

// Appends the batch's scanned lines of the given pack groups to `gone`;
// false after a failed read (shown).
bool readScannedLines(StoreContext* context, const QStringList& packGroupIds, QList<StoreObject*>* gone) {
    // The ids are matched against "shipmentid", where scanned lines keep their pack group. On
    // failure `gone` may already hold lines of earlier groups, so the caller has to give up the
    // whole reset and not use the list.
    for (const QString& id : packGroupIds) {
        StoreError error;
        const QList<BoxContent*> lines = context->fetchObjects<BoxContent>(
            BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), id)), &error);
        if (readFailed(error)) return false;
        for (BoxContent* line : lines) gone->append(line);
    }
    return true;
}

// Deletes `gone` (and keeps the changes made to `changed`) in one save; a
// failed save is shown and takes every one of them back, so nothing of the
// reset waits in the context for a later save.
bool saveReset(StoreContext* context, const QList<StoreObject*>& gone, const QList<StoreObject*>& changed) {
    for (StoreObject* object : gone) context->deleteObject(object);
    if (saveStaContext(context, true)) return true;
    // Rolled back object by object, with the edited ones included, so unrelated unsaved work in
    // the same context is not named for undoing.
    context->rollbackObjects(gone + changed);
    return false;
}

}  // namespace

// The lighter reset: boxes, shipments and the scanned lines of the given groups go, while the pack
// groups, their items and the batch with its plan stay. ResetBatch() takes those back too.
bool STAUtilities::resetSTA(const QString& batchid, const QStringList& scannedPackGroups) {
    StoreContext* context = staMainContext();
    if (!context) return false;
    // Everything is read before anything is deleted: a read that fails
    // resets nothing (the error is shown), so the scanned lines never go
    // while the boxes or the shipments stay, or the other way round.
    QList<StoreObject*> gone;
    // The caller chooses whose scanned lines go. An empty list removes none of them, although the
    // boxes are still deleted.
    if (!readScannedLines(context, scannedPackGroups, &gone)) return false;
    StoreError error;
    const QList<PackingGroups*> groups = context->fetchObjects<PackingGroups>(
        byBatch(PackingGroups::fetchRequest(), batchid).sortedBy(QStringLiteral("ord")), &error);
    // One error object serves the fetches that follow, which works because each is checked before
    // the next begins.
    if (readFailed(error)) return false;
    for (const PackingGroups* group : groups) {
        const QList<Boxes*> boxes = context->fetchObjects<Boxes>(
            Boxes::fetchRequest().where(Predicate::equal(kStaPackingGroupId, group->packinggroupid())).sortedBy(QStringLiteral("box")),
            &error);
        if (readFailed(error)) return false;
        for (Boxes* box : boxes) gone.append(box);
    }
    const QList<Shipments*> shipments = context->fetchObjects<Shipments>(byBatch(Shipments::fetchRequest(), batchid), &error);
    if (readFailed(error)) return false;
    for (Shipments* shipment : shipments) gone.append(shipment);
    // No stored object is edited here, so the list of changed ones is empty.
    return saveReset(context, gone, {});
}

// Takes the batch back to the point before it had a plan: pack groups with their items and boxes,
// shipments and the given groups' scanned lines are deleted, and the batch loses its plan,
// placement and packing ids and its ready flag.
bool STAUtilities::ResetBatch(const QString& batchid, const QStringList& scannedPackGroups) {
    StoreContext* context = staMainContext();
    if (!context) return false;
    // Everything is read before anything is deleted: a read that fails
    // resets nothing (the error is shown), so the batch never loses its
    // pack groups while it keeps its plan, or the other way round.
    QList<StoreObject*> gone;
    if (!readScannedLines(context, scannedPackGroups, &gone)) return false;
    StoreError error;
    const QList<PackingGroups*> groups = context->fetchObjects<PackingGroups>(byBatch(PackingGroups::fetchRequest(), batchid), &error);
    if (readFailed(error)) return false;
    for (PackingGroups* group : groups) {
        const QList<PackingGroupDetails*> items = context->fetchObjects<PackingGroupDetails>(
            PackingGroupDetails::fetchRequest().where(Predicate::equal(kStaPackingGroupId, group->packinggroupid())), &error);
        if (readFailed(error)) return false;
        const QList<Boxes*> boxes = context->fetchObjects<Boxes>(
            Boxes::fetchRequest().where(Predicate::equal(kStaPackingGroupId, group->packinggroupid())), &error);
        if (readFailed(error)) return false;
        for (PackingGroupDetails* item : items) gone.append(item);
        for (Boxes* box : boxes) gone.append(box);
        // The group goes into the same list as its items and boxes, so one save removes them
        // together and a failed one restores them together.
        gone.append(group);
    }
    const QList<Shipments*> shipments = context->fetchObjects<Shipments>(byBatch(Shipments::fetchRequest(), batchid), &error);
    if (readFailed(error)) return false;
    const QList<Batch*> batches = context->fetchObjects<Batch>(byBatch(Batch::fetchRequest(), batchid), &error);
    if (readFailed(error)) return false;
    for (Shipments* shipment : shipments) gone.append(shipment);
    QList<StoreObject*> changed;
    // Without a batch row the leftovers are still cleared away; there is just no plan to take off.
    if (!batches.isEmpty()) {
        Batch* batch = batches.first();
        // The plan the batch lets go takes its once-only marks along.
        const QList<UnsettledConfirmation*> marks =
            UnsettledConfirmations::marksOfPlan(context, batch->inboundplanid(), &error);
        if (readFailed(error)) return false;
        for (UnsettledConfirmation* mark : marks) gone.append(mark);
        // The edits start after the last read that can fail, so an early return above leaves the
        // batch as it was.
        batch->setInboundplanid(QStringLiteral(""));
        batch->setPlacementoptionid(QStringLiteral(""));
        batch->setPackingoptionid(QStringLiteral(""));
        batch->setIsready(false);
        // Listed so that a failed save also restores the old ids and flag, not just the deleted
        // objects.
        changed.append(batch);
    }
    return saveReset(context, gone, changed);
}

bool STAUtilities::deleteSTA(const QString& batchid) {
    // A batch that cannot be reset (a read failed, shown) is not deleted
    // either: its pack groups would stay behind without it.
    if (!ResetBatch(batchid)) return false;
    StoreContext* context = staMainContext();
    if (!context) return false;
    const std::optional<Batch*> batch = readBatch(batchid);
    // No value is a failed read and stops the deletion. A null batch passes, so scanned lines left
    // under the id are still removed.
    if (!batch) return false;
    StoreError fetchError;
    // Fetched by batch id and not by pack group, because the reset above has already deleted the
    // groups.
    const QList<BoxContent*> lines =
        context->fetchObjects<BoxContent>(byBatch(BoxContent::fetchRequest(), batchid), &fetchError);
    if (!fetchError.isNull()) {
        reportStoreError(fetchError, true);
        return false;
    }
    if (*batch) context->deleteObject(*batch);
    for (BoxContent* line : lines) context->deleteObject(line);
    return saveStaContext(context, true);
}

// Returns the copy unsaved in the target context, so the caller has to save it. Null means the
// source was not found or its lines could not be read, and nothing has been inserted then.
Batch* STAUtilities::cloneBatch_moc(const QString& batchid, StoreContext* moc) {
    const Batch* source = getBatch(batchid);
    if (!source) return nullptr;
    StoreContext* target = moc ? moc : staMainContext();
    if (!target) return nullptr;
    // What is copied is read before anything is inserted: the source lines
    // are fetched in the target, which may be the source's own context.
    const qint64 skus = source->skus();
    const qint64 qty = source->qty();
    // Null is kept apart from 0: a source without a count gives a copy without one, where copying
    // the plain number would store it as a value.
    const bool hasSkus = !source->isNull(QStringLiteral("skus"));
    const bool hasQty = !source->isNull(QStringLiteral("qty"));
    // Lines that cannot be read make no copy (the error is shown): a copy
    // without them would be a workflow with nothing to send.
    const std::optional<QList<BatchDetails*>> read = readBatchDetails(target, batchid);
    if (!read) return nullptr;
    const QList<BatchDetails*>& lines = *read;

    auto* copy = target->insertNewObject<Batch>();
    // New ids are drawn for the batch and for each line, so the copy can be changed or deleted
    // without its records being taken for the source's.
    copy->setBatchid(Utilities::getNewId());
    copy->setName(defaultBatchName(Clock::instance().now().toLocalTime()));
    copy->setCreated(Clock::instance().now());
    if (hasSkus) copy->setSkus(skus);
    if (hasQty) copy->setQty(qty);

    for (const BatchDetails* line : lines) {
        auto* copied = target->insertNewObject<BatchDetails>();
        copied->setId(Utilities::getNewId());
        copied->setBatchid(copy->batchid());
        // FNSKU, ASIN, weight, image address, prep category and the prep mark are not carried
        // over. The product lookup asks for lines without an FNSKU and the prep query for lines
        // without the mark, so the copy gets current values from both.
        for (const char* key : {"sku", "barcode", "condition", "qty", "active", "prepowner", "labelowner", "exp",
                                "name", "note"}) {
            const QString field = QLatin1String(key);
            copied->setValue(field, line->value(field));
        }
    }
    return copy;
}

// The hour stays on the 24-hour clock with the half of the day added: 14:07 gives "14:07 PM",
// 00:05 gives "00:05 AM", and 12:00 counts as PM. The C locale keeps the name the same whatever
// language the system uses.
QString STAUtilities::defaultBatchName(const QDateTime& localTime) {
    // The pattern's "tt" is the half of the day, written out here: Qt's
    // "t" would give the time zone.
    const QString when = QLocale::c().toString(localTime, QStringLiteral("MM/dd/yyyy, HH:mm")) +
                         (localTime.time().hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
    return QStringLiteral("Orvanta (%1)").arg(when);
}
