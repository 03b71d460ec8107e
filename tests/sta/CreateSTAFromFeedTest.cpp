// A batch made from a sent list file, over the real store; and the main
// screen's new workflow from a feed.
#include "sta/STATestSupport.h"

#include "app/store/PersistentStore.h"
#include "app/Utilities.h"
#include "scanlist/MainScreenServices.h"
#include "feeds/FeedUtils.h"
#include "sta/NewWorkflowFromFeed.h"
#include "sta/STAUtilities.h"
#include "sta/OVCreateSTAFromFeed.h"
#include "sta/frmChangeSTAName.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace statest;

namespace {

const QString kListHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

QString listLine(const QString& sku, const QString& qty, const QString& note = QString()) {
    return QStringList{"1",  sku,  sku + " title", "1.00", "100", "B0" + sku.right(8).rightJustified(8, '0'), "1", "9.99",
                       qty,  "",   "11",           "5.00", "19.99", note, "", "", "", "", "0.0", "0.0", "0.0",
                       "Bulk", "", "", "US", "0.5", "12/31/27"}
        .join('\t');
}

class CreateFromFeed : public WorkflowTest {
protected:
    QString writeList(const QString& name, const QStringList& lines) {
        const QString path = Utilities::BuildSentFile(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringList{kListHeader} + lines).join('\n').toUtf8());
        return path;
    }
    qint64 batchCount() { return ctx()->count(Batch::fetchRequest()); }
};

}  // namespace

TEST_F(CreateFromFeed, EveryRecordCountedWithLeadingIntegerQuantities) {
    const QString path = writeList(QStringLiteral("three.txt"),
                                   {listLine("SKU-A", "3", "dent"), listLine("SKU-A", "2"), listLine("SKU-B", "x7")});
    OVCreateSTAFromFeed creator;
    creator.set_feedId(QStringLiteral("FEED-1"));
    ASSERT_TRUE(creator.create(path));
    Batch* batch = creator.batch();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->skus(), 3);
    EXPECT_EQ(batch->qty(), 5);
    EXPECT_FALSE(STAUtilities::isBatchReady(batch->batchid()));
    EXPECT_TRUE(batch->name().startsWith(QStringLiteral("Orvanta (")));
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
                                  QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(uuid.match(batch->batchid()).hasMatch());
    const QList<BatchDetails*> lines = linesOf(batch->batchid());
    ASSERT_EQ(lines.size(), 3);
    QSet<QString> ids;
    for (const BatchDetails* line : lines) {
        EXPECT_TRUE(line->active());
        EXPECT_TRUE(line->prepowner().isEmpty());
        EXPECT_TRUE(line->labelowner().isEmpty());
        EXPECT_EQ(line->exp(), QStringLiteral("12/31/27"));
        EXPECT_TRUE(uuid.match(line->id()).hasMatch());
        ids.insert(line->id());
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(lineOf(batch->batchid(), QStringLiteral("SKU-B"))->qty(), 0);  // "x7" is no number
    EXPECT_FALSE(ctx()->hasChanges());

    // A second create on the same object adds to the same batch and replaces its counts.
    const QString second = writeList(QStringLiteral("second.txt"), {listLine("SKU-C", "4")});
    ASSERT_TRUE(creator.create(second));
    EXPECT_EQ(creator.batch(), batch);
    EXPECT_EQ(batch->skus(), 1);
    EXPECT_EQ(batch->qty(), 4);
    EXPECT_EQ(linesOf(batch->batchid()).size(), 4);
    EXPECT_EQ(batchCount(), 1);
}

TEST_F(CreateFromFeed, NothingMadeFromAnEmptyFileOrAFailedSave) {
    OVCreateSTAFromFeed headerOnly;
    EXPECT_FALSE(headerOnly.create(writeList(QStringLiteral("empty.txt"), {})));
    EXPECT_FALSE(headerOnly.create(QStringLiteral("/nowhere/list.txt")));
    EXPECT_EQ(headerOnly.batch(), nullptr);
    EXPECT_EQ(alerts.count(), 0u);

    // The save fails (after its retries): shown, and nothing half-made stays
    // behind for a later save.
    const QString path = writeList(QStringLiteral("fails.txt"), {listLine("SKU-A", "1"), listLine("SKU-B", "1")});
    AppDelegate::shared()->persistentStoreCoordinator()->failNextSaves(4, StoreError::kStoreTimeout);
    OVCreateSTAFromFeed creator;
    EXPECT_FALSE(creator.create(path));
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_EQ(creator.batch(), nullptr);
    EXPECT_FALSE(ctx()->hasChanges());
    save();
    EXPECT_EQ(batchCount(), 0);
    EXPECT_EQ(ctx()->count(BatchDetails::fetchRequest()), 0);
}

