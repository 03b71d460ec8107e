// The label catalogues: which name picks which layout, page, orientation and
// paper; the size lists of the settings; and what printing with a name that
// picks nothing shows.
#include "PrintTestSupport.h"

#include "platform/Log.h"
#include "printing/PrinBoxIdUtils.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintProductIdUtils.h"

#include <QComboBox>

using namespace printtest;

namespace {

struct Pick {
    const char* name;
    const char* layout;
    QSizeF page;
    int orientation;
    bool paperFlag;
};

void checkPicks(const LabelCatalogue& catalogue, std::initializer_list<Pick> picks) {
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.name);
        const LabelSize* row = catalogue.match(QString::fromUtf8(p.name));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->layout, QLatin1String(p.layout));
        EXPECT_EQ(row->page, p.page);
        EXPECT_EQ(row->orientation, p.orientation);
        EXPECT_EQ(row->paperFlag, p.paperFlag);
    }
}

}  // namespace

TEST(LabelCatalogues, EachNamePicksItsLayoutPageOrientationAndPaper) {
    checkPicks(PrintFNSKUUtils::catalogue(),
               {{"1 1/7 x 3 \u00BD", "Brother_114by350", {82.08, 254.88}, 0, true},
                {"Brother (1 1/7 x 3 \u00BD)", "Brother_114by350", {82.08, 254.88}, 0, true},
                {"Brother (2.4 x 1.1)", "Brother_240by110", {172.8, 79.2}, 1, true},
                {"Dymo (2 \u00BC x 1 \u00BC)", "Dymo_225by125", {162, 90}, 1, true},
                {"2 \u00BC x 1 \u00BC", "Dymo_225by125", {162, 90}, 1, true},
                {"1 \u215B x 3 \u00BD", "Dymo_113by350", {80.64, 252}, 0, true},
                {"Dymo (1 \u215B x 3 \u00BD)", "Dymo_113by350", {80.64, 252}, 0, true},
                {"1 x 2 \u215B", "Dymo_100by212", {72, 152.64}, 0, true},
                {"Dymo (1 x 2 \u215B)", "Dymo_100by212", {72, 152.64}, 0, true},
                {"Rollo (2 \u00BC x 1 \u00BC)", "Rollo_225by125", {162, 90}, 1, false},
                {"2 \u215D x 1", "Rollo_262by100", {188.64, 72}, 1, true},
                {"Rollo (2 \u215D x 1)", "Rollo_262by100", {188.64, 72}, 1, true},
                {"2 x 1", "Rollo_2by1", {144, 72}, 1, true},
                {"Rollo (2 x 1)", "Rollo_2by1", {144, 72}, 1, true},
                {"Zebra (2 \u00BC x 1 \u00BC)", "Zebra_225by125", {162, 90}, 1, false},
                {"Zebra (2 \u215D x 1)", "Zebra_262by100", {188.64, 72}, 1, true}});
    checkPicks(PrintProductIdUtils::catalogue(),
               {{"1 1/7 x 3 \u00BD", "ProductId_114by350", {82.08, 254.88}, 0, true},
                {"Brother (1 1/7 x 3 \u00BD)", "ProductId_114by350", {82.08, 254.88}, 0, true},
                {"2 \u00BC x 1 \u00BC", "ProductId_225by125", {162, 90}, 1, true},
                {"Dymo (2 \u00BC x 1 \u00BC)", "ProductId_225by125", {162, 90}, 1, true},
                {"1 \u215B x 3 \u00BD", "ProductId_113by350", {80.64, 252}, 0, true},
                {"Dymo (1 \u215B x 3 \u00BD)", "ProductId_113by350", {80.64, 252}, 0, true},
                {"1 x 2 \u215B", "ProductId_100by212", {72, 152.64}, 0, true},
                {"Dymo (1 x 2 \u215B)", "ProductId_100by212", {72, 152.64}, 0, true},
                {"2 \u215D x 1", "ProductId_262by100", {188.64, 72}, 1, true},
                {"Rollo (2 \u215D x 1)", "ProductId_262by100", {188.64, 72}, 1, true},
                {"2 x 1", "ProductId_2by1", {144, 72}, 1, true},
                {"Rollo (2 x 1)", "ProductId_2by1", {144, 72}, 1, true}});
    checkPicks(PrinBoxIdUtils::catalogue(), {{"2 \u00BC x 1 \u00BC", "BoxID_225by125", {162, 90}, 1, false},
                                             {"2 \u215D x 1", "BoxId_262by100", {188.64, 72}, 1, true},
                                             {"2 x 1", "BoxId_2by1", {144, 72}, 1, true},
                                             {"1 1/7 x 3 \u00BD", "BoxId_114by350", {82.08, 254.88}, 0, true},
                                             {"1 \u215B x 3 \u00BD", "BoxId_113by350", {80.64, 252}, 0, true},
                                             {"1 x 2 \u215B", "BoxId_100by212", {72, 152.64}, 0, true}});
    checkPicks(PrintFNSKUUtils::boxContentCatalogue(),
               {{"8.5 x 5.5\"", "BoxLabel_850by850", {612, 396}, 1, true},
                {"4 x 6\"", "BoxLabel_400by600", {288, 432}, 0, true}});
}

