// The stored seller accounts: rows of Amazon, credentials built from them,
// and the tokens kept in the credential vault rather than in the store.
#include "SPAPITestSupport.h"

#include "app/Settings.h"
#include "app/Utilities.h"
#include "platform/CredentialVault.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace spapitest;

namespace {

// A vault whose writes (or reads) fail, as a locked keyring's would; counts reads.
class FlakyVault : public CredentialVault {
public:
    bool failWrites = false;
    bool failReads = false;
    // Counts attempts, not successes: it goes up before failReads is looked at, so a refused read
    // is counted too.
    int reads = 0;
    // The error text is set only when the caller passed somewhere to put it. A refused read
    // answers no value and never reaches the inner vault, so what was written before stays there
    // for a later read.
    std::optional<QString> read(const QString& name, QString* error) override {
        ++reads;
        if (failReads) {
            if (error) *error = "The keyring is locked";
            return std::nullopt;
        }
        return inner.read(name, error);
    }
    VaultResult write(const QString& name, const QString& secret) override {
        if (failWrites) return {false, "The keyring is locked"};
        return inner.write(name, secret);
    }
    // Removal shares the failWrites switch, because taking a secret out changes the vault just as
    // a write does.
    VaultResult remove(const QString& name) override {
        if (failWrites) return {false, "The keyring is locked"};
        return inner.remove(name);
    }
    // Holds the secrets themselves. The two switches only block the way to them, so a test can
    // turn a failure off again and find its earlier values.
    InMemoryCredentialVault inner;
};

// A vault that answers as the keyring does: through an event loop of its
// own, in which work posted to the GUI thread meanwhile runs.
class EventLoopVault : public InMemoryCredentialVault {
public:
    // Runs one short event loop before storing. The zero timer ends the loop, and work already
    // posted to this thread gets its turn inside it, so a caller of write can be re-entered before
    // the secret is kept.
    VaultResult write(const QString& name, const QString& secret) override {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        return InMemoryCredentialVault::write(name, secret);
    }
};

// Each test gets a fresh sandbox, but the token cache, the captured log and the installed vault
// are shared by the whole process. SetUp and TearDown reset those so that no test sees another's
// tokens or messages.
class AccountStore : public ::testing::Test {
protected:
    void SetUp() override {
        SPAPIUpgrade::forgetCachedTokens();
        Log::clearCapture();
    }
    // A vault that a test declared locally is already destroyed when this runs, so the fixture's
    // own vault has to be put back before anything asks for a token again.
    void TearDown() override {
        CredentialVault::install(&fx.vault);
        SPAPIUpgrade::forgetCachedTokens();
    }
    // Fetches without a filter or a sort order, so tests check the count before they rely on an
    // element's position.
    QList<Amazon*> rows() { return fx.mainContext()->fetchObjects<Amazon>(Amazon::fetchRequest()); }
    // A file that cannot be opened gives the same empty array as an empty file, so callers that
    // need real content must check for it.
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every file of the data folder (the store, its journal) and the settings file.
    QByteArray everyStoredByte() {
        // Settings may still be held in memory; without the sync the scan could miss a value that
        // is about to be written.
        Settings::shared().sync();
        QByteArray all = bytesOf(Settings::shared().fileName());
        // Guards against an empty scan: a check that a secret is absent would pass for nothing if
        // the settings file had not been read.
        EXPECT_FALSE(all.isEmpty());
        const QDir data(Paths::dataFolder());
        for (const QString& name : data.entryList(QDir::Files)) all += bytesOf(data.filePath(name));
        return all;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so its vault is still
    // alive when TearDown installs it.
    SandboxFixture fx;
};

TEST_F(AccountStore, FirstUseOfAMarketplaceCreatesItsAccount) {
    // The second argument is the selected seller id, which the newly created account takes over.
    fx.selectMarketplace("AMAZON.CA", "SELLER-1");
    CredentialRef account = SPAPIUpgrade::getActiveAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->sellerid, "SELLER-1");
    EXPECT_EQ(account->marketplaceid, kCA);
    EXPECT_TRUE(account->access_token.isEmpty());
    // isEmpty is also true for a null QString, so this second check is what tells an empty text
    // from a missing one.
    EXPECT_FALSE(account->access_token.isNull());
    EXPECT_TRUE(account->refresh_token.isEmpty());
    EXPECT_FALSE(account->totenExpireDateUTC);

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->merchantid(), "SELLER-1");
    EXPECT_EQ(stored[0]->marketplaceid(), kCA);
    EXPECT_FALSE(stored[0]->token_expire_utc().isValid());

