#include "mftickets/MFTicketCommands.h"

#include "mftickets/PrintTicketUtils.h"
#include "platform/Commands.h"

#include <QString>

void MFTicketCommands::registerServed() {
    Commands::setAvailable(QLatin1String(kTicketNumbers), true);
    // The ticket labels: the test prints of the printer settings.
    PrintTicketUtils::registerTestPrint();
}
