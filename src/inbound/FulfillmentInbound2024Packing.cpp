// Prep details, packing options, pack groups and the packing information.
#include "inbound/FulfillmentInbound2024.h"

#include "inbound/UnsettledConfirmations.h"
#include "spapi/SPAPIUtils.h"

namespace {

// Compares against the ASCII ranges on purpose; QChar::isDigit would also accept digits of other
// scripts, which are no part of a percent escape.
bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The caller's encoded SKU list as it stands, except for what would change
// the shape of the query: escapes and the list's commas are kept, every
// other character that is not unreserved is encoded ("&" cannot start a new
// parameter, a stray "%" becomes %25).
QString queryShapeKept(const QString& list) {
    QString out;
    // Encoding works on UTF-8 bytes, not on characters, so "é" comes out as the two escapes
    // %C3%A9.
    const QByteArray bytes = list.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~' || c == ',';
        // Two more bytes must follow the percent sign. In "a%2Cb" the escape is kept, and its
        // digits then pass as unreserved; in "a%2" the sign itself is encoded, giving "a%252".
        const bool escape = c == '%' && i + 2 < bytes.size() &&
                            isHexDigit(QLatin1Char(bytes.at(i + 1))) && isHexDigit(QLatin1Char(bytes.at(i + 2)));
        if (unreserved || escape) {
            out += QLatin1Char(c);
        } else {
            // In "%%1" the first percent sign is literal and %1 is the placeholder, so "&" (0x26)
            // gives "%26". The cast to uchar keeps bytes from 0x80 up from turning negative, and
            // the zero fill makes a line feed "%0A".
            out += QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------------ prep details

ListPrepDetailsResponse FulfillmentInbound2024::listPrepDetails(const QString& skuList) {
    // This pairing recurs below: the public method wraps its _internal counterpart in `retried`,
    // and the counterpart builds the operation and makes one attempt. Each attempt therefore
    // starts from a freshly built operation.
    return retried<ListPrepDetailsResponse>(QStringLiteral("listPrepDetails"),
                                            [&] { return listPrepDetails_internal(skuList); });
}

ListPrepDetailsResponse FulfillmentInbound2024::listPrepDetails_internal(const QString& skuList) {
    // Without a credential the marketplace id is sent empty instead of dereferencing a null
    // pointer.
    const QString marketplaceId = credential ? credential->marketplaceid : QString();
    // Both values go into one arg call, which fills the placeholders together. With chained calls,
    // a percent sequence in the first value could be taken for a placeholder. The SKU list does
    // not go through encodeValue because it arrives encoded, and its escapes would be encoded a
    // second time.
    SPAPIOperation op = operation(QStringLiteral("listPrepDetails"), "GET",
                                  API_PATH + QStringLiteral("items/prepDetails?marketplaceId=%1&mskus=%2")
                                                 .arg(SPAPIUtils::encodeValue(marketplaceId), queryShapeKept(skuList)));
    // Must be set before `attempted` runs; for this call only a 200 counts as success.
    op.successStatuses = {200};
    return attempted<ListPrepDetailsResponse>(op, [](const QByteArray& body) {
        // Logged before parsing, so the raw reply is on record even when it cannot be read.
        logReply(QStringLiteral("listPrepDetails"), body);
        return readAsParsed<ListPrepDetailsResponse>(body);
    });
}

GeneralResponse FulfillmentInbound2024::setPrepDetails(const SetPrepDetailsRequest& request) {
    return retried<GeneralResponse>(QStringLiteral("setPrepDetails"), [&] { return setPrepDetails_internal(request); });
}

// The body is built from the request on each attempt, so the referenced request must stay
// unchanged until the public method returns.
GeneralResponse FulfillmentInbound2024::setPrepDetails_internal(const SetPrepDetailsRequest& request) {
    SPAPIOperation op = operation(QStringLiteral("setPrepDetails"), "POST", API_PATH + QStringLiteral("items/prepDetails"));
    op.body = request.toJsonText();
    // The POST calls here read their reply with readEmptyingError into a GeneralResponse, while
    // the GET calls use readAsParsed with their own type. A new method should follow the same
    // split.
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

// ------------------------------------------------------------------ packing options

GeneralResponse FulfillmentInbound2024::generatePackingOptions(const QString& inboundPlanId) {
    // Goes out without a mark from UnsettledConfirmations, unlike confirmPackingOption below, so
    // calling it again sends again. The reply does not carry the options; they are read with the
    // list method.
    return retried<GeneralResponse>(QStringLiteral("generatePackingOptions"),
                                    [&] { return generatePackingOptions_internal(inboundPlanId); });
}

GeneralResponse FulfillmentInbound2024::generatePackingOptions_internal(const QString& inboundPlanId) {
    const SPAPIOperation op = operation(QStringLiteral("generatePackingOptions"), "POST",
                                        planPath(inboundPlanId) + QStringLiteral("/packingOptions"));
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

// Reads a single page; the caller passes an empty token for the first one and then the token from
// the previous reply. acceptedPackingOption does this when it looks for a confirmed option.
ListPackingOptionsResponse FulfillmentInbound2024::listPackingOptions_nextToken(const QString& inboundPlanId,
                                                                               const QString& nextToken) {
    return retried<ListPackingOptionsResponse>(QStringLiteral("listPackingOptions"), [&] {
        return listPackingOptions_internal_nextToken(inboundPlanId, nextToken);
    });
}

ListPackingOptionsResponse FulfillmentInbound2024::listPackingOptions_internal_nextToken(const QString& inboundPlanId,
                                                                                        const QString& nextToken) {
    // The path has no query of its own, so the page token suffix is appended directly to it.
    const SPAPIOperation op =
        operation(QStringLiteral("listPackingOptions"), "GET",
                  planPath(inboundPlanId) + QStringLiteral("/packingOptions") + pageTokenSuffix(nextToken));
    return attempted<ListPackingOptionsResponse>(op, readAsParsed<ListPackingOptionsResponse>);
}

// The key holds the operation name and the plan but not the option. An unsettled confirmation of
// option A therefore also holds back option B of the same plan until the state has been read.
GeneralResponse FulfillmentInbound2024::confirmPackingOption_packingOptionId(const QString& inboundPlanId,
                                                                            const QString& packingOptionId) {
    return confirmOnce(
        UnsettledConfirmations::key(QStringLiteral("confirmPackingOption"), inboundPlanId), packingOptionId,
        [&](QString* error) { return acceptedPackingOption(inboundPlanId, error); },
        [&] {
            // The retries lie inside the send callback, so confirmOnce writes one mark around all
            // attempts and judges only the last outcome.
            return retried<GeneralResponse>(QStringLiteral("confirmPackingOption"), [&] {
                return confirmPackingOption_internal_packingOptionId(inboundPlanId, packingOptionId);
            });
        });
}

// Posts at once, with no look at marks or state. Call it only through the public method, or a
// confirmation whose answer was lost could be sent a second time.
GeneralResponse FulfillmentInbound2024::confirmPackingOption_internal_packingOptionId(const QString& inboundPlanId,
                                                                                     const QString& packingOptionId) {
    // The option is named in the path alone and the request has no body. The id is encoded so that
    // a slash or question mark in it cannot change the path.
    const SPAPIOperation op = operation(QStringLiteral("confirmPackingOption"), "POST",
                                        planPath(inboundPlanId) + QStringLiteral("/packingOptions/") +
                                            SPAPIUtils::encodeValue(packingOptionId) + QStringLiteral("/confirmation"));
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

// ------------------------------------------------------------------ pack groups

ListPackingGroupItemsResponse FulfillmentInbound2024::listPackingGroupItems_packingGroupId_nextToken(
    const QString& inboundPlanId, const QString& packingGroupId, const QString& nextToken) {
    // Also one page per call: a caller who needs the whole group has to repeat it with each
    // reply's token.
    return retried<ListPackingGroupItemsResponse>(QStringLiteral("listPackingGroupItems"), [&] {
        return listPackingGroupItems_internal_packingGroupId_nextToken(inboundPlanId, packingGroupId, nextToken);
    });
}

ListPackingGroupItemsResponse FulfillmentInbound2024::listPackingGroupItems_internal_packingGroupId_nextToken(
    const QString& inboundPlanId, const QString& packingGroupId, const QString& nextToken) {
    const SPAPIOperation op = operation(QStringLiteral("listPackingGroupItems"), "GET",
                                        planPath(inboundPlanId) + QStringLiteral("/packingGroups/") +
                                            SPAPIUtils::encodeValue(packingGroupId) + QStringLiteral("/items") +
                                            pageTokenSuffix(nextToken));
    return attempted<ListPackingGroupItemsResponse>(op, readAsParsed<ListPackingGroupItemsResponse>);
}

// Takes no page token, so whatever this one reply holds is all the caller gets from it.
ListPackingGroupBoxesResponse FulfillmentInbound2024::listPackingGroupBoxes_packingGroupId(
    const QString& inboundPlanId, const QString& packingGroupId) {
    return retried<ListPackingGroupBoxesResponse>(QStringLiteral("listPackingGroupBoxes"), [&] {
        return listPackingGroupBoxes_internal_packingGroupId(inboundPlanId, packingGroupId);
    });
}

ListPackingGroupBoxesResponse FulfillmentInbound2024::listPackingGroupBoxes_internal_packingGroupId(
    const QString& inboundPlanId, const QString& packingGroupId) {
    const SPAPIOperation op = operation(QStringLiteral("listPackingGroupBoxes"), "GET",
                                        planPath(inboundPlanId) + QStringLiteral("/packingGroups/") +
                                            SPAPIUtils::encodeValue(packingGroupId) + QStringLiteral("/boxes"));
    // A lambda replaces the plain reader only to log the raw body first, as for the prep details.
    return attempted<ListPackingGroupBoxesResponse>(op, [](const QByteArray& body) {
        logReply(QStringLiteral("listPackingGroupBoxes"), body);
        return readAsParsed<ListPackingGroupBoxesResponse>(body);
    });
}

// ------------------------------------------------------------------ packing information

GeneralResponse FulfillmentInbound2024::setPackingInformation_content(const QString& inboundPlanId,
                                                                     const SetPackingInformationRequest& request) {
    // No mark is written here either, so nothing holds back a repeated call. The request is
    // captured by reference, which is sound because `retried` returns the finished response before
    // the caller's object can go away.
    return retried<GeneralResponse>(QStringLiteral("setPackingInformation"), [&] {
        return setPackingInformation_internal_content(inboundPlanId, request);
    });
}

GeneralResponse FulfillmentInbound2024::setPackingInformation_internal_content(
    const QString& inboundPlanId, const SetPackingInformationRequest& request) {
    SPAPIOperation op = operation(QStringLiteral("setPackingInformation"), "POST",
                                  planPath(inboundPlanId) + QStringLiteral("/packingInformation"));
    // The request is serialized as given, without any check here, so the caller must have filled
    // it completely.
    op.body = request.toJsonText();
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}
