// Start-up of the main screen: seeded settings, the pricing rules, the
// listing-mode switch, the busy state over the Commands registry and the
// periodic jobs.
#include "MainScreenTestSupport.h"

#include "catalog/PriceCombox.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ProgressSpinner.h"
#include "scanlist/ScanListTable.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/TicketUploader.h"
#include "spapi/UsageUploader.h"

#include <QMenu>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QGroupBox>
#include <QFrame>

#include <thread>

namespace {

// Drives the real main screen through start-up and checks what it leaves in the settings, widgets,
// command registry and timed jobs. Tests store settings first and then open the screen, because
// start-up is when defaults are seeded, pricing rules built and controls shown or hidden. Later
// steps either call the screen's own methods or change Commands and AppState, which the screen and
// its jobs follow. Timer tests install a TestClock before opening, so the jobs are armed on a
// clock the test moves by hand. Work that crosses threads or the event loop is awaited with
// qWaitFor, not read at once.
const char* const kMissing = nullptr;

// One start-up scenario: the settings present before the screen opens and those required
// afterwards. The expected list names just the keys that matter to the case; the remaining seeded
// keys are still compared between the first and second start.
struct SeedCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> stored;    // kMissing: no value at all
    std::vector<std::pair<const char*, const char*>> expected;  // kMissing: still no value
};

// This table has three uses: it is the expected result for a fresh data folder, the list of keys
// clearSeedKeys removes, and the list of keys compared between two starts. A key used in a seed
// case but left out here would survive into the next case.
const std::vector<std::pair<const char*, const char*>> kFreshDefaults = {
    {"marketplaceIndex", "AMAZON.COM"},
    {"SKULenght", "6"},
    {"DeleteBoxContent", "60"},
    {"FirstPound", "2.66"},
    {"AdditionalPound", "0.51"},
    {"ListingMethod", "Bulk Listing"},
    {"ShowKeepaGraph", "1"},
    {"ShowPrimeOfferOnly", "1"},
    {"AutoChooseWarehouse", "1"},
    {"CalculatorType", "fba"},
    {"Replenishment", "0"},
    {"ReplenishmentAuto", "0"},
    {"ShowRestriction", "1"},
    {"addexistingsku", "1"},
    {"BoxDownloadImage", "1"},
    {"totalPrice", "25"},
    {"UseFBAMode", "1"},
    {"MatchPriceBulk", "USED - Buy Box"},
    {"MF_UseMFTicket", "0"},
    {"TKIsPrintPreview", "0"},
    {"TKIsAutoPrint", "0"},
    {"TKPrefix", "AAA"},
    {"TKStartAt", "1"},
    {"TKSequenceLength", "3"},
    {"TKLabelSize", "3 1/8\" Continuous Roll"},
    {"MiltiListingOption", "1"},
    {"EnableEditConditionNote", "0"},
    {"KeepaHeight", "150px"},
    {"ShowConertLabelOption", "0"},
};

