// The seller's shipping templates: the product-type definition and its schema
// document over the sandbox, the retries of the definition request, the
// cache file per country and the schema walk.
#include "catalog/ProductTypeAPI.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"
#include "support/LocalServer.h"
#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

const QString kUS = QStringLiteral("ATVPDKIKX0DER");
const QString kUK = QStringLiteral("A1F83G8C2ARO7P");
const QString kDE = QStringLiteral("A1PA6795UKMFR9");
// Used to pick requests out of the sandbox's record by path. The product type follows the last
// slash, so the constant covers the whole family of definition requests, and it does not match the
// document downloads.
const QString kDefinitions = QStringLiteral("/definitions/2020-09-01/productTypes/");
const QString kDocuments = QStringLiteral("/definitions-documents/");

// The order written here is not the order in the file: the cache test expects the pairs sorted by
// id, with "4a7d..." first and "legacy-..." last.
const ShippingTemplates kUSTemplates{{"legacy-template-id", "Migrated Template"},
                                     {"4a7d1c2e-93b5-4f0e-8c61-2b9e5d3f7a10", "Prime Template"},
                                     {"b58e0f3a-1c2d-4e6f-9a87-65c4d3b2a190", "Free Economy"}};
const ShippingTemplates kUKTemplates{{"legacy-template-id", "Migrated Template"},
                                     {"c31f9e7d-5a40-4b2c-8e16-0d9a7b6c5e42", "Royal Mail 48"}};

// Builds the path by hand instead of asking ProductTypeAPI, so that a test can compare the two.
QString cacheFile(const QString& countryCode) {
    return Paths::productFolder() + QStringLiteral("/ShippingTemplate_") + countryCode + QStringLiteral(".txt");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // QFile creates a missing file but not a missing folder, and the product folder may not exist
    // yet in a fresh fixture.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The assertion leaves this helper only; the calling test runs on after a failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file gives nullopt and an empty one gives an empty array. The tests depend on that
// difference, since an empty cache file is a state of its own.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// A schema document whose merchant_shipping_group value holds `value`.
QJsonObject schemaWithValue(const QJsonObject& value) {
    // Spells out the route the schema walk takes: properties, merchant_shipping_group, items,
    // properties, value. The ids are read from `enum` and the names from `enumNames` inside that
    // last object.
    return {{"properties",
             QJsonObject{{"merchant_shipping_group",
                          QJsonObject{{"type", "array"},
                                      {"items", QJsonObject{{"type", "object"},
                                                            {"properties", QJsonObject{{"value", value}}}}}}}}}};
}

// Gives each test a sandbox marketplace, a test clock and an alert recorder, with a US account
// connected. Tests script the sandbox, call ProductTypeAPI, then compare four traces: requests
// received, sleeps asked for, usage rows stored and alerts shown.
class ProductTypes : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock has to be in place before select(), which dates the token's expiry from it.
        clock = &fx.useTestClock();
        select("AMAZON.COM", kUS);
        Log::clearCapture();
    }

    // Selects the marketplace and connects an account for it (a valid access token).
    CredentialRef select(const QString& marketplaceName, const QString& marketplaceId, const QString& sellerId = {}) {
        // The marketplace is selected with the sandbox's own seller even when `sellerId` names
        // another. Only the account then carries the foreign id, which is how a test provokes a
        // refusal.
        fx.selectMarketplace(marketplaceName, sb.sellerId());
        auto account = std::make_shared<CredentialData>();
        account->sellerid = sellerId.isEmpty() ? sb.sellerId() : sellerId;
        account->marketplaceid = marketplaceId;
        account->refresh_token = sb.issueRefreshToken();
        account->access_token = sb.issueAccessToken(3600);
        // Expiry is counted on the test clock, so the first request finds a valid token and no
        // renewal disturbs the request counts.
        account->totenExpireDateUTC = clock->now().addSecs(3600);
        EXPECT_TRUE(SPAPIUpgrade::Save(account));
        return account;
    }

    // Reduces the recorded sleeps to milliseconds, so that both the number of waits and their
    // lengths can be compared at once.
    std::vector<qint64> sleepsMs() const {
        std::vector<qint64> out;
        for (auto d : clock->sleeps()) out.push_back(d.count());
        return out;
    }

    // Collects the status stored for each definition attempt, so a retried call can be read as a
    // sequence such as 429, 429, 200. It also checks that no other API name was recorded.
    QList<qint64> usageCodes() {
        QList<qint64> codes;
        for (APIUsage* row : fx.mainContext()->fetchObjects<APIUsage>(APIUsage::fetchRequest())) {
            EXPECT_EQ(row->apiname(), "getDefinitionsProductType");
            codes.append(row->errorcode());
        }
        return codes;
    }

    // Declared first because `sb` is a reference into it, and members are initialised in the order
    // of declaration.
    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    // Not owned: it points at the clock that the fixture hands out in SetUp.
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
};

