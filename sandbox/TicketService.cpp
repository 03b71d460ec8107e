// The maker's warehouse-ticket service, under /OrvantaClientAPI/MFTicket/:
// eleven JSON POSTs, each naming the seller by MarketplaceId and SellerId in
// its body; the data (shelves and tickets) is kept per seller and marketplace.
//
//   Locations/        {}                                   -> {"locations":[shelf...]}
//   UpdateLocations/  {"locations":[shelf]}                -> {"status":""}: upsert by id; a code
//                     another shelf of the seller has     -> {"status":"The shelf code X is already used"}
//   DeleteRows/       {"rows":[{"id","tablename":"ShelfLocation"}]} -> {"status":""}
//   SaveTickets/      {"tickets":[ticket...],"overwrite":bool}
//                     -> {"status":"","errorids":[...]}: one ticket per number and seller; a
//                     number already stored is replaced with overwrite, else its id is listed
//                     in errorids; a new ticket raises its shelf's balance
//   UpdateCounting/   {"countings":[{"code","CurrentCounter","balance"}]} -> {"status":""}: each
//                     shelf takes the current counter; the balance sent is not taken (below)
//   DeleteTicket/     {"sku","ticket_number"} -> {"status":"","locationid":code}; its shelf's
//                     balance drops; an unknown number -> {"status":"Ticket not found","locationid":""}
//   searchTickets/    {"searchField","searchValue"} -> {"status":"","tickets":[...]}, oldest first:
//                     "RemoveSold" the number exactly; "Matching" every ticket; "location" the
//                     shelf code exactly; another field (sku, ticket number or ticket, asin, product name or title,
//                     condition, order item; spaces, "_" and letter case ignored) contains the
//                     value without regard to case; an empty value finds every ticket
//   countMF/          {} -> {"status":"","count":n}
//   Purge/            {} -> {"status":""}: every ticket goes, every shelf's counters go to 0
//   moveTickets/      {"tickets":[{"id","tolocationid"}]} -> {"status":"","tickets":[{"ticketid","tolocationid"}]};
//                     a destination the seller has no shelf for -> 404, nothing moved
//
// A shelf's balance has one writer, the service itself, as it counts the tickets it holds: a
// new ticket raises its shelf's balance, a deletion lowers it, a move or a replacement on another
// shelf moves it, a purge sets it to 0. The program's counter upload counts its tickets too (those
// still on their way included); taking its balance as well would count a ticket twice when the
// upload arrives before the ticket, so UpdateCounting leaves the balance alone. Only the shelf
// editor's save (UpdateLocations) sets a balance, as the seller typed it.
//   updatePickList/   {"tickets":[{"id","sku","orderitemid","orderid","ticket_number"}]} -> {"status":""}:
//                     binds each ticket to its order item
//
// A shelf is {"id","code","name","maxcounter","currentcounter","active","startat","balance","ord"}; a
// ticket {"id","sku","ticket_number","generated_date","productname","condition","locationid","asin"},
// its date sent as "yyyy-MM-dd'T'HH:mm:ssZ" (an offset such as +0000) and answered in UTC as
// "yyyy-MM-dd'T'HH:mm:ss.SSS"; answered tickets also carry "orderitemid" and "pickListPrintDate".
//
// Every request needs the api_key header equal to the configured key (else 401), Accept and
// Content-Type "application/json" (400, 415); ov_os and ov_version are not asked for. A body that
// is not a JSON object, a key of the call missing or of the wrong type, or an empty SellerId or
// MarketplaceId is refused with 400. Refusals are error documents: {"errors":[{"code","message"}]}.
//
//   GET /_sandbox/tickets[?seller=..&marketplace=..]  every stored ticket with its seller and marketplace
//   GET /_sandbox/shelves[?seller=..&marketplace=..]  the same for the shelves
#include "SandboxState.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

using namespace SandboxText;

struct Sandbox::State::TicketDesk {
    struct Shelf {
        QString id, code, name;
        qint64 maxcounter = 0, currentcounter = 0, startat = 0, balance = 0, ord = 0;
        bool active = true;
    };
    struct Ticket {
        QString id, sku, ticket_number, productname, condition, locationid, asin;
        QString orderitemid, orderid, pickListPrintDate;
        QDateTime generated;
        qint64 serial = 0;  // the order of arrival, for tickets of one moment
    };
    struct Store {
        QList<Shelf> shelves;
        QList<Ticket> tickets;
    };
    using Key = std::pair<QString, QString>;  // seller, marketplace

