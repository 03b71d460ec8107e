#include "mftickets/MFTicketSettings.h"

#include "app/NSStringExtras.h"
#include "app/Settings.h"

namespace {

QString ticketSetting(const char* key) { return Settings::shared().valueOrDefault(QLatin1String(key)); }
bool ticketFlag(const char* key) { return MFTicketSettings::isOnText(ticketSetting(key)); }
qint64 ticketWholeNumber(const char* key) { return NSString::integerValue(ticketSetting(key)); }

}  // namespace

bool MFTicketSettings::isOnText(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value != 0;
}

bool MFTicketSettings::useMFTicket() { return ticketFlag("MF_UseMFTicket"); }
qint64 MFTicketSettings::sequenceLenght() { return ticketWholeNumber("MF_SequenceLenght"); }
bool MFTicketSettings::autoPrint() { return ticketFlag("MF_AutoPrint"); }
bool MFTicketSettings::printPreview() { return ticketFlag("MF_PrintPreview"); }

bool MFTicketSettings::isPrintTicketLabel() { return ticketFlag("TKIsPrintTicketLabel"); }
QString MFTicketSettings::prefix() { return ticketSetting("TKPrefix"); }
qint64 MFTicketSettings::startAt() { return ticketWholeNumber("TKStartAt"); }

void MFTicketSettings::setStartAt(qint64 counter) {
    Settings::shared().setValue(QStringLiteral("TKStartAt"), QString::asprintf("%lld", static_cast<long long>(counter)));
    Settings::shared().sync();
}

bool MFTicketSettings::isAutoPrint() { return ticketFlag("TKIsAutoPrint"); }
bool MFTicketSettings::isPrintPreview() { return ticketFlag("TKIsPrintPreview"); }
QString MFTicketSettings::sequenceLength() { return ticketSetting("TKSequenceLength"); }