TEST_F(ProductTypes, TemplatesComeFromTheSchemaAndAreCachedPerCountry) {
    auto templates = ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false);
    // Stops here if nothing came back, since the next line dereferences the result.
    ASSERT_TRUE(templates);
    EXPECT_EQ(*templates, kUSTemplates);

    // The definition request.
    ASSERT_EQ(sb.requestCount(kDefinitions), 1);
    const SandboxRequest definition = *sb.lastRequest(kDefinitions);
    EXPECT_EQ(definition.method, "GET");
    EXPECT_EQ(definition.path, "/definitions/2020-09-01/productTypes/PRODUCT");
    EXPECT_EQ(definition.rawQuery, "marketplaceIds=ATVPDKIKX0DER&requirements=LISTING&sellerId=A1SBXSELLER001");
    EXPECT_EQ(definition.header("Accept"), "application/json");
    EXPECT_FALSE(definition.header("x-amz-access-token").isEmpty());
    // A single row although two requests went out: the document download is not recorded as API
    // usage.
    EXPECT_EQ(usageCodes(), (QList<qint64>{200}));
    // The schema document: downloaded once, without the marketplace's token.
    ASSERT_EQ(sb.requestCount(kDocuments), 1);
    const SandboxRequest document = *sb.lastRequest(kDocuments);
    EXPECT_EQ(document.status, 200);
    // The link is already signed through its query. The storage answers 400 when the token is sent
    // along, as the sandbox test further down shows.
    EXPECT_FALSE(document.hasHeader("x-amz-access-token"));
    EXPECT_TRUE(document.rawQuery.contains("X-Amz-Signature="));

    // The cache file: id, tab, name; line feeds between pairs only; UTF-8.
    EXPECT_EQ(readFile(cacheFile("US")), QByteArray("4a7d1c2e-93b5-4f0e-8c61-2b9e5d3f7a10\tPrime Template\n"
                                                    "b58e0f3a-1c2d-4e6f-9a87-65c4d3b2a190\tFree Economy\n"
                                                    "legacy-template-id\tMigrated Template"));
    EXPECT_TRUE(alerts.shown().empty());

    // Read again: from the file.
    EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false), kUSTemplates);
    // The count has not moved, so the second load was served without asking the marketplace.
    EXPECT_EQ(sb.requestCount(kDefinitions), 1);

    // Another country has a file of its own.
    select("AMAZON.UK", kUK);
    // The file follows the marketplace selected at the time of the call, so selecting another one
    // is enough to change it.
    EXPECT_EQ(ProductTypeAPI::getShippingGroupFile(), cacheFile("UK"));
    EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false), kUKTemplates);
    EXPECT_EQ(sb.lastRequest(kDefinitions)->queryValue("marketplaceIds"), kUK);
    EXPECT_EQ(sb.requestCount(kDefinitions), 2);
    EXPECT_TRUE(QFile::exists(cacheFile("UK")));

    // Back to the first: its file still serves.
    select("AMAZON.COM", kUS);
    EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false), kUSTemplates);
    // Still the two requests made so far, one per country: fetching the UK templates did not
    // replace or invalidate the US file.
    EXPECT_EQ(sb.requestCount(kDefinitions), 2);
    EXPECT_TRUE(sleepsMs().empty());
}

