#pragma once
// Commands of label printing (platform/Commands.h).
namespace PrintingCommands {
// Ticket labels: registered as available by the ticket subsystem when its
// ticket labels land. Until then the ticket test prints are unavailable.
inline constexpr const char* kTicketLabels = "TicketLabels";
// The main screen's Print Labels button (its outlet name): available once the
// program registers its label printer, which opens the Print Labels window.
inline constexpr const char* kPrintLabels = "cmdPrintLabel";
}  // namespace PrintingCommands
