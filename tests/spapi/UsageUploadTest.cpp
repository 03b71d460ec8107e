// The usage rows and their periodic upload to the maker's server (the
// sandbox), driven by a test clock.
#include "SPAPITestSupport.h"

#include "app/AppState.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/Utilities.h"
#include "platform/DurableSteps.h"
#include "platform/Log.h"
#include "spapi/AccountAPI.h"
#include "spapi/UsageUploader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

using namespace spapitest;

namespace {

QStringList texts(const QJsonValue& list) {
    QStringList out;
    for (const QJsonValue& v : list.toArray()) out.append(v.toString());
    return out;
}

class UsageUpload : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        AppState::shared().resetForTests();
        Log::clearCapture();
    }
    void TearDown() override {
        exiting = true;
        AppState::shared().resetForTests();
    }

    // Logs a row and lets it be written, as the next save of the main context would.
    void addRow(const QString& seller, const QString& marketplace, const QString& api, int code) {
        logRow(seller, marketplace, api, code);
        ASSERT_TRUE(SPAPIUtils::saveUsageRows());
    }
    static void logRow(const QString& seller, const QString& marketplace, const QString& api, int code) {
        auto c = std::make_shared<CredentialData>();
        c->sellerid = seller;
        c->marketplaceid = marketplace;
        SPAPIUtils::LogAPIUsage_apiname_code(c, api, code);
    }
    // A row as an older version may have left it, without ids.
    void addRowWithout(bool seller, bool marketplace) {
        StoreContext* context = fx.mainContext();
        APIUsage* row = context->insertNewObject<APIUsage>();
        row->setId(Utilities::getNewId());
        row->setApiname("getItemOffers");
        row->setIsok(true);
        row->setErrorcode(200);
        if (seller) row->setSellerid("S1");
        if (marketplace) row->setMarketplaceid(kUS);
        ASSERT_TRUE(context->save());
    }
    qint64 storedRows() { return fx.mainContext()->count(APIUsage::fetchRequest()); }

    // Lets the armed timer fire and waits for the cycle it starts to end.
    void runOneCycle(const std::shared_ptr<UsageUploader>& job) {
        const int before = job->completedCycles();
        // A cycle counts itself done a moment before the job arms the next one.
        QElapsedTimer waited;
        waited.start();
        Dispatch::waitUntil([&] { return job->isArmed() || job->isStopped() || waited.elapsed() > 10000; });
        clock->advance(UsageUploader::kInterval);
        Dispatch::waitUntil([&] { return job->completedCycles() > before || waited.elapsed() > 60000; });
        ASSERT_GT(job->completedCycles(), before);
    }
    std::shared_ptr<UsageUploader> startJob() {
        return UsageUploader::start([this] { return exiting.load(); });
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    std::atomic<bool> exiting{false};
};

TEST_F(UsageUpload, EachAttemptWritesOneRow) {
    StoreContext* context = fx.mainContext();
    const int registered = context->registeredObjectCount();
    logRow("S1", kUS, "searchCatalogItems", 429);
    logRow("S1", kUS, "getItemOffers", 204);
    logRow("S1", kUS, "createInboundPlan", 600);
    logRow("S1", kUS, "ignored", 0);  // status 0: no row
    const auto rows = usageRows(context);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].apiname, "searchCatalogItems");
    EXPECT_FALSE(rows[0].isok);
    EXPECT_EQ(rows[0].errorcode, 429);
    EXPECT_TRUE(rows[1].isok);
    EXPECT_EQ(rows[2].errorcode, 600);
    for (APIUsage* r : context->fetchObjects<APIUsage>(APIUsage::fetchRequest())) {
        EXPECT_EQ(r->id().size(), 36);
        EXPECT_TRUE(r->isInserted());  // in the main context, waiting for its next save
    }
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM APIUsage"), 0);
    // Nothing else saves meanwhile: the rows are written a moment later, in one save,
    // and the context lets go of them.
    int saves = 0;
    QObject::connect(context, &StoreContext::didSave, [&] { ++saves; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return countInFile("SELECT COUNT(*) FROM APIUsage") == 3; },
                                5 * SPAPIUtils::kUsageSaveDelayMs));
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(context->registeredObjectCount(), registered);

    fx.selectMarketplace("AMAZON.CA", "SELLER-CA");
    SPAPIUtils::LogAPIUsage("continueWorkflow");
    const auto all = usageRows(fx.mainContext());
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[3].sellerid, "SELLER-CA");
    EXPECT_EQ(all[3].marketplaceid, kCA);
    EXPECT_TRUE(all[3].isok);
    EXPECT_EQ(all[3].errorcode, 200);
}

