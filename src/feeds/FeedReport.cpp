// The processing report of a sent feed: downloaded once into the Feeds
// folder, inflated when it comes gzip-compressed, kept, and read for its
// counts on every request.
#include "feeds/FeedAPI.h"
#include "feeds/FeedModels.h"
#include "feeds/FeedUtils.h"

#include "app/ExceptionDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "spapi/json/ReplyModels.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <zlib.h>

#include <filesystem>
#include <limits>

namespace {

// More than any listings feed's report; a body that inflates beyond it is refused.
constexpr qsizetype kMaxReportBytes = qsizetype(256) * 1024 * 1024;

QString downloadTitle() { return QStringLiteral("Download Feed Report"); }

// Inflates one or more concatenated gzip members, whole.
std::optional<QByteArray> gunzip(const QByteArray& body, QString* error) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so a raw deflate
    // or zlib-wrapped body ends as bad data. Once this succeeds, a way out of the function has to
    // pass inflateEnd or the decoder's memory leaks.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        *error = QStringLiteral("The processing report cannot be decompressed (zlib did not start)");
        return std::nullopt;
    }
    QByteArray out;
    char chunk[64 * 1024];
    // zlib declares its input pointer non-const but inflate only reads through it, so the cast
    // changes nothing in body, which has to stay alive until the loop ends.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = uInt(body.size());
    int rc = Z_OK;
    bool ended = false;
    // Each turn offers an empty chunk. When the input is used up but the chunk came back full,
    // zlib may still hold output, so the loop goes round again; input used up with room left in
    // the chunk means the data was cut short.
    while (true) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = uInt(sizeof chunk);
        rc = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR is let through because it only says that no progress was possible; the test
        // at the end of the loop then leaves with the truncated message.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;  // bad data
        // avail_out counts the bytes still free: with 65000 of the 65536 left, 536 bytes are
        // added.
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // Tested after each chunk, so a small body that inflates enormously is stopped at most one
        // chunk past the limit instead of filling memory.
        if (out.size() > kMaxReportBytes) {
            inflateEnd(&stream);
            *error = QStringLiteral("The processing report is larger than %1 bytes").arg(kMaxReportBytes);
            return std::nullopt;
        }
        if (rc == Z_STREAM_END) {
            // The report is whole only when a member ends exactly where the input does; input left
            // over must be another member.
            if (stream.avail_in == 0) {
                ended = true;
                break;
            }
            // The reset keeps the input position and the text gathered so far, so the next
            // member's output joins straight on.
            if (inflateReset(&stream) != Z_OK) break;  // another gzip member follows
            continue;
        }
        // The input ran out before the stream's end.
        if (rc == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out != 0)) break;
    }
    // Copied out before inflateEnd, because the message belongs to the stream.
    const QString zmsg = stream.msg ? QString::fromLatin1(stream.msg) : QString();
    inflateEnd(&stream);
    if (ended) return out;
    if (rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR) {
        *error = QStringLiteral("The processing report is not valid gzip data") +
                 (zmsg.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(zmsg));
    } else {
        *error = QStringLiteral("The processing report is truncated");
    }
    return std::nullopt;
}

// Leading white space skipped, an optional sign, the leading decimal digits; 0 when none.
qint64 leadingInteger(const QString& text) {
    // For example, "  -12 rows" gives -12 and "+7" gives 7; a sign with no digit after it gives 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = text.at(i).unicode() - '0';
        // The test comes before the multiplication, so the value stops at the maximum instead of
        // overflowing. With 922337203685477580 read so far, a 7 still fits and gives exactly the
        // maximum, while an 8 is held at it; further digits leave it there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    // The held maximum can be negated without overflow, since the range reaches one further below
    // zero.
    return negative ? -value : value;
}

// The model the JSON processing report is read by.
const QString kReportOperation = QStringLiteral("getListingsFeedProcessingReport");

// A report whose first character past white space opens a JSON document; any
// other is a text or XML report of an older feed type.
bool isJsonReport(const QByteArray& report) {
    // An empty or blank report runs out of the loop and counts as not JSON, which sends it to the
    // line-by-line reading.
    for (const char c : report) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{' || c == '[';
    }
    return false;
}

// The feed object is read through the main-thread dispatch and only its id is handed on, so the
// later background work holds a string and not the object. A null feed gives an empty id.
QString feedIdOf(Feed* feed) {
    if (!feed) return QString();
    return Dispatch::syncMainValue<QString>([feed] { return feed->batchid(); });
}

// Reads a stored report and keeps its counts on the feed.
void storeCountsOfFile(const QString& feedId, const QString& path) {
    // The feed's counts are updated only after the whole file was read and gave counts; on the
    // earlier returns they stay as they were.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.readAll();
    // readAll hands back what it got even when reading fails midway, so the error is asked for
    // separately before a partial text is parsed.
    if (file.error() != QFileDevice::NoError) return;
    const std::optional<FeedReportCounts> counts = FeedUtils::readReportCounts(text);
    if (!counts) {
        Log::write(QStringLiteral("The processing report %1 does not read as its model; its counts are not taken")
                       .arg(path));
        return;
    }
    FeedUtils::updateProcessing_haserror_processed_successful(feedId, counts->haserror(), counts->processed,
                                                              counts->successful);
}

void openReport(const QString& path) { Browser::openFile(path); }

}  // namespace