TEST_F(ProductTypes, ACacheWithPairsIsUsedAsItStands) {
    struct Case {
        const char* name;
        QByteArray file;
        ShippingTemplates expected;
    };
    // A usable line has exactly one tab. Lines that break this are dropped one by one, and a
    // single good line is enough for the whole file to count as a cache.
    const Case cases[] = {
        {"two lines", "T1\tFirst\nT2\tSecond", {{"T1", "First"}, {"T2", "Second"}}},
        {"a line with two tabs is skipped", "A\tx\ty\nB\tBee", {{"B", "Bee"}}},
        {"lines without a tab are skipped", "header\nC\tSee\n\n", {{"C", "See"}}},
        {"non-ASCII names", "D\tVersand nach \xc3\x96sterreich", {{"D", QStringLiteral("Versand nach Österreich")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(cacheFile("US"), c.file);
        EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false), c.expected);
        EXPECT_EQ(readFile(cacheFile("US")), c.file);  // not rewritten
    }
    // Counts requests to any path: with a usable cache nothing is sent, not even for a token.
    EXPECT_EQ(sb.requestCount(), 0);
}

TEST_F(ProductTypes, ACacheWithoutPairsIsFetchedAgainAndRewritten) {
    // The third content does have one tab, but its bytes are not valid UTF-8, so the file as a
    // whole yields no pairs.
    const QByteArray files[] = {"", "no tab here\nnor here", "\xff\xfe not UTF-8\tx"};
    int round = 0;
    for (const QByteArray& file : files) {
        SCOPED_TRACE(round);
        writeFile(cacheFile("US"), file);
        EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false), kUSTemplates);
        // One further request per round, so the rewritten file of the previous round has no
        // influence once it is overwritten above.
        EXPECT_EQ(sb.requestCount(kDefinitions), ++round);
        EXPECT_EQ(ProductTypeAPI::loadExistingShipping(), kUSTemplates);
    }
}

TEST_F(ProductTypes, ARefreshAsksTheMarketplaceEvenWithACache) {
    writeFile(cacheFile("US"), "OLD\tOld Template");
    // Passing true skips the cache. The fetched set replaces the file instead of being merged into
    // it, so the "OLD" entry is gone afterwards.
    EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(true), kUSTemplates);
    EXPECT_EQ(sb.requestCount(kDefinitions), 1);
    EXPECT_EQ(ProductTypeAPI::loadExistingShipping(), kUSTemplates);
}

TEST_F(ProductTypes, NamesRoundTripThroughTheCacheAndTheSandbox) {
    const ShippingTemplates written{{"id-1", QStringLiteral("Versand nach Österreich")},
                                    {"id-2", QStringLiteral("配送テンプレート")},
                                    {"id-3", QStringLiteral("Envío 24 h")}};
    ProductTypeAPI::saveNewGroup(written);
    const QByteArray bytes = *readFile(cacheFile("US"));
    // No byte order mark: it would become part of the first id when the file is read back.
    EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf"));
    // Line feeds stand between pairs only, so the last line has none.
    EXPECT_FALSE(bytes.endsWith('\n'));
    EXPECT_EQ(ProductTypeAPI::loadExistingShipping(), written);

    // Nothing to save leaves the file alone.
    ProductTypeAPI::saveNewGroup(std::nullopt);
    EXPECT_EQ(readFile(cacheFile("US")), bytes);

    // From the marketplace, on a marketplace whose names are not ASCII.
    select("AMAZON.DE", kDE);
    const auto german = ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->value("e82a4b6c-7d19-4f3e-a5b0-c1d2e3f4a5b6"), QStringLiteral("Versand nach Österreich"));
    EXPECT_EQ(ProductTypeAPI::loadExistingShipping(), german);
    // Looks at the raw bytes, since reading back through the same class would not reveal a wrong
    // encoding used both ways.
    EXPECT_TRUE(readFile(cacheFile("DE"))->contains("Versand nach \xc3\x96sterreich"));
}

