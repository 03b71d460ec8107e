/*
 * Keeps a note in the application settings of each plan creation whose answer may be lost, and
 * later pairs those notes with the plans the marketplace lists. A note is added before the request
 * goes out. Afterwards the standing notes and the active plans are read and matched by name and
 * time, and the seller is asked where a match is not sure. A note goes when it is removed, when it
 * expires, or when the plan being cancelled for it is no longer listed. The settings entries are
 * shared state behind one mutex that the public functions take themselves, so none of those may be
 * called while it is held.
 */
#include "sta/UnknownCreates.h"

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "inbound/FulfillmentInbound2024.h"
#include "spapi/PageTokenGuard.h"

#include <QHash>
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

// The workflow id follows this prefix in the key, and workflowsWritten() cuts the prefix off to
// get the id back. Notes stored under another prefix would not be found.
const QString kKeyPrefix = QStringLiteral("UnknownPlanCreate.");

// One read-change-write of a workflow's entry at a time.
std::mutex& entryMutex() {
    // A std::mutex is not recursive. dropCancelledGone() therefore holds no lock while it calls
    // standing() and remove(), which each take it in turn.
    static std::mutex m;
    return m;
}

// Whether the marks of a run that ended stand on until the start-up look.
std::atomic<bool> g_keepExpired{false};

// One entry can fill both lists, since a bad note does not spoil its neighbours. write() replaces
// the whole array from `creates` alone, which is why several callers check `unreadable` before
// they write.
struct Entry {
    QList<UnknownCreate> creates;
    QStringList unreadable;  // what could not be read, described
};

// The caller holds entryMutex(). A missing entry and an empty one read alike: no creates and
// nothing unreadable.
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
        // An array element that is not an object becomes an empty object here, so it has no send
        // time and is reported as unreadable below.
        const QJsonObject o = v.toObject();
        const QDateTime sentAt = QDateTime::fromString(o.value(QLatin1String("sentAt")).toString(), Qt::ISODateWithMs);
        // The send time is the one field a note cannot do without, because expiry, sorting and
        // matching all compare it. A missing name or batchId just reads as the empty text.
        if (!sentAt.isValid()) {
            const QString note = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
            entry.unreadable << QStringLiteral("a note of workflow %1 reads %2").arg(workflowId, note);
            continue;
        }
        UnknownCreate create{workflowId, o.value(QLatin1String("name")).toString(), sentAt.toUTC(),
                             o.value(QLatin1String("batchId")).toString()};
        create.cancelling = o.value(QLatin1String("cancelling")).toString();
        for (const QJsonValue& refused : o.value(QLatin1String("refused")).toArray()) {
            create.refused << refused.toString();
        }
        entry.creates.append(create);
    }
    return entry;
}

// Whether the settings file on disk holds `value` under `storedKey` (none
// when `value` is empty). Read from a copy: objects over the file itself
// share one cache in this process, which a read must not disturb.
bool writtenToFile(const QString& fileName, const QString& storedKey, const QString& value) {
    // The folder and the copy in it are deleted when this object goes out of scope.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("settings-read-back.conf"));
    if (!folder.isValid() || !QFile::copy(fileName, copy)) return false;
    const QSettings file(copy, QSettings::IniFormat);
    const QVariant onDisk = file.value(storedKey);
    if (file.status() != QSettings::NoError) return false;
    // An empty `value` stands for a removed entry, so the key itself must be gone. Otherwise the
    // stored text must be equal character for character.
    return value.isEmpty() ? !onDisk.isValid() : onDisk.toString() == value;
}

// False when the settings file does not hold the entry as written: it is
// read back from the file (QSettings keeps the first error it meets for
// good, so its status cannot tell about this write alone).
bool write(const QString& workflowId, const QList<UnknownCreate>& creates) {
    Settings& settings = Settings::shared();
    QString text;
    if (creates.isEmpty()) {
        // An empty list removes the key instead of storing "[]", so workflowsWritten() no longer
        // names the workflow.
        settings.remove(kKeyPrefix + workflowId);
    } else {
        QJsonArray entries;
        for (const UnknownCreate& c : creates) {
            // UTC with milliseconds is the form read() parses back, so the send time survives the
            // round trip to the millisecond.
            QJsonObject o{{QStringLiteral("name"), c.name},
                          {QStringLiteral("sentAt"), c.sentAt.toUTC().toString(Qt::ISODateWithMs)}};
            // Optional fields are left out when they say nothing. A batchId equal to the workflow
            // id is dropped too, and read() then returns it empty.
            if (!c.batchId.isEmpty() && c.batchId != c.workflowId) o.insert(QStringLiteral("batchId"), c.batchId);
            if (!c.cancelling.isEmpty()) o.insert(QStringLiteral("cancelling"), c.cancelling);
            if (!c.refused.isEmpty()) o.insert(QStringLiteral("refused"), QJsonArray::fromStringList(c.refused));
            entries.append(o);
        }
        text = QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
        settings.setValue(kKeyPrefix + workflowId, text);
    }
    // The change has to reach the file before the file is copied and compared.
    settings.sync();
    // After a removal `text` is still empty, which makes this check that the key is absent.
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

// Gives an invalid date when the plan has no creation time or one that does not parse. match()
// leaves such a plan out unless it is the one being cancelled.
QDateTime createdAtOf(const InboundPlan2026& plan) {
    return QDateTime::fromString(plan.createdAt.value_or(QString()), Qt::ISODateWithMs);
}

}  // namespace

