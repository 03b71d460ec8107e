#pragma once
// Reads a list that the marketplace hands out page by page, and answers
// either every page of it or the failure that kept it from being read whole.
// A page that fails (an error after the retries, a reply that could not be
// read, a reply without its list) is never taken for the end of the list:
// the pages read before it are dropped, so no caller stores, prints or uses
// a list that only looks complete.
//
// Paging ends on a page without a next-page token, when a token comes back a
// second time (logged) or after PageTokenGuard::kMaxPages pages.
//
//   PagesRead<Page> all = readEveryPage<Page>(
//       {.read = [&](const QString& token) { return client.list(id, token); },
//        .failure = [](const Page& page) { return page.errorText(); },
//        .nextToken = [](const Page& page) { return page.nextToken(); },
//        .what = QStringLiteral("Shipment items")});
//   if (!all.whole()) { show(all.error); return; }
//   for (const Page& page : all.pages) use(page);
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace PageWalk {

// One step of the walk: reads the page of `token` (empty for the first
// page), keeps it and sets *next to its next-page token; answers the page's
// failure text, or "" for a page read in full.
using Step = std::function<QString(const QString& token, QString* next)>;
// Called before the page of index `index` is asked for (1 for the second
// page, 2 for the third, ...).
using BeforePage = std::function<void(int index)>;

// Runs `step` from the first page until the list ends; "" when every page
// was read, else the failure of the page that broke the walk. `what` names
// the list in the log.
QString walk(const Step& step, const BeforePage& beforePage, const QString& what);

// "ERROR: The marketplace sent a reply that could not be read"
QString unreadableText();

}  // namespace PageWalk

// The next-page token of a reply that carries it as `pagination.nextToken`;
// "" on the last page.
template <class Page>
QString paginationNextToken(const Page& page) {
    return page.pagination ? page.pagination->nextToken.value_or(QString()) : QString();
}

template <class Page>
struct PagesRead {
    QList<Page> pages;  // every page, in order; empty when the list failed
    QString error;      // why the list could not be read whole; "" when it was
    bool whole() const { return error.isEmpty(); }
};

template <class Page>
struct PageSource {
    // One page; nothing when its reply could not be read at all.
    std::function<std::optional<Page>(const QString& token)> read;
    // The failure of a page that was answered, "" for a page to use: its
    // error text, or the unreadable-reply text for a page without its list.
    std::function<QString(const Page& page)> failure;
    // The page's next-page token, "" on the last page.
    std::function<QString(const Page& page)> nextToken;
    // Optional: the pause before a further page (index 1 is the second).
    PageWalk::BeforePage beforePage = {};
    QString what;  // names the list in the log
};

template <class Page>
PagesRead<Page> readEveryPage(const PageSource<Page>& source) {
    PagesRead<Page> all;
    all.error = PageWalk::walk(
        [&](const QString& token, QString* next) -> QString {
            std::optional<Page> page = source.read(token);
            if (!page) return PageWalk::unreadableText();
            if (QString failed = source.failure(*page); !failed.isEmpty()) return failed;
            *next = source.nextToken(*page);
            all.pages.append(std::move(*page));
            return QString();
        },
        source.beforePage, source.what);
    if (!all.whole()) all.pages.clear();
    return all;
}
