#include "sta/UnknownCreates.h"

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "inbound/FulfillmentInbound2024.h"
#include "spapi/PageTokenGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QJsonParseError>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

const QString kKeyPrefix = QStringLiteral("UnknownPlanCreate.");

// One read-change-write of a workflow's entry at a time.
std::mutex& entryMutex() {
    static std::mutex m;
    return m;
}

// Whether the marks of a run that ended stand on until the start-up look.
std::atomic<bool> g_keepExpired{false};

struct Entry {
    QList<UnknownCreate> creates;
    QStringList unreadable;  // what could not be read, described
};

Entry read(const QString& workflowId) {
    Entry entry;
    const QString text = Settings::shared().stringValue(kKeyPrefix + workflowId);
    if (text.isEmpty()) return entry;
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isArray()) {
        entry.unreadable << QStringLiteral("the note of workflow %1 reads \"%2\"").arg(workflowId, text.left(200));
        return entry;
    }
    for (const QJsonValue& v : document.array()) {
        const QJsonObject o = v.toObject();
        const QDateTime sentAt = QDateTime::fromString(o.value(QLatin1String("sentAt")).toString(), Qt::ISODateWithMs);
        if (!sentAt.isValid()) {
            const QString note = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
            entry.unreadable << QStringLiteral("a note of workflow %1 reads %2").arg(workflowId, note);
            continue;
        }
        entry.creates.append(UnknownCreate{workflowId, o.value(QLatin1String("name")).toString(), sentAt.toUTC(),
                                           o.value(QLatin1String("batchId")).toString()});
    }
    return entry;
}

// Whether the settings file on disk holds `value` under `storedKey` (none
// when `value` is empty). Read from a copy: objects over the file itself
// share one cache in this process, which a read must not disturb.
bool writtenToFile(const QString& fileName, const QString& storedKey, const QString& value) {
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("settings-read-back.conf"));
    if (!folder.isValid() || !QFile::copy(fileName, copy)) return false;
    const QSettings file(copy, QSettings::IniFormat);
    const QVariant onDisk = file.value(storedKey);
    if (file.status() != QSettings::NoError) return false;
    return value.isEmpty() ? !onDisk.isValid() : onDisk.toString() == value;
}

// False when the settings file does not hold the entry as written: it is
// read back from the file (QSettings keeps the first error it meets for
// good, so its status cannot tell about this write alone).
bool write(const QString& workflowId, const QList<UnknownCreate>& creates) {
    Settings& settings = Settings::shared();
    QString text;
    if (creates.isEmpty()) {
        settings.remove(kKeyPrefix + workflowId);
    } else {
        QJsonArray entries;
        for (const UnknownCreate& c : creates) {
            QJsonObject o{{QStringLiteral("name"), c.name},
                          {QStringLiteral("sentAt"), c.sentAt.toUTC().toString(Qt::ISODateWithMs)}};
            if (!c.batchId.isEmpty() && c.batchId != c.workflowId) o.insert(QStringLiteral("batchId"), c.batchId);
            entries.append(o);
        }
        text = QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
        settings.setValue(kKeyPrefix + workflowId, text);
    }
    settings.sync();
    if (!writtenToFile(settings.fileName(), Settings::storageKey(kKeyPrefix + workflowId), text)) {
        Log::write(QStringLiteral("The creates of workflow %1 whose outcome is unknown could not be written to the "
                                  "settings file")
                       .arg(workflowId));
        return false;
    }
    return true;
}

QStringList workflowsWritten() {
    QStringList workflows;
    for (const QString& key : Settings::shared().allKeys()) {
        if (key.startsWith(kKeyPrefix)) workflows << key.mid(kKeyPrefix.size());
    }
    return workflows;
}

QDateTime createdAtOf(const InboundPlan2026& plan) {
    return QDateTime::fromString(plan.createdAt.value_or(QString()), Qt::ISODateWithMs);
}

}  // namespace

bool UnknownCreates::add(const UnknownCreate& create, QString* error) {
    std::lock_guard lock(entryMutex());
    const Entry before = read(create.workflowId);
    QList<UnknownCreate> creates = before.creates;
    creates.append(create);
    const bool written = write(create.workflowId, creates);
    // Read back: only a create the settings file holds may be sent.
    if (written && read(create.workflowId).creates.contains(create)) return true;
    if (error) {
        *error = QStringLiteral("The settings file %1 could not be written").arg(Settings::shared().fileName());
    }
    // Nothing is sent: the note goes again (what could not be read stays as it was).
    if (before.unreadable.isEmpty()) write(create.workflowId, before.creates);
    return false;
}