    std::map<Key, Store> stores;
    std::set<QString> seededSellers;  // whose stores start with shelves A1 and B2
    qint64 serial = 0;

    Store& storeOf(const QString& seller, const QString& marketplace) {
        const Key key{seller, marketplace};
        auto found = stores.find(key);
        if (found != stores.end()) return found->second;
        Store store;
        if (seededSellers.count(seller)) {
            store.shelves.append({QStringLiteral("5B0C1A1E-0000-4000-8000-0000000000A1"), QStringLiteral("A1"),
                                  QStringLiteral("AISLE A SHELF 1"), 500, 0, 1, 0, 1, true});
            store.shelves.append({QStringLiteral("5B0C1A1E-0000-4000-8000-0000000000B2"), QStringLiteral("B2"),
                                  QStringLiteral("AISLE B SHELF 2"), 200, 0, 100, 0, 2, true});
        }
        return stores.emplace(key, store).first->second;
    }

    static Shelf* shelfByCode(Store& store, const QString& code) {
        for (Shelf& s : store.shelves) {
            if (s.code == code) return &s;
        }
        return nullptr;
    }

    static void moveBalance(Store& store, const QString& code, int by) {
        if (Shelf* shelf = shelfByCode(store, code)) shelf->balance = std::max<qint64>(0, shelf->balance + by);
    }
};

namespace {

using TicketDesk = Sandbox::State::TicketDesk;

QJsonObject shelfJson(const TicketDesk::Shelf& s) {
    return {{"id", s.id},           {"code", s.code},         {"name", s.name},
            {"maxcounter", s.maxcounter}, {"currentcounter", s.currentcounter}, {"active", s.active ? 1 : 0},
            {"startat", s.startat}, {"balance", s.balance},   {"ord", s.ord}};
}

QString ticketDate(const QDateTime& date) {
    return QLocale::c().toString(date.toUTC(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QJsonObject ticketJson(const TicketDesk::Ticket& t) {
    return {{"id", t.id},
            {"sku", t.sku},
            {"ticket_number", t.ticket_number},
            {"generated_date", ticketDate(t.generated)},
            {"productname", t.productname},
            {"condition", t.condition},
            {"locationid", t.locationid},
            {"asin", t.asin},
            {"orderitemid", t.orderitemid},
            {"pickListPrintDate", t.pickListPrintDate}};
}

// "yyyy-MM-dd'T'HH:mm:ss" followed by "Z" or an offset (+0000, +00:00); invalid otherwise.
QDateTime sentTicketDate(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(Z|([+-])(\\d{2}):?(\\d{2}))$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return {};
    QDateTime local = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!local.isValid()) return {};
    local.setTimeSpec(Qt::UTC);
    if (m.captured(2) == QLatin1String("Z")) return local;
    const int sign = m.captured(3) == QLatin1String("-") ? -1 : 1;
    const int seconds = sign * (m.captured(4).toInt() * 3600 + m.captured(5).toInt() * 60);
    return local.addSecs(-seconds);
}

void refuse(httplib::Response& res, int status, const QString& code, const QString& message) {
    answerError(res, status, code, message);
}

// The maker's conventions of this service: the key, Accept and Content-Type.
bool ticketConventions(const QString& expectedKey, const httplib::Request& req, httplib::Response& res) {
    const QString sent = fromStd(req.get_header_value("api_key"));
    if (sent.isEmpty() || sent != expectedKey) {
        refuse(res, 401, "Unauthorized", "The api_key header is missing or not valid");
        return false;
    }
    if (fromStd(req.get_header_value("Accept")) != QLatin1String("application/json")) {
        refuse(res, 400, "InvalidInput", "The Accept header must be application/json");
        return false;
    }
    if (fromStd(req.get_header_value("Content-Type")).section(';', 0, 0).trimmed() != "application/json") {
        refuse(res, 415, "UnsupportedMediaType", "Content-Type must be application/json");
        return false;
    }
    return true;
}

// The keys a call's body must hold, each of one JSON type.
enum class Kind { Text, Number, Bool, List };

bool hasKind(const QJsonValue& v, Kind kind) {
    switch (kind) {
        case Kind::Text: return v.isString();
        case Kind::Number: return v.isDouble();
        case Kind::Bool: return v.isBool() || v.isDouble();
        case Kind::List: return v.isArray();
    }
    return false;
}

QString kindName(Kind kind) {
    switch (kind) {
        case Kind::Text: return QStringLiteral("a text");
        case Kind::Number: return QStringLiteral("a number");
        case Kind::Bool: return QStringLiteral("a boolean");
        case Kind::List: return QStringLiteral("a list");
    }
    return {};
}

// The first key of `keys` that `object` lacks or holds in another type, as a message; "" when all fit.
QString keyProblem(const QJsonObject& object, std::initializer_list<std::pair<const char*, Kind>> keys,
                   const QString& where) {
    for (const auto& [key, kind] : keys) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined()) return QStringLiteral("The key %1 is missing%2").arg(QLatin1String(key), where);
        if (!hasKind(v, kind)) {
            return QStringLiteral("The key %1%2 must be %3").arg(QLatin1String(key), where, kindName(kind));
        }
    }
    return {};
}

// Letter case, blanks and "_" ignored: "Ticket Number" and "ticket_number" are one field.
QString fieldName(const QString& text) {
    QString name = text.toLower();
    name.remove(QLatin1Char(' ')).remove(QLatin1Char('_'));
    return name;
}

}  // namespace

