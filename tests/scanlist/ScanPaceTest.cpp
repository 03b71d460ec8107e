// Scans at a scanner's pace: a code typed while the screen holds after the
// previous one (the sound's second) is read after the hold, whole, and
// makes its row; nothing typed is lost and no fragment is searched.
#include "ScanRoadTestSupport.h"

#include "support/InsideWaits.h"

using namespace scanroad;

namespace {

class ScanPace : public ScanRoadTest {};

QString code(int i) { return QStringLiteral("B0PACE%1").arg(i, 4, 10, QLatin1Char('0')); }

}  // namespace

TEST_F(ScanPace, TwentyCodesEachTypedAsSoonAsTheRowBeforeShowedMakeTwentyRows) {
    constexpr int kScans = 20;
    for (int i = 0; i < kScans; ++i) {
        fx.sandbox.addProduct(product(code(i), QStringLiteral("Pace widget %1").arg(i), 1000 + i, 10.0 + i));
    }
    open();
    InsideWaits inside;
    // Each added row ends with its sound's hold: the next code comes then.
    inside.every(InsideWaits::Kind::Hold, [&](int nth) {
        if (nth >= kScans) return;
        QTest::keyClicks(field(), code(nth));
        QTest::keyClick(field(), Qt::Key_Return);
    });
    type(code(0));
    QTest::keyClick(field(), Qt::Key_Return);
    for (int i = 0; i < 100 && rows().size() < kScans; ++i) settle();

    const QList<ScanListObject*> made = rows();
    ASSERT_EQ(made.size(), kScans);
    for (int i = 0; i < kScans; ++i) EXPECT_EQ(made.at(i)->productID(), code(i));
    // Each code searched once, whole.
    QStringList expected;
    for (int i = 0; i < kScans; ++i) expected << QStringLiteral("keywords=") + code(i);
    EXPECT_EQ(catalogCalls().filter(QStringLiteral("keywords=")), expected);
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 0);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_FALSE(busy());
}