// Together the rows fix the limits of the repair. A SKULenght of 9 stays while 12, 0 and abc
// become 6; a DeleteBoxContent of 1 stays while 0 and -5 become 60. An empty text is replaced for
// some keys, such as CalculatorType, and kept for others, such as TKPrefix, so a blanket rule for
// empty values would break the fourth case.
const std::vector<SeedCase> kSeedCases = {
    {"fresh data folder", {}, kFreshDefaults},
    {"old names and out-of-range numbers",
     {{"marketplaceIndex", "AMAZON.US"}, {"SKULenght", "12"}, {"DeleteBoxContent", "-5"},
      {"MatchPriceBulk", "Low FBA Price"}, {"FirstPound", ""}, {"ListingMethod", ""}, {"KeepaHeight", ""},
      {"MiltiListingOption", ""}, {"ShowConertLabelOption", ""}},
     {{"marketplaceIndex", "AMAZON.COM"}, {"SKULenght", "6"}, {"DeleteBoxContent", "60"},
      {"MatchPriceBulk", "NEW - Lowest FBA"}, {"FirstPound", "2.66"}, {"ListingMethod", "Bulk Listing"},
      {"KeepaHeight", "150px"}, {"MiltiListingOption", "1"}, {"ShowConertLabelOption", "0"}}},
    {"the other old name, values that stay",
     {{"marketplaceIndex", "AMAZON.UK"}, {"SKULenght", "9"}, {"DeleteBoxContent", "1"}, {"AdditionalPound", "0.75"},
      {"MatchPriceBulk", "NEW - Buy Box"}, {"ShowKeepaGraph", "0"}, {"Replenishment", "1"}, {"totalPrice", "3"},
      {"TKPrefix", "B"}, {"ListingMethod", "Detailed Listing"}},
     {{"marketplaceIndex", "AMAZON.CO.UK"}, {"SKULenght", "9"}, {"DeleteBoxContent", "1"},
      {"AdditionalPound", "0.75"}, {"MatchPriceBulk", "NEW - Buy Box"}, {"ShowKeepaGraph", "0"},
      {"Replenishment", "1"}, {"totalPrice", "3"}, {"TKPrefix", "B"}, {"ListingMethod", "Detailed Listing"}}},
    {"empty texts: only the rows that test for empty rewrite them",
     {{"marketplaceIndex", ""}, {"SKULenght", "0"}, {"DeleteBoxContent", "0"}, {"UseFBAMode", ""},
      {"ShowRestriction", ""}, {"TKPrefix", ""}, {"totalPrice", ""}, {"EnableEditConditionNote", ""},
      {"CalculatorType", ""}, {"AutoChooseWarehouse", ""}},
     {{"marketplaceIndex", ""}, {"SKULenght", "6"}, {"DeleteBoxContent", "60"}, {"UseFBAMode", ""},
      {"ShowRestriction", ""}, {"TKPrefix", ""}, {"totalPrice", ""}, {"EnableEditConditionNote", ""},
      {"CalculatorType", "fba"}, {"AutoChooseWarehouse", "1"}}},
    {"a number in words counts as 0", {{"SKULenght", "abc"}}, {{"SKULenght", "6"}}},
    {"numbers with more than digits are no counts",
     {{"SKULenght", "5abc"}, {"DeleteBoxContent", "+30"}},
     {{"SKULenght", "6"}, {"DeleteBoxContent", "60"}}},
};

// Removes the keys rather than storing empty texts, since start-up treats the two differently: a
// missing TKPrefix is seeded as AAA, an empty one stays empty.
void clearSeedKeys() {
    for (const auto& [key, value] : kFreshDefaults) Settings::shared().remove(QString::fromLatin1(key));
}

}  // namespace

// Each case is opened twice over the same settings. The first start may rewrite values; the second
// must meet the same expectations and leave every key of kFreshDefaults as it was, which shows
// that a seeded or converted value is itself accepted as valid.
TEST_F(MainScreenTest, StartUpSeedsTheSettingsTableAndASecondStartChangesNothing) {
    for (const SeedCase& c : kSeedCases) {
        SCOPED_TRACE(c.name);
        // Without this, values seeded by the previous case would count as stored by the user and
        // hide a default that is no longer seeded.
        clearSeedKeys();
        for (const auto& [key, value] : c.stored) settings().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
        // Declared outside the run loop so that what the first start wrote is still there to
        // compare with the second.
        QMap<QString, QVariant> afterFirst;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            OVScanListController& w = open();
            for (const auto& [key, value] : c.expected) {
                SCOPED_TRACE(key);
                const QString k = QString::fromLatin1(key);
                // Compares the pointer, not the text: a null value demands that the key is absent,
                // while "" demands a key that is present and empty.
                if (value == kMissing) {
                    EXPECT_FALSE(settings().contains(k));
                } else {
                    // Checked apart from the value, so that a key which is absent cannot pass for
                    // one stored as an empty text.
                    EXPECT_TRUE(settings().contains(k));
                    EXPECT_EQ(settings().stringValue(k), QString::fromUtf8(value));
                }
            }
            // The selected marketplace is named on the screen.
            EXPECT_EQ(w.findChild<QLabel*>("lblMarketPlaceName")->text(), setting("marketplaceIndex"));
            // The second start finds every seeded value as the first left it.
            for (const auto& [key, value] : kFreshDefaults) {
                const QString k = QString::fromLatin1(key);
                // Covers the whole table, so a second start that changes a key the case does not
                // list is caught as well.
                if (run == 1) afterFirst.insert(k, settings().value(k));
                else EXPECT_EQ(settings().value(k), afterFirst.value(k)) << key;
            }
        }
    }
}

