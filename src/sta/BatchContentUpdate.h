#pragma once
// The store work of changing a workflow's contents: the copy of a batch with
// new quantities, the link of the listing feed, the move of the packed boxes
// into the new plan's pack groups of the same name with their contents
// trimmed to the new quantities, and the removal of a copy that did not
// become a workflow.
//
// Each piece works in a private child context of the main context and ends
// with the child saved into the main context and the main context saved
// (save with retry, 3 retries 1.0 s apart). A failed save undoes only this
// piece's own changes, never other unsaved changes of the main context, and
// is shown (Utilities::LogError_showMsg). The host shows the busy state.
// GUI thread.
#include "boxpacking/records/ShipmentItem.h"

#include <QList>
#include <QString>

class Boxes;
class BoxContent;
class PackingGroups;
class StoreContext;
class WorkflowHost;

class BatchContentUpdate {
public:
    BatchContentUpdate(WorkflowHost& host, QString oldBatchId);

    // Copies the batch into a new batch (name kept, created now, counts and
    // plan empty), each SKU line under a new id, applies the ticked rows'
    // new quantities (newqty + Scanned; a total below 1 removes the SKU's
    // line) and sets the new batch's totals. Answers the new batch id, or
    // the empty text when nothing was stored.
    QString cloneNewBatch(const QList<ShipmentItemPtr>& tickedRows);

    // Steps of the copy, on the copy's child context.
    void cloneBatch_newBatchId(StoreContext& context, const QString& newBatchId);
    void cloneBatchItems_newBatchId(StoreContext& context, const QString& newBatchId);
    void changeLocalBatchContents_newBatchId(StoreContext& context, const QString& newBatchId,
                                             const QList<ShipmentItemPtr>& tickedRows);
    void updateTotalOnBatch_newBatchId(StoreContext& context, const QString& newBatchId);

    // Points the listing feed of the old batch at the new one, and saves.
    // True when saved (or when no feed names the old batch).
    bool changeFeed_newBatchId(const QString& newBatchId);

    // Moves the scanned lines and boxes of each old pack group that has
    // scanned lines into the first new pack group of the same name, then
    // trims every new pack group's scanned lines to the new batch's
    // quantities (the excess taken from the lines in store order; a line
    // left below 1 is deleted; lines of a SKU the new batch no longer has
    // are deleted). True when stored, or when nothing had to change.
    bool transferBoxes(const QString& newBatchId);

    // Readers, in the given context; no rows after a failed fetch.
    static QList<PackingGroups*> getPackgroups_staid(StoreContext& context, const QString& batchid);
    static QList<BoxContent*> getScannedBoxContent_shipmentid(StoreContext& context, const QString& packGroupId);
    static QList<Boxes*> getBoxes_shipmentid(StoreContext& context, const QString& packGroupId);

    // Removes a copy that did not become a workflow: its Batch row, SKU
    // lines and whatever pack groups were stored for it. True when stored.
    bool discardCopy(const QString& newBatchId);

    static QString copyStatusText() { return QStringLiteral("Update STA contents in local database ..."); }
    static QString transferStatusText() { return QStringLiteral("Transfer Box Contents..."); }

private:
    // Saves the child into the main context and the main context; on
    // failure takes back what this child brought into the main context and
    // shows the error.
    static bool saveChildAndMain(StoreContext& child);

    WorkflowHost& m_host;
    QString m_oldBatchId;
    // A read of the copy's steps failed (shown): the copy is not stored.
    bool m_readFailed = false;
};
