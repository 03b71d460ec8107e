#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

// One release offered by the update feed.
struct AppcastItem {
    QString title;
    QString version;             // sparkle:version
    QString shortVersionString;  // sparkle:shortVersionString (the version people read)
    QUrl enclosureUrl;           // the download itself
    QUrl link;                   // the release's web page, when the feed names one

    // What a person reads: the short version string, else the version.
    QString displayVersion() const { return shortVersionString.isEmpty() ? version : shortVersionString; }
    // Where the user is sent: the release page, else the download.
    QUrl downloadPage() const { return link.isEmpty() ? enclosureUrl : link; }
};

// The software-update client: reads an appcast feed (RSS whose items carry an
// enclosure with a version and a url) and, when it offers a version newer
// than the running one, asks whether to open its download page.
class UpdateChecker {
public:
    UpdateChecker(const QUrl& feedUrl, const QString& runningShortVersion);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    QUrl feedURL() const { return m_feedUrl; }
    QString runningVersion() const { return m_runningVersion; }

    enum class Outcome { NoFeed, Failed, UpToDate, UpdateAvailable };

    // Checks on a background worker and returns at once. With the user
    // interface, "up to date" and failures are told to the user as well; an
    // available update is always offered.
    void checkForUpdates(bool withUserInterface);

    // The check itself, blocking the calling thread (not the GUI thread).
    Outcome checkNow(bool withUserInterface) const;

    // Background checks every `interval` on the clock (the first one after
    // `interval`), without the user interface; stop() or destruction ends them.
    void startScheduledChecks(std::chrono::seconds interval);
    void stopScheduledChecks();

    // The newest item of a feed, or nothing when the feed holds no item with
    // a version (`error` tells why when the XML itself cannot be read).
    static std::optional<AppcastItem> newestItem(const QByteArray& feed, QString* error = nullptr);
    // <0 when a is older than b, 0 when equal, >0 when newer. "1.10" is newer
    // than "1.9", "1.0" equals "1.0.0", and "1.0b2" is older than "1.0".
    static int compareVersions(const QString& a, const QString& b);

private:
    QUrl m_feedUrl;
    QString m_runningVersion;
    std::shared_ptr<std::atomic<bool>> m_scheduled;
};