    // The next call finds it.
    fx.selectMarketplace("AMAZON.CA", "SOMEONE-ELSE");
    // The selection now names another seller, but the marketplace already has a row, and the
    // stored seller id wins over the selected one.
    EXPECT_EQ(SPAPIUpgrade::getActiveAccount()->sellerid, "SELLER-1");
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(AccountStore, ARowWithoutTokensReadsAsEmptyTexts) {
    StoreContext* context = fx.mainContext();
    // Only the marketplace id is set, so seller id, tokens and expiry are all absent in the row
    // and must be turned into empty texts or an unset date.
    Amazon* row = context->insertNewObject<Amazon>();
    row->setMarketplaceid(kUS);
    ASSERT_TRUE(context->save());
    CredentialRef account = SPAPIUpgrade::getAccount(row);
    ASSERT_TRUE(account);
    EXPECT_FALSE(account->sellerid.isNull());
    EXPECT_TRUE(account->sellerid.isEmpty());
    EXPECT_FALSE(account->access_token.isNull());
    EXPECT_FALSE(account->refresh_token.isNull());
    EXPECT_FALSE(account->totenExpireDateUTC);
    EXPECT_FALSE(SPAPIUpgrade::getAccount(nullptr));
}

TEST_F(AccountStore, SavingUpdatesTheRowOfItsMarketplaceOrInsertsOne) {
    auto us = std::make_shared<CredentialData>();
    us->sellerid = "S1";
    us->marketplaceid = kUS;
    us->access_token = "Atza|one";
    us->refresh_token = "Atzr|one";
    us->totenExpireDateUTC = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    EXPECT_TRUE(SPAPIUpgrade::Save(us));
    // Saving the same account twice checks that the second save finds the first one's row by
    // marketplace instead of inserting another.
    EXPECT_TRUE(SPAPIUpgrade::Save(us));
    EXPECT_EQ(rows().size(), 1);

    us->sellerid = "S2";
    us->access_token = "Atza|two";
    // Clearing the date tests that an update also removes an old value: the row still holds 10:00
    // UTC from the earlier saves.
    us->totenExpireDateUTC.reset();
    EXPECT_TRUE(SPAPIUpgrade::Save(us));
    // The copy differs from the US account only in its marketplace id, so the second row can come
    // from nothing else.
    auto ca = std::make_shared<CredentialData>(*us);
    ca->marketplaceid = kCA;
    EXPECT_TRUE(SPAPIUpgrade::Save(ca));
    EXPECT_EQ(rows().size(), 2);

    // Save leaves the tokens in memory. Dropping them makes the lookup below prove what was really
    // kept.
    SPAPIUpgrade::forgetCachedTokens();
    CredentialRef back = SPAPIUpgrade::getAccountByMarketplaceId(kUS);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sellerid, "S2");
    EXPECT_EQ(back->access_token, "Atza|two");
    EXPECT_EQ(back->refresh_token, "Atzr|one");
    EXPECT_FALSE(back->totenExpireDateUTC);  // absent is written as absent

    // Lookups compare the id exactly.
    EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId(kUS.toLower()));
    // A valid marketplace id that has no saved account gives a null reference; unlike
    // getActiveAccount, this lookup creates nothing.
    EXPECT_FALSE(SPAPIUpgrade::getAccountByMarketplaceId("A1F83G8C2ARO7P"));
    // Each lookup builds a new object.
    EXPECT_NE(SPAPIUpgrade::getAccountByMarketplaceId(kUS), SPAPIUpgrade::getAccountByMarketplaceId(kUS));
}