TEST_F(UsageUpload, TheProgramsOwnSaveWritesTheWaitingRows) {
    // A scan's calls log their rows; the scan then saves its row, and the
    // rows go with that save: no save of their own follows.
    StoreContext* context = fx.mainContext();
    int saves = 0;
    QObject::connect(context, &StoreContext::didSave, [&] { ++saves; });
    logRow("S1", kUS, "searchCatalogItems", 200);
    logRow("S1", kUS, "getItemOffers", 200);
    auto* condition = context->insertNewObject<Condition>();
    condition->setMessage("New");
    ASSERT_TRUE(context->save());
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM APIUsage"), 2);
    EXPECT_EQ(saves, 1);
    QTest::qWait(2 * SPAPIUtils::kUsageSaveDelayMs);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM APIUsage"), 2);

    // Rows rolled back or deleted before they were written are given up (and
    // freed by the saves that follow, which write nothing): nothing is saved
    // for them, and nothing looks at them again.
    logRow("S1", kUS, "getItemOffers", 200);
    context->rollback();
    logRow("S1", kUS, "getItemOffers", 200);
    for (APIUsage* row : context->fetchObjects<APIUsage>(APIUsage::fetchRequest())) {
        if (row->isInserted()) context->deleteObject(row);
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(context->save());
    QTest::qWait(2 * SPAPIUtils::kUsageSaveDelayMs);
    EXPECT_TRUE(SPAPIUtils::saveUsageRows());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM APIUsage"), 2);
}

TEST_F(UsageUpload, RowsAreSummedUpPerSellerAndMarketplace) {
    Settings::shared().setValue(SettingKeys::OrvantaKey, "INSTALL-KEY-1");
    addRow("S1", kUS, "getItemOffers", 200);
    addRow("S1", kUS, "searchCatalogItems", 429);
    addRow("S1", kUS, "getItemOffers", 200);
    addRow("S1", kCA, "getListingsItem", 404);
    addRow("S1", kCA, "createFeed", 600);
    addRow("S1", kCA, "getFeed", 503);
    addRow("S1", kCA, "x400", 400);
    addRow("S1", kCA, "x403", 403);
    addRow("S1", kCA, "x500", 500);

    auto job = startJob();
    runOneCycle(job);

    const auto uploads = sb.usageUploads();
    ASSERT_EQ(uploads.size(), 2);  // one post per marketplace of the seller
    QJsonObject us = uploads[0]["MarketplaceId"].toString() == kUS ? uploads[0] : uploads[1];
    QJsonObject ca = uploads[0]["MarketplaceId"].toString() == kUS ? uploads[1] : uploads[0];
    EXPECT_EQ(us.keys(), (QStringList{"APINamesFailed", "APINamesOK", "Failed400", "Failed403", "Failed404",
                                      "Failed429", "Failed500", "MarketplaceId", "OrvantaKey", "SellerId"}));
    EXPECT_EQ(us["SellerId"].toString(), "S1");
    EXPECT_EQ(us["OrvantaKey"].toString(), "INSTALL-KEY-1");
    EXPECT_EQ(texts(us["APINamesOK"]), (QStringList{"getItemOffers", "getItemOffers"}));
    EXPECT_EQ(texts(us["Failed429"]), QStringList{"searchCatalogItems"});
    for (const char* key : {"Failed400", "Failed403", "Failed404", "Failed500", "APINamesFailed"}) {
        EXPECT_TRUE(us[key].toArray().isEmpty()) << key;
    }
    EXPECT_EQ(texts(ca["Failed404"]), QStringList{"getListingsItem"});
    EXPECT_EQ(texts(ca["Failed400"]), QStringList{"x400"});
    EXPECT_EQ(texts(ca["Failed403"]), QStringList{"x403"});
    EXPECT_EQ(texts(ca["Failed500"]), QStringList{"x500"});
    EXPECT_EQ(texts(ca["APINamesFailed"]), (QStringList{"createFeed", "getFeed"}));
    EXPECT_TRUE(ca["APINamesOK"].toArray().isEmpty());

    EXPECT_EQ(storedRows(), 0);
    EXPECT_TRUE(Log::capturedContains("START UPLOAD API USAGE ...."));
    EXPECT_TRUE(Log::capturedContains("Total API Usage Rows 9"));
    EXPECT_TRUE(Log::capturedContains("Seller: S1, Marketplace: ATVPDKIKX0DER"));
    EXPECT_TRUE(Log::capturedContains("Seller=S1 Marketplace=A2EUQ1WTGCTBG2"));
    EXPECT_TRUE(Log::capturedContains("END UPLOAD API USAGE ...."));

    // The request followed the maker's conventions.
    auto sent = sb.lastRequest("/OrvantaClientAPI/APIUsage/usage");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->header("Content-Length"), QByteArray::number(sent->body.size()));
    EXPECT_EQ(sent->header("ov_os"), "Mac");
    EXPECT_EQ(sent->status, 200);
}

