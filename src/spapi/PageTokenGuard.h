#pragma once
// Keeps a paging loop finite: the loop follows a next-page token only when it
// is not empty, has not been followed before in this loop, and fewer than
// 1,000 pages have been read.
//
//   PageTokenGuard guard;
//   auto page = client.search(ids, QString());
//   while (page && guard.follow(nextTokenOf(page))) page = client.search(ids, guard.current());
#include <QSet>
#include <QString>

class PageTokenGuard {
public:
    static constexpr int kMaxPages = 1000;

    // Called once per page read, with that page's next-page token: true when
    // the loop is to read the page of `nextToken`.
    bool follow(const QString& nextToken) {
        ++m_pagesRead;
        if (nextToken.isEmpty()) return false;
        if (m_pagesRead >= kMaxPages) {
            m_capped = true;
            return false;
        }
        if (m_followed.contains(nextToken)) {
            m_repeated = true;
            return false;
        }
        m_followed.insert(nextToken);
        m_current = nextToken;
        return true;
    }

    // The token last followed.
    const QString& current() const { return m_current; }
    int pagesRead() const { return m_pagesRead; }
    // The loop ended because a token came back a second time.
    bool stoppedOnRepeat() const { return m_repeated; }
    // The loop ended with a next page still named (a token that came back,
    // or the page limit): what was read is not the whole list, so nothing
    // may be concluded from a plan or option missing from it.
    bool stoppedShort() const { return m_repeated || m_capped; }

private:
    QSet<QString> m_followed;
    QString m_current;
    int m_pagesRead = 0;
    bool m_repeated = false;
    bool m_capped = false;
};
