#include "mftickets/PrintTicketUtils.h"

#include "app/NSStringExtras.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketAPI.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketFollowUps.h"
#include "mftickets/TicketNumbersHeld.h"
#include "mftickets/TicketOutboxTurn.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <exception>
#include <limits>

namespace {


// The answer of a question for "YES".
constexpr long long kTicketYes = 1000;

void logTicketStoreError(const StoreError& error, bool show = false) {
    if (error.isNull() || error.isExiting()) return;
    Utilities::LogError_showMsg(error.toString(), show);
}

// OneSave objects alive (GUI thread only).
int g_savesHeld = 0;

// Answers whether what the main context holds is stored (or left to the
// holder of a OneSave); a failed save is shown.
bool saveTicketMainContext(StoreContext* main) {
    if (g_savesHeld > 0) return true;  // the holder saves
    StoreError error;
    if (main->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    logTicketStoreError(error, true);
    return false;
}

// A ticket for printing made from a row.
TicketRef ticketOfRow(const ScanListObject* row, const QString& number, const QString& location, const QString& id,
                      const QDateTime& date) {
    auto ticket = std::make_shared<Tickets>();
    ticket->setAsin(row->productID());
    ticket->setProductname(row->title());
    ticket->setSku(row->mSKU());
    ticket->setCondition(row->conditionMessage());
    ticket->setTicket_number(number);
    ticket->setLocationid(location);
    ticket->setId(id);
    ticket->setGenerated_date(date);
    return ticket;
}

}  // namespace

// ============================================================================ modes

bool PrintTicketUtils::isAdvancedMode() { return MFTicketSettings().useMFTicket(); }

bool PrintTicketUtils::isSingleMode() { return !isAdvancedMode() && MFTicketSettings().isPrintTicketLabel(); }

bool PrintTicketUtils::isAllowPrintTicket() { return isAdvancedMode() || MFTicketSettings().isPrintTicketLabel(); }

bool PrintTicketUtils::isAutoPrintTicket() {
    if (isSingleMode()) return MFTicketSettings().isAutoPrint();
    if (isAdvancedMode()) return MFTicketSettings().autoPrint();
    return false;
}

bool PrintTicketUtils::isPrintTicketPreview() {
    if (isSingleMode()) return MFTicketSettings().isPrintPreview();
    if (isAdvancedMode()) return MFTicketSettings().printPreview();
    return false;
}

// ============================================================================ numbering

std::optional<int> PrintTicketUtils::ticketNumberWidth(QString* refusal) {
    const std::optional<qint64> read = MFTicketSettings().readableSequenceLenght(refusal);
    if (!read) return std::nullopt;
    const qint64 width = *read;
    if (width < 1) return 1;
    // A width beyond the most digits would make numbers no label can hold
    // (and a width typed by mistake must never exhaust memory).
    return int(std::min<qint64>(width, MFTicketSettings::kMostDigits));
}

QStringList PrintTicketUtils::ticketNumbersOf(const QString& ticketList) {
    QStringList numbers;
    for (const QString& piece : ticketList.split(QLatin1Char(','))) {
        const QString number = piece.trimmed();
        if (!number.isEmpty()) numbers.append(number);
    }
    return numbers;
}

std::optional<QString> PrintTicketUtils::generateNewTicketNumber_locationId(ShelfLocation* location,
                                                                           const std::optional<QString>& locationId) {
    return drawTicketNumber(location, locationId, nullptr);
}

std::optional<QString> PrintTicketUtils::drawTicketNumber(ShelfLocation* location,
                                                          const std::optional<QString>& locationId, bool* stored) {
    if (stored) *stored = true;
    if (!Dispatch::isMainThread()) {
        return Dispatch::syncMainValue<std::optional<QString>>(
            [&] { return drawTicketNumber(location, locationId, stored); }, std::nullopt);
    }
    TicketOutboxTurn turn;
    if (!turn.held()) return std::nullopt;  // the program exits
    // 1., 2.
    const std::optional<QString> prefix = location ? std::optional<QString>(location->code()) : locationId;
    // A width or a simple counter that is no count draws no number from a
    // misread one: the seller is told, and nothing moves.
    QString refusal;
    const std::optional<int> readWidth = ticketNumberWidth(&refusal);
    const std::optional<qint64> simpleCounter =
        (!readWidth || location) ? std::optional<qint64>(0) : MFTicketSettings().readableStartAt(&refusal);
    if (!readWidth || !simpleCounter) {
        Utilities::ShowMessage_title_isError(refusal, QStringLiteral("MF Ticket"), true);
        if (stored) *stored = false;
        return std::nullopt;
    }
    const int width = *readWidth;
    // 3., 4. The counters, 64-bit.
    qint64 current = 0;
    qint64 start = 0;
    qint64 balance = 0;
    if (location) {
        current = location->currentcounter();
        start = location->startat();
        balance = location->balance();
    } else {
        current = start = *simpleCounter;
    }
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    qint64 next = current >= start ? (current < kLast ? current + 1 : kLast) : start;
    // 5. A number that a row, the outbox or the store's held numbers hold,
    // or that another shelf's code could also produce, is passed over: the
    // counter moves on to the first free one.
    std::optional<QString> number;
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (location || (prefix && !prefix->isEmpty())) {
        const QString code = prefix.value_or(QString());
        auto numberOf = [&](qint64 counter) {
            return code + QString::asprintf("%0*lld", width, static_cast<long long>(counter));
        };
        const TicketNumbersHeld::OtherForms others(code, main);
        number = numberOf(next);
        QString firstPassed;
        qint64 passed = 0;
        while (next < kLast && (others.produces(*number, width) || TicketNumbersHeld::isHeld(*number))) {
            if (passed++ == 0) firstPassed = *number;
            number = numberOf(++next);
        }
        if (passed > 0) {
            Log::write(QStringLiteral("Ticket numbers %1 to %2 are in use or another shelf's; the counter moves past them")
                           .arg(firstPassed, numberOf(next - 1)));
        }
        // The number is held from now on, across restarts: stored with the
        // shelf's counters (or the holder's save).
        TicketNumbersHeld::hold(main, {*number}, code, TicketNumbersHeld::kIssued);
    }
    // 6. The counter moves whether or not a number resulted, and never back.
    if (location) {
        location->setBalance(balance < kLast ? balance + 1 : kLast);
        location->setCurrentcounter(std::max(next, current));
        location->setCountingchanged(true);
        if (g_savesHeld == 0 || location->managedObjectContext() != main) {
            // A failed save is shown by the shelf store.
            bool saved = ShelfLocationUtils::Save(location);
            if (saved && g_savesHeld == 0 && main && main->hasChanges()) saved = saveTicketMainContext(main);
            if (stored) *stored = saved;
        }
    } else {
        const bool written = UpdateSimpleTicketCounter(std::max(next, current));
        if (number && g_savesHeld == 0 && main && main->hasChanges() && !saveTicketMainContext(main)) {
            if (stored) *stored = false;
        }
        if (!written && stored) *stored = false;
    }
    return number;
}

PrintTicketUtils::OneSave::OneSave() { ++g_savesHeld; }
PrintTicketUtils::OneSave::~OneSave() { --g_savesHeld; }

bool PrintTicketUtils::UpdateSimpleTicketCounter(qint64 counter) {
    try {
        if (MFTicketSettings().setStartAt(counter)) return true;
        Utilities::LogError_showMsg(QStringLiteral("The ticket counter %1 could not be written to the settings file %2")
                                        .arg(counter)
                                        .arg(Settings::shared().fileName()),
                                    true);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
    return false;
}

QList<TicketRef> PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
    ScanListObject* product, qint32 printQty, bool countExistingTicket, ShelfLocation* location,
    const std::optional<QString>& locationId) {
    QList<TicketRef> result;
    makeMFTickets_printQty_countExistingTicket_location_locationId(product, printQty, countExistingTicket, location,
                                                                   locationId, [&result](const TicketRef& ticket) {
                                                                       result.append(ticket);
                                                                       return true;
                                                                   });
    return result;
}

qint64 PrintTicketUtils::ticketCount_printQty_countExistingTicket(const ScanListObject* product, qint64 printQty,
                                                                   bool countExistingTicket) {
    if (!product) return 0;
    const qint64 listed =
        countExistingTicket && !NSString::isNullOrEmpty(product->ticket_number())
            ? qint64(ticketNumbersOf(product->ticket_number()).size())
            : 0;
    return listed + std::max<qint64>(0, printQty - listed);
}

bool PrintTicketUtils::makeMFTickets_printQty_countExistingTicket_location_locationId(
    ScanListObject* product, qint32 printQty, bool countExistingTicket, ShelfLocation* location,
    const std::optional<QString>& locationId, const std::function<bool(const TicketRef&)>& take) {
    if (!Dispatch::isMainThread()) {
        return Dispatch::syncMainValue<bool>([&] {
            return makeMFTickets_printQty_countExistingTicket_location_locationId(
                product, printQty, countExistingTicket, location, locationId, take);
        });
    }
    if (!product) return true;
    try {
        // 1., 2.
        const QString prefix = location ? location->code() : locationId.value_or(QString());
        QString list;
        qint64 quantity = printQty;
        // 3. Every number already on the row is printed again as it is. Its
        // outbox record, while it has one, takes it to the server with the
        // shelf it was drawn for; a number without one went there already
        // (or was given back), and a reprint never changes what the server
        // holds: a ticket sold, deleted or moved there stays so.
        if (countExistingTicket && !NSString::isNullOrEmpty(product->ticket_number())) {
            list = product->ticket_number();
            for (const QString& number : ticketNumbersOf(list)) {
                TicketRef ticket;
                {
                    TicketOutboxTurn turn;
                    const Tickets* record = getTicketByTicketNumber_moc(number);
                    const QString id = record && !record->id().isEmpty() ? record->id() : Utilities::getNewId();
                    const QDateTime date = record ? record->generated_date() : Clock::instance().now();
                    const QString shelf = record && !record->locationid().isEmpty() ? record->locationid() : prefix;
                    ticket = ticketOfRow(product, number, shelf, id, date);
                }
                --quantity;
                if (!take(ticket)) return false;
            }
        }
        // 4. A shelf's storage limit.
        if (quantity > 0 && location && location->maxcounter() < location->balance() + quantity) {
            const QString question =
                QStringLiteral("Shelf location: %1").arg(location->code()) +
                QString::asprintf("\nStorage limit: %d", int(qint32(location->maxcounter()))) +
                QString::asprintf("\nCurrent number of ticket: %d", int(qint32(location->balance()))) +
                QStringLiteral("\n\nPrinting this MF ticket will over the limit.") +
                QStringLiteral("\nDo you want to continue to print the MF Ticket in this location?");
            if (Utilities::AskYesNo_title_isWarning(question, QStringLiteral("Over Limit"), true) != kTicketYes) {
                return true;
            }
        }
        // 5. Each new number is committed (shelf, row, outbox record, in one
        // save) before its ticket is handed on and the next is drawn.
        for (qint64 round = 0; round < quantity; ++round) {
            TicketRef ticket;
            {
                TicketOutboxTurn turn;
                if (!turn.held()) return false;
                StagedRowTicket staged;
                {
                    OneSave one;
                    bool stored = true;
                    const std::optional<QString> number = drawTicketNumber(location, locationId, &stored);
                    // The simple counter's failed write, or a counter or
                    // width that is no count, was shown.
                    if (!stored) return false;
                    if (!number || number->isEmpty()) continue;
                    ticket = ticketOfRow(product, *number, prefix, Utilities::getNewId(), Clock::instance().now());
                    const QString extended = list.isEmpty() ? *number : list + QLatin1Char(',') + *number;
                    staged = stageRowTicket(extended, *number, product, prefix);
                }
                if (!commitRowTicket(staged)) return false;
                list = product->ticket_number();
            }
            if (!take(ticket)) return false;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
        return false;
    }
    return true;
}

QList<TicketRef> PrintTicketUtils::parseTickets_LocationId(const ScanListObject* product, const QString& locationId) {
    QList<TicketRef> result;
    if (!product) return result;
    try {
        const QString list = product->ticket_number();
        if (NSString::isNullOrEmpty(list)) return result;
        for (const QString& number : ticketNumbersOf(list)) {
            result.append(ticketOfRow(product, number, locationId, QStringLiteral(""), Clock::instance().now()));
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
    return result;
}

bool PrintTicketUtils::SaveProductTicket_NewTicketNumber_product_LocationId(const QString& ticketList,
                                                                            const QString& newTicketNumber,
                                                                            ScanListObject* product,
                                                                            const QString& locationId) {
    if (!Dispatch::isMainThread()) {
        return Dispatch::syncMainValue<bool>([&] {
            return SaveProductTicket_NewTicketNumber_product_LocationId(ticketList, newTicketNumber, product,
                                                                        locationId);
        });
    }
    if (!product || product->mSKU().isEmpty()) return true;
    if (!ShelfLocationUtils::mainContext()) return true;
    TicketOutboxTurn turn;
    return commitRowTicket(stageRowTicket(ticketList, newTicketNumber, product, locationId));
}

PrintTicketUtils::StagedRowTicket PrintTicketUtils::stageRowTicket(const QString& ticketList,
                                                                   const QString& newTicketNumber,
                                                                   ScanListObject* product, const QString& locationId) {
    StagedRowTicket staged;
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!product || product->mSKU().isEmpty() || !main) return staged;
    // Only this row takes the number: another row of the same SKU is another
    // item, with its own tickets.
    staged.row = product;
    staged.rowList = product->ticket_number();
    product->setTicket_number(ticketList);
    staged.record = addTicketRecord(newTicketNumber, locationId, product);
    return staged;
}

bool PrintTicketUtils::commitRowTicket(const StagedRowTicket& staged) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!main) return true;
    if (saveTicketMainContext(main)) return true;
    if (!staged.row) return false;
    // The store refused the step (shown): the row keeps no number the
    // server never gets, and no record is left pending.
    staged.row->setTicket_number(staged.rowList);
    if (staged.record) main->rollbackObjects({staged.record});
    return false;
}

Tickets* PrintTicketUtils::addTicketRecord(const QString& ticketNumber, const QString& locationId,
                                           const ScanListObject* product) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!product || product->mSKU().isEmpty() || !main) return nullptr;
    StoreError error;
    const qint64 existing =
        main->count(Tickets::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), ticketNumber) &&
                                                  Predicate::equal(QStringLiteral("sku"), product->mSKU())),
                    &error);
    logTicketStoreError(error);  // a failed lookup counts as no record
    if (existing > 0) return nullptr;
    auto* record = main->insertNewObject<Tickets>();
    record->setTicket_number(ticketNumber);
    record->setSku(product->mSKU());
    record->setAsin(product->productID());
    record->setCondition(product->conditionMessage());
    record->setProductname(product->title());
    record->setGenerated_date(Clock::instance().now());
    record->setIssynced(false);
    record->setLocationid(locationId);
    record->setId(Utilities::getNewId());
    return record;
}

