// Import IDs when a part of the pricing fails: an entry of the offers batch
// answered with a failure of its own inside a batch that succeeded, a
// throttled entry asked again, an exception while a record is priced, and an
// outage of the fee service over a large lookup. The seller pastes the codes
// and clicks the window's buttons; the sandbox enforces the published rates.
#include "ImportIDsTestSupport.h"

#include "importids/ImportIDImporter.h"
#include "importids/ImportIDLookup.h"
#include "importids/ImportIDTableModel.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <stdexcept>

using namespace importids;

namespace {

const QString kBatchPath = QStringLiteral("/batches/products/pricing");

QString offersUri(const char* asin) {
    return QStringLiteral("/products/pricing/v0/items/%1/offers").arg(QLatin1String(asin));
}

class OfferFailuresTest : public ImportIDsTest {
protected:
    void SetUp() override {
        ImportIDsTest::SetUp();
        fx.sandbox.setRateLimitsEnforced(true);
    }

    // The window on the screen, the codes pasted in, Process clicked and the lookup waited for.
    void pasteAndProcess(const QString& codes) {
        if (!window->isVisible()) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        QApplication::clipboard()->setText(codes);
        click("cmdFromClipboard");
        click("cmdProcess");
        waitIdle();
    }
    void click(const char* name) {
        QPushButton* button = control(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The requests of each offers batch sent, as "ASIN Condition" texts.
    QList<QStringList> batchesSent() const {
        QList<QStringList> batches;
        for (const SandboxRequest& r : fx.sandbox.requests(kBatchPath)) {
            QStringList asked;
            for (const QJsonValue& v : QJsonDocument::fromJson(r.body).object().value("requests").toArray()) {
                asked << v["uri"].toString().section('/', 5, 5) + ' ' + v["ItemCondition"].toString();
            }
            batches << asked;
        }
        return batches;
    }
    QList<int> batchStatuses() const {
        QList<int> statuses;
        for (const SandboxRequest& r : fx.sandbox.requests(kBatchPath)) statuses << r.status;
        return statuses;
    }
    QString priceCell(int row) const { return window->tableView_viewForTableColumn_row("price", row); }
};

TEST_F(OfferFailuresTest, FiveAsinsOneAnswered500AndOneThrottledTwiceInsideTheBatch) {
    open(1);
    // Inside the one batch: 1843560283 fails, B0SBX00012 is throttled twice and then answered.
    fx.sandbox.failBatchEntryNext(1, 500, offersUri("1843560283"));
    fx.sandbox.failBatchEntryNext(2, 429, offersUri("B0SBX00012"));
    pasteAndProcess(QStringLiteral("0306406152 012345678905 1843560283 084215001175 084215008990"));

    // The throttled request alone is asked again, each time when the
    // batch's published rate allows (the sandbox refuses any earlier ask).
    const QList<QStringList> batches = batchesSent();
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0], (QStringList{"0306406152 New", "B0SBX00001 New", "1843560283 New", "B0SBX00003 New",
                                       "B0SBX00012 New"}));
    EXPECT_EQ(batches[1], QStringList{"B0SBX00012 New"});
    EXPECT_EQ(batches[2], QStringList{"B0SBX00012 New"});
    EXPECT_EQ(batchStatuses(), (QList<int>{200, 200, 200}));

    // One message names the record that failed, with its error.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("The offers could not be fetched for 1843560283:\n"
                             "Cannot reach the marketplace: We encountered an internal error. Please try again."));
    const QList<OVProductDetails> records = window->records();
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(priceCell(2), QStringLiteral("Not priced"));
    EXPECT_FALSE(records[2].priceError.isEmpty());
    // The others are priced from their own offers (the lowest new FBA offer).
    EXPECT_EQ(priceCell(0), QStringLiteral("14.99"));
    EXPECT_EQ(priceCell(1), QStringLiteral("179.99"));
    EXPECT_EQ(priceCell(3), QStringLiteral("29.99"));
    EXPECT_EQ(priceCell(4), QStringLiteral("57.00")) << "the throttled one, from its third answer";

    click("cmdImportThisResult");
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("These products could not be priced and are not imported: 1843560283"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
    QStringList imported;
    for (const ScanListObject* row : storedRows()) imported << row->productID() + ' ' + row->priceTotal();
    EXPECT_EQ(imported, (QStringList{"0306406152 14.99", "B0SBX00001 179.99", "B0SBX00003 29.99",
                                     "B0SBX00012 57.00"}));
}

