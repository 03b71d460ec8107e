// Rows from a label PDF the seller holds, read by the maker's server.
#include "printing/PrintLabel.h"

#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "printing/PDFAPI.h"

#include <QPointer>

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

void PrintLabel::cmdImportPDF() {
    if (m_busy) return;
    const QString path =
        FileDialogs::openFile(this, tr("Choose a label PDF"), QDir::homePath(), tr("PDF documents (*.pdf)"));
    // An empty path ends the command before anything is cleared, so the present rows, count and
    // shipment id stay.
    if (path.isEmpty()) return;
    m_rows.clear();
    setRowCountText(QStringLiteral("Count: 0"));
    // Column -1 takes the sort arrow off, because the new rows come in load order. The model's
    // sort() ignores a column below 0.
    tbProduct->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    reloadTable();
    txtShipmentID->clear();
    ExtractPDFText(path);
}

void PrintLabel::ExtractPDFText(const QString& path) {
    controlMode(true);
    const ExtractProductsFromPDFResult result = PDFAPI::ExtractProducts(path);
    if (result.replied) {
        m_rows.full_products.clear();
        for (const PDFData& product : result.products) {
            // With units "1" and quantity 1, a product read from the PDF is ready to print one
            // label without any typing.
            m_rows.full_products.append(std::make_shared<PrintLabelDataObject>(
                PrintLabelDataObject::initData_asin_fnsku_name_condition_units_printqty(
                    QString(), QString(), product.fnsku, product.title, product.condition, QStringLiteral("1"), 1)));
        }
    }
    // The posted step may run after the window is gone; the pointer is then null and the step
    // ends. The result is captured by value because this method's locals no longer exist by then.
    const QPointer<PrintLabel> window(this);
    Dispatch::asyncMain([window, result] {
        if (!window) return;
        // Runs on failure too, so the controls are given back before the message appears.
        window->finishPDFLoad();
        // The list stays empty and the failure says why.
        if (!result.replied) showError(result.status);
    });
}

void PrintLabel::finishPDFLoad() {
    // Loading filled full_products only. The table reads filteredData, so this must come before
    // the reload.
    m_rows.showAll();
    reloadTable();
    setRowCountText(QStringLiteral("Row count = %1").arg(m_rows.full_products.size()));
    // PDF rows have no sku or asin to show. The next shipment load makes both columns visible
    // again.
    if (!m_rows.filteredData.isEmpty()) setSkuAndAsinColumnsHidden(true);
    controlMode(false);
    later(kScrollDelay, [](PrintLabel& window) { window.scrollTop(); });
}
