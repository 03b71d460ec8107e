#include "sta/UnknownCreates.h"

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <mutex>

namespace {

const QString kKeyPrefix = QStringLiteral("UnknownPlanCreate.");

// One read-change-write of a workflow's entry at a time.
std::mutex& entryMutex() {
    static std::mutex m;
    return m;
}

QList<UnknownCreate> read(const QString& workflowId) {
    QList<UnknownCreate> creates;
    const QJsonArray entries =
        QJsonDocument::fromJson(Settings::shared().stringValue(kKeyPrefix + workflowId).toUtf8()).array();
    for (const QJsonValue& v : entries) {
        const QJsonObject o = v.toObject();
        const QDateTime sentAt = QDateTime::fromString(o.value(QLatin1String("sentAt")).toString(), Qt::ISODateWithMs);
        if (!sentAt.isValid()) continue;
        creates.append(UnknownCreate{workflowId, o.value(QLatin1String("name")).toString(), sentAt.toUTC()});
    }
    return creates;
}

void write(const QString& workflowId, const QList<UnknownCreate>& creates) {
    Settings& settings = Settings::shared();
    if (creates.isEmpty()) {
        settings.remove(kKeyPrefix + workflowId);
    } else {
        QJsonArray entries;
        for (const UnknownCreate& c : creates) {
            entries.append(QJsonObject{{QStringLiteral("name"), c.name},
                                       {QStringLiteral("sentAt"), c.sentAt.toUTC().toString(Qt::ISODateWithMs)}});
        }
        settings.setValue(kKeyPrefix + workflowId,
                          QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
    }
    if (!settings.sync()) {
        Log::write(QStringLiteral("The creates of workflow %1 whose outcome is unknown could not be written to the "
                                  "settings file")
                       .arg(workflowId));
    }
}

QDateTime createdAtOf(const InboundPlan2026& plan) {
    return QDateTime::fromString(plan.createdAt.value_or(QString()), Qt::ISODateWithMs);
}

}  // namespace

void UnknownCreates::add(const UnknownCreate& create) {
    std::lock_guard lock(entryMutex());
    QList<UnknownCreate> creates = read(create.workflowId);
    creates.append(create);
    write(create.workflowId, creates);
}

void UnknownCreates::remove(const UnknownCreate& create) {
    std::lock_guard lock(entryMutex());
    QList<UnknownCreate> creates = read(create.workflowId);
    if (creates.removeAll(create) > 0) write(create.workflowId, creates);
}

QList<UnknownCreate> UnknownCreates::standing(const QString& workflowId) {
    std::lock_guard lock(entryMutex());
    QStringList workflows;
    if (workflowId.isEmpty()) {
        for (const QString& key : Settings::shared().allKeys()) {
            if (key.startsWith(kKeyPrefix)) workflows << key.mid(kKeyPrefix.size());
        }
    } else {
        workflows << workflowId;
    }
    const QDateTime now = Clock::instance().now();
    QList<UnknownCreate> all;
    for (const QString& workflow : workflows) {
        QList<UnknownCreate> creates = read(workflow);
        const qsizetype before = creates.size();
        creates.removeIf([&](const UnknownCreate& c) {
            if (c.sentAt.msecsTo(now) < kStandMs) return false;
            Log::write(QStringLiteral("No plan of workflow %1 sent at %2 was found within ten minutes")
                           .arg(workflow, c.sentAt.toString(Qt::ISODateWithMs)));
            return true;
        });
        if (creates.size() != before) write(workflow, creates);
        all += creates;
    }
    std::sort(all.begin(), all.end(), [](const UnknownCreate& a, const UnknownCreate& b) { return a.sentAt < b.sentAt; });
    return all;
}

QList<UnknownCreates::Match> UnknownCreates::match(const QList<UnknownCreate>& creates,
                                                   const QList<InboundPlan2026>& plans,
                                                   std::optional<qint64> clockOffsetMs) {
    QList<UnknownCreate> newestFirst = creates;
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const UnknownCreate& a, const UnknownCreate& b) { return a.sentAt > b.sentAt; });
    QList<Match> found;
    QStringList taken;
    for (const UnknownCreate& create : newestFirst) {
        // The send on the marketplace's clock, less what the clocks' whole seconds may hide.
        const QDateTime earliest = create.sentAt.addMSecs(clockOffsetMs.value_or(0) - kClockToleranceMs);
        const InboundPlan2026* nearest = nullptr;
        for (const InboundPlan2026& plan : plans) {
            const QString id = plan.inboundPlanId.value_or(QString());
            if (id.isEmpty() || taken.contains(id) || plan.name.value_or(QString()) != create.name) continue;
            const QDateTime created = createdAtOf(plan);
            if (!created.isValid() || created < earliest) continue;
            if (nearest && createdAtOf(*nearest) <= created) continue;
            if (heldByABatch(id)) continue;
            nearest = &plan;
        }
        if (!nearest) continue;
        taken << *nearest->inboundPlanId;
        found.append(Match{create, *nearest->inboundPlanId});
    }
    return found;
}

bool UnknownCreates::heldByABatch(const QString& planId) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return true;
    StoreError error;
    const qint64 holders =
        context->count(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("inboundplanid"), planId)), &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("The batches holding plan %1 could not be read: %2").arg(planId, error.toString()));
        return true;
    }
    return holders > 0;
}
