#include "mftickets/RowTicketEdits.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketFollowUps.h"
#include "mftickets/TicketNumbersHeld.h"
#include "mftickets/TicketOutboxTurn.h"
#include "platform/Clock.h"

namespace {

void logEditLookup(const StoreError& error) {
    if (error.isNull() || error.isExiting()) return;
    Utilities::LogError_showMsg(error.toString(), false);
}

bool refuseEdit(const QString& message) {
    Utilities::ShowMessage_title_isError(message, RowTicketEdits::kTitle, true);
    return false;
}

// Whether `number` is `code` followed by one digit or more.
bool isNumberOfCode(const QString& number, const QString& code) {
    if (code.isEmpty() || number.size() <= code.size() || !number.startsWith(code)) return false;
    for (qsizetype i = code.size(); i < number.size(); ++i) {
        if (!number.at(i).isDigit() || number.at(i).unicode() > 127) return false;
    }
    return true;
}

// The codes numbers are drawn for: every shelf's and the simple prefix.
QStringList codesOfNumbers(StoreContext* main) {
    QStringList codes;
    StoreError error;
    for (const ShelfLocation* shelf : main->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest(), &error)) {
        if (!shelf->code().isEmpty() && !codes.contains(shelf->code())) codes.append(shelf->code());
    }
    logEditLookup(error);
    const QString simple = MFTicketSettings().prefix();
    if (!simple.isEmpty() && !codes.contains(simple)) codes.append(simple);
    return codes;
}

// The longest code whose number `number` is, or "".
QString codeOfNumber(const QStringList& codes, const QString& number) {
    QString carried;
    for (const QString& code : codes) {
        if (code.size() > carried.size() && isNumberOfCode(number, code)) carried = code;
    }
    return carried;
}

// The shelf the row's numbers were drawn for, as their outbox records or
// held numbers name it; "" when none does.
QString shelfOfRowNumbers(StoreContext* main, const QStringList& numbers) {
    for (const QString& number : numbers) {
        for (const Tickets* record : TicketFollowUps::outboxRecordsOf(main, number)) {
            if (!record->locationid().isEmpty()) return record->locationid();
        }
    }
    StoreError error;
    for (const QString& number : numbers) {
        const QList<TicketNumberHeld*> held = main->fetchObjects<TicketNumberHeld>(
            TicketNumberHeld::fetchRequest().where(Predicate::equal(QStringLiteral("ticket_number"), number)), &error);
        logEditLookup(error);
        for (const TicketNumberHeld* one : held) {
            if (!one->prefix().isEmpty()) return one->prefix();
        }
    }
    return QString();
}

}  // namespace

