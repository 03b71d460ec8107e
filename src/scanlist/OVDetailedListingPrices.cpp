// The pricing half of the detailed listing window: the offer lists and the
// computed prices, the FBA and merchant-fulfilled fee calculators, the
// profit, the minimum and maximum price, and the reactions to edits.
#include "scanlist/OVDetailedListing.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "catalog/CatalogSettings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/ProcessOffers.h"
#include "scanlist/DetailedListingHost.h"
#include "scanlist/DetailedListingLookups.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kShownPrices = 5;
constexpr int kRowHeight = 35;
constexpr int kRowGap = 10;
constexpr int kLeftMargin = 5;
constexpr double kKilogramsPerPound = 0.453592;

float money(const QLineEdit* field) { return Utilities::currency2Float(field->text()); }
QString currency(double amount) { return Utilities::convert2Currency(float(amount)); }
QString plain(double amount) { return QString::asprintf("%.2f", amount); }

// An unset rule falls back to the defaults. buildPrices and processMinMax both go through here, so
// they agree on the rule in force.
MinMaxConfig ruleOr(const std::optional<MinMaxConfig>& rule) {
    return rule ? *rule : MinMaxConfig::InitWithDefaults();
}

}  // namespace

// ---------------------------------------------------------------- offer lists

OVMyPrice OVDetailedListing::buildPrices() {
    std::vector<OVMyPrice> usedFBA, newFBA, allFBA, used, fresh, usedBuyBox, newBuyBox;
    const GetOffersResult* usedOffers = m_offersUsed ? &*m_offersUsed : nullptr;
    const GetOffersResult* newOffers = m_offersNew ? &*m_offersNew : nullptr;
    // Both lookups are sorted into the same lists, so offers from either one end up side by side.
    // A lookup that failed or never ran is skipped.
    if (usedOffers) ProcessOffers::processOffer_usedfbaprices_usedprices_newprices_data(newFBA, usedFBA, used, fresh, usedOffers);
    if (newOffers) ProcessOffers::processOffer_usedfbaprices_usedprices_newprices_data(newFBA, usedFBA, used, fresh, newOffers);
    if (newOffers) ProcessOffers::processBuyBox_newprices_data(usedBuyBox, newBuyBox, newOffers);
    if (usedOffers) ProcessOffers::processBuyBox_newprices_data(usedBuyBox, newBuyBox, usedOffers);
    allFBA.insert(allFBA.end(), newFBA.begin(), newFBA.end());
    allFBA.insert(allFBA.end(), usedFBA.begin(), usedFBA.end());

    OVMyPrice prices;
    prices.asin = m_data ? m_data->ASIN : QString();
    // Only the first entry prices the product; with no entries the calculations below are given
    // null. The pointer refers into m_allPriceValues, so that list must not change until they are
    // done.
    const PriceValues* values = m_allPriceValues.isEmpty() ? nullptr : &m_allPriceValues.first();
    if (m_mainScreen) {
        // The optional is held in a local because the call below takes a pointer to its content.
        // Without a main screen there are no pricing rules, and price, minprice and maxprice keep
        // their initial values.
        const std::optional<PriceMode> backup = m_mainScreen->getBackupPrice();
        prices.price =
            ProcessOffers::CalculatePrice_mode_backup(values, m_mainScreen->getPriceMode(), backup ? &*backup : nullptr);
        prices.minprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(values, ruleOr(m_mainScreen->getMinPriceMode()));
        prices.maxprice = ProcessOffers::CalculateMinMaxPrice_minMaxConfig(values, ruleOr(m_mainScreen->getMaxPriceMode()));
    }
    prices.sortedUsedFBAPrices = sort(usedFBA);
    prices.sortedNewFBAPrices = sort(newFBA);
    prices.sortedAllFBAPrices = sort(allFBA);
    prices.sortedUsedPrices = sort(used);
    prices.sortedNewPrices = sort(fresh);
    prices.sortedUsedPrices_BB = sort(usedBuyBox);
    prices.sortedNewPrices_BB = sort(newBuyBox);
    return prices;
}

std::vector<OVMyPrice> OVDetailedListing::sort(const std::vector<OVMyPrice>& list) { return ProcessOffers::sort(list); }

