#include "platform/Barcode.h"

#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Quiet zones, in modules.
constexpr int kCode128QuietModules = 10;  // across the whole symbol
constexpr int kPDF417QuietModules = 2;    // on each side

struct ZintSymbol {
    zint_symbol* symbol = ZBarcode_Create();
    ~ZintSymbol() {
        if (symbol) ZBarcode_Delete(symbol);
    }
    ZintSymbol() = default;
    ZintSymbol(const ZintSymbol&) = delete;
    ZintSymbol& operator=(const ZintSymbol&) = delete;
};

QImage blankBarcodeMatrix(int width, int height) {
    QImage matrix(width, height, QImage::Format_Mono);
    if (matrix.isNull()) return matrix;  // too large to allocate
    matrix.setColorCount(2);
    matrix.setColor(0, qRgb(255, 255, 255));
    matrix.setColor(1, qRgb(0, 0, 0));
    matrix.fill(0);
    return matrix;
}

inline void barcodeSetDark(uchar* line, int x) { line[x >> 3] |= uchar(0x80 >> (x & 7)); }
inline bool barcodeIsDark(const uchar* line, int x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; }

// zint's raster at one pixel per module: RGB, dark modules black.
bool moduleIsDark(const zint_symbol& symbol, int x, int y) {
    const unsigned char* pixel = symbol.bitmap + (size_t(y) * size_t(symbol.bitmap_width) + size_t(x)) * 3;
    return pixel[0] < 128;
}

QImage code128Matrix(const zint_symbol& symbol, QSize size) {
    const int modules = symbol.bitmap_width;
    const int fullWidth = modules + kCode128QuietModules;
    const int width = std::max(size.width(), fullWidth);
    const int height = std::max(size.height(), 1);
    const int multiple = width / fullWidth;
    const int left = (width - modules * multiple) / 2;
    QImage matrix = blankBarcodeMatrix(width, height);
    if (matrix.isNull()) return matrix;
    uchar* first = matrix.scanLine(0);
    for (int m = 0; m < modules; ++m) {
        if (!moduleIsDark(symbol, m, 0)) continue;
        for (int i = 0; i < multiple; ++i) barcodeSetDark(first, left + m * multiple + i);
    }
    const qsizetype bytes = matrix.bytesPerLine();
    for (int y = 1; y < height; ++y) std::memcpy(matrix.scanLine(y), first, size_t(bytes));
    return matrix;
}

QImage pdf417Matrix(const zint_symbol& symbol, QSize size) {
    const int columns = symbol.bitmap_width;
    const int rows = symbol.bitmap_height;
    const int fullWidth = columns + 2 * kPDF417QuietModules;
    const int fullHeight = rows + 2 * kPDF417QuietModules;
    const int width = std::max(size.width(), fullWidth);
    const int height = std::max(size.height(), fullHeight);
    const int multiple = std::max(1, std::min(width / fullWidth, height / fullHeight));
    const int left = (width - columns * multiple) / 2;
    const int top = (height - rows * multiple) / 2;
    QImage matrix = blankBarcodeMatrix(width, height);
    if (matrix.isNull()) return matrix;
    for (int r = 0; r < rows; ++r) {
        uchar* line = matrix.scanLine(top + r * multiple);
        for (int c = 0; c < columns; ++c) {
            if (!moduleIsDark(symbol, c, r)) continue;
            for (int i = 0; i < multiple; ++i) barcodeSetDark(line, left + c * multiple + i);
        }
        for (int i = 1; i < multiple; ++i)
            std::memcpy(matrix.scanLine(top + r * multiple + i), line, size_t(matrix.bytesPerLine()));
    }
    return matrix;
}

}  // namespace

Barcode::Result Barcode::encode(Symbology symbology, const QString& text, QSize matrixSize) {
    Result result;
    ZintSymbol zint;
    if (!zint.symbol) {
        result.error = QStringLiteral("The barcode encoder could not be started");
        return result;
    }
    zint_symbol& symbol = *zint.symbol;
    symbol.symbology = symbology == Symbology::Code128 ? BARCODE_CODE128 : BARCODE_PDF417;
    symbol.input_mode = UNICODE_MODE;
    symbol.show_hrt = 0;
    symbol.scale = 0.5f;  // one pixel per module
    symbol.whitespace_width = 0;
    symbol.whitespace_height = 0;
    symbol.border_width = 0;
    const QByteArray utf8 = text.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer(&symbol, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                  int(utf8.size()), 0);
    if (status >= ZINT_ERROR) {
        result.error = QString::fromUtf8(symbol.errtxt);
        if (result.error.isEmpty()) result.error = QStringLiteral("The barcode encoder failed (%1)").arg(status);
        return result;
    }
    if (!symbol.bitmap || symbol.bitmap_width <= 0 || symbol.bitmap_height <= 0) {
        result.error = QStringLiteral("The barcode encoder made no symbol");
        return result;
    }
    result.matrix =
        symbology == Symbology::Code128 ? code128Matrix(symbol, matrixSize) : pdf417Matrix(symbol, matrixSize);
    result.noBitmap = result.matrix.isNull();
    return result;
}

void Barcode::paint(QPainter& painter, const QImage& matrix, const QRectF& target) {
    if (matrix.isNull() || matrix.format() != QImage::Format_Mono || target.isEmpty()) return;
    const int width = matrix.width();
    const int height = matrix.height();
    const qreal sx = target.width() / width;
    const qreal sy = target.height() / height;
    const size_t bytes = size_t(matrix.bytesPerLine());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    int y0 = 0;
    while (y0 < height) {
        const uchar* line = matrix.constScanLine(y0);
        int y1 = y0 + 1;
        while (y1 < height && std::memcmp(matrix.constScanLine(y1), line, bytes) == 0) ++y1;
        int x = 0;
        while (x < width) {
            if (line[x >> 3] == 0 && (x & 7) == 0) {
                x += 8;
                continue;
            }
            if (!barcodeIsDark(line, x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && barcodeIsDark(line, x)) ++x;
            painter.drawRect(QRectF(target.x() + start * sx, target.y() + y0 * sy, (x - start) * sx, (y1 - y0) * sy));
        }
        y0 = y1;
    }
    painter.restore();
}