void Sandbox::State::installTicketService() {
    ticketDesk = std::make_shared<TicketDesk>();

    // Every call: conventions, the seller, the call's keys; then `handle`
    // with the seller's store under the lock.
    using Call = std::function<void(TicketDesk::Store&, const QJsonObject&, httplib::Response&)>;
    auto call = [this](const char* path, std::initializer_list<std::pair<const char*, Kind>> keys, Call handle) {
        const std::vector<std::pair<const char*, Kind>> required(keys);
        serve("POST", std::string("/OrvantaClientAPI/MFTicket/") + path + "/?",
              [this, required, handle](const httplib::Request& req, httplib::Response& res) {
                  QString key;
                  {
                      std::lock_guard lock(mutex);
                      key = makerApiKey;
                  }
                  if (!ticketConventions(key, req, res)) return;
                  QJsonParseError parseError{};
                  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
                  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
                      refuse(res, 400, "InvalidInput", "The body is not a JSON object");
                      return;
                  }
                  const QJsonObject body = doc.object();
                  QString problem = keyProblem(body, {{"MarketplaceId", Kind::Text}, {"SellerId", Kind::Text}}, {});
                  for (const auto& [name, kind] : required) {
                      if (!problem.isEmpty()) break;
                      problem = keyProblem(body, {{name, kind}}, {});
                  }
                  if (!problem.isEmpty()) {
                      refuse(res, 400, "InvalidInput", problem);
                      return;
                  }
                  const QString seller = body.value("SellerId").toString();
                  const QString marketplace = body.value("MarketplaceId").toString();
                  if (seller.isEmpty()) {
                      refuse(res, 400, "InvalidInput", "SellerId is required");
                      return;
                  }
                  if (marketplace.isEmpty()) {
                      refuse(res, 400, "InvalidInput", "MarketplaceId is required");
                      return;
                  }
                  std::lock_guard lock(mutex);
                  handle(ticketDesk->storeOf(seller, marketplace), body, res);
                  saveState();
              });
    };

    // ---- shelves

    call("Locations", {}, [](TicketDesk::Store& store, const QJsonObject&, httplib::Response& res) {
        QJsonArray list;
        for (const TicketDesk::Shelf& s : store.shelves) list.append(shelfJson(s));
        answerJson(res, 200, {{"locations", list}});
    });

    call("UpdateLocations", {{"locations", Kind::List}},
         [](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
             const QJsonArray list = body.value("locations").toArray();
             // Checked whole before anything is stored.
             for (qsizetype i = 0; i < list.size(); ++i) {
                 const QString where = QStringLiteral(" in locations[%1]").arg(i);
                 const QString problem =
                     list[i].isObject()
                         ? keyProblem(list[i].toObject(),
                                      {{"id", Kind::Text}, {"code", Kind::Text}, {"name", Kind::Text},
                                       {"maxcounter", Kind::Number}, {"currentcounter", Kind::Number},
                                       {"active", Kind::Bool}, {"startat", Kind::Number}, {"balance", Kind::Number},
                                       {"ord", Kind::Number}},
                                      where)
                         : QStringLiteral("locations[%1] is not an object").arg(i);
                 if (!problem.isEmpty()) {
                     refuse(res, 400, "InvalidInput", problem);
                     return;
                 }
             }
             for (const QJsonValue& v : list) {
                 const QJsonObject o = v.toObject();
                 TicketDesk::Shelf shelf{o.value("id").toString(),
                                         o.value("code").toString(),
                                         o.value("name").toString(),
                                         qint64(o.value("maxcounter").toDouble()),
                                         qint64(o.value("currentcounter").toDouble()),
                                         qint64(o.value("startat").toDouble()),
                                         qint64(o.value("balance").toDouble()),
                                         qint64(o.value("ord").toDouble()),
                                         o.value("active").isBool() ? o.value("active").toBool()
                                                                    : o.value("active").toDouble() != 0};
                 if (shelf.id.isEmpty()) {
                     answerJson(res, 200, {{"status", "A shelf location needs an id"}});
                     return;
                 }
                 for (const TicketDesk::Shelf& other : store.shelves) {
                     if (other.id != shelf.id && other.code == shelf.code) {
                         answerJson(res, 200, {{"status", QStringLiteral("The shelf code %1 is already used").arg(shelf.code)}});
                         return;
                     }
                 }
                 auto same = std::find_if(store.shelves.begin(), store.shelves.end(),
                                          [&](const TicketDesk::Shelf& s) { return s.id == shelf.id; });
                 if (same != store.shelves.end()) {
                     *same = shelf;
                 } else {
                     store.shelves.append(shelf);
                 }
             }
             answerJson(res, 200, {{"status", ""}});
         });

    call("DeleteRows", {{"rows", Kind::List}}, [](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
        for (const QJsonValue& v : body.value("rows").toArray()) {
            const QJsonObject row = v.toObject();
            const QString problem = keyProblem(row, {{"id", Kind::Text}, {"tablename", Kind::Text}}, QStringLiteral(" in rows"));
            if (!problem.isEmpty()) {
                refuse(res, 400, "InvalidInput", problem);
                return;
            }
            if (row.value("tablename").toString() != QLatin1String("ShelfLocation")) {
                answerJson(res, 200, {{"status", QStringLiteral("Rows of %1 cannot be deleted").arg(row.value("tablename").toString())}});
                return;
            }
            const QString id = row.value("id").toString();
            const auto before = store.shelves.size();
            store.shelves.erase(std::remove_if(store.shelves.begin(), store.shelves.end(),
                                               [&](const TicketDesk::Shelf& s) { return s.id == id; }),
                                store.shelves.end());
            if (store.shelves.size() == before) {
                answerJson(res, 200, {{"status", "Shelf location not found"}});
                return;
            }
        }
        answerJson(res, 200, {{"status", ""}});
    });

    call("UpdateCounting", {{"countings", Kind::List}},
         [](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
             const QJsonArray list = body.value("countings").toArray();
             for (qsizetype i = 0; i < list.size(); ++i) {
                 const QString problem = keyProblem(
                     list[i].toObject(), {{"code", Kind::Text}, {"CurrentCounter", Kind::Number}, {"balance", Kind::Number}},
                     QStringLiteral(" in countings[%1]").arg(i));
                 if (!problem.isEmpty()) {
                     refuse(res, 400, "InvalidInput", problem);
                     return;
                 }
             }
             // Counters of a shelf the seller no longer has are let go.
             for (const QJsonValue& v : list) {
                 const QJsonObject o = v.toObject();
                 if (TicketDesk::Shelf* shelf = TicketDesk::shelfByCode(store, o.value("code").toString())) {
                     shelf->currentcounter = qint64(o.value("CurrentCounter").toDouble());
                 }
             }
             answerJson(res, 200, {{"status", ""}});
         });

    // ---- tickets

    call("SaveTickets", {{"tickets", Kind::List}, {"overwrite", Kind::Bool}},
         [this](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
             if (!body.value("overwrite").isBool()) {
                 refuse(res, 400, "InvalidInput", "The key overwrite must be true or false");
                 return;
             }
             const bool overwrite = body.value("overwrite").toBool();
             const QJsonArray list = body.value("tickets").toArray();
             QList<TicketDesk::Ticket> received;
             for (qsizetype i = 0; i < list.size(); ++i) {
                 const QString where = QStringLiteral(" in tickets[%1]").arg(i);
                 const QJsonObject o = list[i].toObject();
                 QString problem = list[i].isObject()
                                       ? keyProblem(o,
                                                    {{"id", Kind::Text}, {"sku", Kind::Text}, {"ticket_number", Kind::Text},
                                                     {"generated_date", Kind::Text}, {"productname", Kind::Text},
                                                     {"condition", Kind::Text}, {"locationid", Kind::Text}, {"asin", Kind::Text}},
                                                    where)
                                       : QStringLiteral("tickets[%1] is not an object").arg(i);
                 const QDateTime date = sentTicketDate(o.value("generated_date").toString());
                 if (problem.isEmpty() && !date.isValid()) {
                     problem = QStringLiteral("generated_date%1 is not of the form yyyy-MM-dd'T'HH:mm:ssZ: %2")
                                   .arg(where, o.value("generated_date").toString());
                 }
                 if (problem.isEmpty() && o.value("ticket_number").toString().isEmpty()) {
                     problem = QStringLiteral("ticket_number%1 is empty").arg(where);
                 }
                 if (!problem.isEmpty()) {
                     refuse(res, 400, "InvalidInput", problem);
                     return;
                 }
                 TicketDesk::Ticket t;
                 t.id = o.value("id").toString();
                 t.sku = o.value("sku").toString();
                 t.ticket_number = o.value("ticket_number").toString();
                 t.generated = date;
                 t.productname = o.value("productname").toString();
                 t.condition = o.value("condition").toString();
                 t.locationid = o.value("locationid").toString();
                 t.asin = o.value("asin").toString();
                 received.append(t);
             }
             QJsonArray errorIds;
             for (TicketDesk::Ticket& t : received) {
                 t.serial = ++ticketDesk->serial;
                 auto same = std::find_if(store.tickets.begin(), store.tickets.end(),
                                          [&](const TicketDesk::Ticket& s) { return s.ticket_number == t.ticket_number; });
                 if (same == store.tickets.end()) {
                     store.tickets.append(t);
                     TicketDesk::moveBalance(store, t.locationid, +1);
                 } else if (overwrite) {
                     if (same->locationid != t.locationid) {
                         TicketDesk::moveBalance(store, same->locationid, -1);
                         TicketDesk::moveBalance(store, t.locationid, +1);
                     }
                     t.serial = same->serial;  // it keeps its place among tickets of one moment
                     t.orderitemid = same->orderitemid;
                     t.orderid = same->orderid;
                     t.pickListPrintDate = same->pickListPrintDate;
                     *same = t;
                 } else {
                     errorIds.append(t.id);
                 }
             }
             answerJson(res, 200, {{"status", ""}, {"errorids", errorIds}});
         });

    call("DeleteTicket", {{"sku", Kind::Text}, {"ticket_number", Kind::Text}},
         [](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
             const QString number = body.value("ticket_number").toString();
             auto found = std::find_if(store.tickets.begin(), store.tickets.end(),
                                       [&](const TicketDesk::Ticket& t) { return t.ticket_number == number; });
             if (found == store.tickets.end()) {
                 answerJson(res, 200, {{"status", "Ticket not found"}, {"locationid", ""}});
                 return;
             }
             const QString location = found->locationid;
             store.tickets.erase(found);
             TicketDesk::moveBalance(store, location, -1);
             answerJson(res, 200, {{"status", ""}, {"locationid", location}});
         });

    call("searchTickets", {{"searchField", Kind::Text}, {"searchValue", Kind::Text}},
         [](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
             const QString field = body.value("searchField").toString();
             const QString value = body.value("searchValue").toString();
             const QString name = fieldName(field);
             static const QStringList kContains{QStringLiteral("sku"),         QStringLiteral("ticketnumber"),
                                                QStringLiteral("ticket"),
                                                QStringLiteral("asin"),        QStringLiteral("productname"),
                                                QStringLiteral("title"),       QStringLiteral("condition"),
                                                QStringLiteral("orderitemid"), QStringLiteral("orderid")};
             const bool known = field == QLatin1String("RemoveSold") || field == QLatin1String("Matching") ||
                                name == QLatin1String("location") || name == QLatin1String("locationid") ||
                                kContains.contains(name);
             if (!known) {
                 answerJson(res, 200, {{"status", QStringLiteral("Unknown search field %1").arg(field)}, {"tickets", QJsonArray()}});
                 return;
             }
             auto textOf = [&name](const TicketDesk::Ticket& t) -> QString {
                 if (name == QLatin1String("sku")) return t.sku;
                 if (name == QLatin1String("ticketnumber") || name == QLatin1String("ticket")) return t.ticket_number;
                 if (name == QLatin1String("asin")) return t.asin;
                 if (name == QLatin1String("productname") || name == QLatin1String("title")) return t.productname;
                 if (name == QLatin1String("condition")) return t.condition;
                 if (name == QLatin1String("orderitemid")) return t.orderitemid;
                 return t.orderid;
             };
             QList<TicketDesk::Ticket> found;
             for (const TicketDesk::Ticket& t : store.tickets) {
                 bool match = false;
                 if (field == QLatin1String("RemoveSold")) {
                     match = t.ticket_number == value;
                 } else if (field == QLatin1String("Matching") || value.isEmpty()) {
                     match = true;
                 } else if (name == QLatin1String("location") || name == QLatin1String("locationid")) {
                     match = t.locationid == value;
                 } else {
                     match = textOf(t).contains(value, Qt::CaseInsensitive);
                 }
                 if (match) found.append(t);
             }
             std::stable_sort(found.begin(), found.end(), [](const TicketDesk::Ticket& a, const TicketDesk::Ticket& b) {
                 return a.generated != b.generated ? a.generated < b.generated : a.serial < b.serial;
             });
             QJsonArray list;
             for (const TicketDesk::Ticket& t : found) list.append(ticketJson(t));
             answerJson(res, 200, {{"status", ""}, {"tickets", list}});
         });

    call("countMF", {}, [](TicketDesk::Store& store, const QJsonObject&, httplib::Response& res) {
        answerJson(res, 200, {{"status", ""}, {"count", int(store.tickets.size())}});
    });

    call("Purge", {}, [](TicketDesk::Store& store, const QJsonObject&, httplib::Response& res) {
        store.tickets.clear();
        for (TicketDesk::Shelf& s : store.shelves) {
            s.balance = 0;
            s.currentcounter = 0;
        }
        answerJson(res, 200, {{"status", ""}});
    });

    call("moveTickets", {{"tickets", Kind::List}}, [](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
        const QJsonArray list = body.value("tickets").toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonObject o = list[i].toObject();
            const QString problem = keyProblem(o, {{"id", Kind::Text}, {"tolocationid", Kind::Text}},
                                               QStringLiteral(" in tickets[%1]").arg(i));
            if (!problem.isEmpty()) {
                refuse(res, 400, "InvalidInput", problem);
                return;
            }
            if (!TicketDesk::shelfByCode(store, o.value("tolocationid").toString())) {
                refuse(res, 404, "NotFound", QStringLiteral("Shelf location %1 not found").arg(o.value("tolocationid").toString()));
                return;
            }
        }
        QJsonArray moved;
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            const QString id = o.value("id").toString();
            const QString to = o.value("tolocationid").toString();
            for (TicketDesk::Ticket& t : store.tickets) {
                if (t.id != id) continue;
                if (t.locationid != to) {
                    TicketDesk::moveBalance(store, t.locationid, -1);
                    TicketDesk::moveBalance(store, to, +1);
                    t.locationid = to;
                }
                moved.append(QJsonObject{{"ticketid", id}, {"tolocationid", to}});
                break;
            }
        }
        answerJson(res, 200, {{"status", ""}, {"tickets", moved}});
    });

    call("updatePickList", {{"tickets", Kind::List}},
         [](TicketDesk::Store& store, const QJsonObject& body, httplib::Response& res) {
             const QJsonArray list = body.value("tickets").toArray();
             QStringList missing;
             for (qsizetype i = 0; i < list.size(); ++i) {
                 const QJsonObject o = list[i].toObject();
                 const QString problem = keyProblem(o,
                                                    {{"id", Kind::Text}, {"sku", Kind::Text}, {"orderitemid", Kind::Text},
                                                     {"orderid", Kind::Text}, {"ticket_number", Kind::Text}},
                                                    QStringLiteral(" in tickets[%1]").arg(i));
                 if (!problem.isEmpty()) {
                     refuse(res, 400, "InvalidInput", problem);
                     return;
                 }
             }
             const QString printed = ticketDate(Clock::instance().now());
             for (const QJsonValue& v : list) {
                 const QJsonObject o = v.toObject();
                 const QString number = o.value("ticket_number").toString();
                 auto found = std::find_if(store.tickets.begin(), store.tickets.end(),
                                           [&](const TicketDesk::Ticket& t) { return t.ticket_number == number; });
                 if (found == store.tickets.end()) {
                     missing.append(number);
                     continue;
                 }
                 found->orderitemid = o.value("orderitemid").toString();
                 found->orderid = o.value("orderid").toString();
                 found->pickListPrintDate = printed;
             }
             answerJson(res, 200,
                        {{"status", missing.isEmpty() ? QString() : QStringLiteral("Ticket not found: %1").arg(missing.join(", "))}});
         });

    // ---- the record for a standalone run

    auto listing = [this](bool tickets) {
        return [this, tickets](const httplib::Request& req, httplib::Response& res) {
            const QString seller = fromStd(req.get_param_value("seller"));
            const QString marketplace = fromStd(req.get_param_value("marketplace"));
            QJsonArray list;
            std::lock_guard lock(mutex);
            for (const auto& [key, store] : ticketDesk->stores) {
                if (!seller.isEmpty() && key.first != seller) continue;
                if (!marketplace.isEmpty() && key.second != marketplace) continue;
                auto add = [&](QJsonObject o) {
                    o.insert("SellerId", key.first);
                    o.insert("MarketplaceId", key.second);
                    list.append(o);
                };
                if (tickets) {
                    for (const TicketDesk::Ticket& t : store.tickets) add(ticketJson(t));
                } else {
                    for (const TicketDesk::Shelf& s : store.shelves) add(shelfJson(s));
                }
            }
            answerJson(res, 200, {{tickets ? "tickets" : "locations", list}});
        };
    };
    server.Get("/_sandbox/tickets", listing(true));
    server.Get("/_sandbox/shelves", listing(false));
}

