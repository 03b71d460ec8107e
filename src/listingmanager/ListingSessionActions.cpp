// What the listing sessions tab does with the action keys of its rows.
#include "listingmanager/ListingSession.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedUtils.h"
#include "importexport/frmExport.h"
#include "inbound/FulfillmentInbound2024.h"
#include "listingmanager/frmLabelsOptions.h"
#include "listingmanager/frmListingError.h"
#include "listingmanager/frmRelistOptions.h"
#include "listingmanager/frmSummary.h"
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "spapi/SPAPIUtils.h"
#include "sta/STAUtilities.h"
#include "sta/frmChangeSTAName.h"

#include <QFile>
#include <QTableWidget>
#include <QUrl>

#include <exception>

namespace {

// The answer of AskYesNo_title_isWarning that counts as consent. The callers compare with it
// exactly, so any other answer leaves the data as it is.
constexpr long long kYes = 1000;

// Saves the main store context and answers whether that worked. Without an app or a context it
// returns false and leaves errorText untouched, so a caller's string is then still empty; the text
// is filled only when the save itself failed.
bool saveMainContext(QString* errorText) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return false;
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    if (errorText) *errorText = error.toString();
    return false;
}

}  // namespace

// Routes a row's action key to its handler, comparing whole texts with case. The null check here
// is the one the handlers rely on: they dereference the row without testing it. Three of the keys
// come from ListingStageRules::nextStep as okMode: ViewShipment, ContinueInOV and New. A key that
// matches nothing is shown in a message together with the batch id.
void ListingSession::handleFunction_feed(const QString& action, const FeedManagerRowPtr& feed) {
    if (!feed) return;
    if (action == QLatin1String("Refresh")) {
        reloadRowByBatchId(feed->batchid);
    } else if (action == QLatin1String("Delete")) {
        DeleteFeed(feed);
    } else if (action == QLatin1String("OpenInSC")) {
        openInSC(feed);
    } else if (action == QLatin1String("Errors")) {
        showFeedError(feed);
    } else if (action == QLatin1String("Labels")) {
        printLabels(feed);
    } else if (action == QLatin1String("ProfitSummary")) {
        showSummary(feed);
    } else if (action == QLatin1String("FeedReport")) {
        Feed* stored = FeedUtils::getFeed(feed->batchid);
        FeedUtils::getProcessingReport_resultFeedDocumentId_openFile(stored, feed->FeedDocumentId, true);
        // The feed is looked up a second time so that the row takes its figures as they stand
        // after the report call. If it is no longer found, the row keeps its old ones.
        if (Feed* after = FeedUtils::getFeed(feed->batchid)) {
            feed->haserror = after->haserror();
            // A count the store holds as null becomes 0 in the row, here and for processed.
            feed->successful = after->isNull(QStringLiteral("successful")) ? 0 : after->successful();
            feed->processed = after->isNull(QStringLiteral("processed")) ? 0 : static_cast<qint64>(after->processed());
        }
    } else if (action == QLatin1String("ViewShipment")) {
        ViewShipment(feed);
    } else if (action == QLatin1String("ContinueInOV")) {
        ContinueInOV(feed);
    } else if (action == QLatin1String("New")) {
        NewSTA(feed);
    } else if (action == QLatin1String("Relist")) {
        Relist(feed);
    } else if (action == QLatin1String("changeSTAName")) {
        changeSTAName(feed);
    } else if (action == QLatin1String("Export")) {
        Export(feed);
    } else {
        Utilities::ShowMessage_title_isError(QStringLiteral("%1 = %2").arg(action, feed->batchid), action, false);
    }
}