void OVDetailedListing::showOffer() {
    // The counters come from the lookup results, not from the lengths of the sorted lists, so they
    // can exceed the five rows a list shows.
    const OVMyPrice counts = ProcessOffers::countOffers_usedOffers(m_offersNew ? &*m_offersNew : nullptr,
                                                                   m_offersUsed ? &*m_offersUsed : nullptr);
    m_allPrices.totalFBA = counts.totalFBA;
    m_allPrices.totalNew = counts.totalNew;
    m_allPrices.totalUsed = counts.totalUsed;
    lblFbACounter->setText(QStringLiteral("%1 FBA").arg(counts.totalFBA));
    lblUsedCounter->setText(QStringLiteral("%1 Used").arg(counts.totalUsed));
    lblNewCounter->setText(QStringLiteral("%1 New").arg(counts.totalNew));

    const auto& newBB = m_allPrices.sortedNewPrices_BB;
    const auto& usedBB = m_allPrices.sortedUsedPrices_BB;
    // The first entry of the sorted buy box list is shown; an empty list shows a zero amount.
    lblNewBB->setText(currency(newBB.empty() ? 0.0 : double(newBB.front().price)));
    lblUsedBB->setText(currency(usedBB.empty() ? 0.0 : double(usedBB.front().price)));

    showPrices_view_color_showcon(m_allPrices.sortedAllFBAPrices, lstFBA, fbaColor(), true);
    showPrices_view_color_showcon(m_allPrices.sortedUsedPrices, lstUsed, usedColor(), true);
    showPrices_view_color_showcon(m_allPrices.sortedNewPrices, lstNew, newColor(), false);
    // Has to come after the lists are drawn, because the calls above read them from m_allPrices.
    // The finished rows carry their own text and no longer need them.
    m_allPrices.resetMe();
}

void OVDetailedListing::showPrices_view_color_showcon(const std::vector<OVMyPrice>& list, QScrollArea* view,
                                                      const QColor& color, bool showcon) {
    // At most five rows are built, each taking 45 pixels with its gap. Five rows need 225 pixels,
    // so in an area 180 pixels high the document becomes 225 high and scrolls.
    const int n = int(std::min<size_t>(list.size(), kShownPrices));
    const int frame = view->frameWidth();
    const int w = view->width() - 2 * frame;
    const int h = view->height() - 2 * frame;
    // With condition codes the button takes half the width and the code follows it: for w = 200
    // the button spans 5 to 105 and the label starts at 107. Without codes the button takes nearly
    // the whole row.
    const int width = showcon ? w / 2 : w - 8;
    // Cheapest at the top; the area grows when the rows need more room, so
    // every row stays reachable.
    const int height = std::max(h, n * (kRowHeight + kRowGap));

    auto* document = new QWidget;
    document->setObjectName(QStringLiteral("priceList"));
    document->setFixedSize(w, height);
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(17);
    const QString style = QStringLiteral(
                              "QPushButton { background-color: %1; color: white; border: none; border-radius: 2px; }"
                              "QPushButton:pressed { background-color: %1; color: white; }")
                              .arg(color.name());
    for (int i = 0; i < n; ++i) {
        const OVMyPrice& entry = list[size_t(i)];
        const int y = i * (kRowHeight + kRowGap);
        auto* button = new QPushButton(currency(double(entry.price)), document);
        button->setObjectName(QStringLiteral("priceButton"));
        button->setGeometry(kLeftMargin, y, width, kRowHeight);
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setCheckable(false);
        button->setFont(font);
        button->setStyleSheet(style);
        connect(button, &QPushButton::clicked, this, [this, button] { BttClick(button); });
        if (showcon) {
            auto* code = new QLabel(entry.display_condition, document);
            code->setObjectName(QStringLiteral("conditionCode"));
            code->setGeometry(kLeftMargin + width + 2, y + 8, width, 20);
        }
    }
    view->setWidget(document);  // the previous list goes with its widget
    // The area may still be scrolled down from the previous product's list; this brings the first
    // row back into view.
    if (QScrollBar* bar = view->verticalScrollBar()) bar->setValue(0);
}

