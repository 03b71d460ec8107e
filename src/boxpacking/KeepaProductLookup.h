#pragma once
// The ASIN of a product code (UPC, EAN) from the Keepa price-history
// service: GET <KeepaAPIBaseURL>/product?key=..&domain=..&code=.. . The
// reply is read by its model (resources/models/keepa.json, operation
// getKeepaProduct): an empty `products` list is a code Keepa does not know,
// and the first product's `asin` is taken when it is ten letters or digits.
// A call that fails (a transport failure, a status other than 2xx) or a
// reply that does not read as its model is a failed lookup with its reason,
// never a code that was not found.
// The request address carries the access key and is never logged.
// Blocking; on the GUI thread the transfer runs on a worker while the
// window stays drawn and input is swallowed.
#include <QByteArray>
#include <QString>

#include <optional>

struct HttpResponse;

class KeepaProductLookup {
public:
    KeepaProductLookup() = delete;

    struct Result {
        // The code's ASIN; nothing when Keepa does not know the code (or its
        // ASIN is no ten letters or digits).
        std::optional<QString> asin;
        // Not empty: the lookup failed, for this reason.
        QString failure;

        bool failed() const { return !failure.isEmpty(); }
    };

    static Result asinForCode(const QString& code);
    // The reading of one reply.
    static Result readReply(const HttpResponse& reply);
};
