#pragma once
// What the detailed listing window needs of the screen that opens it: the
// screen's price rules while it prices the product, and where the decided
// record goes when the seller lists or grades it. The main screen implements
// it; the window holds it for one opening.
#include "catalog/MinMaxConfig.h"
#include "catalog/PriceMode.h"

#include <QString>

#include <memory>
#include <optional>

class Condition;
class QWidget;
struct OVProductDetails;
struct ReplishmentProduct;

class DetailedListingHost {
public:
    virtual ~DetailedListingHost() = default;

    // The screen's window: the detailed listing takes its frame and runs
    // modally over it. May be null (the window keeps its own size).
    virtual QWidget* hostWindow() = 0;

    // ---- price rules (read at every opening and every recomputation)
    // The list-price rule of the screen's price controls.
    virtual PriceMode getPriceMode() = 0;
    // The backup rule; none when the screen has not loaded one.
    virtual std::optional<PriceMode> getBackupPrice() = 0;
    // The minimum and maximum price rules; none when not loaded.
    virtual std::optional<MinMaxConfig> getMinPriceMode() = 0;
    virtual std::optional<MinMaxConfig> getMaxPriceMode() = 0;

    // ---- the listing decision
    // True while the screen is in its FBA scan-label mode.
    virtual bool isScanLabelMode() = 0;
    // True when the setting "Replenishment" is on (read at each call).
    virtual bool isUseReplishment() = 0;
    // Handles the record as a replenishment of an existing listing.
    virtual void processReplenishmentSKU_listMode(const std::shared_ptr<OVProductDetails>& product,
                                                  const QString& listMode) = 0;
    // Adds or merges the record's row; `replishProduct` null for a new listing.
    virtual void addNewRow_replishProduct_listMode(const std::shared_ptr<OVProductDetails>& product,
                                                   const ReplishmentProduct* replishProduct,
                                                   const QString& listMode) = 0;
    // The condition of the screen's condition list whose code equals `code`
    // exactly; null when none does.
    virtual Condition* findConditionByText(const QString& code) = 0;
};