void OVDetailedListing::BttClick(QAbstractButton* button) {
    // The row's caption is the only place its price is kept, so the text made by currency() has to
    // remain readable by currency2Float().
    const float price = Utilities::currency2Float(button->text());
    txtPrice->setText(plain(double(price)));
    if (m_isFBA) {
        // The fee lookup receives the whole record, so the clicked price must be in it before the
        // call. Without lookups the fees fall back to an empty FBAFee.
        m_data->price = price;
        m_fbaFee = m_lookups ? m_lookups->getFBAFee(*m_data) : FBAFee{};
        showFBA();
    } else {
        // No lookup here: the merchant total reuses the referral rate and closing fee already in
        // m_fbaFee and applies them to the new price.
        showMF();
    }
    // Must follow showFBA() or showMF(), because it reads the fee total they write to txtFBAPrice.
    processMinMax();
}

// ---------------------------------------------------------------- calculators

void OVDetailedListing::cmdFBAClick() {
    const QPoint at = cmdFBAFee->mapTo(this, QPoint(0, 0));
    // Each panel is sized first, since its height decides its position: the bottom edge sits on
    // the top of the fee button. A button at y = 400 puts a 250 pixel panel at 150; at y = 100 the
    // result would be negative and is held at 0.
    for (QFrame* frame : {lstFBACalculator, lstMFCalculator}) {
        frame->adjustSize();
        frame->move(at.x() + 5, std::max(0, at.y() - frame->height()));
        frame->raise();
    }
    lstFBACalculator->setVisible(m_isFBA);
    lstMFCalculator->setVisible(!m_isFBA);
}

void OVDetailedListing::closeFBAClick() { lstFBACalculator->hide(); }

void OVDetailedListing::closeMFClick() { lstMFCalculator->hide(); }

double OVDetailedListing::calculatorWeight(QString* weightCaption) const {
    const double pounds = m_data ? double(m_data->pkweight) : 0.0;
    if (Utilities::isEU()) {
        const double kilograms = pounds * kKilogramsPerPound;
        *weightCaption = QString::asprintf("Ship to Customer (%.3f kg)", kilograms);
        return kilograms;
    }
    *weightCaption = QString::asprintf("Ship to Customer (%.2f lb)", pounds);
    return pounds;
}

void OVDetailedListing::showFBA() {
    const double p = money(txtPrice);
    // The rate is a fraction in spite of its name; only the caption multiplies it by 100. At 0.15
    // and a price of 20 the caption reads 15.00 and the fee is 3.00.
    const double r = m_fbaFee.ReferralFeePercent;
    lblFBAReferralFee->setText(QString::asprintf("Referral Fee (%.2f)%%", r * 100.0));
    lblFBAReferralFeeAmt->setText(currency(p * r));
    lblFBAClosingFee->setText(currency(m_fbaFee.VariableClosingFee));
    lblFBAFee->setText(currency(m_fbaFee.fbafees));

    QString weightCaption;
    const double weight = calculatorWeight(&weightCaption);
    lblShip2Amazon->setText(weightCaption);
    lblCostPerPound->setText(Utilities::isEU() ? QStringLiteral("Ship Cost per kg:")
                                               : QStringLiteral("Ship Cost per pound:"));
    // The typed cost and the weight must be in the same unit, so the caption above switches
    // together with calculatorWeight(): 0.50 per pound on 2 pounds gives 1.00.
    const double shipping = double(money(lblFBAShipCostPerPound)) * weight;
    lblShip2AmazonAmt->setText(currency(shipping));

    // Summed from the unrounded parts rather than the label texts. A referral fee of 3.00, closing
    // fee of 1.80, FBA fee of 3.20 and shipping of 1.00 make 9.00.
    const double total = p * r + double(m_fbaFee.VariableClosingFee) + double(m_fbaFee.fbafees) + shipping;
    lblFBATotalAmt->setText(currency(total));
    // Written before calculateProfit(), which takes the fee from this field and not from the total
    // above.
    txtFBAPrice->setText(currency(total));
    calculateProfit();
}

