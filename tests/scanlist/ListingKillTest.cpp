// A listing killed on its way to the marketplace and the program started
// again: the program runs as a child process over one profile, is killed
// (SIGKILL) at the named moment of its listing, and is started again over the
// same profile against the same sandbox, which this process keeps running
// throughout, or which it stops and starts again over its state file between
// the two programs, as `make run` does when the program is killed. Whatever
// the moment, the restarted program sends no second
// feed: a feed the marketplace made is followed (recorded for the listing
// manager, its SKUs for the watcher, the rows off the list), and a listing
// that never made one is said to the seller with its rows kept.
#include "ScanRoadTestSupport.h"

#include "app/SettingsRegistry.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreTableModel.h"
#include "feeds/FeedAPI.h"
#include "feeds/FeedUtils.h"
#include "feeds/ListingSends.h"
#include "platform/Paths.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <csignal>
#include <unistd.h>

using namespace scanroad;

namespace listingkill {

const QString kFeeds = QStringLiteral("/feeds/2021-06-30/feeds");
const QString kComplete = QStringLiteral(
    "Listing Complete! Please wait at least 5 minutes for the listings to appear in your Amazon seller central account.");

void writeChildResult(const QString& text) {
    QFile file(QDir::home().filePath(QStringLiteral("child-result.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The child's halves. Both talk to the parent's sandbox (ORV_KILL_SANDBOX)
// with the account the parent's sandbox issued.
class ListingKillChild : public ScanRoadTest {
protected:
    void useParentSandbox() {
        const QString base = qEnvironmentVariable("ORV_KILL_SANDBOX");
        ASSERT_FALSE(base.isEmpty());
        useSandboxAt(base, qEnvironmentVariable("ORV_KILL_REFRESH"), qEnvironmentVariable("ORV_KILL_ACCESS"));
    }
    static QString step() { return qEnvironmentVariable("ORV_KILL_CHILD_STEP"); }
    // Two rows stored and the FBA listing of them started from the main
    // screen; the test clock stands still at the real time the listing leaves.
    OVScanListController* startListingTwoRows() {
        useParentSandbox();
        store({{"ShowFulfilledByAmazon", "0"}, {"ShippingTemplate", ""}});
        addBookRows({QStringLiteral("SBX-KILL-1"), QStringLiteral("SBX-KILL-2")});
        StoreError error;
        EXPECT_TRUE(context()->save(&error));
        OVScanListController& w = open();
        w.isStartedProcessMissingDimension.store(true);
        clock->setNow(QDateTime::currentDateTimeUtc());
        w.listingButtonClick(OVScanListController::kListFBATag);
        return &w;
    }
};

}  // namespace listingkill

using listingkill::ListingKillChild;

TEST_F(ListingKillChild, ListsUntilKilled) {
    if (step() != QLatin1String("list")) GTEST_SKIP() << "a child of ListingKilledInAChild";
    startListingTwoRows();
    std::printf("LISTING STARTED\n");
    std::fflush(stdout);
    // The parent kills this process at its moment; it never gets further.
    listingkill::waitFor([] { return false; }, 120000);
    ADD_FAILURE() << "not killed";
}

TEST_F(ListingKillChild, ListsWhileItsFeedIdCannotBeSavedUntilKilled) {
    if (step() != QLatin1String("list-feed-id-refused")) GTEST_SKIP() << "a child of ListingKilledInAChild";
    OVScanListController& w = *startListingTwoRows();
    // The create-feed request is on its way (the parent's sandbox holds it):
    // from here on the listing's record cannot be written.
    auto createFeedStage = [] {
        const QList<ListingSendRecord> standing = ListingSends::standing();
        return standing.size() == 1 && standing.first().stage == ListingSendRecord::Stage::CreateFeed;
    };
    ASSERT_TRUE(listingkill::waitFor(createFeedStage, 60000));
    const size_t asked = alerts.count();  // the seller's confirmation of the listing
    // Until the kill; the parent mends the store before the next start.
    std::optional<StoreWritesRefused> refused;
    std::optional<StoreTableAway> away;
    if (qEnvironmentVariable("ORV_KILL_STORE_FAULT") == QLatin1String("away")) away.emplace(QStringLiteral("ListingSend"));
    else refused.emplace(QStringLiteral("ListingSend"));
    ASSERT_TRUE(
        listingkill::waitFor([&] { return !w.mIsProcessing.load() && Dispatch::activeBackgroundJobs() == 0; }, 60000));
    // What the seller was told since; the parent kills the program then.
    QStringList said;
    for (const auto& shown : alerts.shown()) said << shown.request.message;
    said = said.mid(qsizetype(asked));
    std::printf("STORE=%s\nSAID=%s\nLISTED\n", StoreWritesRefused::storePath().toUtf8().constData(),
                said.join(QStringLiteral(" | ")).toUtf8().constData());
    std::fflush(stdout);
    listingkill::waitFor([] { return false; }, 120000);
    ADD_FAILURE() << "not killed";
}

TEST_F(ListingKillChild, SettlesWhileItsListingCannotBeSavedUntilKilled) {
    if (step() != QLatin1String("settle-refused")) GTEST_SKIP() << "a child of ListingKilledInAChild";
    useParentSandbox();
    store({{"ShowFulfilledByAmazon", "0"}, {"ShippingTemplate", ""}});
    clock->setNow(QDateTime::currentDateTimeUtc());
    // A listing of two rows written down, its feed made; no reply was read.
    ListingSendRecord send = fbaListing({"SBX-KILL-1", "SBX-KILL-2"}, clock->now());
    send.marketplaceId = kUS;
    for (const char* sku : {"SBX-KILL-1", "SBX-KILL-2"}) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(quint32(context()->count(ScanListObject::fetchRequest()) + 1));
        row->setMSKU(QString::fromLatin1(sku));
        row->setProductID(QStringLiteral("0306406152"));
        row->setTitle(QStringLiteral("Warehouse Birds"));
        row->setQuantity(QStringLiteral("1"));
    }
    StoreError error;
    ASSERT_TRUE(context()->save(&error));
    QString why;
    ASSERT_TRUE(ListingSends::write(send, &why)) << why.toStdString();
    const QString feedId = sendListingsFeedDirectly();
    ASSERT_FALSE(feedId.isEmpty());
    // The start-up settles it while the listing's record cannot be written;
    // the parent kills the program once that has run.
    {
        const StoreWritesRefused refused(QStringLiteral("ListingSend"));
        OVScanListController& w = open();
        ASSERT_TRUE(
            listingkill::waitFor([&] { return !w.mIsProcessing.load() && Dispatch::activeBackgroundJobs() == 0; }, 60000));
    }
    std::printf("SETTLED\n");
    std::fflush(stdout);
    listingkill::waitFor([] { return false; }, 120000);
    ADD_FAILURE() << "not killed";
}

TEST_F(ListingKillChild, AnotherToolLists) {
    if (step() != QLatin1String("other-tool")) GTEST_SKIP() << "a child of ListingKilledInAChild";
    useParentSandbox();
    // Another program of the seller's sends a listings feed of its own.
    const QString feedId = sendListingsFeedDirectly();
    ASSERT_FALSE(feedId.isEmpty());
    listingkill::writeChildResult(feedId);
}

TEST_F(ListingKillChild, StartsAgain) {
    if (step() != QLatin1String("restart")) GTEST_SKIP() << "a child of ListingKilledInAChild";
    useParentSandbox();
    // The seller's answer to a feed that another program may have made.
    if (qEnvironmentVariableIsSet("ORV_KILL_ANSWER")) alerts.answer(qEnvironmentVariable("ORV_KILL_ANSWER").toLongLong());
    // The test clock stands still: it shows the real time when the program starts.
    clock->setNow(QDateTime::currentDateTimeUtc());
    OVScanListController& w = open();
    w.isStartedProcessMissingDimension.store(true);
    // Whatever the start-up does with the listing it finds, it ends.
    ASSERT_TRUE(listingkill::waitFor([&] { return !w.mIsProcessing.load() && Dispatch::activeBackgroundJobs() == 0; }, 60000));
    settle();
    QStringList listed;  // what the listing manager lists: the stored feeds of the last six months
    for (Feed* feed : FeedUtils::getFeeds()) listed << feed->batchid() + QLatin1Char(':') + feed->feedtype();
    QStringList skus;
    for (FeedSKU* sku : context()->fetchObjects<FeedSKU>(FeedSKU::fetchRequest().sortedBy(QStringLiteral("sku")))) {
        skus << sku->feedid() + QLatin1Char(':') + sku->sku();
    }
    const int rows = w.scanListArrayController->rowCount();
    // Once its listing is followed, the seller's List finds nothing to send.
    if (qEnvironmentVariableIsSet("ORV_KILL_LIST_AGAIN")) {
        w.listingButtonClick(OVScanListController::kListFBATag);
        ASSERT_TRUE(listingkill::waitFor(
            [&] { return !w.mIsProcessing.load() && Dispatch::activeBackgroundJobs() == 0; }, 60000));
        settle();
    }
    QStringList said;
    for (const auto& shown : alerts.shown()) said << shown.request.message;
    listingkill::writeChildResult(QStringLiteral("listed=%1\nskus=%2\nrows=%3\nsaid=%4")
                         .arg(listed.join(QLatin1Char(',')), skus.join(QLatin1Char(',')))
                         .arg(rows)
                         .arg(said.join(QStringLiteral(" | "))));
}

TEST(ListingKilledInAChild, TheRestartedProgramFollowsTheFeedOrSaysNoneWasMadeAndNeverSendsTwice) {
    struct Case {
        const char* name;
        const char* pathPrefix;  // the request the kill waits for: held by the sandbox, then served
        const char* method;
        bool feedMade;
        bool sandboxRestarted = false;  // stopped with the killed program, started again over its state file
        bool anotherFeed = false;       // another program's listings feed is made after the kill
        const char* answer = nullptr;   // the seller's answer when asked whether a feed is the listing's
    };
    const Case cases[] = {
        // The create-feed request has left; the marketplace makes the feed after the kill.
        {"killed after the create-feed request was sent", "/feeds/2021-06-30/feeds", "POST", true},
        // Its reply was read (the first poll of the feed has left).
        {"killed after the create-feed reply was read", "/feeds/2021-06-30/feeds/", "GET", true},
        // The document was being uploaded: no feed was ever asked for.
        {"killed before the create-feed request", "/feed-storage/", "PUT", false},
        // The sandbox goes down with the killed program and comes back over its state file.
        {"killed after the create-feed request was sent, the sandbox restarted", "/feeds/2021-06-30/feeds", "POST",
         true, true},
        {"killed after the create-feed reply was read, the sandbox restarted", "/feeds/2021-06-30/feeds/", "GET",
         true, true},
        // Another program's listings feed made after the kill: a listing that
        // never asked for a feed is not made, whatever the marketplace lists.
        {"killed during the upload, another program's feed made later", "/feed-storage/", "PUT", false, false, true},
        // The feed may be the listing's or the other program's: the seller decides.
        {"killed after the create-feed request was sent, another program's feed made later, taken",
         "/feeds/2021-06-30/feeds", "POST", true, false, true, "1000"},
        {"killed after the create-feed request was sent, another program's feed made later, not taken",
         "/feeds/2021-06-30/feeds", "POST", true, false, true, "1001"},
    };
    const QString kAsked = QStringLiteral("Amazon lists a listings feed (50012000001) made on ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orvanta-kill-XXXXXX"));
        ASSERT_TRUE(root.isValid());
        // The sandbox keeps its tokens and its state where a restart finds them.
        auto startSandbox = [&] {
            auto started = std::make_unique<Sandbox>();
            started->setTokenFile(root.filePath(QStringLiteral("sandbox-tokens.json")));
            started->setStateFile(root.filePath(QStringLiteral("sandbox-state.json")));
            EXPECT_TRUE(started->start());
            return started;
        };
        std::unique_ptr<Sandbox> running = startSandbox();
        const QString refresh = running->issueRefreshToken();
        const QString access = running->issueAccessToken(3600);

        auto startChild = [&](QProcess& child, const char* step, const char* filter) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORV_TEST_HOME"), root.path());
            env.insert(QStringLiteral("ORV_KILL_CHILD_STEP"), QString::fromLatin1(step));
            env.insert(QStringLiteral("ORV_KILL_SANDBOX"), running->baseUrl());
            env.insert(QStringLiteral("ORV_KILL_REFRESH"), refresh);
            env.insert(QStringLiteral("ORV_KILL_ACCESS"), access);
            // A feed made: the restarted program is asked to list once more.
            if (c.feedMade && !(c.answer && QLatin1String(c.answer) == QLatin1String("1001"))) {
                env.insert(QStringLiteral("ORV_KILL_LIST_AGAIN"), QStringLiteral("1"));
            }
            if (c.answer) env.insert(QStringLiteral("ORV_KILL_ANSWER"), QString::fromLatin1(c.answer));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
            ASSERT_TRUE(child.waitForStarted(10000));
        };

        // 1. The listing, killed once its request has reached the sandbox.
        running->injectFault({SandboxFault::Kind::Delay, 1, QString::fromLatin1(c.pathPrefix), 200, 4000});
        {
            QProcess child;
            startChild(child, "list", "ListingKillChild.ListsUntilKilled");
            QByteArray output;
            auto arrived = [&] {
                for (const SandboxRequest& r : running->arrivals(QString::fromLatin1(c.pathPrefix))) {
                    if (r.method == QLatin1String(c.method)) return true;
                }
                return false;
            };
            QElapsedTimer timer;
            timer.start();
            while (!arrived() && timer.elapsed() < 120000 && child.state() == QProcess::Running) {
                child.waitForReadyRead(20);
                output += child.readAll();
            }
            ASSERT_TRUE(arrived()) << output.toStdString();
            ::kill(pid_t(child.processId()), SIGKILL);
            ASSERT_TRUE(child.waitForFinished(30000));
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        }
        // The held request is served all the same, as the marketplace would.
        ASSERT_TRUE(listingkill::waitFor([&] { return running->pendingFaults() == 0 && running->requestCount(QString::fromLatin1(c.pathPrefix)) >= 1; },
                            30000));
        auto creates = [&] {
            int n = 0;
            for (const SandboxRequest& r : running->requests(listingkill::kFeeds)) n += r.method == QLatin1String("POST");
            return n;
        };
        const int madeBefore = creates();
        EXPECT_EQ(madeBefore, c.feedMade ? 1 : 0);
        int otherFeeds = 0;
        if (c.anotherFeed) {
            // Another program of the seller's, over a profile of its own.
            QTemporaryDir other(QDir::tempPath() + QStringLiteral("/orvanta-other-XXXXXX"));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORV_TEST_HOME"), other.path());
            env.insert(QStringLiteral("ORV_KILL_CHILD_STEP"), QStringLiteral("other-tool"));
            env.insert(QStringLiteral("ORV_KILL_SANDBOX"), running->baseUrl());
            env.insert(QStringLiteral("ORV_KILL_REFRESH"), refresh);
            env.insert(QStringLiteral("ORV_KILL_ACCESS"), access);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=ListingKillChild.AnotherToolLists")});
            ASSERT_TRUE(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
            otherFeeds = 1;
        }
        auto searched = [&] {
            for (const SandboxRequest& r : running->requests(listingkill::kFeeds)) {
                if (r.method == QLatin1String("GET") && r.rawQuery.contains(QLatin1String("feedTypes"))) return true;
            }
            return false;
        };
        if (c.sandboxRestarted) {
            // Down with the program, and up again over the same state file.
            running->stop();
            running.reset();
            running = startSandbox();
        }
        // A fresh sandbox's first feed.
        const QString feedId = QStringLiteral("50012000001");

        // 2. The same profile, started again.
        QString result;
        {
            QProcess child;
            startChild(child, "restart", "ListingKillChild.StartsAgain");
            ASSERT_TRUE(child.waitForFinished(180000));
            const QByteArray output = child.readAll();
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
            EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
            QFile file(root.filePath(QStringLiteral("child-result.txt")));
            if (file.open(QIODevice::ReadOnly)) result = QString::fromUtf8(file.readAll());
        }

        // No second feed, whatever the moment.
        EXPECT_EQ(creates() - otherFeeds + (c.sandboxRestarted ? madeBefore : 0), c.feedMade ? 1 : 0);
        // A listing whose create-feed request never left is not looked for.
        if (!c.feedMade) EXPECT_FALSE(searched());
        if (c.sandboxRestarted) {
            // The restarted sandbox knew the feed: it answered every question
            // about it, and the feed ended there.
            int asked = 0;
            for (const SandboxRequest& r : running->requests(listingkill::kFeeds)) {
                if (r.method != QLatin1String("GET")) continue;
                ++asked;
                EXPECT_EQ(r.status, 200) << r.path.toStdString() << " " << r.rawQuery.toStdString();
            }
            EXPECT_GE(asked, 1);
        }
        if (c.answer && QLatin1String(c.answer) == QLatin1String("1001")) {
            // Not taken: nothing recorded, the rows stay for the seller's next List.
            EXPECT_EQ(result.section(QStringLiteral("\nsaid="), 0, 0), QStringLiteral("listed=\nskus=\nrows=2"));
            const QString said = result.section(QStringLiteral("\nsaid="), 1);
            EXPECT_TRUE(said.startsWith(kAsked)) << result.toStdString();
            EXPECT_FALSE(said.contains(QLatin1Char('|'))) << result.toStdString();
        } else if (c.feedMade) {
            // The feed is followed: the listing manager lists it, the watcher
            // has its SKUs, the rows are off the list; List then finds nothing.
            // Asked first when another program's feed may be it.
            QString said = result.section(QStringLiteral("\nsaid="), 1);
            if (c.answer) {
                EXPECT_TRUE(said.startsWith(kAsked)) << result.toStdString();
                said = said.section(QStringLiteral(" | "), 1);
            }
            EXPECT_EQ(result.section(QStringLiteral("\nsaid="), 0, 0),
                      QStringLiteral("listed=%1:List Fulfilled by Amazon\nskus=%1:SBX-KILL-1,%1:SBX-KILL-2\nrows=0")
                          .arg(feedId));
            EXPECT_EQ(said, QStringLiteral("%1 | Please enter product to list.").arg(listingkill::kComplete));
        } else {
            // Nothing was made: the seller is told, the rows stay for a listing they start.
            const QStringList lines = result.split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 4) << result.toStdString();
            EXPECT_EQ(lines.mid(0, 3), (QStringList{"listed=", "skus=", "rows=2"}));
            EXPECT_TRUE(lines[3].startsWith(QStringLiteral("said=The listing of 2 item(s) sent on ")))
                << result.toStdString();
            EXPECT_TRUE(lines[3].endsWith(QStringLiteral(
                " did not reach Amazon: no feed was made. The items are still in your list; list them again when "
                "you are ready.")))
                << result.toStdString();
            EXPECT_FALSE(lines[3].contains(QLatin1Char('|'))) << result.toStdString();
        }
        running->stop();
    }
}