TEST_F(AccountStore, TokensNeverReachTheStoreFileOrTheSettingsFile) {
    // Puts a seller id into the settings that differs from the one saved below, so each marker
    // shows which of the two files the scan has read.
    fx.selectMarketplace("AMAZON.COM", "SELLER-7");
    auto account = std::make_shared<CredentialData>();
    account->sellerid = "MERCHANT-IN-STORE-42";
    account->marketplaceid = kUS;
    account->access_token = "Atza|ACCESS-SECRET-4711";
    account->refresh_token = "Atzr|REFRESH-SECRET-0815";
    account->totenExpireDateUTC = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(SPAPIUpgrade::Save(account));

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1);
    // The columns must be null and not merely hold other text: the tokens belong under their
    // marketplace's names in the vault.
    EXPECT_TRUE(stored[0]->isNull("access_token"));
    EXPECT_TRUE(stored[0]->isNull("refresh_token"));
    EXPECT_EQ(fx.vault.read(SPAPIUpgrade::accessTokenName(kUS)), "Atza|ACCESS-SECRET-4711");
    EXPECT_EQ(fx.vault.read(SPAPIUpgrade::refreshTokenName(kUS)), "Atzr|REFRESH-SECRET-0815");

    const QByteArray bytes = everyStoredByte();
    EXPECT_TRUE(bytes.contains("MERCHANT-IN-STORE-42"));  // the scan does see the store ...
    EXPECT_TRUE(bytes.contains("SELLER-7"));              // ... and the settings
    EXPECT_FALSE(bytes.contains("ACCESS-SECRET-4711"));
    EXPECT_FALSE(bytes.contains("REFRESH-SECRET-0815"));
    // Both tokens contain the word SECRET, so one search per line covers them.
    for (const QString& line : Log::captured()) EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();

    // With the memory cleared, readiness and the refresh token below can only come from the vault.
    SPAPIUpgrade::forgetCachedTokens();
    SPAPIUtils::installApplicationHooks();
    EXPECT_TRUE(Utilities::isMWSReady());
    EXPECT_EQ(SPAPIUpgrade::getActiveAccount()->refresh_token, "Atzr|REFRESH-SECRET-0815");
}

TEST_F(AccountStore, ALegacyRowIsReadAsItStandsAndItsTokensMoveAtTheNextSave) {
    StoreContext* context = fx.mainContext();
    Amazon* row = context->insertNewObject<Amazon>();
    row->setMerchantid("LEGACY");
    row->setMarketplaceid(kUS);
    // Writes the tokens straight into the row's columns, bypassing Save, to build a row whose
    // tokens are not in the vault.
    row->setAccess_token("Atza|LEGACY-ACCESS");
    row->setRefresh_token("Atzr|LEGACY-REFRESH");
    ASSERT_TRUE(context->save());

    CredentialRef account = SPAPIUpgrade::getAccountByMarketplaceId(kUS);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->access_token, "Atza|LEGACY-ACCESS");
    EXPECT_EQ(account->refresh_token, "Atzr|LEGACY-REFRESH");

    // Saving the account just read, with no change to it, is enough to move its tokens: they go to
    // the vault and the row's columns become null.
    ASSERT_TRUE(SPAPIUpgrade::Save(account));
    EXPECT_TRUE(row->isNull("access_token"));
    EXPECT_TRUE(row->isNull("refresh_token"));
    // Asks with SQL as well, so the check does not rest on the row object in memory alone.
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM Amazon WHERE access_token IS NULL AND refresh_token IS NULL"), 1);
    SPAPIUpgrade::forgetCachedTokens();
    CredentialRef again = SPAPIUpgrade::getAccountByMarketplaceId(kUS);
    EXPECT_EQ(again->refresh_token, "Atzr|LEGACY-REFRESH");
    EXPECT_EQ(fx.vault.read(SPAPIUpgrade::refreshTokenName(kUS)), "Atzr|LEGACY-REFRESH");
}

TEST_F(AccountStore, TokensAreReadFromTheVaultOnceThenKeptInMemory) {
    FlakyVault vault;
    CredentialVault::install(&vault);
    auto account = std::make_shared<CredentialData>();
    account->marketplaceid = kUS;
    account->refresh_token = "Atzr|r";
    ASSERT_TRUE(SPAPIUpgrade::Save(account));
    // Save fills the memory too, so without this the loop would never need the vault.
    SPAPIUpgrade::forgetCachedTokens();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SPAPIUpgrade::getAccountByMarketplaceId(kUS)->refresh_token, "Atzr|r");
    // The first lookup reads both names and the other two read none; without the memory the count
    // would be 6. The access token was never set, so its absence is remembered as well.
    EXPECT_EQ(vault.reads, 2);  // access and refresh token, once
}

