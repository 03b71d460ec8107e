// The fields of the tall labels, turned a quarter turn and placed by their
// frames, cover exactly the strips the labels are known by ("covers across x
// along", y upwards from the label's bottom-left corner); and the one
// conversion to page coordinates puts those strips where the page shows them.
#include "printing/LabelLayouts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct Strip {
    const char* layout;
    const char* outlet;
    qreal acrossFrom, acrossTo, alongFrom, alongTo;
};

// From the layouts' tables.
const Strip kStrips[] = {
    {"Dymo_113by350", "txtImage", 35, 73, 2, 250},
    {"Dymo_113by350", "txtFNSKU", 25, 42, 5, 245},
    {"Dymo_113by350", "txtProductName", 18, 35, -5, 235},
    {"Dymo_113by350", "txtCondition", 8, 25, -5, 235},
    {"Dymo_113by350", "txtWarehouse", 8, 25, 20, 100},
    {"Dymo_100by212", "txtImage", 35, 65, 2, 152},
    {"Dymo_100by212", "txtFNSKU", 24, 41, 7, 142},
    {"Dymo_100by212", "txtProductName", 18, 35, 7, 142},
    {"Dymo_100by212", "txtCondition", 8, 25, 28, 142},
    {"Dymo_100by212", "txtWarehouse", 8, 25, 10, 80},
    {"Brother_114by350", "txtImage", 35, 75, 20, 240},
    {"Brother_114by350", "txtFNSKU", 27, 43, 20, 240},
    {"Brother_114by350", "txtProductName", 20, 36, 20, 240},
    {"Brother_114by350", "txtCondition", 10, 26, 20, 240},
    {"Brother_114by350", "txtWarehouse", 10, 26, 40, 120},
    {"ProductId_113by350", "txtImage", 35, 73, 2, 250},
    {"ProductId_113by350", "txtFNSKU", 25, 42, 5, 245},
    {"ProductId_113by350", "txtProductName", 18, 35, -5, 235},
    {"ProductId_113by350", "txtCondition", 8, 25, -5, 235},
    {"ProductId_114by350", "txtImage", 35, 75, 20, 240},
    {"ProductId_114by350", "txtFNSKU", 27, 43, 20, 240},
    {"ProductId_114by350", "txtProductName", 20, 36, 20, 240},
    {"ProductId_114by350", "txtCondition", 10, 26, 20, 240},
    {"ProductId_100by212", "txtImage", 35, 65, 2, 152},
    {"ProductId_100by212", "txtFNSKU", 24, 41, 7, 142},
    {"ProductId_100by212", "txtProductName", 18, 35, 7, 142},
    {"ProductId_100by212", "txtCondition", 8, 25, 28, 142},
    {"ProductId_100by212", "txtWarehouse", 8, 25, 10, 80},
    {"BoxId_113by350", "lblBoxId", 5, 45, 0, 250},
    {"BoxId_113by350", "lblHeader", 35, 70, 0, 250},
    {"BoxId_100by212", "lblBoxId", 5, 45, 0, 150},
    {"BoxId_100by212", "lblHeader", 30, 60, 0, 150},
    {"BoxId_114by350", "lblBoxId", 5, 45, 0, 250},
    {"BoxId_114by350", "lblHeader", 35, 70, 0, 250},
    {"BoxLabel_400by600", "lblBox", 247, 277, 260, 410},
    {"BoxLabel_400by600", "lblLocation", 252, 282, 10, 410},
    {"BoxLabel_400by600", "lblShipmentID", 8, 38, 10, 410},
    {"BoxLabel_400by600", "lblUnit", 247, 277, 20, 120},
    {"BoxLabel_400by600", "imgBarcode", -5, 265, 20, 420},
};

}  // namespace

TEST(LabelGeometry, TurnedFieldsCoverTheStripsOfTheirLabels) {
    for (const Strip& s : kStrips) {
        SCOPED_TRACE(std::string(s.layout) + " " + s.outlet);
        const LabelLayout* layout = LabelLayouts::named(QLatin1String(s.layout));
        ASSERT_NE(layout, nullptr);
        const LabelField* field = layout->field(QLatin1String(s.outlet));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->turned);
        const QRectF covered = field->covered();
        EXPECT_DOUBLE_EQ(covered.left(), s.acrossFrom);
        EXPECT_DOUBLE_EQ(covered.right(), s.acrossTo);
        EXPECT_DOUBLE_EQ(covered.top(), s.alongFrom);  // y upwards: top() is the lower edge
        EXPECT_DOUBLE_EQ(covered.bottom(), s.alongTo);

        // On the page (y down) the strip runs from the label's height minus
        // its upper end down to the height minus its lower end.
        const qreal height = layout->size.height();
        const QRectF page = field->pageRect(height);
        EXPECT_DOUBLE_EQ(page.left(), s.acrossFrom);
        EXPECT_DOUBLE_EQ(page.top(), height - s.alongTo);
        EXPECT_DOUBLE_EQ(page.bottom(), height - s.alongFrom);
        // The field's own drawing area maps onto that strip: its text starts
        // at the upper end, the tops of its letters face the right-hand edge.
        const QTransform toPage = field->toPage(height);
        const QSizeF area = field->contentSize();
        EXPECT_EQ(toPage.map(QPointF(0, 0)), QPointF(s.acrossTo, height - s.alongTo));
        EXPECT_EQ(toPage.map(QPointF(area.width(), 0)), QPointF(s.acrossTo, height - s.alongFrom));
        EXPECT_EQ(toPage.map(QPointF(0, area.height())), QPointF(s.acrossFrom, height - s.alongTo));
    }
}

