#pragma once
// The locally stored state of one Send-to-Amazon batch: the Batch row, its
// SKU lines (BatchDetails), its pack groups (PackingGroups) and their items
// (PackingGroupDetails), the boxes of each pack group (Boxes), the scanned
// lines in those boxes (BoxContent, whose `shipmentid` holds the pack-group
// id) and the confirmed shipments (Shipments). Rows are tied together only
// by their text keys.
//
// Class-level; no state of its own. Every operation works on the main store
// context (AppDelegate::managedObjectContext), which it reaches on the GUI
// thread. Rows handed out are live rows of the context they were fetched in:
// callers change them and save that context, on the GUI thread. getBatch,
// getPackgroups, getPackgroupDetailByPackgroupId, getBoxContentByShipmentId
// and deleteShipments hop to the GUI thread for their store work; every other
// operation must be called there.
//
// Failures are results (none, an empty list, the empty text, 0, no), each
// reported in one of three ways as the operation says: a log line, the error
// logged and shown in an "Error" alert, or the error logged only. Saves are
// saves with retry (3 retries, 1.0 s apart); after a failed one the changes
// stay pending in the context.
//
// Stage of a batch, from its stored fields and rows: new (no inboundplanid);
// plan created (inboundplanid); ready (isready, pack groups stored); packed
// (Boxes, BoxContent); placed (placementoptionid); shipped (Shipments with a
// transportationoptionid).
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class Batch;
class BatchDetails;
class BoxContent;
class Boxes;
class PackingGroupDetails;
class PackingGroups;
class Shipments;
class StoreContext;

class STAUtilities {
public:
    STAUtilities() = delete;

    // ---- readers

    // One single-entry map per batch whose inboundplanid and batchid are
    // both present and not empty: inbound plan id -> batch id, store order.
    // Empty after a failed fetch (log "Fetch error: %@").
    static QList<QMap<QString, QString>> getBatchs();
    // The first Batch with the id; nullptr when none (a failed fetch logs "%@").
    static Batch* getBatch(const QString& batchid);
    // Fields of that row; the empty text when the row or the field is missing.
    static QString getSTAName(const QString& batchid);
    static QString getSTAInboundPlanId(const QString& batchid);
    static QString getPlacementOptionId(const QString& batchid);
    // True only when the batch's isready is set (1).
    static bool isBatchReady(const QString& batchid);
    // The batch's pack groups by `ord`; empty after a failed fetch (shown).
    static QList<PackingGroups*> getPackgroups(const QString& batchid);
    // The items of a pack group, store order; empty after a failed fetch (shown).
    static QList<PackingGroupDetails*> getPackgroupDetailByPackgroupId(const QString& packinggroupid);
    // The batch's SKU lines in `moc` (the main context when null), store
    // order; empty after a failed fetch (shown). Call it where `moc` may be used.
    static QList<BatchDetails*> getBatchDetails_staid(StoreContext* moc, const QString& batchid);
    // The boxes of a pack group by box number; nothing after a failed fetch
    // (log "Save error, %@").
    static std::optional<QList<Boxes*>> getBoxes(const QString& packinggroupid);
    // One box of a pack group; nullptr when none (a failed fetch logs "Save error, %@").
    static Boxes* getBox_box(const QString& packinggroupid, qint64 box);
    // The transportation option of the batch's first shipment with the id;
    // the empty text when none (a failed fetch logs "Save error, %@").
    static QString getTransportationOptionId_shipmentid(const QString& batchid, const QString& shipmentid);
    // A shipment of the batch has a transportation option that is not empty.
    static bool hasAnyConfirmTransportation(const QString& batchid);
    // The batch's Shipments rows, those without a shipment id included; 0
    // after a failed fetch (nothing logged).
    static qint64 countShipments(const QString& batchid);
    // The scanned lines of a pack group, store order; nothing after a failed fetch (log "%@").
    static std::optional<QList<BoxContent*>> getBoxContentByShipmentId(const QString& packinggroupid);

    // ---- readers for a seller's action: a store that cannot be read is
    // never read as "nothing stored". Each answers none after a failed fetch
    // (the error logged and shown in an "Error" alert, so the action stops
    // there); otherwise what its reader above answers.

    // The first Batch with the id, nullptr when there is none.
    static std::optional<Batch*> readBatch(const QString& batchid);
    static std::optional<QString> readSTAInboundPlanId(const QString& batchid);
    static std::optional<QString> readPlacementOptionId(const QString& batchid);
    // Whether the batch is ready (as isBatchReady).
    static std::optional<bool> readBatchReady(const QString& batchid);
    static std::optional<bool> readHasAnyConfirmTransportation(const QString& batchid);
    // The stored transportation option of each of the batch's shipments (empty texts left out).
    static std::optional<QMap<QString, QString>> readTransportationOptionIds(const QString& batchid);
    // The batch's lines in `moc` (the main context when null), as getBatchDetails_staid.
    static std::optional<QList<BatchDetails*>> readBatchDetails(StoreContext* moc, const QString& batchid);

    // ---- computing, changing, copying

    // Units scanned into the boxes of every pack group of the batch.
    static qint64 countScanned(const QString& batchid);
    // The batch's shipments that have a shipment id; those without one are
    // deleted, and only then is the context saved (a failure logged). Nothing
    // after a failed fetch (logged).
    static std::optional<QList<Shipments*>> getShipments(const QString& batchid);
    // Deletes every shipment of the batch and saves (also with none).
    static bool deleteShipments(const QString& batchid);
    // Deletes the boxes of every pack group and the shipments, and the
    // scanned lines of the pack groups named in `scannedPackGroups`, in one
    // save; keeps the Batch with its ids and ready flag, the pack groups and
    // their items, the SKU lines and every other scanned line. Everything is
    // read first: a failed read is shown and deletes nothing; a failed save
    // is shown and leaves nothing pending. Answers whether saved.
    static bool resetSTA(const QString& batchid, const QStringList& scannedPackGroups = {});
    // Back to a new batch: pack groups with their items and boxes, the
    // shipments and the scanned lines of the pack groups named in
    // `scannedPackGroups` deleted; inboundplanid, placementoptionid and
    // packingoptionid emptied and isready 0; in one save, read and saved as
    // resetSTA is. Keeps the name, dates, counts, fee, discount, SKU lines
    // and every other scanned line.
    static bool ResetBatch(const QString& batchid, const QStringList& scannedPackGroups = {});
    // ResetBatch, then the Batch row and the batch's scanned lines deleted,
    // and saved. Keeps the SKU lines and the feeds' links.
    static bool deleteSTA(const QString& batchid);
    // A copy of the batch in `moc` (the main context when null), not saved:
    // a new batchid, the default name, created now, the source's skus and
    // qty, nothing else; and a copy of each SKU line under a new id with
    // sku, barcode, condition, qty, active, prepowner, labelowner, exp,
    // name and note. nullptr (and nothing inserted) when the batch is not found.
    static Batch* cloneBatch_moc(const QString& batchid, StoreContext* moc);

    // The default name of a new batch for a local time: "Orvanta (%@)" with
    // the pattern "MM/dd/yyyy, HH:mm" followed by " AM" or " PM".
    static QString defaultBatchName(const QDateTime& localTime);

};