// ------------------------------------------------------------------ files

QString FeedUtils::createFeedFolder() {
    // An empty result means there is no folder to work with: the application support root is
    // unknown or an exception was shown. Callers test for that before they build a path.
    try {
        const QString root = Paths::applicationSupport();
        if (root.isEmpty()) return QString();
        const QString folder = root + QStringLiteral("/Orvanta/Feeds");
        if (!QFileInfo::exists(folder)) {
            std::error_code ec;
            // With the error_code overload a failure arrives in ec instead of being thrown, and
            // missing parent folders are made as well.
            std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), ec);
            if (ec) {
                Utilities::LogError_showMsg(QString::fromLocal8Bit(ec.message().c_str()), true);
            } else if (!QFileInfo(folder).isDir()) {
                Utilities::LogErrorText_showMsg(QStringLiteral("Cannot create Feeds folder"), true);
            }
        }
        // The path is returned even when creating the folder failed and was shown; a later attempt
        // to write there then fails with its own message.
        return folder;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return QString();
    }
}

QString FeedUtils::reportFile(const QString& feedId) {
    // The id becomes a file name, so characters outside the kept set, path separators among them,
    // turn into underscores: "12/34:5" is stored as 12_34_5.txt. The same id must map to the same
    // name each time, or a stored report would not be found again.
    QString name = feedId;
    for (QChar& c : name) {
        const bool kept = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                          c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!kept) c = QLatin1Char('_');
    }
    const QString folder = createFeedFolder();
    if (folder.isEmpty()) return QString();
    return folder + QLatin1Char('/') + name + QStringLiteral(".txt");
}

// Existence alone marks a report as already fetched. The content is not examined here, which is
// why the download has to check a body before it stores it.
bool FeedUtils::isReportExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

// ------------------------------------------------------------------ reading

