/*
 * Confirms a packing option with the marketplace and copies its pack groups and their items into
 * the local store. doTab2Function drives the step and turns exceptions into an outcome;
 * storeOption does the work in a fixed order: confirm, save the option on the batch, delete the
 * old groups, read the new items, store them, mark the batch ready. The order is what makes a
 * failed run repeatable: the option id saved early lets the next run skip the confirmation, and
 * the delete clears whatever the failed run had stored. The shared state supplies the batch and
 * plan ids.
 */
#include "sta/PackingOptionStep.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Log.h"
#include "spapi/PageWalker.h"
#include "sta/FloatDecimal.h"
#include "sta/PlanCancellation.h"
#include "sta/STAUtilities.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowPacing.h"
#include "sta/WorkflowState.h"

#include <exception>

namespace {

const QString kPackErrorTitle = QStringLiteral("Error");

// Null when there is no application delegate; the methods that write to the store test for this
// and return false.
StoreContext* packingContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

// Saves with retry; a failure is logged.
bool savePacking(StoreContext* context) {
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    Utilities::LogError_showMsg(error.toString(), false);
    return false;
}

// Null stands both for a failed read, which is logged, and for a batch that has no row. The
// callers treat the two alike and report that nothing was saved.
Batch* batchRow(StoreContext* context, const QString& staid) {
    StoreError error;
    const QList<Batch*> rows =
        context->fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), staid)), &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("Save error, %1").arg(error.toString()));
        return nullptr;
    }
    return rows.isEmpty() ? nullptr : rows.first();
}

}  // namespace

// Shown by storeOption for failures after the confirmation has settled. Failures before that point
// return without this text.
QString PackingOptionStep::incompleteText() {
    return QStringLiteral("The pack groups could not be stored completely. Please confirm again.");
}

PackingOptionStep::Outcome PackingOptionStep::doTab2Function(const std::optional<PackingOption>& option) {
    // Stopped is the starting value, so a storeOption that returns false needs no branch of its
    // own here.
    Outcome outcome = Outcome::Stopped;
    try {
        if (!option) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Please select a pack option to conform"),
                                                 QStringLiteral("Invalid"), true);
            outcome = Outcome::NotChosen;
        } else {
            m_host.setProcessStatus(QStringLiteral("Confirm selected packing option ..."));
            m_host.controlStatus(true);
            m_host.runLoopSlice(kSliceMs);
            if (storeOption(*option)) {
                // The old plan is cancelled only once the new one is completely stored, so a
                // failed run leaves it alone. A failed cancellation is shown but does not change
                // the outcome: the new pack groups are already stored and the batch is ready, so
                // the step still ends as Ready.
                if (m_state.isUpdateSTA && !m_state.oldShippingPlanId.isEmpty() &&
                    !PlanCancellation::doCancelSTA(m_host, m_state.oldShippingPlanId)) {
                    Utilities::ShowMessage_title_isError(
                        QStringLiteral("System cannot cancel the old STA. Please cancel it manually on your Amazon Account"),
                        QStringLiteral("Update STA"), true);
                }
                outcome = Outcome::Ready;
            }
        }
    } catch (const std::exception& e) {
        m_host.showException(e);
        outcome = Outcome::Stopped;
    }
    // Reached on every path, also after a caught exception, so the status switched on above does
    // not stay on.
    m_host.controlStatus(false);
    return outcome;
}