TEST_F(OfferFailuresTest, AnEntryThatFailsInsideTheBatchIsItsRecordsFailure) {
    struct Case {
        const char* why;
        int status;
        int times;
        bool used;           // New and Used are asked; the failure hits the Used request
        int batches;         // offers batches sent
        const char* error;   // the error shown for 1843560283
    };
    const Case cases[] = {
        {"a refused request", 400, 1, false, 1, "The request could not be processed."},
        {"an answered entry whose body holds errors", 200, 1, false, 1, "The request could not be processed."},
        {"throttled past the retries", 429, 4, false, 4,
         "Cannot reach the marketplace: You exceeded your quota for the requested resource."},
        {"only its Used request fails", 503, 1, true, 1,
         "Cannot reach the marketplace: Service temporarily unavailable. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fx.sandbox.clearRequests();
        const size_t before = alerts.count();
        pricing.wantUsed = c.used;
        open(1);
        fx.sandbox.failBatchEntryNext(c.times, c.status,
                                      offersUri("1843560283") + (c.used ? QStringLiteral("?ItemCondition=Used") : QString()));
        pasteAndProcess(QStringLiteral("0306406152 012345678905 1843560283"));
        EXPECT_EQ(fx.sandbox.pendingFaults(), 0);
        EXPECT_EQ(batchesSent().size(), c.batches);
        for (int status : batchStatuses()) EXPECT_EQ(status, 200);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message,
                  QStringLiteral("The offers could not be fetched for 1843560283:\n") + QString::fromUtf8(c.error));
        EXPECT_EQ(priceCell(2), QStringLiteral("Not priced"));
        EXPECT_EQ(priceCell(0), QStringLiteral("14.99"));
        EXPECT_EQ(priceCell(1), QStringLiteral("179.99"));
    }
}

// A lookup host whose progress line cannot be written while one product is priced.
class ProgressFailsFor : public ImportIDLookupHost {
public:
    explicit ProgressFailsFor(QString asin) : m_asin(std::move(asin)) {}
    void reloadTable() override {}
    void showProgress(const QString& text) override {
        if (text.contains(m_asin)) throw std::runtime_error("the progress line is gone");
    }
    bool stopRequested() const override { return false; }
    void pause(std::chrono::milliseconds) override {}

private:
    QString m_asin;
};

TEST_F(OfferFailuresTest, AnExceptionWhileARecordIsPricedIsThatRecordsFailure) {
    pricing.feePreview = true;
    auto records = std::make_shared<ImportIDRecords>();
    for (const char* code : {"0306406152", "084215001175", "084215008990", "084215001175"}) {
        records->append(ImportIDRecords::newRecord(QString::fromLatin1(code)));
    }
    ProgressFailsFor host(QStringLiteral("B0SBX00003"));
    ImportIDLookup lookup(records, host, ImportIDPricingRules::ofScreen(pricing, false));
    lookup.findProducts();
    lookup.ProcessPrices();

    const QList<OVProductDetails> after = records->snapshot();
    for (int i : {1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].ASIN, QStringLiteral("B0SBX00003"));
        EXPECT_EQ(after[i].priceError, QStringLiteral("the progress line is gone"));
        EXPECT_EQ(ImportIDTableModel::cellText(after[i], "price"), QStringLiteral("Not priced"));
    }
    EXPECT_TRUE(after[0].priceError.isEmpty());
    EXPECT_FLOAT_EQ(after[0].price, 14.99f);
    EXPECT_TRUE(after[2].priceError.isEmpty());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("The price could not be worked out for 084215001175:\nthe progress line is gone"));

    // Not imported at a price nobody saw.
    ImportIDImporter::Inputs in;
    in.records = after;
    in.condition = conditions.at(1);
    EXPECT_EQ(ImportIDImporter::unpricedCount(in.records), 2);
    ImportIDImporter importer(*context());
    const std::optional<QList<ScanListObject*>> rows = importer.insertRows(in, true);
    ASSERT_TRUE(rows);
    QStringList imported;
    for (const ScanListObject* row : *rows) imported << row->productID();
    EXPECT_EQ(imported, (QStringList{"0306406152", "B0SBX00012"}));
}

TEST_F(OfferFailuresTest, AFeeOutageOverALargeLookupIsOneMessageNamingTheRecords) {
    pricing.feePreview = true;
    open(1);
    // 24 products; the fee service answers nothing but 503, and the offers
    // of one product fail inside its batch.
    const QStringList codes = {
        "9780306406157", "012345678905", "4006381333931", "006017336X",   "1843560283",   "084215001175",
        "9781843560296", "1843560313",   "0199535566",    "0571091105",   "1861972717",   "0143039431",
        "5701234567899", "084215002332", "4901234567894", "084215003414", "084215004558", "084215005623",
        "084215006781",  "084215007818", "084215008990", "084215009003", "4012345678901", "084215010016"};
    fx.sandbox.failNext(10000, 503, QStringLiteral("/products/fees"));
    fx.sandbox.failBatchEntryNext(1, 500, offersUri("0571091105"));
    pasteAndProcess(codes.join(' '));
    fx.sandbox.clearFaults();

    // Every fee estimate was asked for (and asked again once) before the message.
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/fees")), 2 * 23);
    ASSERT_EQ(alerts.count(), 1u);
    QStringList feeRecords;
    const QList<OVProductDetails> records = window->records();
    for (int i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].sourceid.toStdString());
        EXPECT_EQ(priceCell(i), QStringLiteral("Not priced"));
        if (records[i].ASIN != QLatin1String("0571091105")) feeRecords << records[i].sourceid;
    }
    ASSERT_EQ(feeRecords.size(), 23);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("The offers could not be fetched for 0571091105:\n"
                             "Cannot reach the marketplace: We encountered an internal error. Please try again.\n\n"
                             "The fee estimate could not be fetched for %1:\n"
                             "Cannot reach the marketplace: Service temporarily unavailable. Please try again.")
                  .arg(feeRecords.join(QStringLiteral(", "))));
}

}  // namespace
