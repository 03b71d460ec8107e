#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The geometry of the note builder's snippet columns. Positions are worked
// out as the builder's layout states them: y grows upwards from the bottom
// of a column's document, the first snippet at the top. topOf() turns a
// position into the widget's own (y downwards).
class NoteColumnGeometry {
public:
    NoteColumnGeometry() = delete;

    static constexpr int kButtonHeight = 35;
    static constexpr int kButtonStep = 40;  // 35 and a 5-point gap
    static constexpr int kButtonX = 5;
    // How far left of its column's right edge an edit button starts.
    static constexpr int kEditButtonInset = 15;

    // The two columns of the main-screen layout: margin m, gap g.
    struct Columns {
        int width = 0;   // trunc(window width / 2 - m - g)
        int leftX = 0;   // m: columns 1, 3 and 5
        int rightX = 0;  // width + m + g: columns 2, 4 and 6
    };
    static Columns mainScreenColumns(double windowWidth, int margin = 10, int gap = 10);
    // x of an edit button over a column.
    static int editButtonX(int columnX, int columnWidth) { return columnX + columnWidth - kEditButtonInset; }

    // One column's document for the snippets `names` in a view whose content
    // is W x H: buttons trunc(W - 20) wide; the first at y0 = max((n - 1) x 40,
    // trunc(H)), each next one 40 lower; an empty name gets no button (and
    // leaves y as it is) but counts in n.
    struct Document {
        int width = 0;        // W
        int height = 0;       // y0 + 35
        int buttonWidth = 0;  // trunc(W - 20)
        int firstY = 0;       // y0
        struct Button {
            QString title;
            int y = 0;  // bottom edge, y upwards
        };
        QList<Button> buttons;  // in snippet order
    };
    static Document document(const QStringList& names, double contentWidth, double contentHeight);

    // Top edge (y downwards) of a button whose bottom edge is at y (upwards)
    // in a document `documentHeight` high.
    static int topOf(int y, int documentHeight) { return documentHeight - y - kButtonHeight; }
};
