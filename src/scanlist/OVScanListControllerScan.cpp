// The front half of the road of one scan: the barcode field's text cleaned,
// a book's ISBN-13 turned into its ISBN-10, an FNSKU resolved to the ASIN of
// one of the seller's listings, the catalog lookups in their fixed order,
// the choice of one match, the entry defaults, and the routing to the
// detailed listing window, the missing-dimensions dialog, the pricing step
// and the new or merged row. Everything runs on the GUI thread; the
// marketplace calls wait with the window drawn and input swallowed.
#include "scanlist/OVScanListController.h"
#include "scanlist/RemoteImage.h"
#include "platform/SteadyWindows.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "catalog/CatalogAPI.h"
#include "catalog/Item.h"
#include "catalog/OVProductDetails.h"
#include "feeds/FeedSettings.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingItem.h"
#include "feeds/ReplenishmentUtils.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/CountText.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/Sound.h"
#include "scanlist/DetailedListingLookups.h"
#include "scanlist/OVDetailedListing.h"
#include "scanlist/OVMissingDimension.h"
#include "scanlist/OVMultiChoice.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanRowTickets.h"
#include "scanlist/ScanRoad.h"
#include "spapi/SPAPIClient.h"
#include "spapi/SPAPIUtils.h"

#include <QComboBox>
#include <QTableView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace {

std::atomic<int> g_progressSliceMs{ScanRoadWaits::kProgressSliceMs};
std::atomic<int> g_refocusDelayMs{ScanRoadWaits::kRefocusDelayMs};

const QString kBulk = QStringLiteral("Bulk");

void showInvalid(const QString& message) { Utilities::ShowMessage_title_isError(message, QStringLiteral("Invalid"), true); }

// Lets the run loop draw a progress text that was just posted.
void drawProgress() { Dispatch::pumpFor(ScanRoadWaits::progressSliceMs()); }

void playNotFound() {
    if (!QFile::exists(Sound::resourcePath(QStringLiteral("notfound")))) {
        Log::write(QStringLiteral("Sound file not found."));
        return;
    }
    Sound::play(QStringLiteral("notfound"));
}

// True when the response carries an item list and that list is empty: only
// then does the next lookup of the chain run.
bool foundNothing(const std::optional<searchCatalogItemsResults>& response) {
    return response && response->items && response->items->isEmpty();
}

}  // namespace

// ============================================================================ waits

int ScanRoadWaits::progressSliceMs() { return g_progressSliceMs.load(); }
int ScanRoadWaits::refocusDelayMs() { return g_refocusDelayMs.load(); }

void ScanRoadWaits::set(int progressSliceMs, int refocusDelayMs) {
    g_progressSliceMs.store(std::max(0, progressSliceMs));
    g_refocusDelayMs.store(std::max(0, refocusDelayMs));
}

// ============================================================================ lookup errors

QString ScanRoad::cannotReachText(const QString& reason) {
    return QStringLiteral("Cannot reach the marketplace: %1").arg(reason);
}

QString ScanRoad::lookupErrorText(const QString& error, int lastStatus) {
    // "STOP" is the catalog's final answer for an item it does not have.
    if (error.isEmpty() || error == QLatin1String("STOP")) return QString();
    if (!SPAPIClient::isUnreachableStatus(lastStatus)) return error;
    return cannotReachText(error == QLatin1String("RETRY") ? SPAPIUtils::statusText(lastStatus) : error);
}

// ============================================================================ cleaning

QString ScanRoad::cleanBarcode(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                             u == u' ';
        if (allowed) kept.append(c);
    }
    return kept.trimmed();
}

int ScanRoad::lowestRankIndex(const QList<qint32>& ranks) {
    if (ranks.isEmpty()) return -1;
    int chosen = 0;
    qint32 best = ranks.first();
    for (int i = 1; i < ranks.size(); ++i) {
        const qint32 rank = ranks[i];
        if (rank > 0 && (best <= 0 || rank < best)) {
            chosen = i;
            best = rank;
        }
    }
    return chosen;
}