TEST_F(ProductTypes, TheSchemaPairsIdsWithNamesByPosition) {
    struct Case {
        const char* name;
        QJsonObject schema;
        std::optional<ShippingTemplates> expected;
    };
    // The number of names decides. Three ids with one name give one pair, and an id without names
    // gives an empty set. One id with two names gives nullopt, because the second name has no id.
    // A missing shipping group or missing properties also give nullopt, while a group whose value
    // is empty gives an empty set.
    const Case cases[] = {
        {"two ids and two names",
         schemaWithValue({{"enum", QJsonArray{"id-a", "id-b"}}, {"enumNames", QJsonArray{"Name A", "Name B"}}}),
         ShippingTemplates{{"id-a", "Name A"}, {"id-b", "Name B"}}},
        {"more ids than names",
         schemaWithValue({{"enum", QJsonArray{"id-a", "id-b", "id-c"}}, {"enumNames", QJsonArray{"Name A"}}}),
         ShippingTemplates{{"id-a", "Name A"}}},
        {"fewer ids than names",
         schemaWithValue({{"enum", QJsonArray{"id-a"}}, {"enumNames", QJsonArray{"Name A", "Name B"}}}), std::nullopt},
        {"names without ids", schemaWithValue({{"enumNames", QJsonArray{"Name A"}}}), std::nullopt},
        {"no names", schemaWithValue({{"enum", QJsonArray{"id-a"}}}), ShippingTemplates{}},
        {"no value", schemaWithValue({}), ShippingTemplates{}},
        {"no shipping group", QJsonObject{{"properties", QJsonObject{{"condition_type", QJsonObject{}}}}},
         std::nullopt},
        {"no properties", QJsonObject{{"type", "object"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto schema = ProductTypeSchema::initFromDictionary(c.schema);
        // Both ways to fail, a schema that cannot be read and one without usable templates, are
        // folded into nullopt.
        EXPECT_EQ(schema ? schema->shippingTemplates() : std::nullopt, c.expected);

        // The same document served by the marketplace.
        sb.setProductTypeSchema(kUS, c.schema);
        // A known content shows afterwards whether the file was replaced or left alone.
        writeFile(cacheFile("US"), "KEEP\tKept");
        const int before = sb.requestCount(kDocuments);
        EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(true), c.expected);
        // The document is downloaded in every case; whether it is usable is only known after
        // reading it.
        EXPECT_EQ(sb.requestCount(kDocuments), before + 1);
        if (c.expected) {
            // This branch includes the empty set, which clears the "KEEP" entry from the file.
            EXPECT_EQ(ProductTypeAPI::loadExistingShipping(), c.expected);
        } else {
            EXPECT_EQ(readFile(cacheFile("US")), QByteArray("KEEP\tKept"));  // left as it was
        }
    }
    // A schema without shipping templates is not reported to the user as an error.
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(ProductTypes, ASchemaWithoutTemplatesLeavesAnEmptyCacheThatIsAskedAgain) {
    sb.setShippingTemplates(kUS, {});
    auto templates = ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false);
    ASSERT_TRUE(templates);
    EXPECT_TRUE(templates->isEmpty());
    // The file exists but holds no bytes. It has no pairs, so the next load does not accept it as
    // a cache and picks up templates the seller has added since.
    EXPECT_EQ(readFile(cacheFile("US")), QByteArray());

    sb.setShippingTemplates(kUS, {{"new-id", "New Template"}});
    EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false),
              (ShippingTemplates{{"new-id", "New Template"}}));
    EXPECT_EQ(sb.requestCount(kDefinitions), 2);
}

TEST_F(ProductTypes, ThrottlingIsRetriedSixTimesOneSecondApartThenShown) {
    // More refusals than the client makes attempts, so it is the client's own limit that ends the
    // run.
    sb.throttleNext(10, kDefinitions);
    // An empty file forces a request and must still be empty at the end.
    writeFile(cacheFile("US"), "");
    EXPECT_FALSE(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false));

    EXPECT_EQ(sb.requestCount(kDefinitions), 6);
    EXPECT_EQ(sb.requestCount(kDocuments), 0);
    // Six waits for six attempts: the client sleeps after the last refusal too, before it gives
    // up. The round brackets build six elements of 1000; braces would build the two elements 6 and
    // 1000.
    EXPECT_EQ(sleepsMs(), (std::vector<qint64>(6, 1000)));
    EXPECT_EQ(usageCodes(), (QList<qint64>(6, 429)));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "RETRY");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(readFile(cacheFile("US")), QByteArray());  // untouched
}

