#pragma once
// The confirmations whose outcome the program does not know. A confirmation
// is written down here before its request leaves and stays until its outcome
// is known to be "nothing happened": the marketplace refused the request (a
// 4xx, a rate limit, a refused token), nothing was sent, or the operation it
// started failed. While a key stands, the next confirmation of the same key
// reads the marketplace's state first and is sent only when that state
// shows it did not land (FulfillmentInbound2024::confirmOnce).
//
//   UnsettledConfirmations::markSending(key);             // before the request
//   ... reply ...
//   UnsettledConfirmations::startedAs(key, operationId);  // its wait's end clears it
//   UnsettledConfirmations::clear(key);                   // refused: nothing landed
//
// Process-wide and thread-safe: the clients that send confirmations run on
// the GUI thread and on workers alike.
#include <QString>

namespace UnsettledConfirmations {

// The key of one confirmation: its operation and what it confirms for
// ("confirmPlacementOption", plan) or ("confirmDeliveryWindowOptions", plan, shipment).
QString key(const QString& operation, const QString& planId, const QString& part = QString());

void markSending(const QString& key);
bool isMarked(const QString& key);
void clear(const QString& key);
// The confirmation started this operation: its key is cleared when the
// operation is read to its end (OperationStatus).
void startedAs(const QString& key, const QString& operationId);
void operationSettled(const QString& operationId);

}  // namespace UnsettledConfirmations
