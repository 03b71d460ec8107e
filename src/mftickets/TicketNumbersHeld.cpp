/*
 * Answers whether a ticket number is already taken and keeps the stored records behind that
 * answer. hold and release change records in the context they are given and leave the saving to
 * the caller; the note and forget functions do the same work on the GUI thread with the main
 * context and save. Holders reads the store once for an import, refusal then judges each line, and
 * take lets later lines see a number just used. OtherForms finds numbers that another code has
 * issued or would write the same way.
 */
#include "mftickets/TicketNumbersHeld.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketModels.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QSet>

namespace {

// An exiting error is passed over; any other is logged without being shown.
void logLookup(const StoreError& error) {
    if (error.isNull() || error.isExiting()) return;
    Utilities::LogError_showMsg(error.toString(), false);
}

QList<TicketNumberHeld*> heldRecords(StoreContext* in, const QStringList& numbers) {
    StoreError error;
    QList<TicketNumberHeld*> found;
    // A single number is looked up by a predicate; for more, all records are read once and
    // filtered here, which saves a query for each number. An empty list finds nothing.
    if (numbers.size() == 1) {
        found = in->fetchObjects<TicketNumberHeld>(
            TicketNumberHeld::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), numbers.first())),
            &error);
    } else {
        const QSet<QString> wanted(numbers.begin(), numbers.end());
        for (TicketNumberHeld* held : in->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest(), &error)) {
            if (wanted.contains(held->ticket_number())) found.append(held);
        }
    }
    logLookup(error);
    return found;
}

// Saves what a note of the server's tickets changed; a failure is shown.
void saveNotes(StoreContext* main) {
    if (!main->hasChanges()) return;
    StoreError error;
    if (main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return;
    if (!error.isExiting()) Utilities::LogError_showMsg(error.toString(), true);
}

// Runs `job` with the main context on the GUI thread.
void onMain(const std::function<void(StoreContext*)>& job) {
    auto run = [&] {
        // Without a main context the job is skipped, so a caller must set its result beforehand,
        // as isOnServer does with false.
        if (StoreContext* main = ShelfLocationUtils::mainContext()) job(main);
    };
    // On the GUI thread the job runs directly, since waiting there for that same thread would
    // block for good. The jobs use their callers' locals by reference, so they must finish before
    // this returns.
    if (Dispatch::isMainThread()) run();
    else Dispatch::syncMain(run);
}

bool allDigits(const QString& text) {
    // Any 18 digits fit a qint64 (999999999999999999 is below 9223372036854775807), so codeOf can
    // convert the text without overflow.
    if (text.isEmpty() || text.size() > 18) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

}  // namespace

// Asks the held records, the outbox and the list rows in turn and stops at the first hit. The
// number is compared as given, not trimmed. An empty number or a missing context gives false.
bool TicketNumbersHeld::isHeld(const QString& number, StoreContext* context) {
    if (number.isEmpty()) return false;
    StoreContext* in = context ? context : ShelfLocationUtils::mainContext();
    if (!in) return false;
    StoreError error;
    // The numbers issued, imported or read from the server.
    const qint64 kept = in->count(
        TicketNumberHeld::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), number)), &error);
    logLookup(error);
    if (kept > 0) return true;
    // The outbox.
    error = StoreError();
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

void TicketNumbersHeld::hold(StoreContext* context, const QStringList& numbers, const QString& prefix,
                             const QString& source) {
    QMap<QString, QString> skuOf;
    for (const QString& number : numbers) skuOf.insert(number, QString());
    hold(context, skuOf, prefix, source);
}

// Adds a record for each number that has none and at most updates the SKU of those that do; the
// prefix, source and date of an existing record stay.
void TicketNumbersHeld::hold(StoreContext* context, const QMap<QString, QString>& skuOf, const QString& prefix,
                             const QString& source) {
    if (!context || skuOf.isEmpty()) return;
    QStringList numbers;
    for (auto it = skuOf.cbegin(); it != skuOf.cend(); ++it) numbers << it.key().trimmed();
    QSet<QString> known;
    for (TicketNumberHeld* held : heldRecords(context, numbers)) {
        known.insert(held->ticket_number());
        // The latest word of the hold's own source names its item.
        const QString sku = skuOf.value(held->ticket_number());
        // A kServer record with SKU X1 takes X2 when the server names X2, but keeps X1 when
        // another source does or when the new SKU is empty.
        if (!sku.isEmpty() && held->source() == source && held->sku() != sku) held->setSku(sku);
    }
    const QDateTime now = Clock::instance().now();
    for (auto it = skuOf.cbegin(); it != skuOf.cend(); ++it) {
        const QString number = it.key().trimmed();
        if (number.isEmpty() || known.contains(number)) continue;
        // Two keys that differ only in outer blanks trim to one number and must not give two
        // records.
        known.insert(number);
        auto* held = context->insertNewObject<TicketNumberHeld>();
        held->setTicket_number(number);
        held->setPrefix(prefix);
        held->setSource(source);
        held->setNoted_date(now);
        if (!it.value().isEmpty()) held->setSku(it.value());
    }
}

