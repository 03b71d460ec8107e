/*
 * Turns each warehouse-ticket operation into one blocking JSON POST and its reply into a result
 * whose status, or error for the shelf list, is empty on success. All calls go through post, which
 * adds the seller, sends, and sorts the reply into transport failure, refusal, unreadable or
 * readable; failureOf then reduces that to one text. Simple results are filled key by key, while
 * search, purge, count and move replies are mapped whole. Searching, deleting and purging also
 * keep TicketNumbersHeld in step with the server, but only after a success.
 */
#include "mftickets/MFTicketAPI.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "mftickets/TicketNumbersHeld.h"
#include "platform/Log.h"
#include "spapi/MakerServer.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"
#include "spapi/json/ReplyModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <atomic>

namespace {

// Zero means no override, so timeoutSeconds falls back to kTimeoutSeconds. Atomic because it is
// shared by every client in the process, whichever thread it runs on.
std::atomic<int> g_ticketTimeoutSeconds{0};

// A text of a reply: a JSON text as it is; null or missing is "";
// any other value its JSON text (a number 5 is "5").
QString replyText(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isNull() || value.isUndefined()) return QStringLiteral("");
    if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        // JSON has a single number type, so a whole number must lose its fraction to be usable as
        // an id or text: 5.0 becomes "5". A value such as 2.5 fails the round trip through qint64
        // and is written with up to 17 significant digits, enough to read the same double back.
        const double number = value.toDouble();
        return number == double(qint64(number)) ? QString::number(qint64(number)) : QString::number(number, 'g', 17);
    }
    // QJsonDocument takes only an array or an object at its top, and those are the two kinds left
    // at this point.
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// The server's own word that the call failed: a non-empty text in `status`
// (or, in the shelf list, `error`).
bool saysFailure(const QJsonObject& reply) {
    // Only a JSON text with something besides blanks counts here. A numeric or null status does
    // not, so such a reply still has to fit its model in post.
    for (const char* key : {"status", "error"}) {
        const QJsonValue said = reply.value(QLatin1String(key));
        if (said.isString() && !said.toString().trimmed().isEmpty()) return true;
    }
    return false;
}

// Turns a null QString into a non-null empty one, so request bodies are built from real texts
// throughout; other texts pass unchanged.
QString orEmpty(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

}  // namespace

// The credential may be null: post then sends empty seller fields instead of failing.
MFTicketAPI::MFTicketAPI(CredentialRef credential) : m_credential(std::move(credential)) {}

// The account is taken once, at creation. A client that lives on keeps it when the active account
// changes, until setCredential replaces it.
MFTicketAPI MFTicketAPI::InitUsingDefaultAccount() { return MFTicketAPI(SPAPIUpgrade::getActiveAccount()); }

QString MFTicketAPI::unreadableReplyText() {
    return QStringLiteral("ERROR: The ticket server sent a reply that could not be read");
}

