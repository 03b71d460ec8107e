#pragma once
// The ASIN of a product code (UPC, EAN) from the Keepa price-history
// service: GET <KeepaAPIBaseURL>/product?key=..&domain=..&code=.. . The
// reply is read as JSON and the first product's `asin` is taken when it is
// ten letters or digits; anything else gives nothing, without a message.
// The request address carries the access key and is never logged.
// Blocking; on the GUI thread the transfer runs on a worker while the
// window stays drawn and input is swallowed.
#include <QByteArray>
#include <QString>

#include <optional>

class KeepaProductLookup {
public:
    KeepaProductLookup() = delete;

    static std::optional<QString> asinForCode(const QString& code);
    // The reading of a reply body alone.
    static std::optional<QString> asinFromReply(const QByteArray& body);
};
