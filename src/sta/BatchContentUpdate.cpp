/*
 * Does the store work for changing the contents of a batch by building a second batch beside the
 * old one. cloneNewBatch() fills a child context step by step and hands back the new id, which the
 * feed, box and discard calls then take. Changes stay in the child until saveChildAndMain() pushes
 * them through the main context, so leaving early stores nothing. The copy steps report a failed
 * read through the shared m_readFailed flag, while the box move and the discard test each read
 * where it is made.
 */
#include "sta/BatchContentUpdate.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/CountText.h"
#include "platform/Log.h"
#include "sta/STAUtilities.h"
#include "sta/WorkflowHost.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

const QString kBatchIdKey = QStringLiteral("batchid");

// Null when there is no application delegate; the callers then give up before they create a child
// context.
StoreContext* contentUpdateMainContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

// Collects what the context holds unsaved: inserted, updated and deleted objects together. The
// result is a set because saveChildAndMain() looks up single objects in it to tell old pending
// changes from new ones.
QSet<StoreObject*> pendingIn(const StoreContext& context) {
    QSet<StoreObject*> pending;
    for (StoreObject* o : context.insertedObjects() + context.updatedObjects() + context.deletedObjects()) pending.insert(o);
    return pending;
}

// Ends the busy state and takes back whatever the child still holds unsaved.
class ContentUpdateScope {
public:
    ContentUpdateScope(WorkflowHost& host, StoreContext* child) : m_host(host), m_child(child) {}
    ~ContentUpdateScope() {
        // After a successful save the child has nothing left to undo, so this matters for the
        // early returns and exceptions, where half-made rows are dropped.
        if (m_child) m_child->rollback();
        m_host.setProcessStatus(QString());
        m_host.controlStatus(false);
    }
    // A copy would run the destructor twice, rolling back the child and ending the busy state
    // while the work is still going on.
    ContentUpdateScope(const ContentUpdateScope&) = delete;
    ContentUpdateScope& operator=(const ContentUpdateScope&) = delete;

private:
    WorkflowHost& m_host;
    StoreContext* m_child;
};

// The rows a request finds in `context`; nothing after a failed fetch, whose
// error is shown: a seller's update never reads an unread table as empty.
template <typename Entity>
std::optional<QList<Entity*>> readRows(StoreContext& context, const FetchRequest& request) {
    StoreError error;
    QList<Entity*> rows = context.fetchObjects<Entity>(request, &error);
    if (!error.isNull()) {
        // The error is shown here, so callers just leave on an empty optional and don't show it
        // again. An empty list inside the optional means that the fetch worked and found nothing.
        Utilities::LogError_showMsg(error.toString(), true);
        return std::nullopt;
    }
    return rows;
}

}  // namespace

BatchContentUpdate::BatchContentUpdate(WorkflowHost& host, QString oldBatchId)
    : m_host(host), m_oldBatchId(std::move(oldBatchId)) {}

// Saves in two stages, child first and then main. A child without a parent context is done after
// the first stage. Both failure paths leave the child rolled back and the error shown, so callers
// only need to pass the result on.
bool BatchContentUpdate::saveChildAndMain(StoreContext& child) {
    StoreContext* main = child.parentContext();
    // Taken before the child is saved, because afterwards the child's objects are pending in the
    // main context too and could not be told apart. With A pending before and A, B and C pending
    // after, a failed main save rolls back B and C and leaves A waiting.
    const QSet<StoreObject*> before = main ? pendingIn(*main) : QSet<StoreObject*>();
    StoreError error;
    if (!child.saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
        child.rollback();
        Utilities::LogError_showMsg(error.toString(), true);
        return false;
    }
    if (!main) return true;
    if (!main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
        // Only what this child brought in is taken back: other windows'
        // unsaved changes wait for the main context's next save.
        QList<StoreObject*> ours;
        for (StoreObject* o : pendingIn(*main)) {
            if (!before.contains(o)) ours << o;
        }
        main->rollbackObjects(ours);
        child.rollback();
        Utilities::LogError_showMsg(error.toString(), true);
        return false;
    }
    return true;
}

// ============================================================================ the copy

