// Listing submission from the main screen: the List menu, the checks before
// a listing, the confirmation, the start of the screen's ListingSubmitter
// (which builds and sends the feed on the background queue), and the
// completion on the GUI thread that records what was sent and empties the
// list.
#include "scanlist/OVScanListController.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreError.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ProductTypeAPI.h"
#include "feeds/FeedAPI.h"
#include "feeds/FeedSettings.h"
#include "feeds/FeedUtils.h"
#include "feeds/ListingFeedUtils.h"
#include "feeds/ListingSends.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "scanlist/ListingSubmitter.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanListSettings.h"

#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <exception>

namespace {

// What one kind of listing sends and says.
struct ListingKind {
    QString mytype;
    QString question;
    bool isFBA = false;
    bool isSTA = false;
};

ListingKind kindOf(int tag, bool fbaMode) {
    if (tag == OVScanListController::kListSTATag && fbaMode) {
        return {QStringLiteral("STA"),
                QStringLiteral("Are you sure you want to list these items Fulfilled by Amazon and then start a new "
                               "workflow?"),
                true, true};
    }
    if (tag == OVScanListController::kListSTATag || tag == OVScanListController::kListFBATag) {
        return {QStringLiteral("FBA"), QStringLiteral("Are you sure you want to list these items Fulfilled by Amazon?"),
                true, false};
    }
    return {QStringLiteral("MF"), QStringLiteral("Are you sure you want to list these items Fulfilled by Merchant?"),
            false, false};
}

bool isAmazonTag(int tag) {
    return tag == OVScanListController::kListFBATag || tag == OVScanListController::kListSTATag;
}

}  // namespace

// ============================================================================ the List menu

int OVScanListController::menuTag(const QAction* item) { return item ? item->property("tag").toInt() : 0; }

void OVScanListController::setupNewListingMenu() {
    if (!mnuFBA) return;
    const bool showFulfilledByAmazon = ScanListSettings().showFulfilledByAmazon();
    if (mScanLabelMode.load() || showFulfilledByAmazon) {
        mnuFBA->setVisible(true);
        mnuFBA->setProperty("tag", showFulfilledByAmazon ? kListFBATag : kListSTATag);
    } else {
        mnuFBA->setVisible(false);
    }
}

void OVScanListController::cmdListBttClick(QWidget* sender) {
    if (!sender || !mnuListing) return;
    // The last item shown positions the menu.
    QAction* positioning = nullptr;
    const QList<QAction*> items = mnuListing->actions();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if ((*it)->isVisible()) {
            positioning = *it;
            break;
        }
    }
    if (!positioning) return;
    // That item's top-left corner goes 30 points above the button's left top corner.
    const QPoint at = sender->mapToGlobal(QPoint(0, 0)) - QPoint(0, 30);
    mnuListing->popup(at, positioning);
}

void OVScanListController::ScanBoxAndShipClicked(QAction* sender) { listingButtonClick(menuTag(sender)); }

void OVScanListController::ListByMerchantClicked(QAction* sender) { listingButtonClick(menuTag(sender)); }

// ============================================================================ checks and confirmation

void OVScanListController::listingButtonClick(int tag) {
    try {
        // The menu bar's List entries stay reachable while a listing runs;
        // one listing at a time.
        if (mIsProcessing.load()) return;
        // A listing written down and not settled is settled first, before
        // any question about the rows: what it sent is never sent again
        // without the seller's decision.
        if (settleWrittenListings()) return;
        if (!isValidToList()) return;
        if (!isAmazonTag(tag) && !validateShippingTemplate()) return;
        // A condition the feed does not know, or an amount or a quantity
        // that cannot be read, stops the listing before anything is sent.
        const QList<ListingFeedRow> rows = ListingFeedRow::snapshot(productsToList());
        for (const QString& stop : {ListingFeedUtils::unknownConditionError(rows), ListingFeedUtils::invalidPriceError(rows),
                                    ListingFeedUtils::invalidQuantityError(rows)}) {
            if (stop.isEmpty()) continue;
            Utilities::ShowMessage_title_isError(stop, QStringLiteral("Error"), true);
            return;
        }
        const ListingKind kind = kindOf(tag, mScanLabelMode.load());
        if (Utilities::AskYesNo_title_isWarning(kind.question, QStringLiteral("Confirm Listing"), false) !=
            kAlertFirstButton) {
            return;
        }
        performList_isSTA_mytype(kind.isFBA, kind.isSTA, kind.mytype);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

bool OVScanListController::isValidToList() {
    if (!Utilities::isMWSReady()) {
        Utilities::warningMWSAccount();
        return false;
    }
    const QList<ScanListObject*> rows = productsToList();
    if (rows.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please enter product to list."), QStringLiteral("Invalid"),
                                             true);
        return false;
    }
    // The first row whose price the seller does not accept stops the listing.
    for (ScanListObject* row : rows) {
        if (!ProcessOffers::isPriceOK1(*row)) return false;
    }
    return true;
}

bool OVScanListController::validateShippingTemplate() {
    const QString wanted = Utilities::TrimString(FeedSettings().shippingTemplate());
    if (wanted.isEmpty()) return true;
    // The cached templates, or a download while the screen waits.
    const std::optional<ShippingTemplates> templates =
        Dispatch::runWaiting<std::optional<ShippingTemplates>>([] {
            return ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false);
        });
    if (templates) {
        for (const QString& name : *templates) {
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) return true;
        }
    }
    Utilities::ShowMessage_title_isError(
        QStringLiteral("The shipping template '%1' is not valid.\nPlease select a value from the list.").arg(wanted),
        QStringLiteral("Invalid Shipping Template"), true);
    return false;
}