bool PackingOptionStep::storeOption(const PackingOption& option) {
    const QString optionId = option.packingOptionId.value_or(QString());
    // An option the batch already holds was confirmed by an earlier run
    // whose pack groups were not all stored: only the storing is done again.
    // Unread, nothing is sent: the error is shown and the step stops.
    const std::optional<Batch*> batch = STAUtilities::readBatch(m_state.staid);
    // An empty optional means the batch could not be read. An optional holding a null pointer
    // means it was read and there is no row, which the next line treats as not confirmed before.
    if (!batch) return false;
    // The check for an empty id matters: an option without an id would otherwise match a batch
    // that has none stored yet, and the confirmation would be skipped.
    const bool confirmedBefore = *batch && !optionId.isEmpty() && (*batch)->packingoptionid() == optionId;
    // The option whose pack groups are stored: the one the marketplace holds.
    std::optional<PackingOption> held = option;
    if (!confirmedBefore) {
        const std::optional<GeneralResponse> confirmed = confirmPackingOption_packingOptionId(m_state.inboundPlanId, optionId);
        if (!confirmed) return false;
        // A settled reply needs no wait and may name another option than the one sent; if it names
        // none, the chosen id is assumed. Otherwise the reply carries an operation id, which
        // confirmPackingOption_packingOptionId has checked, so it can be dereferenced below.
        if (confirmed->settledFromState) {
            const QString heldId = confirmed->heldOptions.value(QString(), optionId);
            if (heldId.compare(optionId, Qt::CaseInsensitive) != 0) held = heldOption(heldId);
            if (!held) return false;
        } else if (!WorkflowPacing::waitForOperation(m_host, *confirmed->operationId,
                                                     QStringLiteral("Confirm Packing Option"))) {
            return false;
        }
    } else {
        Log::write(QStringLiteral("Packing option %1 was confirmed before; its pack groups are stored again").arg(optionId));
    }
    // The id is saved before the old groups are deleted, and a failed save leaves those groups in
    // place. What is saved is the held option, which can differ from the one chosen. From here on,
    // failures go through `complete` so that they all end at the same message.
    bool complete = savePackingOption(*held) && DeletePackingGroups();
    // Every group's items, every page of them, before any group is stored:
    // a page that fails leaves none of the option's groups stored.
    QList<QList<InventoryItem>> groupItems;
    // After a failure the list is empty, so no items are requested from the marketplace.
    const QStringList groups = complete ? held->packingGroups.value_or(QStringList()) : QStringList();
    for (const QString& groupId : groups) {
        std::optional<QList<InventoryItem>> items = readPackingGroupItems(m_state.inboundPlanId, groupId);
        if (!items) {
            complete = false;
            break;
        }
        groupItems.append(std::move(*items));
    }
    // `ord` counts from 1 and the lists from 0, so the first group is stored as "Pack group 1"
    // from index 0. Each group has its own save: if the second of three fails, the first stays
    // stored and the third is not tried. The next run deletes the first before it stores them all
    // again.
    for (qint32 ord = 1; complete && ord <= groupItems.size(); ++ord) {
        complete = storePackingGroup(groups.at(ord - 1), ord, groupItems.at(ord - 1));
    }
    // Must stay last, because the ready flag stands for a complete set of pack groups.
    if (complete) complete = UpdateReady();
    if (!complete) {
        Utilities::ShowMessage_title_isError(incompleteText(), kPackErrorTitle, true);
        return false;
    }
    return true;
}

// Ids are compared without regard to letter case. The match is returned as offered, with its own
// groups, fee and discount, so the caller stores the held option's data instead of the chosen
// one's. With no match there are no groups to read, and the step has to stop.
std::optional<PackingOption> PackingOptionStep::heldOption(const QString& heldId) {
    for (const PackingOption& offered : m_state.PackingOptions) {
        if (offered.packingOptionId.value_or(QString()).compare(heldId, Qt::CaseInsensitive) != 0) continue;
        Utilities::ShowMessage_title_isError(
            QStringLiteral("Amazon already holds a confirmed packing option for this workflow: %1.")
                    .arg(offered.name.value_or(heldId)) +
                QStringLiteral("\n\nIt is kept; the option chosen now was not sent."),
            QStringLiteral("Packing Option"), false);
        return offered;
    }
    Utilities::ShowMessage_title_isError(
        QStringLiteral("Amazon already holds a confirmed packing option for this workflow (%1), and it is not among "
                       "the options shown. Nothing was sent.")
            .arg(heldId),
        kPackErrorTitle, true);
    return std::nullopt;
}