void OVDetailedListing::showMF() {
    const double p = money(txtPrice);
    const double r = m_fbaFee.ReferralFeePercent;
    lbMFReferralFee->setText(QString::asprintf("Referral Fee (%.2f)%%", r * 100.0));
    lblMFReferralFeeAmt->setText(currency(p * r));
    // The merchant calculator shares m_fbaFee with the FBA one, but takes only the referral rate
    // and closing fee from it; fbafees stays out of this total.
    lblMFClosingFee->setText(currency(m_fbaFee.VariableClosingFee));

    QString weightCaption;
    const double weight = calculatorWeight(&weightCaption);
    lblMFShiptoCustomer->setText(weightCaption);
    // The first pound (or kilogram), then every further started one; an item
    // of a pound or less, or without a weight, pays the first only.
    const double further = std::max(std::ceil(weight) - 1.0, 0.0);
    const CatalogSettings costs;
    // A weight of 2.3 rounds up to 3, so two further units are charged: with 4.00 for the first
    // and 0.50 for each further one, shipping is 5.00. On EU marketplaces the same two settings
    // are charged per kilogram.
    const double shipping = further * double(Utilities::currency2Float(costs.additionalPound())) +
                            double(Utilities::currency2Float(costs.firstPound()));
    lblMFShip2CustomerAmt->setText(currency(shipping));

    const double total = p * r + shipping + double(money(lblMFOtherAmt)) + double(m_fbaFee.VariableClosingFee);
    lblMFTotalAmt->setText(currency(total));
    // In spite of its name the field holds the fee total of whichever calculator ran last; the
    // profit, the price limits and the record's fee are all taken from it.
    txtFBAPrice->setText(currency(total));
    calculateProfit();
}

// Turns the markup field into money for both the profit and the record. A markup of 10 on a price
// of 20 is 2.00 in percent mode and 10.00 otherwise.
float OVDetailedListing::markupAmount() const {
    const float markup = money(txtMarkup);
    return m_isMarkupPercent ? money(txtPrice) * markup / 100.0f : markup;
}

// Reads only the fields, so the price, markup, cost and fee texts must be current before the call:
// 20 + 2 - 5 - 9 shows 8. The record's profit is not touched until the item is listed or graded.
void OVDetailedListing::calculateProfit() {
    const double profit =
        double(money(txtPrice)) + double(markupAmount()) - double(money(txtBuyPrice)) - double(money(txtFBAPrice));
    txtProfit->setText(currency(profit));
}

void OVDetailedListing::processMinMax() {
    const float price = money(txtPrice);
    const float cost = money(txtBuyPrice);
    const float fee = money(txtFBAPrice);
    // The single fee field goes into the slot that matches the mode and the other slot gets zero,
    // so the fee is never counted twice.
    const float fbaFee = m_isFBA ? fee : 0.0f;
    const float mfFee = m_isFBA ? 0.0f : fee;
    const MinMaxConfig minRule = ruleOr(m_mainScreen ? m_mainScreen->getMinPriceMode() : std::nullopt);
    const MinMaxConfig maxRule = ruleOr(m_mainScreen ? m_mainScreen->getMaxPriceMode() : std::nullopt);
    // Starts from the limit that buildPrices worked out, not from the text in spMinPrice. The
    // result goes only to the field, so repeated edits do not build on each other's output.
    const float minimum = ProcessOffers::processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(
        price, cost, fbaFee, mfFee, m_allPrices.minprice, minRule);
    const float maximum = ProcessOffers::processFutherMinMax_internal_cpu_fbafee_mffee_unhandleprice_cf(
        price, cost, fbaFee, mfFee, m_allPrices.maxprice, maxRule);
    spMinPrice->setText(plain(double(minimum)));
    spMaxPrice->setText(plain(double(maximum)));
}

void OVDetailedListing::controlTextDidChange(QLineEdit* field) {
    switch (field->property("tag").toInt()) {
        case 500:
            // The costs the seller types are kept as typed, listed or not.
            CatalogSettings().setMFOtherCost(lblMFOtherAmt->text());
            // The calculator runs first, because the limits are worked out from the fee total it
            // leaves in txtFBAPrice. The other fee cases keep the same order.
            showMF();
            processMinMax();
            break;
        case 700:
            CatalogSettings().setShippingCostPerPound(lblFBAShipCostPerPound->text());
            showFBA();
            processMinMax();
            break;
        case 600:
            if (m_isFBA) {
                // The lookup below reads the price from the record, so the edited text has to be
                // stored there first.
                m_data->price = Utilities::currency2Float(txtPrice->text());
                // Shown before the fee lookup, which holds up the GUI thread until it returns.
                upDateProgress(QStringLiteral("Get Free Preview"));
                m_fbaFee = m_lookups ? m_lookups->getFBAFee(*m_data) : FBAFee{};
                showFBA();
            } else {
                showMF();
            }
            processMinMax();
            break;
        case 100:
            // Neither markup nor cost is part of the fee total, so the calculators need not run
            // again.
            calculateProfit();
            break;
        default:
            break;
    }
}
