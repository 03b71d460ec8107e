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
        StoreContext* context = AppDelegate::shared() ? AppDelegate::shared()->managedObjectContext() : nullptr;
        if (!context) return;
        const QString oldBatchId = feed->staid();
        // The feed's batch is copied when there is one; a batch that cannot
        // be read stops here (the error is shown) rather than giving a fresh
        // workflow in place of the copy.
        bool copyOld = false;
        if (!oldBatchId.isEmpty()) {
            const std::optional<Batch*> old = STAUtilities::readBatch(oldBatchId);
            if (!old) return;
            copyOld = *old != nullptr;
        }

        // The copy of the feed, the new batch and the link between them go
        // into the store in one save. What this inserted is taken out again
        // when that save does not happen, so no later save stores half of it
        // and the seller's next try leaves no second copy behind.
        const QList<StoreObject*> before = context->insertedObjects();
        auto takeBack = [&] {
            QList<StoreObject*> made;
            for (StoreObject* object : context->insertedObjects()) {
                if (!before.contains(object)) made.append(object);
            }
            context->rollbackObjects(made);
        };
        Feed* copy = FeedUtils::cloneFeed_newName(feed, name, false);
        if (!copy) return;
        const QString newFeedId = copy->batchid();
        const auto nameAndLink = [&](Batch* batch) {
            batch->setName(name);
            copy->setStaid(batch->batchid());
        };

        if (copyOld) {
            StoreError error;
            bool saved = false;
            try {
                Batch* batch = STAUtilities::cloneBatch_moc(oldBatchId, context);
                if (!batch) {
                    takeBack();
                    return;
                }
                nameAndLink(batch);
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
        } else {
            OVCreateSTAFromFeed creator;
            creator.set_feedId(newFeedId);
            bool made = false;
            try {
                made = creator.create(path, nameAndLink) && creator.batch();
            } catch (...) {
                takeBack();
                throw;
            }
            if (!made) {
                takeBack();
                Utilities::ShowMessage_title_isError(QStringLiteral("There is an error when create a new STA from this feed."),
                                                     QStringLiteral("Invalid"), true);
                return;
            }
        }
        if (m_openPacking) m_openPacking(QString(newFeedId));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