QString BatchContentUpdate::cloneNewBatch(const QList<ShipmentItemPtr>& tickedRows) {
    m_host.setProcessStatus(copyStatusText());
    m_host.controlStatus(true);
    StoreContext* main = contentUpdateMainContext();
    if (!main) return QString();
    std::unique_ptr<StoreContext> child = main->newChildContext();
    // Declared after the child, so it is destroyed before it: the rollback in its destructor needs
    // the context to be alive still.
    ContentUpdateScope scope(m_host, child.get());
    try {
        const QString newBatchId = Utilities::getNewId();
        // Reset for each copy, since the flag lives in the object and a failed earlier attempt
        // would otherwise stop this one.
        m_readFailed = false;
        // A copy made from rows that could not be read is not stored (the
        // error is shown once): it would lack the old batch's name or lines.
        cloneBatch_newBatchId(*child, newBatchId);
        // The order matters. The lines must exist before the ticked quantities can be applied to
        // them, and the totals are counted last, from what is left. The later steps find their
        // rows by fetching the new id from the same child, so these fetches depend on seeing rows
        // that are inserted but not yet saved.
        if (!m_readFailed) cloneBatchItems_newBatchId(*child, newBatchId);
        if (!m_readFailed) changeLocalBatchContents_newBatchId(*child, newBatchId, tickedRows);
        if (!m_readFailed) updateTotalOnBatch_newBatchId(*child, newBatchId);
        if (m_readFailed) return QString();
        if (!saveChildAndMain(*child)) return QString();
        Log::write(QStringLiteral("Batch %1 copied to %2 for an update").arg(m_oldBatchId, newBatchId));
        return newBatchId;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return QString();
    }
}

// Reads the old batch for its name and inserts the new row. The row is inserted even after a
// failed read; the flag then makes cloneNewBatch() return before the save, and the scope rolls the
// row back. If the old batch is not found, the new one gets an empty name.
void BatchContentUpdate::cloneBatch_newBatchId(StoreContext& context, const QString& newBatchId) {
    const std::optional<QList<Batch*>> read =
        readRows<Batch>(context, Batch::fetchRequest().where(Predicate::equal(kBatchIdKey, m_oldBatchId)));
    if (!read) m_readFailed = true;
    const QList<Batch*> old = read.value_or(QList<Batch*>());
    auto* batch = context.insertNewObject<Batch>();
    batch->setBatchid(newBatchId);
    batch->setName(old.isEmpty() ? QString() : old.first()->name());
    batch->setCreated(Clock::instance().now());
}

void BatchContentUpdate::cloneBatchItems_newBatchId(StoreContext& context, const QString& newBatchId) {
    const std::optional<QList<BatchDetails*>> read = STAUtilities::readBatchDetails(&context, m_oldBatchId);
    if (!read) m_readFailed = true;
    for (BatchDetails* from : read.value_or(QList<BatchDetails*>())) {
        auto* line = context.insertNewObject<BatchDetails>();
        // Each copied line is a row of its own, so it needs a fresh id; the new batch id is what
        // ties it to the copy. The quantity is still the old one here and is replaced in the next
        // step for ticked SKUs.
        line->setId(Utilities::getNewId());
        line->setBatchid(newBatchId);
        line->setBarcode(from->barcode());
        line->setSku(from->sku());
        line->setName(from->name());
        line->setCondition(from->condition());
        line->setQty(from->qty());
        line->setNote(from->note());
        line->setLabelowner(from->labelowner());
        line->setPrepowner(from->prepowner());
        line->setPrepCategory(from->prepCategory());
        line->setActive(from->active());
        line->setExp(from->exp());
        line->setUrl(from->url());
        line->setWeight(from->weight());
        line->setFnsku(from->fnsku());
        line->setAsin(from->asin());
    }
}