namespace listingkill {

// A child program run over a fresh profile until it prints `marker`, then
// killed, then the profile started again (the seller lists once more); what
// the killed child printed, what the restarted program saw, and how many
// create-feed requests the sandbox received.
struct KilledAndStartedAgain {
    QByteArray killedOutput;
    QString result;
    int creates = 0;
};

// `storeFault`: the ListingSend table's fault the killed child left in its
// store (printed as "STORE=<path>"), "refused" or "away", mended before the
// start again; it is handed to the child as ORV_KILL_STORE_FAULT.
KilledAndStartedAgain killAtMarkerAndStartAgain(const char* step, const char* filter, const char* marker,
                                                const std::optional<SandboxFault>& fault = std::nullopt,
                                                const QString& storeFault = QString()) {
    KilledAndStartedAgain run;
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orvanta-kill-XXXXXX"));
    EXPECT_TRUE(root.isValid());
    Sandbox running;
    running.setTokenFile(root.filePath(QStringLiteral("sandbox-tokens.json")));
    EXPECT_TRUE(running.start());
    const QString refresh = running.issueRefreshToken();
    const QString access = running.issueAccessToken(3600);
    if (fault) running.injectFault(*fault);
    auto startChild = [&](QProcess& child, const char* childStep, const char* childFilter) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORV_TEST_HOME"), root.path());
        env.insert(QStringLiteral("ORV_KILL_CHILD_STEP"), QString::fromLatin1(childStep));
        env.insert(QStringLiteral("ORV_KILL_SANDBOX"), running.baseUrl());
        env.insert(QStringLiteral("ORV_KILL_REFRESH"), refresh);
        env.insert(QStringLiteral("ORV_KILL_ACCESS"), access);
        env.insert(QStringLiteral("ORV_KILL_LIST_AGAIN"), QStringLiteral("1"));
        env.insert(QStringLiteral("ORV_KILL_STORE_FAULT"), storeFault);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QString::fromLatin1(childFilter)});
        EXPECT_TRUE(child.waitForStarted(10000));
    };
    // 1. The child, killed once it has said it got where the case kills it.
    {
        QProcess child;
        startChild(child, step, filter);
        QElapsedTimer timer;
        timer.start();
        while (!run.killedOutput.contains(marker) && timer.elapsed() < 120000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(20);
            run.killedOutput += child.readAll();
        }
        EXPECT_TRUE(run.killedOutput.contains(marker)) << run.killedOutput.toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        EXPECT_TRUE(child.waitForFinished(30000));
    }
    if (!storeFault.isEmpty()) {
        const QString store = QString::fromUtf8(run.killedOutput).section(QStringLiteral("STORE="), 1).section(QLatin1Char('\n'), 0, 0);
        EXPECT_FALSE(store.isEmpty()) << run.killedOutput.toStdString();
        if (!store.isEmpty() && storeFault == QLatin1String("away")) StoreTableAway::giveBackIn(store, QStringLiteral("ListingSend"));
        if (!store.isEmpty() && storeFault == QLatin1String("refused")) StoreWritesRefused::takeAwayFrom(store, QStringLiteral("ListingSend"));
    }
    // 2. Started again over the same profile and sandbox.
    {
        QProcess child;
        startChild(child, "restart", "ListingKillChild.StartsAgain");
        EXPECT_TRUE(child.waitForFinished(180000));
        const QByteArray output = child.readAll();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        QFile file(root.filePath(QStringLiteral("child-result.txt")));
        if (file.open(QIODevice::ReadOnly)) run.result = QString::fromUtf8(file.readAll());
    }
    for (const SandboxRequest& r : running.requests(kFeeds)) run.creates += r.method == QLatin1String("POST");
    running.stop();
    return run;
}

