// The plan-link dialog over the real store and the sandbox's connected
// account: its title, the link's address and what a click opens.
#include "STATestSupport.h"

#include "platform/Browser.h"
#include "sta/OVOpenSTA.h"

#include <QLabel>
#include <QPushButton>

namespace statest {
namespace {

// Each test stores or names a batch, gives its id to the dialog and checks the shown dialog from
// inside the modal run.
class PlanLinkDialogTest : public WorkflowTest {
protected:
    // Runs the dialog for the batch; the step sees the shown dialog.
    void run(const QString& batchid, const std::function<void(OVOpenSTA&)>& step) {
        OVOpenSTA dialog;
        dialog.setStaid(batchid);
        // Queued before Modal::run(), which blocks until the dialog closes.
        modal.then([&](QDialog& d) {
            auto& shown = static_cast<OVOpenSTA&>(d);
            step(shown);
            // Comes after the step and ends the modal run. An ASSERT failing in the step leaves
            // just the step, so this click still happens.
            shown.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        Modal::run(dialog);
        EXPECT_FALSE(dialog.isVisible());
    }
    static QLabel* link(OVOpenSTA& d) { return d.findChild<QLabel*>(QStringLiteral("lblHyperLink")); }
    // Seller-site base addresses the links are checked against (one without its final "/").
    static void useSellerSites() {
        // The US address ends with "/" and the EU one does not, yet both expected links have a
        // single "/" before "fba".
        Settings::shared().setValue(QStringLiteral("SellerCentralURL_US"), QStringLiteral("https://sc-us.example.test/"));
        Settings::shared().setValue(QStringLiteral("SellerCentralURL_EU"), QStringLiteral("https://sc-eu.example.test"));
    }
};

TEST_F(PlanLinkDialogTest, LinksThePlanOnTheSellerSiteOfTheAccountsMarketplace) {
    struct Case {
        const char* marketplace;
        QString marketplaceId;
        QString planId;
        QString expected;
    };
    useSellerSites();
    const std::vector<Case> cases = {
        {"AMAZON.COM", kUS, QStringLiteral("wf1a2b3c4d-0001"),
         QStringLiteral("https://sc-us.example.test/fba/sendtoamazon?wf=wf1a2b3c4d-0001")},
        {"AMAZON.DE", QStringLiteral("A1PA6795UKMFR9"), QStringLiteral("wfDE-77"),
         QStringLiteral("https://sc-eu.example.test/fba/sendtoamazon?wf=wfDE-77")},
        // A batch without a plan id: the address ends with "wf=".
        {"AMAZON.COM", kUS, QString(), QStringLiteral("https://sc-us.example.test/fba/sendtoamazon?wf=")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Has to come before the dialog is built and run, since the link depends on the selected
        // marketplace.
        selectMarketplace(QString::fromLatin1(c.marketplace), c.marketplaceId);
        const QString batchid = QStringLiteral("B-LINK-%1").arg(++n);
        // The numbered name lets the title check tell this case's batch from those of earlier
        // cases, which are still in the store.
        Batch* batch = addBatch(batchid, {Line(kBook, 2)}, QStringLiteral("Spring restock %1").arg(n));
        if (!c.planId.isEmpty()) batch->setInboundplanid(c.planId);
        save();

        // A new recorder for each case, so opened() holds just this case's click.
        RecordingBrowser browser;
        run(batchid, [&](OVOpenSTA& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Spring restock %1").arg(n));
            EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QLabel* label = link(d);
            ASSERT_TRUE(label);
            EXPECT_EQ(label->property("linkAddress").toString(), c.expected);
            EXPECT_TRUE(label->text().contains(QStringLiteral(">Inventory - Shipments - Send to Amazon</a>")));
            EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
            // A click hands the address to the browser.
            emit label->linkActivated(label->property("linkAddress").toString());
        });
        ASSERT_EQ(browser.opened().size(), 1);
        EXPECT_EQ(browser.opened().front().toString(), c.expected);
    }
    // A missing plan id is no error for the seller: none of the cases shows an alert.
    EXPECT_EQ(alerts.count(), 0u);
}

// An id that matches no batch still gives a usable dialog: the title is empty and the link stops
// after "wf=", as for a batch without a plan.
TEST_F(PlanLinkDialogTest, AnUnknownBatchGivesAnEmptyTitleAndALinkWithoutPlan) {
    useSellerSites();
    run(QStringLiteral("NO-SUCH-BATCH"), [&](OVOpenSTA& d) {
        EXPECT_EQ(d.windowTitle(), QString());
        EXPECT_EQ(link(d)->property("linkAddress").toString(),
                  QStringLiteral("https://sc-us.example.test/fba/sendtoamazon?wf="));
    });
}

TEST_F(PlanLinkDialogTest, ClosingFromTheTitleBarEndsTheModalRun) {
    addBatch(QStringLiteral("B-CLOSE"), {Line(kBook, 1)});
    OVOpenSTA dialog;
    dialog.setStaid(QStringLiteral("B-CLOSE"));
    // Closes the dialog without cmdOK, which is why run() is not used here. If close() did not end
    // the modal run, the test would hang in the next line.
    modal.then([](QDialog& d) { d.close(); });
    Modal::run(dialog);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace statest
