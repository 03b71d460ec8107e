/*
 * Checks the settings store through its own typed reads and through the Utilities calls built on
 * it. Settings::shared is one object for the whole process; each test of the store makes a
 * FreshRoots first, which points it at an ini file below a new root. A write can be read back at
 * once but reaches the file later, at a sync or the next turn of the event loop, so most checks of
 * the file come after one of these. A separate QSettings on the same file shows what a new reader
 * would find. Plain reads ignore the registry's defaults, which have calls of their own.
 */
#include "ToolboxTestSupport.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/Utilities.h"
#include "platform/BuildInfo.h"

#include <QSettings>
#include <QCoreApplication>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {
Settings& settings() { return Settings::shared(); }
}  // namespace

TEST(Settings, LivesInOneIniFileUnderTheConfigFolder) {
    FreshRoots roots;
    EXPECT_EQ(settings().fileName(), roots.root() + "/config/Nimbrel/Orvanta.conf");
    EXPECT_EQ(settings().fileName(), Paths::settingsFile());
    settings().setValue("skuPrefix", "BK");
    ASSERT_TRUE(settings().sync());
    EXPECT_TRUE(readFile(Paths::settingsFile()).contains("skuPrefix=BK"));
}

// A write that failed once (the disk full, as it were) does not make every
// later write read as failed: the next sync tells how that write went.
TEST(Settings, ASyncAfterAFailedOneTellsHowItsOwnWriteWent) {
    FreshRoots roots;
    settings().setValue("skuPrefix", "BK");
    ASSERT_TRUE(settings().sync());
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    // A write beyond the file size limit raises SIGXFSZ, which ends the process by default.
    // Ignored, it lets the write fail with an error that sync can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = original;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft one
    // again afterwards.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    settings().setValue("skuPrefix", "CD");
    // The result is kept and checked only after the limit is restored, so that a failing check
    // cannot leave the test with the limit still at zero.
    const bool writtenWhileFull = settings().sync();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(writtenWhileFull);

    settings().setValue("TKStartAt", "7");
    EXPECT_TRUE(settings().sync());
    const QByteArray file = readFile(Paths::settingsFile());
    // The value whose write failed was not dropped: the next sync writes it together with the new
    // one.
    EXPECT_TRUE(file.contains("skuPrefix=CD")) << file.toStdString();
    EXPECT_TRUE(file.contains("TKStartAt=7")) << file.toStdString();
    EXPECT_EQ(settings().stringValue("skuPrefix"), "CD");
}

TEST(Settings, MissingKeyReadsAsTheEmptyTextEvenWhenTheRegistryHasADefault) {
    FreshRoots roots;
    // Some of these keys have a default in the registry and NoSuchKey has none, yet all must read
    // alike as long as nothing is stored.
    for (const char* key : {"SKUPattern", "marketplaceIndex", "SPAPIEndpointNA", "NoSuchKey"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(settings().contains(key));
        EXPECT_FALSE(settings().value(key).isValid());
        EXPECT_EQ(Utilities::getValue(key), "");
        // The text is empty but not null, while the store's own value() above is invalid. The
        // Utilities calls turn a missing value into an empty text.
        EXPECT_FALSE(Utilities::getValue(key).isNull());
        const QVariant object = Utilities::defaultsForKey(key);
        EXPECT_EQ(object.typeId(), QMetaType::QString);
        EXPECT_EQ(object.toString(), "");
        EXPECT_FALSE(settings().boolValue(key));
        EXPECT_EQ(settings().integerValue(key), 0);
        EXPECT_EQ(settings().doubleValue(key), 0.0);
    }
}

TEST(Settings, TextReadRendersBooleansAsOneAndZeroAndNumbersAsPlainDecimals) {
    FreshRoots roots;
    // The number 9007199254740993 is 2^53 + 1, which a double cannot hold, so whole numbers must
    // not pass through one. The float 2.66f must be rendered at its own precision, as widening it
    // to double first would show extra digits. 1e20 is beyond a 64-bit integer and still comes out
    // without an exponent. A list has no text form and reads as empty.
    struct Case {
        const char* key;
        QVariant value;
        const char* text;
    } cases[] = {
        {"aTrue", true, "1"},
        {"aFalse", false, "0"},
        {"anInt", 42, "42"},
        {"aNegative", qint64(-7), "-7"},
        {"aBig", qint64(9007199254740993LL), "9007199254740993"},
        {"aDouble", 2.66, "2.66"},
        {"aFloat", 2.66f, "2.66"},
        {"aWholeDouble", 3.0, "3"},
        {"aHugeDouble", 1e20, "100000000000000000000"},
        {"aText", QString("Detailed Listing"), "Detailed Listing"},
        {"aTextWithComma", QString("Good, clean copy"), "Good, clean copy"},
        {"aPaddedText", QString("  BK \n"), "  BK \n"},
        {"aList", QStringList{"a", "b"}, ""},
    };
    for (const Case& c : cases) settings().setValue(c.key, c.value);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Utilities::getValue(c.key), c.text);
    }
    // The same after the file has been written and read back by a new reader.
    ASSERT_TRUE(settings().sync());
    // Opened only after the sync, so that it reads what was written and not an older state of the
    // file.
    QSettings fresh(Paths::settingsFile(), QSettings::IniFormat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The list is still whole in the file; only the text read renders it as empty. The text
        // with a comma, on the other hand, must not come back split into a list.
        if (c.value.typeId() == QMetaType::QStringList) {
            EXPECT_EQ(fresh.value(c.key).toStringList(), c.value.toStringList());
        } else {
            EXPECT_EQ(fresh.value(c.key).toString(), c.text);
        }
    }
}

