#pragma once
// What the box-packing tests share: the workflow fixture (sandbox, test
// clock, scripted alerts and modal windows, real store) with a ready batch
// of two pack groups linked to a feed:
//   P-North (ord 1): SBX-BIRDS-01 (X00SBXB001, 6 planned, 0.5 lb),
//                    SBX-TV-32-FBA (X00SBXT001, 6 planned, 1.25 lb),
//                    its item's msku in lower case ("sbx-lantern-01", 2 planned)
//   P-South (ord 2): SBX-BIRDS-01 (X00SBXB001, 4 planned)
// Stored lines of P-North in boxes 1, 2 and 5 (box 2 completed), one line of
// P-South in box 2, and a Mapping pair 012345678905 -> B0SBX00001.
#include "boxpacking/OVScanBoxShip.h"
#include "boxpacking/ScanBoxShip_ShipmentRow.h"
#include "platform/Browser.h"
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "sta/STATestSupport.h"

#include <QLineEdit>
#include <QPointer>

#include <sqlite3.h>

namespace packingtest {

inline const QString kFeed = QStringLiteral("FEED-PACK-1");
inline const QString kBatch = QStringLiteral("BATCH-PACK-1");
inline const QString kNorth = QStringLiteral("pg-north");
inline const QString kSouth = QStringLiteral("pg-south");
inline const QString kBirds = QStringLiteral("X00SBXB001");
inline const QString kTv = QStringLiteral("X00SBXT001");
inline const QString kLantern = QStringLiteral("X00SBXL001");

// An open plan of that name at the marketplace, shipped from a whole address
// (the plan list names it); `id` given or made by the sandbox. Its id.
inline QString addOpenPlan(Sandbox& sandbox, const QString& name, const QString& id = QString()) {
    QJsonObject plan{{"name", name},
                     {"status", "ACTIVE"},
                     {"sourceAddress", QJsonObject{{"name", "Depot"},
                                                   {"addressLine1", "2200 Commerce Way"},
                                                   {"city", "Reno"},
                                                   {"stateOrProvinceCode", "NV"},
                                                   {"postalCode", "89502"},
                                                   {"countryCode", "US"}}}};
    if (!id.isEmpty()) plan.insert(QStringLiteral("inboundPlanId"), id);
    return sandbox.addInboundPlan(plan);
}

class PackingTest : public statest::WorkflowTest {
protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        Settings::shared().setValue(QStringLiteral("KeepaAccessKey"), sb.keepaAccessKey());
    }
    void TearDown() override {
        if (window) window->deleteLater();
        QCoreApplication::processEvents();
        WorkflowTest::TearDown();
    }

    // One SKU line of the batch with what the lookups would find.
    BatchDetails* addLine(const QString& sku, const QString& fnsku, const QString& asin, double weight,
                          const QString& exp = QString()) {
        auto* row = ctx()->insertNewObject<BatchDetails>();
        row->setId(QStringLiteral("%1-%2").arg(kBatch, sku));
        row->setBatchid(kBatch);
        row->setSku(sku);
        row->setBarcode(asin);
        row->setName(sku + QStringLiteral(" title"));
        row->setCondition(QStringLiteral("NewItem"));
        row->setQty(10);
        row->setActive(true);
        row->setFnsku(fnsku);
        row->setAsin(asin);
        row->setUrl(QStringLiteral("http://127.0.0.1:1/img/%1.jpg").arg(sku));
        row->setWeight(Decimal(weight));
        row->setExp(exp);
        return row;
    }
    void addGroup(const QString& id, const QString& name, qint64 ord) {
        auto* group = ctx()->insertNewObject<PackingGroups>();
        group->setBatchid(kBatch);
        group->setPackinggroupid(id);
        group->setGroupname(name);
        group->setOrd(ord);
    }
    void addItem(const QString& group, const QString& msku, const QString& fnsku, const QString& asin, qint64 qty,
                 double weight) {
        auto* item = ctx()->insertNewObject<PackingGroupDetails>();
        item->setPackinggroupid(group);
        item->setMsku(msku);
        item->setFnsku(fnsku);
        item->setAsin(asin);
        item->setQuantity(qty);
        item->setWeight(Decimal(weight));
        item->setUrl(QStringLiteral("http://127.0.0.1:1/img/%1.jpg").arg(msku));
    }
    void addStoredLine(const QString& group, qint64 box, const QString& sku, const QString& fnsku, qint64 qty,
                       const QString& asin = QStringLiteral("A")) {
        auto* line = ctx()->insertNewObject<BoxContent>();
        line->setShipmentid(group);
        line->setBox(box);
        line->setSku(sku);
        line->setFnsku(fnsku);
        line->setAsin(asin);
        line->setQty(qty);
        line->setName(sku + QStringLiteral(" title"));
    }
    void addBoxRow(const QString& group, qint64 box, bool completed) {
        auto* row = ctx()->insertNewObject<Boxes>();
        row->setPackinggroupid(group);
        row->setBox(box);
        row->setCompleted(completed);
    }