// What the restarted program saw of the listing's feed 50012000001 followed:
// recorded for the listing manager and the watcher, the rows off the list,
// the listing told complete and List finding nothing more.
QString followedAtTheStart() {
    return QStringLiteral("listed=50012000001:List Fulfilled by Amazon\nskus=50012000001:SBX-KILL-1,"
                          "50012000001:SBX-KILL-2\nrows=0\nsaid=%1 | Please enter product to list.")
        .arg(kComplete);
}

}  // namespace listingkill

TEST(ListingKilledInAChild, AFeedFoundWhoseListingCouldNotBeSavedIsFoundAgainAndFollowedAtTheNextStart) {
    // The settlement runs while the listing's record cannot be saved, and the
    // program is killed after it; started again, the feed is found again and
    // followed, and nothing is sent twice.
    const listingkill::KilledAndStartedAgain run = listingkill::killAtMarkerAndStartAgain(
        "settle-refused", "ListingKillChild.SettlesWhileItsListingCannotBeSavedUntilKilled", "SETTLED");
    EXPECT_EQ(run.creates, 1);
    EXPECT_EQ(run.result.toStdString(), listingkill::followedAtTheStart().toStdString());
}

// The listing's record cannot take its feed id when the create-feed reply
// names it: its writes refused (the failed change then waits in the store's
// context, so no later save succeeds either), or its table unreadable (the
// record is not found, and nothing waits).
class ListingFeedIdNotSaved : public ::testing::TestWithParam<const char*> {};

