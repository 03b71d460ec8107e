// Every layout drawn over a table of records at 300 dpi: each symbol scans to
// exactly its record's text, and each field's ink stays inside its frame and
// on the label.
#include "printing/LabelLayouts.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"
#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"
#include "support/print/PrintedDocument.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qreal kDpi = 300;

struct Record {
    BarcodeData data;
    QString boxid;
};

BarcodeData itemRecord(const char* barcode, const char* name, const char* condition, const char* warehouse) {
    return BarcodeData::InitWithData_productname_ProductCondition_warehouse(
        QString::fromUtf8(barcode), QString::fromUtf8(name), QString::fromUtf8(condition),
        QString::fromUtf8(warehouse));
}

QList<Record> itemRecords() {
    return {{itemRecord("X004OUUOSV", "Emotional Intelligence 2.0", "Used - Very Good", ""), {}},
            {itemRecord("0974320625",
                        "The Seven Habits of Highly Effective People: Powerful Lessons in Personal Change, "
                        "Anniversary Edition with a very long subtitle",
                        "UsedGood", "Box 12"),
             {}},
            {itemRecord("B0SBX00003", "Lantern", "New", "P2 Box 4"), {}}};
}

QList<Record> boxContentRecords() {
    BarcodeData one = BarcodeData::InitBox(QStringLiteral(
        "AMZN,PO:FBA15ABCDEFG\nFNSKU:X004OUUOSV,QTY:12,EXP:261231\nFNSKU:X00SBXT001,QTY:3\nFNSKU:X0000000AB,QTY:1"));
    one.boxno = QStringLiteral("P1 - B2");
    one.location = QStringLiteral("PHX7");
    one.units = QStringLiteral("16");
    one.shipmentid = QStringLiteral("FBA15ABCDEFG");
    BarcodeData two = BarcodeData::InitBox(QStringLiteral("AMZN,PO:FBA15XYZ,FNSKU:X004OUUOSV,QTY:1"));
    two.boxno = QStringLiteral("Box 1 of 1");
    two.location = QStringLiteral("ONT8 - Moreno Valley, CA");
    two.units = QStringLiteral("1");
    two.shipmentid = QStringLiteral("FBA15XYZ");
    return {{one, {}}, {two, {}}};
}

QList<Record> boxIdRecords() { return {{{}, QStringLiteral("P1 / B1")}, {{}, QStringLiteral("P12 - B104")}}; }

std::unique_ptr<LabelView> loadedView(const QString& layout, const Record& record) {
    std::unique_ptr<LabelView> view = LabelView::create(layout);
    view->setBarcodedata(record.data);
    view->setBoxid(record.boxid);
    view->view();
    return view;
}

// The dark pixels' bounding box, in points, y upwards from the label's
// bottom-left corner; empty when nothing is drawn.
QRectF inkOf(const QImage& image, qreal labelHeight) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) >= 200) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return QRectF();
    const qreal pt = 72.0 / kDpi;
    return QRectF(QPointF(left * pt, labelHeight - (bottom + 1) * pt),
                  QPointF((right + 1) * pt, labelHeight - top * pt));
}

// Draws each field of the record's label alone and checks where its ink falls.
void checkFieldsStayInTheirFrames(const QString& layoutName, const Record& record) {
    const LabelLayout& layout = *LabelLayouts::named(layoutName);
    const QRectF label(QPointF(0, 0), layout.size);
    const qreal tolerance = 72.0 / kDpi;  // a pixel of anti-aliasing
    for (const LabelField& field : layout.fields) {
        SCOPED_TRACE(field.outlet.toStdString());
        std::unique_ptr<LabelView> view = loadedView(layoutName, record);
        for (const LabelField& other : layout.fields) {
            if (other.outlet == field.outlet) continue;
            view->setText(other.outlet, QString());
            view->setPicture(other.outlet, {});
        }
        const QRectF ink = inkOf(LabelRenderer::image(*view, kDpi), layout.size.height());
        if (ink.isNull()) continue;  // an empty field
        const QRectF allowed =
            field.covered().intersected(label).adjusted(-tolerance, -tolerance, tolerance, tolerance);
        EXPECT_TRUE(allowed.contains(ink)) << "ink " << ink.left() << ".." << ink.right() << " x " << ink.top()
                                           << ".." << ink.bottom() << " outside " << allowed.left() << ".."
                                           << allowed.right() << " x " << allowed.top() << ".." << allowed.bottom();
    }
}

