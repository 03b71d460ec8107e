#include "catalog/ShowListingRestriction.h"

#include "platform/Modal.h"

#include "catalog/CenterWindow.h"
#include "platform/Browser.h"
#include "platform/Log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// An address from a reply is opened over https only (plain http for the
// local machine alone), never as a file or another scheme.
bool isOpenableReplyAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("https")) return !url.host().isEmpty();
    if (scheme != QLatin1StringView("http")) return false;
    const QString host = url.host().toLower();
    return host == QLatin1StringView("127.0.0.1") || host == QLatin1StringView("localhost");
}
}  // namespace

ShowListingRestriction::ShowListingRestriction(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ShowListingRestriction"));
    setWindowTitle(QStringLiteral("Listing Restriction"));

    auto* heading = new QLabel(QStringLiteral("You may not be able to list this item in this condition."), this);
    m_lblError = new QLabel(QStringLiteral("The marketplace restricts listing this item."), this);
    m_lblError->setObjectName(QStringLiteral("lblError"));
    m_lblError->setWordWrap(true);
    m_lblError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cmdRequest = new QPushButton(QStringLiteral("Request Approval"), this);
    m_cmdRequest->setObjectName(QStringLiteral("cmdRequest"));
    m_cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
    m_cmdStop->setDefault(true);
    m_cmdContinue = new QPushButton(QStringLiteral("Continue Anyway"), this);
    m_cmdContinue->setObjectName(QStringLiteral("cmdContinue"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdRequest);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdStop);
    buttons->addWidget(m_cmdContinue);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_lblError, 1);
    layout->addLayout(buttons);
    resize(480, 200);

    connect(m_cmdStop, &QPushButton::clicked, this, &ShowListingRestriction::StopClicked);
    connect(m_cmdContinue, &QPushButton::clicked, this, &ShowListingRestriction::ContinueClicked);
    connect(m_cmdRequest, &QPushButton::clicked, this, &ShowListingRestriction::RequestClicked);
    // Return presses the default button whichever button has the focus (a
    // scanner's Return never lands on another one).
    Modal::keepReturnOnDefaultButton(*this);
}

void ShowListingRestriction::showEvent(QShowEvent* event) {
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

const RestrictReason* ShowListingRestriction::firstReason() const {
    if (!restriction.reasons || restriction.reasons->isEmpty()) return nullptr;
    return &restriction.reasons->first();
}

void ShowListingRestriction::windowDidLoad() {
    m_loaded = true;
    m_isContinue = false;
    centerWindowOnScreen(this);
    m_cmdRequest->setVisible(false);
    const RestrictReason* reason = firstReason();
    if (!reason) return;
    m_lblError->setText(reason->message);
    if (reason->links && !reason->links->isEmpty()) {
        m_cmdRequest->setText(reason->links->first().title);
        m_cmdRequest->setVisible(true);
    }
}

void ShowListingRestriction::StopClicked() { reject(); }

void ShowListingRestriction::ContinueClicked() {
    m_isContinue = true;
    accept();
}

void ShowListingRestriction::RequestClicked() {
    const RestrictReason* reason = firstReason();
    if (!reason) return;
    m_lblError->setText(reason->message);
    if (!reason->links || reason->links->isEmpty()) return;
    const QUrl page(reason->links->first().resource);
    if (isOpenableReplyAddress(page)) {
        Browser::open(page);
    } else {
        Log::write(QStringLiteral("Did not open the restriction page %1: not an https address")
                       .arg(page.toDisplayString()));
    }
}
