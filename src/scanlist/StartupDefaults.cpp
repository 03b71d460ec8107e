#include "scanlist/StartupDefaults.h"

#include "app/AppSettings.h"
#include "catalog/CatalogSettings.h"
#include "mftickets/MFTicketSettings.h"
#include "scanlist/ScanListSettings.h"

namespace StartupDefaults {

void seed() {
    AppSettings app;
    // The selected marketplace, with the two old names renamed.
    app.seedMarketplaceIndex();
    // The screen's keys: SKU length, days of box contents, display switches,
    // replenishment flags, price mode, multi-listing option.
    ScanListSettings().seedDefaults();
    // Merchant shipping costs, listing method and adding to existing rows.
    CatalogSettings().seedShippingCosts();
    app.seedListingDefaults();
    // Ticket settings and the ticket label's size.
    MFTicketSettings().seedDefaults();
    app.sync();
}

}  // namespace StartupDefaults
