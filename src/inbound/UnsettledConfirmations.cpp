#include "inbound/UnsettledConfirmations.h"

#include "app/AppDelegate.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreError.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <functional>

namespace {

bool save(StoreContext* context, QString* error) { return AppDelegate::saveWithRetry(context, error); }

// The rows of `key`; nothing when the store could not be read.
std::optional<QList<UnsettledConfirmation*>> rowsOf(StoreContext* context, const UnsettledConfirmations::Key& key) {
    StoreError error;
    const QList<UnsettledConfirmation*> rows = context->fetchObjects<UnsettledConfirmation>(
        UnsettledConfirmation::fetchRequest().where(Predicate::equal(QStringLiteral("inboundplanid"), key.planId) &&
                                                    Predicate::equal(QStringLiteral("operation"), key.operation)),
        &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("The unsettled confirmations could not be read: %1").arg(error.toString()));
        return std::nullopt;
    }
    QList<UnsettledConfirmation*> matching;
    for (UnsettledConfirmation* row : rows) {
        if (row->part() == key.part) matching << row;
    }
    return matching;
}

// Takes off the rows `pick` chooses, saved.
void removeRows(const std::function<QList<UnsettledConfirmation*>(StoreContext*)>& pick) {
    AppDelegate::onMainContext([&](StoreContext* context) {
        const QList<UnsettledConfirmation*> rows = pick(context);
        if (rows.isEmpty()) return;
        for (UnsettledConfirmation* row : rows) context->deleteObject(row);
        save(context, nullptr);
    });
}

}  // namespace

namespace UnsettledConfirmations {

QString Key::text() const {
    QString t = operation + QLatin1Char(' ') + planId;
    if (!part.isEmpty()) t += QLatin1Char(' ') + part;
    return t;
}

Key key(const QString& operation, const QString& planId, const QString& part) { return Key{operation, planId, part}; }

bool markSending(const Key& key, const QString& optionId, QString* error) {
    bool saved = false;
    const bool ran = AppDelegate::onMainContext([&](StoreContext* context) {
        const std::optional<QList<UnsettledConfirmation*>> rows = rowsOf(context, key);
        if (!rows) {
            if (error) *error = QStringLiteral("the confirmations written down could not be read");
            return;
        }
        UnsettledConfirmation* row = rows->isEmpty() ? context->insertNewObject<UnsettledConfirmation>() : rows->first();
        const bool inserted = rows->isEmpty();
        row->setOperation(key.operation);
        row->setInboundplanid(key.planId);
        row->setPart(key.part);
        row->setOptionid(optionId);
        row->setOperationid(QString());
        row->setSentat(Clock::instance().now());
        saved = save(context, error);
        // Not written down: no later save may store it.
        if (!saved && inserted) context->rollbackObjects({row});
    });
    if (!ran && error) *error = QStringLiteral("the store is not available");
    return ran && saved;
}

bool isMarked(const Key& key) {
    bool marked = true;
    AppDelegate::onMainContext([&](StoreContext* context) {
        const std::optional<QList<UnsettledConfirmation*>> rows = rowsOf(context, key);
        if (rows) marked = !rows->isEmpty();
    });
    return marked;
}

void clear(const Key& key) {
    removeRows([&key](StoreContext* context) { return rowsOf(context, key).value_or(QList<UnsettledConfirmation*>()); });
}

void startedAs(const Key& key, const QString& operationId) {
    if (operationId.isEmpty()) return;
    AppDelegate::onMainContext([&](StoreContext* context) {
        const QList<UnsettledConfirmation*> rows = rowsOf(context, key).value_or(QList<UnsettledConfirmation*>());
        if (rows.isEmpty()) return;
        for (UnsettledConfirmation* row : rows) row->setOperationid(operationId);
        save(context, nullptr);
    });
}

QString startedOperation(const Key& key) {
    QString operationId;
    AppDelegate::onMainContext([&](StoreContext* context) {
        for (const UnsettledConfirmation* row : rowsOf(context, key).value_or(QList<UnsettledConfirmation*>())) {
            if (!row->operationid().isEmpty()) operationId = row->operationid();
        }
    });
    return operationId;
}

void operationSettled(const QString& operationId) {
    if (operationId.isEmpty()) return;
    removeRows([&operationId](StoreContext* context) {
        StoreError error;
        const QList<UnsettledConfirmation*> rows = context->fetchObjects<UnsettledConfirmation>(
            UnsettledConfirmation::fetchRequest().where(Predicate::equal(QStringLiteral("operationid"), operationId)),
            &error);
        QList<UnsettledConfirmation*> settled;
        if (!error.isNull()) return settled;
        for (UnsettledConfirmation* row : rows) {
            if (row->operation() != QLatin1String("cancelInboundPlan")) settled << row;
        }
        return settled;
    });
}

QList<UnsettledConfirmation*> marksOfPlan(StoreContext* context, const QString& planId, StoreError* error) {
    if (!context || planId.isEmpty()) return {};
    return context->fetchObjects<UnsettledConfirmation>(
        UnsettledConfirmation::fetchRequest().where(Predicate::equal(QStringLiteral("inboundplanid"), planId)), error);
}

QList<Mark> marksOf(StoreContext* context) {
    QList<Mark> marks;
    if (!context) return marks;
    StoreError error;
    const QList<UnsettledConfirmation*> rows =
        context->fetchObjects<UnsettledConfirmation>(UnsettledConfirmation::fetchRequest(), &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("The unsettled confirmations could not be read: %1").arg(error.toString()));
    }
    for (const UnsettledConfirmation* row : rows) {
        marks << Mark{key(row->operation(), row->inboundplanid(), row->part()), row->optionid(), row->operationid(),
                      row->sentat()};
    }
    return marks;
}

bool keepMarks(StoreContext* context, const QList<Mark>& marks, QString* why) {
    int added = 0;
    for (const Mark& mark : marks) {
        const std::optional<QList<UnsettledConfirmation*>> rows = rowsOf(context, mark.key);
        if (!rows) {
            if (why) *why = QStringLiteral("the confirmations written down could not be read");
            return false;
        }
        if (!rows->isEmpty()) continue;
        auto* row = context->insertNewObject<UnsettledConfirmation>();
        row->setOperation(mark.key.operation);
        row->setInboundplanid(mark.key.planId);
        row->setPart(mark.key.part);
        row->setOptionid(mark.optionId);
        row->setOperationid(mark.operationId);
        row->setSentat(mark.sentAt);
        ++added;
    }
    if (added == 0) return true;
    StoreError error;
    if (!context->save(&error)) {
        if (why) *why = error.toString();
        return false;
    }
    Log::write(QStringLiteral("Restore: %1 unsettled confirmations kept").arg(added));
    return true;
}

}  // namespace UnsettledConfirmations