// To be called before the creation is sent, and the creation may go out only on true. On false
// `error`, when given, names the settings file.
bool UnknownCreates::add(const UnknownCreate& create, QString* error) {
    std::lock_guard lock(entryMutex());
    const Entry before = read(create.workflowId);
    QList<UnknownCreate> creates = before.creates;
    creates.append(create);
    // write() compares the file on disk, while the read that follows goes through Settings. Both
    // must show the create.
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

// Notes equal to `create` go together, duplicates included. When none matches, the settings are
// not touched.
void UnknownCreates::remove(const UnknownCreate& create) {
    std::lock_guard lock(entryMutex());
    const Entry entry = read(create.workflowId);
    QList<UnknownCreate> creates = entry.creates;
    // An entry that cannot be read is left for takeUnreadable() to tell.
    if (creates.removeAll(create) > 0 && entry.unreadable.isEmpty()) write(create.workflowId, creates);
}

namespace {

// Changes the create's note as `change` says; false when it could not be written.
bool changeNote(const UnknownCreate& create, const std::function<void(UnknownCreate&)>& change) {
    // The lock spans the read, the change and the write, so a note added or removed by another
    // thread in between cannot be lost.
    std::lock_guard lock(entryMutex());
    const Entry entry = read(create.workflowId);
    if (!entry.unreadable.isEmpty()) return false;
    QList<UnknownCreate> creates = entry.creates;
    bool found = false;
    for (UnknownCreate& c : creates) {
        if (!(c == create)) continue;
        change(c);
        found = true;
    }
    // A note that has already expired or been settled is not brought back; the caller gets false.
    if (!found) return false;
    return write(create.workflowId, creates);
}

}  // namespace

// A marked note no longer expires in standing(), and match() pairs it with this plan alone. It
// stands until dropCancelledGone() finds the plan missing from the active list.
bool UnknownCreates::markCancelling(const UnknownCreate& create, const QString& planId) {
    return changeNote(create, [&planId](UnknownCreate& c) { c.cancelling = planId; });
}

// match() then leaves this plan out for this create. It also treats any later match of the create
// as not sure, so the seller is asked about the next plan even if it is the only candidate.
bool UnknownCreates::refuse(const UnknownCreate& create, const QString& planId) {
    return changeNote(create, [&planId](UnknownCreate& c) {
        if (!c.refused.contains(planId)) c.refused << planId;
    });
}

// Absence from `plans` is taken as proof that the cancellation landed. The list must therefore be
// read without error and reach back far enough to include the plans being cancelled.
void UnknownCreates::dropCancelledGone(const QList<InboundPlan2026>& plans) {
    QStringList active;
    for (const InboundPlan2026& plan : plans) active << plan.inboundPlanId.value_or(QString());
    // standing() returns a copy and has released the lock by then, so remove() can take it inside
    // the loop.
    for (const UnknownCreate& c : standing()) {
        if (c.cancelling.isEmpty() || active.contains(c.cancelling)) continue;
        Log::write(QStringLiteral("The plan %1 of workflow %2 is no longer active; its create is settled")
                       .arg(c.cancelling, c.workflowId));
        remove(c);
    }
}

// Reading also cleans up: expired notes are logged, left out of the result and deleted from the
// settings. An empty `workflowId` means all workflows with an entry. The result runs from the
// oldest send to the newest.
QList<UnknownCreate> UnknownCreates::standing(const QString& workflowId) {
    std::lock_guard lock(entryMutex());
    const QStringList workflows = workflowId.isEmpty() ? workflowsWritten() : QStringList{workflowId};
    const QDateTime now = Clock::instance().now();
    // Read once, so one call treats all workflows alike even if the flag changes meanwhile.
    const bool keepExpired = g_keepExpired.load();
    QList<UnknownCreate> all;
    for (const QString& workflow : workflows) {
        const Entry entry = read(workflow);
        QList<UnknownCreate> creates = entry.creates;
        const qsizetype before = creates.size();
        if (!keepExpired) {
            creates.removeIf([&](const UnknownCreate& c) {
                // A plan being cancelled keeps its create until the cancellation is known to have landed.
                if (!c.cancelling.isEmpty() || c.sentAt.msecsTo(now) < kStandMs) return false;
                Log::write(QStringLiteral("No plan of workflow %1 sent at %2 was found within ten minutes")
                               .arg(workflow, c.sentAt.toString(Qt::ISODateWithMs)));
                return true;
            });
        }
        // When part of the entry is unreadable, nothing is rewritten. The expired notes stay
        // stored and are filtered out again on the next call.
        if (creates.size() != before && entry.unreadable.isEmpty()) write(workflow, creates);
        all += creates;
    }
    std::sort(all.begin(), all.end(), [](const UnknownCreate& a, const UnknownCreate& b) { return a.sentAt < b.sentAt; });
    return all;
}

// Works in two locked steps with `tell` between them. `tell` runs without the mutex, so it may
// wait for the user or call back into this class. The notes are deleted after it returns, so a
// program that ends while telling still has them at the next start.
QStringList UnknownCreates::takeUnreadable(const QString& workflowId,
                                           const std::function<bool(const QString&)>& skip,
                                           const std::function<void(const QStringList&)>& tell) {
    QStringList told;
    QStringList workflowsTold;
    {
        std::lock_guard lock(entryMutex());
        const QStringList workflows = workflowId.isEmpty() ? workflowsWritten() : QStringList{workflowId};
        for (const QString& workflow : workflows) {
            // A skipped workflow is neither told nor changed.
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
    // The entry is read again because creates may have been added or settled while `tell` ran;
    // writing the earlier reading would undo that.
    for (const QString& workflow : std::as_const(workflowsTold)) write(workflow, read(workflow).creates);
    return told;
}

// Looks without changing anything and stops at the first workflow with an unreadable note.
bool UnknownCreates::anyUnreadable() {
    std::lock_guard lock(entryMutex());
    for (const QString& workflow : workflowsWritten()) {
        if (!read(workflow).unreadable.isEmpty()) return true;
    }
    return false;
}

// The flag lives in memory and starts as false, so this must be called in each run before anything
// reaches standing(), which dropCancelledGone() and distinctName() also use. Otherwise the expired
// notes are deleted before the look.
void UnknownCreates::keepExpiredUntilLooked() { g_keepExpired.store(true); }

// From here on the next standing() drops the notes that have expired.
void UnknownCreates::expiredLooked() { g_keepExpired.store(false); }

// Compares with the standing creates of all workflows, because match() tells plans apart by name.
// A free name is returned unchanged, without being cut to `limit`.
QString UnknownCreates::distinctName(const QString& name, int limit) {
    QStringList taken;
    for (const UnknownCreate& c : standing()) taken << c.name;
    if (!taken.contains(name)) return name;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The name is cut to make room for the suffix. With a limit of 10, a taken "Warehouse A"
        // keeps 6 characters and becomes "Wareho (2)". Trimming avoids a double space where the
        // cut falls after a blank.
        const QString candidate = name.left(std::max<qsizetype>(1, limit - suffix.size())).trimmed() + suffix;
        if (!taken.contains(candidate)) return candidate;
    }
}

// Plans are appended page by page, so after false `plans` may hold part of the list and must not
// be used to conclude that a plan is missing. `plans`, `clockOffsetMs`, `error` and `pause` may
// each be null.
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
            // Checking the last plan of the page is enough because of the order. With `since` at
            // 12:00:00 and an offset of 5000 ms, the reading ends once that plan changed before
            // 12:00:05 less the tolerance. An unreadable date does not end it.
            if (changed.isValid() && changed < earliest) return true;
        }
        const QString next = page.pagination ? page.pagination->nextToken.value_or(QString()) : QString();
        if (!guard.follow(next)) {
            // A list that stops short does not show no plan was made.
            if (!guard.stoppedShort()) return true;
            if (error) *error = QStringLiteral("The list of inbound plans could not be read completely");
            return false;
        }
        // Runs between pages, where it can wait before the next request. Returning false abandons
        // the reading.
        if (pause && !pause()) {
            if (error) *error = QStringLiteral("The program was closed");
            return false;
        }
        page = client.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), guard.current());
    }
}

