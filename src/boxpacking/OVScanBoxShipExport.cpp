// The pack-group export: the export dialog, and the marketplace's box-content
// spreadsheet filled by the maker's server and written next to the download.
#include "boxpacking/OVScanBoxShip.h"

#include "app/Utilities.h"
#include "boxpacking/BoxContentAPI.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "sta/OVExportSTA.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace {

// Exports the selected pack group to a spreadsheet. The dialog yields an option and a file path;
// for option 1 that path and the group's scanned lines go to BoxContentAPI, and the decoded answer
// is written into the same folder under a name made from the group's id. The output file is not
// touched until the answer has been decoded. Both methods catch standard exceptions and show them,
// so none of these reaches the caller.
const QString kExportErrorTitle = QStringLiteral("Box Content Exported Error");

// A file name made from an outside id keeps [A-Za-z0-9._-] and turns every
// other character into "_".
QString safeFileNamePart(const QString& id) {
    QString out;
    out.reserve(id.size());
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, so accented letters are replaced too, and so are path separators,
        // which keeps the id from adding a folder to the path.
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                          u == '_' || u == '-';
        // One character out for each one in: "pg 1/a" becomes "pg_1_a". Different ids can
        // therefore end up with the same file name.
        out.append(keep ? c : QLatin1Char('_'));
    }
    return out;
}

void showExportError(const QString& text) { Utilities::ShowMessage_title_isError(text, kExportErrorTitle, false); }

}  // namespace

void OVScanBoxShip::exportClicked() {
    try {
        // The index is -1 while no group is selected; the upper bound covers an index left over
        // from a longer list.
        if (m_selectedShipment < 0 || m_selectedShipment >= Shipments.size()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Please click on a pack group to select it"),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        // A pointer of its own, so the export stays with this group even if the selection changes
        // while the dialog runs.
        const ShipmentRowDataPtr row = Shipments.at(m_selectedShipment);
        OVExportSTA dialog(this);
        dialog.setStaid(QString(_staid));
        dialog.setShipment(row);
        // The list is copied but its pointers are not cloned: the dialog sees the window's own
        // line objects.
        dialog.setScannedProducts(QList<ShipmentItemPtr>(ScannedProducts));
        Modal::run(dialog);
        runLoopSlice(100);
        if (dialog.selectedOption() == 1) exportSTA_AmazonExcelFile(row, dialog.SelectedExcelFileName());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanBoxShip::exportSTA_AmazonExcelFile(const ShipmentRowDataPtr& row, const QString& path) {
    try {
        if (!row) return;
        QList<ShipmentItemPtr> lines;
        for (const ShipmentItemPtr& line : ScannedProducts) {
            // The id is compared exactly, including case. A group without scanned lines still
            // sends a request, with an empty list.
            if (line->ShipmentId == row->ShipmentID) lines.append(line);
        }
        const BoxContentResult result = BoxContentAPI().FillBoxContent_items(path, lines);
        // An empty status means success; anything else is the error text shown to the seller.
        if (!result.status.isEmpty()) {
            showExportError(result.status);
            return;
        }
        const std::optional<QByteArray> spreadsheet = BoxContentAPI::decodeSpreadsheet(result.based64data);
        if (!spreadsheet) {
            showExportError(QStringLiteral("The maker's server sent a spreadsheet that could not be read. Nothing was written."));
            return;
        }
        const QString folder = QFileInfo(path).absolutePath();
        // For the path "/data/plan.xlsx" and the id "pg1" the output is "/data/pg1_exported.xlsx".
        const QString output = folder + QStringLiteral("/%1_exported.xlsx").arg(safeFileNamePart(row->ShipmentID));
        if (QFile::exists(output)) {
            QFile old(output);
            // A failed removal is shown, but the write below is still tried.
            if (!old.remove()) {
                Utilities::LogError_showMsg(QStringLiteral("Cannot remove the file %1: %2").arg(output, old.errorString()),
                                            true);
            }
        }
        QSaveFile file(output);
        bool written = file.open(QIODevice::WriteOnly);
        // A short write counts as a failure, so a cut-off spreadsheet is never committed; the
        // target name only appears with commit().
        if (written) written = file.write(*spreadsheet) == spreadsheet->size();
        if (written) written = file.commit();
        if (!written) {
            // Read before cancelWriting(), which sets an error text of its own on an open file.
            const QString reason = file.errorString();
            file.cancelWriting();
            showExportError(QStringLiteral("The file %1 could not be written: %2").arg(output, reason));
            return;
        }
        Log::write(QStringLiteral("Box content written to %1 (%2 bytes)").arg(output, QString::number(spreadsheet->size())));
        Utilities::ShowMessage_title_isError(
            QStringLiteral("Box Content was exported successfully to the file %1\n\nIt is ready to upload to Send to "
                           "Amazon shipment %2\n\nIf you change the number of boxes or items in boxes in Box Content "
                           "Information, you can restart this process to make an updated file.")
                .arg(output, row->ShipmentID),
            QStringLiteral("Box Content Exported Successfully"), false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