void TicketNumbersHeld::release(StoreContext* context, const QStringList& numbers) {
    if (!context || numbers.isEmpty()) return;
    // The source is not looked at: a record goes whoever made it.
    for (TicketNumberHeld* held : heldRecords(context, numbers)) context->deleteObject(held);
}

void TicketNumbersHeld::noteServerTickets(const QList<ServerMFTicket>& tickets) {
    if (tickets.isEmpty()) return;
    // Per shelf code, so that each number keeps the shelf it was read for,
    // and for the SKU of its ticket.
    QMap<QString, QMap<QString, QString>> byShelf;
    for (const ServerMFTicket& ticket : tickets) {
        const QString number = ticket.ticket_number.value_or(QString()).trimmed();
        // A ticket without a shelf goes under the empty code. The same number twice under one
        // shelf keeps the SKU read last.
        if (!number.isEmpty()) byShelf[ticket.locationid.value_or(QString())].insert(number, ticket.sku.value_or(QString()));
    }
    onMain([&](StoreContext* main) {
        for (auto it = byShelf.cbegin(); it != byShelf.cend(); ++it) hold(main, it.value(), it.key(), kServer);
        saveNotes(main);
    });
}

void TicketNumbersHeld::noteServerNumber(const QString& number) {
    if (number.trimmed().isEmpty()) return;
    onMain([&](StoreContext* main) {
        hold(main, {number.trimmed()}, QString(), kServer);
        saveNotes(main);
    });
}

void TicketNumbersHeld::forgetServerNumber(const QString& number) {
    if (number.trimmed().isEmpty()) return;
    onMain([&](StoreContext* main) {
        release(main, {number.trimmed()});
        saveNotes(main);
    });
}

void TicketNumbersHeld::forgetServerNumbers() {
    onMain([](StoreContext* main) {
        StoreError error;
        const QList<TicketNumberHeld*> all = main->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest(), &error);
        logLookup(error);
        for (TicketNumberHeld* held : all) main->deleteObject(held);
        saveNotes(main);
    });
}

bool TicketNumbersHeld::isOnServer(const QString& number) {
    bool held = false;
    // Any record of the number counts, whatever its source.
    onMain([&](StoreContext* main) {
        StoreError error;
        held = main->count(TicketNumberHeld::fetchRequest().where(
                               Predicate::equal(QStringLiteral("ticket_number"), number.trimmed())),
                           &error) > 0;
        logLookup(error);
    });
    return held;
}

// ============================================================================ an import's numbers

TicketNumbersHeld::Holders::Holders(StoreContext* context, const QStringList& numbers) {
    StoreContext* in = context ? context : ShelfLocationUtils::mainContext();
    if (!in) {
        // With nothing to read, refusal then turns down every number instead of letting unchecked
        // ones through.
        m_unreadable = true;
        return;
    }
    const QSet<QString> wanted(numbers.begin(), numbers.end());
    if (wanted.isEmpty()) return;
    StoreError error;
    const QList<ScanListObject*> rows = in->fetchObjects<ScanListObject>(
        ScanListObject::fetchRequest().where(Predicate::notEqual(QStringLiteral("ticket_number"), QString())), &error);
    for (const ScanListObject* row : rows) {
        for (const QString& number : PrintTicketUtils::ticketNumbersOf(row->ticket_number())) {
            // A number can stand on several rows, and each is kept because refusal compares them
            // all with the line's row.
            if (wanted.contains(number)) m_rows.insert(number, row);
        }
    }
    m_unreadable = m_unreadable || !error.isNull();
    logLookup(error);
    // Cleared so that an error is logged only for the read it belongs to; m_unreadable already
    // remembers it.
    error = StoreError();
    for (const Tickets* record : in->fetchObjects<Tickets>(Tickets::fetchRequest(), &error)) {
        if (wanted.contains(record->ticket_number())) m_outboxSkus.insert(record->ticket_number(), record->sku());
    }
    m_unreadable = m_unreadable || !error.isNull();
    logLookup(error);
    error = StoreError();
    for (const TicketNumberHeld* held : in->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest(), &error)) {
        if (!wanted.contains(held->ticket_number())) continue;
        m_source.insert(held->ticket_number(), held->source());
        // Left out when empty, so that a number found in m_heldSku has a known SKU.
        if (!held->sku().isEmpty()) m_heldSku.insert(held->ticket_number(), held->sku());
    }
    m_unreadable = m_unreadable || !error.isNull();
    logLookup(error);
    error = StoreError();
    for (const TicketFollowUp* step : in->fetchObjects<TicketFollowUp>(TicketFollowUp::fetchRequest(), &error)) {
        // A step without a target location is a deletion; a step with one does not bar the number.
        if (step->tolocationid().isEmpty() && wanted.contains(step->ticket_number())) {
            m_beingDeleted.insert(step->ticket_number());
        }
    }
    m_unreadable = m_unreadable || !error.isNull();
    logLookup(error);
}

