/*
 * Fetches the PDF package labels of a selected shipment and opens them. The button handler checks
 * the page type and the shipment, asks the marketplace for a download address while the busy state
 * is on, then starts a background download and returns. The background part checks the reply and
 * puts the file in place through a temporary one. Success or failure travels back to the GUI
 * thread through a completion, which opens the file or shows the reason.
 */
#include "shipping/ShipmentPackageLabels.h"

#include "app/FTWCache.h"
#include "app/UtilitiesFiles.h"
#include "app/UtilitiesMessages.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatusDelegate.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "shipping/ScanBoxShipShipment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace {

const QString kPackageLabelInvalidTitle = QStringLiteral("Invalid");
const QString kPackageLabelErrorTitle = QStringLiteral("Error");

// Writes the body next to the destination, then moves it into place; a file
// already at the destination stays as it was and the move fails.
bool placeDownloadedLabel(const QByteArray& body, const QString& destination, QString* error) {
    const QFileInfo target(destination);
    QDir folder = target.absoluteDir();
    // The path "." makes mkpath create the target folder itself along with missing parents.
    if (!folder.exists() && !folder.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("The folder %1 cannot be created").arg(folder.absolutePath());
        Log::write(QStringLiteral("Failed to create directory: %1").arg(*error));
        return false;
    }
    // The temporary file sits in the target folder, so the later rename stays on one file system
    // and needs no copy.
    QTemporaryFile part(folder.absoluteFilePath(QStringLiteral(".label-XXXXXX.part")));
    // Every early return below relies on this: the destructor then deletes the partial file.
    part.setAutoRemove(true);
    // Comparing the written size catches a short write, and flush brings out errors that buffering
    // would hide until later.
    if (!part.open() || part.write(body) != body.size() || !part.flush()) {
        *error = part.errorString();
        Log::write(QStringLiteral("Failed to move file: %1").arg(*error));
        return false;
    }
    part.close();
    // Checked first to give a clear message. QFile::rename also refuses an existing target, so a
    // file that appears between the two steps is still not overwritten.
    if (QFileInfo::exists(destination)) {
        *error = QStringLiteral("The file %1 already exists").arg(target.fileName());
        Log::write(QStringLiteral("Failed to move file: %1").arg(*error));
        return false;
    }
    if (!QFile::rename(part.fileName(), destination)) {
        *error = QStringLiteral("The file %1 cannot be written").arg(target.fileName());
        Log::write(QStringLiteral("Failed to move file: %1").arg(*error));
        return false;
    }
    // The file now belongs to the destination, so the temporary object must no longer clean up
    // after itself.
    part.setAutoRemove(false);
    return true;
}

}  // namespace

const QList<ShipmentPackageLabels::PageType>& ShipmentPackageLabels::pageTypes() {
    static const QList<PageType> types{
        {QStringLiteral("Standard Printer"), QStringLiteral("PackageLabel_Letter_2")},
        {QStringLiteral("Thermal Printer"), QStringLiteral("PackageLabel_Thermal")},
    };
    return types;
}

std::optional<QString> ShipmentPackageLabels::pageTypeFor(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // The shown text is matched but the sent value is returned: "thermal printer" gives
    // PackageLabel_Thermal.
    for (const PageType& type : pageTypes()) {
        if (type.shown.compare(text, Qt::CaseInsensitive) == 0) return type.value;
    }
    return std::nullopt;
}

void ShipmentPackageLabels::loadPageType(QComboBox* cboPageType) {
    if (!cboPageType) return;
    cboPageType->clear();
    for (const PageType& type : pageTypes()) cboPageType->addItem(type.shown);
    // Filling an empty combo box can select its first entry. Resetting the index makes the seller
    // choose, and cmdGetLabelClicked refuses the empty text that results.
    cboPageType->setCurrentIndex(-1);
    if (cboPageType->isEditable()) cboPageType->setEditText(QString());
}

