#pragma once
// What the wizard tests share: the inbound road over the sandbox (test
// clock, scripted message windows), scripted alerts, and a batch of the real
// store linked to a plan whose packing the sandbox accepted and whose
// placement options are generated (not confirmed).
#include "inbound/InboundRoad.h"

#include "app/AppDelegate.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "shipping/OVScanBoxShipDone.h"
#include "shipping/ShipmentCollectionView.h"
#include "support/ScriptedAlerts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <tuple>
#include <vector>

namespace shiptest {

inline const QString kBatch = QStringLiteral("BATCH-WIZ-1");
inline const QString kApiPlans = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans");

class WizardTest : public inboundtest::InboundRoad {
protected:
    void TearDown() override {
        wizard.reset();
        QCoreApplication::processEvents();
        InboundRoad::TearDown();
    }

    StoreContext* ctx() { return fx.mainContext(); }
    void save() {
        StoreError error;
        ASSERT_TRUE(ctx()->save(&error)) << error.toString().toStdString();
    }

    // A plan packed in one box per item line over two pack groups, its
    // placement options generated: four lines give options of 1, 2 and 4 shipments.
    // One item line, one group and one box give one option of one shipment.
    QString packedPlan(const QList<ItemInput>& items = {inboundtest::itemInput(inboundtest::kBook, 3),
                                                        inboundtest::itemInput(inboundtest::kTv, 2),
                                                        inboundtest::itemInput(inboundtest::kSpeaker, 1),
                                                        inboundtest::itemInput(QStringLiteral("SBX-BIRDS-CVG"), 1)},
                       int groupCount = 2) {
        auto [plan, option] = planWithConfirmedOption(items, groupCount);
        EXPECT_TRUE(packAll(plan, option));
        EXPECT_TRUE(waitFor(client().generatePlacementOptions_content(plan, {}), QStringLiteral("Placement")));
        return plan;
    }

    // A stored batch line: its SKU, FNSKU, quantity and whether it is active.
    using StoredLine = std::tuple<QString, QString, int, bool>;

    // The batch of the plan: its lines, one pack group with two stored boxes.
    void storeBatch(const QString& plan, const QString& placementId = QString()) {
        storeBatchOf(plan, placementId,
                     {{inboundtest::kBook, "X00SBXB001", 3, true},
                      {inboundtest::kTv, "X00SBXT001", 2, true},
                      {inboundtest::kSpeaker, "X00SBXS001", 1, true},
                      {QStringLiteral("SBX-GONE"), "X00SBXG001", 9, false},
                      {QStringLiteral("SBX-NOFN"), "", 4, true}},
                     {6.5, 3.25});
    }
    // The batch of the plan with these lines and one pack group of completed
    // boxes of these weights (pounds), numbered from 1.
    void storeBatchOf(const QString& plan, const QString& placementId, const std::vector<StoredLine>& lines,
                      const std::vector<double>& boxWeights) {
        auto* batch = ctx()->insertNewObject<Batch>();
        batch->setBatchid(kBatch);
        batch->setName(QStringLiteral("Spring restock"));
        batch->setIsready(true);
        batch->setInboundplanid(plan);
        batch->setPlacementoptionid(placementId);
        int n = 0;
        for (const auto& [sku, fnsku, qty, active] : lines) {
            auto* line = ctx()->insertNewObject<BatchDetails>();
            line->setId(QStringLiteral("L%1").arg(++n));
            line->setBatchid(kBatch);
            line->setSku(sku);
            line->setFnsku(fnsku);
            line->setQty(qty);
            line->setActive(active);
        }
        auto* group = ctx()->insertNewObject<PackingGroups>();
        group->setBatchid(kBatch);
        group->setPackinggroupid(QStringLiteral("pg-wiz"));
        group->setOrd(1);
        for (size_t box = 0; box < boxWeights.size(); ++box) {
            auto* row = ctx()->insertNewObject<Boxes>();
            row->setPackinggroupid(QStringLiteral("pg-wiz"));
            row->setBox(int(box) + 1);
            row->setWeight(Decimal(boxWeights[box]));
            row->setCompleted(true);
        }
        save();
    }

    // The wizard for the batch, shown for the first time (its opening sequence run).
    OVScanBoxShipDone& openWizard(const QString& plan) {
        wizard = std::make_unique<OVScanBoxShipDone>();
        wizard->set_staid(kBatch);
        wizard->setInboundPlanId(plan);
        wizard->setRunLoopSliceOverride(0);
        wizard->windowDidBecomeMain();
        return *wizard;
    }
    // The wizard as the seller gets it: on the screen, with the program's
    // own drawing slices, its opening sequence run.
    OVScanBoxShipDone& showWizard(const QString& plan) {
        wizard = std::make_unique<OVScanBoxShipDone>();
        wizard->set_staid(kBatch);
        wizard->setInboundPlanId(plan);
        wizard->show();
        wizard->windowDidBecomeMain();
        return *wizard;
    }

    // Next on the placement tab, the placement chosen by its line number first.
    void next(int line = 0) {
        auto* combo = wizard->cboPlaceementOptions;
        combo->setCurrentIndex(line);
        combo->setEditText(combo->itemText(line));
        wizard->cmdNextClicked();
    }
    void chooseCarrier(const QString& name) {
        auto* combo = wizard->cboShippingCarrier;
        combo->setCurrentIndex(combo->findText(name));
        wizard->comboBoxSelectionDidChange(combo);
    }

    // The wizard for `plan` on its carriers: opened, Next pressed on its
    // first placement option, and `carrier` chosen when one is named.
    OVScanBoxShipDone& openOnCarriers(const QString& plan, const QString& carrier = QString()) {
        OVScanBoxShipDone& w = openWizard(plan);
        next(0);
        if (!carrier.isEmpty()) chooseCarrier(carrier);
        return w;
    }
    // The same for a packed plan (packedPlan) whose batch (storeBatch) is
    // stored first. Answers the plan; the wizard is `*wizard`.
    QString packedOnCarriers(const QString& carrier = QString()) {
        const QString plan = packedPlan();
        storeBatch(plan);
        openOnCarriers(plan, carrier);
        return plan;
    }

    // Every shipment's delivery window on the day its first window starts (at noon).
    void pickFirstWindows() {
        for (const ScanBoxShipShipmentPtr& row : wizard->mutableState()._dtShipments) {
            for (const DeliveryWindowOption& o : wizard->state()._deliveryWindowOptions) {
                if (o.shipmentId == row->shipmentid && o.startDate1()) {
                    row->WindowOptionDate = o.startDate1()->addSecs(12 * 3600);
                    break;
                }
            }
        }
    }

    QList<Shipments*> storedShipments() {
        return ctx()->fetchObjects<Shipments>(
            Shipments::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), kBatch)));
    }
    QString storedPlacement() {
        const QList<Batch*> rows =
            ctx()->fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), kBatch)));
        return rows.isEmpty() ? QString() : rows.first()->placementoptionid();
    }
    int requestsOf(const QString& method, const QString& pathPart) const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(kApiPlans)) {
            if (r.method == method && r.path.contains(pathPart)) ++n;
        }
        return n;
    }
    qint64 sleepsOf(qint64 ms) const {
        qint64 n = 0;
        for (auto d : clock->sleeps()) n += d.count() == ms;
        return n;
    }
    QStringList alertTexts() const {
        QStringList texts;
        for (const auto& shown : alerts.shown()) texts << shown.request.message;
        return texts;
    }

    ScriptedAlerts alerts;
    std::unique_ptr<OVScanBoxShipDone> wizard;
};

}  // namespace shiptest