    // The batch linked to the feed, ready, holding the plan (unsaved).
    Batch* addReadyBatch(const QString& name, const QString& plan) {
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(kFeed);
        feed->setStaid(kBatch);
        feed->setListfile(QStringLiteral("pack.txt"));
        auto* batch = ctx()->insertNewObject<Batch>();
        batch->setBatchid(kBatch);
        batch->setName(name);
        batch->setIsready(true);
        batch->setInboundplanid(plan);
        return batch;
    }

    // The batch, linked and ready, with `stored` choosing the stored lines.
    void storeFixture(bool stored = true) {
        addReadyBatch(QStringLiteral("Spring restock"), QStringLiteral("wf-pack-1"));
        addLine(statest::kBook, kBirds, QStringLiteral("0306406152"), 0.5, QStringLiteral("12/31/27"));
        addLine(statest::kTv, kTv, QStringLiteral("B0SBX00001"), 1.25);
        addLine(statest::kLantern, kLantern, QStringLiteral("B0SBXL0001"), 2.0);
        addGroup(kNorth, QStringLiteral("P-North"), 1);
        addGroup(kSouth, QStringLiteral("P-South"), 2);
        addItem(kNorth, statest::kBook, kBirds, QStringLiteral("0306406152"), 6, 0.5);
        addItem(kNorth, statest::kTv, kTv, QStringLiteral("B0SBX00001"), 6, 1.25);
        addItem(kNorth, statest::kLantern.toLower(), kLantern, QStringLiteral("B0SBXL0001"), 2, 2.0);
        addItem(kSouth, statest::kBook, kBirds, QStringLiteral("0306406152"), 4, 0.5);
        auto* pair = ctx()->insertNewObject<Mapping>();
        pair->setUpc(QStringLiteral("012345678905"));
        pair->setAsin(QStringLiteral("B0SBX00001"));
        if (stored) {
            addStoredLine(kNorth, 1, statest::kBook, kBirds, 2, QStringLiteral("0306406152"));
            addStoredLine(kNorth, 2, statest::kTv, kTv, 1, QStringLiteral("B0SBX00001"));
            addStoredLine(kNorth, 5, statest::kBook, kBirds, 1, QStringLiteral("0306406152"));
            addStoredLine(kSouth, 2, statest::kBook, kBirds, 1, QStringLiteral("0306406152"));
            addBoxRow(kNorth, 2, true);
        }
        save();
    }

    // A packing window opened for the fixture's feed, loaded.
    OVScanBoxShip& open() {
        window = new OVScanBoxShip;
        window->setRunLoopSliceOverride(0);  // the window's drawing pauses are not what is tested
        window->InitMe(kFeed);
        window->show();
        window->startNewBatch(true);
        return *window;
    }

