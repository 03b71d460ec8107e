// The missing-dimension rows of the main screen: the removal a scan asks
// for, and the loop that asks the catalog about waiting ASINs.
#include "MainScreenTestSupport.h"

#include "platform/Clock.h"

namespace {

class MissingDimensionRemoval : public MainScreenTest {
protected:
    MissingDimension* addWaiting(const char* asin, bool ready = false) {
        auto* row = context()->insertNewObject<MissingDimension>();
        row->setAsin(QString::fromLatin1(asin));
        row->setIsready(ready);
        row->setIsnotify(false);
        row->setLastcheck(QDateTime::currentDateTimeUtc().addDays(-1));
        return row;
    }
    QStringList storedAsins() {
        QStringList out;
        for (MissingDimension* r : context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest())) {
            out << r->asin();
        }
        out.sort();
        return out;
    }
};

}  // namespace

TEST_F(MissingDimensionRemoval, EveryRowOfTheAsinGoesAndIsSaved) {
    addWaiting("B0DIM00001");
    addWaiting("B0DIM00001", /*ready=*/true);
    addWaiting("B0DIM00002");
    saveStore();
    OVScanListController& w = open();

    w.deleteMissingDimension(QStringLiteral("B0DIM00001"));

    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(storedAsins(), QStringList{"B0DIM00002"});
    // Written to the store: a fresh context over the same file sees it too.
    context()->reset();
    EXPECT_EQ(storedAsins(), QStringList{"B0DIM00002"});
}

TEST_F(MissingDimensionRemoval, AnAsinWithoutRowsSavesNothing) {
    addWaiting("B0DIM00002");
    saveStore();
    OVScanListController& w = open();
    // A pending change elsewhere stays pending: nothing was saved.
    auto* other = context()->insertNewObject<MissingDimension>();
    other->setAsin(QStringLiteral("B0DIM00003"));

    w.deleteMissingDimension(QStringLiteral("B0DIM00001"));

    EXPECT_TRUE(context()->hasChanges());
    EXPECT_TRUE(other->isInserted());
}