// Applies the ticked rows to the copied lines, matched by SKU. Lines without a ticked row keep the
// quantity they were copied with, and a ticked row whose SKU has no line is passed over, so this
// step adds no lines.
void BatchContentUpdate::changeLocalBatchContents_newBatchId(StoreContext& context, const QString& newBatchId,
                                                             const QList<ShipmentItemPtr>& tickedRows) {
    const std::optional<QList<BatchDetails*>> read = STAUtilities::readBatchDetails(&context, newBatchId);
    if (!read) m_readFailed = true;
    QList<BatchDetails*> lines = read.value_or(QList<BatchDetails*>());
    for (const ShipmentItemPtr& row : tickedRows) {
        if (!row || row->isgrouprow) continue;
        // A missing newqty counts as 0, so what is already scanned still stays in the batch. With
        // newqty 5 and Scanned 3 the line gets 8; with no newqty and Scanned 3 it gets 3; with no
        // newqty and nothing scanned the total is 0 and the line is deleted.
        const qint64 total = CountText::add(row->newqty.value_or(0), row->Scanned);
        const auto found = std::find_if(lines.begin(), lines.end(), [&](BatchDetails* l) { return l->sku() == row->SKU; });
        if (found == lines.end()) continue;
        if (total < 1) {
            context.deleteObject(*found);
            // Taken out of the list as well, so that a second ticked row with the same SKU can't
            // find the deleted object and write to it.
            lines.erase(found);
        } else {
            (*found)->setQty(total);
        }
    }
}

// Counts the lines of the new batch again and writes the totals to its row. This has to follow the
// quantity changes: with two lines of 8 and 4 left, the batch gets 2 SKUs and 12 units. The SKU
// total is the number of lines, not of distinct SKU texts.
void BatchContentUpdate::updateTotalOnBatch_newBatchId(StoreContext& context, const QString& newBatchId) {
    const std::optional<QList<BatchDetails*>> read = STAUtilities::readBatchDetails(&context, newBatchId);
    if (!read) m_readFailed = true;
    const QList<BatchDetails*> lines = read.value_or(QList<BatchDetails*>());
    qint64 units = 0;
    for (const BatchDetails* l : lines) units = CountText::add(units, l->qty());
    StoreError error;
    const QList<Batch*> rows =
        context.fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(kBatchIdKey, newBatchId)), &error);
    if (!error.isNull()) {
        // Set here by hand because this fetch does not go through readRows(); without it
        // cloneNewBatch() would go on and save a batch without totals.
        m_readFailed = true;
        Utilities::LogError_showMsg(QStringLiteral("updateTotalOnBatch: %1").arg(error.toString()), true);
        return;
    }
    for (Batch* batch : rows) {
        batch->setSkus(lines.size());
        batch->setQty(units);
    }
}

// Works in a child of its own, apart from the copy, which must already be stored under the new id.
// The feed is found by the old batch id in its staid; if several match, the first one is changed.
// A failed save leaves the feed pointing to the old batch.
bool BatchContentUpdate::changeFeed_newBatchId(const QString& newBatchId) {
    StoreContext* main = contentUpdateMainContext();
    if (!main) return false;
    std::unique_ptr<StoreContext> child = main->newChildContext();
    StoreError error;
    const QList<Feed*> feeds =
        child->fetchObjects<Feed>(Feed::fetchRequest().where(Predicate::equal(QStringLiteral("staid"), m_oldBatchId)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return false;
    }
    if (feeds.isEmpty()) return true;
    feeds.first()->setStaid(newBatchId);
    const bool saved = saveChildAndMain(*child);
    child->rollback();
    return saved;
}

// ============================================================================ moving the boxes

QList<PackingGroups*> BatchContentUpdate::getPackgroups_staid(StoreContext& context, const QString& batchid) {
    StoreError error;
    QList<PackingGroups*> groups = context.fetchObjects<PackingGroups>(
        PackingGroups::fetchRequest().where(Predicate::equal(kBatchIdKey, batchid)).sortedBy(QStringLiteral("ord")), &error);
    if (!error.isNull()) Log::write(QStringLiteral("getPackgroups: %1").arg(error.toString()));
    return error.isNull() ? groups : QList<PackingGroups*>();
}

QList<BoxContent*> BatchContentUpdate::getScannedBoxContent_shipmentid(StoreContext& context, const QString& packGroupId) {
    StoreError error;
    QList<BoxContent*> lines = context.fetchObjects<BoxContent>(
        BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), packGroupId)), &error);
    if (!error.isNull()) Log::write(QStringLiteral("getScannedBoxContent: %1").arg(error.toString()));
    return error.isNull() ? lines : QList<BoxContent*>();
}

