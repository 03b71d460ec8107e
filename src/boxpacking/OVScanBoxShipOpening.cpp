// Opening a batch for packing: the batch linked to the feed (made from the
// feed's list file when there is none), the Create Workflow window while the
// batch is not ready, then its pack groups, product details, stored boxes and
// scanned lines.
#include "boxpacking/OVScanBoxShip.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "boxpacking/BoxContentStore.h"
#include "feeds/FeedUtils.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/SteadyWindows.h"
#include "spapi/SPAPIUtils.h"
#include "sta/OVCreateSTAFromFeed.h"
#include "sta/OVStartNewBatch.h"
#include "sta/STAUtilities.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

#include <chrono>
#include <exception>

namespace {

// Gives null when there is no application object; both users of it check for that and give up.
StoreContext* openingContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

}  // namespace

// Colour triples as text, handed out from the front, one per pack group. There are 16, so a
// seventeenth group finds the list empty and startABatch gives it "0,0,0". Changing the order
// changes which group gets which colour.
QStringList OVScanBoxShip::packGroupColors() {
    return {QStringLiteral("4,156,98"),    QStringLiteral("190,88,83"),   QStringLiteral("38,104,217"),
            QStringLiteral("255,200,15"),  QStringLiteral("255,128,39"),  QStringLiteral("127,127,127"),
            QStringLiteral("0,0,0"),       QStringLiteral("0,255,255"),   QStringLiteral("193,219,219"),
            QStringLiteral("117,141,212"), QStringLiteral("173,185,197"), QStringLiteral("150,163,43"),
            QStringLiteral("105,7,71"),    QStringLiteral("45,14,96"),    QStringLiteral("7,88,0"),
            QStringLiteral("174,73,73")};
}

// Empties the window, finds or makes the feed's batch, lets the workflow window finish a batch
// that is not ready, and then loads it. closeWhenNotContinued decides what declining the workflow
// means: true closes the window, false leaves it open, empty and with its form switched off.
void OVScanBoxShip::startNewBatch(bool closeWhenNotContinued) {
    // However this ends (a batch loaded, the workflow declined, the window
    // closing, an error), the window no longer holds the focus for the code
    // field: input held meanwhile goes its way (a batch loaded gives the
    // field its focus back first).
    const QPointer<OVScanBoxShip> self(this);
    // The guard holds a QPointer because it runs on every way out, including those after CloseMe,
    // when the window may no longer exist.
    const auto release = qScopeGuard([self] {
        if (self) FocusKeeper::giveBack(self->txtID);
    });
    // The old batch is cleared before anything is read, so its lines are not on screen, or open to
    // input, while the next one is being opened or after that fails.
    mLastWarehouse.clear();
    Shipments.clear();
    ScannedProducts.clear();
    reloadShipmentTable();
    reloadProductTable();
    controlFormState(false);
    // Reset for this opening; each path below that closes the window sets it again before it calls
    // CloseMe.
    _forecedClose = false;
    // A feed or batch that cannot be read closes the window (the error is
    // shown): an unread link is not "no batch yet", which would make a
    // second batch for the feed, and an unread batch is not "not ready".
    const std::optional<QString> linked = FeedUtils::readFeedSTA(_feedid);
    if (!linked) {
        _forecedClose = true;
        CloseMe();
        return;
    }
    _staid = *linked;
    // An empty id means the feed was read and has no batch yet. createBatchFromFeed runs only in
    // that case and fills _staid itself, so from here on the id is set or the window is closing.
    if (_staid.isEmpty() && !createBatchFromFeed()) {
        _forecedClose = true;
        CloseMe();
        return;
    }
    const std::optional<bool> readyRead = STAUtilities::readBatchReady(_staid);
    if (!readyRead) {
        _forecedClose = true;
        CloseMe();
        return;
    }
    const bool ready = !_staid.isEmpty() && *readyRead;
    bool continued = true;
    bool web = false;
    if (!ready) {
        OVStartNewBatch workflow(this);
        workflow.set_staid(_staid);
        Modal::run(workflow);
        // The answers are read after the modal run has ended and while the workflow object still
        // exists; it goes at the end of this block.
        continued = workflow.AllowContinue();
        web = workflow.openSTAInweb();
        if (closeWhenNotContinued && !continued) _forecedClose = true;
    }
    // The plan's page opens also when the window closes: its work is kept
    // in a copy of the batch id, not in the window.
    if (web) openSTA();
    if (_forecedClose) {
        CloseMe();
        return;
    }
    if (continued) startABatch();
}

