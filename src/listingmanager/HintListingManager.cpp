/*
 * Shows a short rich-text notice and opens its link in the browser. The constructor builds the
 * label and has setupHintText() turn the plain hintText() into HTML with two bold phrases and one
 * link; a click comes back through linkActivated to the handler, which opens the page and then
 * closes the surrounding window.
 */
#include "listingmanager/HintListingManager.h"

#include "listingmanager/ListingManagerSettings.h"
#include "platform/Browser.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

HintListingManager::HintListingManager(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("HintListingManager"));
    textView = new QLabel(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setWordWrap(true);
    textView->setTextFormat(Qt::RichText);
    textView->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // QLabel emits linkActivated only while it does not open links itself; with true here the
    // handler would not run and the window would stay open.
    textView->setOpenExternalLinks(false);
    QFont font = textView->font();
    font.setPointSize(13);
    textView->setFont(font);
    textView->setMinimumWidth(260);
    connect(textView, &QLabel::linkActivated, this, [this](const QString& link) { textView_clickedOnLink_atIndex(link); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(textView);
    setupHintText();
}

QString HintListingManager::hintText() {
    return QStringLiteral("Listing Manager is replacing Feeds and Recent Uploads. Click here for more information");
}

void HintListingManager::setupHintText() {
    QString html = hintText().toHtmlEscaped();
    const auto bold = [&](const QString& part) {
        const qsizetype at = html.indexOf(part);
        if (at >= 0) html.replace(at, part.size(), QStringLiteral("<b>%1</b>").arg(part));
    };
    bold(QStringLiteral("Feeds"));
    bold(QStringLiteral("Recent Uploads"));
    // The link goes in after the bold searches, so they cannot hit a word inside its address.
    const qsizetype here = html.indexOf(QStringLiteral("here"));
    if (here >= 0) {
        html.replace(here, 4,
                     QStringLiteral("<a href=\"%1\" style=\"text-decoration: underline;\">here</a>")
                         .arg(ListingManagerSettings::helpPageURL().toHtmlEscaped()));
    }
    textView->setText(html);
}

bool HintListingManager::textView_clickedOnLink_atIndex(const QString& link) {
    Browser::open(QUrl(link));
    // window() answers the hint itself when it is the top-level widget; nothing is closed then.
    if (QWidget* holder = window(); holder && holder != this) holder->close();
    return true;
}
