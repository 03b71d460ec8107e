/*
 * Reads and writes the stored shelves and the queued ticket records. Functions without a context
 * go through one helper that finds the main context on the GUI thread and answers a fallback when
 * there is none; the others query the context they are given. The readers turn a failed fetch into
 * an empty or null result, so their callers can't tell it from no match. The writers end in one
 * save helper.
 */
#include "mftickets/ShelfLocationUtils.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <exception>

namespace {

// A store error as the table says: always logged, shown when asked. A
// lookup or save refused because the program exits is no error.
void reportShelfStoreError(const StoreError& error, bool show) {
    if (error.isNull() || error.isExiting()) return;
    Utilities::LogError_showMsg(error.toString(), show);
}

// A failed save does not undo the changes here: they stay in the context, and its next save may
// write them.
bool saveShelfContext(StoreContext* context, bool showFailure) {
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    reportShelfStoreError(error, showFailure);
    return false;
}

// Runs `work` with the main context on the GUI thread.
template <class T>
T onMainShelfContext(T fallback, const std::function<T(StoreContext*)>& work) {
    // The call is synchronous, so the lambda may capture by reference. Callers name T themselves,
    // because it can't be deduced from a lambda passed as a std::function.
    return Dispatch::syncMainValue<T>(
        [&]() -> T {
            AppDelegate* app = AppDelegate::shared();
            StoreContext* main = app ? app->managedObjectContext() : nullptr;
            if (!main) return fallback;
            return work(main);
        },
        fallback);
}

// The counters and the counting mark are copied too, so a copy taken earlier puts its older
// counters over the stored ones. A newly inserted shelf gets its id here.
void copyShelf(ShelfLocation* to, const ShelfLocation* from) {
    to->setId(from->id());
    to->setCode(from->code());
    to->setName(from->name());
    to->setIsactive(from->isactive());
    to->setBalance(from->balance());
    to->setCurrentcounter(from->currentcounter());
    to->setMaxcounter(from->maxcounter());
    to->setStartat(from->startat());
    to->setCountingchanged(from->countingchanged());
    to->setOrd(from->ord());
}

}  // namespace

// Only the pointer is fetched on the GUI thread; work done with it afterwards runs on the caller's
// thread unless the caller hops there itself.
StoreContext* ShelfLocationUtils::mainContext() {
    return onMainShelfContext<StoreContext*>(nullptr, [](StoreContext* main) { return main; });
}

QList<ShelfLocation*> ShelfLocationUtils::getShelfLocations() {
    // Exceptions are caught inside the work, so a std::exception from the fetch does not have to
    // cross the thread hop.
    return onMainShelfContext<QList<ShelfLocation*>>({}, [](StoreContext* main) {
        try {
            StoreError error;
            const QList<ShelfLocation*> shelves =
                main->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest().sortedBy(QStringLiteral("code")), &error);
            if (!error.isNull()) {
                reportShelfStoreError(error, true);
                return QList<ShelfLocation*>();
            }
            return shelves;
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
            return QList<ShelfLocation*>();
        }
    });
}

ShelfLocation* ShelfLocationUtils::getShelfLocationByCode_context(const QString& code, StoreContext* context) {
    auto find = [&code](StoreContext* in) -> ShelfLocation* {
        StoreError error;
        const QList<ShelfLocation*> found = in->fetchObjects<ShelfLocation>(
            ShelfLocation::fetchRequest().where(Predicate::equal(QStringLiteral("code"), code)).limit(1), &error);
        if (!error.isNull()) {
            reportShelfStoreError(error, false);
            return nullptr;
        }
        // On an empty list value(0) gives a null pointer, which is the answer for no match.
        return found.value(0);
    };
    // The record found belongs to the context that was searched, so a caller that will change and
    // save it should pass the context it saves.
    if (context) return find(context);
    return onMainShelfContext<ShelfLocation*>(nullptr, find);
}

// The shelves belong to `context` and are usable only until it is reset. After a failed fetch the
// counter upload sees an empty list, makes no call and leaves the marks for a later cycle.
QList<ShelfLocation*> ShelfLocationUtils::getDirtyShelfLocations(StoreContext* context) {
    if (!context) return {};
    try {
        StoreError error;
        const QList<ShelfLocation*> shelves = context->fetchObjects<ShelfLocation>(
            ShelfLocation::fetchRequest().where(Predicate::equal(QStringLiteral("countingchanged"), true)), &error);
        if (!error.isNull()) {
            reportShelfStoreError(error, true);
            return {};
        }
        return shelves;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return {};
    }
}

