// What the main screen does when the feed-status window of a workflow
// listing reports back.
#include "scanlist/OVScanListController.h"

#include "app/Utilities.h"
#include "platform/Log.h"

QString OVScanListController::boxPackingUnavailableMessage() {
    return QStringLiteral(
        "Box packing is not available in this version of Orvanta yet. The listings of this feed are recorded; "
        "you can continue the workflow once box packing is available.");
}

void OVScanListController::startScanBoxProcessClicked(const QString& feedId) {
    // Box packing (and the listing manager's way into it) has not landed:
    // the seller is told, nothing is opened.
    Log::write(QStringLiteral("Box packing was asked for feed %1; it is not available in this version").arg(feedId));
    Utilities::ShowMessage_title_isError(boxPackingUnavailableMessage(), QStringLiteral("Not available"), true);
}

void OVScanListController::OVSTAStatusExit() { mSTAStatus = nullptr; }
