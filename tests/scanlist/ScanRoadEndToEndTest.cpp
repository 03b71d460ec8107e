// Whole scans over the sandbox, from the typed code to the saved row: a bulk
// scan, a merge, and the Detailed Listing mode through its window.
#include "ScanRoadTestSupport.h"

#include "app/store/PersistentStore.h"
#include "platform/Paths.h"
#include "scanlist/OVDetailedListing.h"
#include "scanlist/OVMissingDimension.h"
#include "support/StoreWritesRefused.h"

#include <QPushButton>

using namespace scanroad;

namespace {

class ScanRoadEndToEnd : public ScanRoadTest {
protected:
    static void typeInto(QLineEdit* f, const QString& text) {
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        QTest::keyClicks(f, text);
    }
    // FBA mode, with the book waiting for its dimensions in the store.
    void openWithTheBookWaitingInFbaMode() {
        store({{"UseFBAMode", "1"}});
        context()->insertNewObject<MissingDimension>()->setAsin(QStringLiteral("0306406152"));
        StoreError error;
        ASSERT_TRUE(context()->save(&error));
        open();
    }
    QList<MissingDimension*> waiting(const QString& asin) {
        return context()->fetchObjects<MissingDimension>(
            MissingDimension::fetchRequest().where(Predicate::equal(QStringLiteral("asin"), asin)));
    }
    int feedsCreated() {
        int n = 0;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/feeds/2021-06-30/feeds"))) {
            if (r.method == QLatin1String("POST")) ++n;
        }
        return n;
    }
};

}  // namespace

TEST_F(ScanRoadEndToEnd, AScannedBookBecomesASavedPricedRow) {
    fx.sandbox.addProduct(product(QStringLiteral("B0WHOLE001"), QStringLiteral("Whole road wombat"), 2500, 21.40));
    store({{"SKUPattern", "SBX-[SEQUENCE:4]"}, {"skuNumber", "7"}, {"quantity", "2"}});
    open();
    scan(QStringLiteral("B0WHOLE001"));

    ASSERT_EQ(rows().size(), 1);
    ScanListObject* row = rows().first();
    EXPECT_EQ(row->productID(), "B0WHOLE001");
    EXPECT_EQ(row->yourid(), "B0WHOLE001");
    EXPECT_EQ(row->title(), "Whole road wombat");
    EXPECT_EQ(row->rank(), "2500");
    EXPECT_EQ(row->priceTotal(), "21.40");
    EXPECT_EQ(row->pricePerUnit(), "2.00");
    EXPECT_EQ(row->quantity(), "2");
    EXPECT_EQ(row->conditionMessage(), "New");
    EXPECT_EQ(row->listmode(), "Bulk");
    EXPECT_FALSE(row->mSKU().isEmpty());
    // Saved, the field emptied for the next scan, the screen free, the beep.
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(field()->text(), "");
    EXPECT_FALSE(busy());
    EXPECT_TRUE(sounds.played().contains("beep"));
    EXPECT_EQ(alerts.count(), 0u);
    // The marketplace calls of one bulk scan: catalog, offers, nothing else by default.
    EXPECT_EQ(catalogCalls(), QStringList{"keywords=B0WHOLE001"});
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 1);
}

TEST_F(ScanRoadEndToEnd, TheSameCodeScannedAgainMergesIntoItsRowWhenSoSet) {
    store({{"addexistingsku", "1"}});
    open();
    scan(QStringLiteral("0306406152"));
    scan(QStringLiteral("0306406152"));
    scan(QStringLiteral("0306406152"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->quantity(), "3");
    EXPECT_EQ(field()->text(), "");
}

// A scan whose save SQLite refuses is shown, beeps not, and leaves the list
// as it was: no later save stores its units, so a rescan counts them once.
TEST_F(ScanRoadEndToEnd, AScanWhoseSaveFailsIsShownWithoutTheBeepAndCountsOnceWhenRescanned) {
    store({{"addexistingsku", "1"}});
    open();
    const auto beeps = [&] { return sounds.played().count(QStringLiteral("beep")); };
    // The quantities as a fresh read of the store file gives them.
    const auto stored = [] {
        PersistentStore file(Paths::dataFolder());
        QStringList quantities;
        for (ScanListObject* row : file.mainContext()->fetchObjects<ScanListObject>(
                 FetchRequest(QStringLiteral("ScanListObject")).sortedBy(QStringLiteral("rowno")))) {
            quantities << row->quantity();
        }
        return quantities;
    };
    struct Step {
        const char* what;
        QStringList after;  // the list and the store after the scan
    };
    for (const Step& step : {Step{"a new row", {}}, Step{"a merge into the row", {QStringLiteral("1")}}}) {
        SCOPED_TRACE(step.what);
        const int beepsBefore = beeps();
        const size_t alertsBefore = alerts.count();
        {
            const StoreWritesRefused refused(QStringLiteral("ScanListObject"));
            scan(QStringLiteral("0306406152"));
        }
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_EQ(beeps(), beepsBefore);
        // Nothing of the scan waits for a later save.
        for (const QList<StoreObject*>& pending : {context()->insertedObjects(), context()->updatedObjects()}) {
            for (StoreObject* o : pending) EXPECT_EQ(o->as<ScanListObject>(), nullptr);
        }
        QStringList shown;
        for (ScanListObject* row : rows()) shown << row->quantity();
        EXPECT_EQ(shown, step.after);
        EXPECT_EQ(stored(), step.after);

        // Rescanned once the store takes writes again: the unit counts once.
        scan(QStringLiteral("0306406152"));
        EXPECT_EQ(beeps(), beepsBefore + 1);
        EXPECT_EQ(alerts.count(), alertsBefore + 1);
    }
    EXPECT_EQ(stored(), QStringList{QStringLiteral("2")});
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->quantity(), QStringLiteral("2"));
}

