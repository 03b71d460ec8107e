#include "app/SupportTicketService.h"

namespace {
SupportTicketService::Opener& registeredOpener() {
    static SupportTicketService::Opener opener;
    return opener;
}
}  // namespace

void SupportTicketService::install(Opener opener) { registeredOpener() = std::move(opener); }

bool SupportTicketService::isAvailable() { return bool(registeredOpener()); }

bool SupportTicketService::open(QWidget* parent, const QString& attachment) {
    // A copy: the window may run for long, and start-up code may replace the opener meanwhile.
    const Opener opener = registeredOpener();
    if (!opener) return false;
    opener(parent, attachment);
    return true;
}