// Calls awakeFromNib a second time on a screen that has already loaded. Seeding, restoring the
// columns and arming the jobs must not happen again, and each of the three is checked through a
// value that a repeat would change.
TEST_F(MainScreenTest, ASecondDeliveryOfTheLoadRunsOnlyTheLayoutSteps) {
    TestClock clock;
    Clock::install(&clock);
    store({{"", "colTitle:300.00"}});
    OVScanListController& w = open();
    // Kept as a baseline: a second arming of the jobs would raise this number.
    const size_t armed = clock.pendingJobs();
    EXPECT_GE(armed, 1u);  // the periodic jobs' start
    const QStringList order = w.visibleColumnOrder();
    EXPECT_EQ(order.first(), "colTitle");

    // Settings and columns changed after the start stay as they are.
    store({{"SKULenght", "12"}, {"", "colsku:99.00"}});
    // SKULenght was just set to 12, which a start replaces with 6, and the stored column layout
    // now names colsku. If this call seeded or restored again, the checks below would find 6 or
    // another column order.
    w.awakeFromNib();
    EXPECT_EQ(setting("SKULenght"), "12");
    EXPECT_EQ(w.visibleColumnOrder(), order);
    EXPECT_EQ(clock.pendingJobs(), armed);
    EXPECT_TRUE(OVScanListController::isStartupDone());
    // The screen goes first, while the clock its jobs were armed on is still installed. The clock
    // is a local object, so it has to be uninstalled before the test returns.
    screen.reset();
    Clock::install(nullptr);
}

// Checks how stored texts become the minimum, maximum and backup rules. The sign of an adjustment
// comes from its unit and the size from the number without its own sign: "minus %" with 10 gives
// -10 in percent, "plus $" with -7 gives 7 as an amount.
TEST_F(MainScreenTest, PricingRulesAreBuiltFromTheSettings) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        // After the mode come the percent flag, the adjustment and the fallback price. For the
        // advanced minimum, {1, -10, 2} means ten percent off, with 2 taken from FallMinPrice. In
        // simple mode the fixed price fills both numbers, so $4.99 appears twice.
        MinMaxConfig min, max;
        // Here the value comes before the percent flag, the other way round from MinMaxConfig:
        // {-5, 1} is minus five percent.
        PriceMode backup;
    };
    // The settings are not cleared between these cases, so each one sets the keys its own result
    // depends on. An empty MinMaxMode counts as simple mode, and empty price texts give 0.
    const std::vector<Case> cases = {
        {"simple mode with a currency sign",
         {{"MinMaxMode", "0"}, {"minPrice", "$4.99"}, {"maxPrice", "120"}, {"BACKUP_PRICE_MODE", ""},
          {"BACKUP_PRICE_VALUE", "-3"}},
         {"FixedPrice", 0, 4.99f, 4.99f},
         {"FixedPrice", 0, 120, 120},
         {"Default Price", 3, 0}},
        {"advanced mode, minus percent and plus amount",
         {{"MinMaxMode", "1"}, {"AutoMinMode", "USED - Buy Box"}, {"AutoMinBy", "minus %"}, {"AutoMinValue", "10"},
          {"FallMinPrice", "2"}, {"AutoMaxMode", ""}, {"AutoMaxBy", "plus $"}, {"AutoMaxValue", "-7"},
          {"FallMaxPrice", ""}, {"BACKUP_PRICE_MODE", "USED - Buy Box"}, {"BACKUP_PRICE_BY", "minus $"},
          {"BACKUP_PRICE_VALUE", "2.50"}},
         {"USED - Buy Box", 1, -10, 2},
         {"Your Price", 0, 7, 0},
         {"USED - Buy Box", -2.5f, 0}},
        {"backup in percent, empty unit is an amount",
         {{"MinMaxMode", ""}, {"minPrice", ""}, {"maxPrice", ""}, {"BACKUP_PRICE_MODE", "NEW - Buy Box"},
          {"BACKUP_PRICE_BY", "minus %"}, {"BACKUP_PRICE_VALUE", "5"}},
         {"FixedPrice", 0, 0, 0},
         {"FixedPrice", 0, 0, 0},
         {"NEW - Buy Box", -5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : c.stored) settings().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
        OVScanListController& w = open();
        // The rules are held by pointer and read through it below, so a rule that was not built
        // has to end the test here.
        ASSERT_TRUE(w.mMinPriceMode && w.mMaxPriceMode && w.mBackupPrice);
        EXPECT_EQ(*w.mMinPriceMode, c.min);
        EXPECT_EQ(*w.mMaxPriceMode, c.max);
        EXPECT_EQ(*w.mBackupPrice, c.backup);
    }
    // An empty advanced mode is stored as "Your Price".
    EXPECT_EQ(setting("AutoMaxMode"), "Your Price");

    // Applying the settings again replaces the rules in place.
    store({{"MinMaxMode", "0"}, {"minPrice", "1"}, {"maxPrice", "2"}});
    // Runs on the screen left open by the last case, whose fixed prices were both 0. The minimum
    // moving to 1 shows that the rules follow the settings without a new start.
    screen->controlListFunctions();
    EXPECT_EQ(screen->mMinPriceMode->AdjustmentValue, 1.0f);
    EXPECT_EQ(screen->mMaxPriceMode->mode, "FixedPrice");
}

