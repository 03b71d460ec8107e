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
#include "platform/Paths.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace statest;

namespace {

class CreateFromFeed : public WorkflowTest {
protected:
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

// The copy of the feed, the new batch and the link between them are stored
// in one save. When SQLite refuses any part of it, the error is shown,
// nothing opens, and nothing of the copy stays, stored or waiting for a
// later save: the seller's next try makes the one copy.
TEST_F(CreateFromFeed, ANewWorkflowTheStoreRefusesIsShownAndLeavesNoCopyBehind) {
    writeList(QStringLiteral("sent.txt"), {listLine("SKU-A", "2")});
    addBatch(QStringLiteral("OLD-BATCH"), {Line{QStringLiteral("SKU-A"), 2}, Line{QStringLiteral("SKU-B"), 1}});
    for (const char* id : {"FEED-7", "FEED-8"}) {
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(QLatin1String(id));
        feed->setFeedname(QStringLiteral("Orvanta (03/05/2026 12:00:00)"));
        feed->setListfile(QStringLiteral("sent.txt"));
    }
    FeedUtils::getFeed(QStringLiteral("FEED-7"))->setStaid(QStringLiteral("OLD-BATCH"));
    save();
    const auto named = [](const char* name) {
        return [name](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            field->setText(QLatin1String(name));
            static_cast<frmChangeSTAName&>(dialog).OKClicked();
        };
    };
    const auto counts = [] {
        PersistentStore file(Paths::dataFolder());
        StoreContext* read = file.mainContext();
        return QList<qint64>{read->count(Feed::fetchRequest()), read->count(Batch::fetchRequest()),
                             read->count(BatchDetails::fetchRequest())};
    };
    const QList<qint64> before = counts();
    struct Case {
        const char* feed;  // FEED-7 has a batch to copy; FEED-8 builds one from its list file
        const char* refused;
    };
    for (const Case& c : {Case{"FEED-7", "Batch"}, Case{"FEED-7", "Feed"}, Case{"FEED-8", "BatchDetails"},
                          Case{"FEED-8", "Feed"}}) {
        SCOPED_TRACE(std::string(c.feed) + " " + c.refused);
        const size_t alertsBefore = alerts.count();
        modal.then(named("Copy for June"));
        QStringList opened;
        {
            const StoreWritesRefused refused(QLatin1String(c.refused));
            NewWorkflowFromFeed(nullptr, [&](const QString& id) { opened << id; }).run(QLatin1String(c.feed));
        }
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_GT(alerts.count(), alertsBefore);
        EXPECT_EQ(alerts.shown()[alertsBefore].request.windowTitle, QStringLiteral("Error"));
        EXPECT_TRUE(ctx()->insertedObjects().isEmpty()) << "a half-made copy waits for a later save";
        EXPECT_EQ(counts(), before);
    }

    // With the store taking writes again: one copy, linked, and packing opens it.
    for (const char* id : {"FEED-7", "FEED-8"}) {
        SCOPED_TRACE(id);
        modal.then(named("Copy for July"));
        QStringList opened;
        NewWorkflowFromFeed(nullptr, [&](const QString& id) { opened << id; }).run(QLatin1String(id));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), QLatin1String(id) + QStringLiteral("-1"));
        EXPECT_FALSE(ctx()->hasChanges());
        Batch* batch = STAUtilities::getBatch(FeedUtils::getFeed(opened.first())->staid());
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->name(), QStringLiteral("Copy for July"));
    }
    EXPECT_EQ(counts(), (QList<qint64>{before[0] + 2, before[1] + 2, before[2] + 3}));
}

// A new workflow from a feed whose batch, or that batch's lines, cannot be
// read: the store's error is shown and nothing is made or opened. Read as
// "no batch", the feed's list file would give a fresh workflow in place of
// the copy; read as "no lines", the copy would hold nothing to send.
TEST_F(CreateFromFeed, ANewWorkflowWhoseBatchCannotBeReadIsShownAndMakesNothing) {
    writeList(QStringLiteral("sent.txt"), {listLine("SKU-A", "2")});
    addBatch(QStringLiteral("OLD-BATCH"), {Line{QStringLiteral("SKU-A"), 2}, Line{QStringLiteral("SKU-B"), 1}});
    auto* feed = ctx()->insertNewObject<Feed>();
    feed->setBatchid(QStringLiteral("FEED-5"));
    feed->setFeedname(QStringLiteral("Orvanta (03/05/2026 12:00:00)"));
    feed->setListfile(QStringLiteral("sent.txt"));
    feed->setStaid(QStringLiteral("OLD-BATCH"));
    save();
    for (const char* table : {"Batch", "BatchDetails"}) {
        SCOPED_TRACE(table);
        const qint64 batches = batchCount();
        const qint64 feeds = ctx()->count(Feed::fetchRequest());
        const qint64 lines = ctx()->count(BatchDetails::fetchRequest());
        modal.then([](QDialog& dialog) {
            auto* name = qobject_cast<frmChangeSTAName*>(&dialog);
            ASSERT_NE(name, nullptr);
            name->findChild<QLineEdit*>()->setText(QStringLiteral("Copy for May"));
            name->OKClicked();
        });
        const size_t alertsBefore = alerts.count();
        QStringList opened;
        {
            const StoreTableAway away{QString::fromLatin1(table)};
            NewWorkflowFromFeed(nullptr, [&](const QString& id) { opened << id; }).run(QStringLiteral("FEED-5"));
        }
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(alerts.count(), alertsBefore + 1) << "the store's error, once";
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_TRUE(alerts.last().message.contains(QLatin1String(table))) << alerts.last().message.toStdString();
        EXPECT_FALSE(ctx()->hasChanges());
        EXPECT_EQ(batchCount(), batches);
        EXPECT_EQ(ctx()->count(Feed::fetchRequest()), feeds);
        EXPECT_EQ(ctx()->count(BatchDetails::fetchRequest()), lines);
    }
}