std::optional<FeedReportCounts> FeedUtils::readReportCounts(const QByteArray& report) {
    FeedReportCounts counts;
    const QString text = QString::fromUtf8(report);

    // A JSON processing report is read by its model, and its summary gives
    // the counts; one that does not read as its model has no counts.
    if (isJsonReport(report)) {
        // The stored text is checked as if it were a successful reply, hence the status 200. The
        // download applies the same check before storing, so a newly kept JSON report has passed
        // it once already.
        if (!ReplyModels::shared().reads(kReportOperation, 200, report, QStringLiteral("Processing report"))) {
            return std::nullopt;
        }
        try {
            const std::optional<ReedProcessingReport> json = ReedProcessingReport::fromJson(report);
            if (!json) return std::nullopt;
            // Accepted messages are taken as the successful ones, which puts JSON reports on the
            // same two counts as the older formats.
            counts.processed = json->summary.messagesProcessed;
            counts.successful = json->summary.messagesAccepted;
            return counts;
        } catch (const std::exception& e) {
            Log::write(QStringLiteral("Processing report: %1").arg(QString::fromUtf8(e.what())));
            return std::nullopt;
        }
    }

    struct Rule {
        QString label;
        bool processed;
    };
    // The first two labels belong to the plain text report and the last two to the XML one. A line
    // is matched against them in order and the first hit ends the search for that line.
    static const Rule rules[] = {{QStringLiteral("Number of records processed"), true},
                                 {QStringLiteral("Number of records successful"), false},
                                 {QStringLiteral("<MessagesProcessed>"), true},
                                 {QStringLiteral("<MessagesSuccessful>"), false}};
    try {
        bool xml = false;
        int lines = 0;
        for (const QString& raw : text.split(QLatin1Char('\n'))) {
            QString line = raw;
            // Tabs both indent the labels and separate them from their numbers, so without them a
            // label stands at the start of the line.
            line.remove(QLatin1Char('\t'));
            if (line.startsWith(QLatin1String("<?xml"))) xml = true;
            for (const Rule& rule : rules) {
                if (!line.startsWith(rule.label)) continue;
                // With the label gone the number leads:
                // "<MessagesProcessed>12</MessagesProcessed>" leaves "12</MessagesProcessed>",
                // which reads as 12 because parsing stops at the first non-digit.
                const qint64 value = leadingInteger(QString(line).remove(rule.label));
                (rule.processed ? counts.processed : counts.successful) = value;
                break;
            }
            ++lines;
            // The counts are looked for near the top only: within 4 lines of a plain report or 31
            // of an XML one, the declaration line included. The declaration must therefore appear
            // among the first four lines to extend the search.
            if ((!xml && lines >= 4) || (xml && lines >= 31)) break;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    return counts;
}

std::optional<QByteArray> FeedUtils::reportBody(const QByteArray& body, const QString& compressionAlgorithm,
                                                QString* error) {
    QString ignored;
    // A caller may pass a null error; the message then goes to a local string, so the code below
    // can write it without testing.
    QString& text = error ? *error : ignored;
    if (body.isEmpty()) {
        text = QStringLiteral("The processing report is empty");
        return std::nullopt;
    }
    // The name is compared without regard to case. A body with no algorithm, or with another one,
    // is returned unchanged.
    if (compressionAlgorithm.compare(QLatin1String("gzip"), Qt::CaseInsensitive) != 0) return body;
    return gunzip(body, &text);
}

void FeedUtils::extractReportData_fileName(Feed* feed, const QString& path) {
    storeCountsOfFile(feedIdOf(feed), path);
}

// ------------------------------------------------------------------ getting the report

void FeedUtils::getProcessingReport_resultFeedDocumentId_openFile(Feed* feed, const QString& resultFeedDocumentId,
                                                                  bool openFile) {
    getProcessingReport_feedId_resultFeedDocumentId_openFile(feedIdOf(feed), resultFeedDocumentId, openFile);
}

// A stored report is used at once and costs no request. Otherwise the document's address is asked
// for on the calling thread, the file is fetched and stored in the background, and the counts and
// the opening are handled on the main thread. The function can therefore return before the report
// is there.
void FeedUtils::getProcessingReport_feedId_resultFeedDocumentId_openFile(const QString& feedId,
                                                                         const QString& resultFeedDocumentId,
                                                                         bool openFile) {
    const QString path = reportFile(feedId);
    if (path.isEmpty()) return;
    if (isReportExists(path)) {
        storeCountsOfFile(feedId, path);
        if (openFile) openReport(path);
        return;
    }

    FeedAPI api = FeedAPI::InitUsingDefaultAccount();
    const std::optional<getFeedDocumentResponse> document = api.getFeedDocument(resultFeedDocumentId);
    const QString url = document ? document->url.value_or(QString()) : QString();
    // A non-empty address also proves that document holds a value, so it can be dereferenced
    // further down without another test.
    if (url.isEmpty()) {
        const QString error = document ? document->errorText() : QString();
        // Failing to get the address is shown only when the user wanted the file opened; a call
        // that just refreshes counts stays quiet.
        if (!error.isEmpty() && openFile) {
            const QString message =
                error.contains(QLatin1String("Invalid"))
                    ? QStringLiteral("The Feed Id %1 is not valid. No processing report to download.").arg(feedId)
                    : error;
            Dispatch::asyncMain([message] { Utilities::ShowMessage_title_isError(message, downloadTitle(), true); });
        }
        return;
    }

    const QString compression = document->compressionAlgorithm.value_or(QString());
    // Everything is captured by value, because the calling function has usually returned by the
    // time this runs.
    Dispatch::asyncBackground([url, compression, feedId, path, openFile] {
        // A plain GET: the pre-signed address carries its own authorisation.
        const HttpResponse reply = Http::get(QUrl(url));
        QString error;
        std::optional<QByteArray> body;
        if (reply.isTransportFailure()) {
            error = reply.error;
        } else if (reply.status < 200 || reply.status > 299) {
            // Only a 2xx body is a report: an error page stored here would
            // be taken as the report of the feed for good.
            error = QStringLiteral("The processing report of feed %1 could not be downloaded (HTTP status %2)")
                        .arg(feedId, QString::number(reply.status));
        } else if ((body = reportBody(reply.body, compression, &error))) {
            // A JSON report that does not read as its model is not kept: kept,
            // it would stand as the feed's report for good.
            if (isJsonReport(*body) &&
                !ReplyModels::shared().reads(kReportOperation, 200, *body, QStringLiteral("Processing report"))) {
                // The body still holds its text at this point, so it is the error that keeps it
                // from being stored; the condition below tests both.
                error = QStringLiteral("The processing report of feed %1 could not be read").arg(feedId);
            }
        }
        if (body && error.isEmpty()) {
            // QSaveFile writes to a temporary file and puts it in place on commit. A failed write
            // thus leaves no partial file at the path, where it would pass for a finished report
            // on the next call.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(*body) != body->size() || !file.commit()) {
                error = file.errorString();
                if (error.isEmpty()) error = QStringLiteral("Cannot write %1").arg(path);
            }
        }
        // Messages, counts and opening go back to the main thread. The counts are read from the
        // stored file, the same way as for a report that was already there.
        Dispatch::asyncMain([error, feedId, path, openFile] {
            if (!error.isEmpty()) {
                Utilities::LogError_showMsg(error, true);
                return;
            }
            if (!isReportExists(path)) return;
            storeCountsOfFile(feedId, path);
            if (openFile) openReport(path);
        });
    });
}