// Makes a batch from the feed's list file and links it to the feed. True means _staid holds the
// new id; on false it is unchanged and the caller closes the window.
bool OVScanBoxShip::createBatchFromFeed() {
    try {
        StoreContext* context = openingContext();
        if (!context) return false;
        StoreError error;
        // The feed is looked up by its batchid field, which is compared with _feedid. The link to
        // the batch made here is a different field, staid.
        const QList<Feed*> feeds =
            context->fetchObjects<Feed>(Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), _feedid)), &error);
        if (!error.isNull()) {
            Utilities::LogError_showMsg(error.toString(), true);
            return false;
        }
        if (feeds.isEmpty()) return false;
        const QString listfile = feeds.first()->listfile();
        const QString lead = QStringLiteral("Cannot create a new STA from the selected feed, reason:");
        if (listfile.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                lead + QStringLiteral("\nThere is no list file linked to this feed") +
                    QStringLiteral("\n\nOnly 'List Fulfilled by Amazon' feeds are valid to create a new STA"),
                QStringLiteral("Invalid"), true);
            return false;
        }
        const QString path = Utilities::BuildSentFile(listfile);
        // The feed record holds only the name of the list file; the products come from the file
        // itself, so it has to exist on this machine.
        if (!QFile::exists(path)) {
            Utilities::ShowMessage_title_isError(
                lead + QStringLiteral("\nThe file linked to this feed is not found on your machine") + QStringLiteral("\n\n") +
                    listfile,
                QStringLiteral("Invalid"), true);
            return false;
        }
        // The batch and the feed's link to it are stored in one save: a batch
        // stored without its link would be made again at the next opening.
        Feed* feed = feeds.first();
        OVCreateSTAFromFeed creator;
        creator.set_feedId(_feedid);
        const bool made = creator.create(path, [feed](Batch* batch) { feed->setStaid(batch->batchid()); });
        if (!made || !creator.batch()) {
            // The callback may already have put the new id into the feed in memory. Rolling the
            // feed back keeps a later save from storing a link to a batch that was not made.
            context->rollbackObjects({feed});
            Utilities::ShowMessage_title_isError(QStringLiteral("There is an error when create a new STA from this feed."),
                                                 QStringLiteral("Invalid"), true);
            return false;
        }
        _staid = creator.batch()->batchid();
        return true;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return false;
    }
}

