#pragma once
#include "app/BarcodeData.h"
#include "printing/LabelList.h"
#include "printing/PrintLabelDataObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

using PrintLabelRow = std::shared_ptr<PrintLabelDataObject>;
using PrintLabelRowList = QList<PrintLabelRow>;

// The columns of the Print Labels table, in their order; identifiers() names
// them as the window's column identifiers.
enum class PrintLabelColumn { Row, Sku, Fnsku, Asin, ProductName, Condition, Units, PrintQty };

// The rows of the Print Labels window, with no widget: every row in load
// order (full_products) and the rows shown (filteredData), which holds the
// same records, so a quantity set on a shown row is the row's own. Search,
// sort, the quantity commands and the label list all work here.
class PrintLabelRows {
public:
    static const QStringList& identifiers();  // "colrow", "colsku", ..., "coldprintqty"
    static int columnCount() { return 8; }
    // The column of an identifier; -1 for none.
    static int columnOf(const QString& identifier);

    PrintLabelRowList full_products;
    PrintLabelRowList filteredData;

    // Empties both lists.
    void clear();
    // Shows every row in load order.
    void showAll() { filteredData = full_products; }
    // Shows the rows whose sku or name contains the trimmed text, letter case
    // and diacritics not counting, in load order; every row for an empty text.
    void filter(const QString& text);
    // Shows every row (the search no longer applies) sorted by the column:
    // texts in natural order (letter case and diacritics not counting, runs
    // of digits by their value), units and print quantities by their number,
    // the row column by load order; equal keys keep load order.
    void sortBy(PrintLabelColumn column, bool ascending);

    // The text a cell of a shown row shows.
    QString cellText(int shownRow, PrintLabelColumn column) const;

    // Print quantity = the units, on the shown rows only. A row whose units
    // are no count keeps its quantity; the answer is the refusal of the
    // first such row (CountText::refusalText), empty when every row took its units.
    QString setQuantitiesToUnits();
    // Print quantity 0 on the shown rows only.
    void resetQuantities();

    // True when a shown row of `shownRows` has a print quantity above 0.
    bool hasDataToPrint(const QList<int>& shownRows) const;
    // Every shown row, in shown order.
    QList<int> allShownRows() const;
    // The labels of the shown rows `shownRows` (in the order given): n labels
    // of a row with quantity n (its fnsku, name and condition, an empty
    // warehouse), none of a row with quantity 0. One entry per row, whatever
    // its quantity.
    LabelList labels(const QList<int>& shownRows) const;

    // A natural comparison of two folded texts: digit runs by value.
    static int naturalCompare(const QString& a, const QString& b);
};
