#include "printing/LabelCatalogue.h"

#include "app/Utilities.h"
#include "platform/Alerts.h"
#include "platform/Log.h"
#include "platform/Printing.h"
#include "printing/LabelList.h"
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

bool LabelCatalogue::confirmCount(qint64 count, qint64 confirmed) {
    // A count typed a few digits too long is a job of many thousand pages.
    if (count <= kAskAbove || count <= confirmed) return true;
    return Utilities::AskYesNo_title_isWarning(QStringLiteral("Print %1 labels?").arg(count),
                                               QStringLiteral("Print Confirm"), true) == kAlertFirstButton;
}

void LabelCatalogue::print(bool preview, const QString& sizeName, const QString& printerName, qint64 count,
                           const std::function<void(LabelView&, qint64)>& fill, QWidget* window,
                           qint64 confirmed) const {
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
        if (count <= 0) {
            Log::write(QStringLiteral("No labels to print on %1").arg(printerName));
            return;
        }
        if (!preview && !confirmCount(count, confirmed)) return;
        std::unique_ptr<LabelView> view = LabelView::create(row->layout);
        if (!view) {
            Log::write(QStringLiteral("The label layout %1 is missing").arg(row->layout));
            return;
        }
        if (preview) {
            fill(*view, 0);
            PrintingUtils::
                Print_pagesize_printerName_window_preview_orientation_printInfo_expectedPaperName_handlePaper(
                    *view, row->page, printerName, window, true, row->orientation, nullptr, QString(), row->paperFlag);
            return;
        }
        PrintingUtils::PrintPages_pagesize_count_printerName_window_preview_orientation_handlePaper(
            row->page, count,
            [&fill, &view](QPainter& painter, qint64 index) {
                fill(*view, index);
                LabelRenderer::draw(painter, *view);
            },
            printerName, window, false, row->orientation, row->paperFlag);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void LabelCatalogue::printLabels(bool preview, const QString& sizeName, const QString& printerName,
                                 const LabelList& labels, QWidget* window, qint64 confirmed) const {
    print(
        preview, sizeName, printerName, labels.count(),
        [&labels](LabelView& view, qint64 index) {
            view.setBarcodedata(labels.at(index));
            view.initme();
        },
        window, confirmed);
}
