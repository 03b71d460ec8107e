// The steps between the choice of a catalog match and the new row: the
// sales-rank test, the listing-restriction check and the pricing step, with
// the extended price panel that shows the offer prices of the last scan.
#include "scanlist/OVScanListController.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/FeesModels.h"
#include "catalog/OVProductDetails.h"
#include "catalog/PriceAPI.h"
#include "catalog/PriceValues.h"
#include "catalog/ProcessOffers.h"
#include "catalog/RestrictionAPI.h"
#include "catalog/ShowListingRestriction.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"
#include "platform/Sound.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanRoad.h"

#include <QLabel>
#include <QLocale>
#include <QScrollArea>

#include <chrono>
#include <exception>

// ============================================================================ sales rank

bool OVScanListController::testSalesRank_product(bool /*detailedListing*/, const OVProductDetails& product) {
    // Clears the rejection left by an earlier scan, so the label is visible after this call only
    // if this product is rejected.
    lblRejectMessage->hide();
    bool pass = true;
    QString reason;
    try {
        qint64 threshold = 0;
        const ScanListSettings settings;
        // Any rank below 1 counts as no rank. With this setting on, such a product is rejected
        // here and the threshold stays 0, unread; with it off, it goes on to the threshold test,
        // which it passes.
        if (settings.detailRejectNoSalesRank() && product.saleRankInt() < 1) {
            reason = QStringLiteral("No Salesrank");
            pass = false;
        } else {
            threshold = NSString::integerValue(settings.detailSalesRank());
        }
        // A rank equal to the threshold passes; a product without rank (0) passes any threshold.
        if (pass && threshold > 0 && product.saleRankInt() > threshold) {
            // The threshold is written without group separators, so 100000 reads "100000" and not
            // "100,000".
            QLocale locale;
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            reason = QStringLiteral("Salesrank is bigger than your threshold %1").arg(locale.toString(threshold));
            pass = false;
        }
        if (!pass) {
            lblRejectMessage->setText(reason);
            lblRejectMessage->show();
            Sound::play(QStringLiteral("reject"));
            Dispatch::holdFor(std::chrono::seconds(1));  // drawn; what is typed meanwhile is read after it
        }
    } catch (const std::exception& e) {
        // The exception ends here and the result keeps the value it had: thrown while the settings
        // are read, it leaves the product passing; thrown after a rejection was decided, the
        // product stays rejected.
        Utilities::LogException_showMsg(e, false);
    }
    return pass;
}

// ============================================================================ listing restriction

bool OVScanListController::shouldCheckListingRestriction() const {
    return ScanListSettings().showRestriction();
}

// True leaves the screen busy, because the caller goes straight on with the product. On false the
// screen is already free and the focus is back on the barcode field, so the caller only has to
// return.
bool ScanRoad::checkListingRestriction(ScanRestrictionHost& screen, const OVProductDetails& product) {
    screen.IAmBusy(QStringLiteral("Check Listing Restriction ...."));
    // A product without a condition is checked with an empty condition text.
    const QString condition = product.condition ? product.condition->message() : QString();
    const RestrictionResult result =
        RestrictionAPI::InitUsingDefaultAccount().getListingsRestrictions_ListCondition(product.ASIN, condition);
    // A failed check stops the scan; it is not taken as "no restriction".
    if (!result.error.isEmpty()) {
        Utilities::ShowMessage_title_isError(result.error, QStringLiteral("Error"), true);
        screen.IAmFree();
        screen.focusBarcode();
        return false;
    }
    // A missing list and an empty one both mean that nothing restricts the listing.
    if (result.restrictions && !result.restrictions->isEmpty()) {
        // Only the first restriction is shown.
        ShowListingRestriction window(screen.hostWindow());
        window.restriction = result.restrictions->first();
        Modal::run(window);
        if (window.isContinue()) return true;
        screen.IAmFree();
        screen.focusBarcode();
        return false;
    }
    return true;
}

// ============================================================================ pricing

