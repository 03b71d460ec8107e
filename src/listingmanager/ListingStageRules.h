#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QString>

#include <array>
#include <optional>

// What a listing session row shows of its progress and its next step. Pure
// functions of the row: the cell draws what they answer.
//
// Stages: the listing feed, the workflow (inbound plan), the box content and
// the shipments; each 0 not started, 1 active, 2 complete.
namespace ListingStageRules {

struct Stages {
    std::array<int, 4> state{0, 0, 0, 0};
    bool fbaLayout = false;                // stages 2 to 4 are shown
    std::optional<QString> firstTooltip;   // nothing: the tooltip stays as it was
};

struct NextStep {
    bool okVisible = false;
    bool openInSCVisible = false;
    QString caption;
    QString tooltip;
    QString okMode;  // the action key the button sends; "" when hidden
};

// "", "DONE", "CANCELLED" and "FATAL", compared as whole texts.
bool isFinalForStages(const QString& status);

// Without a row every stage is 0 and nothing else changes.
Stages stages(const FeedManagerRow* row);
NextStep nextStep(const FeedManagerRow* row);

}  // namespace ListingStageRules
