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
// The settings are read and written on any thread; heldByABatch and match
// read the store: GUI thread.
#include "inbound/InboundPlanModels.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct UnknownCreate {
    QString workflowId;  // the batch the workflow belongs to
    QString name;        // the plan's name as sent
    QDateTime sentAt;    // when the request left, on this machine's clock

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

// Written through to the settings file at once.
void add(const UnknownCreate& create);
void remove(const UnknownCreate& create);
// The creates of the workflow (of every workflow when empty) that still
// stand, oldest first. Those whose ten minutes have passed are taken off.
QList<UnknownCreate> standing(const QString& workflowId = {});

// A listed plan and the create that made it.
struct Match {
    UnknownCreate create;
    QString planId;
};
// Which of `plans` the creates may have made: each plan goes to one create
// and each create gets one plan at most, the newest create first, each the
// plan made nearest after its send. `clockOffsetMs` is how far the
// marketplace's clock stood ahead of this machine's (nothing: not known).
QList<Match> match(const QList<UnknownCreate>& creates, const QList<InboundPlan2026>& plans,
                   std::optional<qint64> clockOffsetMs);

// True when a stored batch holds the plan, or when that cannot be told. GUI thread.
bool heldByABatch(const QString& planId);

}  // namespace UnknownCreates