bool PrintTicketUtils::saveTicket_LocationId_product(const QString& ticketNumber, const QString& locationId,
                                                     const ScanListObject* product) {
    if (!Dispatch::isMainThread()) {
        return Dispatch::syncMainValue<bool>(
            [&] { return saveTicket_LocationId_product(ticketNumber, locationId, product); });
    }
    if (!product || product->mSKU().isEmpty()) return true;
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!main) return true;
    TicketOutboxTurn turn;
    Tickets* record = addTicketRecord(ticketNumber, locationId, product);
    if (!record) return true;
    if (saveTicketMainContext(main)) return true;
    // A record the store refused (shown) is no record: left pending, a
    // lookup would find it as stored and its ticket would print.
    if (g_savesHeld == 0) main->rollbackObjects({record});
    return false;
}

Tickets* PrintTicketUtils::getTicketByTicketNumber_moc(const QString& ticketNumber, StoreContext* context) {
    try {
        auto find = [&ticketNumber](StoreContext* in) -> Tickets* {
            if (!in) return nullptr;
            StoreError error;
            const QList<Tickets*> found = in->fetchObjects<Tickets>(
                Tickets::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), ticketNumber)).limit(1),
                &error);
            logTicketStoreError(error);
            return found.value(0);
        };
        if (context) return find(context);
        return Dispatch::syncMainValue<Tickets*>([&] { return find(ShelfLocationUtils::mainContext()); }, nullptr);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
        return nullptr;
    }
}

