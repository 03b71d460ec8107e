// The text of a two-dimensional box-content label and the record a label
// layout is handed: what a receiving scanner reads from each box.
#include "LabelTestSupport.h"

#include "shipping/ShipmentBoxContentLabels.h"

#include <gtest/gtest.h>

using namespace labeltest;

namespace {

// One table drives two functions that accept different forms. isDateValid takes MM/dd/yy alone,
// while expiryPart also reads yyyy-MM-dd, so "2025-12-31" is not accepted and is still written as
// 251231.
TEST(BoxContentText, ExpiryForms) {
    struct Case {
        const char* expiration;  // null: the item has none
        bool accepted;           // MM/dd/yy of exactly 8 characters
        const char* written;     // what the label writes after EXP:
    };
    const Case cases[] = {
        {"12/31/25", true, "251231"},
        {"01/05/30", true, "300105"},
        {"02/29/28", true, "280229"},   // a leap day
        {"02/30/25", false, ""},        // no such day
        {"13/01/25", false, ""},
        {"1/5/25", false, ""},          // no leading zeros
        {"12-31-25", false, ""},
        {"12/31/2025", false, ""},
        {" 12/31/25", false, ""},
        {"2025-12-31", false, "251231"},  // the form the marketplace lists
        {"2030-01-05", false, "300105"},
        {"2025-02-30", false, ""},
        {"2025-12-31T00:00:00Z", false, ""},
        {"", false, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiration ? c.expiration : "(none)");
        // A null in the table becomes an absent value and "" stays a present, empty one, so
        // expiryPart meets both. isDateValid takes a plain string and gets an empty one for
        // either.
        const std::optional<QString> expiration =
            c.expiration ? std::optional<QString>(QString::fromUtf8(c.expiration)) : std::nullopt;
        EXPECT_EQ(ShipmentBoxContentLabels::isDateValid(expiration.value_or(QString())), c.accepted);
        // QString compares null and empty as equal, so a row with "" passes whichever of the two
        // comes back.
        EXPECT_EQ(ShipmentBoxContentLabels::expiryPart(expiration), QString::fromUtf8(c.written));
    }
}

// The expected text is AMZN and PO with the confirmation id, then FNSKU and QTY for each item,
// with EXP added only where the expiry can be read. Commas join the parts, and an empty FNSKU
// keeps its place as "FNSKU:".
TEST(BoxContentText, TextOfABox) {
    struct Case {
        const char* what;
        const char* confirmationId;
        QList<ItemSpec> items;
        const char* text;
    };
    const Case cases[] = {
        {"the worked example: both expiry forms give EXP", "FBA15ABC",
         {{"x001", 3, "12/31/25"}, {"X002", 1, "2025-12-31"}},
         "AMZN,PO:FBA15ABC,FNSKU:X001,QTY:3,EXP:251231,FNSKU:X002,QTY:1,EXP:251231"},
        {"a box without items", "FBA15ABC", {}, "AMZN,PO:FBA15ABC"},
        {"blanks anywhere are removed, everything upper case", "fba 15abc",
         {{" x00 1 ", 2, nullptr}}, "AMZN,PO:FBA15ABC,FNSKU:X001,QTY:2"},
        {"unreadable and missing expiries give no EXP", "FBA15ABC",
         {{"X001", 1, "1/5/25"}, {"X002", 2, "02/30/25"}, {"X003", 3, ""}, {"X004", 4, nullptr}},
         "AMZN,PO:FBA15ABC,FNSKU:X001,QTY:1,FNSKU:X002,QTY:2,FNSKU:X003,QTY:3,FNSKU:X004,QTY:4"},
        {"each item keeps its own EXP, in the items' order", "FBA15ABC",
         {{"X002", 10, nullptr}, {"X001", 5, "06/01/27"}, {"X003", 1, "2027-06-02"}},
         "AMZN,PO:FBA15ABC,FNSKU:X002,QTY:10,FNSKU:X001,QTY:5,EXP:270601,FNSKU:X003,QTY:1,EXP:270602"},
        {"an item without an FNSKU still counts", "FBA15ABC", {{"", 7, nullptr}}, "AMZN,PO:FBA15ABC,FNSKU:,QTY:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither the shipment id nor the box name given here turns up in an expected text; the
        // text depends on the confirmation id and the items.
        const Box box = boxOf(QStringLiteral("sh-1"), QStringLiteral("Box 1"), c.items);
        EXPECT_EQ(ShipmentBoxContentLabels::build2DBarcodeString_box(QString::fromUtf8(c.confirmationId), box),
                  QString::fromUtf8(c.text));
    }
}

TEST(BoxContentText, TheLabelRecordCarriesTheUnitsTheBoxsItemsHold) {
    // The box's quantity counts identical cartons (here 1); its items hold 240 units.
    const Box box = boxOf(QStringLiteral("sh-1"), QStringLiteral("FBA15ABCU000002"),
                          {{"X001", 3, nullptr}, {"X002", 237, nullptr}}, 1);
    const BarcodeData record =
        ShipmentBoxContentLabels::labelRecord(confirmedShipment("sh-1", "FBA15ABC", "PHX7"), box);
    EXPECT_EQ(record.barcode, "AMZN,PO:FBA15ABC,FNSKU:X001,QTY:3,FNSKU:X002,QTY:237");
    EXPECT_EQ(record.boxno, "FBA15ABCU000002");
    EXPECT_EQ(record.location, "PHX7");
    // The record's shipmentid is the confirmation id that also follows PO: in the barcode, not the
    // internal id "sh-1".
    EXPECT_EQ(record.shipmentid, "FBA15ABC");
    // 3 + 237 = 240, written as text. Taking the box's own quantity would give "1".
    EXPECT_EQ(record.units, "240");
    // The item-label fields stay absent.
    EXPECT_TRUE(record.name.isNull());
    // isNull is stricter than isEmpty: a field set to an empty string would fail here.
    EXPECT_TRUE(record.condition.isNull());
}

// The shipment id is matched exactly, case included, so the box of "SH-1" is left out when "sh-1"
// is asked for.
TEST(BoxContentText, OnlyTheShipmentsBoxesInListOrder) {
    const QList<Box> listed{boxOf("sh-1", "A", {}), boxOf("sh-2", "B", {}), boxOf("sh-1", "C", {}),
                            boxOf("SH-1", "D", {})};
    QStringList names;
    for (const Box& b : ShipmentBoxContentLabels::boxesOf(listed, QStringLiteral("sh-1"))) names << *b.templateName;
    // Comparing whole lists checks the order and the count as well as the names.
    EXPECT_EQ(names, (QStringList{"A", "C"}));
}

}  // namespace