QString MFTicketAPI::wireDate(const QDateTime& date) {
    // An invalid date goes out as an empty text, never as a lone "+0000".
    if (!date.isValid()) return QStringLiteral("");
    // The conversion to UTC must come first, because the offset is a fixed text: 14:30 at two
    // hours east of UTC is sent as 12:30:00+0000. The C locale keeps the user's regional settings
    // out of the digits.
    return QLocale::c().toString(date.toUTC(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QStringLiteral("+0000");
}

int MFTicketAPI::timeoutSeconds() {
    const int set = g_ticketTimeoutSeconds.load();
    return set > 0 ? set : kTimeoutSeconds;
}

// Negative values are stored as 0, so they restore the default just as 0 does.
void MFTicketAPI::setTimeoutSecondsForTests(int seconds) { g_ticketTimeoutSeconds.store(seconds > 0 ? seconds : 0); }

// ============================================================================ the request

MFTicketAPI::Reply MFTicketAPI::post(const char* path, QJsonObject body) const {
    // Loaded once, so both seller fields come from the same account even if setCredential swaps it
    // meanwhile. The body is a by-value copy, and these two inserts replace any entry of the same
    // name the caller put in.
    const CredentialRef account = credential();
    body.insert(QStringLiteral("MarketplaceId"), account ? orEmpty(account->marketplaceid) : QStringLiteral(""));
    body.insert(QStringLiteral("SellerId"), account ? orEmpty(account->sellerid) : QStringLiteral(""));

    MakerServerRequest request;
    request.method = "POST";
    request.path = QLatin1String(path);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.clientInfo = false;  // the ticket service takes no ov_os or ov_version
    request.timeoutSeconds = timeoutSeconds();
    const HttpResponse response = MakerServer::send(request);

    Reply reply;
    reply.status = response.status;
    reply.body = response.body;
    // Tested before the status, since without an answer the status says nothing. The fallback text
    // matters: failureOf recognises a failure by its non-empty text, and an empty one would be
    // reported as an unreadable reply.
    if (response.isTransportFailure()) {
        reply.transportFailure = true;
        reply.failure = response.error.isEmpty() ? QStringLiteral("The ticket server could not be reached") : response.error;
        return reply;
    }
    // Any status but 200 is a definite answer, so outcomeUnknown stays false for, say, a 503,
    // unlike for a lost connection or an unreadable 200.
    if (response.status != 200) {
        reply.failure = SPAPIUtils::errorTextOfReply(response.status, response.body);
        return reply;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    // Returning with failure empty and readable false is what marks the unreadable reply:
    // failureOf supplies the text and outcomeUnknown becomes true, as the server may have carried
    // out the request.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Log::write(QStringLiteral("%1 answered 200 with a body that is not a JSON object").arg(QLatin1String(path)));
        return reply;
    }
    Log::write(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
    // A 200 that says why the call failed is shown as it says; any other is
    // read by its model, and one that does not fit it is no answer at all.
    if (!saysFailure(document.object())) {
        // The model is looked up by method and path, so a path passed to post has to match the one
        // the ticket server's description lists.
        const QString operation = ReplyModels::shared().operationAt(QStringLiteral("ticketServer.json"), "POST",
                                                                    QLatin1String(path));
        if (!ReplyModels::shared().reads(operation, response.status, response.body, QLatin1String(path))) return reply;
    }
    // Set only here, after every check, so object is filled exactly when readable is true. On all
    // earlier returns object is empty and callers must ask failureOf first.
    reply.readable = true;
    reply.object = document.object();
    return reply;
}

QString MFTicketAPI::failureOf(const Reply& reply) {
    // The specific text wins over the general one; an empty result means the object may be read.
    if (!reply.failure.isEmpty()) return reply.failure;
    if (!reply.readable) return unreadableReplyText();
    return QString();
}

// ============================================================================ shelves

GetShelfLocationResult MFTicketAPI::getShelfLocations() {
    GetShelfLocationResult result;
    result.error = QStringLiteral("");
    const Reply reply = post("/MFTicket/Locations/", {});
    const QString failure = failureOf(reply);
    if (!failure.isEmpty()) {
        result.error = failure;
        return result;
    }
    // A status or error the server gives inside its 200 is the call's
    // failure, never an empty shelf list.
    for (const char* key : {"status", "error"}) {
        // Unlike saysFailure, this goes through replyText, so a value that is not a text but has
        // content also ends the call as an error. Missing, null and blank values pass.
        const QString said = replyText(reply.object.value(QLatin1String(key))).trimmed();
        if (!said.isEmpty()) {
            result.error = said;
            return result;
        }
    }
    // The model has vouched for every shelf: an object with each part of its type.
    for (const QJsonValue& element : reply.object.value(QLatin1String("locations")).toArray()) {
        const QJsonObject o = element.toObject();
        auto shelf = std::make_unique<ShelfLocation>();
        for (const char* key : {"id", "code", "name"}) shelf->setValue(QLatin1String(key), replyText(o.value(QLatin1String(key))));
        // Any non-zero number means active; Save writes the flag back as 1 or 0.
        shelf->setIsactive(o.value(QLatin1String("active")).toInteger() != 0);
        shelf->setBalance(o.value(QLatin1String("balance")).toInteger());
        shelf->setCurrentcounter(o.value(QLatin1String("currentcounter")).toInteger());
        shelf->setMaxcounter(o.value(QLatin1String("maxcounter")).toInteger());
        shelf->setOrd(o.value(QLatin1String("ord")).toInteger());
        shelf->setStartat(o.value(QLatin1String("startat")).toInteger());
        // These counters have just come from the server, so the shelf starts with nothing left to
        // send. Done after the counters are set, so the mark ends up clear whatever the setters
        // do.
        shelf->setCountingchanged(false);
        result.locations.push_back(std::move(shelf));
    }
    return result;
}

UpdateLocationResult MFTicketAPI::Save(const ShelfLocation& shelf) {
    // The whole shelf is sent, counters and balance included, so the caller's record should be up
    // to date before saving.
    const QJsonObject location{{QStringLiteral("id"), orEmpty(shelf.id())},
                               {QStringLiteral("code"), orEmpty(shelf.code())},
                               {QStringLiteral("name"), orEmpty(shelf.name())},
                               {QStringLiteral("maxcounter"), qint64(shelf.maxcounter())},
                               {QStringLiteral("currentcounter"), qint64(shelf.currentcounter())},
                               {QStringLiteral("active"), shelf.isactive() ? 1 : 0},
                               {QStringLiteral("startat"), qint64(shelf.startat())},
                               {QStringLiteral("balance"), qint64(shelf.balance())},
                               {QStringLiteral("ord"), qint64(shelf.ord())}};
    const Reply reply = post("/MFTicket/UpdateLocations/", {{QStringLiteral("locations"), QJsonArray{location}}});
    UpdateLocationResult result;
    result.status = failureOf(reply);
    // Failure of the call comes first; only a readable reply is asked for its own status. Both end
    // in the same field, so callers need a single emptiness test.
    if (result.status.isEmpty()) result.status = replyText(reply.object.value(QLatin1String("status")));
    return result;
}

UpdateLocationResult MFTicketAPI::DeleteLocation(const ShelfLocation& shelf) {
    // The row names its table besides its id, since the path itself does not say which kind of row
    // to delete.
    const QJsonObject row{{QStringLiteral("id"), orEmpty(shelf.id())}, {QStringLiteral("tablename"), QStringLiteral("ShelfLocation")}};
    const Reply reply = post("/MFTicket/DeleteRows/", {{QStringLiteral("rows"), QJsonArray{row}}});
    UpdateLocationResult result;
    result.status = failureOf(reply);
    if (result.status.isEmpty()) result.status = replyText(reply.object.value(QLatin1String("status")));
    return result;
}

UpdateCountingResult MFTicketAPI::updateCountings(const QList<ShelfLocation*>& shelves) {
    QJsonArray countings;
    for (const ShelfLocation* shelf : shelves) {
        if (!shelf) continue;
        // The shelf is identified by its code here, not by its id. The key CurrentCounter is
        // spelled differently from the currentcounter of Save, and each call needs its own
        // spelling.
        countings.append(QJsonObject{{QStringLiteral("code"), orEmpty(shelf->code())},
                                     {QStringLiteral("CurrentCounter"), qint64(shelf->currentcounter())},
                                     {QStringLiteral("balance"), qint64(shelf->balance())}});
    }
    const Reply reply = post("/MFTicket/UpdateCounting/", {{QStringLiteral("countings"), countings}});
    UpdateCountingResult result;
    result.status = failureOf(reply);
    if (result.status.isEmpty()) result.status = replyText(reply.object.value(QLatin1String("status")));
    return result;
}

// ============================================================================ tickets

SaveTicketResult MFTicketAPI::SaveTickets_overwrite(const QList<Tickets*>& tickets, bool overwrite) {
    SaveTicketResult result;
    result.status = QStringLiteral("");
    if (tickets.isEmpty()) return result;

    QJsonArray list;
    for (Tickets* ticket : tickets) {
        if (!ticket) continue;
        // A ticket without a shelf gets a fresh id each time it is sent.
        if (ticket->id().isEmpty() || ticket->locationid().isEmpty()) ticket->setId(Utilities::getNewId());
        list.append(QJsonObject{{QStringLiteral("id"), orEmpty(ticket->id())},
                                {QStringLiteral("sku"), orEmpty(ticket->sku())},
                                {QStringLiteral("ticket_number"), orEmpty(ticket->ticket_number())},
                                {QStringLiteral("generated_date"), wireDate(ticket->generated_date())},
                                {QStringLiteral("productname"), orEmpty(ticket->productname())},
                                {QStringLiteral("condition"), orEmpty(ticket->condition())},
                                {QStringLiteral("locationid"), orEmpty(ticket->locationid())},
                                {QStringLiteral("asin"), orEmpty(ticket->asin())}});
    }
    const Reply reply = post("/MFTicket/SaveTickets/",
                             {{QStringLiteral("tickets"), list}, {QStringLiteral("overwrite"), overwrite}});
    // Copied before the early return below, because the lost answers it reports are themselves
    // failures.
    result.outcomeUnknown = reply.outcomeUnknown();
    result.status = failureOf(reply);
    if (!result.status.isEmpty()) return result;
    result.status = replyText(reply.object.value(QLatin1String("status")));
    const QJsonValue ids = reply.object.value(QLatin1String("errorids"));
    // The rejected ids may come as a list or as one bare value. From a list only non-empty texts
    // are taken, so ["a", "", 5] yields just "a", while a lone 5 yields "5".
    if (ids.isArray()) {
        for (const QJsonValue& id : ids.toArray()) {
            if (id.isString() && !id.toString().isEmpty()) result.errorids.append(id.toString());
        }
    } else if (!ids.isUndefined() && !ids.isNull()) {
        const QString id = replyText(ids);
        if (!id.isEmpty()) result.errorids.append(id);
    }
    return result;
}

DeleteTicketResult MFTicketAPI::DeleteTicket_sku(const QString& ticketNumber, const QString& sku) {
    const Reply reply = post("/MFTicket/DeleteTicket/", {{QStringLiteral("sku"), orEmpty(sku)},
                                                         {QStringLiteral("ticket_number"), orEmpty(ticketNumber)}});
    DeleteTicketResult result;
    result.locationid = QStringLiteral("");
    result.outcomeUnknown = reply.outcomeUnknown();
    result.status = failureOf(reply);
    if (!result.status.isEmpty()) return result;
    // From here on the server has spoken, even if its status refuses the deletion. Callers can
    // thus tell a refusal from a call that never got through.
    result.answered = true;
    result.status = replyText(reply.object.value(QLatin1String("status")));
    result.locationid = replyText(reply.object.value(QLatin1String("locationid")));
    // Forgotten only once the deletion is confirmed; after a refusal or a lost answer the number
    // stays counted as the server's.
    if (result.status.isEmpty()) TicketNumbersHeld::forgetServerNumber(ticketNumber);
    return result;
}

namespace {

// The strict reading of a whole reply: the model with the server's status
// (empty when it went through, its text when the server says it failed), or
// the failure (an unreadable or unfitting 200 reply included).
template <class Result>
Result mappedResult(const QString& failure, const QJsonObject& object, const char* operation) {
    Result result;
    // Must precede the mapping: on failure the object is empty, and mapping it would replace the
    // real text with the unreadable-reply one.
    if (!failure.isEmpty()) {
        result.status = failure;
        return result;
    }
    QString error;
    std::optional<Result> mapped = Result::fromJson(object, &error);
    if (!mapped) {
        Log::write(QStringLiteral("%1: %2").arg(QLatin1String(operation), error));
        result.status = MFTicketAPI::unreadableReplyText();
        return result;
    }
    // A status of blanks only thereby becomes empty and counts as success, in line with
    // saysFailure.
    mapped->status = mapped->status.trimmed();
    return *mapped;
}

}  // namespace

std::optional<SearchTicketsResult> MFTicketAPI::searchTickets_searchValue(const QString& searchField,
                                                                         const QString& searchValue) {
    const Reply reply = post("/MFTicket/searchTickets/", {{QStringLiteral("searchField"), orEmpty(searchField)},
                                                          {QStringLiteral("searchValue"), orEmpty(searchValue)}});
    // A reply that cannot be read is the search's failure, shown as any
    // other: never "no tickets".
    std::optional<SearchTicketsResult> mapped =
        mappedResult<SearchTicketsResult>(failureOf(reply), reply.object, "searchTickets");
    // What the server holds, as last read: the numbering passes these numbers over.
    if (mapped->status.isEmpty()) TicketNumbersHeld::noteServerTickets(mapped->tickets);
    return mapped;
}


DeleteRowsResult MFTicketAPI::purgeTicket() {
    const Reply reply = post("/MFTicket/Purge/", {});
    DeleteRowsResult result = mappedResult<DeleteRowsResult>(failureOf(reply), reply.object, "purgeTicket");
    // Requires a confirmed purge: dropping the numbers earlier would let the numbering reuse some
    // the server still has.
    if (result.status.isEmpty()) TicketNumbersHeld::forgetServerNumbers();
    return result;
}

CountTicketsResult MFTicketAPI::countMFTicket() {
    const Reply reply = post("/MFTicket/countMF/", {});
    // On failure the count stays at 0, so status has to be tested before the count is believed.
    return mappedResult<CountTicketsResult>(failureOf(reply), reply.object, "countMFTicket");
}

MoveTicketResults MFTicketAPI::moveTickets(const QList<MoveTicketModel>& tickets) {
    QJsonArray list;
    for (const MoveTicketModel& item : tickets) {
        // Built by hand because the request calls the ticket's id "id", whereas MoveTicketModel
        // maps it as "ticketid" for the reply.
        list.append(QJsonObject{{QStringLiteral("id"), orEmpty(item.ticketid)},
                                {QStringLiteral("tolocationid"), orEmpty(item.tolocationid)}});
    }
    const Reply reply = post("/MFTicket/moveTickets/", {{QStringLiteral("tickets"), list}});
    MoveTicketResults result = mappedResult<MoveTicketResults>(failureOf(reply), reply.object, "moveTickets");
    // Set after the mapping, which returns a fresh result and knows nothing of this field, as it
    // is not part of the reply.
    result.outcomeUnknown = reply.outcomeUnknown();
    return result;
}

UpdatePickListResult MFTicketAPI::updatePickList(const QList<UpdatePickListModel>& items) {
    UpdatePickListResult result;
    result.status = QStringLiteral("");
    // Success without a request. The test looks at the list as given, before items without a
    // ticket number are dropped.
    if (items.isEmpty()) return result;
    QJsonArray list;
    for (const UpdatePickListModel& item : items) {
        if (item.ticket_number.isEmpty()) continue;
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("")},
                                {QStringLiteral("sku"), orEmpty(item.sku)},
                                {QStringLiteral("orderitemid"), orEmpty(item.orderitemid)},
                                {QStringLiteral("orderid"), orEmpty(item.orderid)},
                                {QStringLiteral("ticket_number"), item.ticket_number}});
    }
    const Reply reply = post("/MFTicket/updatePickList/", {{QStringLiteral("tickets"), list}});
    result.status = failureOf(reply);
    if (result.status.isEmpty()) result.status = replyText(reply.object.value(QLatin1String("status")));
    return result;
}
