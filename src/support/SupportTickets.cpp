/*
 * Connects the support-ticket window to the rest of the program by handing SupportTicketService a
 * function that opens it and switching the Help command on or off to match.
 */
#include "support/SupportTickets.h"

#include "app/SupportTicketService.h"
#include "platform/Commands.h"
#include "support/ZendeskTicket.h"

void SupportTickets::install() {
    // A fresh window each time, released when it has closed.
    SupportTicketService::install([](QWidget* parent, const QString& attachment) {
        ZendeskTicket ticket(parent);
        // The preset must come before runModal(), which copies it into the first file field while
        // loading.
        if (!attachment.isEmpty()) ticket.addFile(attachment);
        ticket.runModal();
    });
    Commands::setAvailable(QLatin1String(kHelpCommand), true);
}

void SupportTickets::uninstall() {
    SupportTicketService::install({});
    Commands::setAvailable(QLatin1String(kHelpCommand), false);
}