    ShipmentRowDataPtr group(const QString& id) const { return window->getShipmentByID(id); }
    QList<qint64> tilesOf(const QString& id) const {
        QList<qint64> numbers;
        for (const BoxItemDataPtr& tile : group(id)->Boxes) numbers << tile->BoxNumber();
        return numbers;
    }
    ShipmentItemPtr productOf(const QString& id, const QString& fnsku) const {
        for (const ShipmentItemPtr& item : group(id)->Items) {
            if (item->FNSKU == fnsku) return item;
        }
        return nullptr;
    }
    void scan(const QString& code) {
        auto* field = window->findChild<QLineEdit*>(QStringLiteral("txtID"));
        field->setText(code);
        window->barCodeEntered();
    }
    QList<BoxContent*> storedLines(const QString& id) {
        return ctx()->fetchObjects<BoxContent>(
            BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), id)).sortedBy(QStringLiteral("box")));
    }
    qint64 storedUnits(const QString& id, const QString& fnsku, qint64 box) {
        qint64 units = 0;
        int rows = 0;
        for (BoxContent* line : storedLines(id)) {
            if (line->fnsku() == fnsku && line->box() == box) {
                units += line->qty();
                ++rows;
            }
        }
        return rows > 1 ? -1 : units;  // -1: more than one row for the key
    }
    QList<Boxes*> storedBoxes(const QString& id) {
        return ctx()->fetchObjects<Boxes>(
            Boxes::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), id)).sortedBy(QStringLiteral("box")));
    }

    // A table of the store made unreadable (renamed under the program by a
    // second connection, as a damaged file would leave it), and mended.
    void breakTable(const QString& table) { renameTable(table, table + QStringLiteral("_unreadable")); }
    void mendTable(const QString& table) { renameTable(table + QStringLiteral("_unreadable"), table); }
    void renameTable(const QString& from, const QString& to) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((Paths::dataFolder() + QStringLiteral("/OSXCoreDataObjC.storedata")).toUtf8().constData(),
                                  &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        const QByteArray sql = QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(from, to).toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }

    // Every line with units lies in a box that has its tile.
    void expectEveryLineInATile() {
        for (const ShipmentItemPtr& line : window->scannedProducts()) {
            if (line->Scanned > 0) {
                EXPECT_NE(group(line->ShipmentId)->getBox(line->BoxNumber), nullptr)
                    << line->FNSKU.toStdString() << " box " << line->BoxNumber;
            }
        }
    }

    // The invariants every correction keeps: a product line's units are the
    // sum of its lines; a tile's count is the sum of its box's lines; one
    // stored row per pack group, FNSKU and box, holding the line's units.
    void expectInvariants() {
        for (const ShipmentRowDataPtr& row : window->shipments()) {
            for (const ShipmentItemPtr& product : row->Items) {
                qint64 sum = 0;
                for (const ShipmentItemPtr& line : window->scannedProducts()) {
                    if (line->ShipmentId == row->ShipmentID && line->FNSKU == product->FNSKU) sum += line->Scanned;
                }
                EXPECT_EQ(product->Scanned, std::min(sum, product->Quantity)) << product->SKU.toStdString();
            }
            for (const BoxItemDataPtr& tile : row->Boxes) {
                if (tile->BoxNumber() == 0) continue;
                EXPECT_EQ(tile->productCount(), window->getTotalScannedByBox(tile->BoxNumber(), row->ShipmentID))
                    << row->ShipmentName.toStdString() << " box " << tile->BoxNumber();
            }
            for (const ShipmentItemPtr& line : window->scannedProducts()) {
                if (line->ShipmentId != row->ShipmentID) continue;
                EXPECT_EQ(storedUnits(row->ShipmentID, line->FNSKU, line->BoxNumber), line->Scanned)
                    << line->FNSKU.toStdString() << " box " << line->BoxNumber;
            }
        }
    }

    RecordingSoundPlayer sounds;
    RecordingBrowser browser;
    QPointer<OVScanBoxShip> window;
};

}  // namespace packingtest
