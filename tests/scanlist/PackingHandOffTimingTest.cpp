// The way to box packing that the listing manager's choice starts half a
// second later, when the seller scans meanwhile: the packing window opens
// once the scan has returned, never inside one of its waits.
#include "ScanRoadTestSupport.h"

#include "platform/SteadyWindows.h"
#include "support/InsideWaits.h"

#include <QPushButton>

#include <chrono>
#include <vector>

using namespace scanroad;
using namespace std::chrono_literals;

namespace {

class PackingHandOffTiming : public ScanRoadTest {};

const QString kCode = QStringLiteral("B0HANDOFF1");

}  // namespace

TEST_F(PackingHandOffTiming, PackingChosenJustBeforeAScanOpensAfterTheScanNotInsideItsWait) {
    ScanRoadWaits::reset();  // the screen's own timings
    fx.sandbox.addProduct(product(kCode, QStringLiteral("Hand-off widget"), 1000, 12.0));
    MainScreenServices& services = MainScreenServices::shared();
    services.showListingManager = [](OVScanListController&) {
        return MainScreenServices::ListingManagerChoice{QStringLiteral("ContinueInOV"), QStringLiteral("F1"), QString()};
    };
    services.isShipFromAddressValid = [] { return true; };
    struct Opening {
        QString feedId;
        int framesOpen;
        QStringList lookups;
    };
    std::vector<Opening> openings;
    services.openBoxPacking = [&](OVScanListController&, const QString& feedId) {
        openings.push_back({feedId, SteadyWindows::depth(), catalogCalls()});
    };
    OVScanListController& w = open();

    // Back from the listing manager with "Continue in Orvanta": packing in half a second.
    w.findChild<QPushButton*>(QStringLiteral("cmdListingManager"))->click();
    ASSERT_TRUE(openings.empty());
    // The seller scans at once; the half second runs out while the scan waits.
    InsideWaits inside;
    bool openedInside = true;
    inside.at(InsideWaits::Kind::Wait, 1, [&] {
        clock->advance(500ms);
        InsideWaits::letEventsRun(50);
        openedInside = !openings.empty();
    });
    type(kCode);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_FALSE(openedInside);

    QTRY_COMPARE_WITH_TIMEOUT(openings.size(), size_t(1), 10000);
    EXPECT_EQ(openings[0].feedId, "F1");
    // The scan had returned from its lookups: none of its waits stood under the opening.
    EXPECT_EQ(openings[0].framesOpen, 0);
    EXPECT_EQ(openings[0].lookups, QStringList{"keywords=" + kCode});
    // The scan's row is made all the same.
    QTRY_COMPARE_WITH_TIMEOUT(rows().size(), qsizetype(1), 10000);
    EXPECT_EQ(rows().first()->productID(), kCode);
    EXPECT_EQ(alerts.count(), 0u);
}
