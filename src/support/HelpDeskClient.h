#pragma once
#include "support/ZendeskResponse.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The help desk's REST API (version 2): file uploads and ticket creation, as
// the account of the settings (HTTP Basic, "<e-mail>/token:<API token>").
// Each call blocks its thread (the support-ticket window runs it on a worker
// while it waits, G1). Only 201 counts as success.
class HelpDeskClient {
public:
    // What one ticket carries.
    struct Ticket {
        QString description;  // subject and comment, as typed
        QString name;         // trimmed
        QString email;        // trimmed
        QString countryCode;  // upper case
        QStringList uploads;  // upload tokens
    };

    // False when the base address is empty or not https (loopback aside),
    // or the account's e-mail address or API token is empty.
    static bool isConfigured();

    // Uploads the file; the upload token in `extdata`.
    static ZendeskResponse uploadFile(const QString& path);
    // Creates the ticket; its id (a number as its decimal text, a text as it
    // is) in `extdata`.
    static ZendeskResponse createTicket(const Ticket& ticket);

    // The ticket's JSON body, compact.
    static QByteArray ticketBody(const Ticket& ticket);
};