TEST(Settings, TypedReadsFollowThePlatformMeaningOfStoredTexts) {
    FreshRoots roots;
    // Numbers are read from the start of the text after any spaces, up to the first character that
    // does not fit: "2.50kg" is 2 as an integer and 2.5 as a double, and "1e3" is 1 but 1000. As a
    // boolean, "0.5" is false because its whole part is 0, "-1" and "12abc" are true, and yes and
    // true count in any case of letters shown here.
    struct Case {
        const char* text;
        bool asBool;
        qint64 asInteger;
        double asDouble;
    } cases[] = {
        {"1", true, 1, 1.0},        {"0", false, 0, 0.0},     {"YES", true, 0, 0.0},
        {"yes", true, 0, 0.0},      {"Yes", true, 0, 0.0},    {"true", true, 0, 0.0},
        {"TRUE", true, 0, 0.0},     {"NO", false, 0, 0.0},    {"false", false, 0, 0.0},
        {"2", true, 2, 2.0},        {"-1", true, -1, -1.0},   {"abc", false, 0, 0.0},
        {"", false, 0, 0.0},        {"12abc", true, 12, 12.0}, {" 7", true, 7, 7.0},
        {"2.9", true, 2, 2.9},      {"0.5", false, 0, 0.5},   {"2.50kg", true, 2, 2.5},
        {"1e3", true, 1, 1000.0},   {" yes ", true, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings().setValue("typed", QString::fromUtf8(c.text));
        EXPECT_EQ(settings().boolValue("typed"), c.asBool);
        EXPECT_EQ(settings().integerValue("typed"), c.asInteger);
        EXPECT_DOUBLE_EQ(settings().doubleValue("typed"), c.asDouble);
        // However the typed reads take it, the text read gives back the stored text unchanged.
        EXPECT_EQ(Utilities::getValue("typed"), QString::fromUtf8(c.text));
    }
    settings().setValue("typed", true);
    EXPECT_TRUE(settings().boolValue("typed"));
    EXPECT_EQ(settings().integerValue("typed"), 1);
    // A list has no boolean meaning, even when its one element would read as true by itself.
    settings().setValue("typed", QStringList{"1"});
    EXPECT_FALSE(settings().boolValue("typed"));
}

TEST(Settings, AFileTheProgramDidNotWriteReadsAsTheStoredTexts) {
    FreshRoots roots;
    // Written by hand, so the store meets spellings its own writes might not produce: words for
    // booleans, spaces around the equals sign, an unquoted comma, a line without a key and a
    // second section.
    writeFile(Paths::settingsFile(),
              "[General]\n"
              "skuNumber=abc\n"
              "hasTicketNumber=YES\n"
              "addexistingsku=true\n"
              "AbbreviateSalesRank=yes\n"
              "ListingMethod=Detailed Listing\n"
              "marketplaceIndex=AMAZON.CO.UK\n"
              "SKUPattern=\"  [PREFIX]-[SEQUENCE:3]  \"\n"
              "skuPrefix=@Invalid()\n"
              "weight = 2.50kg \n"
              "choices=a, b\n"
              "this line has no equals sign\n"
              "[Other]\n"
              "inGroup=1\n");
    EXPECT_EQ(Utilities::getValue("skuNumber"), "abc");
    // A text without leading digits reads as 0 and not as an error.
    EXPECT_EQ(settings().integerValue("skuNumber"), 0);
    EXPECT_TRUE(Utilities::hasTicketNumberInSKU());
    EXPECT_TRUE(Utilities::isAdd2ExistingSKU());
    EXPECT_TRUE(Utilities::isDetailedListing());
    EXPECT_EQ(Utilities::getValue("AbbreviateSalesRank"), "yes");  // the short form needs "1"
    EXPECT_EQ(Utilities::getMarketPlaceCurrencyCode(), "GBP");
    // The quotes keep the outer spaces in the stored value; it is getSKUPattern that trims them.
    EXPECT_EQ(Utilities::getSKUPattern(), "[PREFIX]-[SEQUENCE:3]");
    // QSettings reads @Invalid() as a value that is not there, so the text comes out empty.
    EXPECT_EQ(Utilities::getValue("skuPrefix"), "");
    EXPECT_EQ(Utilities::getValue("weight"), "2.50kg");
    EXPECT_DOUBLE_EQ(settings().doubleValue("weight"), 2.5);
    EXPECT_EQ(Utilities::getValue("choices"), "");  // a list has no text read
    EXPECT_EQ(Utilities::defaultsForKey("choices").toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(Utilities::getValue("FirstPound"), "");
    // A key in a named section belongs to that group, so it is not found under its bare name.
    EXPECT_EQ(Utilities::getValue("inGroup"), "");

    // A missing sequence number counts as 1 with the stored pattern.
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    // With an empty prefix and three digits for the sequence, "[PREFIX]-[SEQUENCE:3]" becomes "" +
    // "-" + "001".
    EXPECT_EQ(Utilities::BuildSKU_con_sup_cpu_price("", std::nullopt, std::nullopt, 0, 0), "-001");
}

TEST(Settings, EmptyAndDollarKeysAreKeptUnderNamedKeysAndEveryKeyRoundTrips) {
    FreshRoots roots;
    // The list sets near twins side by side, such as "a/b" and "a//b" or "Key" and "key", which a
    // loose storage name could merge. Each value is the key's index, so if two keys shared an
    // entry, the earlier one would read back the later one's number.
    const QStringList keys{"", "$", "a/b", "a//b", "/lead", "back\\slash", "50%", "%empty", "%dollar",
                           "Key", "key", "MF Fee Preview", "price:EUR", "General"};
    for (int i = 0; i < keys.size(); ++i) settings().setValue(keys[i], QString::number(i));
    ASSERT_TRUE(settings().sync());
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        EXPECT_EQ(Utilities::getValue(keys[i]), QString::number(i));
    }
    EXPECT_NE(Settings::storageKey(""), "");
    EXPECT_NE(Settings::storageKey("$"), "$");
    // A new reader of the file sees the same distinct keys.
    QSettings fresh(Paths::settingsFile(), QSettings::IniFormat);
    QSet<QString> stored;
    // Equal values fall together in the set, so two keys sharing one stored entry would leave it
    // smaller than the list.
    for (const QString& k : keys) stored.insert(fresh.value(Settings::storageKey(k)).toString());
    EXPECT_EQ(stored.size(), keys.size());
    // QSettings itself takes remove("") as removing everything in the group. Here just the one
    // entry may go, which the "$" key, still holding its index 1, proves.
    settings().remove("");
    EXPECT_EQ(Utilities::getValue(""), "");
    EXPECT_EQ(Utilities::getValue("$"), "1");
}

TEST(Settings, ChangeSignalNamesTheKeyOnlyWhenTheValueChanges) {
    FreshRoots roots;
    QSignalSpy spy(&settings(), &Settings::changed);
    settings().setValue("skuNumber", 5);
    settings().setValue("skuNumber", 5);
    // The text "5" equals the stored number 5 for this purpose, so a change of type alone sends no
    // signal.
    settings().setValue("skuNumber", "5");
    settings().setValue("skuNumber", 6);
    settings().remove("skuNumber");
    settings().remove("skuNumber");
    settings().setValue("skuPrefix", QVariant());  // removing a missing key
    // The three signals are the first 5, the change to 6 and the first removal. Repeating a value
    // and removing a key that is not there send none.
    ASSERT_EQ(spy.count(), 3);
    for (const auto& args : spy) EXPECT_EQ(args.at(0).toString(), "skuNumber");
}

TEST(Settings, ChangeHandlersForOneKeyRunInTheirContextsThread) {
    FreshRoots roots;
    QObject context;
    int prefixChanges = 0;
    settings().onChange("skuPrefix", &context, [&] { ++prefixChanges; });
    settings().setValue("skuPrefix", "A");
    settings().setValue("skuNumber", 1);
    // A change made in the context's own thread runs the handler before setValue returns; no turn
    // of the event loop is needed.
    EXPECT_EQ(prefixChanges, 1);
    std::thread worker([] { Settings::shared().setValue("skuPrefix", "B"); });
    // After the join the worker's write is surely done, so a count still at 1 means that the
    // handler is waiting for the event loop and not that the write is late.
    worker.join();
    EXPECT_EQ(prefixChanges, 1);  // queued to the GUI thread
    QCoreApplication::processEvents();
    EXPECT_EQ(prefixChanges, 2);
    EXPECT_EQ(Utilities::getValue("skuPrefix"), "B");
}

TEST(Settings, WritesReachTheFileAtTheNextTurnOfTheEventLoop) {
    FreshRoots roots;
    settings().setValue("skuPrefix", "LATER");
    settings().setValue("AbbreviateSalesRank", true);
    // No sync is called: the write was put off to the event loop, and one turn of it carries both
    // changes to the file.
    QCoreApplication::processEvents();
    const QByteArray file = readFile(Paths::settingsFile());
    EXPECT_TRUE(file.contains("skuPrefix=LATER")) << file.constData();
    EXPECT_TRUE(file.contains("AbbreviateSalesRank=1")) << file.constData();
}

TEST(Settings, FollowsTheRootsOfPaths) {
    QString firstRoot;
    {
        FreshRoots first;
        firstRoot = first.root();
        settings().setValue("sellerID", "SELLER-A");
        {
            FreshRoots second;
            // The same shared object now reads from the second root, so nothing of the first may
            // show through, not even a value held in memory.
            EXPECT_EQ(Utilities::getValue("sellerID"), "");
            settings().setValue("sellerID", "SELLER-B");
            EXPECT_EQ(Utilities::getValue("sellerID"), "SELLER-B");
        }
        // The inner FreshRoots has gone and the first root is back in force, with its value
        // untouched by the write made in between.
        EXPECT_EQ(Utilities::getValue("sellerID"), "SELLER-A");
        // The test neither synced nor ran the event loop, yet the first file holds the value, so
        // moving between roots must not lose a write that is still pending.
        EXPECT_TRUE(readFile(Paths::settingsFile()).contains("sellerID=SELLER-A"));
    }
}

TEST(Settings, TwoThreadsReadAndWriteWithoutStaleCopies) {
    FreshRoots roots;
    constexpr int kRounds = 2000;
    std::atomic<int> staleReads{0};
    std::atomic<int> published{0};
    // Each thread alone writes its own key, so reading that key back must give exactly the number
    // just written. Both write "shared", where either may win.
    auto writer = [&](const QString& own, const QString& other, bool publishes) {
        for (int i = 1; i <= kRounds; ++i) {
            settings().setValue(own, i);
            // Published only after the value is stored, so a number seen here promises that the
            // store already holds it.
            if (publishes) published.store(i);
            const qint64 seen = settings().integerValue(own);
            if (seen != i) ++staleReads;
            // The result is not used; the read is there to make the threads meet on each other's
            // keys.
            settings().integerValue(other);
            settings().setValue("shared", own + QString::number(i));
            if (!publishes) {
                // What the other thread has published must already be readable here.
                const int p = published.load();
                // The count is loaded before the store is read, so the value may be newer than p
                // but never older. The key is "a" because only the first thread publishes.
                if (settings().integerValue("a") < p) ++staleReads;
            }
        }
    };
    std::thread t1(writer, QString("a"), QString("b"), true);
    std::thread t2(writer, QString("b"), QString("a"), false);
    t1.join();
    t2.join();
    EXPECT_EQ(staleReads.load(), 0);
    EXPECT_EQ(settings().integerValue("a"), kRounds);
    EXPECT_EQ(settings().integerValue("b"), kRounds);
    const QString shared = Utilities::getValue("shared");
    // The last write of each thread carries the final round, so whichever came last, the value
    // ends in 2000.
    EXPECT_TRUE(shared == QString("a%1").arg(kRounds) || shared == QString("b%1").arg(kRounds)) << shared.toStdString();
    ASSERT_TRUE(settings().sync());
    const QByteArray file = readFile(Paths::settingsFile());
    EXPECT_TRUE(file.contains(QString("a=%1").arg(kRounds).toUtf8()));
    EXPECT_TRUE(file.contains(QString("b=%1").arg(kRounds).toUtf8()));
}

TEST(Settings, EndpointsAndRegisteredDefaults) {
    FreshRoots roots;
    EXPECT_EQ(settings().endpoint("SPAPIEndpointNA"), "https://sellingpartnerapi-na.amazon.com/");
    EXPECT_EQ(settings().valueOrDefault("marketplaceIndex"), "AMAZON.COM");
    // A stored empty text sets the two reads apart: endpoint takes it as not set and falls back to
    // the default, while valueOrDefault falls back only when the key is missing.
    settings().setValue("SPAPIEndpointNA", "");
    EXPECT_EQ(settings().endpoint("SPAPIEndpointNA"), "https://sellingpartnerapi-na.amazon.com/");
    EXPECT_EQ(settings().valueOrDefault("SPAPIEndpointNA"), "");
    settings().setValue("SPAPIEndpointNA", "http://127.0.0.1:4567/");
    EXPECT_EQ(settings().endpoint("SPAPIEndpointNA"), "http://127.0.0.1:4567/");
    // With neither a stored value nor a registered default, the answer is empty text.
    EXPECT_EQ(settings().endpoint("NoSuchKey"), "");
}

TEST(SettingsRegistry, NamesEveryKeyOnceAndEveryEndpointIsASecureAddressListedInTheReadme) {
    QSet<QString> seen;
    for (const SettingEntry& entry : SettingsRegistry::all()) {
        EXPECT_FALSE(seen.contains(entry.key)) << entry.key.toStdString();
        seen.insert(entry.key);
        EXPECT_GE(entry.subsystem, 1);
    }
    const QString readme = QString::fromUtf8(readFile(QStringLiteral(ORV_SOURCE_DIR) + "/README.md"));
    // Stops here when the README cannot be read, since otherwise each check below would fail for
    // the same reason.
    ASSERT_FALSE(readme.isEmpty());
    EXPECT_TRUE(readme.contains("~/.config/Nimbrel/Orvanta.conf"));
    const auto endpoints = SettingsRegistry::endpoints();
    EXPECT_GE(endpoints.size(), 20u);
    for (const SettingEntry& entry : endpoints) {
        SCOPED_TRACE(entry.key.toStdString());
        // An endpoint may be registered without a default address; one that has a default must use
        // https and have that address in the README as well.
        EXPECT_TRUE(entry.defaultValue.isEmpty() || entry.defaultValue.startsWith("https://"));
        EXPECT_TRUE(readme.contains("`" + entry.key + "`"));
        if (!entry.defaultValue.isEmpty()) {
            EXPECT_TRUE(readme.contains(entry.defaultValue));
        }
    }
    EXPECT_EQ(SettingsRegistry::defaultValue("SKUPattern"), "[PREFIX]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]");
    EXPECT_EQ(SettingsRegistry::defaultValue("NoSuchKey"), "");
}

TEST(Utilities, AppVersionIsTheShortVersionOfTheBuild) {
    EXPECT_EQ(Utilities::appVersion(), QStringLiteral(ORV_SHORT_VERSION));
    // Equality alone would also hold if the build defined the version as an empty text.
    EXPECT_FALSE(Utilities::appVersion().isEmpty());
}
