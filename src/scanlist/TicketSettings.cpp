#include "scanlist/TicketSettings.h"

#include "app/SettingsRegistry.h"

void TicketSettings::seedDefaults() {
    for (const char* key : {"MF_UseMFTicket", "TKIsPrintPreview", "TKIsAutoPrint", "TKPrefix", "TKStartAt",
                            "TKSequenceLength", SettingKeys::TKLabelSize}) {
        seed(key, false);
    }
}
