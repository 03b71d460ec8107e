#pragma once
// The marketplace's version-0 FBA inbound client, for one purpose: the lines
// of an inbound shipment (each seller SKU with its FNSKU and the quantity
// shipped), page by page, for the Print Labels window.
//
//   FulfillmentInboundAPI api = FulfillmentInboundAPI::InitUsingDefaultAccount();
//   GetShipmentItemsResponse page = api.getShipmentItemsByShipmentId("FBA15SBXSMALL");
//   while (!page.hasError() && page.payload && !page.payload->nextToken().isEmpty())
//       page = api.getShipmentItemsByNextToken(page.payload->nextToken());
#include "printing/GetShipmentItemsResult.h"
#include "spapi/SPAPIClient.h"

#include <QString>

#include <optional>

// The result of both operations: the page, or the error text ("RETRY" and
// "STOP" included) once the retry policy has stopped repeating.
struct GetShipmentItemsResponse : SPAPIResponse {
    std::optional<GetShipmentItemsResult> payload;
};

class FulfillmentInboundAPI : public SPAPIClient {
public:
    // A client for the active account of the selected marketplace; one per
    // task, for all its pages (a renewed access token stays with it).
    static FulfillmentInboundAPI InitUsingDefaultAccount();

    // GET fba/inbound/v0/shipments/{shipmentId}/items?MarketplaceId=..: the
    // first page. The id is one path segment, encoded as every identifier is
    // (SPAPIUtils::encodeValue), so no character of it changes the path; an
    // id that is "." or ".." (a path step of its own after any encoding) is
    // refused without a request. Usage rows "getShipmentItemsByShipmentId".
    GetShipmentItemsResponse getShipmentItemsByShipmentId(const QString& shipmentId);
    // GET fba/inbound/v0/shipmentItems?MarketplaceId=..&NextToken=..&QueryType=NEXT_TOKEN:
    // the page of a previous page's NextToken (decoded first when it holds
    // percent escapes, then encoded once). Usage rows "getShipmentItems".
    GetShipmentItemsResponse getShipmentItemsByNextToken(const QString& nextToken);

    // One attempt of each: the token gate (its failure text is the error,
    // with no request and no usage row); the request; 200 read as a page
    // (a body that is no JSON object gives the final error
    // unreadableReplyText()); 429 "RETRY"; 400, 401, 403 and 404 "STOP";
    // another status the reply's error text; a transport failure the
    // system's text. One usage row per request with its status, none after a
    // transport failure.
    GetShipmentItemsResponse getShipmentItemsByShipmentId_internal(const QString& shipmentId);
    GetShipmentItemsResponse getShipmentItemsByNextToken_internal(const QString& nextToken);

    // The request paths, relative to the regional base address.
    static QString shipmentItemsPath(const QString& shipmentId, const QString& marketplaceId);
    static QString nextTokenPath(const QString& nextToken, const QString& marketplaceId);
    // 'ERROR: "<id>" is not a shipment id' (final).
    static QString notAShipmentIdText(const QString& shipmentId);

private:
    GetShipmentItemsResponse withRetry(const QString& retryName,
                                       const std::function<GetShipmentItemsResponse()>& attempt);
    GetShipmentItemsResponse attempt(const QString& usageName, const QString& path);
};