// Builds Shipments from the batch's pack groups, then adds what was scanned earlier. It relies on
// startNewBatch having emptied ScannedProducts: the loading only appends, so a second run without
// that would list every line twice.
void OVScanBoxShip::startABatch() {
    controlStatus(true);
    lblCurrentProcessStatus->setText(QStringLiteral("Load shipments ..."));
    try {
        mWarningBox.clear();
        Shipments.clear();
        QStringList colours = packGroupColors();
        const QList<PackingGroups*> groups = STAUtilities::getPackgroups(_staid);
        // Fetched once for the whole batch and searched again for each product below.
        const QList<BatchDetails*> lines = STAUtilities::getBatchDetails_staid(nullptr, _staid);
        for (const BatchDetails* line : lines) {
            // Inactive lines are only logged. They stay in the list and can still supply details
            // to a product with their SKU.
            if (!line->active()) Log::write(QStringLiteral("Inactive line: %1").arg(line->sku()));
        }
        for (const PackingGroups* group : groups) {
            auto row = std::make_shared<ShipmentRowData>();
            // The pack group's id serves as the shipment id from here on: scanned lines, stored
            // contents and box rows are all looked up by it.
            row->ShipmentID = group->packinggroupid();
            row->Warehouse = QString();
            row->ShipmentName = group->groupname();
            row->ord = qint32(group->ord());
            row->colors = colours.isEmpty() ? QStringLiteral("0,0,0") : colours.takeFirst();
            for (const PackingGroupDetails* detail : STAUtilities::getPackgroupDetailByPackgroupId(row->ShipmentID)) {
                auto item = std::make_shared<ShipmentItem>();
                item->ShipmentId = group->packinggroupid();
                item->SKU = detail->msku();
                item->FNSKU = detail->fnsku();
                item->ASIN = detail->asin();
                item->Quantity = detail->quantity();
                item->URL = detail->url();
                item->Warehouse = group->groupname();
                // The pack group detail gives codes and quantity; condition, name, weight and
                // expiry come from the first batch line with the same SKU in any letter case.
                // Without such a line these fields keep their defaults.
                for (const BatchDetails* line : lines) {
                    if (line->sku().compare(detail->msku(), Qt::CaseInsensitive) != 0) continue;
                    item->Condition = line->condition();
                    item->Name = line->name();
                    item->weight = line->weight().isNull() ? 0.0f : float(line->weight().toDouble());
                    item->expdate = line->exp();
                    break;
                }
                row->Items.append(item);
            }
            Shipments.append(row);
        }
        // The lookups go before the saved data. LoadSavedData copies weight and quantity from the
        // products into the scanned lines and then works out box weights, so whatever the lookups
        // set on the products must be there by then.
        LookupProductDetails();
        LoadSavedData();
        reloadShipmentTable();
        reloadProductTable();
        // A batch without pack groups leaves the form switched off, since there is nothing to scan
        // into.
        controlFormState(!Shipments.isEmpty());
        focusTheFNSKU();
        selectFirstShipmentLater();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Placed after the catch, so the busy state ends for a failed load too.
    controlStatus(false);
}

void OVScanBoxShip::selectFirstShipmentLater() {
    // The timer belongs to the window: it never fires on a closed one.
    QPointer<OVScanBoxShip> self(this);
    Clock::instance().schedule(std::chrono::milliseconds(kLaterMs), [self] {
        Dispatch::asyncMain([self] {
            // Checked again on the main thread when the delay is over: the window may be gone by
            // then, or another opening may have emptied the rows.
            if (!self || self->m_rows.isEmpty()) return;
            self->tableViewSelectionDidChange(0);
        });
    });
}

void OVScanBoxShip::LoadSavedData() {
    for (const ShipmentRowDataPtr& row : Shipments) {
        // Each pack group gets a tile numbered 0 before its stored boxes. The weight pass at the
        // end of the loading leaves it out by asking for numbers above 0.
        if (!row->getBox(0)) row->addBox(0);
        LoadSavedDataByShipment(row);
    }
}

// Turns each stored row into one scanned line, adds its units to the box tile and to the planned
// product, and fills in missing codes. A failed read is shown and leaves this group without its
// saved lines; the other groups still load.
void OVScanBoxShip::LoadSavedDataByShipment(const ShipmentRowDataPtr& row) {
    Log::write(QStringLiteral("ShipmentID %1").arg(row->ShipmentID));
    StoreContext* context = openingContext();
    if (!context) return;
    StoreError error;
    // Sorted by box, so new tiles are added in rising order.
    const QList<BoxContent*> stored = context->fetchObjects<BoxContent>(
        BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), row->ShipmentID)).sortedBy(QStringLiteral("box")),
        &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return;
    }
    const QList<BatchDetails*> lines = STAUtilities::getBatchDetails_staid(nullptr, _staid);
    qint64 highest = 0;
    int filled = 0;
    for (BoxContent* content : stored) {
        const qint64 n = content->box();
        // A line stored with a number no box can have (a code scanned into
        // the box cell by an older version) gets no tile: the grid shows it
        // in red for the seller to correct.
        if (ShipmentRowData::isValidBoxNumber(n)) {
            highest = std::max(highest, n);
            BoxItemDataPtr tile = row->getBox(n);
            if (!tile) {
                tile = row->addBox(n);
                // The stored box row is read once, when the tile is made; later lines of the same
                // box only add their units.
                if (const Boxes* box = STAUtilities::getBox_box(row->ShipmentID, n)) {
                    tile->setIscompleted(box->completed());
                    // A completed box shows the weight typed for it.
                    if (box->completed() && box->weight().toDouble() > 0) tile->setBoxWeight(box->weight().toDouble());
                }
            }
            // Stored rows are per product and box, so the tile collects them: rows of 3 and 4
            // units in box 2 add 7 to its count.
            tile->setProductCount(tile->productCount() + content->qty());
        }
        auto item = std::make_shared<ShipmentItem>();
        item->colors = row->colors;
        item->ShipmentId = content->shipmentid();
        item->Warehouse = row->ShipmentName;
        item->expdate = content->exp();
        item->FNSKU = content->fnsku();
        item->Name = content->name();
        item->ASIN = content->asin();
        item->Condition = content->condition();
        item->URL = content->url();
        item->BoxNumber = n;
        item->SKU = content->sku();
        item->Scanned = content->qty();
        // Only a line without FNSKU or ASIN is completed from the batch. Address and name are
        // filled on that occasion as well, but their absence alone does not start it.
        if (item->FNSKU.isEmpty() || item->ASIN.isEmpty()) {
            for (const BatchDetails* line : lines) {
                if (line->sku() != item->SKU) continue;
                if (item->FNSKU.isEmpty() && !line->fnsku().isEmpty()) {
                    item->FNSKU = line->fnsku();
                    // Written to the stored row as well as to the line, so the next opening finds
                    // it there. The change reaches the store with the single save at the end.
                    content->setFnsku(item->FNSKU);
                    ++filled;
                }
                if (item->ASIN.isEmpty() && !line->asin().isEmpty()) {
                    item->ASIN = line->asin();
                    content->setAsin(item->ASIN);
                    ++filled;
                }
                if (item->URL.isEmpty() && !line->url().isEmpty()) {
                    item->URL = line->url();
                    content->setUrl(item->URL);
                    ++filled;
                }
                if (item->Name.isEmpty() && !line->name().isEmpty()) {
                    item->Name = line->name();
                    content->setName(item->Name);
                    ++filled;
                }
                // Not counted in filled: the weight goes into the line only, so there is nothing
                // to save for it.
                if (item->weight <= 0 && !line->weight().isNull()) item->weight = float(line->weight().toDouble());
                break;
            }
        }
        // Added before the product is looked for, so a line whose product is not in the plan still
        // appears in the grid.
        ScannedProducts.append(item);
        for (const ShipmentItemPtr& product : row->Items) {
            // This comparison uses the FNSKU that may have been filled in just above; run earlier,
            // a line stored without one would miss its product.
            if (product->FNSKU != item->FNSKU) continue;
            product->Scanned += content->qty();
            item->Quantity = product->Quantity;
            item->weight = product->weight;
            // The product's total is capped, the lines are not. With 10 planned and stored lines
            // of 8 and 6, the total stops at 10 while the lines keep 8 and 6; the deleting code
            // allows for that difference.
            if (product->Scanned > product->Quantity) product->Scanned = product->Quantity;
            break;
        }
    }
    if (highest > 0) {
        // The highest box in use is selected, so packing goes on there. When highest is still 0,
        // no valid box was stored and nothing is selected here.
        if (const BoxItemDataPtr top = row->getBox(highest)) top->setIsSelected(true);
    }
    // Done after the loop, when all stored lines of the pack group are in ScannedProducts; in the
    // middle of it a box could still lack some of its products.
    for (const BoxItemDataPtr& tile : row->Boxes) {
        if (tile->BoxNumber() > 0) updateBoxWeight_shipmentId(tile, row->ShipmentID);
    }
    if (filled > 0) {
        StoreError saveError;
        // One save for the whole pack group, and only if something was filled in. A failure is
        // shown, but the lines on screen keep the values they were given.
        if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) Utilities::LogError_showMsg(saveError.toString(), true);
    }
}

