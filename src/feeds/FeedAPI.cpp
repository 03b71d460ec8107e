/*
 * Turns a file on disk into a marketplace feed: a document is requested, the file's bytes are PUT
 * to the address in that reply, a feed is created from the document's id, polled and recorded, and
 * only then is the file removed. Remote calls come in pairs, an outer method handing its
 * `_internal` twin to runWithRetry and the twin making one attempt. The JSON calls attempt through
 * runAttempt, while the upload builds its own HttpRequest and notes its own outcome. What the last
 * call left on the client, such as lastOutcome() and lastReplyDate(), links the steps, so it must
 * be read before another call is made.
 */
#include "feeds/FeedAPI.h"

#include "app/ExceptionDelegate.h"
#include "app/Utilities.h"
#include "feeds/FeedUtils.h"
#include "platform/CrashReporter.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QFile>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

namespace {

// Stands in the error of a rate-limited upload, where the retry decision looks for it; it is a
// signal between methods and not a text for the seller.
const QString kRetry = QStringLiteral("RETRY");

// Compares the whole text, ignoring case only: "done" matches "DONE", but "DONE " with a trailing
// space does not.
bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// DONE is deliberately not among these. The submission uses this test after the poll to tell a
// refused feed, whose file is kept, from one whose file may go.
bool isFinal(const QString& status) { return sameText(status, "CANCELLED") || sameText(status, "FATAL"); }

// Whether a status ends the poll of a submission.
bool endsPoll(const QString& status, bool waitForListed) {
    // These three end either kind of poll, since no later status is expected to follow them.
    if (isFinal(status) || sameText(status, "DONE")) return true;
    // Being queued or in progress is enough when the caller only needs the feed accepted. With
    // waitForListed true, IN_PROGRESS gives false here and the poll goes on. An unknown or "ERROR:
    // ..." status ends neither kind.
    return !waitForListed && (sameText(status, "IN_PROGRESS") || sameText(status, "IN_QUEUE"));
}

// A reply's Date header ("ddd, dd MMM yyyy HH:mm:ss GMT"); invalid when it
// has another form. Date and time are read apart, so that no local clock
// change makes the moment one that does not exist.
QDateTime replyDate(const QByteArray& text) {
    // A well-formed header splits at its spaces into six parts: weekday with comma, day, month,
    // year, time, zone. A doubled space would add an empty part and fail the count below.
    const QStringList parts = QString::fromLatin1(text).trimmed().split(QLatin1Char(' '));
    if (parts.size() != 6 || parts.at(5) != QLatin1String("GMT")) return {};
    // The first four parts are joined again to form the date. The C locale keeps the English day
    // and month names readable whatever language the machine is set to.
    const QDate date = QLocale::c().toDate(parts.mid(0, 4).join(QLatin1Char(' ')), QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(parts.at(4), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return {};
    // Built directly in UTC, matching the GMT that was checked above; a local zone would shift the
    // clock offset worked out from this moment.
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace

QString FeedAPI::cannotUploadText() { return QStringLiteral("Cannot upload file to Amazon"); }

QString FeedAPI::throttledCreateFeedText() {
    return QStringLiteral("You reach the maximum file sent to Amazon in a period. Please wait at least 3 minutes to "
                          "continue.");
}

QString FeedAPI::connectionCheckText() {
    return QStringLiteral("Cannot send data to your Amazon. Please check:\n- Confirm if you connected Orvanta to a "
                          "correct Amazon account.\n-Does your Amazon account has any listing limitations on Amazon?");
}

QString FeedAPI::notAcceptedText(const QString& status) {
    return QStringLiteral("The marketplace did not accept the feed (%1)").arg(status);
}

FeedAPI FeedAPI::InitUsingDefaultAccount() { return withActiveAccount<FeedAPI>(); }

// ------------------------------------------------------------------ create document

std::optional<CreateFeedDocumentResponse> FeedAPI::createFeedDocument(const QString& contentType) {
    // The lambda captures by reference, which is enough because runWithRetry finishes with it
    // before this method returns. Each attempt runs the whole twin again and so builds a new
    // request.
    return runWithRetry<CreateFeedDocumentResponse>(QStringLiteral("createFeedDocument"),
                                                    [&] { return createFeedDocument_internal(contentType); });
}

std::optional<CreateFeedDocumentResponse> FeedAPI::createFeedDocument_internal(const QString& contentType) {
    CreateFeedDocumentSpecification spec;
    spec.contentType = contentType;
    SPAPIOperation op;
    op.logName = QStringLiteral("createFeedDocument");
    op.usageName = QStringLiteral("createFeedDocument");
    op.rateOperation = QStringLiteral("createFeedDocument");
    op.method = "POST";
    op.path = API_ENDPOINT + QStringLiteral("documents");
    op.body = spec.toJsonText();
    // 201 has to be listed beside 200, as creating a document may be answered with either;
    // createFeed also takes 202.
    op.successStatuses = {200, 201};
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return runAttempt<CreateFeedDocumentResponse>(op);
}

// ------------------------------------------------------------------ upload

UploadFeedResponse FeedAPI::uploadFeed_sourcefile_CONTENT_TYPE(const CreateFeedDocumentResponse& document,
                                                               const QString& path, const QString& contentType) {
    UploadFeedResponse failed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed.error = QStringLiteral("Cannot read file ") + path;
        return failed;
    }
    // The whole file is held in memory, so every retry sends the same bytes even if the file
    // changes on disk meanwhile.
    const QByteArray data = file.readAll();
    // readAll() returns whatever it managed to read and reports trouble only through error().
    // Without this check a file cut short by a read error would be uploaded as if complete.
    if (file.error() != QFileDevice::NoError) {
        failed.error = QStringLiteral("Cannot read file ") + path;
        return failed;
    }
    file.close();

    // The address comes from a reply: it never takes the file anywhere but
    // https (or the loopback host), and a refusal is not worth a retry.
    const QUrl url(document.url.value_or(QString()));
    // A document without a url becomes an empty QUrl, which is not valid, so that case is refused
    // here too and no request is made.
    if (!url.isValid() || url.host().isEmpty() || !Http::isAllowedAddress(url)) {
        failed.error = QStringLiteral("The upload address is refused: only https addresses are allowed (%1)")
                           .arg(Http::loggableUrl(url));
        Log::write(failed.errorText());
        return failed;
    }

    // The twin returns a plain response, so the lambda spells out the optional type that
    // runWithRetry works with. An attempt here therefore always yields a value.
    const std::optional<UploadFeedResponse> result = runWithRetry<UploadFeedResponse>(
        QStringLiteral("uploadFeed"),
        [&]() -> std::optional<UploadFeedResponse> { return uploadFeed_internal_data_CONTENT_TYPE(document, data, contentType); });
    return result.value_or(UploadFeedResponse{});
}

UploadFeedResponse FeedAPI::uploadFeed_internal_data_CONTENT_TYPE(const CreateFeedDocumentResponse& document,
                                                                  const QByteArray& data, const QString& contentType) {
    UploadFeedResponse result;
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl(document.url.value_or(QString()));
    // Five minutes for one attempt, not for the whole upload: each retry starts with the full time
    // again.
    request.timeoutSeconds = 300;
    request.body = data;
    request.headers.append(HttpHeaders::value_type("Accept", "application/json"));
    request.headers.append(HttpHeaders::value_type("Content-Type", contentType.toUtf8()));
    // The request is captured by value, so the work run by Dispatch has its own copy. The calling
    // thread waits here for the reply.
    const HttpResponse reply = Dispatch::runWaiting<HttpResponse>([request] { return Http::request(request); });
    // Tested before the status codes, because a request that got no reply has no meaningful status
    // to compare.
    if (reply.isTransportFailure()) {
        result.error = reply.error;
        Log::write(reply.error);
    } else if (reply.status == 200) {
        result.error = QStringLiteral("");
    } else if (reply.status == 429) {
        // Replaces the server's own words, so that a rate limit is recognised as repeatable
        // whatever the reply body says.
        result.error = kRetry;
    } else {
        result.error = serverWords(SPAPIUtils::errorTextOfReply(reply.status, reply.body));
    }
    // This PUT does not pass through runAttempt, so its outcome is noted by hand. Otherwise
    // lastOutcome() would still describe the call before it. Only 200 is passed on as success.
    noteOutcome(outcomeOfStatus(reply.status, reply.status == 200));
    return result;
}

// ------------------------------------------------------------------ create feed

std::optional<CreateFeedResponse> FeedAPI::createFeed_inputFeedDocumentId_mytype(const QString& feedType,
                                                                                const QString& documentId,
                                                                                const QString& mytype) {
    // Not repeatable (the request table): never sent again after a request
    // the marketplace may have acted on. A rate limit or a refused token made
    // nothing and is repeated as any call's.
    std::optional<CreateFeedResponse> result = runWithRetry<CreateFeedResponse>(
        QStringLiteral("createFeed"), [&] { return createFeed_internal_inputFeedDocumentId_mytype(feedType, documentId, mytype); });
    // Read after the retries are over, so it holds only when the last attempt was still rate
    // limited. The internal retry marker is thereby replaced by a text the seller can act on.
    if (result && lastOutcome() == SPAPIOutcome::Throttled) result->error = throttledCreateFeedText();
    return result;
}

std::optional<CreateFeedResponse> FeedAPI::createFeed_internal_inputFeedDocumentId_mytype(const QString& feedType,
                                                                                         const QString& documentId,
                                                                                         const QString& mytype) {
    CreateFeedSpecification spec;
    spec.feedType = feedType;
    // The list has exactly one entry, the account's marketplace, or an empty string when the
    // client has no credential.
    spec.marketplaceIds = QStringList{credential ? credential->marketplaceid : QString()};
    spec.inputFeedDocumentId = documentId;
    SPAPIOperation op;
    op.logName = QStringLiteral("createFeed");
    // Only the usage name varies: a mytype of "FBA" is counted as "createFeed_FBA", while the rate
    // operation below stays "createFeed", so all types are paced under one name.
    op.usageName = mytype.isEmpty() ? QStringLiteral("createFeed") : QStringLiteral("createFeed_") + mytype;
    op.rateOperation = QStringLiteral("createFeed");
    op.method = "POST";
    op.path = API_ENDPOINT + QStringLiteral("feeds");
    op.body = spec.toJsonText();
    op.successStatuses = {200, 201, 202};
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    // Only an error that consists entirely of that phrase is replaced; a longer message containing
    // it passes through unchanged.
    op.substituteError = [](int, const QString& text) {
        return sameText(text, "Invalid request parameters") ? connectionCheckText() : text;
    };
    return runAttempt<CreateFeedResponse>(op);
}

// ------------------------------------------------------------------ get feed

std::optional<GetFeedResponse> FeedAPI::getFeed(const QString& feedId) {
    return runWithRetry<GetFeedResponse>(QStringLiteral("getFeed"), [&] { return getFeed_internal(feedId); });
}

std::optional<GetFeedResponse> FeedAPI::getFeed_internal(const QString& feedId) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getFeed");
    op.usageName = QStringLiteral("getFeed");
    op.rateOperation = QStringLiteral("getFeed");
    // The id is encoded so that a reserved character in it cannot change the shape of the path.
    op.path = API_ENDPOINT + QStringLiteral("feeds/") + SPAPIUtils::encodeValue(feedId);
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    // Filled by the onReply callback during runAttempt and copied into the reply afterwards. It
    // stays 0 when the callback is not run. The callback holds a reference to this local, so op
    // must not outlive the method.
    int httpStatus = 0;
    op.onReply = [&httpStatus](int status, const QByteArray&) { httpStatus = status; };
    std::optional<GetFeedResponse> reply = runAttempt<GetFeedResponse>(op);
    if (reply) reply->httpStatus = httpStatus;
    // A failed call says so in its status, where the status windows look.
    // (A rate limit is left as it is: the retry decision reads its "RETRY".)
    if (reply && reply->hasError() && lastOutcome() != SPAPIOutcome::Throttled &&
        lastOutcome() != SPAPIOutcome::TokenRefused) {
        // The text is taken before the fields are overwritten.
        const QString text = reply->errorText();
        reply->feedId = QStringLiteral("");
        reply->feedType = QStringLiteral("");
        // The prefix is added once: "timeout" becomes "ERROR: timeout", while "ERROR: timeout"
        // stays as it is. In pollFeed such a status counts as the last one seen but does not end
        // the poll, so a passing failure is followed by another call.
        reply->processingStatus = text.startsWith(QLatin1String("ERROR:")) ? text : QStringLiteral("ERROR: ") + text;
    }
    return reply;
}

// ------------------------------------------------------------------ get feeds

std::optional<QList<FeedListEntry>> FeedAPI::getFeeds_feedType_createdSince(const QString& feedType,
                                                                             const QDateTime& since, QString* error) {
    QList<FeedListEntry> feeds;
    // The moment is converted to UTC first because the pattern writes a literal Z after it; a
    // local time formatted this way would name a different moment. T and Z are quoted so that they
    // are not read as format letters.
    QString query = QStringLiteral("feedTypes=") + SPAPIUtils::encodeValue(feedType) +
                    QStringLiteral("&marketplaceIds=") +
                    SPAPIUtils::encodeValue(credential ? credential->marketplaceid : QString()) +
                    QStringLiteral("&pageSize=100&createdSince=") +
                    SPAPIUtils::encodeValue(since.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    // A page token that comes back again ends the walk: a marketplace that
    // repeats itself never holds the caller forever.
    QStringList tokens;
    for (;;) {
        // The retry surrounds one page, so a failure late in the walk repeats that page and not
        // the ones already read.
        const std::optional<GetFeedsResponse> page =
            runWithRetry<GetFeedsResponse>(QStringLiteral("getFeeds"), [&] { return getFeeds_internal(query); });
        // Pages gathered so far are dropped: the caller gets the full list or nothing, and can
        // never mistake a partial list for proof that a feed is absent.
        if (!page || page->hasError()) {
            if (error) *error = page ? page->errorText() : cannotUploadText();
            return std::nullopt;
        }
        feeds += page->feeds;
        const QString next = page->nextToken.value_or(QString());
        // The page's feeds are added before this test, so the last page counts. With tokens A, B,
        // A the walk stops at the third page, keeping the feeds of all three.
        if (next.isEmpty() || tokens.contains(next)) break;
        tokens << next;
        // Replaces the whole query: a further page is asked for by its token alone, without the
        // type, marketplace or date filters.
        query = QStringLiteral("nextToken=") + SPAPIUtils::encodeValue(next);
    }
    return feeds;
}

std::optional<GetFeedsResponse> FeedAPI::getFeeds_internal(const QString& query) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getFeeds");
    op.usageName = QStringLiteral("getFeeds");
    op.rateOperation = QStringLiteral("getFeeds");
    op.path = API_ENDPOINT + QStringLiteral("feeds?") + query;
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return runAttempt<GetFeedsResponse>(op);
}

std::optional<qint64> FeedAPI::marketplaceClockOffsetMs() const {
    const QDateTime stamped = replyDate(lastReplyDate());
    if (!stamped.isValid() || !lastReplyReceivedAt().isValid()) return std::nullopt;
    // Positive when the marketplace is ahead: a reply received at 10:00:00 and stamped 10:00:02
    // gives 2000. The header carries whole seconds, so the result is no finer than that.
    return lastReplyReceivedAt().msecsTo(stamped);
}

// ------------------------------------------------------------------ get feed document

std::optional<getFeedDocumentResponse> FeedAPI::getFeedDocument(const QString& documentId) {
    return runWithRetry<getFeedDocumentResponse>(QStringLiteral("getFeedDocument"),
                                                 [&] { return getFeedDocument_internal(documentId); });
}

std::optional<getFeedDocumentResponse> FeedAPI::getFeedDocument_internal(const QString& documentId) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getFeedDocument");
    op.usageName = QStringLiteral("getFeedDocument");
    op.rateOperation = QStringLiteral("getFeedDocument");
    op.path = API_ENDPOINT + QStringLiteral("documents/") + SPAPIUtils::encodeValue(documentId);
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return runAttempt<getFeedDocumentResponse>(op);
}

// ------------------------------------------------------------------ the whole submission

bool FeedAPI::pause(Clock::Duration duration) {
    // False means the sleep was cut short, and pollFeed stops on it; a replacement sleeper has to
    // keep that meaning.
    return sleeper ? sleeper(duration) : Clock::instance().sleepFor(duration);
}

QString FeedAPI::pollFeed(const QString& feedId, bool waitForListed) {
    QString status;
    for (int polls = 1;; ++polls) {
        const std::optional<GetFeedResponse> reply = getFeed(feedId);
        // A missing reply or an empty status leaves the earlier status in place, so one bad answer
        // does not erase what is known. The call still counts towards kMaxPolls.
        if (reply && !reply->processingStatus.value_or(QString()).isEmpty()) {
            status = *reply->processingStatus;
            if (endsPoll(status, waitForListed)) break;
        }
        // The pause follows the last call too; a pause cut short by the
        // program's exit ends the poll.
        if (!pause(kPollInterval) || polls >= kMaxPolls) break;
    }
    return status;
}

SyncResponse FeedAPI::Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
    const QString& path, const QString& TEMPLETE_TYPE, const QString& CONTENT_TYPE, bool waitForListed,
    const QString& feedType, std::int32_t skucount, const QString& mytype, std::int32_t items) {
    SyncResponse result;
    if (!QFile::exists(path)) {
        result.error = QStringLiteral("File not found: ") + path;
        return result;
    }

    // Document, upload and feed: a failure ends the run and keeps the file.
    const auto allowed = [&](DocumentStep step) {
        QString why;
        if (!beforeDocumentStep || beforeDocumentStep(step, &why)) return true;
        result.error = why.isEmpty() ? cannotUploadText() : why;
        return false;
    };
    if (!allowed(DocumentStep::Create)) return result;
    const std::optional<CreateFeedDocumentResponse> document = createFeedDocument(CONTENT_TYPE);
    if (!document) {
        result.error = cannotUploadText();
        return result;
    }
    if (document->hasError()) {
        result.error = document->errorText();
        return result;
    }
    const QString documentId = document->feedDocumentId.value_or(QString());
    if (documentId.isEmpty()) {
        result.error = cannotUploadText();
        return result;
    }

    if (!allowed(DocumentStep::Upload)) return result;
    const UploadFeedResponse upload = uploadFeed_sourcefile_CONTENT_TYPE(*document, path, CONTENT_TYPE);
    if (upload.hasError()) {
        result.error = upload.errorText();
        return result;
    }

    if (beforeCreateFeed) {
        QString why;
        if (!beforeCreateFeed(&why)) {
            result.error = why.isEmpty() ? cannotUploadText() : why;
            return result;
        }
    }
    const std::optional<CreateFeedResponse> created =
        createFeed_inputFeedDocumentId_mytype(TEMPLETE_TYPE, documentId, mytype);
    const QString feedId = created && !created->hasError() ? created->feedId.value_or(QString()) : QString();
    if (feedId.isEmpty()) {
        // No reply, a server error, or a success that names no feed: the
        // marketplace may have made it. A rate limit or a refusal made nothing.
        // A success that names no feed may have made one as well.
        result.createOutcomeUnknown = lastCallMayHaveActed() || lastOutcome() == SPAPIOutcome::Succeeded;
        result.error = created && created->hasError() ? created->errorText() : cannotUploadText();
        return result;
    }
    if (feedNamed) {
        QString why;
        if (!feedNamed(feedId, &why)) {
            // Sent, and nothing here says so: the run stops before anything
            // else is stored, so that the feed is found by the next search.
            result.feedId = feedId;
            result.notRecorded = true;
            result.error = why.isEmpty() ? QStringLiteral("The feed %1 was sent but could not be recorded").arg(feedId) : why;
            Log::write(QStringLiteral("%1; the file %2 is kept").arg(result.error, path));
            Utilities::ShowMessage_title_isError(result.error, QStringLiteral("Sending Data"), true);
            return result;
        }
    }

    const QString status = pollFeed(feedId, waitForListed);
    result.feedId = feedId;
    if (!saveFeed_feedtype_status_skucount_items(feedId, feedType, status, skucount, items)) {
        // Without its record the sent list must stay where it is (the file
        // too), or nothing would be left of it here.
        result.notRecorded = true;
        result.error = QStringLiteral("The feed %1 was sent but could not be recorded").arg(feedId);
        Log::write(QStringLiteral("%1; the file %2 is kept").arg(result.error, path));
        return result;
    }

    // A feed the marketplace refused is recorded, but the file stays for a
    // resend and the caller hears of it.
    if (isFinal(status)) {
        result.error = notAcceptedText(status);
        Log::write(QStringLiteral("Feed %1 ended %2; the file %3 is kept").arg(feedId, status, path));
        return result;
    }

    try {
        if (QFile::exists(path) && !QFile::remove(path)) {
            Log::write(QStringLiteral("The sent feed file %1 could not be removed").arg(path));
        }
    } catch (const std::exception& e) {
        const ExceptionInfo info = ExceptionDelegate::describe(e);
        CrashReporter::notifyException(info.name, info.reason);
    } catch (...) {
        const ExceptionInfo info = ExceptionDelegate::describeCurrent();
        CrashReporter::notifyException(info.name, info.reason);
    }
    return result;
}

bool FeedAPI::saveFeed_feedtype_status_skucount_items(const QString& feedId, const QString& feedtype,
                                                      const QString& status, std::int32_t skucount,
                                                      std::int32_t items) {
    ExceptionInfo info;
    try {
        return FeedUtils::Add_feedtype_status_skucount_items(feedId, feedtype, status, skucount, items);
    } catch (const std::exception& e) {
        info = ExceptionDelegate::describe(e);
    } catch (...) {
        info = ExceptionDelegate::describeCurrent();
    }
    Log::write(QStringLiteral("%1 %2").arg(info.name, info.reason));
    CrashReporter::notifyException(info.name, info.reason);
    // Not recorded: said, as a failed save of the record is.
    Utilities::ShowMessage_title_isError(QStringLiteral("Exception: %1\nReason: %2").arg(info.name, info.reason),
                                         QStringLiteral("Error"), true);
    return false;
}

void FeedAPI::waitForFeedDONE(const QString& feedId) { pollFeed(feedId, true); }
