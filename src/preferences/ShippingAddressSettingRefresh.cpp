// The ship-from form's refresh of the address book from the seller's shipped
// inbound plans: the Refresh button, the silent rebuild after an account was
// connected, and the reading of the plans page by page.
#include "preferences/ShippingAddressSetting.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "preferences/ShippingFromAddressUtils.h"
#include "spapi/PageWalker.h"

#include <QPointer>
#include <QScopeGuard>

#include <chrono>
#include <exception>

namespace {

// The silent rebuild waits this long after it was asked for.
constexpr std::chrono::milliseconds kSilentRebuildDelay{2000};
// The pause between two pages of plans (none before the second).
constexpr std::chrono::milliseconds kShippedPlanPagePause{1000};
// Run-loop time that lets a closed question go and the busy notice be drawn.
constexpr int kAfterQuestionMs = 500;
constexpr int kBusyDrawMs = 200;

const QString kShippedStatus = QStringLiteral("SHIPPED");

}  // namespace

void ShippingAddressSetting::cmdRefreshAddressClicked() { buildAddress(false); }

void ShippingAddressSetting::rebuildAddress() {
    if (Utilities::isMWSReady() && ShippingFromAddressUtils::countShippingAddress(true) == 0) buildAddress(true);
}

void ShippingAddressSetting::buildAddress(bool silent) {
    try {
        if (!Utilities::isMWSReady()) {
            Utilities::warningMWSAccount();
        } else if (silent) {
            // The form is the preferences window's; should it be gone when
            // the time comes, there is nothing left to rebuild for.
            QPointer<ShippingAddressSetting> form(this);
            Dispatch::after(kSilentRebuildDelay, [form] {
                Dispatch::asyncMain([form] {
                    if (!form) return;
                    form->loadAddressFromSTA();
                    ShippingFromAddressUtils::addDefaultAddress();
                    form->bindAddress(true);
                });
            });
        } else {
            QString question = tr("Populate addresses from your data?");
            if (ShippingFromAddressUtils::countShippingAddress(false) > 0) {
                question += QLatin1Char('\n') + tr("Existing addresses will be removed");
            }
            if (Utilities::AskYesNo_title_isWarning(question, tr("Confirm"), true) == kAlertFirstButton) {
                Dispatch::pumpFor(kAfterQuestionMs);
                loadAddressFromSTA();
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    ShippingFromAddressUtils::addDefaultAddress();
    bindAddress(silent);
}

bool ShippingAddressSetting::loadAddressFromSTA() {
    // A silent rebuild that comes due while a reading waits for the
    // marketplace is not started inside it.
    if (m_readingPlans) return false;
    m_readingPlans = true;
    const auto reading = qScopeGuard([this] { m_readingPlans = false; });
    bool allPagesRead = false;
    controlStatus(true);
    Dispatch::pumpFor(kBusyDrawMs);
    try {
        // Every page is read before the book changes: a page that fails
        // (the first or a later one) shows its error and leaves the book as
        // it was, so a half list never replaces a whole one.
        FulfillmentInbound2024 api = FulfillmentInbound2024::InitUsingDefaultAccount();
        const PagesRead<ListInboundPlansResponse> read = readEveryPage<ListInboundPlansResponse>({
            .read = [&](const QString& token) {
                return std::optional(api.listInboundPlans_paginationToken(kShippedStatus, token));
            },
            .failure = [](const ListInboundPlansResponse& page) { return page.errorText(); },
            .nextToken = paginationNextToken<ListInboundPlansResponse>,
            // The second page at once, a pause before each later one.
            .beforePage = [](int index) {
                if (index >= 2) Dispatch::runWaiting([] { Clock::instance().sleepFor(kShippedPlanPagePause); });
            },
            .what = QStringLiteral("Shipped plans"),
        });
        if (!read.whole()) {
            Utilities::ShowMessage_title_isError(read.error, tr("Error"), true);
        } else {
            allPagesRead = true;
            ShippingFromAddressUtils::resetAddress();
            for (const ListInboundPlansResponse& page : read.pages) {
                for (const InboundPlan2026& plan : page.inboundPlans) ShippingFromAddressUtils::saveAddress_isDefault(plan, false);
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    if (StoreContext* context = getContext()) {
        StoreError error;
        if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            Utilities::LogError_showMsg(error.toString(), true);
        }
    }
    controlStatus(false);
    return allPagesRead;
}