// Starts in detailed mode and then switches to bulk as a user would. The two modes show opposite
// sets of controls: the summary panel belongs to detailed listing, the extended prices and the
// note and prime buttons to bulk.
TEST_F(MainScreenTest, DetailedListingHidesTheBulkControlsUntilBulkIsChosen) {
    store({{"ListingMethod", "Detailed Listing"}, {"ShowBatchAnalytic", "1"}, {"ExtendedData1", "USED - Buy Box"}});
    OVScanListController& w = openShown();
    // Entry 0 is bulk listing and entry 1 detailed listing. The model items and the switch below
    // rely on this order.
    EXPECT_EQ(w.findChild<QComboBox*>("cboListingMode")->currentIndex(), 1);
    EXPECT_TRUE(w.findChild<QScrollArea*>("lstExtendedPrice")->isHidden());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdBuildNote")->isHidden());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdShowPrime")->isHidden());
    EXPECT_FALSE(w.findChild<QGroupBox*>("pnBatchAnalytic")->isHidden());
    // The detailed listing window registers its entry at start-up; the
    // stored choice stays.
    auto* model = qobject_cast<QStandardItemModel*>(w.findChild<QComboBox*>("cboListingMode")->model());
    // The entries' enabled state is read from the model's items, which needs a QStandardItemModel
    // behind the combo box.
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->item(1)->isEnabled());
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_EQ(setting("ListingMethod"), "Detailed Listing");

    // The seller picks bulk listing.
    w.findChild<QComboBox*>("cboListingMode")->setCurrentIndex(0);
    // QComboBox emits activated when a user chooses an entry, not when setCurrentIndex is called,
    // so the test has to send the signal itself.
    emit w.findChild<QComboBox*>("cboListingMode")->activated(0);
    EXPECT_EQ(setting("ListingMethod"), "Bulk Listing");
    EXPECT_FALSE(w.findChild<QScrollArea*>("lstExtendedPrice")->isHidden());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdBuildNote")->isHidden());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdShowPrime")->isHidden());
    EXPECT_TRUE(w.findChild<QGroupBox*>("pnBatchAnalytic")->isHidden());
    // The column chosen in ExtendedData1 must have a value field once bulk listing is on.
    ASSERT_NE(w.extendedDataValueField("USED - Buy Box"), nullptr);

    // Another combo's selection is not the listing-mode switch.
    w.comboBoxSelectionDidChange(w.findChild<QComboBox*>("cboCondition"));
    // The panel would come back if a selection in any combo box were taken for a change of listing
    // mode.
    EXPECT_TRUE(w.findChild<QGroupBox*>("pnBatchAnalytic")->isHidden());

    // The entry follows the command's availability.
    Commands::setAvailable(MainScreenCommands::DetailedListing, false);
    EXPECT_FALSE(model->item(1)->isEnabled());
    Commands::setAvailable(MainScreenCommands::DetailedListing, true);
    EXPECT_TRUE(model->item(1)->isEnabled());
}