bool ScanRoad::priceProduct(ScanPricingHost& screen, OVProductDetails& product) {
    // 1.
    FBAFee fees;
    // One entry per wanted condition, New before Used, sent together in a single call. If neither
    // is wanted, no call is made, the summaries stay empty and the price rules below run with a
    // null summary.
    QList<ItemOfferRequest> requests;
    const PriceMode rule = screen.getPriceMode();
    // 2., 3.
    if (screen.shouldGetNewOffer()) requests.append({product.ASIN, QStringLiteral("New")});
    if (screen.shouldGetUsedOffer()) requests.append({product.ASIN, QStringLiteral("Used")});
    // 4.
    QList<PriceValues> summaries;
    if (!requests.isEmpty()) {
        screen.IAmBusy(QStringLiteral("Get Offers ...."));
        const GetItemOffersBatchResponse reply = PriceAPI::InitUsingDefaultAccount().getOffers(requests);
        summaries = ProcessOffers::ProcessPrices(reply.responses);
        // The row is still priced by the rules, but never from missing offers
        // without the seller being told.
        if (!reply.error.isEmpty()) Utilities::ShowMessage_title_isError(reply.error, QStringLiteral("Error"), true);
    }
    // 5.
    screen.showExtendedPrice_product(requests.isEmpty() ? nullptr : &summaries, product);
    // 6.
    const PriceValues* summary = summaries.isEmpty() ? nullptr : &summaries.first();
    // 7.
    const std::optional<PriceMode> backup = screen.getBackupPrice();
    // The price is set before the fee preview, which receives the product with this price in it.
    // The backup pointer refers to the local copy above and is null when no backup rule is set.
    product.price = ProcessOffers::CalculatePrice_mode_backup(summary, rule, backup ? &*backup : nullptr);
    // 8.
    const MinMaxConfig minRule = screen.getMinPriceMode().value_or(MinMaxConfig::InitWithDefaults());
    const MinMaxConfig maxRule = screen.getMaxPriceMode().value_or(MinMaxConfig::InitWithDefaults());
    // These bounds come from the offer summary and the rules alone. They are handed on in the
    // product to the last min/max step, which runs once the fee and profit steps are done.
    product.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(summary, minRule);
    product.maxprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(summary, maxRule);
    // 9., 10.
    if (screen.shouldGetFeePreview()) fees = ProcessOffers::getFBAFee(product);
    if (fees.failed()) {
        // Shown by the fees call. Bounds and profit from fees of nothing
        // would be sent as if the marketplace had said so.
        screen.IAmFree();
        // The screen is free here, but the focus is left to the caller, unlike in the restriction
        // check.
        return false;
    }
    product.feepreviewPercent = fees.ReferralFeePercent;
    // 11.
    ProcessOffers::processFee_fees_isFBA(product, fees, screen.isScanLabelMode());
    // 12., 13.
    product.markup = 0;
    // Profit for one unit, whatever the quantity: a price of 20 with markup 0, cost 8 and fee 5
    // gives 7. The fee is read from the product, so the fee step has to come first.
    product.profit = product.price + product.markup - product.cpu - product.fee;
    // 14.
    ProcessOffers::processFutherMinMax_minmode_maxmode(product, minRule, maxRule);
    // 15.
    screen.IAmFree();
    return true;
}

// ============================================================================ extended price panel

void OVScanListController::showExtendedPrice_product(const QList<PriceValues>* summaries,
                                                     const OVProductDetails& product) {
    if (!mshouldShowExtendedData) return;
    // No request made (null) and no summary returned (empty list) look the same on the panel: each
    // field shows "0", while a real price of zero shows "0.00".
    const PriceValues* summary = summaries && !summaries->isEmpty() ? &summaries->first() : nullptr;
    struct Shown {
        const char* name;
        float PriceValues::*price;
    };
    // Each name must equal the text that encodeExtendedDataNumber2 gives for the label's tag,
    // letter for letter; otherwise getPriceItem finds no label and the price is skipped.
    static const Shown kPrices[] = {
        {"USED - Lowest MF", &PriceValues::lowUsedMFPrice},     {"NEW - Lowest MF", &PriceValues::lowNewMFPrice},
        {"USED - Lowest FBA", &PriceValues::lowUsedFBAPrice},   {"NEW - Lowest FBA", &PriceValues::lowNewFBAPrice},
        {"USED - Buy Box", &PriceValues::lowUsedBuyBoxPrice},   {"NEW - Buy Box", &PriceValues::lowNewBuyBoxPrice},
    };
    for (const Shown& shown : kPrices) {
        QLabel* field = getPriceItem(QString::fromLatin1(shown.name));
        if (!field) continue;
        // Set once: each change of a label's text lays it out and draws it again.
        field->setText(summary ? QString::asprintf("%.2f", double(summary->*shown.price)) : QStringLiteral("0"));
    }
    // The rank comes from the product and not from the offers, yet it too shows "0" without a
    // summary. It is formatted like a price: 1234 becomes "1,234.00" in a US English locale.
    if (QLabel* field = getPriceItem(QStringLiteral("Sales Rank"))) {
        field->setText(summary ? QLocale().toString(double(Utilities::currency2Float(product.saleRank)), 'f', 2)
                               : QStringLiteral("0"));
    }
}

// Null means the price is switched off, the panel has no content or no label matches; callers skip
// the field then.
QLabel* OVScanListController::getPriceItem(const QString& name) const {
    if (!isShownAnPrice(name)) return nullptr;
    QWidget* content = lstExtendedPrice ? lstExtendedPrice->widget() : nullptr;
    if (!content) return nullptr;
    // Looks at direct children only, so a label nested in another widget of the panel is not
    // found.
    for (QObject* child : content->children()) {
        auto* field = qobject_cast<QLabel*>(child);
        if (!field) continue;
        // A label without the property reads as tag 0, not as untagged; only a negative tag is
        // passed over.
        const int tag = field->property("tag").toInt();
        if (tag < 0) continue;
        if (encodeExtendedDataNumber2(tag) == name) return field;
    }
    return nullptr;
}