// Deletes a batch after a confirmation: first the STA and the feeds' links to it, then the feed,
// then the save, and last the row in the list. When deleteByID returns false, neither the save nor
// the removal of the row takes place.
void ListingSession::DeleteFeed(const FeedManagerRowPtr& feed) {
    const QString message = QStringLiteral("This function will delete related data to this batch in Orvanta only.") +
                            QStringLiteral("\nIt does not change any data on your Amazon account.") +
                            QStringLiteral("\n\nAre you sure want to delete the batch #%1").arg(feed->batchid);
    if (Utilities::AskYesNo_title_isWarning(message, QStringLiteral("Delete Confirm"), true) != kYes) return;
    // A feed that never got an STA has an empty STAID and goes straight to its own deletion.
    if (!feed->STAID.isEmpty()) {
        STAUtilities::deleteSTA(feed->STAID);
        FeedUtils::unlinkFeedsWithSTA(feed->STAID);
    }
    if (!FeedUtils::deleteByID(feed->batchid)) return;
    // The deletion is written at once, so it is still gone at the next opening.
    QString error;
    if (!saveMainContext(&error)) Utilities::LogError_showMsg(error, true);
    // By its id: the rows may have been loaded anew while the question was open.
    m_data.removeIf([&feed](const FeedManagerRowPtr& row) { return row->batchid == feed->batchid; });
    // Only m_data was changed above; the table shows m_filteredData, so the filter has to run
    // again.
    filterTableData();
}

void ListingSession::openInSC(const FeedManagerRowPtr& feed) {
    try {
        FulfillmentInbound2024 api = FulfillmentInbound2024::InitUsingDefaultAccount();
        // Without a credential the address is asked for with an empty marketplace id. The path is
        // appended directly, so the base has to end with a slash.
        const QString base =
            SPAPIUtils::getSellerCentralURL(api.credential ? api.credential->marketplaceid : QString());
        const QString address =
            QStringLiteral("%1fba/sendtoamazon?wf=%2").arg(base, SPAPIUtils::encodeValue(feed->inboundPlanId));
        Browser::open(QUrl(address));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void ListingSession::showFeedError(const FeedManagerRowPtr& feed) {
    frmListingError dialog(this);
    dialog.setFeed(feed);
    Modal::run(dialog);
    Dispatch::pumpFor(100);
}

// The dialog prints FNSKU and 30-up labels itself. Only its shipping label button leaves 0 as the
// selected action, and that choice is passed to the window under the key Labels.
void ListingSession::printLabels(const FeedManagerRowPtr& feed) {
    frmLabelsOptions dialog(this);
    dialog.setFeed(feed);
    Modal::run(dialog);
    Dispatch::pumpFor(100);
    if (dialog.selectedAction() == 0) handOn(QStringLiteral("Labels"), feed);
}

void ListingSession::showSummary(const FeedManagerRowPtr& feed) {
    frmSummary dialog(this);
    dialog.setFeed(feed);
    Modal::run(dialog);
    Dispatch::pumpFor(100);
}

// Does nothing until the row has a shipment, the same condition under which nextStep offers this
// key.
void ListingSession::ViewShipment(const FeedManagerRowPtr& feed) {
    if (feed->shipmentCount > 0) handOn(QStringLiteral("ViewShipment"), feed);
}

void ListingSession::ContinueInOV(const FeedManagerRowPtr& feed) {
    if (!feed->STAID.isEmpty()) handOn(QStringLiteral("ContinueInOV"), feed);
}

// Starts a new workflow from the feed's ready SKUs. With 10 SKUs, 0 ready is refused, 7 ready asks
// first, and 10 ready goes on without a question. The key handed on is NewSTA, although the row's
// button sends New.
void ListingSession::NewSTA(const FeedManagerRowPtr& feed) {
    if (!(feed->readycount > 0)) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("SKUs in this feed is not ready to create shipments.\nPlease wait some minutes then try again"),
            QStringLiteral("Not Ready"), true);
        return;
    }
    if (feed->skucount > feed->readycount &&
        Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure you want to proceed before all items are ready?"),
                                            QStringLiteral("Not Ready"), true) != kYes) {
        return;
    }
    handOn(QStringLiteral("NewSTA"), feed);
}

