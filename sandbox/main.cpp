// orvanta-sandbox: the sandbox as a program of its own.
//   orvanta-sandbox [--port N] [--api-key KEY] [--seller-id ID] [--token-file PATH] [--state-file PATH]
//                   [--rate-limits]
// --state-file keeps the inbound plans, the feeds API's feeds and documents,
// the listings accepted feeds made and the ticket service's shelves and
// tickets across restarts; the seller's
// shipped plans of data/inboundPlans.json are there from the start, and its
// ticket shelves start with A1 and B2. Prints its base address and serves
// until it is stopped (SIGINT, SIGTERM).
// The fixture catalog is compiled in, so it runs from any folder; an access
// token for a hand-made marketplace request comes from POST /_sandbox/tokens.
#include "Sandbox.h"

#include <QDateTime>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <pthread.h>

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: orvanta-sandbox [--port N] [--api-key KEY] [--seller-id ID] [--token-file PATH] "
                 "[--state-file PATH] [--rate-limits]\n");
}
}  // namespace

int main(int argc, char** argv) {
    long port = 0;
    QString apiKey, sellerId, tokenFile, stateFile;
    bool rateLimits = false;  // answer 429 beyond each operation's published rate
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "orvanta-sandbox: not a port: %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--api-key" && hasValue) {
            apiKey = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--seller-id" && hasValue) {
            sellerId = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--token-file" && hasValue) {
            tokenFile = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--state-file" && hasValue) {
            stateFile = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--rate-limits") {
            rateLimits = true;
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // The server's threads inherit a mask that leaves the stop signals to sigwait().
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Sandbox sandbox;
    if (!apiKey.isEmpty()) sandbox.setMakerApiKey(apiKey);
    if (!sellerId.isEmpty()) sandbox.setSellerId(sellerId);
    if (!tokenFile.isEmpty()) sandbox.setTokenFile(tokenFile);
    // The ticket service's shelves A1 and B2 for the seller.
    sandbox.seedTicketShelves();
    if (!stateFile.isEmpty()) sandbox.setStateFile(stateFile);
    // The seller's shipped plans (kept as they are when the state file holds them).
    sandbox.addFixtureInboundPlans();
    // The demo seller's warehouse tickets (unless it holds tickets already).
    sandbox.seedDemoTickets();
    sandbox.setRateLimitsEnforced(rateLimits);
    // The fixture shipments' own products are listings of this seller, so a
    // shipment loaded for its labels finds every line in the FBA inventory.
    sandbox.addShipmentListings();
    // The program's data folder outlives this process: feed ids of one run
    // must not come back in the next (a hundred a second from the start time).
    sandbox.setFirstFeedId(50012000001 + (QDateTime::currentSecsSinceEpoch() - 1700000000) * 100);
    if (!sandbox.start(quint16(port))) {
        std::fprintf(stderr, "orvanta-sandbox: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::printf("Sandbox listening on %s\n", qPrintable(sandbox.baseUrl()));
    std::printf("  maker's server:   %s (api_key %s)\n", qPrintable(sandbox.makerBaseUrl()),
                qPrintable(sandbox.makerApiKey()));
    std::printf("  marketplace API:  %s\n", qPrintable(sandbox.spApiEndpoint()));
    std::printf("  seller site (US): %s\n", qPrintable(sandbox.sellerCentralUrl()));
    std::printf("  redirect page:    %s\n", qPrintable(sandbox.redirectPageUrl()));
    std::printf("  address check:    %s (Google API key %s)\n", qPrintable(sandbox.googleAddressValidationUrl()),
                qPrintable(sandbox.googleApiKey()));
    std::printf("  Google sign-in:   %s (client %s)\n", qPrintable(sandbox.googleAccountsUrl()),
                qPrintable(sandbox.googleClientId()));
    std::printf("  Google Drive:     %s\n", qPrintable(sandbox.googleApisUrl()));
    std::printf("  help desk:        %s (account %s)\n", qPrintable(sandbox.helpDeskUrl()),
                qPrintable(sandbox.helpDeskEmail()));
    std::printf("  access token:     POST %s/_sandbox/tokens\n", qPrintable(sandbox.baseUrl()));
    std::printf("  tickets:          GET  %s/_sandbox/tickets\n", qPrintable(sandbox.baseUrl()));
    std::printf("  inbound shipments (Print Labels): FBA15SBXSMALL, FBA15SBXSINGLE, FBA15SBXBULK\n");
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    sandbox.stop();
    return 0;
}
