#pragma once
#include "app/BarcodeData.h"
#include "printing/LabelList.h"

#include <QList>
#include <QRectF>
#include <QString>

class LabelView;
class QPainter;

// FNSKU labels on US-Letter sheets of 30 (3 columns of 10 labels of
// 2 ⅝ x 1 in), written as one PDF document into the temporary folder and
// opened in the default PDF viewer. One object per sheet job: set SKUS, call
// print() once. GUI thread only; the pages are drawn in slices that give the
// windows their turns, each label made as its cell is drawn.
//
// Sheet (points, PDF coordinates from the bottom-left corner): page 612 x 792;
// cells 189 x 72 at x 13.5, 211.5 and 409.5, the top row spanning y 684 to
// 756 and the bottom row 36 to 108; labels fill the first column from top to
// bottom, then the second, then the third; ceil(n / 30) pages. Each label is
// drawn by a fresh M30UpLabel cell.
//
// The file is "<yyyy-MM-dd HH:mm:ss +0000>.pdf" (UTC, the clock's time) in
// the temporary folder; a file of the same name is replaced. When the folder
// cannot be made or the file cannot be written, "Cannot write the label sheet
// <path>: <reason>" is shown (title "Error"), nothing is written elsewhere and
// nothing is opened.
class Print30UpUtils {
public:
    static constexpr int kLabelsPerPage = 30;
    static constexpr int kRowsPerColumn = 10;
    static constexpr qreal kPageWidth = 612;
    static constexpr qreal kPageHeight = 792;

    const LabelList& SKUS() const { return m_skus; }
    void setSKUS(const LabelList& skus) { m_skus = skus; }

    // Writes and opens the sheet; an empty list does nothing and says nothing.
    void print();

    // The cell of label j (0-based within its page), in PDF coordinates.
    static QRectF cellFrame(int j);
    // The sheet's file name for a moment (UTC).
    static QString fileNameFor(const QDateTime& utc);

    // Draws the view into `frame` (PDF coordinates: origin at the page's
    // bottom-left corner) with the view's top-left corner at the frame's
    // top-left corner, at the view's own size.
    static void drawView_intoPDFContext_atFrame(LabelView& view, QPainter& context, const QRectF& frame);

    // The path of the last sheet written (empty until one was).
    QString lastWritten() const { return m_lastWritten; }

private:
    LabelList m_skus;
    QString m_lastWritten;
};
