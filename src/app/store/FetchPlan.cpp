/*
 * Compiles a fetch request into a plan that can be applied in two ways: as SQL text with bound
 * values, or directly to attribute values in memory. Compiling resolves the entity, the keys and
 * the compared values once and stops at the first problem; the other methods rely on those
 * results, so they may be used only after it succeeded. Each operator is written out twice, in
 * matches and in appendSql, and a change to one needs its counterpart in the other.
 */
#include "app/store/FetchPlan.h"

#include <algorithm>

namespace StoreSql {

// An inner double quote is doubled, as SQL asks: a"b becomes "a""b".
QString quoted(const QString& identifier) {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString comparable(const AttributeDescription& attribute) {
    // Decimals are stored as text, and as text "10" would sort before "9"; the cast makes the
    // store compare amounts.
    if (attribute.kind == AttrKind::Decimal) return QStringLiteral("CAST(%1 AS REAL)").arg(quoted(attribute.name));
    return quoted(attribute.name);
}

// Gives a compared value the type of its column, such as milliseconds for a date. A Decimal is
// bound as a double to pair with the cast in comparable().
QVariant comparisonBind(AttrKind kind, const QVariant& value) {
    if (!value.isValid()) return QVariant();
    switch (kind) {
    case AttrKind::Text:
        return value;
    case AttrKind::Date:
        return QVariant(qlonglong(value.toDateTime().toMSecsSinceEpoch()));
    case AttrKind::Bool:
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    case AttrKind::Int:
    case AttrKind::UInt32:
        return QVariant(value.toLongLong());
    case AttrKind::Float:
    case AttrKind::Double:
        return QVariant(value.toDouble());
    case AttrKind::Number:
        return value.typeId() == QMetaType::LongLong ? QVariant(value.toLongLong()) : QVariant(value.toDouble());
    case AttrKind::Decimal:
        return QVariant(value.toString().toDouble());
    }
    return value;
}

}  // namespace StoreSql

namespace {

StoreError invalidRequest(const QString& reason) {
    return StoreError::cocoa(StoreError::kStoreFailed, QStringLiteral("The fetch request is not valid."), reason);
}

// Works down the predicate tree and gives up at the first part that fails. *out is then only
// partly filled and must not be used.
bool compilePredicate(const EntityDescription& entity, const Predicate& p, CompiledPredicate* out, StoreError* error) {
    out->op = p.op();
    switch (p.op()) {
    case Predicate::Op::True:
        return true;
    case Predicate::Op::And:
    case Predicate::Op::Or:
    case Predicate::Op::Not:
        for (const Predicate& part : p.parts()) {
            CompiledPredicate c;
            if (!compilePredicate(entity, part, &c, error)) return false;
            out->parts.append(std::move(c));
        }
        return true;
    default:
        break;
    }
    out->index = entity.indexOf(p.key());
    if (out->index < 0) {
        if (error) {
            *error = invalidRequest(QStringLiteral("keypath %1 not found in entity %2").arg(p.key(), entity.name()));
        }
        return false;
    }
    out->kind = entity.attribute(out->index).kind;
    switch (p.op()) {
    case Predicate::Op::IsNull:
    case Predicate::Op::IsNotNull:
        return true;
    case Predicate::Op::ContainsCD:
        // The needle is folded once here; matches() then has to fold only the attribute's text.
        out->needle = Predicate::foldCaseAndDiacritics(p.value().toString());
        out->sqlBind = QVariant(out->needle);
        return true;
    case Predicate::Op::Matches: {
        const QString pattern = p.value().toString();
        // Anchoring makes the pattern cover the whole text: "ab" matches "ab" but not "xaby". The
        // SQL bind below carries the pattern without these anchors.
        out->regex = std::make_shared<QRegularExpression>(QRegularExpression::anchoredPattern(pattern));
        if (!out->regex->isValid()) {
            if (error) {
                *error = invalidRequest(QStringLiteral("Can't do regex matching on pattern %1: %2")
                                            .arg(pattern, out->regex->errorString()));
            }
            return false;
        }
        out->sqlBind = QVariant(pattern);
        return true;
    }
    default: {
        // The compared value takes the same path as an attribute's value: for an Int attribute the
        // text "5" becomes qlonglong 5, while "abc" ends in an error. Null passes as valid.
        const QVariant v = StoreValues::normalize(out->kind, p.value());
        if (!StoreValues::isValid(out->kind, v)) {
            if (error) {
                *error = invalidRequest(QStringLiteral("The value compared with %1 of %2 is not a valid %3")
                                            .arg(p.key(), entity.name(), StoreValues::kindName(out->kind)));
            }
            return false;
        }
        out->bound = v;
        out->sqlBind = StoreSql::comparisonBind(out->kind, v);
        return true;
    }
    }
}

}  // namespace

bool CompiledPredicate::matches(const QVector<QVariant>& values) const {
    switch (op) {
    case Predicate::Op::True:
        return true;
    case Predicate::Op::And:
        // With no parts all_of gives true and, below, any_of gives false, which are the 1 and 0
        // that appendSql writes for empty lists.
        return std::all_of(parts.begin(), parts.end(), [&](const CompiledPredicate& p) { return p.matches(values); });
    case Predicate::Op::Or:
        return std::any_of(parts.begin(), parts.end(), [&](const CompiledPredicate& p) { return p.matches(values); });
    case Predicate::Op::Not:
        // Only the first part is read, and it must exist.
        return !parts.first().matches(values);
    default:
        break;
    }
    const QVariant& v = values[index];
    switch (op) {
    case Predicate::Op::IsNull:
        return !v.isValid();
    case Predicate::Op::IsNotNull:
        return v.isValid();
    case Predicate::Op::Equal:
    case Predicate::Op::NotEqual: {
        bool equal;
        // Null equals null and nothing else, which is how IS and IS NOT treat it in the SQL.
        if (!v.isValid() || !bound.isValid()) equal = v.isValid() == bound.isValid();
        else equal = StoreValues::compare(kind, v, bound) == 0;
        return op == Predicate::Op::Equal ? equal : !equal;
    }
    case Predicate::Op::Less:
    case Predicate::Op::LessOrEqual:
    case Predicate::Op::Greater:
    case Predicate::Op::GreaterOrEqual: {
        // compare() ranks null first, so without this line an attribute with no value would pass
        // every Less test.
        if (!v.isValid() || !bound.isValid()) return false;
        const int c = StoreValues::compare(kind, v, bound);
        if (op == Predicate::Op::Less) return c < 0;
        if (op == Predicate::Op::LessOrEqual) return c <= 0;
        if (op == Predicate::Op::Greater) return c > 0;
        return c >= 0;
    }
    case Predicate::Op::ContainsCD:
        // QString::contains finds an empty needle in any text, so that case is answered with false
        // beforehand.
        if (!v.isValid() || needle.isEmpty()) return false;
        return Predicate::foldCaseAndDiacritics(v.toString()).contains(needle);
    case Predicate::Op::Matches:
        if (!v.isValid()) return false;
        return regex->match(v.toString()).hasMatch();
    default:
        return false;
    }
}

void CompiledPredicate::appendSql(const EntityDescription& entity, QString& sql, QVector<QVariant>& binds) const {
    switch (op) {
    case Predicate::Op::True:
        sql += QLatin1String("1");
        return;
    case Predicate::Op::And:
    case Predicate::Op::Or: {
        if (parts.isEmpty()) {
            sql += op == Predicate::Op::And ? QLatin1String("1") : QLatin1String("0");
            return;
        }
        // AND binds tighter than OR in SQL, so a nested Or would be regrouped without the
        // parentheses.
        sql += QLatin1Char('(');
        for (int i = 0; i < parts.size(); ++i) {
            if (i) sql += op == Predicate::Op::And ? QLatin1String(" AND ") : QLatin1String(" OR ");
            parts[i].appendSql(entity, sql, binds);
        }
        sql += QLatin1Char(')');
        return;
    }
    case Predicate::Op::Not:
        sql += QLatin1String("NOT (");
        parts.first().appendSql(entity, sql, binds);
        sql += QLatin1Char(')');
        return;
    default:
        break;
    }
    const AttributeDescription& attr = entity.attribute(index);
    const QString column = StoreSql::quoted(attr.name);
    const QString operand = StoreSql::comparable(attr);
    // The placeholder number is the list's size after the append: with two binds present the next
    // is ?3. Text and list stay in step however deep the parts nest.
    auto bindNext = [&] {
        binds.append(sqlBind);
        return QStringLiteral("?%1").arg(binds.size());
    };
    switch (op) {
    case Predicate::Op::IsNull: sql += column + QLatin1String(" IS NULL"); break;
    case Predicate::Op::IsNotNull: sql += column + QLatin1String(" IS NOT NULL"); break;
    // IS is used because = yields NULL when either side is null; with a null bind, IS finds the
    // rows that have no value.
    case Predicate::Op::Equal: sql += operand + QLatin1String(" IS ") + bindNext(); break;
    case Predicate::Op::NotEqual: sql += operand + QLatin1String(" IS NOT ") + bindNext(); break;
    case Predicate::Op::Less: sql += operand + QLatin1String(" < ") + bindNext(); break;
    case Predicate::Op::LessOrEqual: sql += operand + QLatin1String(" <= ") + bindNext(); break;
    case Predicate::Op::Greater: sql += operand + QLatin1String(" > ") + bindNext(); break;
    case Predicate::Op::GreaterOrEqual: sql += operand + QLatin1String(" >= ") + bindNext(); break;
    // These two take the plain column, so a Decimal is tested on its text and not on the cast
    // amount. The orv_ functions are not built into SQL and must be registered on the connection.
    case Predicate::Op::ContainsCD:
        sql += QStringLiteral("orv_contains_cd(%1, %2)").arg(column, bindNext());
        break;
    case Predicate::Op::Matches:
        sql += QStringLiteral("orv_matches(%1, %2)").arg(column, bindNext());
        break;
    default:
        sql += QLatin1String("0");
        break;
    }
}

// Predicate parts and sort keys are appended to what *plan already holds, so pass a fresh plan; a
// reused one would keep its old entries.
bool FetchPlan::compile(const FetchRequest& request, FetchPlan* plan, StoreError* error) {
    plan->entity = EntityDescription::named(request.entityName);
    if (!plan->entity) {
        if (error) {
            *error = invalidRequest(
                QStringLiteral("The model has no entity named %1").arg(request.entityName.isEmpty() ? QStringLiteral("(none)") : request.entityName));
        }
        return false;
    }
    if (!compilePredicate(*plan->entity, request.predicate, &plan->predicate, error)) return false;
    for (const SortDescriptor& s : request.sortDescriptors) {
        const int i = plan->entity->indexOf(s.key);
        if (i < 0) {
            if (error) {
                *error = invalidRequest(QStringLiteral("keypath %1 not found in entity %2").arg(s.key, plan->entity->name()));
            }
            return false;
        }
        plan->sort.append({i, s.ascending});
    }
    plan->limit = std::max<qint64>(0, request.fetchLimit);
    return true;
}

bool FetchPlan::lessThan(const QVector<QVariant>& a, qint64 pkA, qint64 tempA, const QVector<QVariant>& b, qint64 pkB,
                         qint64 tempB) const {
    for (const auto& [index, ascending] : sort) {
        const int c = StoreValues::compare(entity->attribute(index).kind, a[index], b[index]);
        if (c != 0) return ascending ? c < 0 : c > 0;
    }
    // All sort keys are equal from here on, and the ids break the tie; stored rows go by ascending
    // key, like the Z_PK term in orderBySql.
    if (pkA > 0 && pkB > 0) return pkA < pkB;
    if (pkA > 0 || pkB > 0) return pkA > 0;  // stored rows first
    // -1 is greater than -2, so the object that got its temporary id earlier comes first.
    return tempA > tempB;                     // temporary ids count down from -1
}

QString FetchPlan::whereSql(QVector<QVariant>* binds) const {
    // Only a bare True drops the clause; a True inside And, Or or Not is still written as 1.
    if (predicate.op == Predicate::Op::True) return QString();
    QString sql = QStringLiteral(" WHERE ");
    predicate.appendSql(*entity, sql, *binds);
    return sql;
}

QString FetchPlan::orderBySql() const {
    QString sql = QStringLiteral(" ORDER BY ");
    for (const auto& [index, ascending] : sort) {
        sql += StoreSql::comparable(entity->attribute(index));
        sql += ascending ? QLatin1String(" ASC, ") : QLatin1String(" DESC, ");
    }
    // This last term completes the list after the trailing comma, stands alone when there are no
    // sort keys, and gives rows with equal keys a fixed order.
    sql += QLatin1String("Z_PK ASC");
    return sql;
}