QList<Boxes*> BatchContentUpdate::getBoxes_shipmentid(StoreContext& context, const QString& packGroupId) {
    StoreError error;
    QList<Boxes*> boxes = context.fetchObjects<Boxes>(
        Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), packGroupId)), &error);
    if (!error.isNull()) Log::write(QStringLiteral("getBoxes: %1").arg(error.toString()));
    return error.isNull() ? boxes : QList<Boxes*>();
}

// Works in two passes over one child: first the lines and boxes change their pack group, then the
// new groups are trimmed. The second pass fetches the lines by their new group id, so it has to
// see the unsaved moves of the first. A return in between drops both, because the scope rolls the
// child back.
bool BatchContentUpdate::transferBoxes(const QString& newBatchId) {
    m_host.setProcessStatus(transferStatusText());
    m_host.controlStatus(true);
    StoreContext* main = contentUpdateMainContext();
    if (!main) return false;
    std::unique_ptr<StoreContext> child = main->newChildContext();
    ContentUpdateScope scope(m_host, child.get());
    try {
        // Every read of the move stops it when it fails (the error is shown,
        // nothing is stored): boxes read as none would stay behind with the
        // old batch, and lines read as none would not be trimmed.
        const auto groupsOf = [&](const QString& batchid) {
            return readRows<PackingGroups>(*child, PackingGroups::fetchRequest()
                                                       .where(Predicate::equal(kBatchIdKey, batchid))
                                                       .sortedBy(QStringLiteral("ord")));
        };
        const auto scannedIn = [&](const QString& groupId) {
            return readRows<BoxContent>(
                *child, BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), groupId)));
        };
        const std::optional<QList<PackingGroups*>> oldRead = groupsOf(m_oldBatchId);
        if (!oldRead) return false;
        const std::optional<QList<PackingGroups*>> newRead = groupsOf(newBatchId);
        if (!newRead) return false;
        const QList<PackingGroups*>& oldGroups = *oldRead;
        const QList<PackingGroups*>& newGroups = *newRead;

        // Each old pack group's boxes go to the new pack group of its name.
        for (PackingGroups* old : oldGroups) {
            const std::optional<QList<BoxContent*>> scannedRead = scannedIn(old->packinggroupid());
            if (!scannedRead) return false;
            const QList<BoxContent*>& scanned = *scannedRead;
            // Boxes are looked at only for a group with scanned lines; empty boxes stay with the
            // old group.
            if (scanned.isEmpty()) continue;
            const auto target = std::find_if(newGroups.cbegin(), newGroups.cend(),
                                             [&](PackingGroups* g) { return g->groupname() == old->groupname(); });
            // With no new group of that name there is nowhere to move to, so the lines and boxes
            // keep their old group id and the other groups go on.
            if (target == newGroups.cend()) continue;
            const QString targetId = (*target)->packinggroupid();
            // A scanned line refers to its pack group through shipmentid and a box through
            // packinggroupid. Both must get the same target, or the lines would be parted from
            // their boxes.
            for (BoxContent* line : scanned) line->setShipmentid(targetId);
            const std::optional<QList<Boxes*>> boxes = readRows<Boxes>(
                *child, Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), old->packinggroupid())));
            if (!boxes) return false;
            for (Boxes* box : *boxes) box->setPackinggroupid(targetId);
            Log::write(QStringLiteral("Boxes of pack group %1 moved to %2").arg(old->packinggroupid(), targetId));
        }

        // Then no pack group holds more units of a SKU than the new batch sends.
        const std::optional<QList<BatchDetails*>> linesRead = STAUtilities::readBatchDetails(child.get(), newBatchId);
        if (!linesRead) return false;
        const QList<BatchDetails*>& lines = *linesRead;
        // The SKUs still sent, kept for the last step of each group: the loop over the lines can't
        // reach scanned units whose SKU has no line any more.
        QSet<QString> skus;
        for (const BatchDetails* l : lines) skus.insert(l->sku());
        for (PackingGroups* group : newGroups) {
            const QString groupId = group->packinggroupid();
            const std::optional<QList<BoxContent*>> inGroup = scannedIn(groupId);
            if (!inGroup) return false;
            if (inGroup->isEmpty()) continue;
            for (const BatchDetails* line : lines) {
                const std::optional<QList<BoxContent*>> ofSkuRead = readRows<BoxContent>(
                    *child, BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), groupId) &&
                                                             Predicate::equal(QStringLiteral("sku"), line->sku())));
                if (!ofSkuRead) return false;
                const QList<BoxContent*>& ofSku = *ofSkuRead;
                qint64 units = 0;
                for (const BoxContent* s : ofSku) units += s->qty();
                // Units above the line's quantity are taken from the front of the list. With
                // scanned lines of 2 and 5 and a quantity of 4, the excess is 3: the first line
                // gives 2 and is deleted, the second gives 1 and keeps 4. A zero or negative
                // excess changes nothing.
                qint64 excess = units - line->qty();
                for (BoxContent* s : ofSku) {
                    if (excess <= 0) break;
                    const qint64 taken = std::min(s->qty(), excess);
                    const qint64 left = s->qty() - taken;
                    if (left < 1) {
                        child->deleteObject(s);
                    } else {
                        s->setQty(left);
                    }
                    excess -= taken;
                }
            }
            // A SKU the new batch no longer sends has no units left to pack.
            const std::optional<QList<BoxContent*>> left = scannedIn(groupId);
            if (!left) return false;
            // The group was read again for this instead of reusing inGroup, which may still hold
            // objects that the trimming has just deleted.
            for (BoxContent* s : *left) {
                if (!skus.contains(s->sku())) child->deleteObject(s);
            }
        }

        // Nothing moved and nothing trimmed counts as success, and the main context is then not
        // saved on account of this call.
        if (!child->hasChanges()) return true;
        return saveChildAndMain(*child);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return false;
    }
}

