// The scan-list grid draws its own grid lines: the same table is drawn as a
// plain table view draws it (solid one-pixel lines) and as the scan-list
// grid draws it, and the two pictures must be the same pixel for pixel: in
// the states a scan puts the grid in, scrolled, with hidden rows and
// columns, right to left, without headers, and for a part of the table
// redrawn alone.
#include "scanlist/ScanListTable.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct GridLook {
    const char* name;
    bool enabled = true;
    int selectedRow = -1;  // -1: none
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int scrolledDown = 0;   // pixels
    int scrolledRight = 0;  // pixels
    int hiddenRow = -1;
    int hiddenColumn = -1;
    bool columnHeader = true;
    bool rowHeader = false;
    int rows = 40;
    QRect part;  // in the view; null: all of it
};

QImage drawGrid(const GridLook& look, bool scanListGrid) {
    QStandardItemModel model(look.rows, 7);
    for (int row = 0; row < look.rows; ++row) {
        for (int column = 0; column < 7; ++column) {
            model.setItem(row, column, new QStandardItem(QStringLiteral("r%1 c%2").arg(row).arg(column)));
        }
    }
    std::unique_ptr<QTableView> view(scanListGrid ? new ScanListTable : new QTableView);
    view->setLayoutDirection(look.direction);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->setVisible(look.rowHeader);
    view->horizontalHeader()->setVisible(look.columnHeader);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setModel(&model);
    for (int column = 0; column < 7; ++column) view->setColumnWidth(column, 60 + 17 * column);
    if (look.hiddenRow >= 0) view->setRowHidden(look.hiddenRow, true);
    if (look.hiddenColumn >= 0) view->setColumnHidden(look.hiddenColumn, true);
    view->resize(520, 300);
    if (look.selectedRow >= 0) view->selectRow(look.selectedRow);
    view->setEnabled(look.enabled);
    view->show();
    view->verticalScrollBar()->setValue(look.scrolledDown);
    view->horizontalScrollBar()->setValue(look.scrolledRight);
    if (look.part.isNull()) return view->grab().toImage();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    view->render(&image, QPoint(), QRegion(look.part));
    return image;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
        }
    }
    return differing;
}

}  // namespace

TEST(ScanListTableGrid, DrawsTheGridLinesOnTheSamePixelsAsTheTable) {
    std::vector<GridLook> looks(14);
    looks[0].name = "enabled";
    looks[1].name = "disabled while busy";
    looks[1].enabled = false;
    looks[2].name = "a selected row";
    looks[2].selectedRow = 3;
    looks[3].name = "scrolled down by part of a row";
    looks[3].scrolledDown = 137;
    looks[4].name = "scrolled right by part of a column";
    looks[4].scrolledRight = 45;
    looks[5].name = "a hidden row and column";
    looks[5].hiddenRow = 2;
    looks[5].hiddenColumn = 1;
    looks[6].name = "right to left";
    looks[6].direction = Qt::RightToLeft;
    looks[6].selectedRow = 1;
    looks[7].name = "right to left, scrolled";
    looks[7].direction = Qt::RightToLeft;
    looks[7].scrolledRight = 45;
    looks[7].scrolledDown = 30;
    looks[8].name = "no column header";
    looks[8].columnHeader = false;
    looks[9].name = "both headers";
    looks[9].rowHeader = true;
    looks[10].name = "fewer rows than the view is tall";
    looks[10].rows = 3;
    looks[11].name = "a part redrawn alone";
    looks[11].part = QRect(37, 41, 150, 77);
    looks[12].name = "a part redrawn alone, right to left";
    looks[12].part = QRect(200, 60, 170, 90);
    looks[12].direction = Qt::RightToLeft;
    looks[13].name = "the last row hidden";
    looks[13].rows = 4;
    looks[13].hiddenRow = 3;
    for (const GridLook& look : looks) {
        SCOPED_TRACE(look.name);
        const QImage table = drawGrid(look, false);
        const QImage grid = drawGrid(look, true);
        ASSERT_FALSE(table.isNull());
        EXPECT_EQ(differingPixels(table, grid), 0);
    }
}

TEST(ScanListTableGrid, AGridWithAnotherLineStyleDrawsAsTheTable) {
    // A grid given a line style of its own draws its lines as the table
    // does (and not twice); a grid without lines draws none.
    for (Qt::PenStyle style : {Qt::DashLine, Qt::SolidLine}) {
        for (bool shown : {true, false}) {
            QStandardItemModel model(5, 3);
            QTableView table;
            ScanListTable grid;
            for (QTableView* view : {&table, static_cast<QTableView*>(&grid)}) {
                view->setModel(&model);
                view->setShowGrid(shown);
                view->resize(300, 200);
            }
            table.setGridStyle(style);
            grid.setGridStyle(style);
            EXPECT_EQ(differingPixels(table.grab().toImage(), grid.grab().toImage()), 0)
                << "style " << int(style) << " shown " << shown;
        }
    }
}
