// The main screen's price rule and the stored settings agree: from a first
// start (the defaults written before the screen reads them), through a
// change made on the screen (stored as it is made), a backup made while the
// screen is open, and a restore, to the next start's scan, priced as the
// screen showed when the backup was made.
#include "app/store/PersistentStore.h"
#include "catalog/PriceCombox.h"
#include "catalog/ProcessOffers.h"
#include "catalog/ctrPriceItem.h"
#include "importexport/BackupRestore.h"
#include "scanlist/ScanRoadTestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

using namespace scanroad;

namespace {

class PriceModeKept : public ScanRoadTest {
protected:
    void SetUp() override {
        ScanRoadTest::SetUp();
        // A first start: the screen's price keys were never written.
        for (const char* key : {"MatchPriceBulk", "$", "totalPrice"}) Settings::shared().remove(QLatin1String(key));
        Settings::shared().sync();
    }

    PriceCombox* modes() const { return screen->findChild<PriceCombox*>(QStringLiteral("cboPrices")); }
    ctrPriceItem* amount() const { return screen->findChild<ctrPriceItem*>(QStringLiteral("spPrice")); }
    QString caption() const { return screen->findChild<QLabel*>(QStringLiteral("lblPriceLabel"))->text(); }
    static QString stored(const char* key) { return Settings::shared().stringValue(QLatin1String(key)); }

    // Moves a combo to `text` with the arrow keys, as the seller does.
    static void chooseWithKeys(QComboBox* combo, const QString& text) {
        combo->setFocus();
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
            for (int i = 0; i < combo->count() && combo->currentText() != text; ++i) QTest::keyClick(combo, key);
        }
        ASSERT_EQ(combo->currentText(), text);
    }
    static void typeAmount(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // What the screen shows, and what the settings hold, as "mode|unit|amount".
    QString shown() const {
        const bool fixed = caption() == QLatin1String("Default Price");
        return QStringLiteral("%1|%2|%3")
            .arg(modes()->currentText(), fixed ? QStringLiteral("-") : amount()->getBy())
            .arg(double(amount()->getValue()));
    }
    static QString kept() {
        const QString mode = ProcessOffers::decodePriceMode(stored("MatchPriceBulk"));
        const bool fixed = mode == QLatin1String("Default Price");
        QString unit = stored("$");
        if (unit.isEmpty() || unit == QLatin1String("$")) unit = QStringLiteral("plus $");
        double value = stored("totalPrice").toDouble();
        if (!fixed && unit.startsWith(QLatin1String("minus"))) value = -value;
        return QStringLiteral("%1|%2|%3").arg(mode, fixed ? QStringLiteral("-") : unit).arg(value);
    }

    QTemporaryDir scratch;
};

}  // namespace

TEST_F(PriceModeKept, TheScreenShowsWhatIsStoredFromTheFirstStartToTheScanAfterARestore) {
    fx.sandbox.addProduct(product(QStringLiteral("B0KEPT0001"), QStringLiteral("Kept price kite"), 1800, 21.40));
    OVScanListController& w = open();

    // 1. A first start: the screen shows the defaults the settings hold.
    EXPECT_EQ(modes()->currentText(), QStringLiteral("USED - Buy Box"));
    EXPECT_EQ(caption(), QStringLiteral("Offset"));
    EXPECT_EQ(shown(), QStringLiteral("USED - Buy Box|plus $|25"));
    EXPECT_EQ(kept(), shown());

    // 2. The seller sets the rule on the screen: stored as it is set.
    chooseWithKeys(modes(), QStringLiteral("NEW - Lowest FBA"));
    EXPECT_EQ(kept(), QStringLiteral("NEW - Lowest FBA|plus $|25"));
    typeAmount(amount()->spPrice(), QStringLiteral("1.5"));
    chooseWithKeys(amount()->cboBy(), QStringLiteral("plus $"));
    EXPECT_EQ(shown(), QStringLiteral("NEW - Lowest FBA|plus $|1.5"));
    EXPECT_EQ(kept(), shown());

    // 3. A backup while the screen is open holds that rule.
    const QString archive = scratch.filePath(QStringLiteral("session.orvanta"));
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive), false));

    // 4. Later the seller fixes the price at 9.99; stored at once too.
    chooseWithKeys(modes(), QStringLiteral("Default Price"));
    typeAmount(amount()->spPrice(), QStringLiteral("9.99"));
    EXPECT_EQ(shown(), QStringLiteral("Default Price|-|9.99"));
    EXPECT_EQ(kept(), shown());

    // 5. The backup is restored; the program ends without storing anything
    //    of this run over the restored settings.
    AppState::shared().setIsInRestoreMode(true);
    ASSERT_TRUE(BackupRestore::doRestore(QUrl::fromLocalFile(archive)));
    EXPECT_TRUE(w.close());
    screen.reset();
    EXPECT_EQ(kept(), QStringLiteral("NEW - Lowest FBA|plus $|1.5"));

    // 6. The next start shows the rule of the backup, and a scan is priced by it.
    AppState::shared().resetForTests();
    StoreError reopened;
    ASSERT_TRUE(fx.app->persistentStoreCoordinator()->open(&reopened)) << reopened.description.toStdString();
    context()->reset();
    open();
    EXPECT_EQ(shown(), QStringLiteral("NEW - Lowest FBA|plus $|1.5"));
    EXPECT_EQ(kept(), shown());
    scan(QStringLiteral("B0KEPT0001"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->priceTotal(), QStringLiteral("22.90"));
}

// A column the seller moves or widens is stored as it changes, not when the
// screen closes; while a restore is in hand nothing is stored.
TEST_F(PriceModeKept, TheGridsColumnLayoutIsStoredAsItChanges) {
    OVScanListController& w = open();
    QHeaderView* header = w.findChild<QTableView*>(QStringLiteral("theTable"))->horizontalHeader();
    const QStringList initial = w.visibleColumnOrder();
    header->moveSection(header->visualIndex(int(initial.indexOf(QStringLiteral("colPrice")))), 1);
    header->resizeSection(int(initial.indexOf(QStringLiteral("colTitle"))), 333);
    EXPECT_TRUE(stored("").startsWith(QStringLiteral("colRowNo:40.00;colPrice:"))) << stored("").toStdString();
    EXPECT_TRUE(stored("").contains(QStringLiteral("colTitle:333.00"))) << stored("").toStdString();
    EXPECT_EQ(stored(""), w.columnLayoutText());

    AppState::shared().setIsInRestoreMode(true);
    const QString before = stored("");
    header->resizeSection(int(initial.indexOf(QStringLiteral("colTitle"))), 200);
    chooseWithKeys(modes(), QStringLiteral("Default Price"));
    EXPECT_EQ(stored(""), before);
    EXPECT_EQ(ProcessOffers::decodePriceMode(stored("MatchPriceBulk")), QStringLiteral("USED - Buy Box"));
    AppState::shared().resetForTests();
}
