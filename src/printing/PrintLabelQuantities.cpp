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
        constexpr qint64 kMostLabels = std::numeric_limits<quint32>::max();
        const CountText::Read typed = CountText::read(text, kMostLabels);
        if (!typed.ok()) {
            Utilities::ShowMessage_title_isError(CountText::refusalText(typed, kMostLabels), QStringLiteral("Invalid"),
                                                 true);
            return;
        }
        m_rows.filteredData.at(shownRow)->printqty = quint32(typed.value);
    } catch (const std::exception&) {
        // The row keeps its quantity.
    }
}

void PrintLabel::cmdNumofPrintEqualUnit() {
    m_rows.setQuantitiesToUnits();
    m_model->quantitiesChanged();
}

void PrintLabel::cmdReset() {
    m_rows.resetQuantities();
    m_model->quantitiesChanged();
}
