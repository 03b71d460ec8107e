#pragma once
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// A typed condition on the attributes of one entity. Values are always
// bound as parameters, never written into SQL text. The same condition is
// evaluated in memory on objects whose changes are not yet saved, with the
// same results as the store.
//
//   Predicate::equal("batchid", id) && Predicate::isNull("lastcheck")
//
// == and != treat null as a value (null == null; null != "x"); <, <=, >, >=
// are false when either side is null. containsCD ignores case and
// diacritics; matches is a regular expression that must match the whole text.
// A default Predicate matches everything.
class Predicate {
public:
    enum class Op {
        True, Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
        IsNull, IsNotNull, ContainsCD, Matches, And, Or, Not
    };

    Predicate();

    static Predicate equal(const QString& key, const QVariant& value);
    static Predicate notEqual(const QString& key, const QVariant& value);
    static Predicate less(const QString& key, const QVariant& value);
    static Predicate lessOrEqual(const QString& key, const QVariant& value);
    static Predicate greater(const QString& key, const QVariant& value);
    static Predicate greaterOrEqual(const QString& key, const QVariant& value);
    static Predicate isNull(const QString& key);
    static Predicate isNotNull(const QString& key);
    static Predicate containsCD(const QString& key, const QString& text);
    static Predicate matches(const QString& key, const QString& pattern);
    static Predicate allOf(const QList<Predicate>& parts);
    static Predicate anyOf(const QList<Predicate>& parts);
    static Predicate negation(const Predicate& p);

    Predicate operator&&(const Predicate& other) const { return allOf({*this, other}); }
    Predicate operator||(const Predicate& other) const { return anyOf({*this, other}); }
    Predicate operator!() const { return negation(*this); }

    bool isTrue() const { return op() == Op::True; }
    Op op() const;
    QString key() const;
    QVariant value() const;
    QList<Predicate> parts() const;

    // Text folded for containsCD: no diacritics, case-folded.
    static QString foldCaseAndDiacritics(const QString& text);

    struct Node;  // the store's own representation

private:
    explicit Predicate(std::shared_ptr<const Node> node);
    std::shared_ptr<const Node> m_node;
};

struct SortDescriptor {
    QString key;
    bool ascending = true;
};

// What to fetch: an entity, a predicate, sort keys and a limit (0: none).
struct FetchRequest {
    FetchRequest() = default;
    explicit FetchRequest(const QString& entity) : entityName(entity) {}
    static FetchRequest fetchRequestWithEntityName(const QString& entity) { return FetchRequest(entity); }

    FetchRequest& where(const Predicate& p) { predicate = p; return *this; }
    FetchRequest& sortedBy(const QString& key, bool ascending = true) {
        sortDescriptors.append({key, ascending});
        return *this;
    }
    FetchRequest& limit(qint64 n) { fetchLimit = n; return *this; }

    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    qint64 fetchLimit = 0;
};
