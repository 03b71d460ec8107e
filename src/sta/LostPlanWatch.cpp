#include "sta/LostPlanWatch.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatus.h"
#include "platform/BackgroundJob.h"
#include "platform/Log.h"
#include "sta/UnknownCreates.h"

#include <QMap>

#include <mutex>

namespace {

// The workflows whose Create Workflow window is open, with how many are.
std::mutex& holdsMutex() {
    static std::mutex m;
    return m;
}
QMap<QString, int>& holds() {
    static QMap<QString, int> h;
    return h;
}

QList<UnknownCreate> unheld(const QList<UnknownCreate>& creates) {
    QList<UnknownCreate> left;
    for (const UnknownCreate& c : creates) {
        if (!LostPlanWatch::isHeld(c.workflowId)) left << c;
    }
    return left;
}

// Cancels the plan and waits for the cancellation; empty when it succeeded,
// else why not.
QString cancelPlan(FulfillmentInbound2024& client, const QString& planId, const BackgroundJob::Cycle& cycle) {
    const GeneralResponse reply = client.cancelInboundPlan(planId);
    if (reply.hasError()) return reply.errorText();
    if (!reply.operationId || reply.operationId->isEmpty()) {
        return QStringLiteral("Amazon did not answer the cancellation with an operation to follow");
    }
    for (int poll = 0; poll < LostPlanWatch::kCancelPolls; ++poll) {
        const InboundOperationStatus status = client.getInboundOperationStatus(*reply.operationId);
        if (status.hasError()) return status.errorText();
        const QString state = status.operationStatus.value_or(QString());
        if (state.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0) return QString();
        if (state.compare(QLatin1String("FAILED"), Qt::CaseInsensitive) == 0) {
            const QString problems = OperationStatus::failureText(status);
            return problems.isEmpty() ? QStringLiteral("The cancellation failed") : problems;
        }
        if (!cycle.sleepFor(LostPlanWatch::kCancelPollPause)) return QStringLiteral("The program was closed");
    }
    return QStringLiteral("The cancellation did not end in time");
}

// One look: the plans of the standing creates that no window holds, each
// cancelled and the seller told.
void look(const BackgroundJob::Cycle& cycle) {
    if (unheld(UnknownCreates::standing()).isEmpty()) return;
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const ListInboundPlansResponse page = client.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), QString());
    if (page.hasError()) {
        Log::write(QStringLiteral("The active plans could not be read to look for plans of lost replies: %1")
                       .arg(page.errorText()));
        return;
    }
    const std::optional<qint64> offset = client.marketplaceClockOffsetMs();
    QList<UnknownCreates::Match> found;
    // On the GUI thread, where the windows take the same creates off.
    cycle.toOwner([&] {
        found = UnknownCreates::match(unheld(UnknownCreates::standing()), page.inboundPlans, offset);
        for (const UnknownCreates::Match& m : found) UnknownCreates::remove(m.create);
    });
    for (const UnknownCreates::Match& m : found) {
        if (cycle.stopRequested()) return;
        Log::write(QStringLiteral("The plan %1 of workflow %2 is held by no batch; it is cancelled")
                       .arg(m.planId, m.create.workflowId));
        const QString failure = cancelPlan(client, m.planId, cycle);
        if (!failure.isEmpty()) Log::write(QStringLiteral("The plan %1 was not cancelled: %2").arg(m.planId, failure));
        cycle.postToOwner([m, failure] {
            if (failure.isEmpty()) {
                Utilities::ShowMessage_title_isError(LostPlanWatch::cancelledText(m.planId, m.create.name),
                                                     QStringLiteral("Cancel Workflow"), false);
            } else {
                Utilities::ShowMessage_title_isError(
                    LostPlanWatch::notCancelledText(m.planId, m.create.name, failure), QStringLiteral("Error"), true);
            }
        });
    }
}

}  // namespace

LostPlanWatch::LostPlanWatch(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("LostPlanWatch"));
}

LostPlanWatch::~LostPlanWatch() = default;

LostPlanWatch* LostPlanWatch::current() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->findChild<LostPlanWatch*>(QStringLiteral("LostPlanWatch"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool LostPlanWatch::isWatching() const { return m_job && !m_job->isStopped(); }

int LostPlanWatch::looksFinished() const { return m_job ? m_job->cyclesFinished() : 0; }

void LostPlanWatch::start() {
    AppDelegate* app = AppDelegate::shared();
    if (!app || AppState::shared().isAppExiting() || UnknownCreates::standing().isEmpty()) return;
    LostPlanWatch* watch = current();
    if (!watch) watch = new LostPlanWatch(app);
    if (watch->isWatching()) return;
    // The job ends by itself once no create stands.
    watch->m_job = std::make_unique<BackgroundJob>(BackgroundJob::Options{
        QStringLiteral("watch for plans of lost replies"), kInterval, 5000,
        [] { return UnknownCreates::standing().isEmpty(); }});
    watch->m_job->start([](BackgroundJob::Cycle& cycle) { look(cycle); }, kInterval);
}

std::shared_ptr<void> LostPlanWatch::hold(const QString& workflowId) {
    {
        std::lock_guard lock(holdsMutex());
        ++holds()[workflowId];
    }
    return std::shared_ptr<void>(nullptr, [workflowId](void*) {
        {
            std::lock_guard lock(holdsMutex());
            if (--holds()[workflowId] <= 0) holds().remove(workflowId);
        }
        // The window is gone: what it left standing is watched from now on.
        start();
    });
}

bool LostPlanWatch::isHeld(const QString& workflowId) {
    std::lock_guard lock(holdsMutex());
    return holds().value(workflowId) > 0;
}

QString LostPlanWatch::cancelledText(const QString& planId, const QString& workflowName) {
    return QStringLiteral("Amazon made the plan %1 for the workflow \"%2\", but the workflow never received it. The "
                          "plan has been cancelled, so the workflow keeps one open plan.")
        .arg(planId, workflowName);
}

QString LostPlanWatch::notCancelledText(const QString& planId, const QString& workflowName, const QString& error) {
    return QStringLiteral("Amazon made the plan %1 for the workflow \"%2\", but the workflow never received it, and "
                          "the plan could not be cancelled: %3\nPlease cancel it on your Amazon Account.")
        .arg(planId, workflowName, error);
}