// ---- the state file: {"seeded": [...], "serial": n, "stores": [{seller, marketplace, shelves, tickets}]}

QJsonObject Sandbox::State::saveTicketDesk() const {
    QJsonArray stores;
    for (const auto& [key, store] : ticketDesk->stores) {
        QJsonArray shelves, tickets;
        for (const TicketDesk::Shelf& s : store.shelves) shelves.append(shelfJson(s));
        for (const TicketDesk::Ticket& t : store.tickets) {
            QJsonObject o = ticketJson(t);
            o.insert("orderid", t.orderid);
            o.insert("serial", t.serial);
            tickets.append(o);
        }
        stores.append(QJsonObject{{"seller", key.first}, {"marketplace", key.second}, {"shelves", shelves}, {"tickets", tickets}});
    }
    QJsonArray seeded;
    for (const QString& seller : ticketDesk->seededSellers) seeded.append(seller);
    return {{"seeded", seeded}, {"serial", ticketDesk->serial}, {"stores", stores}};
}

void Sandbox::State::loadTicketDesk(const QJsonObject& saved) {
    for (const QJsonValue& v : saved.value("seeded").toArray()) ticketDesk->seededSellers.insert(v.toString());
    ticketDesk->serial = std::max<qint64>(ticketDesk->serial, qint64(saved.value("serial").toDouble()));
    for (const QJsonValue& v : saved.value("stores").toArray()) {
        const QJsonObject o = v.toObject();
        TicketDesk::Store store;
        for (const QJsonValue& s : o.value("shelves").toArray()) {
            const QJsonObject shelf = s.toObject();
            store.shelves.append({shelf.value("id").toString(), shelf.value("code").toString(), shelf.value("name").toString(),
                                  qint64(shelf.value("maxcounter").toDouble()), qint64(shelf.value("currentcounter").toDouble()),
                                  qint64(shelf.value("startat").toDouble()), qint64(shelf.value("balance").toDouble()),
                                  qint64(shelf.value("ord").toDouble()), shelf.value("active").toDouble() != 0});
        }
        for (const QJsonValue& t : o.value("tickets").toArray()) {
            const QJsonObject ticket = t.toObject();
            TicketDesk::Ticket saved;
            saved.id = ticket.value("id").toString();
            saved.sku = ticket.value("sku").toString();
            saved.ticket_number = ticket.value("ticket_number").toString();
            saved.productname = ticket.value("productname").toString();
            saved.condition = ticket.value("condition").toString();
            saved.locationid = ticket.value("locationid").toString();
            saved.asin = ticket.value("asin").toString();
            saved.orderitemid = ticket.value("orderitemid").toString();
            saved.orderid = ticket.value("orderid").toString();
            saved.pickListPrintDate = ticket.value("pickListPrintDate").toString();
            saved.generated = QDateTime::fromString(ticket.value("generated_date").toString(),
                                                    QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
            saved.generated.setTimeSpec(Qt::UTC);
            saved.serial = qint64(ticket.value("serial").toDouble());
            store.tickets.append(saved);
        }
        ticketDesk->stores[{o.value("seller").toString(), o.value("marketplace").toString()}] = store;
    }
}

// ---- Sandbox

void Sandbox::seedTicketShelves(const QString& sellerId) {
    std::lock_guard lock(d->mutex);
    d->ticketDesk->seededSellers.insert(sellerId.isEmpty() ? d->sellerId : sellerId);
}

void Sandbox::addServerShelf(const QJsonObject& shelf, const QString& sellerId, const QString& marketplaceId) {
    std::lock_guard lock(d->mutex);
    TicketDesk::Store& store = d->ticketDesk->storeOf(sellerId.isEmpty() ? d->sellerId : sellerId, marketplaceId);
    store.shelves.append({shelf.value("id").toString(), shelf.value("code").toString(), shelf.value("name").toString(),
                          qint64(shelf.value("maxcounter").toDouble()), qint64(shelf.value("currentcounter").toDouble()),
                          qint64(shelf.value("startat").toDouble()), qint64(shelf.value("balance").toDouble()),
                          qint64(shelf.value("ord").toDouble()),
                          !shelf.contains("active") || shelf.value("active").toVariant().toBool()});
}

void Sandbox::addServerTicket(const QJsonObject& ticket, const QString& sellerId, const QString& marketplaceId) {
    std::lock_guard lock(d->mutex);
    TicketDesk::Store& store = d->ticketDesk->storeOf(sellerId.isEmpty() ? d->sellerId : sellerId, marketplaceId);
    TicketDesk::Ticket t;
    t.id = ticket.value("id").toString();
    t.sku = ticket.value("sku").toString();
    t.ticket_number = ticket.value("ticket_number").toString();
    t.productname = ticket.value("productname").toString();
    t.condition = ticket.value("condition").toString();
    t.locationid = ticket.value("locationid").toString();
    t.asin = ticket.value("asin").toString();
    t.orderitemid = ticket.value("orderitemid").toString();
    t.generated = sentTicketDate(ticket.value("generated_date").toString());
    if (!t.generated.isValid()) t.generated = Clock::instance().now();
    t.serial = ++d->ticketDesk->serial;
    store.tickets.append(t);
    TicketDesk::moveBalance(store, t.locationid, +1);
}

QList<QJsonObject> Sandbox::serverTickets(const QString& sellerId, const QString& marketplaceId) const {
    std::lock_guard lock(d->mutex);
    QList<QJsonObject> list;
    const auto found = d->ticketDesk->stores.find({sellerId.isEmpty() ? d->sellerId : sellerId, marketplaceId});
    if (found == d->ticketDesk->stores.end()) return list;
    for (const TicketDesk::Ticket& t : found->second.tickets) {
        QJsonObject o = ticketJson(t);
        o.insert("orderid", t.orderid);
        list.append(o);
    }
    return list;
}

QList<QJsonObject> Sandbox::serverShelves(const QString& sellerId, const QString& marketplaceId) const {
    std::lock_guard lock(d->mutex);
    QList<QJsonObject> list;
    const auto found = d->ticketDesk->stores.find({sellerId.isEmpty() ? d->sellerId : sellerId, marketplaceId});
    if (found == d->ticketDesk->stores.end()) return list;
    for (const TicketDesk::Shelf& s : found->second.shelves) list.append(shelfJson(s));
    return list;
}
