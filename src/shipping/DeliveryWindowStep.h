#pragma once
// The wizard's delivery windows: whether the chosen carrier needs them, the
// options of each shipment fetched once until the next reload, the match of
// each tile's picked day to a window, and the confirmation of the matched
// windows. GUI thread.
#include "shipping/ShipmentWizardHost.h"
#include "shipping/ShipmentWizardState.h"

#include <QDate>
#include <QMap>

#include <optional>

class DeliveryWindowStep {
public:
    DeliveryWindowStep(ShipmentWizardHost& host, ShipmentWizardState& state) : m_host(host), m_state(state) {}

    // Sets _showDeliveryWindow from the chosen carrier's option.
    void controlDeliveryWindowOptionsMode(const std::optional<TransportationOption>& carrier);
    // In delivery-window mode, fetches the options of every shipment of the
    // placement option that has none in the list; stops at the first failed generate.
    void checkIfNeedDownloadDeliveryWindowOption(const std::optional<PlacementOption>& placement);
    // Reads (never generates) the options of every shipment of the placement
    // option that has none in the list: a generate whose answer was lost may
    // have made them.
    void listMissingDeliveryWindowOptions(const std::optional<PlacementOption>& placement);
    bool generateDeliveryWindowOptions(const QString& shipmentId);
    void listDeliveryWindowOptions(const QString& shipmentId);
    std::optional<QDateTime> getMinDeliveryWindowOption(const QString& shipmentId) const;
    std::optional<QDateTime> getMaxDeliveryWindowOption(const QString& shipmentId) const;
    // The match of every tile's picked day (the calendar date the seller sees)
    // to the window of its shipment that starts on that UTC date; shows why
    // and answers false at the first tile without one.
    bool chooseDeliveryWindows();
    // The days a window of the shipment starts on (UTC dates), earliest first, each once.
    QList<QDate> windowDays(const QString& shipmentId) const;
    // Every tile whose picked day starts no window of its shipment starts on
    // the day of the shipment's first window (a shipment without options keeps its day).
    void startOnFirstWindows();
    // Confirms every tile's window. A shipment whose window an earlier
    // confirmation confirmed already (its answer lost, or seen by this wizard
    // before the carrier's answer was lost) keeps that window: nothing is
    // sent for it, its tile takes it and the seller is told.
    bool confirmDeliveryWindowOptions();
    // `*confirmedId`: the window the marketplace holds for the shipment afterwards.
    bool confirmDeliveryWindowOption_deliveryWindowOptionId(const QString& shipmentId, const QString& optionId,
                                                            QString* confirmedId);

    // The calendar date a tile's picker shows for `picked` (the system's zone).
    static QDate shownDate(const QDateTime& picked);
    // "dd/MM/yyyy" on metric marketplaces, else "MM/dd/yyyy".
    static QString dateText(const QDate& date, bool metric);

private:
    // Whether an option of the shipment is in the list.
    bool listed(const QString& shipmentId) const;
    // The row takes the window the marketplace holds for its shipment, and the seller is told which.
    void keepHeldWindow(ScanBoxShipShipment& row, const QString& heldId);

    ShipmentWizardHost& m_host;
    ShipmentWizardState& m_state;
    // The window confirmed for each shipment, once its operation succeeded.
    QMap<QString, QString> m_confirmed;
};