// Returns the first objection to putting the number of a line of this SKU on the row `into`; an
// empty text means it may be used. With a null `into`, any row that has the number refuses it.
QString TicketNumbersHeld::Holders::refusal(const QString& number, const QString& sku,
                                            const ScanListObject* into) const {
    if (m_unreadable) return QStringLiteral("its ticket number %1 could not be checked").arg(number);
    const QString another = QStringLiteral("its ticket number %1 names another item").arg(number);
    // A deletion of the number still to be made on the server (a row
    // deleted while the server could not be reached) would delete the
    // line's ticket once it is uploaded.
    if (m_beingDeleted.contains(number)) {
        return QStringLiteral("its ticket number %1 is still to be deleted on the ticket server").arg(number);
    }
    for (auto it = m_rows.constFind(number); it != m_rows.cend() && it.key() == number; ++it) {
        if (it.value() != into) return another;
    }
    // An earlier line of this import brought it to the same row: the two
    // lines' units would share one number.
    if (m_taken.contains(number)) return QStringLiteral("its ticket number %1 is already on the row it adds to").arg(number);
    bool onItsWay = false;  // a record of the line's SKU takes it to the server
    for (auto it = m_outboxSkus.constFind(number); it != m_outboxSkus.cend() && it.key() == number; ++it) {
        if (it.value() != sku) return another;
        onItsWay = true;
    }
    // The server's ticket (read, or sent by the ticket import) names the
    // line's own item only when it is known to be of the line's SKU.
    const bool ownItem = m_heldSku.contains(number) && m_heldSku.value(number) == sku;
    // Say the server's A1001 is held with SKU X1: a line of X1 passes and a line of X2 is refused;
    // with no SKU held, both are. Outbox records of the line's own SKU lift the refusal.
    if (!onItsWay && !ownItem && m_source.value(number) == kServer) {
        return QStringLiteral("its ticket number %1 names a ticket the server holds for another item").arg(number);
    }
    if (!onItsWay && !ownItem && m_source.value(number) == kTicketImport) {
        return QStringLiteral("its ticket number %1 names a ticket the ticket import sent to the server").arg(number);
    }
    return QString();
}

void TicketNumbersHeld::Holders::take(const QString& number, const ScanListObject* row) {
    // Once A1001 is taken for one row, a later line for another row is refused by the m_rows
    // check, and one for the same row by the m_taken check.
    m_taken.insert(number);
    if (!m_rows.contains(number, row)) m_rows.insert(number, row);
}

// ============================================================================ other codes' forms

TicketNumbersHeld::OtherForms::OtherForms(const QString& prefix, StoreContext* context) : m_prefix(prefix) {
    StoreContext* in = context ? context : ShelfLocationUtils::mainContext();
    if (in) {
        StoreError error;
        for (const ShelfLocation* shelf : in->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest(), &error)) {
            const QString code = shelf->code();
            // Every number starts with the empty text, so an empty code would match any number
            // made of digits alone.
            if (code.isEmpty() || code == prefix) continue;
            // Shelves can share a code, and the highest counter covers what each has issued: 12
            // and 40 keep 40.
            m_counters[code] = std::max(m_counters.value(code, 0), shelf->currentcounter());
        }
        logLookup(error);
    }
    const MFTicketSettings settings;
    const QString simple = settings.prefix();
    // A simple counter that is no count names no number of its own (0); the
    // numbers it issued are held in the store all the same.
    if (!simple.isEmpty() && simple != prefix) {
        m_counters[simple] = std::max(m_counters.value(simple, 0), settings.startAt().value);
    }
}

bool TicketNumbersHeld::OtherForms::produces(const QString& number, int width) const {
    return !codeOf(number, width).isEmpty();
}

// Splits the number after each other code in turn and returns the first code that has issued the
// rest as its counter or would write it that way; empty when none does.
QString TicketNumbersHeld::OtherForms::codeOf(const QString& number, int width) const {
    for (auto it = m_counters.cbegin(); it != m_counters.cend(); ++it) {
        const QString& code = it.key();
        if (!number.startsWith(code)) continue;
        const QString digits = number.mid(code.size());
        if (!allDigits(digits)) continue;
        const qint64 counter = digits.toLongLong();
        if (counter < 1) continue;
        // Issued by that code already, padded to this width or less (a width
        // raised since: A10's 001 at 3 digits is A1's 0001 at 4).
        const qsizetype written = QString::number(counter).size();
        // `written` covers counters that outgrew the padding: 1234 at width 3 has four digits and
        // still counts, while 0001 at width 3 is too long and does not.
        if (counter <= it.value() && digits.size() <= std::max<qsizetype>(width, written)) return code;
        // A longer code is heeded before it has issued the number: for prefix A1 at width 3,
        // counter 10001 gives A10001, which is also A10's 001. A shorter code counts only through
        // the test above, so of two clashing codes just the shorter gives way in advance.
        if (code.size() > m_prefix.size() &&
            digits == QString::asprintf("%0*lld", width, static_cast<long long>(counter))) {
            return code;
        }
    }
    return QString();
}
