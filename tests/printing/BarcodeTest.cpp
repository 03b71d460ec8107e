// Code 128 and PDF417 symbols from the encoder, scanned back.
#include "platform/Barcode.h"
#include "support/QtPrinters.h"
#include "support/print/PrintedDocument.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The matrix on white paper, a margin around it, as a scanner would see it.
QImage onPaper(const QImage& matrix) {
    QImage paper(matrix.width() + 80, matrix.height() + 80, QImage::Format_Grayscale8);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(40, 40, matrix.convertToFormat(QImage::Format_Grayscale8));
    painter.end();
    return paper;
}

}  // namespace

TEST(Barcode, ASymbolHasTheMatrixSizeAskedForAndScansToItsText) {
    struct Case {
        Barcode::Symbology symbology;
        const char* text;
        QSize size;
    };
    const Case cases[] = {
        {Barcode::Symbology::Code128, "X004OUUOSV", {1400, 280}},
        {Barcode::Symbology::Code128, "0974320625", {500, 80}},
        {Barcode::Symbology::Code128, "9780974320625", {2000, 77}},
        {Barcode::Symbology::PDF417,
         "AMZN,PO:FBA15ABCDEFG\nFNSKU:X004OUUOSV,QTY:12\nFNSKU:X00SBXT001,QTY:3",
         {1500, 1500}},
        {Barcode::Symbology::PDF417, "Gr\u00FC\u00DFe, 12 units", {2000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Barcode::Result result = Barcode::encode(c.symbology, QString::fromUtf8(c.text), c.size);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(result.matrix.size(), c.size);
        EXPECT_EQ(result.matrix.format(), QImage::Format_Mono);
        EXPECT_EQ(decodeSymbols(onPaper(result.matrix)), QStringList{QString::fromUtf8(c.text)});
    }
}

TEST(Barcode, TextsTheEncoderRefusesGiveItsErrorAndNoMatrix) {
    struct Case {
        Barcode::Symbology symbology;
        QString text;
    };
    const Case cases[] = {
        {Barcode::Symbology::Code128, QString()},
        {Barcode::Symbology::Code128, QStringLiteral("")},
        {Barcode::Symbology::Code128, QStringLiteral("\u0416\u0416")},  // not ISO 8859-1
        {Barcode::Symbology::PDF417, QString(3000, QLatin1Char('x')) + QStringLiteral("\u20AC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        const Barcode::Result result = Barcode::encode(c.symbology, c.text, {1200, 200});
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.matrix.isNull());
        EXPECT_FALSE(result.noBitmap);
        EXPECT_TRUE(result.error.startsWith(QLatin1String("Error "))) << result.error.toStdString();
    }
}

TEST(Barcode, AMatrixTooSmallForTheSymbolGrowsToHoldIt) {
    const Barcode::Result result = Barcode::encode(Barcode::Symbology::Code128, QStringLiteral("X004OUUOSV"), {20, 10});
    ASSERT_TRUE(result.ok());
    EXPECT_GT(result.matrix.width(), 100);
    EXPECT_EQ(result.matrix.height(), 10);
}

TEST(Barcode, PaintingAMatrixDrawsItsDarkModulesStretchedOverTheTarget) {
    const Barcode::Result result =
        Barcode::encode(Barcode::Symbology::Code128, QStringLiteral("X004OUUOSV"), {500, 80});
    ASSERT_TRUE(result.ok());
    QImage canvas(1200, 300, QImage::Format_Grayscale8);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setBrush(Qt::red);
    Barcode::paint(painter, result.matrix, QRectF(100, 50, 1000, 200));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::red));
    painter.end();
    // Nothing outside the target; the symbol scans.
    for (int y : {10, 45, 255, 290}) {
        for (int x = 0; x < canvas.width(); x += 7) ASSERT_EQ(qGray(canvas.pixel(x, y)), 255) << x << "," << y;
    }
    EXPECT_EQ(decodeSymbols(canvas), QStringList{"X004OUUOSV"});
}
