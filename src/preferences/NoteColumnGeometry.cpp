#include "preferences/NoteColumnGeometry.h"

#include <algorithm>

NoteColumnGeometry::Columns NoteColumnGeometry::mainScreenColumns(double windowWidth, int margin, int gap) {
    Columns columns;
    columns.width = int(windowWidth / 2 - margin - gap);
    columns.leftX = margin;
    columns.rightX = columns.width + margin + gap;
    return columns;
}

NoteColumnGeometry::Document NoteColumnGeometry::document(const QStringList& names, double contentWidth,
                                                          double contentHeight) {
    Document doc;
    const int n = int(names.size());
    doc.width = int(contentWidth);
    doc.buttonWidth = int(contentWidth - 20);
    doc.firstY = std::max((n - 1) * kButtonStep, int(contentHeight));
    doc.height = doc.firstY + kButtonHeight;
    int y = doc.firstY;
    for (const QString& name : names) {
        if (name.isEmpty()) continue;
        doc.buttons.append({name, y});
        y -= kButtonStep;
    }
    return doc;
}