// Reuses the batch's listing file. Both the file name in the row and the file itself must exist
// before the options are shown, since each choice is about its contents.
void ListingSession::Relist(const FeedManagerRowPtr& feed) {
    if (feed->listfile.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Listing file in this batch not found"),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    if (!QFile::exists(Utilities::BuildSentFile(feed->listfile))) {
        Utilities::ShowMessage_title_isError(QStringLiteral("File not found: %1").arg(feed->listfile),
                                             QStringLiteral("Invalid"), true);
        return;
    }
    frmRelistOptions dialog(this);
    // The dialog works on a copy, so what it changes there does not reach the row in the table.
    // The row itself is what is handed on below.
    dialog.setFeed(feed->copyWithZone());
    Modal::run(dialog);
    Dispatch::pumpFor(200);
    QString key;
    // Choice 0 and choice 2 go on at once, choice 1 only after a confirmation. A declined question
    // or any other value, such as a cancelled dialog, leaves the key empty and nothing is handed
    // on.
    switch (dialog.selectedAction()) {
    case 0: key = QStringLiteral("ToListScreen"); break;
    case 1:
        if (Utilities::AskYesNo_title_isWarning(
                QStringLiteral("Are you sure you want to import your items into the workflow creation screen?"),
                QStringLiteral("Clone Batch"), true) == kYes) {
            key = QStringLiteral("ToNewWorkFlow");
        }
        break;
    case 2: key = QStringLiteral("FailedItems"); break;
    default: break;
    }
    if (!key.isEmpty()) handOn(key, feed);
}

// Renames the plan at the marketplace, then the stored batch and feed, then the row. Each step
// runs only if the one before it succeeded, so a refusal keeps the old name everywhere.
void ListingSession::changeSTAName(const FeedManagerRowPtr& feed) {
    frmChangeSTAName dialog(this);
    dialog.setStaName(feed->feedname);
    Modal::run(dialog);
    Dispatch::pumpFor(100);
    if (dialog.selectedAction() != 1) return;
    const QString name = dialog.staName();

    // The marketplace takes the new plan name first; a refusal changes nothing here.
    if (!feed->inboundPlanId.isEmpty()) {
        // The id and the name are captured by value, so the task does not depend on the row while
        // it runs.
        const QString planId = feed->inboundPlanId;
        const GeneralResponse reply = Dispatch::runWaiting<GeneralResponse>([planId, name] {
            FulfillmentInbound2024 api = FulfillmentInbound2024::InitUsingDefaultAccount();
            return api.updateInboundPlanName_name(planId, name);
        });
        if (reply.hasError()) {
            Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
            return;
        }
    }
    // Either record may be missing and is then skipped. A row without an inbound plan comes here
    // directly, as there is no plan to rename.
    if (Batch* batch = STAUtilities::getBatch(feed->STAID)) batch->setName(name);
    if (Feed* stored = FeedUtils::getFeed(feed->batchid)) stored->setFeedname(name);
    QString error;
    if (!saveMainContext(&error)) {
        Utilities::LogError_showMsg(error, true);
        return;
    }
    // The row takes the name only after the save, so a failed save leaves the old name on display.
    feed->feedname = name;
    // The row as shown now, by its id: the rows may have been loaded anew meanwhile.
    for (qsizetype index = 0; index < m_filteredData.size(); ++index) {
        if (m_filteredData.at(index)->batchid != feed->batchid) continue;
        m_filteredData.at(index)->feedname = name;
        reloadRow(index);
        break;
    }
}

// The export window gets the file name and the batch id rather than the row. Exceptions from its
// set-up or its run end here in a message.
void ListingSession::Export(const FeedManagerRowPtr& feed) {
    try {
        frmExport window(this);
        window.setFeed(feed->listfile, feed->batchid);
        Modal::run(window);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