// ============================================================================ start and submission

void OVScanListController::performList_isSTA_mytype(bool isFBA, bool isSTA, const QString& mytype) {
    boxInprogress->show();
    lblCurrentProcessStatus->setText(QStringLiteral("Please wait ...."));
    controlStatus(true);
    mIsProcessing.store(true);
    mPreviousProcessOK.store(false);
    // The feed is built from the rows as they are now.
    const QList<ListingFeedRow> rows = ListingFeedRow::snapshot(productsToList());
    Log::write(QStringLiteral("Listing %1 row(s), kind %2").arg(rows.size()).arg(mytype));
    m_currentListingId = ListingSends::newListingId();
    m_listing->start(isFBA, isSTA, mytype, rows, m_currentListingId);
}

QString OVScanListController::performListing_isFBA_mytype(bool keepRows, bool isFBA, const QString& mytype,
                                                          const QList<ListingFeedRow>& rows) {
    // The rows stay until the completion removes them.
    Q_UNUSED(keepRows);
    return ListingSubmitter::performListing_isFBA_mytype(this, nullptr, isFBA, mytype, rows);
}

void OVScanListController::saveFeedSKUs(const QString& feedId) {
    Dispatch::asyncMain([feedId] { FeedUtils::saveFBAFeedSKUs(feedId); });
}

// ============================================================================ completion

