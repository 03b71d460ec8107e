#pragma once
#include <QList>
#include <QString>

class ShelfLocation;
class StoreContext;
class Tickets;

// The local copy of the seller's shelf locations and the ticket outbox (the
// stored Tickets records the ticket server has not taken yet).
//
// The operations without a context work in the main context on the GUI
// thread (a synchronous hop from other threads); those that take a context
// work in it on the caller's thread. Every save is a save with retry (3
// retries, 1.0 s apart). Failures are logged, and shown where the table of
// each operation below says so; nothing is rolled back.
class ShelfLocationUtils {
public:
    ShelfLocationUtils() = delete;

    static constexpr int kBatchSize = 20;

    // Every stored shelf, by code ascending; empty on failure (shown).
    static QList<ShelfLocation*> getShelfLocations();
    // The first stored shelf with exactly this code (letter case counts), in
    // `context` or, when none is given, the main context; null when there is
    // none (a failed lookup is logged, not shown).
    static ShelfLocation* getShelfLocationByCode_context(const QString& code, StoreContext* context = nullptr);
    // The shelves of `context` whose counters changed and were not sent yet.
    static QList<ShelfLocation*> getDirtyShelfLocations(StoreContext* context);
    // Stores the shelf (a stored record or an unattached copy) by its id:
    // the first stored shelf with that id takes its ten fields, or a new one
    // is inserted. Answers whether the save succeeded (a failure is shown).
    static bool Save(const ShelfLocation* shelf);
    // Deletes every stored shelf with the shelf's id and saves. A shelf
    // without an id is refused: nothing is deleted, false.
    static bool Delete(const ShelfLocation* shelf);
    // Deletes every stored shelf and saves.
    static bool emptyShelfList();
    // Every stored shelf back to balance 0 and counter 0, nothing unsent; saved.
    static void resetShelf();
    // The outbox batch of `context`: the 20 oldest records (by generated_date)
    // that carry a location, oldest first. Records without a location are
    // left out before the limit, so they never hold newer ones back; they
    // stay in the outbox.
    static QList<Tickets*> getTickets(StoreContext* context);
    // Removes the record from the outbox of `context` (by id, else by ticket
    // number), with the log line "Delete LOCAL ticket: <number>" for each, and
    // saves `context`. True when the save succeeded, also when nothing matched.
    static bool DeleteTicket_context(const Tickets* ticket, StoreContext* context);

    // The main context (on any thread); null while there is none.
    static StoreContext* mainContext();
};
