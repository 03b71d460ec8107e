#pragma once
// Grid cells of the main screen edited as the seller edits them: a cell
// opened with F2, its text replaced by typing, committed with Return.
#include "scanlist/OVScanListController.h"
#include "scanlist/ScanListColumns.h"
#include "scanlist/ScanListTable.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// The logical column of a column identifier.
inline int columnOf(const char* id) {
    const auto& columns = scanListColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (QLatin1String(columns[i].identifier) == QLatin1String(id)) return int(i);
    }
    ADD_FAILURE() << "no column " << id;
    return -1;
}

inline QModelIndex cell(OVScanListController& w, int row, const char* id) {
    return w.findChild<ScanListTable*>("theTable")->model()->index(row, columnOf(id));
}

// The open editor of the grid, if any.
inline QLineEdit* gridEditor(OVScanListController& w) {
    ScanListTable* table = w.findChild<ScanListTable*>("theTable");
    return qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(table->editedRow(), table->editedColumn())));
}

// Runs the event loop until `done` holds (at most 2 s); answers whether it did.
template <class F>
bool waitForCell(F done) {
    return QTest::qWaitFor(done, 2000);
}

// The seller opens a cell (F2 on the current cell), replaces its text and
// presses Return; answers false when no editor opened.
inline bool typeIntoCell(OVScanListController& w, int row, const char* id, const QString& text) {
    const QModelIndex index = cell(w, row, id);
    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(index);
    QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_F2);
    QLineEdit* editor = gridEditor(w);
    if (!w.findChild<ScanListTable*>("theTable")->isEditingCell() || !editor) return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return waitForCell([&] { return !w.findChild<ScanListTable*>("theTable")->isEditingCell(); });
}

