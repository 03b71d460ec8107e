/*
 * Shows a small window with a link to the batch's workflow page and an OK button that closes it.
 * The constructor lays out an empty link label; the first show runs windowDidLoad(), which centres
 * the window and fills the title and link from m_staid, so the batch id has to be in place before
 * then.
 */
#include "sta/OVOpenSTA.h"

#include "app/Utilities.h"
#include "catalog/CenterWindow.h"
#include "platform/Modal.h"
#include "platform/LinkLabel.h"
#include "sta/STALinks.h"
#include "sta/STAUtilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

OVOpenSTA::OVOpenSTA(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVOpenSTA"));
    auto* intro = new QLabel(tr("Finish the workflow on Seller Central:"), this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    lblHyperLink = new QLabel(this);
    lblHyperLink->setObjectName(QStringLiteral("lblHyperLink"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &OVOpenSTA::cmdOKClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(lblHyperLink);
    layout->addStretch(1);
    layout->addLayout(buttons);
    Modal::keepReturnOnDefaultButton(*this);
    // A floating window: it stays above the program's other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(440, 130);
}

void OVOpenSTA::showEvent(QShowEvent* event) {
    if (!m_loaded) {
        // Set first, so later shows keep the title and link and do not move the window back to the
        // centre.
        m_loaded = true;
        windowDidLoad();
    }
    QDialog::showEvent(event);
}

void OVOpenSTA::windowDidLoad() {
    centerWindowOnScreen(this);
    // The title comes first, so when the name lookup throws, the link stays empty as well; the
    // error is shown and the window still opens.
    try {
        setWindowTitle(STAUtilities::getSTAName(m_staid));
        showLinkLabel(lblHyperLink, linkText(), STALinks::planAddress(m_staid));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVOpenSTA::cmdOKClicked() { done(QDialog::Accepted); }
