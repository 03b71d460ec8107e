#pragma once
// The one list of every request the program sends to the marketplace, the
// maker's server, its ticket server, Google Drive and the help desk, each
// marked repeatable or not. A request that is not repeatable makes or confirms something at its
// server; once it may have reached the server (a success carrying errors, a
// dropped connection, a server error) the program never sends it again on its
// own: its outcome is settled by reading the server's state, and the seller
// decides what comes next. A repeatable request (every read, every download,
// a token renewal, an upload to an address the marketplace handed out) may be
// repeated by the retry policy after any failure it allows.
//
// Every path that repeats a request asks this table: the marketplace's
// request pipeline (SPAPIClient::runWithRetry) by the operation's name, the
// Drive client by its own names. A name the table does not hold counts as not
// repeatable, so that an operation left out is never sent twice.
//
//   if (!RequestTable::isRepeatable(QStringLiteral("createInboundPlan"))) ...  // false
#include <QString>
#include <QStringView>

#include <vector>

class RequestTable {
public:
    enum class Service {
        Marketplace,    // the Selling Partner API, and the feed-document address it hands out
        MakerServer,    // the maker's own server: tokens, usage, label extraction
        TicketServer,   // the ticket and shelf service on the maker's server
        GoogleDrive,    // Google Drive and its token service
        HelpDesk,       // the help desk
    };

    struct Entry {
        const char* name;  // the operation's name, as its client passes it
        Service service;
        const char* method;
        bool repeatable;
        const char* why;  // what a second request would do
    };

    // Every operation, in one table.
    static const std::vector<Entry>& all();
    // The entry of a name; nullptr when the table does not hold it.
    static const Entry* find(QStringView name);
    // False for an operation that is not repeatable and for a name the table does not hold.
    static bool isRepeatable(QStringView name);
    static QString serviceName(Service service);
};
