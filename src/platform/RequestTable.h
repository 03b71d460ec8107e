#pragma once
// The one list of every request the program sends to the marketplace, the
// maker's server, its ticket server, Google Drive, the help desk, Keepa,
// Google's address validation and the update feed, each with its method and
// path and marked repeatable or not. A request that is not repeatable makes
// or confirms something at its server; once it may have reached the server
// (a success carrying errors, a dropped connection, a server error) the
// program never sends it again on its own: its outcome is settled by
// reading the server's state, and the seller decides what comes next. A repeatable request (every read, every download,
// a token renewal, an upload to an address the marketplace handed out) may be
// repeated by the retry policy after any failure it allows.
//
// Every path that repeats a request asks this table: the marketplace's
// request pipeline (SPAPIClient::runWithRetry) by the operation's name, the
// Drive client by its own names. A name the table does not hold counts as not
// repeatable, so that an operation left out is never sent twice.
//
//   if (!RequestTable::isRepeatable(QStringLiteral("createInboundPlan"))) ...  // false
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class RequestTable {
public:
    enum class Service {
        Marketplace,   // the Selling Partner API, and the feed-document address it hands out
        MakerServer,   // the maker's own server: tokens, usage, label extraction
        TicketServer,  // the ticket and shelf service on the maker's server
        GoogleDrive,   // Google Drive and its token service
        HelpDesk,      // the help desk
        Keepa,         // Keepa's product service
        Google,        // Google's sign-in and address validation
        Program,       // the program's own update feed and crash reports
    };

    struct Entry {
        const char* name;  // the operation's name, as its client passes it
        Service service;
        const char* method;
        // The path as sent under its service's address, "{name}" standing for
        // any one segment; "" for an address a reply handed out (a
        // pre-signed document, a label file, a schema, an image).
        const char* path;
        // The model operation its reply is read by (ReplyModels); "" when
        // the reply is a file or is not read beyond its status.
        const char* model;
        bool repeatable;
        const char* why;  // what a second request would do
    };

    // Every operation, in one table.
    static const std::vector<Entry>& all();
    // The entry of a name; nullptr when the table does not hold it.
    static const Entry* find(QStringView name);
    // False for an operation that is not repeatable and for a name the table does not hold.
    static bool isRepeatable(QStringView name);
    // The entries whose method and path a request of `method` to `path`
    // (the address's path, no query) matches. The path ends with the
    // entry's path: what comes before it is the service's own prefix.
    // Where several paths match, the entries of the longest.
    static std::vector<const Entry*> at(QByteArrayView method, QStringView path);
    // Every name asked of find() or isRepeatable() that the table does not
    // hold, since the program started: a request the program sent without
    // its row.
    static QStringList namesAskedButMissing();
    static QString serviceName(Service service);
};
