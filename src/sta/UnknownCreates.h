#pragma once
// The creates of inbound plans whose outcome is not known: the marketplace
// may have made the plan although its reply named none (no reply, a
// time-out, a server error, a success that does not read or names no plan).
//
// A create is written down before its request is sent, so that a crash or a
// kill during the request leaves it too, and it is taken off when the reply
// names the plan, when the plan is found, or when the reply says that nothing
// was made (a 4xx). Otherwise it stands for ten minutes after the send, and
// the plan it may have made is looked for until then. The creates belong to
// the workflow: the batch, or in a content update the batch whose contents
// change, so that each copy of the batch looks for the plans of the others.
// They are kept in the settings file, one entry per request.
//
// The plan a create may have made bears the workflow's name, was made at or
// after the send on the marketplace's clock (the send moment corrected by how
// far the marketplace's Date header stands from this machine's clock, with a
// few seconds of tolerance) and is held by no stored batch.
//
// Two creates that stand at once never send the same name (distinctName),
// and the plans listed are matched to all standing creates of every
// workflow together, so that no workflow takes another's plan.
//
// The creates of a run that ended (a quit, a crash, a kill) whose ten minutes
// ran out meanwhile are looked for once when the program starts again
// (keepExpiredUntilLooked) before they are taken off.
//
// The settings are read and written on any thread; heldByABatch and match
// read the store: GUI thread.
#include "inbound/InboundPlanModels.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class FulfillmentInbound2024;

struct UnknownCreate {
    QString workflowId;  // the batch the workflow belongs to
    QString name;        // the plan's name as sent
    QDateTime sentAt;    // when the request left, on this machine's clock
    // The batch the plan was asked for: the workflow's batch, or in a content
    // update its copy (empty: the workflow's batch).
    QString batchId;
    // The plan found for this create that is being cancelled (empty: none).
    // Such a create stands, past its ten minutes too, until the plan is
    // cancelled or no longer listed as active.
    QString cancelling;
    // Plans found by name and time that the seller said are not this create's.
    QStringList refused;

    QString batch() const { return batchId.isEmpty() ? workflowId : batchId; }
    bool operator==(const UnknownCreate& other) const {
        return workflowId == other.workflowId && name == other.name && sentAt == other.sentAt;
    }
};

namespace UnknownCreates {

// How long a create stands after its send.
constexpr qint64 kStandMs = 10 * 60 * 1000;
// How much earlier than the corrected send a plan may be dated and still be
// the create's: the Date header and the plan's time are given in whole
// seconds, and the header is stamped before the reply travels.
constexpr qint64 kClockToleranceMs = 5000;

// Written through to the settings file at once and read back; false (and
// `*error` says why) when the settings file could not be written or does
// not hold the create afterwards: the create is then taken off again, and
// its request must not be sent.
bool add(const UnknownCreate& create, QString* error = nullptr);
void remove(const UnknownCreate& create);
// Notes on the create that `planId` is being cancelled, before the request
// leaves; false when the settings file could not be written.
bool markCancelling(const UnknownCreate& create, const QString& planId);
// Notes on the create that the seller said `planId` is not its plan.
bool refuse(const UnknownCreate& create, const QString& planId);
// The creates whose plan was being cancelled and is no longer among the
// active `plans` (read back to their sends): taken off, as what they guard is done.
void dropCancelledGone(const QList<InboundPlan2026>& plans);
// The creates of the workflow (of every workflow when empty) that still
// stand, oldest first. Those whose ten minutes have passed are taken off,
// unless they are kept for the start-up look.
QList<UnknownCreate> standing(const QString& workflowId = {});

// Entries of the workflow (of every workflow when empty; `skip` tells which
// workflows to leave) that cannot be read, each described. They are handed to
// `tell` (when given; it runs outside every lock and returns once the seller
// has been told) and taken off only after it, so that each is told once and
// a stop before the telling leaves them to be told.
QStringList takeUnreadable(const QString& workflowId = {},
                           const std::function<bool(const QString& workflowId)>& skip = {},
                           const std::function<void(const QStringList& told)>& tell = {});
// True when an entry that cannot be read is written down.
bool anyUnreadable();

// At start-up: the creates whose ten minutes ran out while the program was
// not running stand on until expiredLooked(), so that they are looked for once.
void keepExpiredUntilLooked();
void expiredLooked();

// The name to send for a create of `name` whose outcome is unknown: `name`
// itself while no standing create bears it, else `name` with the first
// suffix " (2)", " (3)", ... that none bears, shortened before the suffix to
// stay within `limit` characters.
QString distinctName(const QString& name, int limit);

// The seller's active plans that can be a standing create's: page after page
// (the most recently changed first, `pause` between pages) until a page ends
// with a plan last changed before `since` (the oldest send, on the
// marketplace's clock) or no page follows. False (`*error` says why) when a
// page could not be read; `*clockOffsetMs` is the client's offset afterwards.
bool readActivePlans(FulfillmentInbound2024& client, const QDateTime& since, const std::function<bool()>& pause,
                     QList<InboundPlan2026>* plans, std::optional<qint64>* clockOffsetMs, QString* error);

// A listed plan and the create that made it.
struct Match {
    UnknownCreate create;
    QString planId;
    // Found by name and time alone, with nothing to doubt: the create's only
    // candidate, a candidate of no other create, and no plan refused by the
    // seller before (or the plan its create is already cancelling).
    // Otherwise the seller decides (askSeller).
    bool sure = true;
    // The other plans of the name made since the send, for the question.
    QStringList others;
};
// Which of `plans` the creates may have made (all standing creates of every
// workflow, so that each plan goes to its own): each plan goes to one create
// and each create gets one plan at most, the newest create first, each the
// plan made nearest after its send. `clockOffsetMs` is how far the
// marketplace's clock stood ahead of this machine's (nothing: not known).
QList<Match> match(const QList<UnknownCreate>& creates, const QList<InboundPlan2026>& plans,
                   std::optional<qint64> clockOffsetMs);

// When a match is not sure: whether the seller takes the plan for the
// create's own (`batchHolds` empty: the workflow would keep it; otherwise it
// would be cancelled as a second plan). A "No" is noted (refuse) so that the
// plan is not offered again. GUI thread.
bool askSeller(const Match& match, const QString& batchHolds);
QString askText(const Match& match, const QString& batchHolds);

// True when a stored batch holds the plan, or when that cannot be told. GUI thread.
bool heldByABatch(const QString& planId);

}  // namespace UnknownCreates