// Pairs each create with at most one plan and each plan with at most one create, newest create
// first. Take sends at 10:00 and 10:05 under one name and a single plan made at 10:06: the 10:05
// create gets it and the 10:00 create gets nothing. As the plan was a candidate of both, the match
// is not sure. The results point into `plans` only during the call and hold copies of the ids.
QList<UnknownCreates::Match> UnknownCreates::match(const QList<UnknownCreate>& creates,
                                                   const QList<InboundPlan2026>& plans,
                                                   std::optional<qint64> clockOffsetMs) {
    QList<UnknownCreate> newestFirst = creates;
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const UnknownCreate& a, const UnknownCreate& b) { return a.sentAt > b.sentAt; });
    // Every plan that can be each create's: its name, made since its send,
    // held by no batch, not refused by the seller. A create whose plan is
    // being cancelled has that plan alone.
    QList<QList<const InboundPlan2026*>> candidates;
    // Counted over all creates before any pairing, so whether a match is sure does not depend on
    // which create chose first.
    QHash<QString, int> createsOfPlan;
    for (const UnknownCreate& create : std::as_const(newestFirst)) {
        // The send on the marketplace's clock, less what the clocks' whole seconds may hide.
        const QDateTime earliest = create.sentAt.addMSecs(clockOffsetMs.value_or(0) - kClockToleranceMs);
        QList<const InboundPlan2026*> mine;
        for (const InboundPlan2026& plan : plans) {
            const QString id = plan.inboundPlanId.value_or(QString());
            if (id.isEmpty()) continue;
            // The plan is already known by its id, so name, creation time, refusals and the
            // holding batch are not checked.
            if (!create.cancelling.isEmpty()) {
                if (id == create.cancelling) mine << &plan;
                continue;
            }
            if (create.refused.contains(id) || plan.name.value_or(QString()) != create.name) continue;
            const QDateTime created = createdAtOf(plan);
            if (!created.isValid() || created < earliest) continue;
            // Comes last because it queries the store for each plan that gets this far.
            if (heldByABatch(id)) continue;
            mine << &plan;
        }
        for (const InboundPlan2026* plan : std::as_const(mine)) ++createsOfPlan[*plan->inboundPlanId];
        candidates << mine;
    }
    QList<Match> found;
    QStringList taken;
    for (qsizetype i = 0; i < newestFirst.size(); ++i) {
        const UnknownCreate& create = newestFirst.at(i);
        const InboundPlan2026* nearest = nullptr;
        for (const InboundPlan2026* plan : candidates.at(i)) {
            if (taken.contains(*plan->inboundPlanId)) continue;
            // The plan made soonest after the send wins; of two made at the same moment, the one
            // listed first stays.
            if (nearest && createdAtOf(*nearest) <= createdAtOf(*plan)) continue;
            nearest = plan;
        }
        // A create without a free candidate yields no match, and its note is left as it is.
        if (!nearest) continue;
        taken << *nearest->inboundPlanId;
        Match m{create, *nearest->inboundPlanId};
        for (const InboundPlan2026* plan : candidates.at(i)) {
            // Includes plans a newer create has already taken, so the seller hears of each plan
            // that could have been meant.
            if (plan != nearest) m.others << *plan->inboundPlanId;
        }
        // Sure: its create's only candidate, a candidate of no other create,
        // and no plan of the name refused by the seller before.
        m.sure = !create.cancelling.isEmpty() ||
                 (m.others.isEmpty() && createsOfPlan.value(m.planId) == 1 && create.refused.isEmpty());
        found.append(m);
    }
    return found;
}