QString OVScanListController::getBarcode() {
    const QString text = barCodeTextField->text();
    const QString cleaned = ScanRoad::cleanBarcode(text);
    if (cleaned.compare(text, Qt::CaseInsensitive) != 0) barCodeTextField->setText(cleaned);
    return cleaned;
}

// ============================================================================ the scan

void OVScanListController::barCodeEntered() { ProcessBarcode(); }

void OVScanListController::ProcessBarcode() {
    QString code = getBarcode();
    if (code.isEmpty()) return;
    // A book's ISBN-13 is searched as its ISBN-10; the field keeps what was scanned.
    if (code.startsWith(QLatin1String("290")) || code.startsWith(QLatin1String("978"))) {
        code = Utilities::isbn13to10(code);
    }
    searchItemForText(code);
}

QString OVScanListController::productIdTypeForSelectedValue(const QString& type) {
    if (type == QLatin1String("ASIN")) return QStringLiteral("1");
    if (type == QLatin1String("ISBN")) return QStringLiteral("2");
    if (type == QLatin1String("UPC")) return QStringLiteral("3");
    if (type == QLatin1String("EAN")) return QStringLiteral("4");
    return QStringLiteral("1");
}

void OVScanListController::searchItemForText(const QString& scannedCode) {
    QString code = scannedCode;
    // 1. Nothing of the last scan's listing or picture stays.
    current_replinish_Product.reset();
    showImage_imgview(QString(), picProduct);

    // 2. A seller account is needed for every lookup.
    if (!Utilities::isMWSReady()) {
        Utilities::warningMWSAccount();
        return;
    }
    // 3.
    showWarningEUNumberFormat();
    // 4. Automatic ticket printing needs its shelf location or prefix.
    if (PrintTicketUtils::isAutoPrintTicket()) {
        if (PrintTicketUtils::isAdvancedMode()) {
            if (cboShelfLocation->currentText().isEmpty()) {
                showInvalid(QStringLiteral("You turn on 'Auto print MF ticket' but no shelf location is selected"));
                cboShelfLocation->setFocus();
                return;
            }
        } else if (MFTicketSettings().prefix().isEmpty()) {
            showInvalid(QStringLiteral("Please enter the Ticket Prefix in Settings -> Tickets ->Simple"));
            return;
        }
    }

    // 5.
    const bool fbaMode = isScanLabelMode();
    const bool replenishment = isUseReplishment();
    bool preferAsin = false;
    controlStatus(true);

    // 6. An FNSKU of one of the seller's own listings stands for its ASIN.
    if (fbaMode && replenishment && isUseReplishment_allowSeachByFNSKU() && code.size() == 10) {
        showProgressMessage(QStringLiteral("Search FNSKU %1 in your listings ...").arg(code));
        drawProgress();
        ListingAPI api = ListingAPI::InitUsingDefaultAccount();
        QString failure;
        const QList<ListingItem> listings = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api(
            {code}, QStringLiteral("FNSKU"), false, api, &failure);
        // A search that failed part-way stops the scan with its error.
        if (!failure.isEmpty()) {
            IAmFree();
            mAmazonDetails.reset();
            Utilities::ShowMessage_title_isError(failure, QStringLiteral("Error"), true);
            focusBarcode();
            return;
        }
        if (!listings.isEmpty()) {
            code = listings.first().asin();
            preferAsin = true;
            current_replinish_Product = std::make_shared<ListingItem>(listings.first());
        }
    }

    // 7., 8.
    showProgressMessage(QStringLiteral("Search Id %1 on Amazon Catalog ...").arg(code));
    drawProgress();
    QString searchError;
    const std::optional<QList<QJsonObject>> results = SearchProduct_preferAsin(code, preferAsin, &searchError);

    // 9. A lookup that failed says why; only one that found nothing says so.
    if (!results || results->isEmpty()) {
        IAmFree();
        playNotFound();
        mAmazonDetails.reset();
        if (searchError.isEmpty()) {
            showInvalid(QStringLiteral("Product information is not found on Amazon Store"));
        } else {
            Utilities::ShowMessage_title_isError(searchError, QStringLiteral("Error"), true);
        }
        focusBarcode();
        return;
    }

    // 10.
    const int chosen = chooseMatch(*results);
    if (chosen < 0) {
        IAmFree();
        mAmazonDetails.reset();
        focusBarcode();
        return;
    }

    // 11.
    const Item item = Item::initFromDictionary(results->at(chosen));
    auto product = std::make_shared<OVProductDetails>(OVProductDetails::initWithItem(item));
    if (!assignDefaultValues(*product)) {
        IAmFree();
        mAmazonDetails.reset();
        focusBarcode();
        return;
    }
    mAmazonDetails = product;
    showImage_imgview(product->productLargeImagePath, picProduct);

    // 12.
    const bool detailed = Utilities::isDetailedListing();
    if (!testSalesRank_product(detailed, *product)) {
        IAmFree();
        focusBarcode();
        return;
    }

    // 13.
    if (shouldCheckListingRestriction() && !ScanRoad::checkListingRestriction(*this, *product)) return;

    // 14. Routing by listing method and FBA mode.
    if (fbaMode && item.isMissingDimension()) {
        // 16. The seller gives the package dimensions; no row is added.
        IAmFree();
        {
            OVMissingDimension dialog(this);
            dialog.setProduct(product);
            dialog.setItem(item);
            dialog.runModal();
        }
        mAmazonDetails.reset();
        barCodeTextField->clear();
        focusBarcode();
        return;
    }
    if (fbaMode) deleteMissingDimension(product->ASIN);
    if (detailed) {
        // 15.
        showListingDetail(product);
        IAmFree();
        focusBarcode();
        return;
    }

    // 17.
    if (!ScanRoad::priceProduct(*this, *product)) {
        focusBarcode();
        return;
    }

    // 18.
    if (fbaMode && replenishment) {
        processReplenishmentSKU_listMode(product, kBulk);
    } else {
        QPointer<OVScanListController> self(this);
        Dispatch::asyncMain([self, product] {
            if (self) self->addNewRow_replishProduct_listMode(product, nullptr, kBulk);
        });
    }
    // 19.
    IAmFree();
    focusBarcode();
}

