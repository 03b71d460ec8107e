/*
 * Builds conditions as small trees of read-only nodes. A factory call makes a leaf holding an
 * operator, a key and a value, and allOf(), anyOf() and negation() put finished conditions under a
 * new node. The nodes are shared through pointers to const, so copying a Predicate shares its tree
 * and combining conditions leaves the originals as they were. Folding text for containsCD lives
 * here too.
 */
#include "app/store/Predicate.h"

struct Predicate::Node {
    Op op = Op::True;
    QString key;
    QVariant value;
    QList<Predicate> parts;
};

Predicate::Predicate() : m_node(std::make_shared<Node>()) {}
Predicate::Predicate(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

namespace {
std::shared_ptr<const Predicate::Node> makeNode(Predicate::Op op, const QString& key, const QVariant& value) {
    auto n = std::make_shared<Predicate::Node>();
    n->op = op;
    n->key = key;
    n->value = value;
    return n;
}
}  // namespace

Predicate Predicate::equal(const QString& key, const QVariant& v) { return Predicate(makeNode(Op::Equal, key, v)); }
Predicate Predicate::notEqual(const QString& key, const QVariant& v) { return Predicate(makeNode(Op::NotEqual, key, v)); }
Predicate Predicate::less(const QString& key, const QVariant& v) { return Predicate(makeNode(Op::Less, key, v)); }
Predicate Predicate::lessOrEqual(const QString& key, const QVariant& v) { return Predicate(makeNode(Op::LessOrEqual, key, v)); }
Predicate Predicate::greater(const QString& key, const QVariant& v) { return Predicate(makeNode(Op::Greater, key, v)); }
Predicate Predicate::greaterOrEqual(const QString& key, const QVariant& v) {
    return Predicate(makeNode(Op::GreaterOrEqual, key, v));
}
Predicate Predicate::isNull(const QString& key) { return Predicate(makeNode(Op::IsNull, key, QVariant())); }
Predicate Predicate::isNotNull(const QString& key) { return Predicate(makeNode(Op::IsNotNull, key, QVariant())); }
Predicate Predicate::containsCD(const QString& key, const QString& text) {
    return Predicate(makeNode(Op::ContainsCD, key, QVariant(text)));
}
Predicate Predicate::matches(const QString& key, const QString& pattern) {
    return Predicate(makeNode(Op::Matches, key, QVariant(pattern)));
}

// Parts that match everything add nothing to an And and are dropped. No part left gives the
// default predicate, and a single one is returned without a wrapper: allOf({Predicate(), a}) is
// just a.
Predicate Predicate::allOf(const QList<Predicate>& parts) {
    auto n = std::make_shared<Node>();
    n->op = Op::And;
    for (const Predicate& p : parts) {
        if (!p.isTrue()) n->parts.append(p);
    }
    if (n->parts.isEmpty()) return Predicate();
    if (n->parts.size() == 1) return n->parts.first();
    return Predicate(n);
}

// One part that matches everything decides the whole Or. An empty list still becomes an Or node,
// with no parts, unlike allOf(), which answers the default predicate for it.
Predicate Predicate::anyOf(const QList<Predicate>& parts) {
    for (const Predicate& p : parts) {
        if (p.isTrue()) return Predicate();
    }
    auto n = std::make_shared<Node>();
    n->op = Op::Or;
    n->parts = parts;
    if (n->parts.size() == 1) return n->parts.first();
    return Predicate(n);
}

Predicate Predicate::negation(const Predicate& p) {
    auto n = std::make_shared<Node>();
    n->op = Op::Not;
    n->parts = {p};
    return Predicate(n);
}

Predicate::Op Predicate::op() const { return m_node->op; }
QString Predicate::key() const { return m_node->key; }
QVariant Predicate::value() const { return m_node->value; }
QList<Predicate> Predicate::parts() const { return m_node->parts; }

QString Predicate::foldCaseAndDiacritics(const QString& text) {
    // Form KD splits an accented letter into its base letter and combining marks, so the loop can
    // drop the marks: "Café" becomes "Cafe" and, after case folding, "cafe".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing) continue;
        out.append(c);
    }
    return out.toCaseFolded();
}
