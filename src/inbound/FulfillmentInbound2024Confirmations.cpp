// Confirmations whose answer was lost are settled by reading the marketplace's state.
#include "inbound/FulfillmentInbound2024.h"

#include "inbound/UnsettledConfirmations.h"
#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"

namespace {

// A missing status counts as not accepted. Case is ignored but blanks are not trimmed, so
// "Accepted" matches and "ACCEPTED " does not.
bool accepted(const std::optional<QString>& status) {
    return status && status->compare(QLatin1String("ACCEPTED"), Qt::CaseInsensitive) == 0;
}

// Folds "no pagination" and "pagination without a token" into one empty string, so the page loop
// has a single value to test for the end.
QString nextTokenOf(const std::optional<Pagination>& pagination) {
    return pagination ? pagination->nextToken.value_or(QString()) : QString();
}

// The first option listed as accepted, under the empty key, reading page
// after page (`read` with each page's token); empty when none is; nothing
// when a page could not be read.
template <class Page, class Option>
std::optional<QMap<QString, QString>> acceptedOption(const std::function<Page(const QString& token)>& read,
                                                     QList<Option> Page::*options,
                                                     std::optional<QString> Option::*id, const QString& what,
                                                     QString* error) {
    // The guard decides whether the loop may go on to the next token and remembers whether it
    // ended before the listing did.
    PageTokenGuard guard;
    QString token;
    for (;;) {
        const Page page = read(token);
        // A failed page ends the whole search with nullopt. An empty map here would read as "none
        // accepted", and confirmOnce would then send.
        if (page.hasError()) {
            *error = page.errorText();
            return std::nullopt;
        }
        // The first accepted option ends the search, and later pages are not read. If its id is
        // missing, the map still gets an entry with an empty value, so it is not empty and
        // confirmOnce still counts it as held.
        for (const Option& option : page.*options) {
            if (accepted(option.status)) return QMap<QString, QString>{{QString(), (option.*id).value_or(QString())}};
        }
        if (!guard.follow(nextTokenOf(page.pagination))) break;
        token = guard.current();
    }
    // Leaving the loop is not proof that the list was read to its end. An incomplete listing is
    // reported as unread, because the accepted option could stand on a page that was not seen.
    if (guard.stoppedShort()) {
        *error = QStringLiteral("The %1 could not be read completely").arg(what);
        return std::nullopt;
    }
    // The listing was read through and nothing in it is accepted. This empty map differs from
    // nullopt: it allows sending, nullopt forbids it.
    return QMap<QString, QString>();
}

}  // namespace

QString FulfillmentInbound2024::unsettledText(const QString& why) {
    return QStringLiteral("The answer to the last confirmation was lost, and whether Amazon confirmed it could not be "
                          "read: %1\nNothing was sent again. Please try again.")
        .arg(why);
}

// Used when markSending fails. confirmOnce returns this text before it calls send, which is what
// makes "Nothing was sent" true.
QString FulfillmentInbound2024::notWrittenDownText(const QString& why) {
    return QStringLiteral("The confirmation could not be written down before it is sent: %1\nNothing was sent. "
                          "Please try again.")
        .arg(why);
}

QString FulfillmentInbound2024::stillRunningText() {
    return QStringLiteral("Amazon is still working on the last confirmation of this kind. Nothing was sent again. "
                          "Please try again in a few minutes.");
}

QString FulfillmentInbound2024::unsettledCancelText(const QString& why) {
    return QStringLiteral("The answer to the last cancellation of this workflow was lost, and whether Amazon cancelled "
                          "it could not be read: %1\nNothing was sent again. Please try again.")
        .arg(why);
}

QString FulfillmentInbound2024::cancelStillRunningText() {
    return QStringLiteral("Amazon is still working on the last cancellation of this workflow. Nothing was sent again. "
                          "Please try again in a few minutes.");
}

