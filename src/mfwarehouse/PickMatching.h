#pragma once
// Matching of the pick list: which warehouse ticket goes to which order
// line. A pure function of the rows and the tickets the ticket server
// answered; nothing is sent anywhere.
#include "mfwarehouse/PickModel.h"
#include "mftickets/MFTicketModels.h"

#include <QList>

class PickMatching {
public:
    PickMatching() = delete;

    // Matches `tickets` to `rows` (in download order):
    // 1. the tickets are taken oldest first by generated_date; tickets whose
    //    date does not read come after the dated ones, in the order given;
    // 2. each ticket already bound to an order line (orderitemid) goes to the
    //    row of that line: the row is selected, the number and shelf code are
    //    appended after a bare "," and one unit counts as covered; a ticket
    //    bound to a line that is not in the list is left alone;
    // 3. then each row with units left, in row order, unit by unit: the row
    //    is selected and takes the oldest free ticket of exactly its SKU
    //    (letter case counts), bound to it in `tickets` so no other row gets
    //    it, appended after ", "; a unit without a ticket appends ", X" to a
    //    non-empty ticket text; remainquantity ends as the units left
    //    without a ticket.
    static void match(QList<PickModel>& rows, QList<ServerMFTicket>& tickets);
};
