// Confirmations whose answer was lost are settled by reading the marketplace's state.
#include "inbound/FulfillmentInbound2024.h"

#include "inbound/UnsettledConfirmations.h"
#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"

namespace {

bool sameId(const std::optional<QString>& a, const QString& b) {
    return a && !b.isEmpty() && a->compare(b, Qt::CaseInsensitive) == 0;
}

bool accepted(const std::optional<QString>& status) {
    return status && status->compare(QLatin1String("ACCEPTED"), Qt::CaseInsensitive) == 0;
}

QString nextTokenOf(const std::optional<Pagination>& pagination) {
    return pagination ? pagination->nextToken.value_or(QString()) : QString();
}

// Whether the option `wanted` is listed as accepted, reading page after page
// (`read` with each page's token); nothing when a page could not be read.
template <class Page, class Option>
std::optional<bool> optionAccepted(const std::function<Page(const QString& token)>& read,
                                   QList<Option> Page::*options, std::optional<QString> Option::*id,
                                   const QString& wanted, const QString& what, QString* error) {
    PageTokenGuard guard;
    QString token;
    for (;;) {
        const Page page = read(token);
        if (page.hasError()) {
            *error = page.errorText();
            return std::nullopt;
        }
        for (const Option& option : page.*options) {
            if (sameId(option.*id, wanted)) return accepted(option.status);
        }
        if (!guard.follow(nextTokenOf(page.pagination))) break;
        token = guard.current();
    }
    if (guard.stoppedOnRepeat()) {
        *error = QStringLiteral("The %1 could not be read completely").arg(what);
        return std::nullopt;
    }
    return false;
}

}  // namespace

QString FulfillmentInbound2024::unsettledText(const QString& why) {
    return QStringLiteral("The answer to the last confirmation was lost, and whether Amazon confirmed it could not be "
                          "read: %1\nNothing was sent again. Please try again.")
        .arg(why);
}

GeneralResponse FulfillmentInbound2024::confirmOnce(const QString& key, const LandedCheck& landed,
                                                    const std::function<GeneralResponse()>& send) {
    if (UnsettledConfirmations::isMarked(key)) {
        QString why;
        const std::optional<bool> done = landed(&why);
        if (!done) {
            GeneralResponse unread;
            unread.error = unsettledText(why);
            return unread;
        }
        if (*done) {
            Log::write(QStringLiteral("%1: the earlier request whose answer was lost was confirmed; nothing is sent")
                           .arg(QString(key).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            UnsettledConfirmations::clear(key);
            GeneralResponse settled;
            settled.error = QStringLiteral("");
            settled.settledFromState = true;
            return settled;
        }
        Log::write(QStringLiteral("%1: the earlier request whose answer was lost was not confirmed; it is sent")
                       .arg(QString(key).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }
    // Written down before the request leaves; taken off only once the
    // marketplace is known to have done nothing with it.
    UnsettledConfirmations::markSending(key);
    GeneralResponse reply = send();
    const SPAPIOutcome outcome = lastOutcome();
    if (!reply.hasError() && reply.operationId && !reply.operationId->isEmpty()) {
        UnsettledConfirmations::startedAs(key, *reply.operationId);
    } else if (outcome != SPAPIOutcome::MayHaveActed && outcome != SPAPIOutcome::Succeeded) {
        UnsettledConfirmations::clear(key);
    }
    return reply;
}

std::optional<bool> FulfillmentInbound2024::packingOptionAccepted(const QString& inboundPlanId,
                                                                   const QString& packingOptionId, QString* error) {
    return optionAccepted<ListPackingOptionsResponse>(
        [&](const QString& token) { return listPackingOptions_nextToken(inboundPlanId, token); },
        &ListPackingOptionsResponse::packingOptions, &PackingOption::packingOptionId, packingOptionId,
        QStringLiteral("packing options"), error);
}

std::optional<bool> FulfillmentInbound2024::placementOptionAccepted(const QString& inboundPlanId,
                                                                     const QString& placementOptionId, QString* error) {
    return optionAccepted<ListPlacementOptionsResponse>(
        [&](const QString& token) { return listPlacementOptions_nextToken(inboundPlanId, token); },
        &ListPlacementOptionsResponse::placementOptions, &PlacementOption::placementOptionId, placementOptionId,
        QStringLiteral("placement options"), error);
}

std::optional<bool> FulfillmentInbound2024::transportationSelected(const QString& inboundPlanId,
                                                                    const ConfirmTransportationOptionsRequest& request,
                                                                    QString* error) {
    bool all = !request.transportationSelections.isEmpty();
    for (const TransportationSelection& selection : request.transportationSelections) {
        const GetShipmentResponse reply = getShipment_shipmentId(inboundPlanId, selection.shipmentId.value_or(QString()));
        if (reply.hasError() || !reply.shipment) {
            *error = reply.hasError() ? reply.errorText() : unreadableReplyText();
            return std::nullopt;
        }
        all = all && sameId(reply.shipment->selectedTransportationOptionId,
                                 selection.transportationOptionId.value_or(QString()));
    }
    return all;
}

std::optional<bool> FulfillmentInbound2024::deliveryWindowSelected(const QString& inboundPlanId,
                                                                    const QString& shipmentId,
                                                                    const QString& deliveryWindowOptionId,
                                                                    QString* error) {
    const GetShipmentResponse reply = getShipment_shipmentId(inboundPlanId, shipmentId);
    if (reply.hasError() || !reply.shipment) {
        *error = reply.hasError() ? reply.errorText() : unreadableReplyText();
        return std::nullopt;
    }
    const std::optional<SelectedDeliveryWindow>& window = reply.shipment->selectedDeliveryWindow;
    return window && sameId(window->deliveryWindowOptionId, deliveryWindowOptionId);
}
