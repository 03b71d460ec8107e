#pragma once
// The wizard's placement options: lists every option of the plan (all
// pages), turns them into the choice's lines ordered by total, maps the
// chosen line back, confirms an option at the marketplace and stores its id
// on the batch. GUI thread.
#include "shipping/ShipmentWizardHost.h"
#include "shipping/ShipmentWizardState.h"

#include <functional>
#include <optional>

class PlacementOptionsStep {
public:
    static constexpr int kPagePauseMs = 1000;

    PlacementOptionsStep(ShipmentWizardHost& host, ShipmentWizardState& state) : m_host(host), m_state(state) {}

    // Fills _placementOptions with every page; a failing first page shows its
    // error, a failing later page ends the listing quietly.
    void listPlacementOptions();
    // Rebuilds _dtPlacement from a copy sorted by total, numbered from 1,
    // with the lines of the open options only (a confirmed placement alone);
    // answers the line to preselect: the line of `chosenId` (the option the
    // seller chose) while it is listed, else the stored id ignoring case,
    // else the first; none without lines.
    std::optional<QString> showPlacementOptions(const QString& chosenId = QString());
    // The option behind `text` (a line's name, ignoring case); none when no line matches.
    std::optional<PlacementOption> selectedPlacementOption() const;
    // The line that shows `option`; empty when it has none.
    QString lineOf(const PlacementOption& option) const;
    // Confirms `option`; `*confirmedId` is then the option the marketplace
    // holds: `option`, or the one an earlier confirmation whose answer was
    // lost confirmed (then `option` was not sent).
    bool confirmPlacementOption(const PlacementOption& option, QString* confirmedId);
    bool savePlacementOptionId(const QString& placementOptionId);

    // Every placement option of the plan, all pages (`pause` runs before the
    // third and each later page); none when the first page fails (its error
    // shown). A failing later page ends the listing with what was read.
    static std::optional<QList<PlacementOption>> listAll(const QString& inboundPlanId,
                                                         const std::function<void(int)>& pause);
    // Stores the id on the batch's row, with retry. A fetch error, a missing
    // row or a failed save is shown and answers false; nothing stays pending.
    static bool storePlacementOptionId(const QString& batchid, const QString& placementOptionId);

    // "Option %d (%d shipment%@, %.02f discount, %.02f fees)".
    static QString lineName(int number, const PlacementOption& option);

private:
    ShipmentWizardHost& m_host;
    ShipmentWizardState& m_state;
};