std::optional<QList<QJsonObject>> OVScanListController::SearchProduct_preferAsin(const QString& code,
                                                                                  bool preferAsin, QString* error) {
    CatalogAPI api = CatalogAPI::InitUsingDefaultAccount();
    const QStringList codes{code};
    const QString firstPage;
    std::optional<searchCatalogItemsResults> response =
        preferAsin ? api.searchCatalogItemsByItemType_identifiersType_pageToken(codes, QStringLiteral("ASIN"), firstPage)
                   : api.searchCatalogItemsUsingKeyword_pageToken(codes, firstPage);
    for (const char* type : {"ISBN", "EAN", "UPC"}) {
        if (!foundNothing(response)) break;
        response = api.searchCatalogItemsByItemType_identifiersType_pageToken(codes, QString::fromLatin1(type), firstPage);
    }
    if (!preferAsin && foundNothing(response)) response = api.getCatalogItem(code);
    if (error) *error = ScanRoad::lookupErrorText(response ? response->errorText() : QString(), api.lastStatus());
    if (!response) return std::nullopt;
    return response->items;
}

int OVScanListController::chooseMatch(const QList<QJsonObject>& items) {
    if (items.isEmpty()) return -1;
    const QString option = ScanListSettings().multiListingOption();
    if (option == QLatin1String("1")) return 0;
    if (option == QLatin1String("2")) {
        QList<qint32> ranks;
        ranks.reserve(items.size());
        for (const QJsonObject& object : items) ranks.append(Item::initFromDictionary(object).SalesRank());
        return ScanRoad::lowestRankIndex(ranks);
    }
    if (items.size() == 1) return 0;

    // The seller picks the match.
    QList<std::shared_ptr<OVProductDetails>> matches;
    matches.reserve(items.size());
    for (const QJsonObject& object : items) {
        matches.append(std::make_shared<OVProductDetails>(OVProductDetails::initWithItem(Item::initFromDictionary(object))));
    }
    if (!mMultiChoice) mMultiChoice = new OVMultiChoice(this);
    mMultiChoice->setData(matches);
    mMultiChoice->Reset();
    Modal::run(*mMultiChoice);
    const qint64 row = mMultiChoice ? mMultiChoice->selectedRow() : -1;
    if (row < 0 || row >= items.size()) return -1;
    // A new dialog is made for the next choice.
    mMultiChoice->deleteLater();
    mMultiChoice = nullptr;
    return int(row);
}

