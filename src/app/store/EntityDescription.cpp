/*
 * Converts, checks and orders attribute values by their kind, and builds the lookup tables of an
 * entity description. A value goes through normalize first, which gives it the in-memory type of
 * its kind or hands it back unchanged; isValid then accepts only that type, and compare expects it
 * on both sides. The EntityDescription constructor indexes the attribute names before it resolves
 * the derived keys, because their dependencies are looked up in that index.
 */
#include "app/store/EntityDescription.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace StoreValues {

namespace {

bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Whole numbers from integers, integral floating values and integer text (C locale).
bool toWhole(const QVariant& v, qlonglong* out) {
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool() ? 1 : 0;
        return true;
    }
    if (isIntegerType(v)) {
        // Above 2^63-1 the conversion to qlonglong would wrap round to a negative number, so such
        // a value counts as not convertible.
        if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qlonglong>::max())) {
            return false;
        }
        *out = v.toLongLong();
        return true;
    }
    if (isFloatingType(v)) {
        const double d = v.toDouble();
        // NaN, infinities and fractions such as 2.5 are refused. The 9.2e18 bound lies just below
        // 2^63 (about 9.22e18), past which the cast to qlonglong has no defined result.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.2e18) return false;
        *out = qlonglong(d);
        return true;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Text with a point is refused even when its value is whole: "12.0" fails here, while the
        // double 12.0 passes the branch above.
        const qlonglong n = v.toString().toLongLong(&ok);
        if (ok) *out = n;
        return ok;
    }
    return false;
}

bool toReal(const QVariant& v, double* out) {
    if (isIntegerType(v) || isFloatingType(v) || v.typeId() == QMetaType::Bool) {
        *out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok) *out = d;
        return ok;
    }
    return false;
}

template <class T>
int cmp(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Code units reordered so that UTF-16 comparison follows code points:
// surrogates (U+D800..DFFF) sort after U+E000..FFFF.
inline ushort codePointOrder(ushort c) {
    // The two ranges swap places: U+FFFD maps to 0xF7FD and the surrogate 0xD83D to 0xF83D, so the
    // surrogate sorts later, as the code point above U+FFFF that it belongs to must.
    if (c >= 0xE000) return ushort(c - 0x800);
    if (c >= 0xD800) return ushort(c + 0x2000);
    return c;
}

}  // namespace

QVariant normalize(AttrKind kind, const QVariant& value) {
    if (!value.isValid()) return QVariant();
    switch (kind) {
    case AttrKind::Text:
        if (value.typeId() == QMetaType::QString) {
            // A null QString turns into the null value, while an empty string that is not null
            // stays "".
            return value.toString().isNull() ? QVariant() : value;
        }
        if (value.typeId() == QMetaType::QByteArray) return QVariant(QString::fromUtf8(value.toByteArray()));
        return value;
    case AttrKind::Date:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime d = value.toDateTime();
            return d.isValid() ? QVariant(d.toUTC()) : QVariant();
        }
        return value;
    case AttrKind::Bool:
        if (value.typeId() == QMetaType::Bool) return value;
        // Every number but zero counts as true, so 2 and 0.5 both do; text has to be one of the
        // four words below.
        if (isIntegerType(value) || isFloatingType(value)) return QVariant(value.toDouble() != 0.0);
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString();
            if (s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return QVariant(true);
            if (s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return QVariant(false);
        }
        return value;
    case AttrKind::Int:
    case AttrKind::UInt32: {
        qlonglong n = 0;
        // The unsigned range is not checked at this point: -1 for a UInt32 comes out as qlonglong
        // -1, and isValid turns it down.
        if (toWhole(value, &n)) return QVariant(n);
        return value;
    }
    case AttrKind::Float: {
        double d = 0;
        if (toReal(value, &d)) return QVariant(float(d));
        return value;
    }
    case AttrKind::Double: {
        double d = 0;
        if (toReal(value, &d)) return QVariant(d);
        return value;
    }
    case AttrKind::Number: {
        qlonglong n = 0;
        // Whole values are tried first, so the double 3.0 and the text "3" both become qlonglong 3
        // and same() finds them equal; 3.5 falls through to double.
        if (toWhole(value, &n)) return QVariant(n);
        double d = 0;
        if (toReal(value, &d)) return QVariant(d);
        return value;
    }
    case AttrKind::Decimal:
        if (value.typeId() == QMetaType::QString) return value;
        if (isIntegerType(value)) return QVariant(QString::number(value.toLongLong()));
        if (isFloatingType(value)) {
            const Decimal d(value.toDouble());
            // NaN and infinities have no decimal text. They go back as given, so isValid rejects
            // them instead of a null being stored in their place.
            return d.isNull() ? value : QVariant(d.toString());
        }
        return value;
    }
    return value;
}