TEST_F(UsageUpload, TwentyRowsACycle) {
    for (int i = 0; i < 45; ++i) addRow("S1", kUS, QStringLiteral("op%1").arg(i), 200);
    auto job = startJob();
    const qint64 left[] = {25, 5, 0};
    for (qint64 expected : left) {
        runOneCycle(job);
        EXPECT_EQ(storedRows(), expected);
    }
    ASSERT_EQ(sb.usageUploads().size(), 3);
    EXPECT_EQ(sb.usageUploads()[0]["APINamesOK"].toArray().size(), 20);
    EXPECT_EQ(sb.usageUploads()[2]["APINamesOK"].toArray().size(), 5);
    // 0.2 s after each uploaded row.
    EXPECT_EQ(clock->sleeps().size(), 45u);
    EXPECT_EQ(clock->sleeps().front(), std::chrono::milliseconds(200));

    // An empty queue: a cycle that posts nothing.
    runOneCycle(job);
    EXPECT_EQ(sb.usageUploads().size(), 3);
}

TEST_F(UsageUpload, DeletionsAreSavedFiveAtATime) {
    for (int i = 0; i < 12; ++i) addRow("S1", kUS, "getItemOffers", 200);
    std::vector<qint64> left;
    QObject::connect(fx.mainContext(), &StoreContext::didSave,
                     [&] { left.push_back(countInFile("SELECT COUNT(*) FROM APIUsage")); });
    runOneCycle(startJob());
    EXPECT_EQ(left, (std::vector<qint64>{7, 2, 0}));
}

TEST_F(UsageUpload, AFailedPostStillDeletesTheRows) {
    addRow("S1", kUS, "getItemOffers", 200);
    sb.failNext(1, 500, "/OrvantaClientAPI/APIUsage");
    runOneCycle(startJob());
    EXPECT_TRUE(sb.usageUploads().isEmpty());
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/APIUsage"), 1);
    EXPECT_EQ(storedRows(), 0);

    // Nor does an unreachable or unconfigured server hold the queue.
    addRow("S1", kUS, "getItemOffers", 200);
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, "");
    auto job = startJob();
    runOneCycle(job);
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(UsageUpload, RowsWithoutSellerOrMarketplaceAreDeletedWithALogLine) {
    addRowWithout(false, true);
    addRowWithout(true, false);
    addRowWithout(false, false);
    addRow("", kUS, "emptySeller", 200);
    addRow("S1", kUS, "searchCatalogItems", 200);
    runOneCycle(startJob());
    EXPECT_EQ(storedRows(), 0);
    ASSERT_EQ(sb.usageUploads().size(), 1);
    EXPECT_EQ(texts(sb.usageUploads()[0]["APINamesOK"]), QStringList{"searchCatalogItems"});
    int lines = 0;
    for (const QString& line : Log::captured()) lines += line.contains("has no seller or marketplace id; deleted");
    EXPECT_EQ(lines, 4);
}

TEST_F(UsageUpload, TheExitTestStopsTheJobForGood) {
    exiting = true;
    auto job = startJob();
    EXPECT_TRUE(job->isStopped());
    EXPECT_EQ(clock->pendingJobs(), 0u);

    exiting = false;
    addRow("S1", kUS, "getItemOffers", 200);
    auto running = startJob();
    EXPECT_EQ(clock->pendingJobs(), 1u);
    exiting = true;  // the program exits before the timer fires
    clock->advance(UsageUploader::kInterval);
    Dispatch::waitUntil([&] { return running->isStopped(); });
    EXPECT_TRUE(running->isStopped());
    EXPECT_EQ(running->completedCycles(), 0);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(clock->pendingJobs(), 0u);
}

TEST_F(UsageUpload, ARestoreSkipsTheCycleAndKeepsTheJobArmed) {
    addRow("S1", kUS, "getItemOffers", 200);
    std::shared_ptr<UsageUploader> job = UsageUploader::create([] { return false; });  // a test that ignores the restore
    AppState::shared().setIsInRestoreMode(true);
    job->uploadAPIUsage();
    runOneCycle(job);
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(sb.requestCount(), 0);
    EXPECT_EQ(clock->pendingJobs(), 1u);
    AppState::shared().setIsInRestoreMode(false);
    runOneCycle(job);
    EXPECT_EQ(storedRows(), 0);
    exiting = true;
}