TEST_F(AccountStore, AVaultThatCannotWriteKeepsTheTokensForThisRunOnly) {
    FlakyVault vault;
    vault.failWrites = true;
    CredentialVault::install(&vault);
    auto account = std::make_shared<CredentialData>();
    account->sellerid = "S";
    account->marketplaceid = kUS;
    account->access_token = "Atza|MEMORY-ONLY";
    account->refresh_token = "Atzr|MEMORY-ONLY";
    // The return value speaks for the store only. A vault failure is reported through the log and
    // does not make Save fail.
    EXPECT_TRUE(SPAPIUpgrade::Save(account));  // the store was saved

    EXPECT_TRUE(Log::capturedContains("The credential store could not keep the tokens of the account for marketplace "
                                      "ATVPDKIKX0DER (The keyring is locked); they are kept in memory until the "
                                      "program quits"));
    for (const QString& line : Log::captured()) EXPECT_FALSE(line.contains("MEMORY-ONLY"));
    EXPECT_EQ(SPAPIUpgrade::getAccountByMarketplaceId(kUS)->refresh_token, "Atzr|MEMORY-ONLY");
    // The refused tokens must not fall back into the row or the settings, where they would lie in
    // plain text.
    EXPECT_FALSE(everyStoredByte().contains("MEMORY-ONLY"));

    // The next run (nothing in memory) finds no tokens.
    SPAPIUpgrade::forgetCachedTokens();
    EXPECT_TRUE(SPAPIUpgrade::getAccountByMarketplaceId(kUS)->refresh_token.isEmpty());
}

TEST_F(AccountStore, AVaultThatCannotBeReadGivesEmptyTokensAndIsAskedAgain) {
    FlakyVault vault;
    CredentialVault::install(&vault);
    auto account = std::make_shared<CredentialData>();
    account->marketplaceid = kUS;
    account->refresh_token = "Atzr|r";
    ASSERT_TRUE(SPAPIUpgrade::Save(account));
    SPAPIUpgrade::forgetCachedTokens();
    vault.failReads = true;
    // A failed read still yields an account, with an empty refresh token, and the reason goes to
    // the log.
    EXPECT_TRUE(SPAPIUpgrade::getAccountByMarketplaceId(kUS)->refresh_token.isEmpty());
    EXPECT_TRUE(Log::capturedContains("The tokens of the account for marketplace ATVPDKIKX0DER could not be read "
                                      "from the credential store: The keyring is locked"));
    vault.failReads = false;
    // A failed read must not be remembered as "no token". If it were, this lookup would answer
    // empty from memory although the vault can be read again.
    EXPECT_EQ(SPAPIUpgrade::getAccountByMarketplaceId(kUS)->refresh_token, "Atzr|r");
}

TEST_F(AccountStore, TheAccountIsReadyWithASellerIdAndARefreshToken) {
    // Utilities::isMWSReady answers through a check that is installed here; the last lines of the
    // test remove it again.
    SPAPIUtils::installApplicationHooks();
    fx.selectMarketplace("AMAZON.COM", "SELLER-9");
    EXPECT_FALSE(Utilities::isMWSReady());  // a new account: no refresh token
    CredentialRef account = SPAPIUpgrade::getActiveAccount();
    account->refresh_token = "Atzr|x";
    // The refresh token is now present, so the missing seller id alone keeps the account from
    // being ready.
    account->sellerid = "";
    SPAPIUpgrade::Save(account);
    EXPECT_FALSE(Utilities::isMWSReady());  // no seller id
    account->sellerid = "SELLER-9";
    SPAPIUpgrade::Save(account);
    EXPECT_TRUE(Utilities::isMWSReady());
    EXPECT_TRUE(SPAPIUtils::isMWSReady());
    // With no check installed the answer is false, even though the saved account is complete.
    Utilities::setMWSReadyTest(nullptr);
    EXPECT_FALSE(Utilities::isMWSReady());
}

TEST_F(AccountStore, CallsFromAWorkerThreadRunTheirStoreWorkOnTheGuiThread) {
    std::atomic<bool> done{false};
    // A plain variable is enough: the worker assigns it before it sets done, and the test reads it
    // only after done is seen and the thread is joined.
    CredentialRef found;
    std::thread worker([&] {
        auto account = std::make_shared<CredentialData>();
        account->sellerid = "W";
        account->marketplaceid = kUS;
        account->refresh_token = "Atzr|w";
        SPAPIUpgrade::Save(account);
        SPAPIUpgrade::forgetCachedTokens();
        found = SPAPIUpgrade::getAccountByMarketplaceId(kUS);
        done = true;
    });
    // The GUI thread has to stay free for the worker's store work. Joining right away would leave
    // each thread waiting for the other.
    Dispatch::waitUntil([&] { return done.load(); });
    worker.join();
    // Comes after the join because a failed ASSERT returns at once, and destroying a thread that
    // is still joinable ends the program.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->refresh_token, "Atzr|w");
}

