#pragma once
#include <QString>

// What one ticket label shows. Each field is a text that may be empty or
// missing (a null QString); a label shows a missing text as an empty one.
// Made for one print and never stored.
struct TicketLabelData {
    QString ticket_number;  // the ticket number printed on the label
    QString sku;            // the seller SKU, also the content of the PDF417 symbol
    QString condition;      // the item condition text
    QString name;           // the product title
    QString asin;

    // Ticket number, SKU, condition, name and ASIN, in that order.
    static TicketLabelData InitWithData_sku_condition_name_asin(const QString& ticketNumber, const QString& sku,
                                                                const QString& condition, const QString& name,
                                                                const QString& asin);
};
