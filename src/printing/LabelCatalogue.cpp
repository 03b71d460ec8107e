#include "printing/LabelCatalogue.h"

#include "app/Utilities.h"
#include "platform/Log.h"
#include "platform/Printing.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"
#include "printing/PrintingUtils.h"

#include <QComboBox>

#include <algorithm>
#include <exception>

LabelCatalogue::LabelCatalogue(std::vector<LabelSize> rows) : m_rows(std::move(rows)) {}

const LabelSize* LabelCatalogue::match(const QString& sizeName) const {
    for (const LabelSize& row : m_rows) {
        for (const QString& name : row.names) {
            if (name == sizeName) return &row;
        }
    }
    return nullptr;
}

void LabelCatalogue::fillComboBox(QComboBox* comboBox, const QStringList& names) {
    if (!comboBox) return;
    comboBox->clear();
    comboBox->addItems(names);
    comboBox->setMaxVisibleItems(std::max(1, int(names.size())));
    comboBox->setCurrentIndex(-1);
}

void LabelCatalogue::print(bool preview, const QString& sizeName, const QString& printerName, int count,
                           const std::function<void(LabelView&, int)>& fill, QWidget* window) const {
    try {
        if (!Printing::hasPrinter(printerName)) {
            PrintingUtils::reportPrinterNotFound();
            return;
        }
        const LabelSize* row = match(sizeName);
        if (!row) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Invalid Label Type"), QStringLiteral("Invalid"), true);
            return;
        }
        std::unique_ptr<LabelView> view = LabelView::create(row->layout);
        if (!view) {
            Log::write(QStringLiteral("The label layout %1 is missing").arg(row->layout));
            return;
        }
        if (count <= 0) {
            Log::write(QStringLiteral("No labels to print on %1").arg(printerName));
            return;
        }
        if (preview) {
            fill(*view, 0);
            PrintingUtils::
                Print_pagesize_printerName_window_preview_orientation_printInfo_expectedPaperName_handlePaper(
                    *view, row->page, printerName, window, true, row->orientation, nullptr, QString(), row->paperFlag);
            return;
        }
        const QByteArray pdf =
            LabelRenderer::pdf(*view, row->page, count, [&fill, &view](int index) { fill(*view, index); });
        PrintingUtils::PrintPDF_pagesize_printerName_orientation_handlePaper(pdf, row->page, printerName,
                                                                            row->orientation, row->paperFlag);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
