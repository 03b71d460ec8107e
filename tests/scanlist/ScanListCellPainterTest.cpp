// The grid's cell painter draws what the standard item delegate draws: the
// same table is drawn with each and the two pictures compared, in the
// states a scan puts the grid in (enabled, disabled while busy, a selected
// row) and for texts that fit, that are elided, that look like markup, that
// run over several lines and that read right to left, in the application's
// font and in another, in rows taller and lower than the text; with the
// focus in a cell, a cell with a background of its own, and under a style
// sheet.
#include "scanlist/ScanListCellPainter.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Drawn {
    QImage image;
    qsizetype keptTexts = 0;
};

const QStringList kTexts = {
    QStringLiteral("ORV-000123-UG"),
    QStringLiteral("The Book of Things, volume 42 (paperback), with a title far too long for its column"),
    QStringLiteral("<b>not bold</b>"),
    QString(),
    QStringLiteral("12.99"),
    QStringLiteral("first line\nsecond line"),
};

struct Look {
    const char* name;
    bool enabled;
    int selectedRow;  // -1: none
    Qt::LayoutDirection direction;
    int pointSize = 0;  // 0: the application's font
    int rowHeight = 22;
    bool focusedCell = false;         // the current cell, the table holding the focus
    bool cellWithBackground = false;  // a cell the model gives a background of its own
    const char* styleSheet = "";
};

Drawn draw(const Look& look, bool withPainter) {
    QStandardItemModel model(4, int(kTexts.size()));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < kTexts.size(); ++column) {
            model.setItem(row, column, new QStandardItem(row == 3 ? kTexts[(column + 1) % kTexts.size()] : kTexts[column]));
        }
    }
    if (look.cellWithBackground) model.item(1, 0)->setBackground(QColor(250, 220, 120));
    QTableView view;
    view.setStyleSheet(QString::fromLatin1(look.styleSheet));
    view.setLayoutDirection(look.direction);
    if (look.pointSize > 0) {
        QFont font = view.font();
        font.setPointSize(look.pointSize);
        font.setBold(true);
        view.setFont(font);
    }
    view.setAlternatingRowColors(true);
    view.setWordWrap(false);
    view.verticalHeader()->setVisible(false);
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setDefaultSectionSize(look.rowHeight);
    view.setModel(&model);
    auto* painter = new ScanListCellPainter(&view);
    if (withPainter) view.setItemDelegate(painter);
    for (int column = 0; column < kTexts.size(); ++column) view.setColumnWidth(column, column == 1 ? 90 : 110);
    view.resize(720, 140);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    if (look.selectedRow >= 0) view.selectRow(look.selectedRow);
    view.setEnabled(look.enabled);
    if (look.focusedCell) {
        view.setCurrentIndex(model.index(1, 4));
        view.show();
        view.activateWindow();
        view.setFocus();
        QApplication::processEvents();
    }
    Drawn drawn;
    drawn.image = view.grab().toImage();
    drawn.keptTexts = painter->keptTexts();
    return drawn;
}

// The share of pixels that differ, in per mille.
int differingPerMille(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1000;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
        }
    }
    return int(differing * 1000 / (qint64(a.width()) * a.height()));
}

}  // namespace

TEST(ScanListCellPainter, DrawsTheCellsAsTheStandardDelegateDoes) {
    const Look looks[] = {
        {"enabled", true, -1, Qt::LeftToRight},
        {"disabled while busy", false, -1, Qt::LeftToRight},
        {"a selected row", true, 2, Qt::LeftToRight},
        {"a selected row, disabled", false, 2, Qt::LeftToRight},
        {"right to left", true, 1, Qt::RightToLeft},
        {"a larger bold font", true, 0, Qt::LeftToRight, 13},
        {"rows lower than the text", true, 1, Qt::LeftToRight, 0, 9},
        {"a focused cell", true, -1, Qt::LeftToRight, 0, 22, true},
        {"a cell with a background of its own", true, -1, Qt::LeftToRight, 0, 22, false, true},
        {"a style sheet", true, 2, Qt::LeftToRight, 0, 22, false, false,
         "QTableView::item { border-bottom: 1px solid #c0c0c0; } QTableView::item:hover { background: #e0f0ff; }"},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        const Drawn standard = draw(look, false);
        const Drawn painted = draw(look, true);
        ASSERT_FALSE(standard.image.isNull());
        EXPECT_EQ(differingPerMille(standard.image, painted.image), 0);
        // Only the one-line texts are kept (not the empty and the two-line ones).
        EXPECT_GT(painted.keptTexts, 0);
    }
}

TEST(ScanListCellPainter, KeepsABoundedNumberOfTexts) {
    QStandardItemModel model(1, 1);
    QTableView view;
    view.setModel(&model);
    ScanListCellPainter painter;
    QImage canvas(200, 22, QImage::Format_ARGB32_Premultiplied);
    QPainter onCanvas(&canvas);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = QRect(0, 0, 200, 22);
    for (int i = 0; i < int(ScanListCellPainter::kMaxKeptTexts) + 10; ++i) {
        model.setData(model.index(0, 0), QStringLiteral("row %1").arg(i));
        painter.paint(&onCanvas, option, model.index(0, 0));
        ASSERT_LE(painter.keptTexts(), ScanListCellPainter::kMaxKeptTexts);
    }
    EXPECT_GT(painter.keptTexts(), 0);
}
