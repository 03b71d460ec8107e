#pragma once
// Internal to the store: a fetch request resolved against its entity, used
// both to build SQL and to evaluate unsaved objects in memory.
#include "app/store/EntityDescription.h"
#include "app/store/Predicate.h"
#include "app/store/StoreError.h"

#include <QRegularExpression>
#include <QVector>

#include <memory>

struct CompiledPredicate {
    Predicate::Op op = Predicate::Op::True;
    int index = -1;
    AttrKind kind = AttrKind::Text;
    QVariant bound;    // the value in memory form (comparisons)
    QVariant sqlBind;  // the value bound to SQL
    QString needle;    // containsCD: folded text
    std::shared_ptr<QRegularExpression> regex;
    QVector<CompiledPredicate> parts;

    bool matches(const QVector<QVariant>& values) const;
    void appendSql(const EntityDescription& entity, QString& sql, QVector<QVariant>& binds) const;
};

// One row as a context sees it: its key (a primary key, or a temporary id
// for an object not yet in the store), its version and its values. A row of
// an object the context already holds at that version comes without values.
struct StoreRow {
    qint64 pk = 0;
    qint64 tempId = 0;
    qint64 version = 0;
    QVector<QVariant> values;
};

struct FetchPlan {
    const EntityDescription* entity = nullptr;
    CompiledPredicate predicate;
    QVector<QPair<int, bool>> sort;  // attribute index, ascending
    qint64 limit = 0;

    static bool compile(const FetchRequest& request, FetchPlan* plan, StoreError* error);

    bool matches(const QVector<QVariant>& values) const { return predicate.matches(values); }
    // The store's order: the sort keys, then stored rows by key, then
    // unsaved rows in the order they were made.
    bool lessThan(const QVector<QVariant>& a, qint64 pkA, qint64 tempA,
                  const QVector<QVariant>& b, qint64 pkB, qint64 tempB) const;

    // " WHERE ..." (or nothing) and " ORDER BY ..." for the SQL form.
    QString whereSql(QVector<QVariant>* binds) const;
    QString orderBySql() const;
};

namespace StoreSql {
QString quoted(const QString& identifier);
// The column expression an attribute is compared through (decimals by amount).
QString comparable(const AttributeDescription& attribute);
// A memory-form value as it is bound to SQL for comparison.
QVariant comparisonBind(AttrKind kind, const QVariant& value);
}  // namespace StoreSql