// Returns a reply in two cases: the option was found already confirmed, or an operation was
// started and its id is not empty. Errors and a missing operation id are shown here and give an
// empty optional, so the caller adds no message of its own.
std::optional<GeneralResponse> PackingOptionStep::confirmPackingOption_packingOptionId(const QString& planId,
                                                                                        const QString& optionId) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GeneralResponse reply = client.confirmPackingOption_packingOptionId(planId, optionId);
    if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), kPackErrorTitle, true);
        return std::nullopt;
    }
    // Found confirmed by the request whose answer was lost: nothing to wait for.
    if (reply.settledFromState) return reply;
    if (!reply.operationId || reply.operationId->isEmpty()) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The marketplace did not start the confirmation of the packing option.\nPlease try again."),
            kPackErrorTitle, true);
        return std::nullopt;
    }
    return reply;
}

bool PackingOptionStep::savePackingOption(const PackingOption& option) {
    StoreContext* context = packingContext();
    if (!context) return false;
    Batch* batch = batchRow(context, m_state.staid);
    if (!batch) return false;
    // storeOption compares this id on the next run to decide whether the confirmation can be
    // skipped.
    batch->setPackingoptionid(option.packingOptionId.value_or(QString()));
    batch->setFee(decimalOfFloat(option.totalFee()));
    batch->setDiscount(decimalOfFloat(option.totalDiscount()));
    return savePacking(context);
}

bool PackingOptionStep::DeletePackingGroups() {
    StoreContext* context = packingContext();
    if (!context) return false;
    StoreError error;
    const QList<PackingGroups*> groups = context->fetchObjects<PackingGroups>(
        PackingGroups::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state.staid)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return false;
    }
    // Every group's items are read before anything is deleted: items that
    // cannot be read would be left behind their group and counted again.
    QList<PackingGroupDetails*> items;
    // Item rows are found through their group's id, so they have to be collected while the group
    // rows still exist.
    for (const PackingGroups* group : groups) {
        StoreError itemsError;
        items += context->fetchObjects<PackingGroupDetails>(
            PackingGroupDetails::fetchRequest().where(
                Predicate::equal(QStringLiteral("packinggroupid"), group->packinggroupid())),
            &itemsError);
        if (!itemsError.isNull()) {
            Utilities::LogError_showMsg(itemsError.toString(), true);
            return false;
        }
    }
    // Items and groups are deleted under a single save. With no groups stored, both loops do
    // nothing and the result is that of the save alone.
    for (PackingGroupDetails* item : items) context->deleteObject(item);
    for (PackingGroups* group : groups) context->deleteObject(group);
    return savePacking(context);
}

bool PackingOptionStep::listPackingGroupItems_packingGroupId_ord(const QString& planId, const QString& groupId,
                                                                  qint32 ord) {
    // A failed read gives an empty optional, and the && then keeps the group from being stored.
    const std::optional<QList<InventoryItem>> items = readPackingGroupItems(planId, groupId);
    return items && storePackingGroup(groupId, ord, *items);
}

