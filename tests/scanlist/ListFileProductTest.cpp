// The list-file product record and its copy into a scan-list row.
#include "MainScreenTestSupport.h"
#include "scanlist/OrvantaProduct.h"

TEST(OrvantaProduct, ARecordWithTwoFieldsGivesARowWithEverythingElseAbsent) {
    OrvantaProduct product;
    product.mSKU = "SKU-1";
    product.productID = "0446675539";
    EXPECT_FALSE(product.isAllowEdit());

    // The row is a plain local object, so the conversion needs only a pointer to a row, not one
    // inserted into the store.
    ScanListObject row;
    product.convertToEntity(&row);
    EXPECT_EQ(row.mSKU(), "SKU-1");
    EXPECT_EQ(row.productID(), "0446675539");
    // The loop walks the entity description, so a text attribute added later is checked without a
    // change here. Numbers and flags are skipped, because they are checked by their default values
    // below.
    for (const AttributeDescription& a : ScanListObject::entityDescription().attributes()) {
        if (a.kind != AttrKind::Text || a.name == "mSKU" || a.name == "productID") continue;
        EXPECT_TRUE(row.isNull(a.name)) << a.name.toStdString();
    }
    EXPECT_FALSE(row.isdiscard());
    EXPECT_FALSE(row.isreplist());
    // The record itself answers false to the same question above, so its answer is not simply
    // carried over to the row.
    EXPECT_TRUE(row.isAllowEdit());
    EXPECT_EQ(row.weight(), 0.0f);
    EXPECT_EQ(row.rowno(), 0u);
}

TEST_F(MainScreenTest, EveryFieldOfARecordReachesTheStoredRowUnchanged) {
    OrvantaProduct p;
    p.rowno = 7;
    p.title = "Title";
    p.mSKU = "SKU";
    p.pricePerUnit = "1.25";
    p.rank = "12345";
    p.productID = "B00TEST123";
    p.productType = "1";
    p.priceTotal = "9.99";
    p.condition = "3";
    p.max = "19.99";
    p.min = "5.00";
    p.taxCode = "A_GEN_NOTAX";
    p.note = "Light wear";
    p.quantity = "2";
    p.fulFillBy = "AMAZON_NA";
    p.conditionMessage = "UsedGood";
    p.productTypeMessage = "ASIN";
    p.supplier = "Acme";
    p.datepurchased = "03/02/2026";
    p.expdate = "12/31/2027";
    p.yourid = "9780446675536";
    // 1.5 is exact in binary, so the float in the record and the double in the expected map print
    // the same text.
    p.weight = 1.5f;
    p.ticket_number = "AAA001";
    p.fnsku = "X001";
    p.isdiscard = true;
    p.isreplist = true;
    p.listmode = "Bulk";
    p.fee = "3.51";
    p.fbafee = "3.22";
    p.mffee = "0.29";
    p.feepreview = "3.51";
    p.markup = "0.50";
    p.profit = "5.23";
    p.listprice = "24.95";
    p.countryoforigin = "US";
    p.publisher = "Warner";

    // A row that already holds values: an empty text stays a value, an
    // absent one is absent.
    auto* row = context()->insertNewObject<ScanListObject>();
    // Row number and publisher get values first, so the conversion has to replace them: 1 becomes
    // 7, and "old" becomes the empty text.
    row->setRowno(1);
    row->setPublisher("old");
    // Assigning "" makes a QString that is empty but not null. That difference separates a present
    // empty text from an absent one.
    p.publisher = "";
    p.convertToEntity(row);
    saveStore();

    // The size of this map is compared with the number of attributes, so a new attribute of the
    // row needs an entry here as well as a value in the record above.
    const QVariantMap expected = {
        {"rowno", 7},
        {"title", "Title"},
        {"mSKU", "SKU"},
        {"pricePerUnit", "1.25"},
        {"rank", "12345"},
        {"productID", "B00TEST123"},
        {"productType", "1"},
        {"priceTotal", "9.99"},
        {"condition", "3"},
        {"max", "19.99"},
        {"min", "5.00"},
        {"taxCode", "A_GEN_NOTAX"},
        {"note", "Light wear"},
        {"quantity", "2"},
        {"fulFillBy", "AMAZON_NA"},
        {"conditionMessage", "UsedGood"},
        {"productTypeMessage", "ASIN"},
        {"supplier", "Acme"},
        {"datepurchased", "03/02/2026"},
        {"expdate", "12/31/2027"},
        {"yourid", "9780446675536"},
        {"weight", 1.5},
        {"ticket_number", "AAA001"},
        {"fnsku", "X001"},
        {"isdiscard", true},
        {"isreplist", true},
        {"listmode", "Bulk"},
        {"fee", "3.51"},
        {"fbafee", "3.22"},
        {"mffee", "0.29"},
        {"feepreview", "3.51"},
        {"markup", "0.50"},
        {"profit", "5.23"},
        {"listprice", "24.95"},
        {"countryoforigin", "US"},
        {"publisher", ""},
    };
    // Every attribute of the row is a field of the record.
    EXPECT_EQ(ScanListObject::entityDescription().attributes().size(), size_t(expected.size()));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariant value = row->value(it.key());
        // An invalid variant also converts to an empty string. Without this check an absent
        // publisher would pass for the empty one.
        ASSERT_TRUE(value.isValid());
        // Both sides are compared as text, because the numeric types may differ between the row
        // and the map, as with float and double.
        EXPECT_EQ(value.toString(), it.value().toString());
    }
    EXPECT_FALSE(row->isAllowEdit());

    // Absent texts overwrite what the row held.
    OrvantaProduct empty;
    // Title held a real text and publisher an empty one. Both must turn null, so the conversion
    // writes absent fields too and does not skip them.
    empty.convertToEntity(row);
    EXPECT_TRUE(row->isNull("title"));
    EXPECT_TRUE(row->isNull("publisher"));
}