// ============================================================================ a copy that did not become a workflow

bool BatchContentUpdate::discardCopy(const QString& newBatchId) {
    StoreContext* main = contentUpdateMainContext();
    // cloneNewBatch() answers an empty id when it stored nothing, so there is no copy to remove.
    // Going on would match rows whose batch id is empty.
    if (!main || newBatchId.isEmpty()) return false;
    std::unique_ptr<StoreContext> child = main->newChildContext();
    try {
        // A read that fails keeps the whole copy (the error is shown): half
        // removed, its rows would be left without their batch.
        const std::optional<QList<PackingGroups*>> groups = readRows<PackingGroups>(
            *child, PackingGroups::fetchRequest().where(Predicate::equal(kBatchIdKey, newBatchId)));
        if (!groups) {
            child->rollback();
            return false;
        }
        for (PackingGroups* group : *groups) {
            // The details refer to the group by its id, so they are fetched and deleted along with
            // it; once the group is gone, nothing here would lead to them.
            const std::optional<QList<PackingGroupDetails*>> items = readRows<PackingGroupDetails>(
                *child, PackingGroupDetails::fetchRequest().where(
                            Predicate::equal(QStringLiteral("packinggroupid"), group->packinggroupid())));
            if (!items) {
                child->rollback();
                return false;
            }
            for (PackingGroupDetails* item : *items) child->deleteObject(item);
            child->deleteObject(group);
        }
        const std::optional<QList<BatchDetails*>> lines = STAUtilities::readBatchDetails(child.get(), newBatchId);
        // Skipped when the lines could not be read, so that the user sees one error and not two.
        const std::optional<QList<Batch*>> batches =
            lines ? readRows<Batch>(*child, Batch::fetchRequest().where(Predicate::equal(kBatchIdKey, newBatchId)))
                  : std::nullopt;
        if (!lines || !batches) {
            child->rollback();
            return false;
        }
        for (BatchDetails* line : *lines) child->deleteObject(line);
        for (Batch* batch : *batches) child->deleteObject(batch);
        // If no row carries the id there is nothing to save, and the copy counts as removed.
        const bool saved = !child->hasChanges() || saveChildAndMain(*child);
        child->rollback();
        if (saved) Log::write(QStringLiteral("The copy %1 of batch %2 was removed").arg(newBatchId, m_oldBatchId));
        return saved;
    } catch (const std::exception& e) {
        child->rollback();
        Utilities::LogException_showMsg(e, true);
        return false;
    }
}