TEST_F(ProductTypes, AThrottledAttemptThenSuccessGivesTheTemplates) {
    sb.throttleNext(2, kDefinitions);
    // Two refusals and one success make three attempts, with a wait after each refusal and none
    // after the success.
    EXPECT_EQ(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false), kUSTemplates);
    EXPECT_EQ(sb.requestCount(kDefinitions), 3);
    EXPECT_EQ(sleepsMs(), (std::vector<qint64>{1000, 1000}));
    EXPECT_EQ(usageCodes(), (QList<qint64>{429, 429, 200}));
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(ProductTypes, AnExpiredTokenIsDroppedRenewedAndTriedAgainAfterOneSecond) {
    sb.expireTokenNext(1, kDefinitions);
    ProductTypeAPI client = ProductTypeAPI::InitUsingDefaultAccount();
    // Copied before the call, because the renewal changes the access token of the client's
    // credential.
    const QString firstToken = client.credential->access_token;
    EXPECT_EQ(client.loadShippingTemplate(false), kUSTemplates);

    const auto sent = sb.requests(kDefinitions);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("x-amz-access-token"), firstToken.toUtf8());
    // The second attempt has to carry the renewed token; sending the old one again would only be
    // refused again.
    EXPECT_NE(sent[1].header("x-amz-access-token"), sent[0].header("x-amz-access-token"));
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken"), 1);
    EXPECT_EQ(sleepsMs(), (std::vector<qint64>{1000}));
    EXPECT_TRUE(alerts.shown().empty());
}

// The marketplace's refusal of a token (403, the reason in details): renewed
// once; refused again, the account's error is shown, and nothing more is asked.
TEST_F(ProductTypes, ATokenTheMarketplaceRefusesTwiceEndsWithTheAccountError) {
    sb.expireTokenNext(2, kDefinitions);
    ProductTypeAPI client = ProductTypeAPI::InitUsingDefaultAccount();
    // Called directly, without the cache around it, so the result depends on the marketplace
    // alone.
    EXPECT_FALSE(client.getShippingGroup());
    EXPECT_EQ(sb.requestCount(kDefinitions), 2);
    EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken"), 1);
    // front() below needs at least one alert, and a second one would mean that the same refusal
    // was shown twice.
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().request.message,
              SPAPIUtils::accountRefusedText(QStringLiteral("The access token you provided has expired.")));
    EXPECT_EQ(alerts.shown().front().request.windowTitle, QStringLiteral("Error"));
}

