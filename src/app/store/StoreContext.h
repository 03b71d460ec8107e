#pragma once
#include "app/store/FetchPlan.h"
#include "app/store/Predicate.h"
#include "app/store/StoreError.h"
#include "app/store/StoreObject.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

class PersistentStore;

// A unit of work on the store. Objects fetched into a context are tracked;
// inserts, changes and deletes wait in it until save().
//
// The main context (PersistentStore::mainContext()) belongs to the GUI
// thread; code on other threads reaches it through Dispatch::syncMain (or
// performAndWait). Its save() writes every pending change in one SQLite
// transaction.
//
// A child context (newChildContext()) is used by one worker, on one thread
// at a time (never by two threads at once). Its fetches hop to the main context, which
// answers with the stored rows overlaid by its own pending inserts, changes
// and deletes; the child then overlays its own. Its save() pushes its changes
// into the parent (nothing is written to disk) — saving the main context then
// writes them.
//
// Objects are owned by their context (never delete one). An object that
// leaves the context (deleted, or an insert rolled back) stays valid through
// the next save() of its context and is freed at the one after (or at reset()).
class StoreContext : public QObject {
    Q_OBJECT
public:
    ~StoreContext() override;

    bool isMainContext() const { return m_store != nullptr; }
    StoreContext* parentContext() const { return m_parent; }
    // False while the store could not be opened: every fetch, count and save
    // then answers the open error. Thread-safe.
    bool isOpen() const;

    // Inserting. The object is new (temporary id) until the context that
    // finally writes it is saved.
    StoreObject* insertNewObject(const QString& entityName);  // nullptr for an unknown entity
    template <class T>
    T* insertNewObject() {
        return static_cast<T*>(insertObject(std::unique_ptr<StoreObject>(new T)));
    }
    // Takes an unattached object (made with its class's constructor).
    StoreObject* insertObject(std::unique_ptr<StoreObject> object);
    template <class T>
    T* insertObject(std::unique_ptr<T> object) {
        return static_cast<T*>(insertObject(std::unique_ptr<StoreObject>(object.release())));
    }
    void deleteObject(StoreObject* object);

    // The object with this id, registered or read from the store; nullptr
    // (and an error) when there is none.
    StoreObject* existingObjectWithID(const StoreObjectId& id, StoreError* error = nullptr);

    // Objects matching the request, in its order, with this context's pending
    // changes taken into account. An empty list and an error on failure.
    QList<StoreObject*> fetch(const FetchRequest& request, StoreError* error = nullptr);
    // As fetch(); the request's entity defaults to T's.
    template <class T>
    QList<T*> fetchObjects(FetchRequest request, StoreError* error = nullptr) {
        if (request.entityName.isEmpty()) request.entityName = T::entityDescription().name();
        QList<T*> out;
        for (StoreObject* o : fetch(request, error)) {
            if (T* t = o->as<T>()) out.append(t);
        }
        return out;
    }
    // Number of objects matching; -1 (and an error) on failure.
    qint64 count(const FetchRequest& request, StoreError* error = nullptr);

    // Lets go of a saved object with no pending change that nothing else
    // holds (no table model shows its entity): it leaves the context as a
    // deleted object does (valid through the next save, freed at the one
    // after), without being deleted from the store; a fetch reads it afresh.
    // For rows written once and not looked at again (the API usage rows),
    // so that they are not kept in memory. False (and nothing done) for an
    // object of another context or one that is not saved and unchanged.
    bool forgetSaved(StoreObject* object);

    bool hasChanges() const;
    QList<StoreObject*> insertedObjects() const;
    QList<StoreObject*> updatedObjects() const;
    QList<StoreObject*> deletedObjects() const;
    int registeredObjectCount() const { return m_objects.size(); }

    // Main context: writes every pending change in one transaction. Child:
    // pushes its changes into the parent. On failure nothing changes and the
    // changes stay pending.
    bool save(StoreError* error = nullptr);
    // Undoes every pending change since the last save.
    void rollback();
    // Undoes the pending change of each given object of this context only:
    // an insert leaves the context (as deleteObject does), a change or a
    // deletion goes back to the stored values. Every other pending change
    // stays, so one piece of work can be taken back after a failed save
    // without losing what others left for the next save.
    void rollbackObjects(const QList<StoreObject*>& objects);
    // The objects with a pending change now. A piece of work takes them
    // before it changes anything, so that after a failed save
    // rollbackObjectsPendingSince takes back its own changes only: those of
    // every object that had none then.
    QSet<StoreObject*> pendingObjects() const;
    void rollbackObjectsPendingSince(const QSet<StoreObject*>& pendingBefore);
    // Forgets every object (all pointers into this context become invalid
    // once didReset() has been emitted).
    void reset();