TEST_F(CreateFromFeed, NewWorkflowFromAFeedWithoutBatchBuildsOneFromItsListFile) {
    writeList(QStringLiteral("sent.txt"), {listLine("SKU-A", "2")});
    auto* feed = ctx()->insertNewObject<Feed>();
    feed->setBatchid(QStringLiteral("FEED-9"));
    feed->setFeedname(QStringLiteral("Orvanta (03/05/2026 12:00:00)"));
    feed->setListfile(QStringLiteral("sent.txt"));
    save();
    modal.then([](QDialog& dialog) {
        auto* name = qobject_cast<frmChangeSTAName*>(&dialog);
        ASSERT_NE(name, nullptr);
        name->findChild<QLineEdit*>()->setText(QStringLiteral("Copy for May"));
        name->OKClicked();
    });
    QStringList opened;
    NewWorkflowFromFeed(nullptr, [&](const QString& id) { opened << id; }).run(QStringLiteral("FEED-9"));
    ASSERT_EQ(opened.size(), 1);
    Feed* copy = FeedUtils::getFeed(opened.first());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->batchid(), QStringLiteral("FEED-9"));
    Batch* batch = STAUtilities::getBatch(copy->staid());
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->name(), QStringLiteral("Copy for May"));
    EXPECT_EQ(linesOf(batch->batchid()).size(), 1);
    EXPECT_TRUE(FeedUtils::getFeed(QStringLiteral("FEED-9"))->staid().isEmpty());

    // Cancelling the name creates nothing.
    const qint64 batches = batchCount();
    NewWorkflowFromFeed(nullptr, [&](const QString& id) { opened << id; }).run(QStringLiteral("FEED-9"));
    EXPECT_EQ(batchCount(), batches);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(CreateFromFeed, ANewWorkflowWhoseBatchCopyIsNotSavedLeavesNoCopyBehind) {
    writeList(QStringLiteral("sent.txt"), {listLine("SKU-A", "2")});
    addBatch(QStringLiteral("OLD-BATCH"), {Line{QStringLiteral("SKU-A"), 2}, Line{QStringLiteral("SKU-B"), 1}});
    auto* feed = ctx()->insertNewObject<Feed>();
    feed->setBatchid(QStringLiteral("FEED-7"));
    feed->setFeedname(QStringLiteral("Orvanta (03/05/2026 12:00:00)"));
    feed->setListfile(QStringLiteral("sent.txt"));
    feed->setStaid(QStringLiteral("OLD-BATCH"));
    save();
    modal.then([](QDialog& dialog) {
        auto* name = qobject_cast<frmChangeSTAName*>(&dialog);
        ASSERT_NE(name, nullptr);
        name->findChild<QLineEdit*>()->setText(QStringLiteral("Copy for June"));
        name->OKClicked();
    });
    // The copied feed is saved; the save of the batch copy after it fails.
    bool armed = false;
    const QMetaObject::Connection failing = QObject::connect(ctx(), &StoreContext::didSave, [&armed] {
        if (armed) return;
        armed = true;
        AppDelegate::shared()->persistentStoreCoordinator()->failNextSaves(1, StoreError::kSaveFailed);
    });
    QStringList opened;
    NewWorkflowFromFeed(nullptr, [&](const QString& id) { opened << id; }).run(QStringLiteral("FEED-7"));
    QObject::disconnect(failing);
    ASSERT_TRUE(armed);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(alerts.count(), 1u);
    for (StoreObject* object : ctx()->insertedObjects()) {
        EXPECT_FALSE(object->as<Batch>() || object->as<BatchDetails>()) << "a half-made copy waits for a later save";
    }
    save();
    EXPECT_EQ(batchCount(), 1);
    EXPECT_EQ(ctx()->count(BatchDetails::fetchRequest()), 2);
}
