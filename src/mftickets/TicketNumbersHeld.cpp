#include "mftickets/TicketNumbersHeld.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketModels.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"

#include <QSet>

#include <mutex>

namespace {

std::mutex g_serverMutex;
QSet<QString>& serverNumbers() {
    static QSet<QString> numbers;
    return numbers;
}

void logLookup(const StoreError& error) {
    if (error.isNull() || error.isExiting()) return;
    Utilities::LogError_showMsg(error.toString(), false);
}

}  // namespace

bool TicketNumbersHeld::isHeld(const QString& number, StoreContext* context) {
    if (number.isEmpty()) return false;
    if (isOnServer(number)) return true;
    StoreContext* in = context ? context : ShelfLocationUtils::mainContext();
    if (!in) return false;
    // The outbox.
    StoreError error;
    const qint64 queued =
        in->count(Tickets::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), number)), &error);
    logLookup(error);
    if (queued > 0) return true;
    // The rows whose ticket list mentions it; a list holds it only as a
    // whole piece (A1001 is not held by a row listing A10010).
    error = StoreError();
    const QList<ScanListObject*> rows = in->fetchObjects<ScanListObject>(
        ScanListObject::fetchRequest().where(Predicate::containsCD(QStringLiteral("ticket_number"), number)), &error);
    logLookup(error);
    for (const ScanListObject* row : rows) {
        if (PrintTicketUtils::ticketNumbersOf(row->ticket_number()).contains(number)) return true;
    }
    return false;
}

void TicketNumbersHeld::noteServerTickets(const QList<ServerMFTicket>& tickets) {
    std::lock_guard lock(g_serverMutex);
    for (const ServerMFTicket& ticket : tickets) {
        const QString number = ticket.ticket_number.value_or(QString()).trimmed();
        if (!number.isEmpty()) serverNumbers().insert(number);
    }
}

void TicketNumbersHeld::noteServerNumber(const QString& number) {
    if (number.trimmed().isEmpty()) return;
    std::lock_guard lock(g_serverMutex);
    serverNumbers().insert(number.trimmed());
}

void TicketNumbersHeld::forgetServerNumber(const QString& number) {
    std::lock_guard lock(g_serverMutex);
    serverNumbers().remove(number.trimmed());
}

void TicketNumbersHeld::forgetServerNumbers() {
    std::lock_guard lock(g_serverMutex);
    serverNumbers().clear();
}

bool TicketNumbersHeld::isOnServer(const QString& number) {
    std::lock_guard lock(g_serverMutex);
    return serverNumbers().contains(number);
}
