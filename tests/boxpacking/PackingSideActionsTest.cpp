// The packing window's side actions over the sandbox and the real store:
// cancelling the workflow (succeeding, refused, failing at the marketplace,
// answered no, without a plan), resetting the packing, the plan's link, the
// help article and the printer settings.
#include "PackingTestSupport.h"

#include "app/SettingsRegistry.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Browser.h"
#include "sta/OVOpenSTA.h"
#include "sta/STAUtilities.h"
#include "sta/UpdateSTAContent.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QPushButton>
#include <QTest>

#include <optional>

using namespace packingtest;

namespace {

const QString kCancelQuestion = QStringLiteral(
    "This will cancel the workflow 'Spring restock' and return to the items list.\n\nNote, If you have already "
    "purchased shipping, charges may apply if the cancellation is performed outside of a void window.\nThe window for "
    "Amazon Partnered Carriers is 24 hours for Small Parcel Delivery (SPD)\nand one hour for Less-Than-Truckload (LTL) "
    "carrier shipments.\n\nAre you sure want to cancel this workflow?");

class SideActions : public PackingTest {
protected:
    Batch* batch() { return STAUtilities::getBatch(kBatch); }
    qint64 storedLineCount() { return qint64(storedLines(kNorth).size() + storedLines(kSouth).size()); }
    qint64 packGroupCount() { return qint64(STAUtilities::getPackgroups(kBatch).size()); }
    void addShipmentRow() {
        auto* row = ctx()->insertNewObject<Shipments>();
        row->setBatchid(kBatch);
        row->setShipmentid(QStringLiteral("sh-1"));
        save();
    }
    qint64 shipmentRows() { return STAUtilities::getShipments(kBatch).value_or(QList<Shipments*>()).size(); }
    // Every row the fixture stores, deleted.
    template <typename Entity>
    void wipe() {
        for (Entity* row : ctx()->fetchObjects<Entity>(Entity::fetchRequest())) ctx()->deleteObject(row);
    }
    void wipeStore() {
        wipe<Feed>();
        wipe<Batch>();
        wipe<BatchDetails>();
        wipe<PackingGroups>();
        wipe<PackingGroupDetails>();
        wipe<BoxContent>();
        wipe<Boxes>();
        wipe<Shipments>();
        wipe<Mapping>();
        save();
    }
    // The plan's status as the marketplace lists it.
    static QString planStatus(const QString& planId) {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        for (const char* status : {"ACTIVE", "VOIDED", "SHIPPED"}) {
            for (const InboundPlan2026& p : client.listInboundPlans_paginationToken(QLatin1String(status), "").inboundPlans) {
                if (p.inboundPlanId == planId) return QLatin1String(status);
            }
        }
        return QStringLiteral("(not listed)");
    }
    // An open plan at the marketplace, shipped from a whole address (the plan list names it).
    QString addOpenPlan() { return packingtest::addOpenPlan(sb, QStringLiteral("Spring restock")); }
    int cancellations() const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(statest::kPlansPath)) n += r.path.endsWith(QLatin1String("/cancellation"));
        return n;
    }
};

}  // namespace

