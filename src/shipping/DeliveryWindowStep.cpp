/*
 * Finds, matches and confirms the delivery windows of a plan's shipments for the wizard. Fetched
 * options gather in one list in the shared state, and the lookups filter that list by shipment id
 * instead of asking the service again. chooseDeliveryWindows turns each tile's day into an option
 * id and confirmDeliveryWindowOptions sends those ids, so the match has to come first. A window's
 * day is the UTC date of its start, a tile's day the local date its picker shows, and the two are
 * compared as plain dates.
 */
#include "shipping/DeliveryWindowStep.h"

#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"

#include <QLocale>

#include <algorithm>


namespace {

const QString kWindowErrorTitle = QStringLiteral("Error");
const QString kWindowInvalidTitle = QStringLiteral("Invalid");

}  // namespace

// The value is an instant, so its day depends on the zone: 23:00Z on 2 May reads as 3 May at
// UTC+2.
QDate DeliveryWindowStep::shownDate(const QDateTime& picked) { return picked.toLocalTime().date(); }

QString DeliveryWindowStep::dateText(const QDate& date, bool metric) {
    // The C locale keeps the digits the same on every system: 2 May 2024 reads 02/05/2024 with
    // metric set and 05/02/2024 without.
    return QLocale::c().toString(date, metric ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy"));
}

void DeliveryWindowStep::controlDeliveryWindowOptionsMode(const std::optional<TransportationOption>& carrier) {
    // No chosen carrier counts as no delivery windows, which makes both fetch methods below return
    // at once.
    m_state._showDeliveryWindow = carrier && carrier->isComfirmWindow();
}

void DeliveryWindowStep::checkIfNeedDownloadDeliveryWindowOption(const std::optional<PlacementOption>& placement) {
    if (!m_state._showDeliveryWindow || !placement) return;
    for (const QString& shipmentId : placement->shipmentIds.value_or(QStringList())) {
        if (listed(shipmentId)) continue;
        // A failed listing, unlike a failed generate, does not end the loop. Its shipment stays
        // unlisted, so a later call generates and lists it again.
        if (!generateDeliveryWindowOptions(shipmentId)) return;
        listDeliveryWindowOptions(shipmentId);
    }
}

void DeliveryWindowStep::listMissingDeliveryWindowOptions(const std::optional<PlacementOption>& placement) {
    if (!m_state._showDeliveryWindow || !placement) return;
    for (const QString& shipmentId : placement->shipmentIds.value_or(QStringList())) {
        if (!listed(shipmentId)) listDeliveryWindowOptions(shipmentId);
    }
}

// The option list itself is the record of what was fetched. A shipment whose answer held no
// options still counts as unlisted and is asked for again on the next call.
bool DeliveryWindowStep::listed(const QString& shipmentId) const {
    for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
        if (option.shipmentId.value_or(QString()) == shipmentId) return true;
    }
    return false;
}

bool DeliveryWindowStep::generateDeliveryWindowOptions(const QString& shipmentId) {
    return m_host.runStep(QStringLiteral("Generate Delivery Window Options ...."), [&] {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const GeneralResponse reply = client.generateDeliveryWindowOptions_shipmentId(m_state.inboundPlanId, shipmentId);
        return m_host.awaitOperation(reply, QStringLiteral("Delivery Window Options"), true, kWindowErrorTitle);
    });
}

void DeliveryWindowStep::listDeliveryWindowOptions(const QString& shipmentId) {
    m_host.runStep(QStringLiteral("List Delivery Window Options ...."), [&] {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        // A later page that fails leaves the windows unread, never fewer.
        const std::optional<QList<ListDeliveryWindowOptionsResponse>> pages =
            m_host.readPages<ListDeliveryWindowOptionsResponse>(
                [&](const QString& token) {
                    return client.listDeliveryWindowOptions_shipmentId_nextToken(m_state.inboundPlanId, shipmentId, token);
                },
                QStringLiteral("Delivery windows of %1").arg(shipmentId));
        // Nothing is appended before the whole read is in: listed() takes a single option as proof
        // that the shipment was fetched, so the rest of a partial read would not be asked for
        // again.
        if (!pages) return false;
        for (const ListDeliveryWindowOptionsResponse& page : *pages) {
            m_state._deliveryWindowOptions.append(page.deliveryWindowOptions);
        }
        return true;
    });
}

