// Search, sort and print quantities of the shown rows.
#include "printing/PrintLabel.h"
#include "platform/CountText.h"
#include "app/Utilities.h"

#include "printing/PrintLabelTableModel.h"

#include <QLineEdit>

#include <exception>
#include <limits>

void PrintLabel::searchFieldChanged() { filterTableData(txtSearchText->text()); }

void PrintLabel::filterTableData(const QString& text) {
    m_rows.filter(text);
    reloadTable();
}

void PrintLabel::tableView_sortDescriptorsDidChange(int column, Qt::SortOrder order) {
    if (column < 0 || column >= PrintLabelRows::columnCount()) return;
    m_rows.sortBy(PrintLabelColumn(column), order == Qt::AscendingOrder);
    reloadTable();
}

void PrintLabel::editingDidEndPrintBarcode(int shownRow, const QString& text) {
    try {
        if (shownRow < 0 || shownRow >= m_rows.filteredData.size()) return;
        // A count the seller types, within what a row's labels take; refused
        // with a message otherwise, the row keeping its quantity.
        const CountText::Read typed = PrintLabelDataObject::countFromText(text);
        if (!typed.ok()) {
            Utilities::ShowMessage_title_isError(CountText::refusalText(typed, PrintLabelDataObject::kMostLabels),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        m_rows.filteredData.at(shownRow)->printqty = quint32(typed.value);
    } catch (const std::exception&) {
        // The row keeps its quantity.
    }
}

void PrintLabel::cmdNumofPrintEqualUnit() {
    // Rows whose units are no count keep their quantity; the seller is told once.
    const QString refusal = m_rows.setQuantitiesToUnits();
    m_model->quantitiesChanged();
    if (!refusal.isEmpty()) Utilities::ShowMessage_title_isError(refusal, QStringLiteral("Invalid"), true);
}

void PrintLabel::cmdReset() {
    m_rows.resetQuantities();
    m_model->quantitiesChanged();
}