void checkLayouts(const QStringList& layouts, const QList<Record>& records,
                  const std::function<QStringList(const Record&)>& symbols) {
    ScriptedAlerts alerts;
    for (const QString& layout : layouts) {
        for (const Record& record : records) {
            SCOPED_TRACE((layout + QLatin1Char(' ') + record.data.barcode + record.boxid).toStdString());
            std::unique_ptr<LabelView> view = loadedView(layout, record);
            EXPECT_EQ(decodeSymbols(LabelRenderer::image(*view, kDpi)), symbols(record));
            checkFieldsStayInTheirFrames(layout, record);
        }
    }
    EXPECT_EQ(alerts.count(), 0u);
}

QStringList itsBarcode(const Record& record) { return {record.data.barcode}; }

}  // namespace

TEST(LabelRender, FNSKULabelsScanAndKeepTheirFieldsInTheirFrames) {
    checkLayouts({"Dymo_113by350", "Dymo_100by212", "Dymo_225by125", "Rollo_225by125", "Rollo_262by100", "Rollo_2by1",
                  "Brother_114by350", "Brother_240by110", "Zebra_225by125", "Zebra_262by100"},
                 itemRecords(), itsBarcode);
}

TEST(LabelRender, ProductIdLabelsScanAndKeepTheirFieldsInTheirFrames) {
    checkLayouts({"ProductId_113by350", "ProductId_114by350", "ProductId_100by212", "ProductId_225by125",
                  "ProductId_2by1", "ProductId_262by100"},
                 itemRecords(), itsBarcode);
}

TEST(LabelRender, TheSheetCellScansAndKeepsItsFieldsInTheirFrames) {
    checkLayouts({"M30UpLabel"}, itemRecords(), itsBarcode);
}

TEST(LabelRender, BoxContentLabelsScanToTheirWholeTextAndKeepTheirFieldsInTheirFrames) {
    checkLayouts({"BoxLabel_850by850", "BoxLabel_400by600"}, boxContentRecords(), itsBarcode);
}

TEST(LabelRender, BoxIdLabelsCarryNoSymbolAndKeepTheirTextsInTheirFrames) {
    checkLayouts({"BoxID_225by125", "BoxId_262by100", "BoxId_2by1", "BoxId_114by350", "BoxId_113by350",
                  "BoxId_100by212"},
                 boxIdRecords(), [](const Record&) { return QStringList(); });
}

TEST(LabelRender, TheBarsOfTheTallDymoLabelLieAcross35To73AndAlong2To250) {
    const std::unique_ptr<LabelView> view = loadedView(QStringLiteral("Dymo_113by350"), itemRecords().first());
    for (const char* outlet : {"txtFNSKU", "txtProductName", "txtCondition", "txtWarehouse"})
        view->setText(QLatin1String(outlet), QString());
    const QRectF ink = inkOf(LabelRenderer::image(*view, kDpi), 252);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 35 - 0.25);
    EXPECT_LE(ink.right(), 73 + 0.25);
    EXPECT_GE(ink.top(), 2 - 0.25);
    EXPECT_LE(ink.bottom(), 250 + 0.25);
    // The picture fills its strip: the bars run the strip's length.
    EXPECT_GT(ink.height(), 200);
}

TEST(LabelRender, ALongBoxNameIsDrawnWholeInASmallerFontInsideItsFrame) {
    ScriptedAlerts alerts;
    const QString name = QStringLiteral("FBA15ABCU000002 Pallet 3 of 12 Mixed Hardcover Books");
    BarcodeData record = boxContentRecords().first().data;
    record.boxno = name;
    for (const char* layoutName : {"BoxLabel_850by850", "BoxLabel_400by600"}) {
        SCOPED_TRACE(layoutName);
        const LabelLayout& layout = *LabelLayouts::named(QLatin1String(layoutName));
        std::unique_ptr<LabelView> view = LabelView::create(QLatin1String(layoutName));
        view->setBarcodedata(record);
        const PrintedDocument printed =
            PrintedDocument::fromBytes(LabelRenderer::pdf(*view, layout.size, 1, [](qint64) {}));
        ASSERT_EQ(printed.pageCount(), 1);
        EXPECT_TRUE(printed.text(0).simplified().contains(name)) << printed.text(0).toStdString();
        EXPECT_FALSE(printed.text(0).contains(QChar(0x2026)));
        // Every word of the name lies inside the name's field.
        const QRectF frame = layout.field(QStringLiteral("lblBox"))->pageRect(layout.size.height()).adjusted(-1, -1, 1, 1);
        const QStringList nameWords = name.split(QLatin1Char(' '));
        int inside = 0;
        for (const PrintedDocument::Word& word : printed.words(0)) {
            if (!nameWords.contains(word.text)) continue;
            EXPECT_TRUE(frame.contains(word.box)) << word.text.toStdString();
            ++inside;
        }
        EXPECT_GE(inside, int(nameWords.size()));
    }
    EXPECT_EQ(alerts.count(), 0u);
}
