#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// Code 128 and PDF417 symbols, encoded by libzint.
//
// encode() answers the symbol as a bit matrix of the requested size: a
// one-bit image, dark modules black (1) on white (0). The symbol is scaled
// by a whole number of pixels per module and centred, as large as fits with
// its quiet zone (10 modules in all across a Code 128 symbol, 2 on each side
// of a PDF417 symbol); a Code 128 symbol fills the whole height. When the
// symbol does not fit at one pixel per module, the matrix grows to fit it.
// Error-correction level, columns and row height are zint's defaults.
//
// Thread-safe: every call makes its own zint symbol.
class Barcode {
public:
    enum class Symbology { Code128, PDF417 };

    struct Result {
        QImage matrix;          // Format_Mono, null on failure
        QString error;          // zint's error text when it made no symbol
        bool noBitmap = false;  // a symbol was made, but no bitmap of the size asked for could be
        bool ok() const { return !matrix.isNull(); }
    };

    // `text` is encoded as UTF-8; Code 128 carries ISO 8859-1 only, PDF417
    // marks other characters with an ECI. A text zint refuses (empty, too
    // long, characters the symbology cannot carry) gives its error.
    static Result encode(Symbology symbology, const QString& text, QSize matrixSize);

    // Draws a matrix stretched over `target` as filled rectangles, one per
    // run of dark pixels and band of equal rows, so that a PDF page carries
    // exact vector bars. The painter's pen and brush are left as they were.
    static void paint(QPainter& painter, const QImage& matrix, const QRectF& target);
};
