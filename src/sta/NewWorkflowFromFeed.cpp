#include "sta/NewWorkflowFromFeed.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedUtils.h"
#include "platform/Dispatch.h"
#include "platform/Modal.h"
#include "sta/OVCreateSTAFromFeed.h"
#include "sta/STAUtilities.h"
#include "sta/frmChangeSTAName.h"

#include <QFile>

#include <exception>

void NewWorkflowFromFeed::linkAndOpen(const QString& newFeedId, const QString& batchId) {
    if (!FeedUtils::linkFeedWithSTA_staid(newFeedId, batchId)) return;
    if (Feed* copy = FeedUtils::getFeed(newFeedId)) copy->setStaid(batchId);
    if (m_openPacking) m_openPacking(QString(newFeedId));
}

void NewWorkflowFromFeed::run(const QString& feedId) {
    try {
        Feed* feed = FeedUtils::getFeed(feedId);
        if (!feed) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Invalid Feed Id"), QStringLiteral("Error"), true);
            return;
        }
        const QString listfile = feed->listfile();
        if (listfile.isEmpty()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("Cannot find the listing file in this feed"),
                                                 QStringLiteral("Error"), true);
            return;
        }
        frmChangeSTAName nameDialog(m_parent);
        nameDialog.setStaName(feed->feedname());
        nameDialog.setIsClone(true);
        Modal::run(nameDialog);
        Dispatch::pumpFor(100);
        const QString name = nameDialog.staName();
        if (nameDialog.selectedAction() <= 0) return;

        const QString path = Utilities::BuildSentFile(listfile);
        if (!QFile::exists(path)) {
            Utilities::ShowMessage_title_isError(QStringLiteral("File not found: %1").arg(listfile),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        // The feed may have gone while the dialog was open.
        feed = FeedUtils::getFeed(feedId);
        if (!feed) return;
        const QString oldBatchId = feed->staid();
        Feed* copy = FeedUtils::cloneFeed_newName(feed, name);
        if (!copy) return;
        copy->setFeedname(name);
        const QString newFeedId = copy->batchid();

        StoreContext* context = AppDelegate::shared() ? AppDelegate::shared()->managedObjectContext() : nullptr;
        if (!context) return;
        if (!oldBatchId.isEmpty() && STAUtilities::getBatch(oldBatchId)) {
            // What the copy inserts is taken out again when it is not saved,
            // so no later save stores a batch that no feed links to.
            const QList<StoreObject*> before = context->insertedObjects();
            QList<StoreObject*> copied;
            auto takeBack = [&] {
                for (StoreObject* object : context->insertedObjects()) {
                    if (!before.contains(object)) copied.append(object);
                }
                context->rollbackObjects(copied);
            };
            Batch* batch = nullptr;
            StoreError error;
            bool saved = false;
            try {
                batch = STAUtilities::cloneBatch_moc(oldBatchId, context);
                if (!batch) return;
                batch->setName(name);
                saved = context->saveWithRetry_maxRetries_delay(&error, 3, 1.0);
            } catch (...) {
                takeBack();
                throw;
            }
            if (!saved) {
                takeBack();
                Utilities::LogError_showMsg(error.toString(), true);
                return;
            }
            linkAndOpen(newFeedId, batch->batchid());
            return;
        }
        OVCreateSTAFromFeed creator;
        creator.set_feedId(newFeedId);
        if (!creator.create(path) || !creator.batch()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("There is an error when create a new STA from this feed."),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        creator.batch()->setName(name);
        linkAndOpen(newFeedId, creator.batch()->batchid());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
