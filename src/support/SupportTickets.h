#pragma once

// The support subsystem's start-up: registers the support-ticket window with
// SupportTicketService (the main screen's Help and the SKU-error window's
// support button open it through there) and makes the main screen's Help
// command ("cmdHelp") available. uninstall() takes both back.
class SupportTickets {
public:
    SupportTickets() = delete;
    static void install();
    static void uninstall();

    // The command of the main screen's Help control.
    static constexpr const char* kHelpCommand = "cmdHelp";
};
