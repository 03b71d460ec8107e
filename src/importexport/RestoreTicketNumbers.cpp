/*
 * Merges what the running program knows of its ticket numbers into a restored store. read copies
 * it into plain values, which outlive the store they came from. keep opens the restored store
 * itself, merges held numbers, shelf counters, outbox and follow-up steps, and writes them with a
 * single save. The simple counter lives in the settings, so it is raised separately at the end,
 * also when no store was restored.
 */
#include "importexport/RestoreTicketNumbers.h"

#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "platform/Log.h"

#include <algorithm>

namespace {

// The counter of `number` when it is `code` followed by digits, else -1.
qint64 counterIn(const QString& number, const QString& code) {
    // An empty code would match every number, and a number equal to its code has no counter. With
    // code "A1", "A1007" gives 7, while "A1" and "A1-7" give -1.
    if (code.isEmpty() || number.size() <= code.size() || !number.startsWith(code)) return -1;
    const QString digits = number.mid(code.size());
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the loop cannot overflow.
    if (digits.size() > 18) return -1;
    qint64 counter = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        counter = counter * 10 + (c.unicode() - '0');
    }
    return counter;
}

// Whether the running program knew `number`: it holds it, left a server
// step for it, lists it on a row, or one of its counters went past it.
bool programKnew(const RestoreTicketNumbers::Running& running, const QSet<QString>& heldByProgram,
                 const QString& number) {
    if (heldByProgram.contains(number) || running.rowNumbers.contains(number)) return true;
    for (const RestoreTicketNumbers::FollowUp& step : running.followUps) {
        if (step.number == number) return true;
    }
    // Every code is tried because a number can fit several: "A12" is counter 12 under "A" and 2
    // under "A1". With "A" at 12, "A0012" counts as known and "A13" does not.
    for (auto it = running.counterOfCode.cbegin(); it != running.counterOfCode.cend(); ++it) {
        const qint64 counter = counterIn(number, it.key());
        if (counter > 0 && counter <= it.value()) return true;
    }
    return false;
}

}  // namespace

RestoreTicketNumbers::Running RestoreTicketNumbers::read(StoreContext* running) {
    Running read;
    Running* into = &read;
    // A running counter that is no count carries nothing over (0).
    into->simpleCounter = MFTicketSettings().startAt().value;
    // Without a store the result still carries the simple counter, which comes from the settings.
    if (!running) return read;
    StoreError error;
    // The fetches share one error that is looked at only at the end, so a failed one does not stop
    // those after it.
    for (const TicketNumberHeld* held : running->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest(), &error)) {
        into->held.append({held->ticket_number(), held->prefix(), held->source(), held->noted_date(), held->sku()});
    }
    for (const ShelfLocation* shelf : running->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest(), &error)) {
        if (!shelf->id().isEmpty()) {
            // Should two shelves share an id, the higher counter stays; the same goes for codes
            // below.
            into->counterOfShelfId[shelf->id()] = std::max(into->counterOfShelfId.value(shelf->id()), shelf->currentcounter());
        }
        if (!shelf->code().isEmpty()) {
            into->counterOfCode[shelf->code()] = std::max(into->counterOfCode.value(shelf->code()), shelf->currentcounter());
        }
    }
    const QString simple = MFTicketSettings().prefix();
    // The simple prefix is entered like a shelf code, so programKnew recognises simple numbers
    // too. A shelf may already use that code, hence the maximum.
    if (!simple.isEmpty()) into->counterOfCode[simple] = std::max(into->counterOfCode.value(simple), into->simpleCounter);
    for (const Tickets* record : running->fetchObjects<Tickets>(Tickets::fetchRequest(), &error)) {
        into->queuedShelf[record->ticket_number()] = record->locationid();
    }
    for (const ScanListObject* row : running->fetchObjects<ScanListObject>(
             ScanListObject::fetchRequest().where(Predicate::notEqual(QStringLiteral("ticket_number"), QString())),
             &error)) {
        // One row's text can hold several numbers, and each is entered on its own.
        for (const QString& number : PrintTicketUtils::ticketNumbersOf(row->ticket_number())) into->rowNumbers.insert(number);
    }
    for (const TicketFollowUp* step : running->fetchObjects<TicketFollowUp>(TicketFollowUp::fetchRequest(), &error)) {
        into->followUps.append({step->ticket_number(), step->sku(), step->ticketid(), step->tolocationid(), step->noted_date()});
    }
    if (!error.isNull()) Log::write(QStringLiteral("Restore: the ticket numbers could not be read: %1").arg(error.toString()));
    return read;
}