// The promise that the next confirmation reads first rests on the mark confirmOnce leaves in place
// after a MayHaveActed outcome. Clearing the mark in that case would make this text untrue.
QString FulfillmentInbound2024::lostConfirmationText() {
    return QStringLiteral("The answer to the confirmation was lost, so whether Amazon confirmed it is not known. "
                          "Nothing was sent again. The next confirmation first reads from Amazon what it holds, so "
                          "nothing is confirmed twice. Please try again.");
}

QString FulfillmentInbound2024::lostCancelText() {
    return QStringLiteral("The answer to the cancellation of this workflow was lost, so whether Amazon cancelled it "
                          "is not known. Nothing was sent again. The next Cancel Workflow first reads from Amazon "
                          "whether the workflow is cancelled, so it is not cancelled twice. Please try again.");
}

// Both flags are false for confirmations: the started operation is followed before the state is
// read, a running one ends the call with an error, and the mark is cleared once the state has
// settled the matter.
const FulfillmentInbound2024::OnceRules FulfillmentInbound2024::kConfirmationRules{
    &FulfillmentInbound2024::unsettledText, &FulfillmentInbound2024::stillRunningText,
    &FulfillmentInbound2024::lostConfirmationText, false, false};
// Both flags are true for cancellations: the state is read first, an operation still running is
// handed back by its id instead of as an error, and the mark stays even after the state has
// settled the matter.
const FulfillmentInbound2024::OnceRules FulfillmentInbound2024::kCancellationRules{
    &FulfillmentInbound2024::unsettledCancelText, &FulfillmentInbound2024::cancelStillRunningText,
    &FulfillmentInbound2024::lostCancelText, true, true};

// A returned response means "stop and answer with this". Nullopt means only that the operation
// gives no reason to wait; it does not say that the confirmation succeeded, so the caller still
// has to consult the marketplace's state.
std::optional<GeneralResponse> FulfillmentInbound2024::followStartedOperation(const UnsettledConfirmations::Key& key,
                                                                            const OnceRules& rules) {
    // The id was stored by startedAs after an earlier send. It is empty when that answer never
    // brought one, and then only the state can tell what happened.
    const QString operationId = UnsettledConfirmations::startedOperation(key);
    if (operationId.isEmpty()) return std::nullopt;
    const InboundOperationStatus status = getInboundOperationStatus(operationId);
    // A reply without a status, or with a blank one, is as useless as a failed call and must not
    // pass for an ended operation.
    if (status.hasError() || !status.operationStatus || status.operationStatus->trimmed().isEmpty()) {
        // An operation the marketplace does not know (any more) says nothing:
        // its state decides. Any other failure to read leaves it unknown.
        if (lastOutcome() == SPAPIOutcome::Refused) {
            Log::write(QStringLiteral("%1: operation %2 is not known to the marketplace; its state decides")
                           .arg(key.text(), operationId));
            return std::nullopt;
        }
        GeneralResponse unread;
        unread.error = rules.unsettled(status.hasError() ? status.errorText() : unreadableReplyText());
        return unread;
    }
    const QString word = status.operationStatus->trimmed();
    // Success and failure are treated alike, since the state is read for the result anyway. Any
    // other word, such as IN_PROGRESS or one not known here, counts as still running, so nothing
    // is sent on a guess.
    if (word.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("FAILED"), Qt::CaseInsensitive) == 0) {
        // Ended: the state now shows what it did. The mark stays until the
        // state is read (a read that fails leaves it for the next Confirm).
        Log::write(QStringLiteral("%1: operation %2 ended %3").arg(key.text(), operationId, word));
        return std::nullopt;
    }
    Log::write(QStringLiteral("%1: operation %2 is still %3; nothing is sent").arg(key.text(), operationId, word));
    GeneralResponse running;
    // A joined operation is returned with its id and no error text, so the caller can go on with
    // it as if this call had started it.
    if (rules.joinsRunning) {
        running.operationId = operationId;
        return running;
    }
    running.error = rules.stillRunning();
    return running;
}

