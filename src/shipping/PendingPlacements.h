#pragma once
// Placement confirmations that have been sent and whose outcome is not yet
// stored on the batch. The choice is written down before its confirmation
// leaves, so that a crash or a kill between the request and the stored id
// leaves it behind; it is taken off once the batch holds the confirmed id.
// The marketplace settles what the store lacks: whenever a batch holds no
// confirmed placement, the plan's placement options are read, and an option
// listed as ACCEPTED is the batch's placement. A pending choice that the
// marketplace does not list as accepted is preselected for the seller, who
// confirms it again. Kept in the settings file, one entry per batch.
#include "inbound/PlacementModels.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct PendingPlacement {
    QString batchid;
    QString inboundPlanId;
    QString placementOptionId;
    QDateTime sentAt;  // when the confirmation was about to leave, on this machine's clock
};

namespace PendingPlacements {

// Written through to the settings file; false when the file could not be
// written (the confirmation must then not be sent).
bool add(const PendingPlacement& pending);
void remove(const QString& batchid);
// The batch's pending confirmation for the plan; none when there is none.
std::optional<PendingPlacement> of(const QString& batchid, const QString& inboundPlanId);

// The option the marketplace lists as accepted for the plan; none when it lists none.
std::optional<PlacementOption> accepted(const QList<PlacementOption>& options);

}  // namespace PendingPlacements
