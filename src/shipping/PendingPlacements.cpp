/*
 * Records, per batch, which placement option is being confirmed, as a compact JSON text in the
 * shared settings. Adding, removing and reading an entry take the same mutex, and both changes are
 * synced to the file before the lock is released. Picking the accepted option out of a list is
 * separate: it touches neither the settings nor the lock.
 */
#include "shipping/PendingPlacements.h"

#include "app/Settings.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace {

// The batch id follows this prefix. Changing it would make entries already in the settings file
// unreachable.
const QString kKeyPrefix = QStringLiteral("PendingPlacement.");

// The mutex is created on first use and is not recursive, so code holding it must not call add,
// remove or of.
std::mutex& entryMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// A batch has a single key, so a second add replaces the earlier choice.
bool PendingPlacements::add(const PendingPlacement& pending) {
    std::lock_guard lock(entryMutex());
    Settings& settings = Settings::shared();
    // The time is stored in UTC with milliseconds: 14:05:09.250 at UTC+2 is written as
    // 12:05:09.250Z.
    const QJsonObject entry{{QStringLiteral("inboundPlanId"), pending.inboundPlanId},
                            {QStringLiteral("placementOptionId"), pending.placementOptionId},
                            {QStringLiteral("sentAt"), pending.sentAt.toUTC().toString(Qt::ISODateWithMs)}};
    settings.setValue(kKeyPrefix + pending.batchid, QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    if (settings.sync()) return true;
    Log::write(QStringLiteral("The placement confirmation of workflow %1 could not be written to the settings file")
                   .arg(pending.batchid));
    return false;
}

void PendingPlacements::remove(const QString& batchid) {
    std::lock_guard lock(entryMutex());
    Settings& settings = Settings::shared();
    // With no entry there is nothing to take off, and the file is not written.
    if (settings.stringValue(kKeyPrefix + batchid).isEmpty()) return;
    settings.remove(kKeyPrefix + batchid);
    if (!settings.sync()) {
        Log::write(QStringLiteral("The placement confirmation of workflow %1 could not be taken off the settings file")
                       .arg(batchid));
    }
}

std::optional<PendingPlacement> PendingPlacements::of(const QString& batchid, const QString& inboundPlanId) {
    std::lock_guard lock(entryMutex());
    const QString text = Settings::shared().stringValue(kKeyPrefix + batchid);
    if (text.isEmpty()) return std::nullopt;
    // Text that is not valid JSON yields an empty object, so the option id is empty and the check
    // below answers none.
    const QJsonObject entry = QJsonDocument::fromJson(text.toUtf8()).object();
    PendingPlacement pending;
    pending.batchid = batchid;
    pending.inboundPlanId = entry.value(QLatin1String("inboundPlanId")).toString();
    pending.placementOptionId = entry.value(QLatin1String("placementOptionId")).toString();
    pending.sentAt = QDateTime::fromString(entry.value(QLatin1String("sentAt")).toString(), Qt::ISODateWithMs);
    // An entry for another plan is ignored but left in place.
    if (pending.placementOptionId.isEmpty() || pending.inboundPlanId != inboundPlanId) return std::nullopt;
    return pending;
}

// The first match in list order wins. An accepted option without an id is passed over, as there
// would be nothing to store on the batch.
std::optional<PlacementOption> PendingPlacements::accepted(const QList<PlacementOption>& options) {
    for (const PlacementOption& option : options) {
        if (option.status.value_or(QString()).compare(QLatin1String("ACCEPTED"), Qt::CaseInsensitive) == 0 &&
            !option.placementOptionId.value_or(QString()).isEmpty()) {
            return option;
        }
    }
    return std::nullopt;
}