TEST(LabelGeometry, TheOtherLayoutsKeepTheirFieldsUnturnedAndOnTheLabel) {
    const QStringList turnedLayouts{"Dymo_113by350", "Dymo_100by212", "Brother_114by350", "ProductId_113by350",
                                    "ProductId_114by350", "ProductId_100by212", "BoxId_113by350", "BoxId_100by212",
                                    "BoxId_114by350", "BoxLabel_400by600"};
    for (const QString& name : LabelLayouts::names()) {
        SCOPED_TRACE(name.toStdString());
        const LabelLayout* layout = LabelLayouts::named(name);
        for (const LabelField& field : layout->fields) {
            EXPECT_EQ(field.turned, turnedLayouts.contains(name)) << field.outlet.toStdString();
            if (field.turned) continue;
            EXPECT_TRUE(QRectF(QPointF(0, 0), layout->size).contains(field.covered())) << field.outlet.toStdString();
            EXPECT_EQ(field.pageRect(layout->size.height()),
                      QRectF(field.frame.x(), layout->size.height() - field.frame.y() - field.frame.height(),
                             field.frame.width(), field.frame.height()));
        }
    }
}

TEST(LabelGeometry, EveryLayoutHasItsSizeAndOutlets) {
    struct Case {
        const char* layout;
        QSizeF size;
        QStringList outlets;
    };
    const QStringList fnsku{"txtImage", "txtFNSKU", "txtProductName", "txtCondition", "txtWarehouse"};
    const QStringList wideProductId{"txtImage", "txtFNSKU", "txtProductName"};
    const Case cases[] = {
        {"Dymo_113by350", {80.64, 252}, fnsku},
        {"Dymo_100by212", {72, 152.64}, fnsku},
        {"Dymo_225by125", {162, 90}, fnsku},
        {"Rollo_225by125", {162, 90}, fnsku},
        {"Rollo_262by100", {188.64, 72}, fnsku},
        {"Rollo_2by1", {144, 72}, fnsku},
        {"Brother_114by350", {82.08, 254.88}, fnsku},
        {"Brother_240by110", {172.8, 79.2}, fnsku},
        {"Zebra_225by125", {162, 90}, {"imgBarcode", "TXTFNSKU", "txtProductName", "txtCondition", "txtWarehouse"}},
        {"Zebra_262by100", {188.64, 72}, fnsku},
        {"ProductId_113by350", {80.64, 252}, {"txtImage", "txtFNSKU", "txtProductName", "txtCondition"}},
        {"ProductId_114by350", {82.08, 254.88}, {"txtImage", "txtFNSKU", "txtProductName", "txtCondition"}},
        {"ProductId_100by212", {72, 152.64}, fnsku},
        {"ProductId_225by125", {162, 90}, wideProductId},
        {"ProductId_2by1", {144, 72}, wideProductId},
        {"ProductId_262by100", {188.64, 72}, wideProductId},
        {"BoxID_225by125", {162, 90}, {"lblBoxId"}},
        {"BoxId_262by100", {188.64, 72}, {"lblBoxId"}},
        {"BoxId_2by1", {144, 72}, {"lblBoxId"}},
        {"BoxId_114by350", {82.08, 254.88}, {"lblBoxId", "lblHeader"}},
        {"BoxId_113by350", {80.64, 252}, {"lblBoxId", "lblHeader"}},
        {"BoxId_100by212", {72, 152.64}, {"lblBoxId", "lblHeader"}},
        {"BoxLabel_850by850", {612, 396}, {"imgBarcode", "lblBox", "lblLocation", "lblUnit", "lblShipmentID"}},
        {"BoxLabel_400by600", {288, 432}, {"imgBarcode", "lblBox", "lblLocation", "lblUnit", "lblShipmentID"}},
        {"M30UpLabel", {189, 72}, {"txtImage", "txtFNSKU", "txtProductName", "txtCondition"}},
    };
    EXPECT_EQ(LabelLayouts::names().size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const LabelLayout* layout = LabelLayouts::named(QLatin1String(c.layout));
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->size, c.size);
        QStringList outlets;
        for (const LabelField& field : layout->fields) outlets << field.outlet;
        outlets.sort();
        QStringList expected = c.outlets;
        expected.sort();
        EXPECT_EQ(outlets, expected);
    }
    EXPECT_EQ(LabelLayouts::named(QStringLiteral("BoxId_225by125")), nullptr);  // the capital D is part of the name
}
