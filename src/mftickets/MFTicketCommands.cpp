#include "mftickets/MFTicketCommands.h"

#include "platform/Commands.h"

#include <QString>

void MFTicketCommands::registerServed() { Commands::setAvailable(QLatin1String(kTicketNumbers), true); }