void UnknownCreates::remove(const UnknownCreate& create) {
    std::lock_guard lock(entryMutex());
    const Entry entry = read(create.workflowId);
    QList<UnknownCreate> creates = entry.creates;
    // An entry that cannot be read is left for takeUnreadable() to tell.
    if (creates.removeAll(create) > 0 && entry.unreadable.isEmpty()) write(create.workflowId, creates);
}

QList<UnknownCreate> UnknownCreates::standing(const QString& workflowId) {
    std::lock_guard lock(entryMutex());
    const QStringList workflows = workflowId.isEmpty() ? workflowsWritten() : QStringList{workflowId};
    const QDateTime now = Clock::instance().now();
    const bool keepExpired = g_keepExpired.load();
    QList<UnknownCreate> all;
    for (const QString& workflow : workflows) {
        const Entry entry = read(workflow);
        QList<UnknownCreate> creates = entry.creates;
        const qsizetype before = creates.size();
        if (!keepExpired) {
            creates.removeIf([&](const UnknownCreate& c) {
                if (c.sentAt.msecsTo(now) < kStandMs) return false;
                Log::write(QStringLiteral("No plan of workflow %1 sent at %2 was found within ten minutes")
                               .arg(workflow, c.sentAt.toString(Qt::ISODateWithMs)));
                return true;
            });
        }
        if (creates.size() != before && entry.unreadable.isEmpty()) write(workflow, creates);
        all += creates;
    }
    std::sort(all.begin(), all.end(), [](const UnknownCreate& a, const UnknownCreate& b) { return a.sentAt < b.sentAt; });
    return all;
}

QStringList UnknownCreates::takeUnreadable(const QString& workflowId,
                                           const std::function<bool(const QString&)>& skip,
                                           const std::function<void(const QStringList&)>& tell) {
    QStringList told;
    QStringList workflowsTold;
    {
        std::lock_guard lock(entryMutex());
        const QStringList workflows = workflowId.isEmpty() ? workflowsWritten() : QStringList{workflowId};
        for (const QString& workflow : workflows) {
            if (skip && skip(workflow)) continue;
            const Entry entry = read(workflow);
            if (entry.unreadable.isEmpty()) continue;
            told += entry.unreadable;
            workflowsTold << workflow;
            Log::write(QStringLiteral("Notes of creates whose outcome is unknown could not be read: %1")
                           .arg(entry.unreadable.join(QStringLiteral("; "))));
        }
    }
    if (told.isEmpty()) return told;
    if (tell) tell(told);
    // What could be read stays; the rest is told, then goes.
    std::lock_guard lock(entryMutex());
    for (const QString& workflow : std::as_const(workflowsTold)) write(workflow, read(workflow).creates);
    return told;
}

bool UnknownCreates::anyUnreadable() {
    std::lock_guard lock(entryMutex());
    for (const QString& workflow : workflowsWritten()) {
        if (!read(workflow).unreadable.isEmpty()) return true;
    }
    return false;
}

void UnknownCreates::keepExpiredUntilLooked() { g_keepExpired.store(true); }

void UnknownCreates::expiredLooked() { g_keepExpired.store(false); }

QString UnknownCreates::distinctName(const QString& name, int limit) {
    QStringList taken;
    for (const UnknownCreate& c : standing()) taken << c.name;
    if (!taken.contains(name)) return name;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        const QString candidate = name.left(std::max<qsizetype>(1, limit - suffix.size())).trimmed() + suffix;
        if (!taken.contains(candidate)) return candidate;
    }
}

bool UnknownCreates::readActivePlans(FulfillmentInbound2024& client, const QDateTime& since,
                                     const std::function<bool()>& pause, QList<InboundPlan2026>* plans,
                                     std::optional<qint64>* clockOffsetMs, QString* error) {
    PageTokenGuard guard;
    ListInboundPlansResponse page = client.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), QString());
    for (;;) {
        if (page.hasError()) {
            if (error) *error = page.errorText();
            return false;
        }
        if (plans) *plans += page.inboundPlans;
        if (clockOffsetMs) *clockOffsetMs = client.marketplaceClockOffsetMs();
        // Listed by their last change, newest first: a plan changed last
        // before the send was made before it, and so is every later one.
        const QDateTime earliest = since.addMSecs(client.marketplaceClockOffsetMs().value_or(0) - kClockToleranceMs);
        if (!page.inboundPlans.isEmpty()) {
            const QDateTime changed = QDateTime::fromString(page.inboundPlans.last().lastUpdatedAt.value_or(QString()),
                                                            Qt::ISODateWithMs);
            if (changed.isValid() && changed < earliest) return true;
        }
        const QString next = page.pagination ? page.pagination->nextToken.value_or(QString()) : QString();
        if (!guard.follow(next)) return true;
        if (pause && !pause()) {
            if (error) *error = QStringLiteral("The program was closed");
            return false;
        }
        page = client.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), guard.current());
    }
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