// Checks both directions on one screen: the first settings are read at start-up, the second by
// calling controlListFunctions. That call must therefore be able to hide a button that is already
// showing as well as switch the flags.
TEST_F(MainScreenTest, SettingsSwitchTheOptionalButtonsAndTheScanLabelMode) {
    store({{"UseFBAMode", "0"}, {"ShowConertLabelOption", "1"}, {"PrintProductId", "1"}, {"Replenishment", "1"}});
    OVScanListController& w = open();
    EXPECT_FALSE(w.mScanLabelMode.load());
    EXPECT_FALSE(w.isAllowCheckingMissingDimension.load());
    // isHidden tells whether the widget itself was hidden, so these checks hold even if the window
    // has not been shown, where isVisible would be false for every child.
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdPrintLabel")->isHidden());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdPrintProductId")->isHidden());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdPrintFNSKU")->isHidden());

    store({{"UseFBAMode", "1"}, {"ShowConertLabelOption", "0"}, {"PrintProductId", ""}, {"Replenishment", "0"}});
    w.controlListFunctions();
    EXPECT_TRUE(w.mScanLabelMode.load());
    EXPECT_TRUE(w.isAllowCheckingMissingDimension.load());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrintLabel")->isHidden());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrintProductId")->isHidden());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrintFNSKU")->isHidden());
}

// A control is enabled only while the screen is free and its command is available. The test walks
// through busy, free, a command that arrives late, and busy again, to show that neither condition
// overrides the other.
TEST_F(MainScreenTest, CommandsOfSubsystemsNotYetBuiltStayDisabledAfterABusyFreeCycle) {
    // A subsystem that landed before the screen opened keeps its command.
    Commands::setAvailable("cmdImport", true);
    OVScanListController& w = openShown();

    // Nothing in this test makes these commands available before the first free, so they must stay
    // disabled after it. cmdImport is in the other list because it was made available before the
    // screen opened.
    const QStringList unavailable = {"cmdPrintLabel", "cmdSettings",   "cmdBuildNote",
                                     "cmdBatchListing", "cmdMFInventory"};
    const QStringList available = {"theTable",      "cmdExit",         "cmdImport",     "cmdExport", "barCodeTextField",
                                   "cmdListProduct", "cmdShowPrime",   "cmdShowAllOffer", "cmdPrintFNSKU",
                                   "cmdClearAll",   "cmdDeleteRow",    "cmdAddBarcode", "cmdPrintTicket"};
    auto control = [&](const QString& name) { return w.findChild<QWidget*>(name); };

    w.IAmBusyDeletate("Listing products ...");
    EXPECT_FALSE(w.findChild<QFrame*>("boxInprogress")->isHidden());
    EXPECT_EQ(w.findChild<QLabel*>("lblCurrentProcessStatus")->text(), "Listing products ...");
    EXPECT_TRUE(w.findChild<ProgressSpinner*>("progressIcon")->isAnimating());
    const int shownFrame = w.findChild<ProgressSpinner*>("progressIcon")->frame();
    // isAnimating alone would not show that the picture moves. Waiting for another frame number
    // runs the event loop, so the spinner's timer can fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.findChild<ProgressSpinner*>("progressIcon")->frame() != shownFrame; }, 2000));  // it turns
    // Busy disables both groups alike, whatever the registry says about their commands.
    for (const QString& name : available + unavailable) {
        ASSERT_NE(control(name), nullptr) << name.toStdString();
        EXPECT_FALSE(control(name)->isEnabled()) << name.toStdString();
    }

    w.IAmFreeDelegate();
    EXPECT_TRUE(w.findChild<QFrame*>("boxInprogress")->isHidden());
    // The status text stays until the next busy call.
    EXPECT_EQ(w.findChild<QLabel*>("lblCurrentProcessStatus")->text(), "Listing products ...");
    for (const QString& name : available) EXPECT_TRUE(control(name)->isEnabled()) << name.toStdString();
    // The free call must not simply enable everything the busy call disabled; it has to ask the
    // registry about each command again.
    for (const QString& name : unavailable) EXPECT_FALSE(control(name)->isEnabled()) << name.toStdString();
    // Visibility is the settings' business: the unavailable buttons are still shown.
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdListProduct")->isHidden());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdSettings")->isHidden());

    // Every command the screen could not serve is registered as unavailable.
    for (const QString& name : unavailable) {
        // Registration is checked as well as availability, so that a name the registry has never
        // heard of does not pass for one that was registered as unavailable.
        EXPECT_TRUE(Commands::isRegistered(name)) << name.toStdString();
        EXPECT_FALSE(Commands::isAvailable(name)) << name.toStdString();
    }
    for (const char* name : {"mnuInventoryMap", "menuPickup", "menuSold"}) {
        EXPECT_TRUE(Commands::isRegistered(name)) << name;
        EXPECT_FALSE(Commands::isAvailable(name)) << name;
    }
    for (const char* name : {"DetailedListing", "cmdPrintProductId", "mnuFBA", "mnuFBM"}) {
        EXPECT_TRUE(Commands::isAvailable(name)) << name;
    }
    for (QAction* action : w.findChild<QMenu*>("MFMenu")->actions()) EXPECT_FALSE(action->isEnabled());
    EXPECT_TRUE(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA)->isEnabled());

    // A subsystem that lands later enables its control at once, but never while busy.
    Commands::setAvailable("cmdSettings", true);
    // No busy or free call comes between the registry change and this check, so the control has to
    // react to the change itself.
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdSettings")->isEnabled());
    w.IAmBusyDeletate("Working");
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdSettings")->isEnabled());
    w.IAmFreeDelegate();
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdSettings")->isEnabled());
}

