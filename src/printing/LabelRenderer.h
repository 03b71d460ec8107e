#pragma once
#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <functional>

class LabelView;
class QPainter;

// Draws label views: the one renderer behind every label of the program, on
// a PDF page, a printer page or an image.
//
// A label is drawn in points with its top-left corner at the painter's
// origin; nothing is drawn outside the label's rectangle. Each text field
// draws its text on one line, turned with its field, made smaller to fit its
// frame when the field says so, else cut (or ended in an ellipsis) there; each picture field fits its picture into its frame
// proportionally and centred, the symbol's bars drawn as vector rectangles.
// The view is loaded first when it was not. GUI thread only.
class LabelRenderer {
public:
    LabelRenderer() = delete;

    static void draw(QPainter& painter, LabelView& view);

    // The label as an image at `dpi` dots per inch, white where nothing is drawn.
    static QImage image(LabelView& view, qreal dpi);

    // Lays the labels out as one PDF document, one page per label, each page
    // `pageSize` points: `fill(i)` readies the view for label i before it is
    // drawn. On the GUI thread the windows get a turn between slices of the
    // drawing (Printing::pdfDocument). Answers the document's bytes (empty
    // for no labels).
    static QByteArray pdf(LabelView& view, QSizeF pageSize, qint64 count, const std::function<void(qint64)>& fill);
};