TEST_F(UsageUpload, WhileACellIsEditedTheDeletionsWaitInTheMainContext) {
    addRow("S1", kUS, "getItemOffers", 200);
    AppState::shared().setIsGridEditing(true);
    runOneCycle(startJob());
    EXPECT_EQ(storedRows(), 0);  // gone from the main context's view
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM APIUsage"), 1);  // still in the file
    AppState::shared().setIsGridEditing(false);
    ASSERT_TRUE(fx.mainContext()->save());
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM APIUsage"), 0);
}

TEST_F(UsageUpload, TheInstallationKeyIsMadeOnceAndKept) {
    const QString key = AccountAPI::installationKey();
    EXPECT_EQ(key.size(), 36);
    EXPECT_EQ(AccountAPI::installationKey(), key);
    EXPECT_EQ(Settings::shared().stringValue(SettingKeys::OrvantaKey), key);
}

// The key names this installation on the maker's server: it is in the
// settings file, as a counted durable step, before a summary carries it, so a
// kill right after the post never leaves the server a key the next run does not know.
TEST_F(UsageUpload, TheInstallationKeyIsInTheSettingsFileBeforeItIsGivenOut) {
    QTemporaryDir steps;
    ASSERT_TRUE(steps.isValid());
    qputenv("ORV_DURABLE_STEPS_FILE", steps.filePath("steps.txt").toLocal8Bit());
    DurableSteps::arm();
    const QString key = AccountAPI::installationKey();
    const int counted = DurableSteps::count();
    DurableSteps::disarm();
    qunsetenv("ORV_DURABLE_STEPS_FILE");
    ASSERT_FALSE(key.isEmpty());
    QFile file(Settings::shared().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(key.toUtf8()));
    EXPECT_EQ(counted, 1);
}

// A key the settings file cannot hold is not sent: the rows wait, and the
// next cycle, once the file can be written, sends them with a key it kept.
TEST_F(UsageUpload, AKeyTheSettingsFileCannotHoldIsNotSent) {
    addRow("S1", kUS, "getItemOffers", 200);
    const QString path = Settings::shared().fileName();
    ASSERT_TRUE(Settings::shared().sync());
    // A folder takes the file's place: no write reaches it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    const std::shared_ptr<UsageUploader> job = startJob();
    runOneCycle(job);
    EXPECT_TRUE(sb.usageUploads().isEmpty());
    EXPECT_EQ(storedRows(), 1);
    EXPECT_TRUE(Settings::shared().stringValue(SettingKeys::OrvantaKey).isEmpty());

    // The file comes back; the values a failed read of the folder lost are given again.
    ASSERT_TRUE(QDir(path).removeRecursively());
    Settings::shared().setValue(SettingKeys::MakerServerBaseURL, sb.makerBaseUrl());
    Settings::shared().setValue(SettingKeys::MakerServerAPIKey, sb.makerApiKey());
    runOneCycle(job);
    ASSERT_EQ(sb.usageUploads().size(), 1);
    const QString key = sb.usageUploads()[0]["OrvantaKey"].toString();
    EXPECT_FALSE(key.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(key.toUtf8()));
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(UsageUpload, APostAnswersWhetherTheServerTookIt) {
    AccountAPI api;
    EXPECT_TRUE(api.LogAPIUsage_SellerId_OrvantaKey_APINamesOK_Failed400_Failed403_Failed404_Failed429_Failed500_FailedOther(
        kUS, "S1", "K", {"a"}, {}, {}, {}, {}, {}, {"b"}));
    Settings::shared().setValue(SettingKeys::MakerServerAPIKey, "wrong");
    EXPECT_FALSE(api.LogAPIUsage_SellerId_OrvantaKey_APINamesOK_Failed400_Failed403_Failed404_Failed429_Failed500_FailedOther(
        kUS, "S1", "K", {"a"}, {}, {}, {}, {}, {}, {}));
    ASSERT_EQ(sb.usageUploads().size(), 1);
    EXPECT_EQ(texts(sb.usageUploads()[0]["APINamesFailed"]), QStringList{"b"});
}

}  // namespace

TEST_F(UsageUpload, AWrittenRowIsNotKeptInMemory) {
    StoreContext* context = fx.mainContext();
    addRow("S1", kUS, "getItemOffers", 200);
    const int registered = context->registeredObjectCount();
    for (int i = 0; i < 20; ++i) addRow("S1", kUS, "getItemOffers", 200);
    // The rows are in the store, read afresh when fetched, and the context
    // holds none of them.
    EXPECT_EQ(context->registeredObjectCount(), registered);
    EXPECT_EQ(storedRows(), 21);
    EXPECT_FALSE(context->hasChanges());
}
