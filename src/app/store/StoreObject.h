#pragma once
#include "app/store/EntityDescription.h"
#include "app/store/Predicate.h"

#include <QObject>
#include <QVariant>
#include <QVector>

#include <memory>

class StoreContext;

// The identity of an object in the store. A stored row has a primary key;
// an object not yet saved has a temporary id (negative), which it keeps as an
// alias after its first save.
struct StoreObjectId {
    const EntityDescription* entity = nullptr;
    qint64 pk = 0;      // > 0 once the row is in the store
    qint64 tempId = 0;  // < 0 for an object created before it was saved

    bool isNull() const { return !entity || (pk == 0 && tempId == 0); }
    bool isTemporary() const { return pk == 0; }
    bool operator==(const StoreObjectId& o) const {
        return entity == o.entity && ((pk != 0 && pk == o.pk) || (tempId != 0 && tempId == o.tempId));
    }
    bool operator!=(const StoreObjectId& o) const { return !(*this == o); }
};

// One object of an entity: the values of its attributes, in declaration
// order. An object made with its class's constructor is unattached (no
// context) until it is inserted into a context; an attached object reports
// every change to its context.
//
// valueChanged(key) is emitted for every attribute that changes, and for
// every derived key that depends on it.
class StoreObject : public QObject {
    Q_OBJECT
public:
    ~StoreObject() override;

    const EntityDescription& entity() const { return *m_entity; }
    QString entityName() const { return m_entity->name(); }
    // nullptr while unattached.
    StoreContext* managedObjectContext() const { return m_context; }
    StoreObjectId objectID() const { return {m_entity, m_pk, m_tempId}; }

    bool isInserted() const { return m_state == State::Inserted; }
    bool isUpdated() const { return m_state == State::Updated; }
    bool isDeleted() const { return m_state == State::Deleted; }
    bool hasChanges() const { return isInserted() || isUpdated() || isDeleted(); }

    // Attributes and derived keys by name; an invalid QVariant for null.
    QVariant value(const QString& key) const;
    bool isNull(const QString& key) const { return !value(key).isValid(); }
    // Sets an attribute by name (an invalid QVariant sets it to null);
    // false for an unknown or derived key. A value that does not fit the
    // attribute is kept and fails validation when the context is saved.
    bool setValue(const QString& key, const QVariant& value);

    QVariant valueAt(int index) const { return m_values[index]; }
    void setValueAt(int index, const QVariant& value);
    const QVector<QVariant>& values() const { return m_values; }

    // The attributes whose values differ from the last saved (or fetched) state.
    QStringList changedKeys() const;
    // The last saved (or fetched) value of an attribute.
    QVariant committedValueAt(int index) const;

    // This object as entity class T, or nullptr when it is another entity.
    template <class T>
    T* as() {
        return &entity() == &T::entityDescription() ? static_cast<T*>(this) : nullptr;
    }
    template <class T>
    const T* as() const {
        return &entity() == &T::entityDescription() ? static_cast<const T*>(this) : nullptr;
    }

    // A new unattached object of the named entity; nullptr for an unknown name.
    static std::unique_ptr<StoreObject> create(const QString& entityName);

signals:
    void valueChanged(const QString& key);

protected:
    explicit StoreObject(const EntityDescription& entity);

private:
    friend class StoreContext;
    enum class State { Unattached, Clean, Inserted, Updated, Deleted, Gone };

    void emitChanged(int index);

    const EntityDescription* m_entity;
    StoreContext* m_context = nullptr;
    State m_state = State::Unattached;
    qint64 m_pk = 0;
    qint64 m_tempId = 0;
    qint64 m_version = 0;          // row version last read or written (main context)
    QVector<QVariant> m_values;
    QVector<QVariant> m_committed;  // last saved, fetched or pushed values; empty when none
};

// Accessors of one attribute: `name()` and `Setter(value)`, typed after the kind.
#define ORV_STORE_ATTR_INDEX(name, Setter, Kind) Attr_##name,
#define ORV_STORE_ATTR_ACCESSORS(name, Setter, Kind)                                                        \
    AttrTraits<AttrKind::Kind>::Type name() const { return AttrTraits<AttrKind::Kind>::get(valueAt(Attr_##name)); } \
    void Setter(AttrTraits<AttrKind::Kind>::Param v) { setValueAt(Attr_##name, AttrTraits<AttrKind::Kind>::put(v)); }

// The body of an entity class: attribute indexes, typed accessors, the entity
// description, the class-level fetch request and the unattached constructor.
#define ORV_STORE_ENTITY(Class, ATTRIBUTES)                                \
public:                                                                    \
    enum Attribute { ATTRIBUTES(ORV_STORE_ATTR_INDEX) AttributeCount };    \
    static const EntityDescription& entityDescription();                   \
    static FetchRequest fetchRequest();                                    \
    Class();                                                               \
    ATTRIBUTES(ORV_STORE_ATTR_ACCESSORS)
