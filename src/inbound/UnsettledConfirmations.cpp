#include "inbound/UnsettledConfirmations.h"

#include <QHash>
#include <QSet>

#include <mutex>

namespace {

struct Ledger {
    std::mutex mutex;
    QSet<QString> marked;
    QHash<QString, QString> keyOfOperation;
};

Ledger& ledger() {
    static Ledger l;
    return l;
}

}  // namespace

namespace UnsettledConfirmations {

QString key(const QString& operation, const QString& planId, const QString& part) {
    QString k = operation + QLatin1Char('\n') + planId;
    if (!part.isEmpty()) k += QLatin1Char('\n') + part;
    return k;
}

void markSending(const QString& key) {
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    l.marked.insert(key);
}

bool isMarked(const QString& key) {
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    return l.marked.contains(key);
}

void clear(const QString& key) {
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    l.marked.remove(key);
}

void startedAs(const QString& key, const QString& operationId) {
    if (operationId.isEmpty()) return;
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    l.keyOfOperation.insert(operationId, key);
}

void operationSettled(const QString& operationId) {
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    const auto found = l.keyOfOperation.constFind(operationId);
    if (found == l.keyOfOperation.cend()) return;
    l.marked.remove(*found);
    l.keyOfOperation.erase(found);
}

}  // namespace UnsettledConfirmations