void OVScanListController::completeListing(bool isFBA, bool isSTA, const QString& feedId) {
    mPreviousProcessOK.store(true);
    try {
        // 1. The sent-list file; a failure here does not stop the completion.
        try {
            saveHistoryFile_feedid(productsToList(), feedId);
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
        // 2. UPC-to-ASIN mappings of the sent rows.
        BuildCatalogFromProductTable();
        // 3. The whole list leaves the screen and the store. The save is
        //    retried and a failure is shown, so sent rows never come back.
        if (mainContext) {
            for (ScanListObject* row : productsToList()) mainContext->deleteObject(row);
            // The listing's record leaves with its rows, in the same save.
            ListingSends::deleteIn(mainContext, m_currentListingId);
            StoreError error;
            if (!mainContext->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
                Utilities::LogError_showMsg(error.toString(), true);
            }
        }
        // 4.
        endListingBusyState();
        checkShowSummary();
        // 5.
        finishSentFeed_feedId_isSTA(isFBA, feedId, isSTA);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        // The screen never stays locked after a listing.
        endListingBusyState();
    }
}

// ============================================================================ listings written down and not settled

bool OVScanListController::settleWrittenListings() {
    if (mIsProcessing.load() || m_listing->isRunning()) return false;
    if (ListingSends::standing().isEmpty()) return false;
    if (!Utilities::isMWSReady()) return false;
    boxInprogress->show();
    lblCurrentProcessStatus->setText(QStringLiteral("Checking with Amazon the listing sent before ..."));
    controlStatus(true);
    mIsProcessing.store(true);
    if (m_listing->settle()) return true;
    endListingBusyState();
    return false;
}

void OVScanListController::listingsSettled(const QList<ListingSettlement>& settled) {
    for (const ListingSettlement& each : settled) {
        try {
            // A feed another program may have made is the seller's to take.
            const ListingSettlement s =
                each.outcome == ListingSettlement::Outcome::Unconfirmed ? askSellerAboutFeed(each) : each;
            const ListingSendRecord& send = s.send;
            switch (s.outcome) {
            case ListingSettlement::Outcome::Unreachable:
                Utilities::ShowMessage_title_isError(unsettledText(send, s.error), QStringLiteral("Listing Not Settled"),
                                                     true);
                continue;
            case ListingSettlement::Outcome::NotMade:
                // A record that stays was said; it is settled again before the next List.
                if (!ListingSends::remove(send)) continue;
                // A feed the seller did not take needs no word more.
                if (each.outcome != ListingSettlement::Outcome::Unconfirmed) {
                    Utilities::ShowMessage_title_isError(notMadeText(send), QStringLiteral("Listing Not Sent"), true);
                }
                continue;
            case ListingSettlement::Outcome::Unconfirmed:
                continue;  // never followed unrecorded
            case ListingSettlement::Outcome::Found:
                break;
            }
            // A feed the marketplace refused is recorded; its rows stay for a resend.
            if (s.status.compare(QLatin1String("CANCELLED"), Qt::CaseInsensitive) == 0 ||
                s.status.compare(QLatin1String("FATAL"), Qt::CaseInsensitive) == 0) {
                // The rows stay either way; a record that stays (said) is
                // found refused again before the next List.
                static_cast<void>(ListingSends::remove(send));
                Utilities::ShowMessage_title_isError(FeedAPI::notAcceptedText(s.status), QStringLiteral("Sending Data"),
                                                     true);
                Utilities::ShowMessage_title_isError(QStringLiteral("Data was not sent to Amazon"),
                                                     QStringLiteral("Failed Sending Data"), true);
                continue;
            }
            // Followed as any accepted feed: the sent-list file, the mappings,
            // the rows of the listing off the list with its record, then the
            // message or the workflow's hand-off.
            QList<ScanListObject*> rows;
            for (ScanListObject* row : productsToList()) {
                if (send.skus.contains(row->mSKU())) rows << row;
            }
            const Feed* stored = FeedUtils::getFeed(s.feedId);
            if (!rows.isEmpty() && (!stored || stored->listfile().isEmpty())) {
                try {
                    saveHistoryFile_feedid(rows, s.feedId);
                } catch (const std::exception& e) {
                    Utilities::LogException_showMsg(e, true);
                }
            }
            BuildCatalogFromProductTable();
            if (mainContext) {
                for (ScanListObject* row : rows) mainContext->deleteObject(row);
                ListingSends::deleteIn(mainContext, send.listingId);
                StoreError error;
                if (!mainContext->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
                    Utilities::LogError_showMsg(error.toString(), true);
                }
            }
            mPreviousProcessOK.store(true);
            endListingBusyState();
            checkShowSummary();
            finishSentFeed_feedId_isSTA(send.isFBA, s.feedId, send.isSTA);
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
    }
    endListingBusyState();
}

void OVScanListController::saveHistoryFile_feedid(const QList<ScanListObject*>& rows, const QString& feedId) {
    const QString name = QStringLiteral("sent-") + Utilities::getSentFileWithoutPath();
    const QString path = ExportFile_isFullPath_newProducts_replenishProducts(name, false, rows, nullptr);
    FeedUtils::AttatchFile_filename(feedId, path);
}

void OVScanListController::finishSentFeed_feedId_isSTA(bool isFBA, const QString& feedId, bool isSTA) {
    Log::write(QStringLiteral("Listing complete, feed %1").arg(feedId));
    const auto& openFeedStatus = MainScreenServices::shared().openFeedStatus;
    if (isFBA && isSTA && mScanLabelMode.load() && openFeedStatus) {
        mSTAStatus = openFeedStatus(*this, feedId);
        return;
    }
    Utilities::ShowMessage_title_isError(QStringLiteral("Listing Complete! Please wait at least 5 minutes for the "
                                                        "listings to appear in your Amazon seller central account."),
                                         QStringLiteral("OK"), false);
}

void OVScanListController::endListingBusyState() {
    mIsProcessing.store(false);
    // The List button comes back with the rest of the screen.
    controlStatus(false);
}

bool OVScanListController::waitForListing(int timeoutMs) { return m_listing->waitForFinalStep(timeoutMs); }

int OVScanListController::listingsStarted() const { return m_listing->started(); }
