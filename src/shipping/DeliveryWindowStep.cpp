#include "shipping/DeliveryWindowStep.h"

#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "spapi/PageTokenGuard.h"

#include <QLocale>

#include <exception>

namespace {

const QString kWindowErrorTitle = QStringLiteral("Error");
const QString kWindowInvalidTitle = QStringLiteral("Invalid");

}  // namespace

QDate DeliveryWindowStep::shownDate(const QDateTime& picked) { return picked.toLocalTime().date(); }

QString DeliveryWindowStep::dateText(const QDate& date, bool metric) {
    return QLocale::c().toString(date, metric ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy"));
}

void DeliveryWindowStep::controlDeliveryWindowOptionsMode(const std::optional<TransportationOption>& carrier) {
    m_state._showDeliveryWindow = carrier && carrier->isComfirmWindow();
}

void DeliveryWindowStep::checkIfNeedDownloadDeliveryWindowOption(const std::optional<PlacementOption>& placement) {
    if (!m_state._showDeliveryWindow || !placement) return;
    for (const QString& shipmentId : placement->shipmentIds.value_or(QStringList())) {
        bool listed = false;
        for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
            if (option.shipmentId.value_or(QString()) == shipmentId) {
                listed = true;
                break;
            }
        }
        if (listed) continue;
        if (!generateDeliveryWindowOptions(shipmentId)) return;
        listDeliveryWindowOptions(shipmentId);
    }
}

bool DeliveryWindowStep::generateDeliveryWindowOptions(const QString& shipmentId) {
    bool result = false;
    m_host.setProcessStatus(QStringLiteral("Generate Delivery Window Options ...."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const GeneralResponse reply = client.generateDeliveryWindowOptions_shipmentId(m_state.inboundPlanId, shipmentId);
        if (reply.operationId && !reply.operationId->isEmpty()) {
            result = m_host.waitForOperation(*reply.operationId, QStringLiteral("Delivery Window Options"), true);
        } else if (reply.hasError()) {
            Utilities::ShowMessage_title_isError(reply.errorText(), kWindowErrorTitle, true);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        result = false;
    }
    m_host.controlStatus(false);
    return result;
}

void DeliveryWindowStep::listDeliveryWindowOptions(const QString& shipmentId) {
    m_host.setProcessStatus(QStringLiteral("List Delivery Window Options ...."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const ListDeliveryWindowOptionsResponse first =
            client.listDeliveryWindowOptions_shipmentId_nextToken(m_state.inboundPlanId, shipmentId, QString());
        if (first.hasError()) {
            Utilities::ShowMessage_title_isError(first.errorText(), kWindowErrorTitle, true);
        } else {
            m_state._deliveryWindowOptions.append(first.deliveryWindowOptions);
            PageTokenGuard guard;
            QString next = first.pagination ? first.pagination->nextToken.value_or(QString()) : QString();
            while (guard.follow(next)) {
                m_host.pausePage(kPagePauseMs);
                const ListDeliveryWindowOptionsResponse page =
                    client.listDeliveryWindowOptions_shipmentId_nextToken(m_state.inboundPlanId, shipmentId, guard.current());
                if (page.hasError()) break;
                m_state._deliveryWindowOptions.append(page.deliveryWindowOptions);
                next = page.pagination ? page.pagination->nextToken.value_or(QString()) : QString();
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    m_host.controlStatus(false);
}

std::optional<QDateTime> DeliveryWindowStep::getMinDeliveryWindowOption(const QString& shipmentId) const {
    std::optional<QDateTime> earliest;
    for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
        if (option.shipmentId.value_or(QString()) != shipmentId) continue;
        const std::optional<QDateTime> start = option.startDate1();
        if (start && (!earliest || *start < *earliest)) earliest = start;
    }
    return earliest;
}

std::optional<QDateTime> DeliveryWindowStep::getMaxDeliveryWindowOption(const QString& shipmentId) const {
    std::optional<QDateTime> latest;
    for (const DeliveryWindowOption& option : m_state._deliveryWindowOptions) {
        if (option.shipmentId.value_or(QString()) != shipmentId) continue;
        const std::optional<QDateTime> start = option.startDate1();
        if (start && (!latest || *start > *latest)) latest = start;
    }
    return latest;
}

bool DeliveryWindowStep::chooseDeliveryWindows() {
    const bool metric = Utilities::isEUMetric();
    for (const ScanBoxShipShipmentPtr& row : m_state._dtShipments) {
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
            if (start->toUTC().date() != picked) continue;
            row->deliveryWindowOptionId = option.deliveryWindowOptionId.value_or(QString());
            break;
        }
        if (!row->deliveryWindowOptionId->isEmpty()) continue;
        const std::optional<QDateTime> earliest = getMinDeliveryWindowOption(row->shipmentid);
        const std::optional<QDateTime> latest = getMaxDeliveryWindowOption(row->shipmentid);
        if (!earliest || !latest) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("There is no delivery window for shipment %1").arg(row->name), kWindowInvalidTitle, true);
            return false;
        }
        Utilities::ShowMessage_title_isError(
            QStringLiteral("Your selected Window Delivery %1 is not in the allowed range.").arg(dateText(picked, metric)) +
                QStringLiteral("\n\nThe allowed range is: %1 - %2")
                    .arg(dateText(earliest->toUTC().date(), metric), dateText(latest->toUTC().date(), metric)),
            kWindowInvalidTitle, true);
        return false;
    }
    return true;
}

bool DeliveryWindowStep::confirmDeliveryWindowOptions() {
    bool result = true;
    m_host.setProcessStatus(QStringLiteral("Confirm delivery window option ...."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        for (const ScanBoxShipShipmentPtr& row : m_state._dtShipments) {
            if (!confirmDeliveryWindowOption_deliveryWindowOptionId(row->shipmentid,
                                                                    row->deliveryWindowOptionId.value_or(QString()))) {
                result = false;
                break;
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        result = false;
    }
    m_host.controlStatus(false);
    return result;
}

bool DeliveryWindowStep::confirmDeliveryWindowOption_deliveryWindowOptionId(const QString& shipmentId,
                                                                            const QString& optionId) {
    bool result = false;
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const GeneralResponse reply = client.confirmDeliveryWindowOptions_shipmentId_deliveryWindowOptionId(
        m_state.inboundPlanId, shipmentId, optionId);
    if (reply.operationId && !reply.operationId->isEmpty()) {
        result = m_host.waitForOperation(*reply.operationId, QStringLiteral("Confirm delivery window option"), true);
    } else if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), kWindowErrorTitle, true);
    }
    m_host.controlStatus(false);
    return result;
}
