#include "sta/LostPlanWatch.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatus.h"
#include "platform/BackgroundJob.h"
#include "platform/Log.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "sta/PlanCreationStep.h"
#include "sta/UnknownCreates.h"

#include <QMap>

#include <atomic>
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

// The plan id the batch holds (empty: none, or the batch is gone); nothing
// when the batch could not be read. GUI thread.
std::optional<QString> planHeldBy(const QString& batchId, QString* error) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) {
        *error = QStringLiteral("The store is not open");
        return std::nullopt;
    }
    StoreError readError;
    const QList<Batch*> rows = context->fetchObjects<Batch>(
        Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), batchId)), &readError);
    if (!readError.isNull()) {
        *error = readError.toString();
        return std::nullopt;
    }
    return rows.isEmpty() ? QString() : rows.first()->inboundplanid();
}

// Whether the batch is stored; nothing when it could not be read.
std::optional<bool> batchExists(const QString& batchId, QString* error) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) {
        *error = QStringLiteral("The store is not open");
        return std::nullopt;
    }
    StoreError readError;
    const qint64 rows =
        context->count(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), batchId)), &readError);
    if (!readError.isNull() || rows < 0) {
        *error = readError.isNull() ? QStringLiteral("The batch could not be counted") : readError.toString();
        return std::nullopt;
    }
    return rows > 0;
}

constexpr std::chrono::milliseconds kPagePause{1000};

