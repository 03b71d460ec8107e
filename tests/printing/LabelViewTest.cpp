// What a label view shows for its records: the texts each layout sets, a
// barcode that never outlives its record, and the one fill of the
// box-content labels.
#include "PrintTestSupport.h"

#include "printing/LabelLayouts.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"

using namespace printtest;

namespace {

QStringList textsOf(const LabelView& view, const QStringList& outlets) {
    QStringList out;
    for (const QString& outlet : outlets) out << view.text(outlet);
    return out;
}

const QStringList kItemOutlets{"txtProductName", "txtCondition", "txtFNSKU", "txtWarehouse"};

}  // namespace

TEST_F(PrintTest, AnUnencodableRecordBetweenTwoOthersPrintsWithoutABarcode) {
    std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("Dymo_225by125"));
    const QList<BarcodeData> records{item("X004OUUOSV"), item("", "No code", "New", "Shelf 2"),
                                     item("X00SBXT001", "TV", "New")};
    const QByteArray pdf = LabelRenderer::pdf(*view, QSizeF(162, 90), int(records.size()), [&](int i) {
        view->setBarcodedata(records[i]);
        view->initme();
    });
    const PrintedDocument document = PrintedDocument::fromBytes(pdf);
    ASSERT_EQ(document.pageCount(), 3);
    EXPECT_EQ(document.pageSize(1), QSizeF(162, 90));
    EXPECT_EQ(document.symbols(0), QStringList{"X004OUUOSV"});
    EXPECT_EQ(document.symbols(1), QStringList());
    EXPECT_EQ(document.symbols(2), QStringList{"X00SBXT001"});
    // The encoder's refusal is shown once, for the record it concerns.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.startsWith(QLatin1String("Error "))) << alerts.last().message.toStdString();
}

TEST_F(PrintTest, ALabelOfAnEmptyCodeShowsItsTextsWithoutAPicture) {
    std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("Rollo_2by1"));
    view->setBarcodedata(item("X004OUUOSV"));
    view->view();
    ASSERT_FALSE(view->picture(QStringLiteral("txtImage")).isNull());
    view->setBarcodedata(item("", "Lantern", "New", "Shelf 2"));
    view->initme();
    EXPECT_TRUE(view->picture(QStringLiteral("txtImage")).isNull());
    EXPECT_EQ(textsOf(*view, kItemOutlets), (QStringList{"Lantern", "New", "", "Shelf 2"}));
    EXPECT_EQ(alerts.count(), 1u);
}

TEST_F(PrintTest, InitmeBeforeTheViewIsLoadedChangesNothingAndAsksNoEncoder) {
    std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("Dymo_113by350"));
    view->setBarcodedata(item(""));
    view->initme();
    EXPECT_FALSE(view->isViewLoaded());
    EXPECT_EQ(view->text(QStringLiteral("txtFNSKU")), QString());
    EXPECT_EQ(alerts.count(), 0u);
    // Drawing loads the view, which shows the record set last.
    view->setBarcodedata(item("X004OUUOSV", "Lantern"));
    EXPECT_EQ(decodeSymbols(LabelRenderer::image(*view, 300)), QStringList{"X004OUUOSV"});
    EXPECT_TRUE(view->isViewLoaded());
    EXPECT_EQ(view->text(QStringLiteral("txtProductName")), "Lantern");
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintTest, TwoRecordsThroughOneViewShowTheSecondOnly) {
    std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("Brother_114by350"));
    view->setBarcodedata(item("X004OUUOSV", "First", "Used - Good", "Box 4"));
    view->view();
    view->setBarcodedata(item("X00SBXT001", "Second", "New", ""));
    view->initme();
    EXPECT_EQ(textsOf(*view, kItemOutlets), (QStringList{"Second", "New", "X00SBXT001", ""}));
    EXPECT_EQ(decodeSymbols(LabelRenderer::image(*view, 300)), QStringList{"X00SBXT001"});
    // A record without the item fields shows empty texts.
    view->setBarcodedata(BarcodeData::InitBox(QStringLiteral("X0000000AB")));
    view->initme();
    EXPECT_EQ(textsOf(*view, kItemOutlets), (QStringList{"", "", "X0000000AB", ""}));
}