bool RowTicketEdits::changeTicketList(ScanListObject* row, const QString& typed) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!row || !main) return true;
    const QStringList before = PrintTicketUtils::ticketNumbersOf(row->ticket_number());
    QStringList after;
    for (const QString& number : PrintTicketUtils::ticketNumbersOf(typed)) {
        if (!after.contains(number)) after.append(number);
    }
    QStringList added;
    QStringList removed;
    for (const QString& number : after) {
        if (!before.contains(number)) added.append(number);
    }
    for (const QString& number : before) {
        if (!after.contains(number)) removed.append(number);
    }
    if (added.isEmpty() && removed.isEmpty()) {
        row->setTicket_number(typed);
        return true;
    }
    TicketOutboxTurn turn;
    if (!turn.held()) return false;

    // Every new number is checked before anything changes.
    const QStringList codes = codesOfNumbers(main);
    const QString rowShelf = shelfOfRowNumbers(main, before);
    QString unreadableWidth;
    const std::optional<int> readWidth = PrintTicketUtils::ticketNumberWidth(&unreadableWidth);
    if (!readWidth) return refuseEdit(unreadableWidth);
    const int width = *readWidth;
    QList<QPair<QString, QString>> taken;  // number, its shelf
    for (const QString& number : added) {
        const QString carried = codeOfNumber(codes, number);
        const QString shelf = rowShelf.isEmpty() ? carried : rowShelf;
        if (shelf.isEmpty()) return refuseEdit(QStringLiteral("Ticket number %1 is not a number of any shelf.").arg(number));
        if (!isNumberOfCode(number, shelf)) {
            if (!carried.isEmpty()) {
                return refuseEdit(QStringLiteral("Ticket number %1 is a number of %2, not of %3.").arg(number, carried, shelf));
            }
            return refuseEdit(QStringLiteral("Ticket number %1 is not a number of %2.").arg(number, shelf));
        }
        const QString other = TicketNumbersHeld::OtherForms(shelf, main).codeOf(number, width);
        if (!other.isEmpty()) {
            return refuseEdit(QStringLiteral("Ticket number %1 is also a number of %2.").arg(number, other));
        }
        if (TicketNumbersHeld::isHeld(number, main)) {
            return refuseEdit(QStringLiteral("Ticket number %1 is held by another item.").arg(number));
        }
        taken.append({number, shelf});
    }

    // A number the row gives up leaves the outbox; the server's copy, if an
    // upload got there, is deleted by a follow-up, and the number stays held.
    // An uploaded ticket has no record left, and is deleted all the same.
    for (const QString& number : removed) {
        TicketFollowUps::settleDeletion(main, number, row->mSKU(), TicketFollowUps::Deleted::No);
    }
    // A new number is held and queued for the server with its shelf.
    for (const auto& [number, shelf] : taken) {
        TicketNumbersHeld::hold(main, {number}, shelf, TicketNumbersHeld::kIssued);
        PrintTicketUtils::addTicketRecord(number, shelf, row);
    }
    row->setTicket_number(typed);
    return true;
}

QString RowTicketEdits::shelfCodeOf(const QString& number) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    return main ? ::codeOfNumber(codesOfNumbers(main), number) : QString();
}

bool RowTicketEdits::changeSKU(ScanListObject* row, const QString& sku) {
    StoreContext* main = ShelfLocationUtils::mainContext();
    if (!row || !main || row->mSKU() == sku) return true;
    const QStringList numbers = PrintTicketUtils::ticketNumbersOf(row->ticket_number());
    if (numbers.isEmpty() || row->mSKU().isEmpty()) {
        row->setMSKU(sku);
        return true;
    }
    TicketOutboxTurn turn;
    if (!turn.held()) return false;
    QList<Tickets*> records;
    QStringList uploaded;  // numbers no record waits for: the server holds their tickets
    for (const QString& number : numbers) {
        const QList<Tickets*> waiting = TicketFollowUps::outboxRecordsOf(main, number);
        if (waiting.isEmpty() && !TicketOutboxTurn::isUploading(number)) uploaded.append(number);
        for (Tickets* record : waiting) {
            if (record->sku() == row->mSKU()) records.append(record);
        }
    }
    if (!records.isEmpty() && sku.trimmed().isEmpty()) {
        return refuseEdit(QStringLiteral("The tickets %1 wait to be sent with this row's MSKU: a row with tickets keeps an MSKU.")
                          .arg(row->ticket_number()));
    }
    for (Tickets* record : records) {
        if (!TicketOutboxTurn::isUploading(record->ticket_number())) {
            record->setSku(sku);
            continue;
        }
        // The upload on its way sends the old SKU and then drops its record:
        // a record of the new SKU follows it and replaces the server's ticket.
        auto* next = main->insertNewObject<Tickets>();
        next->setTicket_number(record->ticket_number());
        next->setSku(sku);
        next->setAsin(record->asin());
        next->setCondition(record->condition());
        next->setProductname(record->productname());
        next->setGenerated_date(Clock::instance().now());
        next->setIssynced(false);
        next->setLocationid(record->locationid());
        next->setId(Utilities::getNewId());
    }
    row->setMSKU(sku);
    // A ticket the server holds already takes the new SKU through a record
    // of its own, whose upload replaces the server's ticket.
    for (const QString& number : uploaded) {
        QString shelf = shelfOfRowNumbers(main, {number});
        if (shelf.isEmpty()) shelf = ::codeOfNumber(codesOfNumbers(main), number);
        PrintTicketUtils::addTicketRecord(number, shelf, row);
    }
    return true;
}