// Cancels the plan and waits for the cancellation; empty when it succeeded,
// else why not.
QString cancelPlan(FulfillmentInbound2024& client, const QString& planId, const BackgroundJob::Cycle& cycle) {
    const GeneralResponse reply = client.cancelInboundPlan(planId);
    if (reply.hasError()) return reply.errorText();
    // An earlier cancellation of the plan, its answer lost, is found to have landed.
    if (reply.settledFromState) return QString();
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

// What became of a plan found for a create that no window holds.
struct Found {
    UnknownCreates::Match match;
    bool stored = false;  // kept on the create's batch, which held none
};

// One look: the plans of the standing creates that no window holds. A plan
// whose batch holds none is stored on it; any other is cancelled. The seller
// is told either way.
void look(const BackgroundJob::Cycle& cycle, const std::shared_ptr<std::atomic<bool>>& firstLook) {
    // Notes that cannot be read are told once (an open window tells its own).
    if (UnknownCreates::anyUnreadable()) {
        UnknownCreates::takeUnreadable(
            QString(), [](const QString& workflow) { return LostPlanWatch::isHeld(workflow); },
            [&cycle](const QStringList& told) {
                cycle.toOwner([told] {
                    Utilities::ShowMessage_title_isError(PlanCreationStep::unreadableText(told),
                                                         QStringLiteral("Error"), true);
                });
            });
    }
    const QList<UnknownCreate> all = UnknownCreates::standing();
    if (unheld(all).isEmpty()) {
        if (firstLook->exchange(false)) UnknownCreates::expiredLooked();
        return;
    }
    QDateTime since = all.first().sentAt;  // oldest first
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    QList<InboundPlan2026> plans;
    std::optional<qint64> offset;
    QString error;
    if (!UnknownCreates::readActivePlans(client, since, [&] { return cycle.sleepFor(kPagePause); }, &plans, &offset,
                                         &error)) {
        Log::write(
            QStringLiteral("The active plans could not be read to look for plans of lost replies: %1").arg(error));
        return;
    }
    QList<Found> found;
    // On the GUI thread, where the windows take the same creates off. Every
    // standing create is matched, held or not, so that each plan goes to its
    // own; those of an open window are left to it.
    cycle.toOwner([&] {
        // A plan being cancelled that is no longer active: its create is settled.
        UnknownCreates::dropCancelledGone(plans);
        for (const UnknownCreates::Match& m : UnknownCreates::match(UnknownCreates::standing(), plans, offset)) {
            if (LostPlanWatch::isHeld(m.create.workflowId)) continue;
            Found f{m, false};
            QString storeError;
            const std::optional<QString> held = planHeldBy(m.create.batch(), &storeError);
            if (!held) {
                // Looked for again at the next look.
                Log::write(QStringLiteral("The batch %1 could not be read for the plan %2 of a lost reply: %3")
                               .arg(m.create.batch(), m.planId, storeError));
                continue;
            }
            const std::optional<bool> exists =
                held->isEmpty() ? batchExists(m.create.batch(), &storeError) : std::optional<bool>(false);
            if (!exists) {
                // Never read as "no batch": that would cancel the batch's own plan.
                Log::write(QStringLiteral("The batch %1 could not be read for the plan %2 of a lost reply: %3")
                               .arg(m.create.batch(), m.planId, storeError));
                continue;
            }
            // Found by name and time only, with a doubt: the seller decides.
            const QString holds = !held->isEmpty() ? *held
                                  : *exists     ? QString()
                                                : QStringLiteral("none: the workflow was deleted");
            if (!UnknownCreates::askSeller(m, holds)) continue;
            if (held->isEmpty() && *exists) {
                if (!PlanCreationStep::storePlanId(m.create.batch(), m.planId, &storeError)) {
                    Log::write(QStringLiteral("The plan %1 of a lost reply could not be stored on batch %2: %3")
                                   .arg(m.planId, m.create.batch(), storeError));
                    continue;
                }
                Log::write(QStringLiteral("The plan %1 of a lost reply is stored on batch %2, which held none")
                               .arg(m.planId, m.create.batch()));
                f.stored = true;
                // Stored: what the create's mark guards is done.
                UnknownCreates::remove(m.create);
            }
            // A plan to cancel keeps its create's mark until the cancellation
            // has succeeded or the seller has been told it failed: a stop in
            // between leaves it to be found and cancelled again.
            found << f;
        }
    });
    for (const Found& f : std::as_const(found)) {
        if (!f.stored) continue;
        cycle.postToOwner([m = f.match] {
            Utilities::ShowMessage_title_isError(LostPlanWatch::storedText(m.planId, m.create.name),
                                                 QStringLiteral("Create Workflow"), false);
        });
    }
    // The marks of a run that ended have been looked for once.
    if (firstLook->exchange(false)) UnknownCreates::expiredLooked();
    for (const Found& f : std::as_const(found)) {
        if (f.stored) continue;
        if (cycle.stopRequested()) return;
        const UnknownCreates::Match& m = f.match;
        const bool again = m.create.cancelling == m.planId;
        Log::write(QStringLiteral("The plan %1 of workflow %2 is held by no batch; it is cancelled%3")
                       .arg(m.planId, m.create.workflowId, again ? QStringLiteral(" again") : QString()));
        // The create stands until the cancellation is known to have landed,
        // past its ten minutes too: noted before the request leaves.
        if (!again && !UnknownCreates::markCancelling(m.create, m.planId)) {
            Log::write(QStringLiteral("The cancellation of plan %1 could not be noted; it is not sent").arg(m.planId));
            continue;
        }
        const QString failure = cancelPlan(client, m.planId, cycle);
        if (failure.isEmpty()) {
            UnknownCreates::remove(m.create);
            cycle.postToOwner([m] {
                Utilities::ShowMessage_title_isError(LostPlanWatch::cancelledText(m.planId, m.create.name),
                                                     QStringLiteral("Cancel Workflow"), false);
            });
            continue;
        }
        Log::write(QStringLiteral("The plan %1 was not cancelled: %2").arg(m.planId, failure));
        // The seller is told once; the mark stays, and the next look tries
        // again until the plan is cancelled or no longer active.
        if (again) continue;
        cycle.toOwner([m, failure] {
            Utilities::ShowMessage_title_isError(LostPlanWatch::notCancelledText(m.planId, m.create.name, failure),
                                                 QStringLiteral("Error"), true);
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

void LostPlanWatch::start() { start(kInterval, false); }

void LostPlanWatch::startAtLaunch() {
    // What a run that ended left written down is looked for at once, the
    // creates whose ten minutes ran out meanwhile included, once.
    UnknownCreates::keepExpiredUntilLooked();
    start(std::chrono::milliseconds(0), true);
    if (!current() || !current()->isWatching()) UnknownCreates::expiredLooked();
}

void LostPlanWatch::start(std::chrono::milliseconds firstDelay, bool firstLookAtLaunch) {
    AppDelegate* app = AppDelegate::shared();
    if (!app || AppState::shared().isAppExiting() || !anythingWritten()) return;
    LostPlanWatch* watch = current();
    if (!watch) watch = new LostPlanWatch(app);
    if (watch->isWatching()) return;
    auto firstLook = std::make_shared<std::atomic<bool>>(firstLookAtLaunch);
    // The job ends by itself once nothing is written down any more.
    watch->m_job = std::make_unique<BackgroundJob>(BackgroundJob::Options{
        QStringLiteral("watch for plans of lost replies"), kInterval, 5000, [] { return !anythingWritten(); }});
    watch->m_job->start([firstLook](BackgroundJob::Cycle& cycle) { look(cycle, firstLook); }, firstDelay);
}

bool LostPlanWatch::anythingWritten() {
    return !UnknownCreates::standing().isEmpty() || UnknownCreates::anyUnreadable();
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

QString LostPlanWatch::storedText(const QString& planId, const QString& workflowName) {
    return QStringLiteral("Amazon made the plan %1 for the workflow \"%2\", but the workflow never received it. The "
                          "workflow held no plan, so the plan has been kept with it.")
        .arg(planId, workflowName);
}

QString LostPlanWatch::notCancelledText(const QString& planId, const QString& workflowName, const QString& error) {
    return QStringLiteral("Amazon made the plan %1 for the workflow \"%2\", but the workflow never received it, and "
                          "the plan could not be cancelled: %3\nPlease cancel it on your Amazon Account.")
        .arg(planId, workflowName, error);
}