TEST(LabelCatalogues, NamesMatchCharacterForCharacter) {
    for (const char* name : {"2 1/4 x 1 1/4", "2 \u00BC X 1 \u00BC", "dymo (2 \u00BC x 1 \u00BC)", "2\u00BC x 1\u00BC",
                             "1 1/7 x 3 1/2", "2 5/8 x 1", "", "30 Up Labels"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PrintFNSKUUtils::catalogue().match(QString::fromUtf8(name)), nullptr);
        EXPECT_EQ(PrintProductIdUtils::catalogue().match(QString::fromUtf8(name)), nullptr);
        EXPECT_EQ(PrinBoxIdUtils::catalogue().match(QString::fromUtf8(name)), nullptr);
    }
    // Box-id sizes have no names with a printer make.
    for (const char* name : {"Dymo (2 \u00BC x 1 \u00BC)", "Rollo (2 x 1)", "Brother (1 1/7 x 3 \u00BD)"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PrinBoxIdUtils::catalogue().match(QString::fromUtf8(name)), nullptr);
    }
}

TEST(LabelCatalogues, TheSizeListsOfferTheirNamesInOrderWithNothingSelected) {
    struct Case {
        void (*load)(QComboBox*);
        QStringList names;
    };
    const QStringList itemSizes{QStringLiteral("2 \u00BC x 1 \u00BC"), QStringLiteral("2 \u215D x 1"),
                                QStringLiteral("2 x 1"),               QStringLiteral("1 1/7 x 3 \u00BD"),
                                QStringLiteral("1 \u215B x 3 \u00BD"), QStringLiteral("1 x 2 \u215B")};
    const Case cases[] = {
        {&PrintFNSKUUtils::LoadFNSKULabels, itemSizes},
        {&PrintProductIdUtils::LoadProductIdLabels, itemSizes},
        {&PrinBoxIdUtils::LoadBoxIDLabels, itemSizes},
        {&PrintFNSKUUtils::Load2DLabels, {"8.5 x 5.5\"", "4 x 6\""}},
        {&PrintFNSKUUtils::LoadTicketLabels,
         {"3 1/8\" Continuous Roll", "2 7/16\" Continuous Roll", "2 5/16\" by 4\" (30256)", "2 1/4\" x 1 1/4\"",
          "7.48\" x 2.31\"", "1 1/7\" x 3 1/2\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.first().toStdString());
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({QStringLiteral("left over")});
        combo.setEditText(QStringLiteral("typed"));
        c.load(&combo);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
        EXPECT_EQ(items, c.names);
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_EQ(combo.currentText(), QString());
        EXPECT_EQ(combo.maxVisibleItems(), c.names.size());
    }
    // The fractions are the single characters.
    EXPECT_EQ(itemSizes[0].size(), 9);
    EXPECT_EQ(itemSizes[0][2], QChar(0x00BC));
    EXPECT_EQ(itemSizes[1][2], QChar(0x215D));
    EXPECT_EQ(itemSizes[3][10], QChar(0x00BD));
    EXPECT_EQ(itemSizes[4][2], QChar(0x215B));
}

TEST_F(PrintTest, AnUnknownSizeIsRefusedAfterThePrinterIsFound) {
    ORV_REQUIRE_CUPS();
    const QList<int> before = CupsSandbox::jobIds();
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        false, QStringLiteral("2 1/4 x 1 1/4"), CupsSandbox::printer(), {item("X004OUUOSV")}, nullptr);
    PrintProductIdUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        false, QString(), CupsSandbox::printer(), {item("0974320625")}, nullptr);
    PrinBoxIdUtils::PrintBoxId_displayTemplateName_printerName_data_window(
        true, QStringLiteral("Dymo (2 \u00BC x 1 \u00BC)"), CupsSandbox::printer(), {QStringLiteral("P1 / B1")},
        nullptr);
    ASSERT_EQ(alerts.count(), 3u);
    for (const ScriptedAlerts::Shown& shown : alerts.shown()) {
        EXPECT_EQ(shown.request.message, "Invalid Label Type");
        EXPECT_EQ(shown.request.windowTitle, "Invalid");
    }
    // A printer that is not there is reported before the size is looked at.
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        false, QStringLiteral("2 1/4 x 1 1/4"), QStringLiteral("Gone"), {item("X004OUUOSV")}, nullptr);
    EXPECT_EQ(alerts.last().message, printerNotFoundText());
    EXPECT_TRUE(CupsSandbox::jobIds() == before);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Template: 2 1/4 x 1 1/4; Printer: Orvanta_PDF")));
}

TEST_F(PrintTest, AnEmptyListPrintsNothingAndSaysNothing) {
    ORV_REQUIRE_CUPS();
    const QList<int> before = CupsSandbox::jobIds();
    for (bool preview : {false, true}) {
        PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
            preview, QStringLiteral("2 x 1"), CupsSandbox::printer(), {}, nullptr);
        PrinBoxIdUtils::PrintBoxId_displayTemplateName_printerName_data_window(preview, QStringLiteral("2 x 1"),
                                                                             CupsSandbox::printer(), {}, nullptr);
    }
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_TRUE(CupsSandbox::jobIds() == before);
}