// Options without a start are skipped, and the answer is empty when none is left. It is an
// instant, unlike the UTC dates of windowDays.
std::optional<QDateTime> DeliveryWindowStep::getMinDeliveryWindowOption(const QString& shipmentId) const {
    std::optional<QDateTime> earliest;
    for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
        if (option.shipmentId.value_or(QString()) != shipmentId) continue;
        const std::optional<QDateTime> start = option.startDate1();
        if (start && (!earliest || *start < *earliest)) earliest = start;
    }
    return earliest;
}

// Compares starts, not ends: for windows starting on 3, 5 and 9 May the answer is the start on 9
// May.
std::optional<QDateTime> DeliveryWindowStep::getMaxDeliveryWindowOption(const QString& shipmentId) const {
    std::optional<QDateTime> latest;
    for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
        if (option.shipmentId.value_or(QString()) != shipmentId) continue;
        const std::optional<QDateTime> start = option.startDate1();
        if (start && (!latest || *start > *latest)) latest = start;
    }
    return latest;
}

QList<QDate> DeliveryWindowStep::windowDays(const QString& shipmentId) const {
    QList<QDate> days;
    for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
        if (option.shipmentId.value_or(QString()) != shipmentId) continue;
        const std::optional<QDateTime> start = option.startDate1();
        // Two windows starting at 08:00Z and 14:00Z on 3 May give one entry.
        if (start && !days.contains(start->toUTC().date())) days.append(start->toUTC().date());
    }
    // startOnFirstWindows relies on this order when it takes the first entry as the earliest day.
    std::sort(days.begin(), days.end());
    return days;
}

void DeliveryWindowStep::startOnFirstWindows() {
    for (const ScanBoxShipShipmentPtr& row : m_state._dtShipments) {
        const QList<QDate> days = windowDays(row->shipmentid);
        if (days.isEmpty()) continue;
        // A day that already starts a window is left alone, so a repeated call does not undo the
        // seller's choice.
        if (row->WindowOptionDate && days.contains(shownDate(*row->WindowOptionDate))) continue;
        // Midday of that day where the seller is, so the picker shows it.
        row->WindowOptionDate = QDateTime(days.first(), QTime(12, 0)).toUTC();
    }
}

// Stops at the first tile without a match. Earlier tiles then carry their new option id and later
// ones keep what they had, so the ids belong together only after a true answer.
bool DeliveryWindowStep::chooseDeliveryWindows() {
    const bool metric = Utilities::isEUMetric();
    for (const ScanBoxShipShipmentPtr& row : m_state._dtShipments) {
        // Cleared first so that an id from an earlier pass cannot survive a changed day. It also
        // gives the optional a value, which the emptiness test after the search dereferences.
        row->deliveryWindowOptionId = QString();
        if (!row->WindowOptionDate) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("Please select a Window Delivery for shipment: %1").arg(row->name), kWindowInvalidTitle,
                true);
            return false;
        }
        const QDate picked = shownDate(*row->WindowOptionDate);
        for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
            const std::optional<QDateTime> start = option.startDate1();
            if (!start || option.shipmentId.value_or(QString()) != row->shipmentid) continue;
            // Dates are compared, not instants: a tile at noon local time on 3 May matches a
            // window starting at 08:00Z on 3 May. When several windows start that day, the first
            // in list order is taken.
            if (start->toUTC().date() != picked) continue;
            row->deliveryWindowOptionId = option.deliveryWindowOptionId.value_or(QString());
            break;
        }
        if (!row->deliveryWindowOptionId->isEmpty()) continue;
        const QList<QDate> days = windowDays(row->shipmentid);
        if (days.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("There is no delivery window for shipment %1").arg(row->name), kWindowInvalidTitle, true);
            return false;
        }
        // Only the days a window starts on can be chosen: the message names them.
        QStringList choosable;
        for (const QDate& day : days) choosable << dateText(day, metric);
        Utilities::ShowMessage_title_isError(
            QStringLiteral("No delivery window of shipment %1 starts on %2.").arg(row->name, dateText(picked, metric)) +
                QStringLiteral("\n\nPlease choose a day a window starts on: %1").arg(choosable.join(QStringLiteral(", "))),
            kWindowInvalidTitle, true);
        return false;
    }
    return true;
}