TEST_P(ListingFeedIdNotSaved, IsSaidAndItsFeedFollowedAtTheNextStart) {
    // The create-feed request is held at the sandbox while the listing's
    // record goes bad; the listing ends, and the program is killed with the
    // store still so (mended before the next start).
    const listingkill::KilledAndStartedAgain run = listingkill::killAtMarkerAndStartAgain(
        "list-feed-id-refused", "ListingKillChild.ListsWhileItsFeedIdCannotBeSavedUntilKilled", "LISTED",
        SandboxFault{SandboxFault::Kind::Delay, 1, listingkill::kFeeds, 200, 3000}, QString::fromLatin1(GetParam()));
    // The seller was told it was sent and not saved, and nothing else.
    const QString said = QString::fromUtf8(run.killedOutput).section(QStringLiteral("SAID="), 1).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(said.startsWith(QStringLiteral("The listing was sent to Amazon (feed 50012000001), but Orvanta could "
                                               "not save that it was sent: ")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(". The items stay in your list and are not sent again: Orvanta asks "
                                             "Amazon about this listing when it starts and before you list again.")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1Char('|'))) << said.toStdString();
    // Started again, its feed is found and followed; List sends nothing more.
    EXPECT_EQ(run.creates, 1);
    EXPECT_EQ(run.result.toStdString(), listingkill::followedAtTheStart().toStdString());
}

INSTANTIATE_TEST_SUITE_P(ListingKilledInAChild, ListingFeedIdNotSaved, ::testing::Values("refused", "away"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "away" ? std::string("TableUnreadable")
                                                                      : std::string("WritesRefused");
                         });