// The meaning of yes depends on `batchHolds`. When it is empty, yes keeps the plan with the
// workflow; when it names a plan, yes cancels the matched one. The caller must act on the answer
// with the same `batchHolds`.
QString UnknownCreates::askText(const Match& match, const QString& batchHolds) {
    QString text = QStringLiteral("Amazon lists the plan %1 named \"%2\", made after a creation of this workflow "
                                  "whose answer was lost.")
                       .arg(match.planId, match.create.name);
    if (!match.others.isEmpty()) {
        text += QStringLiteral(" Other plans of that name were made since as well: %1.")
                    .arg(match.others.join(QStringLiteral(", ")));
    }
    text += batchHolds.isEmpty()
                ? QStringLiteral("\n\nIs this plan the one this workflow created? Yes keeps it with the workflow.")
                : QStringLiteral("\n\nIs this plan a second plan of this workflow, which holds the plan %1? Yes "
                                 "cancels it.")
                      .arg(batchHolds);
    return text;
}

// Returns true without a question when the match is sure. Otherwise a result of 1000 counts as
// yes, and any other is recorded as a refusal.
bool UnknownCreates::askSeller(const Match& match, const QString& batchHolds) {
    if (match.sure) return true;
    const bool yes = Utilities::AskYesNo_title_isWarning(askText(match, batchHolds),
                                                         QStringLiteral("Is this plan your workflow's?"), true) == 1000;
    if (!yes) {
        Log::write(QStringLiteral("The seller said the plan %1 is not workflow %2's").arg(match.planId,
                                                                                           match.create.workflowId));
        refuse(match.create, match.planId);
    }
    return yes;
}

// Answers true whenever the store cannot tell: no application object, no context or a failed
// count. match() then leaves the plan out instead of offering one that another batch may hold. It
// reads the main store context, so match() is bound to the thread that context is used on.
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
