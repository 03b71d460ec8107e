#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The settings of merchant-fulfilled tickets (the simple mode's prefix and
// counter, the advanced mode's switch, printing and preview), one typed
// accessor per key. The read rules are SettingsGroup's; each accessor names
// its own. It belongs with the ticket modes (PrintTicketUtils) and moves with
// them to the ticket subsystem. The ticket label's size is a printing
// setting (PrintingSettings::tkLabelSize).
class TicketSettings : public SettingsGroup {
public:
    explicit TicketSettings(Settings& store) : SettingsGroup(store) {}
    TicketSettings() = default;

    // "MF_UseMFTicket": advanced mode with shelf locations. Boolean value.
    bool useMFTicket() const { return booleanValue("MF_UseMFTicket"); }
    // "MF_AutoPrint", "MF_PrintPreview": the advanced mode's printing. Boolean value.
    bool mfAutoPrint() const { return booleanValue("MF_AutoPrint"); }
    bool mfPrintPreview() const { return booleanValue("MF_PrintPreview"); }

    // "TKIsPrintTicketLabel": the simple mode prints tickets. Boolean value; written as a boolean.
    bool tkIsPrintTicketLabel() const { return booleanValue("TKIsPrintTicketLabel"); }
    void setTKIsPrintTicketLabel(bool on) { writeBool("TKIsPrintTicketLabel", on); }
    // "TKIsAutoPrint", "TKIsPrintPreview": the simple mode's printing. Boolean value; written as booleans.
    bool tkIsAutoPrint() const { return booleanValue("TKIsAutoPrint"); }
    void setTKIsAutoPrint(bool on) { writeBool("TKIsAutoPrint", on); }
    bool tkIsPrintPreview() const { return booleanValue("TKIsPrintPreview"); }
    void setTKIsPrintPreview(bool on) { writeBool("TKIsPrintPreview", on); }
    // "TKPrefix": the simple mode's ticket prefix. Text.
    QString tkPrefix() const { return text("TKPrefix"); }
    void setTKPrefix(const QString& prefix) { writeText("TKPrefix", prefix); }
    // "TKStartAt": the first ticket number. Text.
    QString tkStartAt() const { return text("TKStartAt"); }
    void setTKStartAt(const QString& number) { writeText("TKStartAt", number); }
    // "TKSequenceLength": the digits of the ticket counter. Text.
    QString tkSequenceLength() const { return text("TKSequenceLength"); }
    void setTKSequenceLength(const QString& digits) { writeText("TKSequenceLength", digits); }

    // The main screen's start: every ticket key that is missing takes its
    // registry default, the ticket label's size included (which the printer
    // settings read and write: PrintingSettings::tkLabelSize).
    void seedDefaults();
};