bool RestoreTicketNumbers::keep(const Running& running, const QString& storeFolder, bool storeRestored, QString* why) {
    if (storeRestored) {
        PersistentStore restored(storeFolder);
        StoreError error;
        if (!restored.open(&error)) {
            if (why) *why = error.toString();
            return false;
        }
        StoreContext* context = restored.mainContext();
        QSet<QString> heldByProgram;
        for (const Held& held : running.held) heldByProgram.insert(held.number);

        // The held numbers of both.
        QSet<QString> heldByArchive;
        for (const TicketNumberHeld* held : context->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest(), &error)) {
            heldByArchive.insert(held->ticket_number());
        }
        int added = 0;
        for (const Held& held : running.held) {
            if (heldByArchive.contains(held.number)) continue;
            // Entering the number here as well keeps one that the running list holds twice from
            // being added twice.
            heldByArchive.insert(held.number);
            auto* record = context->insertNewObject<TicketNumberHeld>();
            record->setTicket_number(held.number);
            record->setPrefix(held.prefix);
            record->setSource(held.source);
            record->setNoted_date(held.noted);
            if (!held.sku.isEmpty()) record->setSku(held.sku);
            ++added;
        }
        // The counters never move back; a raised one is sent to the server again.
        for (ShelfLocation* shelf : context->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest(), &error)) {
            // The shelf is looked up by id and by code, and the higher counter counts: 40 under
            // its id and 55 under its code raise an archive counter of 50 to 55.
            const qint64 reached = std::max(running.counterOfShelfId.value(shelf->id(), 0),
                                            running.counterOfCode.value(shelf->code(), 0));
            if (reached <= shelf->currentcounter()) continue;
            shelf->setCurrentcounter(reached);
            shelf->setCountingchanged(true);
        }
        // The archive's outbox: nothing the program has settled comes back.
        int dropped = 0;
        for (Tickets* record : context->fetchObjects<Tickets>(Tickets::fetchRequest(), &error)) {
            const QString number = record->ticket_number();
            // This test must come before programKnew: a queued number can also be a held one, and
            // would then be deleted while still waiting in the outbox. An empty queued shelf
            // leaves the archive's shelf as it is.
            if (const auto queued = running.queuedShelf.constFind(number); queued != running.queuedShelf.cend()) {
                if (!queued.value().isEmpty()) record->setLocationid(queued.value());
            } else if (programKnew(running, heldByProgram, number)) {
                context->deleteObject(record);
                ++dropped;
            }
        }
        // The server steps the program left are still to be made.
        const QList<TicketFollowUp*> archiveSteps = context->fetchObjects<TicketFollowUp>(TicketFollowUp::fetchRequest(), &error);
        for (const FollowUp& step : running.followUps) {
            // A step is the same when number, target shelf and time all agree; SKU and ticket id
            // are not compared. Without this test a step present in both stores would be entered
            // twice.
            const bool there = std::any_of(archiveSteps.cbegin(), archiveSteps.cend(), [&](const TicketFollowUp* s) {
                return s->ticket_number() == step.number && s->tolocationid() == step.toLocation &&
                       s->noted_date() == step.noted;
            });
            if (there) continue;
            auto* record = context->insertNewObject<TicketFollowUp>();
            record->setTicket_number(step.number);
            record->setSku(step.sku);
            record->setTicketid(step.ticketId);
            record->setTolocationid(step.toLocation);
            record->setNoted_date(step.noted);
        }
        // An error from any fetch above also ends here, before the save: an archive read only in
        // part would seem to lack records it has. With nothing changed, no save is made.
        if (!error.isNull() || (context->hasChanges() && !context->save(&error))) {
            if (why) *why = error.toString();
            return false;
        }
        restored.close();
        Log::write(QStringLiteral("Restore: %1 held ticket numbers of this program kept, %2 settled outbox records left out")
                       .arg(added)
                       .arg(dropped));
    }
    // The simple counter (the archive's settings may be older).
    MFTicketSettings settings;
    // A restored counter that is no count is replaced by the running one.
    const CountText::Read restored = settings.startAt();
    // A readable restored counter gives way only to a higher one: 42 replaces 30, but 42 against
    // 42 writes nothing. An unreadable one is replaced only by a count above 0, as read gives 0
    // when the running counter was no count either.
    const bool raise = restored.ok() ? running.simpleCounter > restored.value : running.simpleCounter > 0;
    // The store has been saved and closed by now, so a failure here leaves the merged ticket
    // numbers in it.
    if (raise && !settings.setStartAt(running.simpleCounter)) {
        if (why) *why = QStringLiteral("the ticket counter could not be written to the settings file");
        return false;
    }
    return true;
}