std::optional<QList<InventoryItem>> PackingOptionStep::readPackingGroupItems(const QString& planId,
                                                                              const QString& groupId) {
    // Stays empty until all pages have been read, so the caller can tell a failed read from a
    // group that has no items.
    std::optional<QList<InventoryItem>> items;
    try {
        m_host.setProcessStatus(QStringLiteral("Download Packing Group Items ..."));
        m_host.controlStatus(true);
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        // The page reader gets its behaviour as callbacks: how to fetch a page by token, how to
        // find an error in it, where the next token is, and a pause that spaces the requests by
        // 1000 ms.
        const PagesRead<ListPackingGroupItemsResponse> read = readEveryPage<ListPackingGroupItemsResponse>({
            .read = [&](const QString& token) {
                return std::optional(client.listPackingGroupItems_packingGroupId_nextToken(planId, groupId, token));
            },
            .failure = [](const ListPackingGroupItemsResponse& page) { return page.errorText(); },
            .nextToken = paginationNextToken<ListPackingGroupItemsResponse>,
            .beforePage = [](int) { WorkflowPacing::pause(kPagePauseMs); },
            .what = QStringLiteral("Pack group %1 items").arg(groupId),
        });
        if (read.whole()) {
            // Creates the list even when the pages hold no items; such a group counts as read and
            // is stored without item rows.
            items.emplace();
            for (const ListPackingGroupItemsResponse& page : read.pages) items->append(page.items);
        } else {
            Utilities::ShowMessage_title_isError(read.error, kPackErrorTitle, true);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        // An exception while the pages are being joined could leave a partial list, which must not
        // pass for a whole one.
        items.reset();
    }
    // Switches the status off after each group, also on failure; the next group's read switches it
    // on again.
    m_host.controlStatus(false);
    return items;
}

// Group and items are inserted first and then saved together, so one result covers both.
bool PackingOptionStep::storePackingGroup(const QString& groupId, qint32 ord, const QList<InventoryItem>& items) {
    StoreContext* context = packingContext();
    if (!context) return false;
    insertPackingGroup(context, groupId, QStringLiteral("Pack group %1").arg(ord), ord);
    insertPackingGroupDetails(context, groupId, items);
    return savePacking(context);
}

// Writes the same kind of group row as storePackingGroup, but under the caller's name and without
// items.
bool PackingOptionStep::createPackingGroup_GroupName_ord(const QString& groupId, const QString& name, qint32 ord) {
    StoreContext* context = packingContext();
    if (!context) return false;
    insertPackingGroup(context, groupId, name, ord);
    return savePacking(context);
}

// Adds item rows to a group id without checking that the group exists. Rows already stored for it
// are kept, so a second call with the same items doubles them.
bool PackingOptionStep::savePackingGroupDetails_items(const QString& groupId, const QList<InventoryItem>& items) {
    StoreContext* context = packingContext();
    if (!context) return false;
    insertPackingGroupDetails(context, groupId, items);
    return savePacking(context);
}

// The batch id written here is what DeletePackingGroups searches by. The row stays unsaved until
// the caller saves the context.
void PackingOptionStep::insertPackingGroup(StoreContext* context, const QString& groupId, const QString& name,
                                           qint32 ord) {
    auto* group = context->insertNewObject<PackingGroups>();
    group->setPackinggroupid(groupId);
    group->setBatchid(m_state.staid);
    group->setGroupname(name);
    group->setOrd(ord);
}

void PackingOptionStep::insertPackingGroupDetails(StoreContext* context, const QString& groupId,
                                                  const QList<InventoryItem>& items) {
    for (const InventoryItem& item : items) {
        auto* row = context->insertNewObject<PackingGroupDetails>();
        // Each row gets a new id of its own, so an msku that occurs twice in a group gives two
        // rows. The link to the group is the pack group id alone; no batch id is stored on the
        // item.
        row->setId(Utilities::getNewId());
        row->setPackinggroupid(groupId);
        row->setLabelowner(item.labelOwner.value_or(QStringLiteral("")));
        row->setMsku(item.msku.value_or(QString()));
        row->setFnsku(item.fnsku.value_or(QString()));
        row->setAsin(item.asin.value_or(QString()));
        row->setQuantity(item.quantity);
        row->setExpiration(item.expiration.value_or(QStringLiteral("")));
    }
}

// Looks the batch up again instead of taking it from the caller. A batch that cannot be read or
// has no row gives false, which storeOption reports as incomplete.
bool PackingOptionStep::UpdateReady() {
    StoreContext* context = packingContext();
    if (!context) return false;
    Batch* batch = batchRow(context, m_state.staid);
    if (!batch) return false;
    batch->setIsready(true);
    return savePacking(context);
}
