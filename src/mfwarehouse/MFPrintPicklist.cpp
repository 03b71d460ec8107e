/*
 * Lays the rows out as a paged grid and paints it with a QPainter. The constructor settles the
 * last column's width and then the page count; the drawing methods read both and change neither.
 * render() walks a device's pages, handing each page's band to drawRect(), which works out the
 * page number for drawPage(), where the painting happens. A caller with its own painter can use
 * drawPage() directly. m_fontScale carries the scale render() sets into the font sizes.
 */
#include "mfwarehouse/MFPrintPicklist.h"

#include "app/Utilities.h"
#include "mfwarehouse/WarehouseText.h"
#include "platform/Clock.h"

#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <cmath>

// The widths are held by reference, so the caller's map has to outlive this object.
MFPrintPicklist::MFPrintPicklist(QList<PickModel> data, QMap<QString, QString> columnsToPrint, QStringList columnKeys,
                                 QMap<QString, double>& columnWidths)
    : m_data(std::move(data)),
      m_columnsToPrint(std::move(columnsToPrint)),
      m_columnKeys(std::move(columnKeys)),
      m_columnWidths(columnWidths) {
    fixLastColumnWidth();
    calculatePages();
}

void MFPrintPicklist::fixLastColumnWidth() {
    if (m_columnKeys.isEmpty()) return;
    const QString& last = m_columnKeys.last();
    double others = 0;
    for (const QString& key : m_columnKeys) {
        // The last column's old width stays out of the sum, so a second run gives the same result.
        // If the others add up to 450, the last one gets 612 - 60 - 450 = 102.
        if (key != last) others += m_columnWidths.value(key);
    }
    m_columnWidths[last] = (pageWidth - 2 * margin) - others;
}

void MFPrintPicklist::calculatePages() {
    // 792 less 60 for the margins, 20 header, 20 footer and 30 title leaves 662, and 662 / 20
    // rounds down to 33. The title's room is taken off every page, so drawPage() can find a page's
    // first row by plain multiplication.
    m_rowsPerPage = int(std::floor((pageHeight - 2 * margin - headerHeight - footerHeight - titleHeight) / rowHeight));
    // Rounds up in whole numbers: 33 rows give 65 / 33 = 1 page, 34 give 66 / 33 = 2, and no rows
    // give 0.
    m_totalPages = m_rowsPerPage > 0 ? int((m_data.size() + m_rowsPerPage - 1) / m_rowsPerPage) : 0;
    m_viewSize = QSizeF(pageWidth, m_totalPages * pageHeight);
}

bool MFPrintPicklist::knowsPageRange(int& first, int& last) const {
    first = 1;
    last = m_totalPages;
    return true;
}

QRectF MFPrintPicklist::rectForPage(int page) const {
    return QRectF(0, (page - 1) * pageHeight, pageWidth, pageHeight);
}

// The inverse of rectForPage(): a band at y = 792 gives floor(1) + 1, page 2.
void MFPrintPicklist::drawRect(QPainter& painter, const QRectF& rect) const {
    // In the strip the band's bottom edge is its y.
    const int page = int(std::floor(rect.y() / pageHeight)) + 1;
    drawPage(painter, page);
}

QString MFPrintPicklist::formattedDate() {
    const QString pattern = WarehouseText::displayPattern(Utilities::isEUMetric(), false);
    // The C locale keeps the user's regional settings out of the printed date.
    return QLocale::c().toString(Clock::instance().now().toLocalTime(), pattern);
}

QString MFPrintPicklist::cellText(const PickModel& row, const QString& key) const { return row.field(key); }

void MFPrintPicklist::drawPage(QPainter& painter, int page) const {
    if (page < 1 || page > m_totalPages) return;
    QFont headerFont;
    headerFont.setBold(true);
    headerFont.setPointSizeF(7 / m_fontScale);
    QFont cellFont;
    cellFont.setPointSizeF(6 / m_fontScale);
    QFont titleFont;
    titleFont.setBold(true);
    titleFont.setPointSizeF(14 / m_fontScale);

    painter.save();
    const QTextOption wrap = [] {
        QTextOption o(Qt::AlignLeft | Qt::AlignTop);
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return o;
    }();
    // Text wraps inside the box less 2 points a side, and what still does not fit is clipped. The
    // inner save and restore end the clip with the cell, or the next cell's border would be cut
    // away.
    auto cell = [&](const QRectF& box, const QColor& fill, const QString& text, const QFont& font) {
        painter.setPen(QPen(Qt::black, 0.5));
        painter.setBrush(fill);
        painter.drawRect(box);
        const QRectF inset = box.adjusted(2, 2, -2, -2);
        painter.save();
        painter.setClipRect(inset);
        painter.setFont(font);
        painter.drawText(inset, text, wrap);
        painter.restore();
    };

    // The pen line: from the top margin, below the title's room.
    double pen = margin;
    if (page == 1) {
        painter.setFont(titleFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(margin, pen - titleHeight, pageWidth - 2 * margin, titleHeight),
                         Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Order Pick List %1").arg(formattedDate()));
        pen += titleHeight;
    } else {
        // The margin equals the title's height, so the grid starts at the same place on every
        // page: header from 40 to 60, first row from 60 to 80, a 33rd row ending at 720, above the
        // footer at 762.
        pen += margin;
    }

    // Header: the cell's lower edge on the pen line.
    double x = margin;
    for (const QString& key : m_columnKeys) {
        const double w = m_columnWidths.value(key);
        cell(QRectF(x, pen - headerHeight, w, headerHeight), QColor(Qt::lightGray), m_columnsToPrint.value(key),
             headerFont);
        x += w;
    }
    pen += headerHeight;

    const qsizetype first = qsizetype(page - 1) * m_rowsPerPage;
    const qsizetype end = std::min<qsizetype>(qsizetype(page) * m_rowsPerPage, m_data.size());
    for (qsizetype i = first; i < end; ++i) {
        x = margin;
        for (const QString& key : m_columnKeys) {
            const double w = m_columnWidths.value(key);
            cell(QRectF(x, pen - rowHeight, w, rowHeight), QColor(Qt::white), cellText(m_data[i], key), cellFont);
            x += w;
        }
        pen += rowHeight;
    }

    painter.setFont(headerFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(margin, pageHeight - 10 - footerHeight, pageWidth - 2 * margin, footerHeight),
                     Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Page %1 of %2").arg(page).arg(m_totalPages));
    painter.restore();
}

void MFPrintPicklist::render(QPagedPaintDevice& device) const {
    // Leaves before a painter is opened on the device, so an empty list draws nothing.
    if (m_totalPages == 0) return;
    QPainter painter(&device);
    // A device of another resolution draws in points all the same.
    // (its fonts are sized in the device's points, so they take the scale back).
    const double scale = device.logicalDpiX() / 72.0;
    m_fontScale = 1.0;
    if (scale > 0 && std::abs(scale - 1.0) > 1e-6) {
        painter.scale(scale, scale);
        // At 144 dpi the scale is 2. A 7-point font would come out at double size, so drawPage()
        // asks for 3.5 points and the painter's scale brings it back to 7.
        m_fontScale = scale;
    }
    for (int page = 1; page <= m_totalPages; ++page) {
        // The painter starts on the device's first page, so a new one is needed from page 2 on.
        if (page > 1) device.newPage();
        drawRect(painter, rectForPage(page));
    }
    m_fontScale = 1.0;
}

void MFPrintPicklist::preparePdfWriter(QPdfWriter& writer) {
    // At 72 dpi one device unit is one point, and with no margins the origin is the sheet's
    // corner, which matches drawPage()'s coordinates without scaling.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}