TEST_F(SideActions, CancellingTheWorkflow) {
    struct Case {
        const char* name;
        bool knownPlan;      // the marketplace has the plan
        QString planId;      // "" : the batch has none
        long long answer;    // to the question
        QString failure;     // the cancellation operation ends FAILED with this problem
        bool reset;          // the batch and the boxes are gone afterwards
        int requests;        // cancellations sent
        QString errorShown;  // "Error" alert text, part
    };
    const std::vector<Case> cases = {
        {"succeeding", true, {}, kAlertFirstButton, {}, true, 1, {}},
        {"answered no", true, {}, kAlertSecondButton, {}, false, 0, {}},
        // A cancellation is not repeatable: a refused one is sent once, never again on its own.
        {"refused with a text", false, QStringLiteral("wf00000000-0000-0000-0000-00000000dead"), kAlertFirstButton, {},
         false, 1, QStringLiteral("wf00000000-0000-0000-0000-00000000dead")},
        {"ending FAILED", true, {}, kAlertFirstButton, QStringLiteral("The plan is already being shipped"), false, 1, {}},
        {"without a plan: no question", false, QString(), kAlertFirstButton, {}, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case.
        wipeStore();
        storeFixture();
        addShipmentRow();
        QString plan = c.planId;
        if (c.knownPlan) plan = addOpenPlan();
        batch()->setInboundplanid(plan);
        batch()->setPackingoptionid(QStringLiteral("po-1"));
        save();
        if (!c.failure.isEmpty()) {
            sb.scriptInboundOperation(
                QStringLiteral("cancelInboundPlan"),
                Sandbox::InboundOperationScript::after(
                    0, QStringLiteral("FAILED"),
                    QJsonArray{QJsonObject{{"code", "Conflict"}, {"message", c.failure}, {"severity", "ERROR"}}}));
            answerMessages(1);
        }
        OVScanBoxShip& w = open();
        const size_t alertsBefore = alerts.count();
        const int requestsBefore = cancellations();
        const auto openedBefore = modal.opened().size();
        alerts.answer(c.answer);
        w.cmdCancelWorkflow();

        EXPECT_EQ(cancellations() - requestsBefore, c.requests);
        const std::vector<ScriptedAlerts::Shown> shown = alerts.shown();
        if (plan.isEmpty()) {
            EXPECT_EQ(alerts.count(), alertsBefore);
        } else {
            ASSERT_GT(alerts.count(), alertsBefore);
            EXPECT_EQ(shown.at(alertsBefore).request.message, kCancelQuestion);
            EXPECT_TRUE(shown.at(alertsBefore).request.warning);
        }
        if (!c.errorShown.isEmpty()) {
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
            EXPECT_TRUE(alerts.last().message.contains(c.errorShown)) << alerts.last().message.toStdString();
        }
        if (!c.failure.isEmpty()) {
            ASSERT_FALSE(messages.isEmpty());
            EXPECT_TRUE(messages.last().contains(c.failure));
        }
        ASSERT_NE(batch(), nullptr);
        if (c.reset) {
            EXPECT_EQ(batch()->inboundplanid(), QString());
            EXPECT_EQ(batch()->packingoptionid(), QString());
            EXPECT_FALSE(batch()->isready());
            EXPECT_EQ(packGroupCount(), 0);
            EXPECT_EQ(storedLineCount(), 0);
            EXPECT_EQ(shipmentRows(), 0);
            // The Create Workflow window ran again on the batch; cancelled there, the window closed.
            const std::vector<QString> opened = modal.opened();
            ASSERT_GT(opened.size(), openedBefore);
            EXPECT_EQ(opened.back(), QStringLiteral("OVStartNewBatch"));
            EXPECT_TRUE(!window || !window->isVisible());
        } else {
            EXPECT_EQ(batch()->inboundplanid(), plan);
            EXPECT_TRUE(batch()->isready());
            EXPECT_EQ(packGroupCount(), 2);
            EXPECT_EQ(storedLineCount(), 4);
            EXPECT_EQ(shipmentRows(), 1);
            EXPECT_EQ(w.shipments().size(), 2);
            // The window is usable again after a failed cancellation.
            EXPECT_FALSE(w.isBusy());
            EXPECT_TRUE(w.txtID->isEnabled());
        }
        if (window) window->deleteLater();
        QCoreApplication::processEvents();
        sb.clearFaults();
    }
}

TEST_F(SideActions, ResettingThePacking) {
    storeFixture();
    addShipmentRow();
    OVScanBoxShip& w = open();

    // Answered no: every box and line stays.
    alerts.answer(kAlertSecondButton);
    w.cmdResetClick();
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to clear content in all boxes?\n\nData cannot be undo"));
    EXPECT_EQ(alerts.last().windowTitle, "Reset");
    EXPECT_FALSE(alerts.last().warning);
    EXPECT_EQ(storedLineCount(), 4);

    // Refused once a placement is stored.
    batch()->setPlacementoptionid(QStringLiteral("pl-1"));
    save();
    const size_t before = alerts.count();
    w.cmdResetClick();
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("You cannot reset this data because Shipments has been confirmed on Amazon."));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
    EXPECT_EQ(storedLineCount(), 4);

    // Allowed before the placement: the boxes go, the pack groups and the plan stay.
    batch()->setPlacementoptionid(QString());
    save();
    alerts.answer(kAlertFirstButton);
    w.cmdResetClick();
    EXPECT_EQ(storedLineCount(), 0);
    EXPECT_TRUE(storedBoxes(kNorth).isEmpty());
    EXPECT_EQ(shipmentRows(), 0);
    EXPECT_EQ(batch()->inboundplanid(), QStringLiteral("wf-pack-1"));
    EXPECT_EQ(packGroupCount(), 2);
    ASSERT_EQ(w.shipments().size(), 2);
    EXPECT_TRUE(w.scannedProducts().isEmpty());
    EXPECT_EQ(tilesOf(kNorth), QList<qint64>{0});
    EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 0);
    // Scanning goes on into a new box 1.
    scan(kTv);
    EXPECT_EQ(storedUnits(kNorth, kTv, 1), 1);
}

