#pragma once
// The last step of a new plan: the chosen packing option is confirmed (and
// waited for), its id, fee and discount stored on the batch, the batch's
// earlier pack groups deleted, and every pack group of the option stored as
// "Pack group %d" with its position as `ord`, with every page of its items
// (1 s apart). Every page of every group is read before any group is
// stored, so a page that cannot be read leaves none of them stored. Only
// when all of that is stored and saved is the batch marked ready; a group or
// page that cannot be read (its error shown once), or a save that fails,
// stops the step with "The pack groups could not be stored completely. Please
// confirm again." and the batch stays not ready. Confirming again replaces
// what was stored, without confirming an option the batch already holds.
// In update mode the plan the new one replaces is then cancelled.
// GUI thread, main context.
#include "inbound/PackingModels.h"

#include <QList>
#include <QString>

#include <optional>

class StoreContext;
class WorkflowHost;
struct WorkflowState;

class PackingOptionStep {
public:
    static constexpr int kSliceMs = 500;
    static constexpr int kPagePauseMs = 1000;

    enum class Outcome {
        NotChosen,   // no option chosen: nothing sent
        Stopped,     // a failure (shown): nothing more; the window stays
        Ready,       // pack groups stored, batch ready (update mode: old plan handled)
    };

    PackingOptionStep(WorkflowHost& host, WorkflowState& state) : m_host(host), m_state(state) {}

    // The whole step for the chosen option (nothing when none is chosen).
    Outcome doTab2Function(const std::optional<PackingOption>& option);

    // Sends the confirmation; the reply when it carries an operation id.
    std::optional<GeneralResponse> confirmPackingOption_packingOptionId(const QString& planId, const QString& optionId);
    // Batch: packingoptionid, fee and discount; saved. False when not saved.
    bool savePackingOption(const PackingOption& option);
    // Every pack group of the batch with its items deleted; saved.
    bool DeletePackingGroups();
    // Every page of the group's items, then the group stored with them in
    // one save; false when a page could not be read (nothing stored) or the
    // save failed.
    bool listPackingGroupItems_packingGroupId_ord(const QString& planId, const QString& groupId, qint32 ord);
    // Every page of the group's items; none (the failure shown) when a page
    // could not be read.
    std::optional<QList<InventoryItem>> readPackingGroupItems(const QString& planId, const QString& groupId);
    // The group as "Pack group <ord>" with its items, in one save.
    bool storePackingGroup(const QString& groupId, qint32 ord, const QList<InventoryItem>& items);
    bool createPackingGroup_GroupName_ord(const QString& groupId, const QString& name, qint32 ord);
    bool savePackingGroupDetails_items(const QString& groupId, const QList<InventoryItem>& items);
    // Batch.isready = 1; saved. False when not saved.
    bool UpdateReady();

    static QString incompleteText();  // "The pack groups could not be stored completely. Please confirm again."

private:
    bool storeOption(const PackingOption& option);
    // The offered option the marketplace holds (`heldId`) when a lost
    // confirmation of another option settled as holding it: the seller is
    // told it is kept. None (shown) when it is not among the options offered.
    std::optional<PackingOption> heldOption(const QString& heldId);
    // Rows inserted into `context`, not saved.
    void insertPackingGroup(StoreContext* context, const QString& groupId, const QString& name, qint32 ord);
    void insertPackingGroupDetails(StoreContext* context, const QString& groupId, const QList<InventoryItem>& items);

    WorkflowHost& m_host;
    WorkflowState& m_state;
};