// ============================================================================ giving tickets back

void PrintTicketUtils::deleteTicket_sku(const QString& ticketList, const QString& sku) {
    if (!Dispatch::isMainThread()) {
        Dispatch::syncMain([&] { deleteTicket_sku(ticketList, sku); });
        return;
    }
    try {
        // 1.
        const QStringList numbers = ticketNumbersOf(ticketList.trimmed());
        if (numbers.isEmpty()) return;
        StoreContext* main = ShelfLocationUtils::mainContext();
        if (!main) return;
        // The numbers still in the outbox, looked up before the turn is taken:
        // an upload that applies its answer meanwhile may take them out of the
        // outbox, and they are deleted on the server below all the same.
        struct Waiting {
            QString number;
            QString location;
        };
        QList<Waiting> waiting;
        for (const QString& number : numbers) {
            if (const Tickets* record = getTicketByTicketNumber_moc(number, main)) {
                waiting.append({number, record->locationid()});
            }
        }
        if (waiting.isEmpty()) return;
        TicketOutboxTurn turn;
        if (!turn.held()) return;
        // 2.
        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        // 3.
        for (const Waiting& ticket : waiting) {
            Tickets* record = getTicketByTicketNumber_moc(ticket.number, main);
            QString location = record ? record->locationid() : ticket.location;
            // A ticket on its way to the server is deleted there after the
            // upload's call: the step is stored with the row's deletion.
            const bool onItsWay = record && TicketOutboxTurn::isUploading(ticket.number);
            TicketFollowUps::Deleted deleted = TicketFollowUps::Deleted::Yes;
            if (!onItsWay) {
                const DeleteTicketResult answer = api.DeleteTicket_sku(ticket.number, sku);
                if (location.isEmpty() && !answer.locationid.isEmpty()) location = answer.locationid;
                if (!answer.status.isEmpty()) Log::write(QStringLiteral("Delete Ticket %1").arg(answer.status));
                // A delete the server did not answer is made again later.
                if (!answer.answered) deleted = TicketFollowUps::Deleted::No;
            }
            if (!location.isEmpty()) {
                if (ShelfLocation* shelf = ShelfLocationUtils::getShelfLocationByCode_context(location, main)) {
                    shelf->setBalance(shelf->balance() - 1);
                    shelf->setCountingchanged(true);
                }
            }
            // The outbox records go, the number is let go once the server
            // deleted it, and a ticket on its way or a delete the server did
            // not answer gets its stored follow-up deletion.
            TicketFollowUps::settleDeletion(main, ticket.number, sku, deleted);
        }
        // 4.
        saveTicketMainContext(main);
    } catch (...) {
        // Ends quietly; what changed stays for the main context's next save.
    }
}

void PrintTicketUtils::purgeTickets() {
    if (!Dispatch::isMainThread()) {
        Dispatch::syncMain([] { purgeTickets(); });
        return;
    }
    try {
        StoreContext* main = ShelfLocationUtils::mainContext();
        if (!main) return;
        TicketOutboxTurn turn;
        StoreError error;
        const QList<Tickets*> records = main->fetchObjects<Tickets>(Tickets::fetchRequest(), &error);
        if (!error.isNull()) {
            logTicketStoreError(error);
            return;
        }
        // A ticket on its way in an upload is deleted again after its call;
        // its number stays held until the server confirmed the purge.
        for (Tickets* record : records) {
            if (TicketOutboxTurn::isUploading(record->ticket_number())) {
                TicketFollowUps::settleDeletion(main, record->ticket_number(), record->sku(),
                                                TicketFollowUps::Deleted::No);
            } else {
                main->deleteObject(record);
            }
        }
        saveTicketMainContext(main);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
}
