/*
 * Gives the settings classes a set of read and write rules over a shared Settings object, so that
 * a derived accessor only picks a key and a rule. The group holds a reference and no cached
 * values: every call goes to the store, which does the locking. Defaults come from
 * SettingsRegistry, either through Settings or through defaultOf(). Keys are passed as Latin-1
 * literals.
 */
#include "app/SettingsGroup.h"

#include "app/NSStringExtras.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"

// The store is referenced, not owned, and must outlive the group.
SettingsGroup::SettingsGroup(Settings& store) : m_store(store) {}

SettingsGroup::SettingsGroup() : m_store(Settings::shared()) {}

bool SettingsGroup::sync() { return m_store.sync(); }

bool SettingsGroup::contains(const char* key) const { return m_store.contains(QLatin1String(key)); }

QString SettingsGroup::text(const char* key) const { return m_store.stringValue(QLatin1String(key)); }

QString SettingsGroup::textOrDefault(const char* key) const { return m_store.valueOrDefault(QLatin1String(key)); }

QString SettingsGroup::endpoint(const char* key) const { return m_store.endpoint(QLatin1String(key)); }

// A stored boolean true passes as well, because text() reads it as "1".
bool SettingsGroup::isExactlyOne(const char* key) const { return text(key) == QLatin1String("1"); }

// Wider than booleanValue(): "Y" is on here and off there. The two rules are not interchangeable
// for a key that may hold such text.
bool SettingsGroup::readsAsTrue(const char* key) const {
    const QVariant value = m_store.value(QLatin1String(key));
    if (!value.isValid()) return false;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return NSString::boolValue(value.toString());
}

bool SettingsGroup::booleanValue(const char* key) const { return m_store.boolValue(QLatin1String(key)); }

qint64 SettingsGroup::wholeNumber(const char* key) const { return m_store.integerValue(QLatin1String(key)); }

// The default applies only to a missing key. A key stored as empty text is read as it stands and
// gives 0.
qint64 SettingsGroup::wholeNumberOrDefault(const char* key) const {
    return NSString::integerValue(textOrDefault(key));
}

bool SettingsGroup::numberNotZero(const char* key) const {
    bool ok = false;
    // The whole text must be a number: "0.5" is on, while "12abc" fails the conversion and is off,
    // although wholeNumber() reads it as 12.
    const double value = textOrDefault(key).trimmed().toDouble(&ok);
    return ok && value != 0;
}

QString SettingsGroup::defaultOf(const char* key) { return SettingsRegistry::defaultValue(QLatin1String(key)); }

void SettingsGroup::writeText(const char* key, const QString& value) {
    // A null text becomes a real empty one, so contains() is true afterwards and later reads do
    // not return to the default.
    m_store.setValue(QLatin1String(key), value.isNull() ? QString(QLatin1String("")) : value);
}

void SettingsGroup::writeBool(const char* key, bool value) { m_store.setValue(QLatin1String(key), value); }

void SettingsGroup::writeNumber(const char* key, qint64 value) { m_store.setValue(QLatin1String(key), value); }

// For a key the registry does not know, the default is a null text, so the key is stored as empty.
void SettingsGroup::writeDefault(const char* key) { writeText(key, defaultOf(key)); }

void SettingsGroup::seed(const char* key, bool alsoWhenEmpty) {
    // With "ListingMethod" stored as empty text, alsoWhenEmpty writes "Bulk Listing"; without it
    // the empty text stays. text() also gives empty text for a list or map, so alsoWhenEmpty
    // replaces those too.
    if (!contains(key) || (alsoWhenEmpty && text(key).isEmpty())) writeDefault(key);
}
