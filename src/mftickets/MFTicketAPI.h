#pragma once
#include "mftickets/MFTicketModels.h"
#include "spapi/CredentialData.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <atomic>
#include <memory>
#include <optional>

class ShelfLocation;
class Tickets;

// The client of the maker's warehouse-ticket service: eleven JSON POSTs
// under "<maker's server>/MFTicket/", each blocking its caller until the
// reply is handled (on the GUI thread the windows stay drawn meanwhile).
// Every body names the seller by the credential's MarketplaceId and
// SellerId; the requests carry exactly the headers api_key, Accept,
// Content-Type and Content-Length. No cache, no retry; nothing is thrown.
//
// Failures: a transport failure gives the system's text; a status other
// than 200 gives the error document's messages (or the status's reason
// phrase with its code, "Service Unavailable (503)", for a reply without a
// text); a 200 reply that is not a JSON object gives "ERROR: The ticket
// server sent a reply that could not be read" (the search answers no result
// instead). A 200 reply carries its outcome in `status`: empty or missing is
// success.
//
//   MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
//   const SaveTicketResult r = api.SaveTickets_overwrite(batch, true);
//   if (!r.status.isEmpty()) ...
class MFTicketAPI {
public:
    static constexpr int kTimeoutSeconds = 300;

    // A client for the active seller account (SPAPIUpgrade::getActiveAccount).
    static MFTicketAPI InitUsingDefaultAccount();
    explicit MFTicketAPI(CredentialRef credential);
    MFTicketAPI(const MFTicketAPI&) = delete;
    MFTicketAPI& operator=(const MFTicketAPI&) = delete;

    CredentialRef credential() const { return m_credential.load(); }
    void setCredential(CredentialRef credential) { m_credential.store(std::move(credential)); }

    // "/MFTicket/Locations/": the seller's shelves as unattached records
    // (`active` read into isactive, integers given as numbers or texts,
    // countingchanged false).
    GetShelfLocationResult getShelfLocations();
    // "/MFTicket/UpdateLocations/": stores one shelf (every attribute sent).
    UpdateLocationResult Save(const ShelfLocation& shelf);
    // "/MFTicket/DeleteRows/": deletes one shelf by its id.
    UpdateLocationResult DeleteLocation(const ShelfLocation& shelf);
    // "/MFTicket/SaveTickets/": nothing is sent for an empty list. A ticket
    // without an id, or without a location, first gets a new id, written into
    // the record itself (the caller must own the records on its thread).
    SaveTicketResult SaveTickets_overwrite(const QList<Tickets*>& tickets, bool overwrite);
    // "/MFTicket/UpdateCounting/": each shelf's code, CurrentCounter and
    // balance; sent even for an empty list.
    UpdateCountingResult updateCountings(const QList<ShelfLocation*>& shelves);
    // "/MFTicket/DeleteTicket/": the ticket number first, then the SKU. A
    // deleted number is no longer counted among the server's
    // (TicketNumbersHeld).
    DeleteTicketResult DeleteTicket_sku(const QString& ticketNumber, const QString& sku);
    // "/MFTicket/searchTickets/": a 200 reply that does not fit the model
    // is the unreadable-reply failure in `status` (never "nothing found");
    // `status` is "" on a readable 200 reply. Always a result.
    // The numbers found are noted as the server's (TicketNumbersHeld), so the
    // numbering passes them over.
    std::optional<SearchTicketsResult> searchTickets_searchValue(const QString& searchField, const QString& searchValue);
    // "/MFTicket/Purge/", "/MFTicket/countMF/", "/MFTicket/moveTickets/": a 200
    // reply that does not fit the model is the unreadable-reply failure, so a
    // caller never acts on what the server did not say. After a purge no
    // number is counted among the server's any more.
    DeleteRowsResult purgeTicket();
    CountTicketsResult countMFTicket();
    MoveTicketResults moveTickets(const QList<MoveTicketModel>& tickets);
    // "/MFTicket/updatePickList/": nothing is sent for an empty list; items
    // without a ticket number are left out (the request still goes).
    UpdatePickListResult updatePickList(const QList<UpdatePickListModel>& items);

    // "ERROR: The ticket server sent a reply that could not be read"
    static QString unreadableReplyText();
    // The ticket's generated_date as sent: "yyyy-MM-dd'T'HH:mm:ss+0000", UTC.
    static QString wireDate(const QDateTime& date);

    // The request time-out in seconds (300); tests may shorten it (0 restores).
    static int timeoutSeconds();
    static void setTimeoutSecondsForTests(int seconds);

private:
    struct Reply {
        int status = 0;
        QString failure;          // set for every failure but an unreadable 200 reply
        bool readable = false;    // a 200 reply that fits its model, or says why the call failed
        QJsonObject object;       // that object
        QByteArray body;
        // The request may have reached the server, whose answer never came
        // or could not be read.
        bool transportFailure = false;
        bool outcomeUnknown() const { return transportFailure || status == 0 || (status == 200 && !readable); }
    };
    Reply post(const char* path, QJsonObject body) const;
    // The reply's failure text, or the unreadable-reply text; "" for a readable 200 reply.
    static QString failureOf(const Reply& reply);

    std::atomic<CredentialRef> m_credential;
};
