// The label record: its two constructors, and absent fields kept apart from
// empty ones.
#include "app/BarcodeData.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(BarcodeData, TheItemConstructorSetsFourFieldsAndLeavesTheBoxFieldsAbsent) {
    const BarcodeData record = BarcodeData::InitWithData_productname_ProductCondition_warehouse(
        QStringLiteral("X004OUUOSV"), QString(), QStringLiteral(""), QStringLiteral("Box 3"));
    EXPECT_EQ(record.barcode, "X004OUUOSV");
    EXPECT_TRUE(record.name.isNull());  // an absent argument stays absent
    EXPECT_FALSE(record.condition.isNull());
    EXPECT_TRUE(record.condition.isEmpty());
    EXPECT_EQ(record.warehouse, "Box 3");
    for (const QString* box : {&record.boxno, &record.location, &record.shipmentid, &record.units})
        EXPECT_TRUE(box->isNull());
}

TEST(BarcodeData, TheBoxConstructorSetsTheBarcodeOnly) {
    BarcodeData record = BarcodeData::InitBox(QStringLiteral("AMZN,PO:FBA15ABCDEFG"));
    EXPECT_EQ(record.barcode, "AMZN,PO:FBA15ABCDEFG");
    for (const QString* field : {&record.name, &record.condition, &record.warehouse, &record.boxno,
                                 &record.location, &record.shipmentid, &record.units})
        EXPECT_TRUE(field->isNull());
    record.units = QString::asprintf("%ld", 12L);
    EXPECT_EQ(record.units, "12");
    // A record made without a constructor has every field absent.
    const BarcodeData none;
    EXPECT_TRUE(none.barcode.isNull());
}