void OVScanBoxShip::openSTA() {
    try {
        const QString planId = STAUtilities::getSTAInboundPlanId(_staid);
        FulfillmentInbound2024 api = FulfillmentInbound2024::InitUsingDefaultAccount();
        // The credential can be missing; the address is then built from an empty marketplace id.
        const QString marketplaceId = api.credential ? api.credential->marketplaceid : QString();
        const QString base = SPAPIUtils::getSellerCentralURL(marketplaceId);
        const QUrl address(QStringLiteral("%1fba/sendtoamazon?wf=%2").arg(base, SPAPIUtils::encodeValue(planId)));
        // The delayed step captures the finished address and nothing of the window, so it still
        // works after the window has been destroyed.
        Clock::instance().schedule(std::chrono::milliseconds(kLaterMs), [address] {
            Dispatch::asyncMain([address] { Browser::open(address); });
        });
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanBoxShip::LookupProductDetails() {
    LookupProductDetails_listing();
    LookupProductDetails_catalog();
}

// Each lookup gets its own short-lived PackingLookups, made from the current batch id and pack
// groups. Shipments must therefore be filled before either of them is called.
void OVScanBoxShip::LookupProductDetails_listing() { PackingLookups(*this, _staid, Shipments).LookupProductDetails_listing(); }

void OVScanBoxShip::LookupProductDetails_catalog() { PackingLookups(*this, _staid, Shipments).LookupProductDetails_catalog(); }