// Sends at most one confirmation per key until the earlier one is settled: read the state if
// needed, write the mark, send, then update the mark from the outcome. `landed` must return
// nullopt when unread, an empty map when nothing is held, and entries when something is.
// `readFirst` asks for the state check even without a mark.
GeneralResponse FulfillmentInbound2024::confirmOnce(const UnsettledConfirmations::Key& key, const QString& optionId,
                                                    const LandedCheck& landed,
                                                    const std::function<GeneralResponse()>& send, bool readFirst,
                                                    const OnceRules& rules) {
    // Taken before markSending below, so it tells of an earlier call and not of this one.
    const bool marked = UnsettledConfirmations::isMarked(key);
    if (readFirst || marked) {
        // The operation the earlier confirmation started is followed first:
        // while it runs, its effect is not yet in the marketplace's state.
        if (marked && !rules.joinsRunning) {
            if (std::optional<GeneralResponse> waiting = followStartedOperation(key, rules)) return *waiting;
        }
        // An earlier confirmation of this kind may have landed (its answer
        // lost, or the program stopped before it kept what was confirmed):
        // whichever option it carried, the marketplace's state decides before
        // anything of the kind is sent.
        QString why;
        const std::optional<QMap<QString, QString>> held = landed(&why);
        // The mark is left as it is, so the next call comes through this check again instead of
        // sending blindly.
        if (!held) {
            GeneralResponse unread;
            unread.error = rules.unsettled(why);
            return unread;
        }
        // Any held option settles the call, even another than the one asked for. If "B" is
        // requested and the state holds "A", B is not sent; heldOptions carries "A", so the caller
        // must compare the two itself.
        if (!held->isEmpty()) {
            Log::write(QStringLiteral("%1: the marketplace holds a confirmation of this kind (%2); %3 is not sent")
                           .arg(key.text(), QStringList(held->values()).join(QLatin1Char(',')), optionId));
            if (!rules.keepSettledMark) UnsettledConfirmations::clear(key);
            GeneralResponse settled;
            settled.error = QStringLiteral("");
            settled.settledFromState = true;
            settled.heldOptions = *held;
            return settled;
        }
        // For a cancellation the state shows no effect yet, but the started operation may still be
        // working on it. Sending now could start a second one.
        if (marked && rules.joinsRunning) {
            if (std::optional<GeneralResponse> waiting = followStartedOperation(key, rules)) return *waiting;
        }
        Log::write(QStringLiteral("%1: the marketplace holds no confirmation of this kind; %2 is sent")
                       .arg(key.text(), optionId));
    }
    // Written down before the request leaves; taken off only once the
    // marketplace is known to have done nothing with it, or its operation ended.
    QString why;
    // Without a written mark, a lost answer or a stopped program would leave no trace of the
    // request, so a failure here forbids sending.
    if (!UnsettledConfirmations::markSending(key, optionId, &why)) {
        GeneralResponse unsent;
        unsent.error = notWrittenDownText(why);
        return unsent;
    }
    GeneralResponse reply = send();
    // Kept right after send, because lastOutcome describes the most recent call and any later
    // request would replace it.
    const SPAPIOutcome outcome = lastOutcome();
    if (reply.hasError() && lastStatus() == 600) reply.error = rules.lost();
    // With an operation id, the mark now names something that can be followed, and the next call
    // for this key can ask how it ended.
    if (!reply.hasError() && reply.operationId && !reply.operationId->isEmpty()) {
        UnsettledConfirmations::startedAs(key, *reply.operationId);
    } else if (outcome != SPAPIOutcome::MayHaveActed && outcome != SPAPIOutcome::Succeeded) {
        UnsettledConfirmations::clear(key);
    }
    return reply;
}

