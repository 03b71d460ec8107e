#include "mftickets/MFTicketSettings.h"

#include "app/SettingsRegistry.h"

bool MFTicketSettings::setStartAt(qint64 counter) {
    writeText("TKStartAt", QString::asprintf("%lld", static_cast<long long>(counter)));
    return sync();
}

void MFTicketSettings::seedDefaults() {
    for (const char* key : {"MF_UseMFTicket", "TKIsPrintPreview", "TKIsAutoPrint", "TKPrefix", "TKStartAt",
                            "TKSequenceLength", SettingKeys::TKLabelSize}) {
        seed(key, false);
    }
}