// Compares the two ways to report busy from another thread. IAmBusy posts the change and returns,
// so its effect must be waited for; IAmBusyDeletate returns once the panel is showing.
TEST_F(MainScreenTest, BusyFromAWorkerPostsWithoutWaitingAndTheDelegateFormWaits) {
    OVScanListController& w = openShown();
    std::thread worker([&] { w.IAmBusy("From a worker"); });
    // This join blocks the GUI thread. If IAmBusy waited for that thread, the two would wait for
    // each other and the test would hang here.
    worker.join();  // returned without the GUI thread's help
    // The posted change can run only when the event loop turns, which qWaitFor does while it
    // polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.findChild<QFrame*>("boxInprogress")->isHidden(); }));
    EXPECT_EQ(w.findChild<QLabel*>("lblCurrentProcessStatus")->text(), "From a worker");
    EXPECT_FALSE(w.findChild<QLineEdit*>("barCodeTextField")->isEnabled());

    w.IAmFree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.findChild<QFrame*>("boxInprogress")->isHidden(); }));

    // Through the delegate form the worker goes on only once the panel shows.
    bool shownWhenReturned = false;
    Dispatch::runWaiting([&] {
        w.IAmBusyDeletate("Waiting worker");
        // Widgets may be touched only on the GUI thread, so the worker has the panel's state read
        // there and takes back the answer.
        shownWhenReturned = Dispatch::syncMainValue<bool>([&] { return !w.findChild<QFrame*>("boxInprogress")->isHidden(); });
    });
    EXPECT_TRUE(shownWhenReturned);
    w.showProgressMessage("Step 2");
    EXPECT_EQ(w.findChild<QLabel*>("lblCurrentProcessStatus")->text(), "Step 2");
    // One free ends any number of busy calls.
    w.IAmBusyDeletate("again");
    // Two busy calls are open at this point, "Waiting worker" and "again". A counter would still
    // stand at 1 after this call and keep the panel up.
    w.IAmFreeDelegate();
    EXPECT_TRUE(w.findChild<QFrame*>("boxInprogress")->isHidden());
}

