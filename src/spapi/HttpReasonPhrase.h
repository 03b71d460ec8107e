#pragma once
#include <QString>

// The standard reason phrase of an HTTP status code ("Internal Server Error"
// for 500). A code without a registered phrase gets the name of its class
// ("Client Error" for an unknown 4xx); a code outside 100-599 "Unknown Status".
class HttpReasonPhrase {
public:
    static QString forStatus(int status);
};
