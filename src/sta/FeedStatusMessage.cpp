/*
 * Turns a snapshot of a feed into the texts and flags a window needs, keeping no state between
 * calls. The status picks one of four branches: failed, done with enough SKUs ready, done with too
 * few, or waiting. The caller carries the memory: it passes in whether the processed message was
 * already shown and learns from the returned view when to record that. The final-status test
 * combines the same two predicates.
 */
#include "sta/FeedStatusMessage.h"

#include <QLocale>

namespace {

QString shownTime(const QDateTime& when) { return QLocale().toString(when.toLocalTime(), QLocale::LongFormat); }

bool statusIs(const std::optional<QString>& status, const char* name) {
    return status && status->compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool FeedStatusMessage::isFailed(const std::optional<QString>& status) {
    // The null test must come first: the last operand dereferences the status and relies on the
    // short circuit.
    return !status || statusIs(status, "CANCELLED") || statusIs(status, "FATAL") ||
           status->startsWith(QLatin1String("ERROR:"));
}

bool FeedStatusMessage::isDone(const std::optional<QString>& status) { return statusIs(status, "DONE"); }

bool FeedSnapshot::isFinalStatus() const { return FeedStatusMessage::isFailed(status) || FeedStatusMessage::isDone(status); }

FeedStatusView FeedStatusMessage::build(const FeedSnapshot& feed, bool hasBeenDone, const QDateTime& now,
                                        const QDateTime& unreachableAt) {
    FeedStatusView view;
    if (!feed.found) return view;
    view.summary = QStringLiteral("SKU #: %1, Ready #: %2, Failed #: %3")
                       .arg(feed.skucount)
                       .arg(feed.readycount)
                       .arg(feed.failedcount);
    // The fallback word matches the failed branch, which a missing status takes.
    const QString statusText = (feed.status ? *feed.status : QStringLiteral("CANCELLED")).toHtmlEscaped();
    QString html;
    if (isFailed(feed.status)) {
        view.finish = true;
        html = QStringLiteral("<font color=\"red\"><b>Feed Status: %1</b></font>").arg(statusText);
    } else if (isDone(feed.status) && feed.readycount >= feed.skucount) {
        // With 0 SKUs and 0 ready this branch still finishes, but offers no continue button; 3
        // ready of 5 falls through to the next branch.
        view.showContinue = feed.readycount > 0;
        view.showPicture = true;
        view.finish = true;
        html = QStringLiteral("<font color=\"green\"><b>FBA Listings Complete!</b></font>") +
               QStringLiteral("<br><br>Click <b>'Continue Scan, Box & Ship'</b> to proceed.");
    } else if (isDone(feed.status)) {
        view.showContinue = feed.readycount > 0;
        view.showSpinner = true;
        if (hasBeenDone) {
            html = QStringLiteral("<b>Amazon is processing these listings for FBA</b>") +
                   QStringLiteral("<br><br>Please note some listings can take up to one hour to process. We will "
                                  "continue to") +
                   QStringLiteral("<br>monitor Amazon to determine when all items are ready to add to a shipment.") +
                   QStringLiteral("<br><br>If you decice to close this window, you can access the listing status and "
                                  "resume this shipment<br>by clicking the Listing Manager button on the bottom of the "
                                  "main screen.");
        } else {
            html = QStringLiteral("<font color=\"green\"><b>Listing feed has been proccessed successfully</b></font>") +
                   QStringLiteral("<br><br>Please wait while Amazon is preparing listings for FBA.");
            // Set only on the first pass; until the caller passes hasBeenDone as true, each call
            // builds this message again.
            view.markDone = true;
        }
    } else {
        view.showSpinner = true;
        // Each arg() fills its own literal before the joining, so a "%1" inside the status text
        // cannot swallow the time.
        html = QStringLiteral("Waiting for Amazon to process the feed: %1").arg(statusText) +
               QStringLiteral("<br>(Last update: %1)").arg(shownTime(now).toHtmlEscaped());
        if (unreachableAt.isValid()) {
            html += QStringLiteral("<br><font color=\"red\">Amazon could not be reached at %1. Trying again.</font>")
                        .arg(shownTime(unreachableAt).toHtmlEscaped());
        }
        html += QStringLiteral("<br><br>If you would like to work on another shipment while the feed are procecessing,") +
                QStringLiteral("<br>you can close this window and resume working on this from the Listing Manager "
                               "button on the main screen.");
    }
    // Runs after every branch, so a failed or waiting feed with 2 ready SKUs also offers the
    // continue button.
    if (feed.readycount > 0) view.showContinue = true;
    view.html = html;
    return view;
}