// The texts of an expired token in a reply that is not the marketplace's
// refusal of the token (any status but 401 and 403), on every attempt: six
// attempts, each but the first after a renewal; the run ends without an
// error and without templates.
TEST_F(ProductTypes, ATokenThatStaysExpiredEndsQuietlyAfterSixAttempts) {
    const char* texts[] = {"The security token included in the request is expired",
                           "Signature expired: 20260305T120000Z is now earlier than 20260305T120500Z"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A fresh server for each text takes the place of the sandbox's definition endpoint. It
        // gives the same answer to each attempt, and it has to live until the client is done.
        LocalServer marketplace;
        marketplace.answer(
            "/definitions/2020-09-01/productTypes/PRODUCT", 400,
            QJsonDocument(QJsonObject{{"errors", QJsonArray{QJsonObject{{"code", "Unauthorized"}, {"message", text}}}}})
                .toJson()
                .toStdString());
        // All three regional endpoints are redirected, so the test does not depend on the region
        // the marketplace belongs to. Token renewals still go to the sandbox, where they are
        // counted.
        for (const char* key :
             {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
            // The slash is needed because definitionPath starts without one.
            Settings::shared().setValue(QLatin1String(key), marketplace.baseUrl() + "/");
        }
        // Both counters keep growing over the two texts, so each round compares against its own
        // starting value.
        const int renewals = sb.requestCount("/OrvantaClientAPI/Token/RefreshToken");
        const size_t sleeps = clock->sleeps().size();

        ProductTypeAPI client = ProductTypeAPI::InitUsingDefaultAccount();
        const ProductTypeDefinition reply = client.GetProductTypeDefinition();
        EXPECT_FALSE(reply.hasError());
        // No error does not mean that there is a schema. A caller has to check for the schema
        // itself, as this outcome has neither.
        EXPECT_FALSE(reply.schema);
        EXPECT_EQ(sb.requestCount("/OrvantaClientAPI/Token/RefreshToken") - renewals, 5);
        // One more wait than renewals: the first attempt needs no renewal, but every attempt, the
        // last included, is followed by a sleep.
        EXPECT_EQ(clock->sleeps().size() - sleeps, 6u);
        // The token of the last attempt is dropped together with its expiry, so it cannot be taken
        // for a valid one later.
        EXPECT_TRUE(client.credential->access_token.isEmpty());
        EXPECT_FALSE(client.credential->totenExpireDateUTC);

        EXPECT_FALSE(client.getShippingGroup());
        EXPECT_TRUE(alerts.shown().empty());
    }
}

TEST_F(ProductTypes, OtherErrorsEndAfterOneAttemptWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    // The cases run in this order on one fixture, and account changes stay: the last case takes
    // the tokens away from the account that the case before it connected.
    const Case cases[] = {
        {"server error", [&] { sb.failNext(1, 500, kDefinitions); },
         "We encountered an internal error. Please try again."},
        {"another seller", [&] { select("AMAZON.COM", kUS, "SOMEONE-ELSE"); },
         "Access to requested resource is denied."},
        {"no account connected",
         [&] {
             auto account = SPAPIUpgrade::getActiveAccount();
             // Both tokens must go. With the refresh token left in place, the client could obtain
             // a new access token and the request would be sent.
             account->access_token.clear();
             account->refresh_token.clear();
             account->totenExpireDateUTC.reset();
             SPAPIUpgrade::Save(account);
         },
         "Cannot connect to your Amazon account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(cacheFile("US"), "");
        c.arrange();
        const int before = sb.requestCount(kDefinitions);
        const size_t shown = alerts.count();
        EXPECT_FALSE(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false));
        // At most one, not exactly one, as a client without any token can fail before it sends a
        // request.
        EXPECT_LE(sb.requestCount(kDefinitions) - before, 1);
        // Alerts pile up over the cases, so exactly one more is expected each time, and last() is
        // then the one of this case.
        ASSERT_EQ(alerts.count(), shown + 1);
        EXPECT_EQ(alerts.last().message, c.message);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        EXPECT_EQ(readFile(cacheFile("US")), QByteArray());
    }
    EXPECT_TRUE(sleepsMs().empty());
    EXPECT_EQ(sb.requestCount(kDocuments), 0);
}

TEST_F(ProductTypes, NoSchemaLinkOrNoDocumentGivesNothingAndOnlyAnUnreadableDefinitionIsTold) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int downloads;
    };
    // Without a readable definition there is no link to follow, hence no download. The other two
    // fail after one download.
    const Case cases[] = {
        {"a definition that is not JSON", [&] { sb.malformedNext(1, kDefinitions); }, 0},
        {"a failed download", [&] { sb.failNext(1, 500, kDocuments); }, 1},
        {"a document that is not JSON", [&] { sb.malformedNext(1, kDocuments); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(cacheFile("US"), "KEEP\tKept");
        c.arrange();
        const int before = sb.requestCount(kDocuments);
        // A refresh is needed here: the "KEEP" file is a usable cache, and a plain load would be
        // answered from it without touching the sandbox.
        EXPECT_FALSE(ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(true));
        EXPECT_EQ(sb.requestCount(kDocuments) - before, c.downloads);
        EXPECT_EQ(readFile(cacheFile("US")), QByteArray("KEEP\tKept"));
    }
    // Only the definition that could not be read is told, as a failed call.
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.last().message, SPAPIClient::unreadableReplyText());
    // A failed download is neither waited for nor repeated, unlike a throttled definition request.
    EXPECT_TRUE(sleepsMs().empty());
}