bool DeliveryWindowStep::confirmDeliveryWindowOptions() {
    // m_confirmed grows shipment by shipment. If the third one fails, a retry skips the first two
    // and goes on with the third.
    return m_host.runStep(QStringLiteral("Confirm delivery window option ...."), [this] {
        for (const ScanBoxShipShipmentPtr& row : m_state._dtShipments) {
            const QString chosen = row->deliveryWindowOptionId.value_or(QString());
            // A window this wizard saw confirmed stays: nothing is sent again for its shipment.
            if (m_confirmed.contains(row->shipmentid)) {
                if (m_confirmed.value(row->shipmentid) != chosen) keepHeldWindow(*row, m_confirmed.value(row->shipmentid));
                continue;
            }
            QString confirmed;
            if (!confirmDeliveryWindowOption_deliveryWindowOptionId(row->shipmentid, chosen, &confirmed)) return false;
            // A successful operation can still report another id than the one sent. The held id is
            // then the one shown and remembered.
            if (confirmed != chosen) keepHeldWindow(*row, confirmed);
            m_confirmed.insert(row->shipmentid, confirmed);
        }
        return true;
    });
}

void DeliveryWindowStep::keepHeldWindow(ScanBoxShipShipment& row, const QString& heldId) {
    row.deliveryWindowOptionId = heldId;
    // The bare id is the fallback text when the option is not in the list or has no start; the
    // tile's date then stays as it was.
    QString window = heldId;
    for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
        if (option.shipmentId.value_or(QString()) != row.shipmentid ||
            option.deliveryWindowOptionId.value_or(QString()) != heldId) {
            continue;
        }
        if (const std::optional<QDateTime> start = option.startDate1()) {
            // Noon local time on the UTC date makes shownDate return that same date, so the tile's
            // day again falls on a window start.
            row.WindowOptionDate = QDateTime(start->toUTC().date(), QTime(12, 0)).toUTC();
            window = QStringLiteral("the window starting %1").arg(dateText(start->toUTC().date(), Utilities::isEUMetric()));
        }
        break;
    }
    Utilities::ShowMessage_title_isError(
        QStringLiteral("Amazon already holds a delivery window for shipment %1: %2.").arg(row.name, window) +
            QStringLiteral("\n\nIt is kept; the window chosen now was not sent."),
        QStringLiteral("Delivery Window"), false);
}

bool DeliveryWindowStep::confirmDeliveryWindowOption_deliveryWindowOptionId(const QString& shipmentId,
                                                                            const QString& optionId,
                                                                            QString* confirmedId) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GeneralResponse reply = client.confirmDeliveryWindowOptions_shipmentId_deliveryWindowOptionId(
        m_state.inboundPlanId, shipmentId, optionId);
    // Handed to awaitOperation, keyed by shipment id. Without an entry for this shipment, the id
    // that was sent counts as confirmed. The output is written on failure too, so it has a meaning
    // only together with a true result.
    QMap<QString, QString> held;
    const bool result = m_host.awaitOperation(reply, QStringLiteral("Confirm delivery window option"), true,
                                              kWindowErrorTitle, &held);
    m_host.controlStatus(false);
    *confirmedId = held.value(shipmentId, optionId);
    return result;
}
