#include "mftickets/MFTicketSettings.h"

#include "app/SettingsRegistry.h"
#include "platform/CountText.h"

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

QString MFTicketSettings::typedCountRefusal(const QString& text, qint64 bound, const QString& missing) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return missing;
    const CountText::Read read = CountText::read(trimmed, bound);
    if (!read.ok()) return CountText::refusalText(read, bound);
    return read.value > 0 ? QString() : missing;
}
