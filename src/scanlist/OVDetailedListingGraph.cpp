// The outside views of the detailed listing window: the price-history graph
// from the Keepa service, the product image, the marketplace's offer page in
// the embedded web view, and the link buttons that open pages in the browser.
#include "scanlist/OVDetailedListing.h"

#include "app/AppSettings.h"
#include "app/Utilities.h"
#include "catalog/OVProductDetails.h"
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "scanlist/DetailedListingSites.h"
#include "scanlist/RemoteImage.h"
#include "scanlist/ScanListSettings.h"
#include "spapi/ConsentView.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>

#include <exception>

namespace {

constexpr int kImageTimeoutSeconds = 60;

QString marketplaceName() { return AppSettings().marketplaceIndex(); }

// Opens a page of the product in the browser; a failure is logged and shown.
void openLink(const std::function<QUrl()>& address) {
    try {
        Browser::open(address());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

}  // namespace

// ---------------------------------------------------------------- graph

void OVDetailedListing::showHideGraph(bool show) {
    if (show) {
        lstGraph->setFixedHeight(
            DetailedListingSites::graphStripHeight(ScanListSettings().keepaHeight()));
        lstGraph->show();
    } else {
        lstGraph->hide();
    }
    // The web view fills what the strip leaves: up to the window's bottom
    // edge when it is hidden, up to its top when it shows.
    if (layout()) layout()->activate();
}

void OVDetailedListing::showDefaultKeepaOption() {
    const int days = DetailedListingSites::storedGraphRange(ScanListSettings().graphRange());
    opt3->setChecked(days == 90);
    opt6->setChecked(days == 180);
    opt9->setChecked(days == 365);
    showKeepa(days);
}

void OVDetailedListing::optGraphOptionClick(QAbstractButton* button) {
    const int tag = button->property("tag").toInt();
    QRadioButton* on = tag == 90 ? opt3 : tag == 180 ? opt6 : opt9;
    for (QRadioButton* option : {opt3, opt6, opt9}) option->setChecked(option == on);
    // The range the seller chose is kept at once, whether or not the item is listed.
    ScanListSettings().setGraphRange(tag == 90 ? 90 : tag == 180 ? 180 : 365);
    showKeepa(tag);
}

void OVDetailedListing::showKeepa(int days) {
    try {
        const QString key = ScanListSettings().keepaAccessKey();
        if (key.isEmpty()) {
            // Without an access key there is no graph to ask for: the strip
            // stays empty and nothing is sent.
            RemoteImage::clear(picGraph);
            return;
        }
        const int domain = DetailedListingSites::keepaGraphDomain(Utilities::getSelectedMarketPlaceID());
        const QUrl address = DetailedListingSites::keepaGraphAddress(key, domain, m_data ? m_data->ASIN : QString(), days);
        showImage_imgview(address.toString(QUrl::FullyEncoded), picGraph);
    } catch (...) {
        // A graph that cannot be asked for stays empty.
    }
}

void OVDetailedListing::showImage_imgview(const QString& address, QLabel* view) {
    if (!view) return;
    RemoteImage::show(view, address, kImageTimeoutSeconds, view->property("fitImage").toBool());
}

// ---------------------------------------------------------------- web page and links

void OVDetailedListing::ShowWebSite() {
    const bool primeOnly = ScanListSettings().showPrimeOfferOnly();
    m_webAddress = DetailedListingSites::offerPage(marketplaceName(), m_data ? m_data->ASIN : QString(), primeOnly);
    if (m_webView) {
        m_webView->stopLoading();
        m_webView->load(m_webAddress);
    } else if (lblWebLink) {
        const QString shown = m_webAddress.toString(QUrl::FullyEncoded);
        lblWebLink->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(shown.toHtmlEscaped(), shown.toHtmlEscaped()));
    }
}

void OVDetailedListing::keepIconClicked() {
    openLink([this] {
        return DetailedListingSites::keepaProductPage(Utilities::getKeepaDomainID(), m_data ? m_data->ASIN : QString());
    });
}

void OVDetailedListing::amazonIconClicked() {
    openLink([this] { return DetailedListingSites::allOffersPage(marketplaceName(), m_data ? m_data->ASIN : QString()); });
}

void OVDetailedListing::restrictedAmazonIconClicked() {
    openLink([this] {
        return DetailedListingSites::sellerProductSearch(marketplaceName(), m_data ? m_data->ASIN : QString());
    });
}

void OVDetailedListing::BookCounterClicked() {
    openLink([this] { return DetailedListingSites::bookBuyback(m_data ? m_data->ASIN : QString()); });
}
