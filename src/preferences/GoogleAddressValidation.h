#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct HttpResponse;

// The ship-from address check against the Google Address Validation API
// (POST {base}/v1:validateAddress). The API key travels in the
// X-Goog-Api-Key header, never in the address, and is never logged; the
// base address must be https (plain http for the loopback sandbox only).
class GoogleAddressValidation {
public:
    GoogleAddressValidation() = delete;

    // The address as the form holds it, each text already trimmed.
    struct Address {
        QString addressLine1;
        QString addressLine2;
        QString city;
        QString state;
        QString postalCode;
        QString countryCode;
    };

    struct Result {
        // Not empty: the address could not be checked, for this reason (no
        // key or service address, a transport failure, a status other than
        // 200, a reply that does not read as its model: resources/models/
        // googleAddressValidation.json, operation validateAddress).
        QString failure;
        // The parts whose confirmation level is not "CONFIRMED" (letter case
        // ignored), by kind, in the order each kind first appears; every
        // "administrative_area_level..." part counts as "State", and a later
        // part of a kind replaces the text of an earlier one.
        QList<QPair<QString, QString>> unconfirmed;

        bool checked() const { return failure.isEmpty(); }
    };

    // The reason given when the key or the service address is missing.
    static QString notConfigured();

    // {"address": {"addressLines": [line 1, line 2 when not empty],
    //  "locality", "administrativeArea", "postalCode", "regionCode"},
    //  "enableUspsCass": true}
    static QByteArray requestBody(const Address& address);
    // Sends the check with the key and base address of the settings. The
    // transfer runs on a worker while the GUI thread waits (input swallowed).
    static Result validate(const Address& address);
    // Reads a reply of the service.
    static Result readReply(const HttpResponse& response);
};
