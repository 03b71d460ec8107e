/*
 * Fetches an update feed, picks its highest version, compares that with the running one and offers
 * to open the download page. checkNow() does the whole check before it returns. checkForUpdates()
 * and the timed checks run it on a temporary checker built from copies of the address and version,
 * so they do not depend on the object that started them. The timed chain shares just an atomic
 * flag with that object, and clearing the flag ends the chain.
 */
#include "platform/UpdateChecker.h"

#include "platform/Alerts.h"
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QXmlStreamReader>

namespace {

const QString kAppName = QStringLiteral("Orvanta");

// One run of a version string. The value counts only when number is true; text holds the run
// either way.
struct Token {
    bool number = false;
    qulonglong value = 0;
    QString text;
};

// Runs of digits and runs of letters; every other character separates.
std::vector<Token> tokenize(const QString& version) {
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < version.size()) {
        const QChar c = version.at(i);
        if (!c.isLetterOrNumber()) {
            ++i;
            continue;
        }
        // The first character fixes the kind of the run, so a change between digits and letters
        // ends a token without a separator: "1.0b12" gives 1, 0, "b", 12.
        const bool digit = c.isDigit();
        qsizetype j = i;
        while (j < version.size() && version.at(j).isLetterOrNumber() && version.at(j).isDigit() == digit) ++j;
        Token t;
        t.number = digit;
        t.text = version.mid(i, j - i);
        // Comparing by value ranks 10 above 9 and makes "01" equal to "1".
        if (digit) t.value = t.text.toULongLong();
        tokens.push_back(t);
        i = j;
    }
    return tokens;
}

void showError(bool withUserInterface) {
    if (!withUserInterface) return;
    AlertRequest alert;
    alert.message = QStringLiteral("Update Error!");
    alert.informative = QStringLiteral("An error occurred in retrieving update information. Please try again later.");
    alert.windowTitle = QStringLiteral("Software Update");
    alert.warning = true;
    Alerts::run(alert);
}

// Each run arms the next one after its check has returned, so the checks of one chain do not
// overlap. The flag is read again after the check because a stop may arrive while it runs.
void scheduleNext(std::shared_ptr<std::atomic<bool>> active, std::chrono::seconds interval, QUrl feed, QString version) {
    Dispatch::after(interval, [=] {
        if (!*active) return;
        UpdateChecker(feed, version).checkNow(false);
        if (*active) scheduleNext(active, interval, feed, version);
    });
}

}  // namespace

UpdateChecker::UpdateChecker(const QUrl& feedUrl, const QString& runningShortVersion)
    : m_feedUrl(feedUrl), m_runningVersion(runningShortVersion) {}

// Temporary checkers have no flag of their own, so their destruction leaves a running chain alone.
UpdateChecker::~UpdateChecker() { stopScheduledChecks(); }

// Returns -1, 0 or 1 as a is older than, equal to or newer than b. The first differing token
// decides.
int UpdateChecker::compareVersions(const QString& a, const QString& b) {
    const std::vector<Token> ta = tokenize(a);
    const std::vector<Token> tb = tokenize(b);
    const size_t common = std::min(ta.size(), tb.size());
    for (size_t i = 0; i < common; ++i) {
        const Token& x = ta[i];
        const Token& y = tb[i];
        if (x.number && y.number) {
            if (x.value != y.value) return x.value < y.value ? -1 : 1;
        } else if (!x.number && !y.number) {
            const int c = x.text.compare(y.text, Qt::CaseInsensitive);
            if (c != 0) return c < 0 ? -1 : 1;
        } else {
            return x.number ? 1 : -1;  // 1.0.1 is newer than 1.0b
        }
    }
    // One is a prefix of the other: extra zeros change nothing, an extra
    // number makes it newer, an extra word ("1.0b1") marks a pre-release.
    const std::vector<Token>& longer = ta.size() > tb.size() ? ta : tb;
    // The result if the longer version wins, seen from a. For "1.0" against "1.0.1" it is -1, and
    // the extra 1 returns it. For "1.0b1" against "1.0" it is 1, and the extra "b" turns it into
    // -1. With equal lengths the loop below does not run.
    const int sign = ta.size() > tb.size() ? 1 : -1;
    for (size_t i = common; i < longer.size(); ++i) {
        if (!longer[i].number) return -sign;
        if (longer[i].value != 0) return sign;
    }
    return 0;
}

