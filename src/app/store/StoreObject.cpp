/*
 * Holds one row's attribute values and reports edits to them. Writes by name and by index both end
 * in setValueAt, which normalizes the value, tells the context if there is one, and then emits the
 * signals. The committed values are the baseline that changedKeys measures against.
 */
#include "app/store/StoreObject.h"

#include "app/store/StoreContext.h"

StoreObject::StoreObject(const EntityDescription& entity) : m_entity(&entity), m_values(entity.attributeCount()) {}

StoreObject::~StoreObject() = default;

QVariant StoreObject::value(const QString& key) const {
    const int index = m_entity->indexOf(key);
    if (index >= 0) return m_values[index];
    if (const DerivedKeyDescription* d = m_entity->derivedKey(key)) return d->value(*this);
    return QVariant();
}

bool StoreObject::setValue(const QString& key, const QVariant& value) {
    const int index = m_entity->indexOf(key);
    if (index < 0) return false;
    setValueAt(index, value);
    return true;
}

void StoreObject::setValueAt(int index, const QVariant& value) {
    Q_ASSERT(index >= 0 && index < m_values.size());
    const QVariant normalized = StoreValues::normalize(m_entity->attribute(index).kind, value);
    // Compared after normalizing, so a value that normalizes to the one already held neither
    // reaches the context nor emits a signal.
    if (StoreValues::same(m_values[index], normalized)) return;
    m_values[index] = normalized;
    // The context hears of the change before the object's own signals go out.
    if (m_context) m_context->objectDidChange(this, index);
    emitChanged(index);
}

void StoreObject::emitChanged(int index) {
    emit valueChanged(m_entity->attribute(index).name);
    for (const QString& derived : m_entity->derivedKeysAffectedBy(index)) emit valueChanged(derived);
}

QStringList StoreObject::changedKeys() const {
    QStringList keys;
    for (int i = 0; i < m_values.size(); ++i) {
        // Without a baseline each attribute counts as null before, so the list holds just the
        // attributes that now have a value.
        const QVariant before = m_committed.isEmpty() ? QVariant() : m_committed[i];
        if (!StoreValues::same(before, m_values[i])) keys << m_entity->attribute(i).name;
    }
    return keys;
}

QVariant StoreObject::committedValueAt(int index) const {
    return m_committed.isEmpty() ? QVariant() : m_committed[index];
}

std::unique_ptr<StoreObject> StoreObject::create(const QString& entityName) {
    const EntityDescription* e = EntityDescription::named(entityName);
    return e ? std::unique_ptr<StoreObject>(e->create()) : nullptr;
}
