#pragma once
// Commands of merchant-fulfilled tickets (platform/Commands.h).
namespace MFTicketCommands {
// Ticket numbers: a ticket number in the SKU pattern and the simple ticket
// settings of the preferences window. Available once this subsystem is in
// the program (the main screen registers it at start-up).
inline constexpr const char* kTicketNumbers = "TicketNumbers";

// Registers the commands this subsystem serves as available.
void registerServed();
}  // namespace MFTicketCommands