TEST_F(SideActions, PlanLinkHelpAndPrinterSettings) {
    storeFixture();
    OVScanBoxShip& w = open();

    QString linked;
    modal.then([&](QDialog& dialog) {
        auto* link = qobject_cast<OVOpenSTA*>(&dialog);
        ASSERT_NE(link, nullptr);
        linked = link->staid();
    });
    w.findChild<QPushButton*>(QStringLiteral("btnFinishOnAmazon"))->click();
    EXPECT_EQ(linked, kBatch);

    Settings::shared().setValue(QLatin1String(SettingKeys::HelpDeskBaseURL), QStringLiteral("https://orvanta.zendesk.com/"));
    w.findChild<QPushButton*>(QStringLiteral("btnHelp"))->click();
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened().first().toString(),
              QStringLiteral("https://orvanta.zendesk.com/hc/en-us/articles/"
                             "32958283598221-Box-Content-Video-Tutorial-for-New-Workflow-starting-January-21st-2025"));
    Settings::shared().setValue(QLatin1String(SettingKeys::HelpDeskBaseURL), QString());
    w.cmdHelpClicked();
    EXPECT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(alerts.last().message, QStringLiteral("The help desk's address is not configured"));

    w.findChild<QPushButton*>(QStringLiteral("btnPrinterSettings"))->click();
    EXPECT_EQ(modal.opened().back(), QStringLiteral("OVPrinterSettings"));
    // Nothing in the packing window changed.
    EXPECT_EQ(storedLineCount(), 4);
    EXPECT_EQ(w.shipments().size(), 2);
}

TEST_F(SideActions, ChangingContentsWithEverythingScannedShowsGroupRowsOnly) {
    storeFixture();
    OVScanBoxShip& w = open();
    for (const ShipmentRowDataPtr& g : w.shipments()) {
        for (const ShipmentItemPtr& item : g->Items) item->Scanned = item->Quantity;
    }
    QList<ShipmentItemPtr> rows;
    QString staid;
    modal.then([&](QDialog& dialog) {
        auto* update = qobject_cast<UpdateSTAContent*>(&dialog);
        ASSERT_NE(update, nullptr);
        rows = update->allproducts();
        staid = update->_staid();
        dialog.reject();  // Close: nothing changes
    });
    w.findChild<QPushButton*>(QStringLiteral("cmdChangeContent"))->click();
    EXPECT_EQ(staid, kBatch);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.at(0)->isgrouprow);
    EXPECT_EQ(rows.at(0)->ShipmentId, kNorth);
    EXPECT_TRUE(rows.at(1)->isgrouprow);
    EXPECT_EQ(rows.at(1)->Name, QStringLiteral("P-South"));
    // Closed without a change: the window keeps its batch and boxes.
    EXPECT_EQ(w.staId(), kBatch);
    EXPECT_EQ(storedLineCount(), 4);
    EXPECT_EQ(modal.opened().back(), QStringLiteral("UpdateSTAContent"));
}

