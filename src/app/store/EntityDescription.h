#pragma once
#include "app/store/Decimal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class StoreObject;

// The kinds of value an attribute holds, and how each lives in memory:
//   Text     QString                      TEXT
//   Date     QDateTime (UTC)              INTEGER, milliseconds since 1970 UTC
//   Bool     bool (also the 0/1 flags)    INTEGER 0/1
//   Int      qlonglong (whole numbers)    INTEGER
//   UInt32   qlonglong in 0..2^32-1       INTEGER
//   Float    float (32-bit)               REAL
//   Double   double                       REAL
//   Number   qlonglong or double          NUMERIC (kind left open)
//   Decimal  QString holding the decimal  TEXT, exact
// A null value is an invalid QVariant, so NULL stays distinct from "".
enum class AttrKind { Text, Date, Bool, Int, UInt32, Float, Double, Number, Decimal };

namespace StoreValues {
// The in-memory form of `value` for an attribute of `kind`; a value that
// does not convert is kept as given and fails validation at save.
QVariant normalize(AttrKind kind, const QVariant& value);
// Whether `value` (already normalized) is null or a valid value of `kind`.
bool isValid(AttrKind kind, const QVariant& value);
// Same value, same kind: null equals only null, "" is not null.
bool same(const QVariant& a, const QVariant& b);
// Ordering as the store sorts: null first, text by code point, numbers by
// value, dates by time, decimals by amount.
int compare(AttrKind kind, const QVariant& a, const QVariant& b);
// Text ordering by Unicode code point (the store's binary UTF-8 order).
int compareText(const QString& a, const QString& b);
QString kindName(AttrKind kind);
}  // namespace StoreValues

// Typed access for each kind: the accessor and setter types of an attribute.
template <AttrKind K> struct AttrTraits;
template <> struct AttrTraits<AttrKind::Text> {
    using Type = QString;
    using Param = const QString&;
    static Type get(const QVariant& v) { return v.isValid() ? v.toString() : QString(); }
    static QVariant put(Param v) { return v.isNull() ? QVariant() : QVariant(v); }
};
template <> struct AttrTraits<AttrKind::Date> {
    using Type = QDateTime;
    using Param = const QDateTime&;
    static Type get(const QVariant& v) { return v.isValid() ? v.toDateTime() : QDateTime(); }
    static QVariant put(Param v) { return v.isValid() ? QVariant(v.toUTC()) : QVariant(); }
};
template <> struct AttrTraits<AttrKind::Bool> {
    using Type = bool;
    using Param = bool;
    static Type get(const QVariant& v) { return v.toBool(); }
    static QVariant put(Param v) { return QVariant(v); }
};
template <> struct AttrTraits<AttrKind::Int> {
    using Type = qint64;
    using Param = qint64;
    static Type get(const QVariant& v) { return v.toLongLong(); }
    static QVariant put(Param v) { return QVariant(qlonglong(v)); }
};
template <> struct AttrTraits<AttrKind::UInt32> {
    using Type = quint32;
    using Param = quint32;
    static Type get(const QVariant& v) { return quint32(v.toLongLong()); }
    static QVariant put(Param v) { return QVariant(qlonglong(v)); }
};
template <> struct AttrTraits<AttrKind::Float> {
    using Type = float;
    using Param = float;
    static Type get(const QVariant& v) { return v.toFloat(); }
    static QVariant put(Param v) { return QVariant(v); }
};
template <> struct AttrTraits<AttrKind::Double> {
    using Type = double;
    using Param = double;
    static Type get(const QVariant& v) { return v.toDouble(); }
    static QVariant put(Param v) { return QVariant(v); }
};
template <> struct AttrTraits<AttrKind::Number> {
    using Type = double;
    using Param = double;
    static Type get(const QVariant& v) { return v.toDouble(); }
    static QVariant put(Param v) { return StoreValues::normalize(AttrKind::Number, QVariant(v)); }
};
template <> struct AttrTraits<AttrKind::Decimal> {
    using Type = Decimal;
    using Param = const Decimal&;
    static Type get(const QVariant& v) { return v.isValid() ? Decimal::fromString(v.toString()) : Decimal(); }
    static QVariant put(Param v) { return v.isNull() ? QVariant() : QVariant(v.toString()); }
};

struct AttributeDescription {
    QString name;
    AttrKind kind = AttrKind::Text;
    bool indexed = false;
};

// A value worked out from stored attributes; observers of it are told
// whenever one of the attributes it depends on changes.
struct DerivedKeyDescription {
    QString name;
    QStringList dependsOn;
    std::function<QVariant(const StoreObject&)> value;
};

// One entity of the model: its name and attributes in declaration order.
// The table, loading, saving and the upgrade of an older file all come from
// this description.
class EntityDescription {
public:
    using Factory = StoreObject* (*)();

    EntityDescription(QString name, std::vector<AttributeDescription> attributes, const QStringList& indexed,
                      std::vector<DerivedKeyDescription> derived, Factory factory);

    const QString& name() const { return m_name; }
    int attributeCount() const { return int(m_attributes.size()); }
    const AttributeDescription& attribute(int index) const { return m_attributes[size_t(index)]; }
    const std::vector<AttributeDescription>& attributes() const { return m_attributes; }
    int indexOf(const QString& key) const { return m_index.value(key, -1); }

    const std::vector<DerivedKeyDescription>& derivedKeys() const { return m_derived; }
    const DerivedKeyDescription* derivedKey(const QString& key) const;
    // Derived keys whose value depends on the attribute at `index`.
    const QStringList& derivedKeysAffectedBy(int index) const { return m_affected[size_t(index)]; }

    // A new, unattached object of this entity.
    StoreObject* create() const { return m_factory(); }

    // Run-time lookup by entity name ("Note3", "ScanListObject"); nullptr
    // when the model has no such entity.
    static const EntityDescription* named(const QString& name);
    static const QList<const EntityDescription*>& all();

private:
    QString m_name;
    std::vector<AttributeDescription> m_attributes;
    QHash<QString, int> m_index;
    std::vector<DerivedKeyDescription> m_derived;
    std::vector<QStringList> m_affected;
    Factory m_factory;
};
