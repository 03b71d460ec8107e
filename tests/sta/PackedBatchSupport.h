#pragma once
// A workflow batch that has been packed, in the real store: its pack groups
// with their items, the boxes of each group and the scanned lines in them,
// and the packing window's records made from them.
#include "STATestSupport.h"

#include "app/store/Decimal.h"
#include "boxpacking/records/ShipmentItem.h"
#include "boxpacking/records/ShipmentRowData.h"

namespace statest {

class PackedBatchTest : public WorkflowTest {
protected:
    // The product details a line gets once its listing was looked up.
    void describe(const QString& batchid, const QString& sku, const QString& asin, const QString& fnsku,
                  const QString& weight, const QString& name = QString()) {
        BatchDetails* line = lineOf(batchid, sku);
        ASSERT_TRUE(line) << sku.toStdString();
        line->setAsin(asin);
        line->setFnsku(fnsku);
        line->setWeight(Decimal::fromString(weight));
        if (!name.isNull()) line->setName(name);
        save();
    }
    PackingGroups* addGroup(const QString& batchid, const QString& groupId, const QString& name, qint64 ord,
                            const QStringList& mskus) {
        auto* group = ctx()->insertNewObject<PackingGroups>();
        group->setBatchid(batchid);
        group->setPackinggroupid(groupId);
        group->setGroupname(name);
        group->setOrd(ord);
        int n = 0;
        for (const QString& msku : mskus) {
            auto* item = ctx()->insertNewObject<PackingGroupDetails>();
            item->setId(QStringLiteral("%1-I%2").arg(groupId).arg(++n));
            item->setPackinggroupid(groupId);
            item->setMsku(msku);
            item->setQuantity(1);
        }
        save();
        return group;
    }
    Boxes* addBox(const QString& groupId, qint64 box) {
        auto* row = ctx()->insertNewObject<Boxes>();
        row->setPackinggroupid(groupId);
        row->setBox(box);
        save();
        return row;
    }
    BoxContent* addScanned(const QString& batchid, const QString& groupId, qint64 box, const QString& sku, qint64 qty) {
        auto* row = ctx()->insertNewObject<BoxContent>();
        row->setRowid(QStringLiteral("%1-%2-%3-%4").arg(groupId).arg(box).arg(sku).arg(++m_scanRows));
        row->setBatchid(batchid);
        row->setShipmentid(groupId);
        row->setBox(box);
        row->setSku(sku);
        row->setQty(qty);
        save();
        return row;
    }
    QList<BoxContent*> scannedOf(const QString& groupId) {
        return ctx()->fetchObjects<BoxContent>(
            BoxContent::fetchRequest().where(Predicate::equal(QStringLiteral("shipmentid"), groupId)));
    }
    QList<Boxes*> boxesOf(const QString& groupId) {
        return ctx()->fetchObjects<Boxes>(Boxes::fetchRequest()
                                              .where(Predicate::equal(QStringLiteral("packinggroupid"), groupId))
                                              .sortedBy(QStringLiteral("box")));
    }

    // A pack group's record: product lines with planned and scanned units.
    static ShipmentRowDataPtr groupRecord(const QString& groupId, const QString& name,
                                          std::initializer_list<std::tuple<QString, qint64, qint64>> skuPlannedScanned) {
        auto group = std::make_shared<ShipmentRowData>();
        group->ShipmentID = groupId;
        group->ShipmentName = name;
        for (const auto& [sku, planned, scanned] : skuPlannedScanned) {
            auto item = std::make_shared<ShipmentItem>();
            item->ShipmentId = groupId;
            item->SKU = sku;
            item->Quantity = planned;
            item->Scanned = scanned;
            group->Items << item;
        }
        return group;
    }
    // One scanned line of the packing window: units of a SKU in one box.
    static ShipmentItemPtr scannedLine(const QString& groupId, qint64 box, const QString& sku, qint64 units) {
        auto item = std::make_shared<ShipmentItem>();
        item->ShipmentId = groupId;
        item->BoxNumber = box;
        item->SKU = sku;
        item->Scanned = units;
        return item;
    }
    // A row of the change-of-content window: a group row, or a SKU still to scan.
    static ShipmentItemPtr groupRow(const QString& groupId, const QString& name) {
        auto item = std::make_shared<ShipmentItem>();
        item->isgrouprow = true;
        item->ShipmentId = groupId;
        item->Name = name;
        item->groupname = name;
        return item;
    }
    static ShipmentItemPtr itemRow(const QString& groupId, const QString& sku, const QString& name, qint64 quantity,
                                   qint64 scanned) {
        auto item = std::make_shared<ShipmentItem>();
        item->ShipmentId = groupId;
        item->SKU = sku;
        item->Name = name;
        item->Condition = QStringLiteral("New");
        item->Quantity = quantity;
        item->Scanned = scanned;
        return item;
    }

private:
    int m_scanRows = 0;
};

}  // namespace statest