    // Ends an open edit of the user interface (for instance a grid cell)
    // before saving; answers whether it could. True when no hook is set.
    bool commitEditing();
    void setCommitEditingHook(std::function<bool()> hook);

    // A child context of this context. Callable from any thread.
    std::unique_ptr<StoreContext> newChildContext();

    // Runs `work` where this context may be used: the GUI thread for the main
    // context (a synchronous hop from other threads), inline for a child.
    // Answers whether it ran (a hop does not run once the program is exiting).
    bool performAndWait(const std::function<void()>& work);

    // Saves; a recoverable failure (see isRecoverableError) is retried up to
    // maxRetries times with `delaySeconds` between attempts. Each failed
    // attempt is logged. On success *error is cleared; on failure it holds
    // the last error. Call it where the context may be used.
    bool saveWithRetry_maxRetries_delay(StoreError* error, qint64 maxRetries, double delaySeconds);
    // The merge conflict (133020), the save conflicts (134050) and the store
    // time-out (134090) of NSCocoaErrorDomain.
    static bool isRecoverableError(const StoreError& error);

signals:
    void objectInserted(StoreObject* object);
    void objectUpdated(StoreObject* object, const QString& key);
    void objectDeleted(StoreObject* object);
    void didSave();
    void didReset();

private:
    friend class PersistentStore;
    friend class StoreObject;

    explicit StoreContext(PersistentStore* store);
    explicit StoreContext(StoreContext* parent);

    struct Key {
        const EntityDescription* entity;
        qint64 id;
        bool operator==(const Key& o) const { return entity == o.entity && id == o.id; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.entity, k.id); }

    // One result of a fetch before it becomes an object: a registered object,
    // or a row this context has no object for.
    struct Item {
        StoreObject* object = nullptr;
        StoreRow row;
    };

    struct ChildChanges {
        struct Insert { const EntityDescription* entity; qint64 tempId; QVector<QVariant> values; };
        struct Update {
            StoreObjectId id;
            QVector<int> columns;
            QVector<QVariant> before;  // per column, the value the child started from
            QVector<QVariant> after;
        };
        std::vector<Insert> inserts;
        std::vector<Update> updates;
        std::vector<StoreObjectId> deletes;
    };

    void objectDidChange(StoreObject* object, int index);
    void checkThread() const;
    bool checkOpen(StoreError* error) const;

    StoreObject* lookup(const EntityDescription* entity, qint64 pk, qint64 tempId);
    StoreObject* materialize(const EntityDescription* entity, StoreRow&& row);
    void refreshClean(StoreObject* object, const StoreRow& row);
    void registerObject(StoreObject* object);
    void unregisterObject(StoreObject* object);
    void retire(StoreObject* object);
    void ageRetired();  // at each save
    void freeRetired();
    bool hasPendingFor(const EntityDescription* entity) const;

    // Rows below this context: the store for the main context, the parent's
    // view for a child.
    bool baseRows(const FetchPlan& plan, bool applyLimit, QVector<StoreRow>* rows, StoreError* error);
    QVector<Item> overlay(const FetchPlan& plan, bool applyLimit, QVector<StoreRow>&& rows);
    // This context's view as rows (answers a child's fetch).
    bool viewRows(const FetchPlan& plan, bool applyLimit, QVector<StoreRow>* rows, StoreError* error);
    qint64 viewCount(const FetchPlan& plan, StoreError* error);
    bool viewRow(const StoreObjectId& id, StoreRow* row, bool* found, StoreError* error);
    static StoreRow rowOf(const StoreObject* object);

    bool validate(StoreError* error) const;
    bool saveToStore(StoreError* error);
    bool pushToParent(StoreError* error);
    // The common end of a successful save: deleted objects retire, the
    // pending sets empty and didSave() is emitted.
    bool finishSave(const std::vector<StoreObject*>& deleted, StoreError* error);
    bool applyChildChanges(const ChildChanges& changes, StoreError* error);
    // Runs `work` on the parent's thread (a hop to the GUI thread for the main
    // context); false when the hop did not run.
    bool onParent(const std::function<void()>& work, StoreError* error);

    PersistentStore* m_store = nullptr;
    StoreContext* m_parent = nullptr;
    QThread* m_thread = nullptr;
    std::function<bool()> m_commitEditingHook;

    QHash<Key, StoreObject*> m_registry;  // by primary key and by temporary id
    QSet<StoreObject*> m_objects;         // every live object of this context
    std::vector<StoreObject*> m_inserted; // in insertion order
    QSet<StoreObject*> m_updated;
    QSet<StoreObject*> m_deleted;
    // Dropped objects: kept through the next save, freed at the one after.
    std::vector<StoreObject*> m_retired;
    std::vector<StoreObject*> m_retiredBeforeLastSave;
};
