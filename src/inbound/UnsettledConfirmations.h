#pragma once
// The confirmations whose outcome the program does not know. A confirmation
// is written down in the store before its request leaves and stays until its
// outcome is known: the marketplace refused the request (a 4xx, a rate limit,
// a refused token), nothing was sent, the operation it started was read to
// its end, or the marketplace's state was read and settled it. While a mark
// stands, the next confirmation of the same operation for the same plan (and
// shipment) reads the marketplace's state first, whatever option it carries,
// and is sent only when that state shows none of its kind confirmed
// (FulfillmentInbound2024::confirmOnce). The marks are rows of the store, so
// they outlive a kill of the program, and belong to the profile they were
// written in.
//
//   if (!UnsettledConfirmations::markSending(key, option, &why)) ...;  // before the request; false: not sent
//   ... reply ...
//   UnsettledConfirmations::startedAs(key, operationId);  // its wait's end clears it
//   UnsettledConfirmations::clear(key);                   // refused: nothing landed
//
// Any thread: the store is reached on the GUI thread (AppDelegate::onMainContext).
#include <QDateTime>
#include <QList>
#include <QString>

class StoreContext;
class StoreError;
class UnsettledConfirmation;

namespace UnsettledConfirmations {

// What one confirmation confirms: its operation, the plan, and within the
// plan the shipment of a delivery window (empty for the plan's own options).
struct Key {
    QString operation;
    QString planId;
    QString part;

    // The key as the log names it: "confirmPlacementOption <plan> [<shipment>]".
    QString text() const;
};

Key key(const QString& operation, const QString& planId, const QString& part = QString());

// Writes the mark down, with the option sent; true only once the store holds
// it. False (`*error` says why) when it could not be saved: the request must
// not be sent.
bool markSending(const Key& key, const QString& optionId, QString* error = nullptr);
// Whether a mark stands. A store that cannot be read counts as a mark: the
// marketplace's state is read rather than a second confirmation sent on a guess.
bool isMarked(const Key& key);
// The outcome is known: the mark goes.
void clear(const Key& key);
// The confirmation started this operation: its mark is cleared when the
// operation is read to its end (OperationStatus).
void startedAs(const Key& key, const QString& operationId);
// The operation the marked confirmation started; empty when it named none
// (or none is marked, or the store cannot be read).
QString startedOperation(const Key& key);
// A cancellation's mark stays past its operation's end: it goes with its
// plan (marksOfPlan), so no stop before the batch lets the plan go sends
// the cancellation again.
void operationSettled(const QString& operationId);
// Every mark of the plan, to go in the save that lets the plan go (its
// batch reset or deleted); `*error` set when the store could not be read.
QList<UnsettledConfirmation*> marksOfPlan(StoreContext* context, const QString& planId, StoreError* error);

// A restore never drops a mark: what the marketplace may hold does not go
// back with the program's data. The marks of the running store are read
// before it closes, and written into the restored store (once it is in
// place, in `context`) where it lacks them; the archive's own marks stay, as
// a mark only makes the next confirmation read the marketplace first.
struct Mark {
    Key key;
    QString optionId;
    QString operationId;
    QDateTime sentAt;
};
// Every mark `context` holds (none when it is null; what could be read,
// the reason logged, when it cannot be read).
QList<Mark> marksOf(StoreContext* context);
// False with the reason in *why when the marks could not be saved.
bool keepMarks(StoreContext* context, const QList<Mark>& marks, QString* why);

}  // namespace UnsettledConfirmations
