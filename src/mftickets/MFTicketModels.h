#pragma once
// The models of the maker's ticket service: one ticket as the service
// returns it, the request items of the move and pick-list calls, and the
// result of each call. A result's `status` (for the shelf list: `error`) is
// empty on success and holds the text to show or log on failure.
#include "app/store/StoreEntities.h"
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One ticket as the service returns it. Its id travels under the key "id".
struct ServerMFTicket : JsonModel<ServerMFTicket> {
    std::optional<QString> ticketid;
    std::optional<QString> sku;
    std::optional<QString> ticket_number;
    // UTC, "yyyy-MM-dd'T'HH:mm:ss.SSS" or "yyyy-MM-dd'T'HH:mm:ss".
    std::optional<QString> generated_date;
    std::optional<QString> productname;
    std::optional<QString> condition;
    std::optional<QString> locationid;  // the code of the shelf that holds it
    std::optional<QString> asin;
    std::optional<QString> orderitemid;  // the order item it is bound to; empty while free
    std::optional<QString> pickListPrintDate;

    // Bound to an order item (orderitemid present and not empty).
    bool isasigned() const { return orderitemid && !orderitemid->isEmpty(); }

    static auto fields() {
        return std::tuple{opt("id", &ServerMFTicket::ticketid),
                          opt("sku", &ServerMFTicket::sku),
                          opt("ticket_number", &ServerMFTicket::ticket_number),
                          opt("generated_date", &ServerMFTicket::generated_date),
                          opt("productname", &ServerMFTicket::productname),
                          opt("condition", &ServerMFTicket::condition),
                          opt("locationid", &ServerMFTicket::locationid),
                          opt("asin", &ServerMFTicket::asin),
                          opt("orderitemid", &ServerMFTicket::orderitemid),
                          opt("pickListPrintDate", &ServerMFTicket::pickListPrintDate)};
    }
};

// A ticket to move (request item), or a moved ticket (reply element, both keys required).
struct MoveTicketModel : JsonModel<MoveTicketModel> {
    MoveTicketModel() = default;
    MoveTicketModel(QString ticket, QString toLocation)
        : ticketid(std::move(ticket)), tolocationid(std::move(toLocation)) {}

    QString ticketid;      // the ticket's id on the service
    QString tolocationid;  // the code of the destination shelf
    static auto fields() {
        return std::tuple{req("ticketid", &MoveTicketModel::ticketid),
                          req("tolocationid", &MoveTicketModel::tolocationid)};
    }
};

// One ticket picked for an order line (request item only).
struct UpdatePickListModel {
    QString sku;
    QString orderitemid;
    QString orderid;
    QString ticket_number;
};

// ---------------------------------------------------------------- results filled key by key

struct GetShelfLocationResult {
    // The seller's shelves in the reply's order, unattached (insert them
    // where they belong).
    std::vector<std::unique_ptr<ShelfLocation>> locations;
    QString error;
};

struct UpdateLocationResult {
    QString status;
};

struct SaveTicketResult {
    QString status;
    bool outcomeUnknown = false;  // the answer was lost: the server may have stored the tickets
    QStringList errorids;  // ids the service did not store (a 200 reply only)
};

struct UpdateCountingResult {
    QString status;
};

struct DeleteTicketResult {
    QString status;
    bool outcomeUnknown = false;  // the answer was lost: the server may have deleted it
    // The server answered the call: it deleted the ticket, or said why not
    // (it holds no such ticket). False when it was not reached, failed or
    // its answer was lost or unreadable.
    bool answered = false;
    QString locationid;  // the shelf code the deleted ticket was on, as the service says
};

struct UpdatePickListResult {
    QString status;
};

// ---------------------------------------------------------------- results mapped from the whole reply

// Every key required; a 200 reply's non-empty `status` is the call's failure.
struct SearchTicketsResult : JsonModel<SearchTicketsResult> {
    QString status;
    QList<ServerMFTicket> tickets;
    static auto fields() {
        return std::tuple{req("status", &SearchTicketsResult::status), req("tickets", &SearchTicketsResult::tickets)};
    }
};

struct DeleteRowsResult : JsonModel<DeleteRowsResult> {
    QString status;
    static auto fields() { return std::tuple{req("status", &DeleteRowsResult::status)}; }
};

struct CountTicketsResult : JsonModel<CountTicketsResult> {
    QString status;
    qint64 count = 0;
    static auto fields() {
        return std::tuple{req("status", &CountTicketsResult::status), req("count", &CountTicketsResult::count)};
    }
};

struct MoveTicketResults : JsonModel<MoveTicketResults> {
    QString status;
    bool outcomeUnknown = false;  // the answer was lost: the server may have moved them (not on the wire)
    QList<MoveTicketModel> tickets;
    static auto fields() {
        return std::tuple{req("status", &MoveTicketResults::status), req("tickets", &MoveTicketResults::tickets)};
    }
};