bool ShelfLocationUtils::Save(const ShelfLocation* shelf) {
    if (!shelf) return false;
    return onMainShelfContext<bool>(false, [shelf](StoreContext* main) {
        StoreError error;
        const QList<ShelfLocation*> stored = main->fetchObjects<ShelfLocation>(
            ShelfLocation::fetchRequest().where(Predicate::equal(QStringLiteral("id"), shelf->id())).limit(1), &error);
        // A failed lookup counts as not found: the shelf is inserted.
        reportShelfStoreError(error, false);
        ShelfLocation* target = stored.value(0);
        if (!target) target = main->insertNewObject<ShelfLocation>();
        // When the caller passes the stored record itself, its changes are in the context already
        // and only the save is left to do.
        if (target != shelf) copyShelf(target, shelf);
        return saveShelfContext(main, true);
    });
}

bool ShelfLocationUtils::Delete(const ShelfLocation* shelf) {
    if (!shelf || shelf->id().isEmpty()) return false;
    // Copied first, as `shelf` may itself be one of the records deleted below.
    const QString id = shelf->id();
    return onMainShelfContext<bool>(false, [&id](StoreContext* main) {
        StoreError error;
        const QList<ShelfLocation*> stored = main->fetchObjects<ShelfLocation>(
            ShelfLocation::fetchRequest().where(Predicate::equal(QStringLiteral("id"), id)), &error);
        if (!error.isNull()) {
            reportShelfStoreError(error, false);
            return false;
        }
        for (ShelfLocation* s : stored) main->deleteObject(s);
        // The save also runs when no shelf matched, and its result is the answer then too.
        return saveShelfContext(main, true);
    });
}

bool ShelfLocationUtils::emptyShelfList() {
    return onMainShelfContext<bool>(false, [](StoreContext* main) {
        try {
            StoreError error;
            const QList<ShelfLocation*> stored = main->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest(), &error);
            if (!error.isNull()) {
                reportShelfStoreError(error, true);
                return false;
            }
            // The deletions stay pending until the one save below, which writes them together.
            for (ShelfLocation* s : stored) main->deleteObject(s);
            return saveShelfContext(main, true);
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
            return false;
        }
    });
}

// The bool inside only satisfies the helper; the result is dropped, so a caller does not learn of
// a failure.
void ShelfLocationUtils::resetShelf() {
    onMainShelfContext<bool>(false, [](StoreContext* main) {
        try {
            StoreError error;
            const QList<ShelfLocation*> stored = main->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest(), &error);
            if (!error.isNull()) {
                reportShelfStoreError(error, false);
                return false;
            }
            for (ShelfLocation* s : stored) {
                s->setBalance(0);
                s->setCurrentcounter(0);
                // Without the mark getDirtyShelfLocations() passes the shelf over, so the zeros
                // are not sent to the server. An upload in flight finds the mark gone and leaves
                // the shelf alone.
                s->setCountingchanged(false);
            }
            return saveShelfContext(main, true);
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
            return false;
        }
    });
}

QList<Tickets*> ShelfLocationUtils::getTickets(StoreContext* context) {
    if (!context) return {};
    try {
        StoreError error;
        // A location can be missing as null or as empty text, so both are tested. Example: of 25
        // records 3 have no location; the filter leaves 22, the limit takes the oldest 20, and 2
        // wait for a later batch.
        const Predicate located = Predicate::isNotNull(QStringLiteral("locationid")) &&
                                  Predicate::notEqual(QStringLiteral("locationid"), QStringLiteral(""));
        const QList<Tickets*> batch = context->fetchObjects<Tickets>(
            Tickets::fetchRequest().where(located).sortedBy(QStringLiteral("generated_date")).limit(kBatchSize), &error);
        if (!error.isNull()) {
            reportShelfStoreError(error, true);
            return {};
        }
        return batch;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return {};
    }
}

bool ShelfLocationUtils::DeleteTicket_context(const Tickets* ticket, StoreContext* context) {
    if (!ticket || !context) return false;
    // The record is matched by these values and not by its pointer, so `ticket` may come from
    // another context than the one it is deleted in.
    const QString id = ticket->id();
    const QString number = ticket->ticket_number();
    StoreError error;
    QList<Tickets*> matches =
        context->fetchObjects<Tickets>(Tickets::fetchRequest().where(Predicate::equal(QStringLiteral("id"), id)), &error);
    // The number is tried only when the search by id worked and found nothing. It can match
    // several records, and all of them are deleted.
    if (error.isNull() && matches.isEmpty()) {
        matches = context->fetchObjects<Tickets>(
            Tickets::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), number)), &error);
    }
    // One check serves both lookups: a failed first one skips the second and ends here with its
    // error, before anything is deleted.
    if (!error.isNull()) {
        reportShelfStoreError(error, false);
        return false;
    }
    for (Tickets* match : matches) {
        // Logged before the deletion, while the record can still be read, and before the save, so
        // the line does not prove that the deletion was stored.
        Log::write(QStringLiteral("Delete LOCAL ticket: %1").arg(match->ticket_number()));
        context->deleteObject(match);
    }
    return saveShelfContext(context, false);
}