// The time is converted before formatting, so 14:07:09 at UTC+2 is stamped 12:07:09 +0000. The C
// locale keeps the digits independent of the system's language.
QString ShipmentPackageLabels::labelFileName(const QString& shipmentConfirmationId, const QDateTime& now) {
    const QString stamp = QLocale::c().toString(now.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                          QStringLiteral(" +0000");
    return QStringLiteral("%1_%2.pdf").arg(FTWCache::fileNameForKey(shipmentConfirmationId), stamp);
}

quint64 ShipmentPackageLabels::pageSizeFor(qsizetype listedBoxes) {
    // For example, 0 boxes give 1, 37 give 37 and 2500 give 1000. The lower bound keeps an empty
    // list from asking for a page of nothing.
    return quint64(std::clamp<qsizetype>(listedBoxes, 1, 1000));
}

ShipmentPackageLabels::ShipmentPackageLabels(OperationStatusDelegate& busy) : m_busy(busy) {}

void ShipmentPackageLabels::cmdGetLabelClicked(QComboBox* cboPageType, const ScanBoxShipShipment* selected,
                                               const QList<Box>& listedBoxes) {
    if (!cboPageType) return;
    // The page type, chosen or typed.
    const QString shown = cboPageType->currentText();
    if (shown.isEmpty()) {
        UtilitiesMessages::ShowMessage_title_isError(QStringLiteral("Please select a label to download"),
                                                     kPackageLabelInvalidTitle, true);
        cboPageType->setFocus();
        return;
    }
    const std::optional<QString> pageType = pageTypeFor(shown);
    if (!pageType) {
        UtilitiesMessages::ShowMessage_title_isError(QStringLiteral("Invalid Label Type"), kPackageLabelInvalidTitle,
                                                     true);
        return;
    }
    // This test comes after the page-type checks, so a wrong page type is reported even when no
    // shipment is selected. The value is dereferenced below only because an absent or empty id
    // returns here.
    if (!selected || selected->shipmentConfirmationId.value_or(QString()).isEmpty()) return;
    const QString confirmationId = *selected->shipmentConfirmationId;

    const QString status = QStringLiteral("Download label %1....").arg(shown);
    m_busy.doControlStatus_title(true, status);
    // Lets the event loop run briefly so the busy state is drawn before the label request holds up
    // the GUI thread.
    Dispatch::pumpFor(500);
    try {
        FulfillmentInbound2024 api = FulfillmentInbound2024::InitUsingDefaultAccount();
        const GetLabelsResponse reply =
            api.getLabels_PageType_totalBox(confirmationId, *pageType, pageSizeFor(listedBoxes.size()));
        if (reply.hasError()) {
            UtilitiesMessages::ShowMessage_title_isError(reply.errorText(), kPackageLabelErrorTitle, true);
        } else if (!reply.payload || reply.payload->DownloadURL.value_or(QString()).isEmpty()) {
            // A reply without an address has nothing to fetch: the seller is told.
            Log::write(QStringLiteral("The label reply of %1 has no download address").arg(confirmationId));
            openDownloaded(QString(), false, QStringLiteral("the marketplace sent no address for it"));
        } else {
            const QString folder = UtilitiesFiles::getOrvantaTemp();
            if (!folder.isEmpty()) {
                const QString destination =
                    QDir(folder).filePath(labelFileName(confirmationId, Clock::instance().now()));
                // The destination is captured by value and the completion uses only a static
                // method, so it works even if this object is gone when the download ends.
                downloadPDFWithURL_toDestination_completion(
                    *reply.payload->DownloadURL, destination,
                    [destination](bool ok, const QString& error) { openDownloaded(destination, ok, error); });
            }
        }
    } catch (const std::exception& e) {
        // Catching here lets control reach the call below that ends the busy state; an escaping
        // exception would leave the window busy.
        UtilitiesMessages::LogException_showMsg(e, true);
    }
    // The download goes on in the background.
    m_busy.doControlStatus_title(false, status);
}

void ShipmentPackageLabels::downloadPDFWithURL_toDestination_completion(const QString& url,
                                                                        const QString& destination,
                                                                        Completion completion) {
    const QUrl address(url);
    // Every outcome, the early refusal included, is reported through this wrapper, which hands it
    // to the GUI thread. Values are copied because the caller's variables are gone by then, and an
    // empty completion is skipped.
    auto finish = [completion](bool ok, const QString& error) {
        if (completion) Dispatch::asyncMain([completion, ok, error] { completion(ok, error); });
    };
    if (!address.isValid() || !Http::isAllowedAddress(address)) {
        const QString error = QStringLiteral("The address of the label file is not a secure address");
        Log::write(QStringLiteral("Download failed with error: %1 (%2)").arg(error, Http::loggableUrl(address)));
        finish(false, error);
        return;
    }
    // Captured by value, since this function returns before the work is done.
    Dispatch::asyncBackground([address, destination, finish] {
        const HttpResponse reply = Http::get(address, {}, 120);
        QString error;
        // The checks run from the outside in: a transport failure has no usable status, and the
        // body counts only after a 2xx status. PDF files begin with "%PDF", so an error page sent
        // with status 200 is caught by the last check and never saved as a label.
        if (reply.isTransportFailure()) {
            error = reply.error;
        } else if (reply.status < 200 || reply.status > 299) {
            error = QStringLiteral("the server answered %1").arg(reply.status);
        } else if (!reply.body.startsWith("%PDF")) {
            error = QStringLiteral("the server did not send a PDF document");
        }
        if (!error.isEmpty()) {
            Log::write(QStringLiteral("Download failed with error: %1").arg(error));
            finish(false, error);
            return;
        }
        // A failure here fills the error text, which goes to the seller through the same
        // completion as a download error.
        if (!placeDownloadedLabel(reply.body, destination, &error)) {
            finish(false, error);
            return;
        }
        Log::write(QStringLiteral("File successfully downloaded to: %1").arg(destination));
        finish(true, QString());
    });
}

void ShipmentPackageLabels::openDownloaded(const QString& destination, bool ok, const QString& error) {
    if (!ok) {
        Log::write(QStringLiteral("Failed to download PDF: %1").arg(error));
        UtilitiesMessages::ShowMessage_title_isError(
            QStringLiteral("The label file could not be downloaded: %1").arg(error), kPackageLabelErrorTitle, true);
        return;
    }
    Browser::openFile(destination);
}
