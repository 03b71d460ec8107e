// The packing windows on a small laptop screen (1366 x 768): each opens
// within the screen's available area, every button of its own stays within
// it, and the grid's Box and Qty columns are in view. The check runs in a
// second run of this program whose offscreen screen has that size.
#include "PackingTestSupport.h"

#include "boxpacking/OVBox.h"
#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "boxpacking/ScanBoxShip_BoxItem.h"
#include "boxpacking/ScannedItemsModel.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>

using namespace packingtest;

namespace {

const QSize kSmallScreen(1366, 768);
const char* const kChildMark = "ORV_PACKING_SMALL_SCREEN";

class ScreenFit : public PackingTest {
protected:
    // Whether this run has the small screen; a run started for it must.
    static bool onSmallScreen() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->geometry().size() == kSmallScreen;
    }

    // Runs this one test again in a program whose only screen is small;
    // answers whether it passed there.
    static void runOnSmallScreen(const char* test) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                       .arg(kSmallScreen.width())
                       .arg(kSmallScreen.height())
                       .toUtf8());
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
        environment.remove(QStringLiteral("ORV_TEST_HOME"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ScreenFit.%1").arg(QLatin1String(test))});
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }

    // The window within the screen's available area, and each of its own
    // buttons (those of scrolled content excepted: scrolling reaches them)
    // within the window.
    static void expectFits(QWidget& window) {
        QCoreApplication::processEvents();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.objectName().toStdString() << " " << window.frameGeometry().width() << " x "
            << window.frameGeometry().height();
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(&window)) continue;
            bool scrolled = false;
            for (QWidget* up = button->parentWidget(); up && up != &window; up = up->parentWidget()) {
                if (qobject_cast<QAbstractScrollArea*>(up)) scrolled = true;
            }
            if (scrolled) continue;
            const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window.rect().contains(at))
                << window.objectName().toStdString() << ": " << button->text().toStdString() << " at " << at.x() << ","
                << at.y();
        }
    }
};

}  // namespace

TEST_F(ScreenFit, PackingWindowsFitALaptopScreen) {
    if (qEnvironmentVariableIsEmpty(kChildMark)) {
        runOnSmallScreen("PackingWindowsFitALaptopScreen");
        return;
    }
    ASSERT_TRUE(onSmallScreen()) << "the offscreen screen was not set";
    storeFixture();
    OVScanBoxShip& w = open();
    expectFits(w);
    for (const char* name : {"btnCancelWorkflow", "btnFinishOnAmazon", "btnHelp", "btnPrinterSettings", "cmdClose",
                             "cmdDeleteSelectedRows", "cmdConfirmPackingInformation"}) {
        auto* button = w.findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
    }
    // The grid's Box and Qty columns are in view.
    auto* grid = w.findChild<QTableView*>(QStringLiteral("tbProduct"));
    EXPECT_TRUE(w.rect().contains(QRect(grid->mapTo(&w, QPoint(0, 0)), grid->size())));
    for (const char* column : {"colbox", "colqty"}) {
        const int c = ScannedItemsModel::columnOf(QLatin1String(column));
        const int x = grid->columnViewportPosition(c);
        EXPECT_GE(x, 0) << column;
        EXPECT_LE(x + grid->columnWidth(c), grid->viewport()->width()) << column;
    }
    // The remaining-items window and the box dialog it opens over.
    modal.then([](QDialog& dialog) {
        auto* remaining = qobject_cast<OVScanBoxShip_Remaining*>(&dialog);
        ASSERT_NE(remaining, nullptr);
        expectFits(*remaining);
    });
    w.showRemaining(QString());
    modal.then([](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        expectFits(*box);
    });
    w.shipmentRows().at(0)->tiles().at(0)->buttonDoubleClicked();
    EXPECT_EQ(modal.opened(), (std::vector<QString>{QStringLiteral("OVScanBoxShip_Remaining"), QStringLiteral("OVBox")}));
}
