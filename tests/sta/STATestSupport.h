#pragma once
// What the workflow tests share: the in-process sandbox with a connected
// account for the United States marketplace (or another), the test clock,
// scripted alerts and modal windows, the ship-from address of the settings,
// and batches written into the real store of the test's data folder.
#include "app/AppDelegate.h"
#include "app/OVMessage.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatusDelegate.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/SPAPITestSupport.h"
#include "sta/LostPlanWatch.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowState.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace statest {

inline const QString kApi = QStringLiteral("/inbound/fba/2024-03-20");
inline const QString kPrepPath = QStringLiteral("/inbound/fba/2024-03-20/items/prepDetails");
inline const QString kPlansPath = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans");

// FBA listings of the sandbox's fixture.
inline const QString kBook = QStringLiteral("SBX-BIRDS-01");       // X00SBXB001; prep NONE, ITEM_NO_PREP
inline const QString kTv = QStringLiteral("SBX-TV-32-FBA");        // X00SBXT001; FRAGILE, owners SELLER_ONLY
inline const QString kCollectible = QStringLiteral("SBX-BIRDS-CVG");  // X00SBXB003; label owner AMAZON_ONLY
inline const QString kSpeaker = QStringLiteral("SBX-SPEAKER-BLK");  // X00SBXS001; FC_PROVIDED
inline const QString kLantern = QStringLiteral("SBX-LANTERN-01");  // X00SBXL001; no prep details yet

// One SKU line to store (a null expiry or FNSKU is left without value).
struct Line {
    Line(QString sku_ = QString(), qint64 qty_ = 1, bool active_ = true, QString name_ = QStringLiteral("Warehouse Birds"),
         QString labelowner_ = QString(), QString prepowner_ = QString(), QString exp_ = QString(),
         QString fnsku_ = QString())
        : sku(std::move(sku_)), qty(qty_), active(active_), name(std::move(name_)), labelowner(std::move(labelowner_)),
          prepowner(std::move(prepowner_)), exp(std::move(exp_)), fnsku(std::move(fnsku_)) {}
    QString sku;
    qint64 qty = 1;
    bool active = true;
    QString name;
    QString labelowner;
    QString prepowner;
    QString exp;
    QString fnsku;
};

// A sent list file of the program's own layout, written where the program
// looks for it (Utilities::BuildSentFile); one line per SKU.
inline const QString kListHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

inline QString listLine(const QString& sku, const QString& qty, const QString& note = QString()) {
    return QStringList{"1",  sku,  sku + " title", "1.00", "100", "B0" + sku.right(8).rightJustified(8, '0'), "1", "9.99",
                       qty,  "",   "11",           "5.00", "19.99", note, "", "", "", "", "0.0", "0.0", "0.0",
                       "Bulk", "", "", "US", "0.5", "12/31/27"}
        .join('\t');
}

