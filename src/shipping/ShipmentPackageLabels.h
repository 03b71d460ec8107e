#pragma once
// The marketplace's package labels of one confirmed shipment: the page-type
// choice, the label request, the download of the PDF into the temporary
// folder and opening it in the default viewer. The placement wizard owns one
// and forwards its page-type loading and its download-label button here;
// nothing is sent to a printer directly.
//
//   ShipmentPackageLabels labels(wizard);              // the wizard's busy state
//   ShipmentPackageLabels::loadPageType(cboPageType);  // once, when shown
//   labels.cmdGetLabelClicked(cboPageType, getSelectedConfirmShipment().get(), _Boxes);
//
// GUI thread, except the download itself, which runs on a background queue
// and hands its result back to the GUI thread; the button's action does not
// wait for it.
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class OperationStatusDelegate;
class QComboBox;
struct Box;
struct ScanBoxShipShipment;

class ShipmentPackageLabels {
public:
    // One entry of the page-type combo box and the page type it sends.
    struct PageType {
        QString shown;
        QString value;
    };
    // "Standard Printer" (PackageLabel_Letter_2), "Thermal Printer" (PackageLabel_Thermal), in that order.
    static const QList<PageType>& pageTypes();
    // The page type of a chosen or typed text, matched without regard to
    // letter case; none for the empty text and any other text.
    static std::optional<QString> pageTypeFor(const QString& text);
    // Empties the combo box and adds the two shown texts; nothing selected.
    static void loadPageType(QComboBox* cboPageType);

    // The label file's name: "<confirmation id>_<yyyy-MM-dd HH:mm:ss> +0000.pdf",
    // the time in UTC, the id with every character outside [A-Za-z0-9._-]
    // made "_" (a valid id is unchanged).
    static QString labelFileName(const QString& shipmentConfirmationId, const QDateTime& now);
    // The page size sent when the marketplace asks for one: the number of
    // listed boxes, within the 1 to 1000 the label call accepts.
    static quint64 pageSizeFor(qsizetype listedBoxes);

    // `busy` is told of the status text and the busy state (the wizard).
    explicit ShipmentPackageLabels(OperationStatusDelegate& busy);

    // The download-label button. `selected` is the selected confirmed
    // shipment, whose shipmentConfirmationId names it to the label call;
    // null (or a shipment without a confirmation id) does nothing.
    // `listedBoxes` are the boxes the wizard listed for every shipment of
    // the plan: their number (not the shipment's own) is the page size sent
    // when the marketplace asks for one. Refusals: an empty page type shows "Please select a label
    // to download" (focus on the combo box), another text "Invalid Label
    // Type" (both "Invalid"); a failed label request shows its error
    // ("Error"), a reply without a download address "The label file could
    // not be downloaded: the marketplace sent no address for it" ("Error").
    // On success the download starts and this returns; the file opens when
    // it has arrived.
    void cmdGetLabelClicked(QComboBox* cboPageType, const ScanBoxShipShipment* selected, const QList<Box>& listedBoxes);

    // Called once on the GUI thread: whether the file is in place and, when
    // not, why.
    using Completion = std::function<void(bool ok, const QString& error)>;
    // Starts the download of `url` to `destination` and returns at once.
    // The file is kept only when the reply has a 2xx status and its body is
    // a PDF; the folder is created when missing; an existing file is never
    // replaced (the second of two downloads in one second fails). Only https
    // addresses are fetched (plain http for the loopback host alone).
    static void downloadPDFWithURL_toDestination_completion(const QString& url, const QString& destination,
                                                            Completion completion);

    // What the button's completion does: opens the file in the default
    // viewer, or shows "The label file could not be downloaded: <why>"
    // ("Error") and opens nothing.
    static void openDownloaded(const QString& destination, bool ok, const QString& error);

private:
    OperationStatusDelegate& m_busy;
};
