// How the detailed listing window ends: List (or Enter in the price field),
// Grade through the condition-note builder, or Close; a listed or graded
// record goes back to the main screen.
#include "scanlist/OVDetailedListing.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/CatalogSettings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/ProcessOffers.h"
#include "platform/Dispatch.h"
#include "scanlist/DetailedListingHost.h"
#include "scanlist/DetailedListingNoteBuilder.h"
#include "scanlist/ScanListSettings.h"
#include "spapi/ConsentView.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {
float typedMoney(const QLineEdit* field) { return Utilities::currency2Float(field->text()); }
}  // namespace

void OVDetailedListing::cmdListClick() { processListing(); }

void OVDetailedListing::txtPriceEnter() { processListing(); }

// Both callers work from the field texts. List passes true; Grade passes false because it has
// already written price and cpu itself.
void OVDetailedListing::copyFieldsToRecord(bool withPriceFields) {
    OVProductDetails& product = *m_data;
    if (withPriceFields) {
        product.price = typedMoney(txtPrice);
        product.cpu = typedMoney(txtBuyPrice);
    }
    product.minprice = typedMoney(spMinPrice);
    product.maxprice = typedMoney(spMaxPrice);
    // The record's markup is an amount added to the price: a percentage in
    // the field becomes its share of the price.
    product.markup = markupAmount();
    product.fee = typedMoney(txtFBAPrice);
    product.profit = typedMoney(txtProfit);
}

void OVDetailedListing::processListing() {
    if (!m_data || m_unloading) return;
    copyFieldsToRecord(true);
    // A refused price leaves the window open and nothing is handed back. The record already holds
    // the field values by then, and the next List copies them afresh.
    if (!ProcessOffers::isPriceOK(*m_data)) return;
    OVProductDetails& product = *m_data;
    // Replaces the profit just copied from txtProfit with one computed from the record's own
    // amounts: price 20, markup 2, cpu 5 and fee 6 give 11.
    product.profit = product.price + product.markup - product.cpu - product.fee;
    saveSetting();
    // Must be set before unloadme(), which picks Accepted or Rejected from it.
    m_handedBack = true;
    unloadme();
    // Events are delivered while this waits. m_unloading is set by now, so a second List or Grade
    // click returns at its guard and the record goes back once.
    Dispatch::pumpFor(500);
    handBack();
}

void OVDetailedListing::cmdGradeClick() {
    if (!m_data || m_unloading) return;
    // The builder is created on the first Grade and kept for later ones, which is why Reset() runs
    // before each showing.
    if (!m_noteBuilder) m_noteBuilder = DetailedListingNoteBuilder::create();
    if (!m_noteBuilder) return;  // the note builder has not landed: Grade is unavailable
    DetailedListingNoteBuilder& builder = *m_noteBuilder;
    builder.setFromDetailedScreen(true);
    builder.setSelectedCondition(m_data->condition ? m_data->condition->message() : QString());
    builder.setMMainScreen(m_mainScreen);
    builder.Reset();
    builder.showWindow(this);
    // The answer is read straight after showWindow(), so that call has to last until the form is
    // finished. When it was not confirmed, nothing has been written to the record here and the
    // listing window stays open.
    if (!builder.FormClosedOK()) return;

    OVProductDetails& product = *m_data;
    product.price = typedMoney(txtPrice);
    product.cpu = typedMoney(txtBuyPrice);
    product.qty = builder.SelectedQuantity();
    // Without a main screen to look the text up, the record's condition becomes null.
    product.condition = m_mainScreen ? m_mainScreen->findConditionByText(builder.SelectedCondition()) : nullptr;
    product.conditionNote = builder.SelectedNote();
    copyFieldsToRecord(false);
    m_handedBack = true;
    unloadme();
    Dispatch::pumpFor(500);
    handBack();
}

void OVDetailedListing::cmdCloseClick() { unloadme(); }

// QDialog's own reject() would call done() directly, without stopping the web view. An Escape that
// arrives while a listed record is closing ends at the m_unloading guard, so it cannot turn
// Accepted into Rejected.
void OVDetailedListing::reject() { unloadme(); }

void OVDetailedListing::saveSetting() {
    ScanListSettings settings;
    settings.setGraphRange(opt3->isChecked() ? 90 : opt6->isChecked() ? 180 : 365);
    CatalogSettings costs;
    costs.setShippingCostPerPound(lblFBAShipCostPerPound->text());
    costs.setMFOtherCost(lblMFOtherAmt->text());
    settings.sync();
}

void OVDetailedListing::unloadme() {
    if (m_unloading) return;
    // Set before pumpFor(), which can deliver another Close or Escape and so re-enter this method.
    m_unloading = true;
    if (m_webView) m_webView->stopLoading();
    Dispatch::pumpFor(1000);
    done(m_handedBack ? QDialog::Accepted : QDialog::Rejected);
}

void OVDetailedListing::handBack() {
    DetailedListingHost* host = m_mainScreen;
    if (!host) return;
    // The queued call below owns its own reference to the record and captures no window pointer,
    // so it still adds this product if m_data has changed by the time it runs.
    const std::shared_ptr<OVProductDetails> product = m_data;
    if (host->isScanLabelMode() && host->isUseReplishment()) {
        host->processReplenishmentSKU_listMode(product, kListMode);
        return;
    }
    Dispatch::asyncMain([host, product] { host->addNewRow_replishProduct_listMode(product, nullptr, kListMode); });
}
