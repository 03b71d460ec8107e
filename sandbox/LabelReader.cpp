#include "LabelReader.h"

#include <QImage>

#include <poppler-qt6.h>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct FoundSymbol {
    QString text;
    QPointF centre;
};

// Two scan lines (rows or columns) carry the same bars when fewer than one
// pixel in ten differs between them over the symbol's length.
bool sameBars(const QImage& gray, bool rows, int a, int b, int from, int to) {
    const int limit = rows ? gray.height() : gray.width();
    if (b < 0 || b >= limit) return false;
    int differing = 0;
    for (int i = from; i <= to; ++i) {
        const uchar pa = rows ? gray.constScanLine(a)[i] : gray.constScanLine(i)[a];
        const uchar pb = rows ? gray.constScanLine(b)[i] : gray.constScanLine(i)[b];
        differing += (pa < 128) != (pb < 128);
    }
    return differing * 10 < (to - from + 1);
}

// Whitens the symbol ZXing found along `line` (a scan line through it, as
// ZXing reports a linear symbol): the line is widened while neighbouring
// lines carry the same bars, so the next scan finds the next symbol.
void eraseSymbol(QImage& gray, const ZXing::Position& line) {
    int x0 = gray.width(), x1 = -1, y0 = gray.height(), y1 = -1;
    for (const ZXing::PointI& p : {line.topLeft(), line.topRight(), line.bottomLeft(), line.bottomRight()}) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    x0 = std::clamp(x0, 0, gray.width() - 1);
    x1 = std::clamp(x1, 0, gray.width() - 1);
    y0 = std::clamp(y0, 0, gray.height() - 1);
    y1 = std::clamp(y1, 0, gray.height() - 1);
    const bool horizontal = (x1 - x0) >= (y1 - y0);
    constexpr int kMargin = 3;
    if (horizontal) {
        const int mid = (y0 + y1) / 2;
        while (sameBars(gray, true, mid, y0 - 1, x0, x1)) --y0;
        while (sameBars(gray, true, mid, y1 + 1, x0, x1)) ++y1;
        x0 = std::max(0, x0 - kMargin);
        x1 = std::min(gray.width() - 1, x1 + kMargin);
    } else {
        const int mid = (x0 + x1) / 2;
        while (sameBars(gray, false, mid, x0 - 1, y0, y1)) --x0;
        while (sameBars(gray, false, mid, x1 + 1, y0, y1)) ++x1;
        y0 = std::max(0, y0 - kMargin);
        y1 = std::min(gray.height() - 1, y1 + kMargin);
    }
    for (int y = y0; y <= y1; ++y) std::fill(gray.scanLine(y) + x0, gray.scanLine(y) + x1 + 1, uchar(255));
}

QStringList symbolsOfPage(QImage gray) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    std::vector<FoundSymbol> found;
    // One symbol a scan; a page of labels holds a few dozen at most.
    for (int scan = 0; scan < 500; ++scan) {
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                    int(gray.bytesPerLine()));
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid()) break;
        const ZXing::Position& p = result.position();
        const QPointF centre((p.topLeft().x + p.bottomRight().x) / 2.0, (p.topLeft().y + p.bottomRight().y) / 2.0);
        found.push_back({QString::fromStdString(result.text()), centre});
        eraseSymbol(gray, p);
    }
    // Reading order: rows of symbols (centres within a tenth of an inch), then left to right.
    const double band = LabelReader::kDpi / 10.0;
    std::stable_sort(found.begin(), found.end(), [band](const FoundSymbol& a, const FoundSymbol& b) {
        const long ra = long(a.centre.y() / band);
        const long rb = long(b.centre.y() / band);
        return ra != rb ? ra < rb : a.centre.x() < b.centre.x();
    });
    QStringList texts;
    for (const FoundSymbol& s : found) texts.append(s.text);
    return texts;
}

}  // namespace

std::optional<QStringList> LabelReader::readPdf(const QByteArray& pdf, QString* error) {
    // Poppler's remarks about the fonts of a document are not the sandbox's.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked()) {
        if (error) *error = QStringLiteral("The file is not a readable PDF document");
        return std::nullopt;
    }
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    QStringList symbols;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) continue;
        const QImage image = page->renderToImage(kDpi, kDpi);
        if (image.isNull()) continue;
        symbols += symbolsOfPage(image.convertToFormat(QImage::Format_Grayscale8));
    }
    if (error) error->clear();
    return symbols;
}