// The sandbox's side of the exchange, as the marketplace and its document
// storage answer.
TEST_F(ProductTypes, TheSandboxAnswersAsTheMarketplaceAndItsStorageWould) {
    const QByteArray token = sb.issueAccessToken(3600).toUtf8();
    // Sends a bare request to the sandbox, bypassing ProductTypeAPI. The token and date headers go
    // together and can be left out, as the document storage demands.
    auto get = [&](const QString& pathAndQuery, bool withToken = true) {
        HttpHeaders headers;
        if (withToken) {
            headers.append({"x-amz-access-token", token});
            headers.append({"x-amz-date", SPAPIUtils::amzDate(clock->now()).toLatin1()});
        }
        return Http::get(QUrl(sb.baseUrl() + pathAndQuery), headers);
    };
    const QString product = QStringLiteral("/definitions/2020-09-01/productTypes/PRODUCT?marketplaceIds=");

    // Without a seller the schema holds no seller-specific values.
    const HttpResponse anonymous = get(product + kUS);
    ASSERT_EQ(anonymous.status, 200);
    const QJsonObject definition = QJsonDocument::fromJson(anonymous.body).object();
    EXPECT_EQ(definition.value("productType").toString(), "PRODUCT");
    EXPECT_EQ(definition.value("requirements").toString(), "LISTING");
    EXPECT_EQ(definition.value("locale").toString(), "en_US");
    const QString resource =
        definition.value("schema").toObject().value("link").toObject().value("resource").toString();
    // Only the path and query of the link are used, because `get` puts the sandbox's base address
    // in front.
    const HttpResponse document = get(QUrl(resource).path() + "?" + QUrl(resource).query(), false);
    ASSERT_EQ(document.status, 200);
    const QJsonObject value = QJsonDocument::fromJson(document.body)
                                  .object()["properties"]
                                  .toObject()["merchant_shipping_group"]
                                  .toObject()["items"]
                                  .toObject()["properties"]
                                  .toObject()["value"]
                                  .toObject();
    // Proves that the walk above reached the real object. A missing step in it would give an empty
    // object, and the two checks that follow would then pass for the wrong reason.
    EXPECT_EQ(value.value("type").toString(), "string");
    EXPECT_FALSE(value.contains("enum"));
    EXPECT_FALSE(value.contains("enumNames"));

    // The document: not with the marketplace's token, not with another signature.
    EXPECT_EQ(get(QUrl(resource).path() + "?" + QUrl(resource).query(), true).status, 400);
    EXPECT_EQ(get(QUrl(resource).path() + "?X-Amz-Signature=0000", false).status, 403);
    // The signature is wrong here too, yet the answer is 404: an unknown document is reported
    // before the signature is judged.
    EXPECT_EQ(get("/definitions-documents/PRODUCT-unknown.json?X-Amz-Signature=0000", false).status, 404);

    // Requests the marketplace refuses.
    EXPECT_EQ(get(product + kUS + "," + kUK).status, 400);
    EXPECT_EQ(get(product + "XX").status, 400);
    EXPECT_EQ(get(product + kUS + "&requirements=EVERYTHING").status, 400);
    // The token belongs to the sandbox's seller, so naming another one is a matter of access
    // (403), not of a malformed request (400).
    EXPECT_EQ(get(product + kUS + "&sellerId=SOMEONE-ELSE").status, 403);
    EXPECT_EQ(get(QStringLiteral("/definitions/2020-09-01/productTypes/LUGGAGE?marketplaceIds=") + kUS).status, 404);
    EXPECT_EQ(get(product + kUS, false).status, 403);
}

TEST(ProductTypeReplies, TheDefinitionKeepsOnlyItsSchemaLink) {
    auto read = [](const char* json) { return ProductTypeDefinition::fromJson(QByteArray(json)); };
    const auto full = read(R"({"schema":{"link":{"resource":"https://example.com/doc?sig=1","verb":"GET"},
                              "checksum":"x"},"productType":"PRODUCT"})");
    // Each level is optional and is tested before the next one is opened, so a missing level fails
    // here instead of being dereferenced.
    ASSERT_TRUE(full && full->schema && full->schema->link);
    EXPECT_EQ(full->schema->link->resource, "https://example.com/doc?sig=1");
    EXPECT_FALSE(full->hasError());

    const auto noLink = read(R"({"schema":{"checksum":"x"}})");
    ASSERT_TRUE(noLink && noLink->schema);
    // A schema object without a link is still a readable definition; just the link is absent.
    EXPECT_FALSE(noLink->schema->link);

    const auto noSchema = read(R"({"productType":"PRODUCT"})");
    ASSERT_TRUE(noSchema);
    EXPECT_FALSE(noSchema->schema);

    // Valid JSON that is not an object is rejected in the same way as text that is not JSON, so
    // neither can be mistaken for a definition without a schema.
    EXPECT_FALSE(read("[1,2]"));
    EXPECT_FALSE(read("<html>"));
}

TEST(ProductTypeReplies, TheRequestPath) {
    // The path has no leading slash, so the endpoint it is appended to has to end with one.
    EXPECT_EQ(ProductTypeAPI::definitionPath("ATVPDKIKX0DER", "A1SELLER"),
              "definitions/2020-09-01/productTypes/PRODUCT?marketplaceIds=ATVPDKIKX0DER&requirements=LISTING"
              "&sellerId=A1SELLER");
    // A value never changes the shape of the query.
    EXPECT_EQ(ProductTypeAPI::definitionPath("ATVPDKIKX0DER", "A1&x=1"),
              "definitions/2020-09-01/productTypes/PRODUCT?marketplaceIds=ATVPDKIKX0DER&requirements=LISTING"
              "&sellerId=A1%26x%3D1");
}

}  // namespace
