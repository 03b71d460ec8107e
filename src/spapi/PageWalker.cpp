/*
 * Runs a caller's step page by page, handing each page's token through PageTokenGuard, which
 * decides whether the next page is read; the first failing step ends the walk and its text becomes
 * the result.
 */
#include "spapi/PageWalker.h"

#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"
#include "spapi/SPAPIClient.h"

QString PageWalk::unreadableText() { return SPAPIClient::unreadableReplyText(); }

QString PageWalk::walk(const Step& step, const BeforePage& beforePage, const QString& what) {
    PageTokenGuard guard;
    QString token;
    for (int index = 0;; ++index) {
        if (index > 0 && beforePage) beforePage(index);
        QString next;
        const QString failed = step(token, &next);
        if (!failed.isEmpty()) {
            // The index starts at 0, so a failure at index 2 is logged as page 3; a failed first
            // page is returned without a log line.
            if (index > 0) Log::write(QStringLiteral("%1: page %2 failed; the list is not used: %3")
                                          .arg(what).arg(index + 1).arg(failed));
            return failed;
        }
        if (!guard.follow(next)) {
            if (guard.stoppedOnRepeat()) {
                Log::write(QStringLiteral("%1: a page token came back again; paging ended").arg(what));
            } else if (!next.isEmpty()) {
                // A token is still named and it was no repeat, so the page limit ended the walk.
                Log::write(QStringLiteral("%1: paging ended after %2 pages").arg(what).arg(guard.pagesRead()));
            }
            return QString();
        }
        token = guard.current();
    }
}