inline QString writeList(const QString& name, const QStringList& lines) {
    const QString path = Utilities::BuildSentFile(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((QStringList{kListHeader} + lines).join('\n').toUtf8());
    return path;
}

// The window's steps without the window: a host that records what it is told.
class FakeHost : public WorkflowHost, public OperationStatusDelegate {
public:
    QStringList statuses;
    std::vector<int> slices;
    int busyOn = 0;
    int busyOff = 0;
    bool busy = false;
    int summaries = 0;
    QStringList exceptions;
    TestClock* clock = nullptr;

    void setProcessStatus(const QString& text) override { statuses << text; }
    void controlStatus(bool on) override {
        busy = on;
        ++(on ? busyOn : busyOff);
    }
    void runLoopSlice(int ms) override {
        slices.push_back(ms);
        if (clock) clock->advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    OperationStatusDelegate* operationStatusDelegate() override { return this; }
    void doControlStatus_title(bool on, const QString& title) override {
        statuses << title;
        controlStatus(on);
    }
    void showException(const std::exception& e) override { exceptions << QString::fromUtf8(e.what()); }
    void showSummary() override { ++summaries; }
};

class WorkflowTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        clock->setNow(QDateTime(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc()));
        selectMarketplace(QStringLiteral("AMAZON.COM"), kUS);
        storeShipFrom();
        Log::startCapture();
        host.clock = clock;
    }

    void selectMarketplace(const QString& name, const QString& marketplaceId) {
        fx.selectMarketplace(name, sb.sellerId());
        ASSERT_TRUE(SPAPIUpgrade::Save(spapitest::connectedCredential(sb, marketplaceId)));
    }

    // The ship-from address of the settings (and so the address book's default entry).
    static void storeShipFrom() {
        Settings& s = Settings::shared();
        s.setValue(QStringLiteral("ShipAddressName"), QStringLiteral("Pat Seller"));
        s.setValue(QStringLiteral("ShipAddress1"), QStringLiteral("1 Main St"));
        s.setValue(QStringLiteral("ShipAddress2"), QStringLiteral(""));
        s.setValue(QStringLiteral("ShipCity"), QStringLiteral("Springfield"));
        s.setValue(QStringLiteral("ShipState"), QStringLiteral("IL"));
        s.setValue(QStringLiteral("ShipPostalCode"), QStringLiteral("62701"));
        s.setValue(QStringLiteral("ShipCountry"), QStringLiteral("US"));
        s.setValue(QStringLiteral("ShipCompanyName"), QStringLiteral(""));
        s.setValue(QStringLiteral("ShipPhone"), QStringLiteral("5550100"));
        s.setValue(QStringLiteral("ShipEmail"), QStringLiteral(""));
    }

    StoreContext* ctx() { return fx.mainContext(); }
    void save() {
        StoreError error;
        ASSERT_TRUE(ctx()->save(&error)) << error.toString().toStdString();
    }

    // A stored batch with its lines, saved.
    Batch* addBatch(const QString& batchid, const std::vector<Line>& lines, const QString& name = QStringLiteral("Spring restock")) {
        auto* batch = ctx()->insertNewObject<Batch>();
        batch->setBatchid(batchid);
        batch->setName(name);
        batch->setCreated(clock->now());
        batch->setSkus(qint64(lines.size()));
        qint64 units = 0;
        int n = 0;
        for (const Line& l : lines) {
            auto* row = ctx()->insertNewObject<BatchDetails>();
            row->setId(QStringLiteral("%1-L%2").arg(batchid).arg(++n, 4, 10, QLatin1Char('0')));
            row->setBatchid(batchid);
            row->setSku(l.sku);
            row->setName(l.name);
            row->setCondition(QStringLiteral("New"));
            row->setQty(l.qty);
            row->setActive(l.active);
            row->setLabelowner(l.labelowner);
            row->setPrepowner(l.prepowner);
            if (!l.exp.isNull()) row->setExp(l.exp);
            if (!l.fnsku.isNull()) row->setFnsku(l.fnsku);
            units += l.qty;
        }
        batch->setQty(units);
        save();
        return batch;
    }
    QList<BatchDetails*> linesOf(const QString& batchid) {
        return ctx()->fetchObjects<BatchDetails>(
            BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), batchid)));
    }
    BatchDetails* lineOf(const QString& batchid, const QString& sku) {
        for (BatchDetails* l : linesOf(batchid)) {
            if (l->sku() == sku) return l;
        }
        return nullptr;
    }
    Batch* batchOf(const QString& batchid) {
        return ctx()->fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), batchid))).value(0);
    }
    QList<PackingGroups*> groupsOf(const QString& batchid) {
        return ctx()->fetchObjects<PackingGroups>(PackingGroups::fetchRequest()
                                                      .where(Predicate::equal(QStringLiteral("batchid"), batchid))
                                                      .sortedBy(QStringLiteral("ord")));
    }
    QList<PackingGroupDetails*> itemsOf(const QString& groupId) {
        return ctx()->fetchObjects<PackingGroupDetails>(
            PackingGroupDetails::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), groupId)));
    }

    // The SKU lists of the prep-details queries sent, in order (each list as sent, decoded once).
    QList<QStringList> prepQueries() const {
        QList<QStringList> lists;
        for (const SandboxRequest& r : sb.requests(kPrepPath)) {
            if (r.method != QLatin1String("GET")) continue;
            const QString raw = QUrlQuery(r.rawQuery).queryItemValue(QStringLiteral("mskus"), QUrl::PrettyDecoded);
            lists << raw.split(QLatin1Char(','));
        }
        return lists;
    }
    // The bodies of the prep declarations sent, in order.
    QList<QJsonObject> prepDeclarations() const {
        QList<QJsonObject> bodies;
        for (const SandboxRequest& r : sb.requests(kPrepPath)) {
            if (r.method == QLatin1String("POST")) bodies << QJsonDocument::fromJson(r.body).object();
        }
        return bodies;
    }
    int requestsOf(const QString& method, const QString& pathPart) const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(kApi)) {
            if (r.method == method && r.path.contains(pathPart)) ++n;
        }
        return n;
    }
    std::vector<qint64> sleepsMs() const {
        std::vector<qint64> out;
        for (auto d : clock->sleeps()) out.push_back(d.count());
        return out;
    }
    qint64 sleepsOf(qint64 ms) const {
        qint64 n = 0;
        for (qint64 s : sleepsMs()) n += s == ms;
        return n;
    }
    QStringList alertTexts() const {
        QStringList texts;
        for (const auto& shown : alerts.shown()) texts << shown.request.message;
        return texts;
    }
    // Message windows closed with OK, their texts kept.
    void answerMessages(int count) {
        for (int i = 0; i < count; ++i) {
            modal.then([this](QDialog& dialog) {
                if (auto* message = qobject_cast<OVMessage*>(&dialog)) {
                    messages << message->msg();
                    message->cmdOKClicked();
                }
            });
        }
    }

    // ---- plans the marketplace may have made

    // The settings file holds a create of unknown outcome of the workflow.
    // While it lives, every alert is first handed to `seen` (what the
    // program had done by the moment the seller sees it), then to `alerts`.
    class AlertsWatched : public AlertPresenter {
    public:
        AlertsWatched(ScriptedAlerts& alerts, std::function<void(const AlertRequest&)> seen)
            : m_alerts(alerts), m_seen(std::move(seen)) {
            Alerts::install(this);
        }
        ~AlertsWatched() override { Alerts::install(&m_alerts); }
        long long present(const AlertRequest& request) override {
            m_seen(request);
            return m_alerts.present(request);
        }

    private:
        ScriptedAlerts& m_alerts;
        std::function<void(const AlertRequest&)> m_seen;
    };
    static bool markedOnDisk(const QString& workflowId) {
        QSettings file(Settings::shared().fileName(), QSettings::IniFormat);
        return file.contains(Settings::storageKey(QStringLiteral("UnknownPlanCreate.") + workflowId));
    }
    // The ids of the seller's active plans of that workflow name: the name
    // itself, or the name told apart from a standing create's by " (n)".
    static QStringList activePlansNamed(const QString& name) {
        QStringList ids;
        const QRegularExpression suffixed(QStringLiteral("^%1 \\(\\d+\\)$").arg(QRegularExpression::escape(name)));
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        for (const InboundPlan2026& p : client.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), "").inboundPlans) {
            const QString planName = p.name.value_or(QString());
            if (planName == name || suffixed.match(planName).hasMatch()) ids << p.inboundPlanId.value_or(QString());
        }
        return ids;
    }
    // The one plan the sandbox made since it held `before`.
    QString madeSince(const QStringList& before) const {
        QStringList made = sb.inboundPlanIds();
        for (const QString& id : before) made.removeAll(id);
        EXPECT_EQ(made.size(), 1) << made.join(' ').toStdString();
        return made.value(0);
    }
    // Lets the background watch for lost plans look, 30 s apart and each
    // look waited for, until `done` or `looks` looks.
    void letTheWatchLook(const std::function<bool()>& done, int looks = 8) {
        for (int i = 0; i < looks && !done(); ++i) {
            clock->advance(LostPlanWatch::kInterval);
            ASSERT_TRUE(waitFor([] { return Dispatch::activeBackgroundJobs() == 0; }));
        }
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    FakeHost host;
    WorkflowState state;
    QStringList messages;
};

}  // namespace statest