bool isValid(AttrKind kind, const QVariant& value) {
    if (!value.isValid()) return true;
    switch (kind) {
    case AttrKind::Text:
        return value.typeId() == QMetaType::QString;
    case AttrKind::Date:
        return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
    case AttrKind::Bool:
        return value.typeId() == QMetaType::Bool;
    case AttrKind::Int:
        return value.typeId() == QMetaType::LongLong;
    case AttrKind::UInt32:
        return value.typeId() == QMetaType::LongLong && value.toLongLong() >= 0 &&
               value.toLongLong() <= qlonglong(std::numeric_limits<quint32>::max());
    case AttrKind::Float:
        return value.typeId() == QMetaType::Float && std::isfinite(value.toFloat());
    case AttrKind::Double:
        return value.typeId() == QMetaType::Double && std::isfinite(value.toDouble());
    case AttrKind::Number:
        return value.typeId() == QMetaType::LongLong ||
               (value.typeId() == QMetaType::Double && std::isfinite(value.toDouble()));
    case AttrKind::Decimal:
        return value.typeId() == QMetaType::QString && Decimal::isDecimalText(value.toString());
    }
    return false;
}

bool same(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid()) return false;
    if (!a.isValid()) return true;
    // QVariant's own == can convert between numeric types, so without this test qlonglong 1 and
    // double 1.0 would count as the same value.
    if (a.metaType() != b.metaType()) return false;
    if (a.typeId() == QMetaType::QDateTime) {
        return a.toDateTime().toMSecsSinceEpoch() == b.toDateTime().toMSecsSinceEpoch();
    }
    return a == b;
}

// The first differing code unit decides, by its remapped order. If one text is the start of the
// other, the shorter comes first: "ab" before "abc".
int compareText(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const ushort ca = pa[i].unicode();
        const ushort cb = pb[i].unicode();
        if (ca != cb) return codePointOrder(ca) < codePointOrder(cb) ? -1 : 1;
    }
    return cmp(a.size(), b.size());
}

int compare(AttrKind kind, const QVariant& a, const QVariant& b) {
    // false sorts below true, so comparing the two validity flags puts null first and makes two
    // nulls equal.
    if (!a.isValid() || !b.isValid()) return cmp(a.isValid(), b.isValid());
    switch (kind) {
    case AttrKind::Text:
        return compareText(a.toString(), b.toString());
    case AttrKind::Date:
        return cmp(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    case AttrKind::Bool:
    case AttrKind::Int:
    case AttrKind::UInt32:
        return cmp(a.toLongLong(), b.toLongLong());
    case AttrKind::Number:
        // Two whole numbers are compared as integers, since a double cannot tell 9007199254740992
        // from 9007199254740993. A mixed pair has to go through double.
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            return cmp(a.toLongLong(), b.toLongLong());
        }
        return cmp(a.toDouble(), b.toDouble());
    case AttrKind::Float:
    case AttrKind::Double:
        return cmp(a.toDouble(), b.toDouble());
    case AttrKind::Decimal:
        // Amounts are compared, not texts: "1.5" and "1.50" give 0 here although same() tells them
        // apart.
        return cmp(a.toString().toDouble(), b.toString().toDouble());
    }
    return 0;
}

QString kindName(AttrKind kind) {
    switch (kind) {
    case AttrKind::Text: return QStringLiteral("text");
    case AttrKind::Date: return QStringLiteral("date");
    case AttrKind::Bool: return QStringLiteral("boolean");
    case AttrKind::Int: return QStringLiteral("whole number");
    case AttrKind::UInt32: return QStringLiteral("unsigned 32-bit integer");
    case AttrKind::Float: return QStringLiteral("32-bit float");
    case AttrKind::Double: return QStringLiteral("number");
    case AttrKind::Number: return QStringLiteral("number");
    case AttrKind::Decimal: return QStringLiteral("decimal number");
    }
    return QString();
}

}  // namespace StoreValues

EntityDescription::EntityDescription(QString name, std::vector<AttributeDescription> attributes,
                                     const QStringList& indexed, std::vector<DerivedKeyDescription> derived,
                                     Factory factory)
    : m_name(std::move(name)), m_attributes(std::move(attributes)), m_derived(std::move(derived)), m_factory(factory) {
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        Q_ASSERT_X(!m_index.contains(m_attributes[i].name), "EntityDescription", "attribute declared twice");
        m_index.insert(m_attributes[i].name, int(i));
        if (indexed.contains(m_attributes[i].name)) m_attributes[i].indexed = true;
    }
    // One list for each attribute, at the same position, so derivedKeysAffectedBy can index
    // directly; an attribute that nothing depends on keeps an empty list.
    m_affected.resize(m_attributes.size());
    // Turns the dependencies round: a derived key that depends on two attributes is added to the
    // lists of both.
    for (const auto& d : m_derived) {
        for (const QString& dep : d.dependsOn) {
            const int i = indexOf(dep);
            Q_ASSERT_X(i >= 0, "EntityDescription", "derived key depends on an unknown attribute");
            // Q_ASSERT_X does nothing in release builds, so this test keeps an index of -1 from
            // reaching m_affected there.
            if (i >= 0) m_affected[size_t(i)].append(d.name);
        }
    }
}

const DerivedKeyDescription* EntityDescription::derivedKey(const QString& key) const {
    for (const auto& d : m_derived) {
        if (d.name == key) return &d;
    }
    return nullptr;
}

const EntityDescription* EntityDescription::named(const QString& name) {
    for (const EntityDescription* e : all()) {
        if (e->name() == name) return e;
    }
    return nullptr;
}