TEST_F(PrintTest, EachLayoutFamilySetsItsOwnTexts) {
    struct Case {
        const char* layout;
        QStringList outlets;
        QStringList texts;
    };
    const QString notForFBA = QStringLiteral("(Label not suitable for FBA)");
    const BarcodeData record = item("0974320625", "Emotional Intelligence 2.0", "UsedGood", "Box 3");
    const Case cases[] = {
        {"Zebra_225by125", {"txtProductName", "txtCondition", "TXTFNSKU", "txtWarehouse"},
         {"Emotional Intelligence 2.0", "UsedGood", "0974320625", "Box 3"}},
        {"ProductId_113by350", {"txtProductName", "txtCondition", "txtFNSKU"},
         {"Emotional Intelligence 2.0", notForFBA, "0974320625"}},
        {"ProductId_114by350", {"txtProductName", "txtCondition", "txtFNSKU"},
         {"Emotional Intelligence 2.0", notForFBA, "0974320625"}},
        {"ProductId_100by212", {"txtProductName", "txtCondition", "txtFNSKU", "txtWarehouse"},
         {"Emotional Intelligence 2.0", notForFBA, "0974320625", "Box 3"}},
        {"ProductId_225by125", {"txtProductName", "txtFNSKU"}, {"Emotional Intelligence 2.0", "0974320625"}},
        {"M30UpLabel", {"txtProductName", "txtCondition", "txtFNSKU"},
         {"Emotional Intelligence 2.0", "UsedGood", "0974320625"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        std::unique_ptr<LabelView> view = LabelView::create(QLatin1String(c.layout));
        view->setBarcodedata(record);
        view->view();
        EXPECT_EQ(textsOf(*view, c.outlets), c.texts);
    }
    std::unique_ptr<LabelView> zebra = LabelView::create(QStringLiteral("Zebra_225by125"));
    zebra->setBarcodedata(record);
    zebra->view();
    EXPECT_FALSE(zebra->picture(QStringLiteral("imgBarcode")).isNull());
    EXPECT_EQ(zebra->picture(QStringLiteral("imgBarcode")).size, QSizeF(1200, 320));
    EXPECT_EQ(zebra->picture(QStringLiteral("imgBarcode")).matrix.size(), QSize(1200, 320));
    // The tall Dymo pictures stretch their bars; the Brother one does not.
    std::unique_ptr<LabelView> tall = LabelView::create(QStringLiteral("ProductId_113by350"));
    tall->setBarcodedata(record);
    tall->view();
    EXPECT_EQ(tall->picture(QStringLiteral("txtImage")).matrix.size(), QSize(2000, 77));
    EXPECT_EQ(tall->picture(QStringLiteral("txtImage")).size, QSizeF(2000, 300));
    std::unique_ptr<LabelView> brother = LabelView::create(QStringLiteral("ProductId_114by350"));
    brother->setBarcodedata(record);
    brother->view();
    EXPECT_EQ(brother->picture(QStringLiteral("txtImage")).matrix.size(), QSize(500, 80));
    EXPECT_EQ(brother->picture(QStringLiteral("txtImage")).size, QSizeF(500, 80));
}

TEST_F(PrintTest, TheSheetCellPrintsTheSameWhateverTheWarehouseText) {
    std::unique_ptr<LabelView> withWarehouse = LabelView::create(QStringLiteral("M30UpLabel"));
    withWarehouse->setBarcodedata(item("X004OUUOSV", "Lantern", "New", "Shelf 12"));
    std::unique_ptr<LabelView> without = LabelView::create(QStringLiteral("M30UpLabel"));
    without->setBarcodedata(item("X004OUUOSV", "Lantern", "New", ""));
    EXPECT_EQ(LabelRenderer::image(*withWarehouse, 150), LabelRenderer::image(*without, 150));
}

TEST_F(PrintTest, BoxContentLabelsFillOnceWhenTheirViewLoads) {
    BarcodeData record = BarcodeData::InitBox(QStringLiteral("AMZN,PO:FBA15ABCDEFG\nFNSKU:X004OUUOSV,QTY:12"));
    record.boxno = QStringLiteral("P1 - B2");
    record.location = QStringLiteral("PHX7");
    record.units = QStringLiteral("12");
    record.shipmentid = QStringLiteral("FBA15ABCDEFG");
    const QStringList outlets{"lblBox", "lblLocation", "lblUnit", "lblShipmentID"};
    struct Case {
        const char* layout;
        const char* units;
    };
    for (const Case& c : {Case{"BoxLabel_850by850", "12"}, Case{"BoxLabel_400by600", "Units: 12"}}) {
        SCOPED_TRACE(c.layout);
        std::unique_ptr<LabelView> view = LabelView::create(QLatin1String(c.layout));
        view->setBarcodedata(record);
        view->view();
        EXPECT_EQ(textsOf(*view, outlets), (QStringList{"P1 - B2", "PHX7", QLatin1String(c.units), "FBA15ABCDEFG"}));
        // A later record changes nothing that the loaded view shows.
        view->setBarcodedata(item("X00SBXT001"));
        view->initme();
        EXPECT_EQ(view->text(QStringLiteral("lblBox")), "P1 - B2");
        EXPECT_EQ(decodeSymbols(LabelRenderer::image(*view, 200)), QStringList{record.barcode});
    }
    // An item record on a box-content label: no box texts, "Units: " alone.
    std::unique_ptr<LabelView> itemOnBox = LabelView::create(QStringLiteral("BoxLabel_400by600"));
    itemOnBox->setBarcodedata(item("X004OUUOSV"));
    itemOnBox->view();
    EXPECT_EQ(textsOf(*itemOnBox, outlets), (QStringList{"", "", "Units: ", ""}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintTest, ABoxContentTextTooLongForOneSymbolPrintsTheTextsAlone) {
    BarcodeData record = BarcodeData::InitBox(QString(3000, QLatin1Char('Q')) + QStringLiteral("\u20AC"));
    record.boxno = QStringLiteral("P1 - B1");
    std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("BoxLabel_850by850"));
    view->setBarcodedata(record);
    view->view();
    EXPECT_TRUE(view->picture(QStringLiteral("imgBarcode")).isNull());
    EXPECT_EQ(view->text(QStringLiteral("lblBox")), "P1 - B1");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains(QLatin1String("long"), Qt::CaseInsensitive))
        << alerts.last().message.toStdString();
}

TEST_F(PrintTest, BoxIdLabelsShowTheirTextOnceAndTheTallOnesAHeading) {
    for (const char* layout : {"BoxId_113by350", "BoxId_100by212", "BoxId_114by350"}) {
        SCOPED_TRACE(layout);
        std::unique_ptr<LabelView> view = LabelView::create(QLatin1String(layout));
        view->setBoxid(QStringLiteral("P1 / B1"));
        view->view();
        view->setBoxid(QStringLiteral("P1 / B2"));
        view->initme();
        EXPECT_EQ(view->text(QStringLiteral("lblBoxId")), "P1 / B2");
        EXPECT_EQ(view->text(QStringLiteral("lblHeader")), LabelLayouts::boxIdHeading());
    }
    // An empty box id leaves a wide label blank.
    std::unique_ptr<LabelView> wide = LabelView::create(QStringLiteral("BoxId_262by100"));
    wide->setBoxid(QString());
    const QImage blank = LabelRenderer::image(*wide, 72);
    EXPECT_EQ(blank.convertToFormat(QImage::Format_Grayscale8).pixelColor(50, 30), QColor(Qt::white));
    QImage white(blank.size(), blank.format());
    white.fill(Qt::white);
    EXPECT_EQ(blank, white);
}
