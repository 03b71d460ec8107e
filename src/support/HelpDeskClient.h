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

    // The largest attachment the help desk takes: Zendesk's documented limit
    // for a ticket attachment is 50 MB. A larger file is refused before any
    // of it is read.
    static constexpr qint64 kAttachmentLimit = 50LL * 1024 * 1024;
    // "The file is larger than the help desk accepts (50 MB): %1"
    static QString tooLargeMessage(const QString& path);
    static bool isTooLarge(const QString& path);

    // False when the base address is empty or not https (loopback aside),
    // or the account's e-mail address or API token is empty.
    static bool isConfigured();

    // Uploads the file; the upload token in `extdata`. A file above the
    // attachment limit is not read and gives tooLargeMessage() as the error.
    static ZendeskResponse uploadFile(const QString& path);
    // Creates the ticket; its id (a number as its decimal text, a text as it
    // is) in `extdata`.
    static ZendeskResponse createTicket(const Ticket& ticket);

    // The ticket's JSON body, compact.
    static QByteArray ticketBody(const Ticket& ticket);
};
