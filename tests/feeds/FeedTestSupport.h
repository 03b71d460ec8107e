#pragma once
// What the feed builder's tests share: rows, the settings the builder reads,
// the written document, the schema check (python3 with jsonschema) and the
// golden documents.
#include "feeds/ListingFeedUtils.h"

#include "app/Settings.h"
#include "catalog/ProductTypeAPI.h"
#include "platform/BuildInfo.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"
#include "support/TestMarketplace.h"
#include "support/ScriptedAlerts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace feedtest {

inline const QString kUK = QStringLiteral("A1F83G8C2ARO7P");
inline const QString kDE = QStringLiteral("A1PA6795UKMFR9");

// tests/feeds (schema/, golden/).
// From the source folder, whatever form the compiler gives __FILE__.
inline QString testFolder() { return QStringLiteral(ORV_SOURCE_DIR "/tests/feeds"); }
inline QString schemaFile() { return testFolder() + QStringLiteral("/schema/listings-feed-schema-v2.json"); }
inline QString goldenFile(const QString& name) { return testFolder() + QStringLiteral("/golden/") + name; }

// An ordinary row: new, one item at 12.50, one pound.
inline ListingFeedRow row(const QString& sku = QStringLiteral("SKU-1"),
                          const QString& asin = QStringLiteral("B0SBX00001")) {
    ListingFeedRow r;
    r.mSKU = sku;
    r.productID = asin;
    r.conditionMessage = QStringLiteral("New");
    r.quantity = QStringLiteral("1");
    r.priceTotal = QStringLiteral("12.5");
    r.listprice = QStringLiteral("19.99");
    r.weight = 1.0f;
    return r;
}

inline void setSetting(const QString& key, const QVariant& value) { Settings::shared().setValue(key, value); }

inline QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The attributes of message `index` of a written document.
inline QJsonObject attributesOf(const QJsonObject& feed, int index = 0) {
    return feed.value("messages").toArray().at(index).toObject().value("attributes").toObject();
}

inline QJsonObject firstOf(const QJsonObject& attributes, const char* key) {
    return attributes.value(QLatin1String(key)).toArray().first().toObject();
}

// The result of checking a document against the listings feed schema with
// python3's jsonschema; `ok` false with the reasons in `output`.
struct SchemaCheck {
    bool ran = false;  // false: python3 or jsonschema is missing (`output` says which)
    bool ok = false;
    QString output;
};

inline SchemaCheck checkAgainstSchema(const QString& documentPath) {
    static const char* script = R"PY(
import json, sys
try:
    import jsonschema
except ImportError:
    sys.exit(3)
with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
with open(sys.argv[2], encoding="utf-8") as f:
    document = json.load(f)
validator = jsonschema.Draft7Validator(schema)
errors = sorted(validator.iter_errors(document), key=lambda e: [str(p) for p in e.absolute_path])
for e in errors:
    print("/" + "/".join(str(p) for p in e.absolute_path) + ": " + e.message)
sys.exit(1 if errors else 0)
)PY";
    SchemaCheck check;
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), schemaFile(), documentPath});
    if (!python.waitForStarted(30000)) {
        check.output = QStringLiteral(
                           "python3 could not be started (%1): install python3 and python3-jsonschema "
                           "(scripts/deps)")
                           .arg(python.errorString());
        return check;
    }
    python.waitForFinished(120000);
    check.output = QString::fromUtf8(python.readAll());
    if (python.exitStatus() != QProcess::NormalExit) {
        check.output = QStringLiteral("python3 did not finish: ") + check.output;
        return check;
    }
    if (python.exitCode() == 3) {
        check.output = QStringLiteral("python3 has no jsonschema module: install python3-jsonschema (scripts/deps)");
        return check;
    }
    check.ran = python.exitCode() == 0 || python.exitCode() == 1;
    check.ok = python.exitCode() == 0;
    if (!check.ran) check.output = QStringLiteral("python3 failed: ") + check.output;
    return check;
}

// Fails the test when the document does not validate (or cannot be checked).
#define EXPECT_VALID_FEED(path)                                                                                  \
    do {                                                                                                         \
        const feedtest::SchemaCheck check_ = feedtest::checkAgainstSchema(path);                                 \
        ASSERT_TRUE(check_.ran) << qPrintable(check_.output);                                                    \
        EXPECT_TRUE(check_.ok) << "schema errors in " << qPrintable(path) << ":\n" << qPrintable(check_.output); \
    } while (0)

// The fixture of every builder test: the sandbox and the program's settings
// pointed at it, the marketplace selected, an account connected, alerts
// recorded, and a folder for the feed files.
class FeedBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        selectMarketplace("AMAZON.COM", kUS);
        Log::clearCapture();
    }

    void selectMarketplace(const QString& name, const QString& marketplaceId) {
        fx.selectMarketplace(name, QStringLiteral("A1SBXSELLER001"));
        auto account = std::make_shared<CredentialData>();
        account->sellerid = fx.sandbox.sellerId();
        account->marketplaceid = marketplaceId;
        account->refresh_token = fx.sandbox.issueRefreshToken();
        account->access_token = fx.sandbox.issueAccessToken(3600);
        account->totenExpireDateUTC = Clock::instance().now().addSecs(3600);
        SPAPIUpgrade::Save(account);
    }

    QString path(const QString& name = QStringLiteral("feed.json")) const { return folder.filePath(name); }

    // Builds the offer-listing feed of `rows` into `name` and answers the document.
    QJsonObject build(const QList<ListingFeedRow>& rows, const QString& fulfillby = QStringLiteral("DEFAULT"),
                      const QString& name = QStringLiteral("feed.json")) {
        last = ListingFeedUtils::GetListingFeed_fulfillby_data(path(name), fulfillby, rows);
        return readJson(path(name));
    }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    QTemporaryDir folder;
    OVCreateListingFeedResult last;
};

}  // namespace feedtest
