#pragma once
// The printable pick list: a grid of rows on US Letter pages (612 by 792
// points), up to 33 rows a page, the title "Order Pick List <date>" on page
// 1, a grey header row on every page and "Page n of m" at the foot. Generic
// over its columns: each column key names a field of a row
// (PickModel::field). The last column is widened to fill the 552-point line.
//
// Positions are given in points from a page's top-left corner; drawPage()
// draws one page (the pick-list window prints the pages so), render()
// every page onto a paged device set to Letter, no margins, 72 dpi
// (preparePdfWriter sets a writer up so).
#include "mfwarehouse/PickModel.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;
class QPdfWriter;

class MFPrintPicklist {
public:
    static constexpr double pageWidth = 612;
    static constexpr double pageHeight = 792;
    static constexpr double margin = 30;
    static constexpr double rowHeight = 20;
    static constexpr double headerHeight = 20;
    static constexpr double titleHeight = 30;
    static constexpr double footerHeight = 20;

    // `columnWidths` is changed in place: the last column's width is set.
    MFPrintPicklist(QList<PickModel> data, QMap<QString, QString> columnsToPrint, QStringList columnKeys,
                    QMap<QString, double>& columnWidths);
    static MFPrintPicklist initWithData_columnsToPrint_columnKeys_columnWidths(
        QList<PickModel> data, QMap<QString, QString> columnsToPrint, QStringList columnKeys,
        QMap<QString, double>& columnWidths) {
        return MFPrintPicklist(std::move(data), std::move(columnsToPrint), std::move(columnKeys), columnWidths);
    }

    // The last column takes what the others leave of the line.
    void fixLastColumnWidth();
    // rowsPerPage (33) and totalPages (the rows over 33, rounded up).
    void calculatePages();
    // Pages 1 to totalPages.
    bool knowsPageRange(int& first, int& last) const;
    // The band of page n in the view's strip, whose vertical axis points up:
    // left 0, bottom (n - 1) * 792, 612 by 792.
    QRectF rectForPage(int page) const;
    // Draws the page whose band `rect` is (a page above totalPages draws nothing).
    void drawRect(QPainter& painter, const QRectF& rect) const;
    // Draws page `page` (1-based) with the painter's origin at the page's top-left corner.
    void drawPage(QPainter& painter, int page) const;
    // Today, "dd/MM/yyyy" on metric marketplaces, else "MM/dd/yyyy", local time.
    static QString formattedDate();

    // Draws every page, page after page, onto `device` (set up as above).
    void render(QPagedPaintDevice& device) const;
    static void preparePdfWriter(QPdfWriter& writer);

    int rowsPerPage() const { return m_rowsPerPage; }
    int totalPages() const { return m_totalPages; }
    QSizeF viewSize() const { return m_viewSize; }
    double columnWidth(const QString& key) const { return m_columnWidths.value(key); }

private:
    QString cellText(const PickModel& row, const QString& key) const;

    QList<PickModel> m_data;
    QMap<QString, QString> m_columnsToPrint;
    QStringList m_columnKeys;
    QMap<QString, double>& m_columnWidths;
    int m_rowsPerPage = 0;
    int m_totalPages = 0;
    QSizeF m_viewSize{pageWidth, pageHeight * 10};
    mutable double m_fontScale = 1.0;  // while render() draws on a device not at 72 dpi
};