// An empty result means either a feed without a versioned item or one that could not be parsed;
// only the second sets the error text.
std::optional<AppcastItem> UpdateChecker::newestItem(const QByteArray& feed, QString* error) {
    QXmlStreamReader xml(feed);
    std::optional<AppcastItem> newest;
    std::optional<AppcastItem> item;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // name() leaves off the namespace prefix, so prefixed and plain elements match alike.
            const QStringView name = xml.name();
            if (name == QLatin1String("item")) {
                // Until an item opens, the branches below are skipped, which keeps a title or link
                // of the channel itself out of the result.
                item = AppcastItem{};
            } else if (item && name == QLatin1String("enclosure")) {
                // An enclosure attribute and a child element can fill the same version field;
                // whichever comes later in the item wins.
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    if (a.name() == QLatin1String("url")) item->enclosureUrl = QUrl(a.value().toString().trimmed());
                    else if (a.name() == QLatin1String("version")) item->version = a.value().toString().trimmed();
                    else if (a.name() == QLatin1String("shortVersionString")) item->shortVersionString = a.value().toString().trimmed();
                }
            } else if (item && name == QLatin1String("title")) {
                item->title = xml.readElementText().trimmed();
            } else if (item && name == QLatin1String("link")) {
                item->link = QUrl(xml.readElementText().trimmed());
            } else if (item && name == QLatin1String("version")) {
                item->version = xml.readElementText().trimmed();
            } else if (item && name == QLatin1String("shortVersionString")) {
                item->shortVersionString = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item") && item) {
            // Items without a version are passed over, and of two equal versions the first in the
            // feed stays.
            if (!item->displayVersion().isEmpty() &&
                (!newest || compareVersions(item->displayVersion(), newest->displayVersion()) > 0)) {
                newest = item;
            }
            item.reset();
        }
    }
    // A parse error also ends the loop, so whatever was found before it is discarded.
    if (xml.hasError()) {
        if (error) *error = xml.errorString();
        return std::nullopt;
    }
    return newest;
}

// The flag silences the error and up-to-date alerts only; an available update is offered in timed
// checks too.
UpdateChecker::Outcome UpdateChecker::checkNow(bool withUserInterface) const {
    if (m_feedUrl.isEmpty()) {
        Log::write(QStringLiteral("No update feed address is configured; not checking for updates"));
        return Outcome::NoFeed;
    }
    if (!Http::isAllowedAddress(m_feedUrl)) {
        Log::write(QStringLiteral("The update feed address is not https: %1").arg(Http::loggableUrl(m_feedUrl)));
        showError(withUserInterface);
        return Outcome::Failed;
    }
    const HttpResponse reply = Http::get(m_feedUrl, {}, 60);
    if (reply.status < 200 || reply.status > 299) {
        Log::write(QStringLiteral("Update check failed: %1")
                       .arg(reply.isTransportFailure() ? reply.error : QStringLiteral("HTTP %1").arg(reply.status)));
        showError(withUserInterface);
        return Outcome::Failed;
    }
    QString xmlError;
    const std::optional<AppcastItem> newest = newestItem(reply.body, &xmlError);
    // Must come before the test of newest, which is empty after a parse error as well and would be
    // reported as up to date.
    if (!xmlError.isEmpty()) {
        Log::write(QStringLiteral("Update check failed: the feed cannot be read (%1)").arg(xmlError));
        showError(withUserInterface);
        return Outcome::Failed;
    }

    // A feed with no versioned item, or with only older ones, counts as up to date.
    if (!newest || compareVersions(newest->displayVersion(), m_runningVersion) <= 0) {
        if (withUserInterface) {
            AlertRequest alert;
            alert.message = QStringLiteral("You're up to date!");
            alert.informative = QStringLiteral("%1 %2 is currently the newest version available.").arg(kAppName, m_runningVersion);
            alert.windowTitle = QStringLiteral("Software Update");
            Alerts::run(alert);
        }
        return Outcome::UpToDate;
    }

    Log::write(QStringLiteral("Update available: %1 %2 (running %3)").arg(kAppName, newest->displayVersion(), m_runningVersion));
    AlertRequest alert;
    alert.message = QStringLiteral("A new version of %1 is available!").arg(kAppName);
    alert.informative = QStringLiteral("%1 %2 is now available—you have %3. Would you like to open its download page?")
                            .arg(kAppName, newest->displayVersion(), m_runningVersion);
    alert.windowTitle = QStringLiteral("Software Update");
    alert.buttons = {QStringLiteral("Open Download Page"), QStringLiteral("Remind Me Later")};
    if (Alerts::run(alert) == kAlertFirstButton) {
        const QUrl page = newest->downloadPage();
        // The address comes from the feed, so anything but a web scheme, such as file:, is logged
        // and not opened.
        const QString scheme = page.scheme().toLower();
        if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
            Browser::open(page);
        } else {
            Log::write(QStringLiteral("The update feed names no web address to open"));
        }
    }
    return Outcome::UpdateAvailable;
}

void UpdateChecker::checkForUpdates(bool withUserInterface) {
    // Captures copies instead of this, as the checker may be gone when the job runs.
    Dispatch::asyncBackground([feed = m_feedUrl, version = m_runningVersion, withUserInterface] {
        UpdateChecker(feed, version).checkNow(withUserInterface);
    });
}

void UpdateChecker::startScheduledChecks(std::chrono::seconds interval) {
    // Ends an earlier chain, so that a second start does not leave two running. The first check
    // comes after one full interval, not at once.
    stopScheduledChecks();
    m_scheduled = std::make_shared<std::atomic<bool>>(true);
    scheduleNext(m_scheduled, interval, m_feedUrl, m_runningVersion);
}

void UpdateChecker::stopScheduledChecks() {
    // The pending timer holds its own reference to the flag, so it can still read false after the
    // reset and return without checking. A check already under way finishes but schedules no
    // successor.
    if (m_scheduled) *m_scheduled = false;
    m_scheduled.reset();
}