// Follows the jobs from arming to the end of the screen on a hand-moved clock. A restore ends the
// usage upload and the listing-status watcher for good, while the other three loops live on until
// the screen is destroyed.
TEST_F(MainScreenTest, PeriodicJobsStartTenSecondsLaterAndStopForGoodWhenARestoreBegins) {
    TestClock clock;
    Clock::install(&clock);
    OVScanListController& w = open();
    EXPECT_EQ(w.usageUploader(), nullptr);
    // Stops one millisecond short of the ten seconds; the single millisecond added next must be
    // what starts the jobs.
    clock.advance(std::chrono::milliseconds(9999));
    EXPECT_EQ(w.usageUploader(), nullptr);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.usageUploader() != nullptr; }));
    // Kept so that the same uploader can be questioned before, during and after the restore.
    const auto job = w.usageUploader();
    // The ticket and shelf-counter loops start with a cycle at once.
    ASSERT_NE(w.ticketUploader(), nullptr);
    ASSERT_NE(w.shelfCounterUploader(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return w.ticketUploader()->completedCycles() == 1 && w.shelfCounterUploader()->completedCycles() == 1;
    }));
    // The usage upload's first cycle (30 s away), the listing-status
    // watcher's first pass (15 s), the missing-dimension loop's wait (180 s),
    // and the ticket (30 s) and shelf-counter (10 s) loops' next cycles.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingJobs() == size_t(5); }));
    EXPECT_FALSE(job->isStopped());

    AppState::shared().setIsInRestoreMode(true);
    EXPECT_TRUE(OVScanListController::shouldExit());
    // Moving the clock gives the uploader its turn while the restore flag is set. It must stop
    // there without finishing a cycle, hence the count of 0 below.
    clock.advance(UsageUploader::kInterval);
    ASSERT_TRUE(QTest::qWaitFor([&] { return job->isStopped(); }));
    EXPECT_EQ(job->completedCycles(), 0);
    // It stays stopped after the restore.
    AppState::shared().setIsInRestoreMode(false);
    clock.advance(UsageUploader::kInterval);
    // Gives background work time to finish, since a job that had wrongly resumed might not show it
    // at once.
    Dispatch::waitForBackground(2000);
    EXPECT_TRUE(job->isStopped());
    EXPECT_TRUE(w.isWatcherStopped());
    // The missing-dimension loop only rests while a restore runs, and the
    // ticket loops only pause: all three end with the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingJobs() == size_t(3); }));
    EXPECT_FALSE(w.ticketUploader()->isStopped());
    EXPECT_FALSE(w.shelfCounterUploader()->isStopped());
    screen.reset();
    // The three remaining loops must take their timers with them when the screen is destroyed.
    EXPECT_EQ(clock.pendingJobs(), 0u);
    Clock::install(nullptr);
}

// The static questions are answered from AppState without a screen: shouldExit turns true when the
// application is exiting, and changes may be submitted only while the grid is not being edited.
TEST_F(MainScreenTest, ExitAndEditingFlagsAreReadFromTheSharedState) {
    EXPECT_FALSE(OVScanListController::shouldExit());
    EXPECT_TRUE(OVScanListController::isOkToSubmitChanges());
    AppState::shared().setIsGridEditing(true);
    EXPECT_FALSE(OVScanListController::isOkToSubmitChanges());
    AppState::shared().setIsGridEditing(false);
    AppState::shared().setIsAppExiting(true);
    EXPECT_TRUE(OVScanListController::shouldExit());
    // Clears the exit flag before a screen is opened, since that flag makes shouldExit true.
    AppState::shared().resetForTests();

    store({{"NumericEUWarning", "1"}});
    OVScanListController& w = open();
    EXPECT_TRUE(OVScanListController::isEUNumberWarningAcknowledged());
    EXPECT_EQ(w.getManagedObject(), app.managedObjectContext());
    store({{"NumericEUWarning", "0"}});
    // The static answer is expected to change after another start, so the acknowledgement from the
    // first screen must not stick.
    open();
    EXPECT_FALSE(OVScanListController::isEUNumberWarningAcknowledged());
}

// Installs two hooks that record their calls. The category has to be created before the note files
// are moved, and the move must be forced.
TEST_F(MainScreenTest, NoteServicesRunAtStartUpWhenTheirSubsystemRegisteredThem) {
    std::vector<std::pair<std::string, bool>> calls;
    MainScreenServices::shared().createCategory = [&](OVScanListController&) {
        // The hooks share one record type; false is just a filler here, as createCategory receives
        // no force flag.
        calls.push_back({"createCategory", false});
        return 44LL;
    };
    MainScreenServices::shared().moveNoteFiles = [&](OVScanListController&, bool force) {
        calls.push_back({"moveNoteFiles", force});
    };
    open();
    // Checked straight after open with no waiting, so both hooks must have run during start-up
    // itself. The size is asserted first because the entries are then read by index.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "createCategory");
    EXPECT_EQ(calls[1], (std::pair<std::string, bool>{"moveNoteFiles", true}));
}