// ============================================================================ entry defaults

bool OVScanListController::assignDefaultValues(OVProductDetails& product) {
    // The row's quantity is the stored one read as a count: a text that is
    // no count ("12abc", "-1", a code of twenty digits) refuses the scan with
    // its reason, never read as its leading digits or held at a bound.
    const std::optional<qint64> quantity = CountText::typed(FeedSettings().quantity(), CountText::kLargestCount);
    if (!quantity) return false;
    product.qty = qint32(*quantity);
    product.searchID = barCodeTextField->text();
    product.productTypeMessage = QStringLiteral("ASIN");
    product.productType = productIdTypeForSelectedValue(QStringLiteral("ASIN"));
    const ScanListSettings settings;
    product.cpu = Utilities::currency2Float(settings.pricePerUnit());
    product.price = Utilities::currency2Float(settings.totalPrice());

    // The condition shown at the chosen position; a negative position, taken
    // as unsigned, is never below the count.
    product.condition = nullptr;
    const qint64 index = settings.conditionIndex();
    const int count = conditionArrayController ? conditionArrayController->rowCount() : 0;
    if (count > 0 && quint64(index) < quint64(count)) {
        if (StoreObject* object = conditionArrayController->objectAt(int(index))) {
            product.condition = object->as<Condition>();
        }
    }
    product.conditionNote = QStringLiteral("");
    product.conditionNote = settings.selectedConditionNote();

    const auto fixedBound = [](const std::optional<MinMaxConfig>& rule) {
        return rule && rule->mode == QLatin1String("FixedPrice") ? rule->AdjustmentValue : 0.0f;
    };
    product.minprice = fixedBound(mMinPriceMode);
    product.maxprice = fixedBound(mMaxPriceMode);
    return true;
}

// ============================================================================ detailed listing

void OVScanListController::showListingDetail(const std::shared_ptr<OVProductDetails>& product) {
    barCodeTextField->clear();
    if (!mDetailedListing) {
        mDetailedListing = new OVDetailedListing(this, DetailedListingLookups::forActiveAccount(), this);
    }
    // The window fills itself for the product: by its load handler on its
    // first opening, by its set-up on every later one.
    mDetailedListing->openFor(this, product);
}

// ============================================================================ picture and focus

void OVScanListController::showImage_imgview(const QString& link, QLabel* imageView) {
    // No time-out of its own beyond the transfer layer's, no retry, no cache.
    RemoteImage::show(imageView, link, 300, true);
}

void OVScanListController::focusBarcode() {
    QPointer<QLineEdit> field(barCodeTextField);
    QTimer::singleShot(ScanRoadWaits::refocusDelayMs(), this, [field] {
        // A field that has the focus already (given back when the screen
        // became free) may be taking the next code: it is left alone; a busy
        // field gets it back when the screen is free.
        // A code the scan kept is selected whole, so the next scan replaces it;
        // a click held from before this wins no focus from the field.
        FocusKeeper::returnTo(field);
    });
}
