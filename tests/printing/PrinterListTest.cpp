// The printer lists of a machine whose printing system cannot be reached.
#include "platform/Printing.h"
#include "printing/PrintingUtils.h"

#include <QComboBox>

#include <gtest/gtest.h>

TEST(PrinterListWithoutCUPS, IsEmptyAndSelectsNothing) {
    // The tests' own home points CUPS at a socket where nothing listens.
    EXPECT_TRUE(Printing::printerNames().isEmpty());
    EXPECT_EQ(Printing::defaultPrinterName(), QString());
    QComboBox combo;
    combo.addItems({QStringLiteral("left over")});
    PrintingUtils::LoadPrinters_printer(&combo, QStringLiteral("Orvanta_PDF"));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(PrinterPaper, TheLabelsPaperIsSentUprightWithItsOrientation) {
    using O = Printing::Orientation;
    const auto options = [](QSizeF size, O orientation) {
        return Printing::paperOptions(Printing::Paper{size, orientation});
    };
    EXPECT_EQ(options({162, 90}, O::Landscape),
              (QList<QPair<QByteArray, QByteArray>>{{"media", "Custom.90x162"}, {"orientation-requested", "4"}}));
    EXPECT_EQ(options({80.64, 252}, O::Portrait),
              (QList<QPair<QByteArray, QByteArray>>{{"media", "Custom.80.64x252"}, {"orientation-requested", "3"}}));
    EXPECT_EQ(options({188.64, 72}, O::Landscape).first().second, "Custom.72x188.64");
    EXPECT_TRUE(Printing::paperOptions(std::nullopt).isEmpty());
}