// Answers in the form confirmOnce expects of a landed check: an entry under the empty key if the
// plan is VOIDED, an empty map if it has another status or none, nullopt if the plan could not be
// read.
std::optional<QMap<QString, QString>> FulfillmentInbound2024::cancelledPlan(const QString& inboundPlanId,
                                                                            QString* error) {
    const GetInboundPlanResponse reply = getInboundPlan(inboundPlanId);
    if (reply.hasError() || !reply.plan) {
        *error = reply.hasError() ? reply.errorText() : unreadableReplyText();
        return std::nullopt;
    }
    const QString status = reply.plan->status.value_or(QString()).trimmed();
    if (status.compare(QLatin1String("VOIDED"), Qt::CaseInsensitive) != 0) return QMap<QString, QString>();
    return QMap<QString, QString>{{QString(), status}};
}

// The pages are read through the retrying list method, so one failed attempt need not make the
// state count as unread.
std::optional<QMap<QString, QString>> FulfillmentInbound2024::acceptedPackingOption(const QString& inboundPlanId,
                                                                                    QString* error) {
    return acceptedOption<ListPackingOptionsResponse>(
        [&](const QString& token) { return listPackingOptions_nextToken(inboundPlanId, token); },
        &ListPackingOptionsResponse::packingOptions, &PackingOption::packingOptionId, QStringLiteral("packing options"),
        error);
}

// The accepted id stands under the empty key because it applies to the plan as a whole, unlike the
// two checks below, which key by shipment.
std::optional<QMap<QString, QString>> FulfillmentInbound2024::acceptedPlacementOption(const QString& inboundPlanId,
                                                                                      QString* error) {
    return acceptedOption<ListPlacementOptionsResponse>(
        [&](const QString& token) { return listPlacementOptions_nextToken(inboundPlanId, token); },
        &ListPlacementOptionsResponse::placementOptions, &PlacementOption::placementOptionId,
        QStringLiteral("placement options"), error);
}

// Reads one shipment per selection and maps its id to the option it already holds, whichever
// option the request names. With S1 decided and S2 not, the map has one entry, which confirmOnce
// takes as held. A request without selections reads nothing and gives an empty map.
std::optional<QMap<QString, QString>> FulfillmentInbound2024::selectedTransportation(
    const QString& inboundPlanId, const ConfirmTransportationOptionsRequest& request, QString* error) {
    QMap<QString, QString> held;
    for (const TransportationSelection& selection : request.transportationSelections) {
        const QString shipmentId = selection.shipmentId.value_or(QString());
        const GetShipmentResponse reply = getShipment_shipmentId(inboundPlanId, shipmentId);
        // One unreadable shipment discards what was gathered so far, because a partial map would
        // look like a complete answer.
        if (reply.hasError() || !reply.shipment) {
            *error = reply.hasError() ? reply.errorText() : unreadableReplyText();
            return std::nullopt;
        }
        const QString selected = reply.shipment->selectedTransportationOptionId.value_or(QString());
        // An undecided shipment gets no entry. Inserting an empty value would make the map
        // non-empty and block the sending.
        if (!selected.isEmpty()) held.insert(shipmentId, selected);
    }
    return held;
}

std::optional<QMap<QString, QString>> FulfillmentInbound2024::selectedDeliveryWindow(const QString& inboundPlanId,
                                                                                     const QString& shipmentId,
                                                                                     QString* error) {
    const GetShipmentResponse reply = getShipment_shipmentId(inboundPlanId, shipmentId);
    if (reply.hasError() || !reply.shipment) {
        *error = reply.hasError() ? reply.errorText() : unreadableReplyText();
        return std::nullopt;
    }
    const std::optional<SelectedDeliveryWindow>& window = reply.shipment->selectedDeliveryWindow;
    // The presence of a window decides, not its id: a window without an id still yields an entry
    // with an empty value and counts as held.
    if (!window) return QMap<QString, QString>();
    return QMap<QString, QString>{{shipmentId, window->deliveryWindowOptionId.value_or(QString())}};
}
