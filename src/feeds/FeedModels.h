#pragma once
// The wire records of the Feeds API (2021-06-30) as the feed client sends
// and reads them, and the summary of a listings feed's processing report.
// Every reply record has the program's own `error` (empty on success).
#include "spapi/SPAPIResponse.h"
#include "spapi/json/JsonModel.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// ---------------------------------------------------------------- requests

// POST documents
struct CreateFeedDocumentSpecification : JsonModel<CreateFeedDocumentSpecification> {
    std::optional<QString> contentType;

    static auto fields() { return std::tuple{opt("contentType", &CreateFeedDocumentSpecification::contentType)}; }
};

// POST feeds. feedOptions is never set, so it is never sent.
struct CreateFeedSpecification : JsonModel<CreateFeedSpecification> {
    std::optional<QString> feedType;
    std::optional<QStringList> marketplaceIds;
    std::optional<QString> inputFeedDocumentId;
    std::optional<QJsonObject> feedOptions;

    static auto fields() {
        return std::tuple{opt("feedType", &CreateFeedSpecification::feedType),
                          opt("marketplaceIds", &CreateFeedSpecification::marketplaceIds),
                          opt("inputFeedDocumentId", &CreateFeedSpecification::inputFeedDocumentId),
                          opt("feedOptions", &CreateFeedSpecification::feedOptions)};
    }
};

// ---------------------------------------------------------------- replies

struct CreateFeedDocumentResponse : SPAPIResponse, JsonModel<CreateFeedDocumentResponse> {
    std::optional<QString> feedDocumentId;
    std::optional<QString> url;  // the pre-signed address that receives the file

    static auto fields() {
        return std::tuple{opt("feedDocumentId", &CreateFeedDocumentResponse::feedDocumentId),
                          opt("url", &CreateFeedDocumentResponse::url),
                          opt("error", &CreateFeedDocumentResponse::error)};
    }
};

struct UploadFeedResponse : SPAPIResponse, JsonModel<UploadFeedResponse> {
    static auto fields() { return std::tuple{opt("error", &UploadFeedResponse::error)}; }
};

struct CreateFeedResponse : SPAPIResponse, JsonModel<CreateFeedResponse> {
    std::optional<QString> feedId;

    static auto fields() {
        return std::tuple{opt("feedId", &CreateFeedResponse::feedId), opt("error", &CreateFeedResponse::error)};
    }
};

// A failed call carries processingStatus "ERROR: " followed by its error text.
struct GetFeedResponse : SPAPIResponse, JsonModel<GetFeedResponse> {
    std::optional<QString> feedId;
    std::optional<QString> feedType;
    std::optional<QString> processingStatus;  // IN_QUEUE, IN_PROGRESS, DONE, CANCELLED, FATAL (any case)
    std::optional<QString> resultFeedDocumentId;
    // Not on the wire: the reply's HTTP status, 0 when no reply arrived (a
    // transport failure, or a request the token gate did not let out). It
    // tells a refusal of the request (4xx) from a failure that may pass.
    int httpStatus = 0;

    static auto fields() {
        return std::tuple{opt("error", &GetFeedResponse::error), opt("feedId", &GetFeedResponse::feedId),
                          opt("feedType", &GetFeedResponse::feedType),
                          opt("processingStatus", &GetFeedResponse::processingStatus),
                          opt("resultFeedDocumentId", &GetFeedResponse::resultFeedDocumentId)};
    }
};

// One feed of the seller's list of feeds (getFeeds).
struct FeedListEntry : JsonModel<FeedListEntry> {
    std::optional<QString> feedId;
    std::optional<QString> feedType;
    std::optional<QString> createdTime;       // ISO 8601, on the marketplace's clock
    std::optional<QString> processingStatus;  // IN_QUEUE, IN_PROGRESS, DONE, CANCELLED, FATAL
    std::optional<QString> resultFeedDocumentId;

    static auto fields() {
        return std::tuple{opt("feedId", &FeedListEntry::feedId), opt("feedType", &FeedListEntry::feedType),
                          opt("createdTime", &FeedListEntry::createdTime),
                          opt("processingStatus", &FeedListEntry::processingStatus),
                          opt("resultFeedDocumentId", &FeedListEntry::resultFeedDocumentId)};
    }
};

// One page of getFeeds.
struct GetFeedsResponse : SPAPIResponse, JsonModel<GetFeedsResponse> {
    QList<FeedListEntry> feeds;
    std::optional<QString> nextToken;

    static auto fields() {
        return std::tuple{opt("feeds", &GetFeedsResponse::feeds), opt("nextToken", &GetFeedsResponse::nextToken),
                          opt("error", &GetFeedsResponse::error)};
    }
};

struct getFeedDocumentResponse : SPAPIResponse, JsonModel<getFeedDocumentResponse> {
    std::optional<QString> feedDocumentId;
    std::optional<QString> url;                   // the pre-signed download address
    std::optional<QString> compressionAlgorithm;  // "GZIP" when the document is compressed

    static auto fields() {
        return std::tuple{opt("feedDocumentId", &getFeedDocumentResponse::feedDocumentId),
                          opt("url", &getFeedDocumentResponse::url),
                          opt("compressionAlgorithm", &getFeedDocumentResponse::compressionAlgorithm),
                          opt("error", &getFeedDocumentResponse::error)};
    }
};

// The result of a whole submission (in process only): an error text, or the
// id of the feed the marketplace created.
struct SyncResponse {
    QString error;
    QString feedId;
    // The marketplace created the feed but its record, or the feed id where
    // a restart finds it, was not stored (shown; `error` holds it too): the
    // file is kept.
    bool notRecorded = false;
    // The create-feed request went out and no reply said whether the feed
    // was made (no reply, a server error, a success that names no feed).
    bool createOutcomeUnknown = false;

    bool hasError() const { return !error.isEmpty(); }
};

// ---------------------------------------------------------------- processing report

// The summary of a JSON listings feed's processing report. Every key is
// required: a summary that lacks one does not read.
struct ReedProcessingReportSummary : JsonModel<ReedProcessingReportSummary> {
    std::int32_t errors = 0;
    std::int32_t warnings = 0;
    std::int32_t messagesProcessed = 0;
    std::int32_t messagesAccepted = 0;
    std::int32_t messagesInvalid = 0;

    static auto fields() {
        return std::tuple{req("errors", &ReedProcessingReportSummary::errors),
                          req("warnings", &ReedProcessingReportSummary::warnings),
                          req("messagesProcessed", &ReedProcessingReportSummary::messagesProcessed),
                          req("messagesAccepted", &ReedProcessingReportSummary::messagesAccepted),
                          req("messagesInvalid", &ReedProcessingReportSummary::messagesInvalid)};
    }
};

struct ReedProcessingReport : JsonModel<ReedProcessingReport> {
    ReedProcessingReportSummary summary;

    static auto fields() { return std::tuple{req("summary", &ReedProcessingReport::summary)}; }
};