TEST_F(ScanRoadEndToEnd, DetailedListingModeOpensTheWindowAndListAddsTheRow) {
    store({{"ListingMethod", "Detailed Listing"}, {"ShowKeepaGraph", "0"}, {"CalculatorType", "fba"}});
    QString titleShown;
    modal.then([&](QDialog& d) {
        auto& window = static_cast<OVDetailedListing&>(d);
        ASSERT_NE(window.data(), nullptr);
        titleShown = window.data()->title;
        // The scan's product, with the screen's entry defaults.
        EXPECT_EQ(window.data()->searchID, "9780306406157");
        EXPECT_EQ(window.mMainScreen(), static_cast<DetailedListingHost*>(screen.get()));
        d.findChild<QPushButton*>(QStringLiteral("cmdList"))->click();
    });
    modal.then([&](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("cmdClose"))->click(); });
    open();
    ASSERT_TRUE(Commands::isAvailable(MainScreenCommands::DetailedListing));

    scan(QStringLiteral("9780306406157"));
    ASSERT_EQ(modal.opened(), std::vector<QString>{"OVDetailedListing"});
    EXPECT_EQ(titleShown, "Warehouse Birds: A Field Guide");
    // The bulk pricing step did not run: the window asked for the offers itself.
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "0306406152");
    EXPECT_EQ(rows().first()->listmode(), "Detailed");
    EXPECT_EQ(rows().first()->yourid(), "9780306406157");
    EXPECT_EQ(field()->text(), "");
    EXPECT_FALSE(busy());

    // The same window opens again for the next product; Close adds nothing.
    OVDetailedListing* window = screen->findChild<OVDetailedListing*>();
    ASSERT_NE(window, nullptr);
    scan(QStringLiteral("012345678905"));
    EXPECT_EQ(modal.opened().size(), 2u);
    EXPECT_EQ(screen->findChild<OVDetailedListing*>(), window);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(field()->text(), "");
    EXPECT_FALSE(busy());
}

TEST_F(ScanRoadEndToEnd, ADimensionlessProductInFbaModeGoesToTheDimensionsDialogAndAddsNoRow) {
    store({{"UseFBAMode", "1"}});
    modal.then([](QDialog& d) {
        auto& w = static_cast<OVMissingDimension&>(d);
        ASSERT_NE(w.product, nullptr);
        EXPECT_EQ(w.product->ASIN, "B0SBX00002");
        typeInto(w.txtWeight, "1.5");
        typeInto(w.txtLength, "12");
        typeInto(w.txtWidth, "8");
        typeInto(w.txtHeight, "3");
        w.cmdOK->click();
    });
    open();
    ASSERT_TRUE(screen->isScanLabelMode());
    scan(QStringLiteral("4006381333931"));
    ASSERT_EQ(modal.opened(), std::vector<QString>{"OVMissingDimension"});
    // OK kept the sizes as a waiting row and sent them as a dimensions feed.
    EXPECT_EQ(waiting(QStringLiteral("B0SBX00002")).size(), 1);
    EXPECT_EQ(feedsCreated(), 1);
    // No price was asked and no row added; the field is ready for the next scan.
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/pricing/")), 0);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(screen->amazonDetails(), nullptr);
    EXPECT_EQ(field()->text(), "");
    EXPECT_FALSE(busy());

    // Detailed listing in FBA mode takes the same turn; Cancel sends nothing.
    store({{"ListingMethod", "Detailed Listing"}, {"ShowKeepaGraph", "0"}});
    modal.then([](QDialog& d) { static_cast<OVMissingDimension&>(d).cmdCancel->click(); });
    scan(QStringLiteral("084215006781"));
    ASSERT_EQ(modal.opened().size(), 2u);
    EXPECT_EQ(modal.opened()[1], "OVMissingDimension");
    EXPECT_EQ(feedsCreated(), 1);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ScanRoadEndToEnd, InFbaModeAProductWithDimensionsEndsItsWaitingMissingDimensionRow) {
    openWithTheBookWaitingInFbaMode();
    scan(QStringLiteral("0306406152"));
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_TRUE(waiting(QStringLiteral("0306406152")).isEmpty());
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->productID(), "0306406152");
}

// The waiting row's removal SQLite refuses is shown; the row keeps waiting,
// and the scan's own row is stored as ever.
TEST_F(ScanRoadEndToEnd, AWaitingRowWhoseRemovalTheStoreRefusesIsShownAndTheScanGoesOn) {
    openWithTheBookWaitingInFbaMode();
    {
        const StoreWritesRefused refused(QStringLiteral("MissingDimension"));
        scan(QStringLiteral("0306406152"));
    }
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(waiting(QStringLiteral("0306406152")).size(), 1);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(context()->deletedObjects().isEmpty());
    EXPECT_EQ(sounds.played().count(QStringLiteral("beep")), 1);
}