// Cancel Workflow and Reset on a batch row that cannot be read: the store's
// error is shown and nothing else happens. Read as "no plan", the batch would
// forget a plan still open at the marketplace; read as "not placed", a placed
// batch's boxes would be cleared.
TEST_F(SideActions, ABatchRowThatCannotBeReadStopsCancelAndReset) {
    struct Case {
        const char* name;
        const char* button;
    };
    const Case cases[] = {{"Cancel Workflow", "btnCancelWorkflow"}, {"Reset", "cmdReset"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wipeStore();
        storeFixture();
        addShipmentRow();
        const QString plan = sb.addInboundPlan(QJsonObject{{"name", "Spring restock"}, {"status", "ACTIVE"}});
        batch()->setInboundplanid(plan);
        batch()->setPlacementoptionid(QStringLiteral("pl-1"));
        save();
        OVScanBoxShip& w = open();
        const size_t alertsBefore = alerts.count();
        const auto openedBefore = modal.opened().size();
        // Any question the action would ask is answered yes (the first button).
        {
            const StoreTableAway away(QStringLiteral("Batch"));
            QTest::mouseClick(w.findChild<QPushButton*>(QLatin1String(c.button)), Qt::LeftButton);
        }
        ASSERT_EQ(alerts.count(), alertsBefore + 1) << "the store's error only, no question";
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Batch"))) << alerts.last().message.toStdString();
        EXPECT_EQ(cancellations(), 0);
        // The batch, its plan, placement, pack groups, boxes and shipments stay; so does the window.
        ASSERT_NE(batch(), nullptr);
        EXPECT_EQ(batch()->inboundplanid(), plan);
        EXPECT_EQ(batch()->placementoptionid(), QStringLiteral("pl-1"));
        EXPECT_TRUE(batch()->isready());
        EXPECT_EQ(packGroupCount(), 2);
        EXPECT_EQ(storedLineCount(), 4);
        EXPECT_EQ(shipmentRows(), 1);
        EXPECT_EQ(modal.opened().size(), openedBefore);
        EXPECT_TRUE(window && window->isVisible());
        EXPECT_EQ(w.shipments().size(), 2);
        EXPECT_EQ(w.staId(), kBatch);
        if (window) window->deleteLater();
        QCoreApplication::processEvents();
    }
}

// A plan the marketplace no longer holds open while the batch still does (a
// cancellation went through, but the program ended before the batch was
// reset): Cancel Workflow is refused by the marketplace. A cancelled plan
// then resets the batch as a cancellation does, and the seller is told; a
// plan in any other state (shipped) keeps everything.
TEST_F(SideActions, CancellingAPlanTheMarketplaceHasAlreadyCancelled) {
    struct Case {
        const char* status;
        bool reset;
    };
    const Case cases[] = {{"VOIDED", true}, {"SHIPPED", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        wipeStore();
        storeFixture();
        addShipmentRow();
        const QString plan = addOpenPlan();
        ASSERT_TRUE(sb.setInboundPlanStatus(plan, QLatin1String(c.status)));
        batch()->setInboundplanid(plan);
        batch()->setPackingoptionid(QStringLiteral("po-1"));
        save();
        OVScanBoxShip& w = open();
        const size_t alertsBefore = alerts.count();
        const auto openedBefore = modal.opened().size();
        alerts.answer(kAlertFirstButton);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnCancelWorkflow")), Qt::LeftButton);

        EXPECT_GE(cancellations(), 1);
        const std::vector<ScriptedAlerts::Shown> shown = alerts.shown();
        ASSERT_GE(shown.size(), alertsBefore + 2);
        EXPECT_EQ(shown.at(alertsBefore).request.message, kCancelQuestion);
        // The marketplace's refusal is shown as it came.
        EXPECT_EQ(shown.at(alertsBefore + 1).request.windowTitle, QStringLiteral("Error"));
        EXPECT_TRUE(shown.at(alertsBefore + 1).request.message.contains(plan));
        ASSERT_NE(batch(), nullptr);
        if (c.reset) {
            ASSERT_EQ(shown.size(), alertsBefore + 3);
            EXPECT_EQ(shown.at(alertsBefore + 2).request.message,
                      QStringLiteral("The workflow %1 has already been cancelled on Amazon. It is now cancelled here as well.")
                          .arg(plan));
            EXPECT_EQ(shown.at(alertsBefore + 2).request.windowTitle, QStringLiteral("Cancel Workflow"));
            EXPECT_EQ(batch()->inboundplanid(), QString());
            EXPECT_EQ(batch()->packingoptionid(), QString());
            EXPECT_FALSE(batch()->isready());
            EXPECT_EQ(packGroupCount(), 0);
            EXPECT_EQ(storedLineCount(), 0);
            EXPECT_EQ(shipmentRows(), 0);
            const std::vector<QString> opened = modal.opened();
            ASSERT_GT(opened.size(), openedBefore);
            EXPECT_EQ(opened.back(), QStringLiteral("OVStartNewBatch"));
        } else {
            EXPECT_EQ(shown.size(), alertsBefore + 2);
            EXPECT_EQ(batch()->inboundplanid(), plan);
            EXPECT_TRUE(batch()->isready());
            EXPECT_EQ(packGroupCount(), 2);
            EXPECT_EQ(storedLineCount(), 4);
            EXPECT_EQ(shipmentRows(), 1);
            EXPECT_FALSE(w.isBusy());
            EXPECT_TRUE(w.txtID->isEnabled());
        }
        if (window) window->deleteLater();
        QCoreApplication::processEvents();
    }
}

// The marketplace cancels the plan, then the batch cannot be reset (a table
// it reads is unreadable): the error is shown and the batch is left whole,
// holding the cancelled plan, rather than half reset. The next Cancel
// Workflow is refused by the marketplace, finds the plan cancelled and
// resets the batch.
TEST_F(SideActions, ABatchThatCannotBeResetAfterTheCancellationIsResetByTheNextCancel) {
    storeFixture();
    addShipmentRow();
    const QString plan = addOpenPlan();
    batch()->setInboundplanid(plan);
    save();
    const qint64 details = ctx()->count(PackingGroupDetails::fetchRequest());
    OVScanBoxShip& w = open();
    auto* cancel = w.findChild<QPushButton*>(QStringLiteral("btnCancelWorkflow"));
    {
        const StoreTableAway away(QStringLiteral("PackingGroupDetails"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
    EXPECT_EQ(cancellations(), 1);
    EXPECT_EQ(planStatus(plan), QStringLiteral("VOIDED"));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("PackingGroupDetails"))) << alerts.last().message.toStdString();
    // Nothing of the batch was reset.
    EXPECT_EQ(batch()->inboundplanid(), plan);
    EXPECT_TRUE(batch()->isready());
    EXPECT_EQ(packGroupCount(), 2);
    EXPECT_EQ(ctx()->count(PackingGroupDetails::fetchRequest()), details);
    EXPECT_EQ(storedLineCount(), 4);
    EXPECT_EQ(shipmentRows(), 1);
    // Nothing of the batch waits for a later save either.
    EXPECT_TRUE(ctx()->deletedObjects().isEmpty());
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_FALSE(w.isBusy());

    // Cancel Workflow again: refused, the plan is found cancelled, the batch is reset.
    const auto openedBefore = modal.opened().size();
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("The workflow %1 has already been cancelled on Amazon. It is now cancelled here as well.").arg(plan));
    EXPECT_EQ(batch()->inboundplanid(), QString());
    EXPECT_FALSE(batch()->isready());
    EXPECT_EQ(packGroupCount(), 0);
    EXPECT_EQ(ctx()->count(PackingGroupDetails::fetchRequest()), 0);
    EXPECT_EQ(storedLineCount(), 0);
    EXPECT_EQ(shipmentRows(), 0);
    ASSERT_GT(modal.opened().size(), openedBefore);
    EXPECT_EQ(modal.opened().back(), QStringLiteral("OVStartNewBatch"));
}

// Reset and Cancel Workflow with a table the local reset reads taken away
// while it runs, or with the deletions refused by the store: the error is
// shown and nothing is reset, in the store or in the window (no line
// deleted while the boxes and shipments stay, or the other way round), and
// nothing waits in the context for a later save.
TEST_F(SideActions, AResetThatCannotReadOrSaveEverythingChangesNothing) {
    struct Action {
        const char* name;
        const char* button;
    };
    struct Fault {
        const char* table;
        bool refuseWrites;  // the table is read, its deletions are refused
    };
    const Action actions[] = {{"Reset", "cmdReset"}, {"Cancel Workflow", "btnCancelWorkflow"}};
    const Fault faults[] = {{"BoxContent", false}, {"Boxes", false},     {"Shipments", false},
                            {"PackingGroups", false}, {"BoxContent", true}, {"Shipments", true}};
    for (const Action& a : actions) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(a.name) + ", " + f.table + (f.refuseWrites ? " refusing writes" : " away"));
            wipeStore();
            storeFixture();
            addShipmentRow();
            const QString plan = sb.addInboundPlan(QJsonObject{{"name", "Spring restock"}, {"status", "ACTIVE"}});
            batch()->setInboundplanid(plan);
            save();
            const qint64 details = ctx()->count(PackingGroupDetails::fetchRequest());
            OVScanBoxShip& w = open();
            const auto scannedBefore = w.scannedProducts().size();
            ASSERT_GT(scannedBefore, 0);
            const QList<qint64> tilesBefore = tilesOf(kNorth);
            const size_t alertsBefore = alerts.count();
            const auto openedBefore = modal.opened().size();
            alerts.answer(kAlertFirstButton);
            {
                std::optional<StoreTableAway> away;
                std::optional<StoreWritesRefused> refused;
                if (f.refuseWrites) {
                    refused.emplace(QString::fromLatin1(f.table));
                } else {
                    away.emplace(QString::fromLatin1(f.table));
                }
                QTest::mouseClick(w.findChild<QPushButton*>(QLatin1String(a.button)), Qt::LeftButton);
            }
            const std::vector<ScriptedAlerts::Shown> shown = alerts.shown();
            int errors = 0;
            for (size_t i = alertsBefore; i < shown.size(); ++i) errors += shown.at(i).request.windowTitle == QStringLiteral("Error");
            EXPECT_EQ(errors, 1) << "the store's error, once";
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
            if (!f.refuseWrites) {
                EXPECT_TRUE(alerts.last().message.contains(QLatin1String(f.table))) << alerts.last().message.toStdString();
            }
            // Every stored line, box, shipment and pack group is still there.
            EXPECT_EQ(storedLineCount(), 4);
            EXPECT_EQ(storedBoxes(kNorth).size(), 1);
            EXPECT_EQ(shipmentRows(), 1);
            EXPECT_EQ(packGroupCount(), 2);
            EXPECT_EQ(ctx()->count(PackingGroupDetails::fetchRequest()), details);
            ASSERT_NE(batch(), nullptr);
            EXPECT_EQ(batch()->inboundplanid(), plan);
            EXPECT_TRUE(batch()->isready());
            // Nothing of the reset waits for a later save (the calls to the
            // marketplace leave their unsaved usage rows, which are no part of it).
            EXPECT_TRUE(ctx()->deletedObjects().isEmpty());
            EXPECT_TRUE(ctx()->updatedObjects().isEmpty());
            // The window keeps its data and stays usable.
            EXPECT_TRUE(window && window->isVisible());
            EXPECT_EQ(w.staId(), kBatch);
            EXPECT_EQ(w.shipments().size(), 2);
            EXPECT_EQ(w.scannedProducts().size(), scannedBefore);
            EXPECT_EQ(tilesOf(kNorth), tilesBefore);
            EXPECT_EQ(modal.opened().size(), openedBefore);
            EXPECT_FALSE(w.isBusy());
            if (window) window->deleteLater();
            QCoreApplication::processEvents();
        }
    }
}
