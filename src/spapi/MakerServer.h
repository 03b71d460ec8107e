#pragma once
#include "platform/Http.h"

#include <QString>
#include <QUrl>

// One request to the maker's own server.
struct MakerServerRequest {
    QByteArray method = "GET";
    QString path;              // begins with "/"; appended to the base address as it stands
    HttpHeaders extraHeaders;  // sent after the conventions' headers
    QByteArray body;           // JSON text in UTF-8 (POST); empty for none
    // ov_os and ov_version: the token service and the usage upload send them.
    bool clientInfo = true;
    int timeoutSeconds = 300;  // the whole request (MakerServer::kTimeoutSeconds)
};

// The conventions every request to the maker's server follows: the address is
// the base address (setting MakerServerBaseURL, no trailing "/") followed by
// the path; headers api_key (setting MakerServerAPIKey), Accept and
// Content-Type "application/json", ov_os and ov_version; a JSON body goes with
// its Content-Length; 300 s; the calling thread waits (the GUI thread keeps
// drawing meanwhile). The server is used over https only (plain http for
// loopback alone); while its address is empty or not allowed nothing is sent.
class MakerServer {
public:
    static constexpr int kTimeoutSeconds = 300;
    // The platform name the maker's server expects in ov_os. The server keys
    // its answers on the values its clients have always sent, so it stays "Mac".
    static constexpr const char* kPlatformName = "Mac";

    // "The maker's server address is not configured"
    static QString notConfiguredText();

    static QString baseURL();
    static QString apiKey();
    // The base address is set and may be used (https, or http on loopback).
    static bool isConfigured();

    // The request as it would be sent.
    static HttpRequest buildRequest(const MakerServerRequest& request);
    // Sends the request and waits. Answers a transport failure (status 600)
    // with notConfiguredText() at once, sending nothing, when the address is
    // not configured.
    static HttpResponse send(const MakerServerRequest& request);
};
