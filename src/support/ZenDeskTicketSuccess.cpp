/*
 * Builds and runs the small confirmation shown after a ticket has been created. The constructor
 * only lays out empty labels; runModal() then has windowDidLoad() write the ticket number and the
 * three links, so ticketid must be set between the two. The link texts and addresses are read from
 * the settings each time the window loads.
 */
#include "support/ZenDeskTicketSuccess.h"

#include "catalog/CenterWindow.h"
#include "platform/Modal.h"
#include "support/HelpDeskSettings.h"
#include "platform/LinkLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZenDeskTicketSuccess::ZenDeskTicketSuccess(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZenDeskTicketSuccess"));
    setWindowTitle(tr("Ticket Created"));
    auto* layout = new QVBoxLayout(this);
    lblTicket = new QLabel(this);
    lblTicket->setObjectName(QStringLiteral("lblTicket"));
    QFont bigger = lblTicket->font();
    // Relative to the label's inherited font, so the heading stays larger whatever the system font
    // size is.
    bigger.setPointSizeF(bigger.pointSizeF() + 3);
    bigger.setBold(true);
    lblTicket->setFont(bigger);
    lblTicket->setWordWrap(true);
    layout->addWidget(lblTicket);
    layout->addWidget(new QLabel(tr("You will hear from us by e-mail. Meanwhile:"), this));
    // Each pair holds the address of a member pointer and its object name, so the loop can create
    // the label and store it in the member. The labels stay empty until windowDidLoad().
    for (auto [label, name] : {std::pair{&lblOrvantaWeb, "lblOrvantaWeb"}, std::pair{&lblFaceBook, "lblFaceBook"},
                               std::pair{&lblYoutube, "lblYoutube"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(QLatin1String(name));
        layout->addWidget(*label);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdCancel = new QPushButton(tr("Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdCancel, &QPushButton::clicked, this, &ZenDeskTicketSuccess::cmdCancelClick);
    resize(460, 220);
}

int ZenDeskTicketSuccess::runModal() {
    windowDidLoad();
    // Modal over everything, the support-ticket window included.
    setWindowModality(Qt::ApplicationModal);
    // Changing a window flag hides a window that is already visible, so this is done before the
    // modal run shows it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return Modal::run(*this);
}

void ZenDeskTicketSuccess::windowDidLoad() {
    centerWindowOnScreen(this);
    // Ticket id 4711 gives "The ticket #4711 was created successfully!".
    lblTicket->setText(QStringLiteral("The ticket #%1 was created successfully!").arg(ticketid));
    orvantaURL();
    facebookURl();
    youtubeURL();
}

void ZenDeskTicketSuccess::orvantaURL() {
    const HelpDeskSettings settings;
    // The help site's address as the maker writes it; the page's own address without one.
    const QString text = settings.helpSiteText().isEmpty() ? settings.helpCenterURL() : settings.helpSiteText();
    // The setting changes only the wording; the click opens the help-centre page in both cases.
    showLinkLabel(lblOrvantaWeb, text, settings.helpCenterURL());
}

void ZenDeskTicketSuccess::facebookURl() {
    showLinkLabel(lblFaceBook, QStringLiteral("Facebook Group"), HelpDeskSettings().facebookGroupURL());
}

void ZenDeskTicketSuccess::youtubeURL() {
    showLinkLabel(lblYoutube, QStringLiteral("YouTube Channel"), HelpDeskSettings().youTubeChannelURL());
}

void ZenDeskTicketSuccess::cmdCancelClick() {
    accept();
    close();
}