TEST(Addresses, EndpointsAndSellerSites) {
    struct Case {
        QString id;
        QString endpoint;  // API_EndPoint
        QString sellerSite;
    };
    // Ids in lower and upper case are mixed on purpose: unlike the stored account lookup, these
    // tables ignore case. An unknown id gets the European endpoint but no seller site, and an
    // empty id gets neither.
    const Case cases[] = {
        {"", "", ""},
        {"a2euq1wtgctbg2", "https://sellingpartnerapi-na.amazon.com/", "https://sellercentral.amazon.ca/"},
        {"ATVPDKIKX0DER", "https://sellingpartnerapi-na.amazon.com/", "https://sellercentral.amazon.com/"},
        {"a1f83g8c2aro7p", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral-europe.amazon.com/"},
        {"A1805IZSGTT6HS", "https://sellingpartnerapi-eu.amazon.com/", "https://sellercentral.amazon.nl/"},
        {"A1VC38T7YXB528", "https://sellingpartnerapi-fe.amazon.com/", "https://sellercentral.amazon.co.jp/"},
        {"NOT-A-MARKETPLACE", "https://sellingpartnerapi-eu.amazon.com/", ""},
    };
    for (const Case& c : cases) {
        CredentialData credential;
        credential.marketplaceid = c.id;
        EXPECT_EQ(credential.API_EndPoint(), c.endpoint) << c.id.toStdString();
        EXPECT_EQ(SPAPIUtils::getSellerCentralURL(c.id), c.sellerSite) << c.id.toStdString();
    }
    // Called directly, the endpoint lookup treats an empty id like an unknown one; the empty
    // answer in the table above comes from API_EndPoint.
    EXPECT_EQ(SPAPIUtils::getSPAPIEndpoint(""), "https://sellingpartnerapi-eu.amazon.com/");
    EXPECT_EQ(SPAPIUtils::getAWSRegion("a2q3y263d00kwc"), "us-east-1");
    EXPECT_EQ(SPAPIUtils::getAWSRegion("A39IBJ37TRP1C6"), "us-west-2");
    EXPECT_EQ(SPAPIUtils::getAWSRegion("A21TJRUUN4KGV"), "eu-west-1");
}

TEST(Addresses, TheDeveloperIdOfTheMarketplacesRegion) {
    const QStringList ids{"ATVPDKIKX0DER", "a2q3y263d00kwc", "A1F83G8C2ARO7P", "A1805IZSGTT6HS",
                          "NOT-A-MARKETPLACE", "", "A1VC38T7YXB528", "A39IBJ37TRP1C6"};
    // Until the build supplies them, every region's id is empty.
    for (const QString& id : ids) EXPECT_EQ(SPAPIUtils::getDeveloperId(id), "") << id.toStdString();

    // The spaces around the number check that the setting is trimmed before use.
    Settings::shared().setValue(QStringLiteral("SPAPIDeveloperIdNA"), QStringLiteral(" 123456789012 "));
    Settings::shared().setValue(QStringLiteral("SPAPIDeveloperIdEU"), QStringLiteral("210987654321"));
    // Matches ids position by position. The unknown and the empty id take the EU value, and the
    // last two stay empty because no setting was made for their region.
    const QStringList expected{"123456789012", "123456789012", "210987654321", "210987654321",
                               "210987654321", "210987654321", "", ""};
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(SPAPIUtils::getDeveloperId(ids[i]), expected[i]) << ids[i].toStdString();
    }
}

}  // namespace

namespace {

// Two first saves of one marketplace's account, the second arriving while the
// first waits for the keyring: one row, holding the last one's values.
TEST_F(AccountStore, TwoFirstSavesOfOneMarketplaceLeaveOneRow) {
    EventLoopVault vault;
    CredentialVault::install(&vault);
    auto first = std::make_shared<CredentialData>();
    first->sellerid = "S1";
    first->marketplaceid = kUS;
    first->refresh_token = "Atzr|first";
    auto second = std::make_shared<CredentialData>(*first);
    second->sellerid = "S2";
    second->refresh_token = "Atzr|second";
    bool secondSaved = false;
    // Only queued here. It runs once this thread turns its event loop, which first happens inside
    // the vault write of the save below.
    Dispatch::asyncMain([&] { secondSaved = SPAPIUpgrade::Save(second); });
    EXPECT_TRUE(SPAPIUpgrade::Save(first));
    // Gives the queued save a turn in case it did not run during the first one, so that
    // secondSaved is settled before it is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(secondSaved);

    const QList<Amazon*> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->marketplaceid(), kUS);
    // The second save runs to its end while the first waits in the vault, and inserts the row with
    // S2. The first then resumes and must find that row and overwrite it with S1; a lookup made
    // only before the wait would have led to a second row.
    EXPECT_EQ(stored.first()->merchantid(), "S1");  // the first save wrote its row last
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM Amazon"), 1);
}

}  // namespace
