/*
 * Keeps objects in memory for the rows of a store and tracks their unsaved changes. A context sits
 * either on the store itself (the main context) or on a parent context. Reads take rows from that
 * base and lay this context's pending inserts, updates and deletes over them. A save writes the
 * changes to the store in one transaction, or hands them to the parent, where they stay pending
 * until it saves too. The registry ties an entity and key to one object, so repeated fetches
 * answer the same pointer.
 */
#include "app/store/StoreContext.h"

#include "app/store/PersistentStore.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Temporary ids count down from -1 and row keys are positive, so both can share one registry
// without clashing. The counter is atomic and common to all contexts, because a child's id is kept
// when its object is pushed to the parent.
std::atomic<qint64> g_lastTempId{0};
qint64 newTempId() { return --g_lastTempId; }

// A QSet has no dependable order, so objects are sorted before they are written or announced.
// Within an entity, unsaved objects (pk 0) come before stored ones, and older before newer:
// temporary id -1 sorts ahead of -2.
template <class Set>
std::vector<StoreObject*> inKeyOrder(const Set& set) {
    std::vector<StoreObject*> v(set.begin(), set.end());
    std::sort(v.begin(), v.end(), [](const StoreObject* a, const StoreObject* b) {
        const StoreObjectId ia = a->objectID(), ib = b->objectID();
        if (ia.entity != ib.entity) return ia.entity->name() < ib.entity->name();
        if (ia.pk != ib.pk) return ia.pk < ib.pk;
        return ia.tempId > ib.tempId;
    });
    return v;
}

// Compares with the committed values instead of recording edits, so an attribute that was changed
// and then set back is not listed.
QVector<int> changedColumns(const StoreObject* o) {
    QVector<int> cols;
    for (int i = 0; i < o->values().size(); ++i) {
        if (!StoreValues::same(o->committedValueAt(i), o->valueAt(i))) cols.append(i);
    }
    return cols;
}

StoreError mergeConflict(const QString& reason) {
    StoreError e = PersistentStore::errorForCode(StoreError::kMergeConflict);
    e.failureReason = reason;
    return e;
}

QString describe(const StoreObjectId& id) {
    return id.pk > 0 ? QStringLiteral("%1 row %2").arg(id.entity->name()).arg(id.pk)
                     : QStringLiteral("new %1 object").arg(id.entity->name());
}

}  // namespace

StoreContext::StoreContext(PersistentStore* store) : m_store(store), m_thread(QThread::currentThread()) {}

// The parent is held as a bare pointer and must outlive the child.
StoreContext::StoreContext(StoreContext* parent) : m_parent(parent), m_thread(QThread::currentThread()) {}

StoreContext::~StoreContext() {
    for (StoreObject* o : std::as_const(m_objects)) {
        o->m_context = nullptr;
        delete o;
    }
    freeRetired();
}

bool StoreContext::isOpen() const { return m_store ? m_store->isOpen() : m_parent->isOpen(); }

void StoreContext::checkThread() const {
    // The main context lives on the GUI thread; a child is used by one worker
    // at a time, which may pass it on to another.
    Q_ASSERT_X(!m_store || QThread::currentThread() == m_thread, "StoreContext",
               "the main context is used only on the GUI thread (reach it through Dispatch::syncMain)");
}

// A child answers true here without looking further; its requests meet the real check when they
// reach the main context.
bool StoreContext::checkOpen(StoreError* error) const {
    if (!m_store || m_store->isOpen()) return true;
    if (error) {
        const StoreError openError = m_store->openError();
        *error = openError.isNull() ? PersistentStore::errorForCode(StoreError::kStoreFailed, QStringLiteral("The store is not open."))
                                    : openError;
    }
    return false;
}

// ------------------------------------------------------------------ registry

void StoreContext::registerObject(StoreObject* o) {
    // An object can be registered twice, under its row key and its temporary id. The temporary
    // entry stays after a save, so that a child which knows just that id still finds the object.
    if (o->m_pk > 0) m_registry.insert({o->m_entity, o->m_pk}, o);
    if (o->m_tempId < 0) m_registry.insert({o->m_entity, o->m_tempId}, o);
}

void StoreContext::unregisterObject(StoreObject* o) {
    for (qint64 id : {o->m_pk, o->m_tempId}) {
        if (id == 0) continue;
        const Key k{o->m_entity, id};
        // The entry is removed only while it still points at this object; another object may have
        // been registered under the same key since.
        if (m_registry.value(k) == o) m_registry.remove(k);
    }
}

StoreObject* StoreContext::lookup(const EntityDescription* entity, qint64 pk, qint64 tempId) {
    if (pk > 0) {
        if (StoreObject* o = m_registry.value({entity, pk})) return o;
    }
    if (tempId < 0) {
        if (StoreObject* o = m_registry.value({entity, tempId})) {
            // Example: an object known here as -3 was saved further up as row 12. The incoming row
            // carries both ids, the lookup by 12 misses, -3 hits, and the object takes over key 12
            // for later lookups.
            if (pk > 0 && o->m_pk == 0) {  // saved further up since this context saw it
                o->m_pk = pk;
                m_registry.insert({entity, pk}, o);
            }
            return o;
        }
    }
    return nullptr;
}

StoreObject* StoreContext::materialize(const EntityDescription* entity, StoreRow&& row) {
    StoreObject* o = entity->create();
    // The values are copied before the row's own are moved into the committed set; swapping these
    // two lines would leave the object with empty values.
    o->m_values = row.values;
    o->m_committed = std::move(row.values);
    o->m_pk = row.pk;
    o->m_tempId = row.tempId;
    o->m_version = row.version;
    o->m_state = StoreObject::State::Clean;
    o->m_context = this;
    registerObject(o);
    m_objects.insert(o);
    return o;
}

void StoreContext::refreshClean(StoreObject* o, const StoreRow& row) {
    // On the store, an equal version means equal values. A child can't rely on that: the parent's
    // unsaved edits change values without raising the version, so there the values are compared.
    if (m_store && row.version == o->m_version) return;  // the row has not been written since
    o->m_version = row.version;
    QVector<int> changed;
    for (int i = 0; i < o->m_values.size(); ++i) {
        if (!StoreValues::same(o->m_values[i], row.values[i])) {
            o->m_values[i] = row.values[i];
            changed.append(i);
        }
    }
    if (changed.isEmpty()) return;
    // The committed values follow before any signal goes out, so listeners see an object that is
    // wholly up to date and has no differences to save.
    o->m_committed = o->m_values;
    for (int i : changed) {
        emit objectUpdated(o, o->m_entity->attribute(i).name);
        o->emitChanged(i);
    }
}

// The object leaves the context but its memory stays for now, since callers may still hold the
// pointer. ageRetired() or freeRetired() deletes it later.
void StoreContext::retire(StoreObject* o) {
    unregisterObject(o);
    o->m_state = StoreObject::State::Gone;
    o->m_context = nullptr;
    m_objects.remove(o);
    m_retired.push_back(o);
}

bool StoreContext::forgetSaved(StoreObject* o) {
    checkThread();
    // Objects with pending changes are refused, as dropping them would lose those changes. The row
    // itself stays in the store, and a later fetch makes a new object for it.
    if (!o || o->m_context != this || o->m_state != StoreObject::State::Clean || o->m_pk <= 0) return false;
    retire(o);
    return true;
}

// Moves retired objects on by one generation per save. An object retired between the first and
// second save is set aside when the second begins and deleted when the third begins, so a pointer
// to it outlives at least one save. Saves without changes count as well.
void StoreContext::ageRetired() {
    std::vector<StoreObject*> old;
    old.swap(m_retiredBeforeLastSave);
    m_retiredBeforeLastSave.swap(m_retired);
    for (StoreObject* o : old) delete o;
}

void StoreContext::freeRetired() {
    std::vector<StoreObject*> retired;
    retired.swap(m_retired);
    retired.insert(retired.end(), m_retiredBeforeLastSave.begin(), m_retiredBeforeLastSave.end());
    m_retiredBeforeLastSave.clear();
    for (StoreObject* o : retired) delete o;
}

// Decides whether the base may apply the limit or do the counting itself. Both are right only
// while this context has no unsaved changes for the entity.
bool StoreContext::hasPendingFor(const EntityDescription* entity) const {
    for (const StoreObject* o : m_inserted) {
        if (o->m_entity == entity) return true;
    }
    for (const StoreObject* o : m_updated) {
        if (o->m_entity == entity) return true;
    }
    for (const StoreObject* o : m_deleted) {
        if (o->m_entity == entity) return true;
    }
    return false;
}

void StoreContext::objectDidChange(StoreObject* o, int index) {
    checkThread();
    // An inserted object keeps its state, since its save writes the full set of values anyway; one
    // already marked as updated is in the set.
    if (o->m_state == StoreObject::State::Clean) {
        o->m_state = StoreObject::State::Updated;
        m_updated.insert(o);
    }
    emit objectUpdated(o, o->m_entity->attribute(index).name);
}

// ------------------------------------------------------------------ inserting, deleting

StoreObject* StoreContext::insertNewObject(const QString& entityName) {
    const EntityDescription* e = EntityDescription::named(entityName);
    return e ? insertObject(std::unique_ptr<StoreObject>(e->create())) : nullptr;
}

StoreObject* StoreContext::insertObject(std::unique_ptr<StoreObject> object) {
    checkThread();
    if (!object || object->m_context) return nullptr;
    StoreObject* o = object.release();
    o->m_context = this;
    o->m_state = StoreObject::State::Inserted;
    // Key 0 and a fresh temporary id mark the object as not stored yet. The row key is filled in
    // after a save.
    o->m_pk = 0;
    o->m_tempId = newTempId();
    o->m_committed.clear();
    registerObject(o);
    m_objects.insert(o);
    m_inserted.push_back(o);
    emit objectInserted(o);
    return o;
}

void StoreContext::deleteObject(StoreObject* o) {
    checkThread();
    if (!o || o->m_context != this) return;
    switch (o->m_state) {
    case StoreObject::State::Inserted:
        // Nothing further down knows this object, so it is dropped at once and no delete is
        // written. The signal goes out before retire(), while the object still belongs to the
        // context.
        m_inserted.erase(std::remove(m_inserted.begin(), m_inserted.end(), o), m_inserted.end());
        emit objectDeleted(o);
        retire(o);
        return;
    case StoreObject::State::Clean:
    case StoreObject::State::Updated:
        m_updated.remove(o);
        // A stored object stays registered in the Deleted state until the save. That is what lets
        // overlay() and viewRow() hide a row the base still has.
        o->m_state = StoreObject::State::Deleted;
        m_deleted.insert(o);
        emit objectDeleted(o);
        return;
    default:
        return;
    }
}

// ------------------------------------------------------------------ fetching

bool StoreContext::onParent(const std::function<void()>& work, StoreError* error) {
    // Only the main context is tied to a thread, so work on it moves to the GUI thread; a parent
    // that is itself a child is called directly. The result tells whether the work ran, not
    // whether it succeeded, so callers check their own flag as well.
    if (m_parent->isMainContext() && !Dispatch::isMainThread()) {
        if (!Dispatch::syncMain(work)) {
            if (error) *error = StoreError::exiting();
            return false;
        }
        return true;
    }
    work();
    return true;
}

bool StoreContext::baseRows(const FetchPlan& plan, bool applyLimit, QVector<StoreRow>* rows, StoreError* error) {
    if (m_store) {
        // Values are read only for rows this context holds no current object for.
        const auto needValues = [this, entity = plan.entity](qint64 pk, qint64 version) {
            const StoreObject* o = m_registry.value({entity, pk});
            // A row whose values are skipped has an object under the same key, so overlay() finds
            // that object and materialize() is not given a row without values.
            return !o || o->m_version != version;
        };
        return m_store->selectRows(plan, applyLimit, needValues, [rows](StoreRow&& r) { rows->append(std::move(r)); },
                                   error);
    }
    bool ok = false;
    if (!onParent([&] { ok = m_parent->viewRows(plan, applyLimit, rows, error); }, error)) return false;
    return ok;
}

// Merges base rows with pending changes. Rows whose object is deleted or no longer matches drop
// out, and changed or new objects that match now are added. The result is then sorted again and
// cut to the limit. Without pending changes the base's order stands as it is.
QVector<StoreContext::Item> StoreContext::overlay(const FetchPlan& plan, bool applyLimit, QVector<StoreRow>&& rows) {
    const bool pending = hasPendingFor(plan.entity);
    QVector<Item> items;
    items.reserve(rows.size());
    QSet<StoreObject*> seen;
    for (StoreRow& r : rows) {
        StoreObject* o = lookup(plan.entity, r.pk, r.tempId);
        if (o) {
            if (o->m_state == StoreObject::State::Deleted) continue;
            // The base chose the row by the values it knows; an object changed here is tested
            // again with its present values.
            if (o->m_state != StoreObject::State::Clean && !plan.matches(o->m_values)) continue;
            // Remembered so that the loops over updated and inserted objects don't add the same
            // object a second time.
            if (pending) seen.insert(o);
        }
        items.append(Item{o, std::move(r)});
    }
    if (!pending) return items;

    for (StoreObject* o : m_updated) {
        if (o->m_entity == plan.entity && !seen.contains(o) && plan.matches(o->m_values)) items.append(Item{o, {}});
    }
    for (StoreObject* o : m_inserted) {
        if (o->m_entity == plan.entity && !seen.contains(o) && plan.matches(o->m_values)) items.append(Item{o, {}});
    }
    auto valuesOf = [](const Item& i) -> const QVector<QVariant>& { return i.object ? i.object->m_values : i.row.values; };
    auto pkOf = [](const Item& i) { return i.object ? i.object->m_pk : i.row.pk; };
    auto tempOf = [](const Item& i) { return i.object ? i.object->m_tempId : i.row.tempId; };
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return plan.lessThan(valuesOf(a), pkOf(a), tempOf(a), valuesOf(b), pkOf(b), tempOf(b));
    });
    // The cut comes after sorting, because an added object may belong ahead of rows from the base.
    if (applyLimit && plan.limit > 0 && items.size() > plan.limit) items.resize(plan.limit);
    return items;
}

StoreRow StoreContext::rowOf(const StoreObject* o) { return StoreRow{o->m_pk, o->m_tempId, o->m_version, o->m_values}; }

bool StoreContext::viewRows(const FetchPlan& plan, bool applyLimit, QVector<StoreRow>* rows, StoreError* error) {
    checkThread();
    if (!checkOpen(error)) return false;
    QVector<StoreRow> base;
    // With pending changes the base is read without a limit. Take limit 2 and rows 1, 2, 3 with
    // row 1 deleted here: a limited read would bring 1 and 2 and leave just row 2, while the full
    // read yields 2 and 3.
    if (!baseRows(plan, applyLimit && !hasPendingFor(plan.entity), &base, error)) return false;
    QVector<Item> items = overlay(plan, applyLimit, std::move(base));
    rows->reserve(items.size());
    // Where an object exists its own values go up to the child, so the child sees this context's
    // unsaved edits.
    for (Item& item : items) rows->append(item.object ? rowOf(item.object) : std::move(item.row));
    return true;
}

qint64 StoreContext::viewCount(const FetchPlan& plan, StoreError* error) {
    checkThread();
    if (!checkOpen(error)) return -1;
    // Without pending changes the count can be left to the store or the parent. Otherwise the
    // merged rows are built and counted. -1 stands for failure, as 0 is a valid count.
    if (!hasPendingFor(plan.entity)) {
        if (m_store) return m_store->countRows(plan, error);
        qint64 n = -1;
        if (!onParent([&] { n = m_parent->viewCount(plan, error); }, error)) return -1;
        return n;
    }
    QVector<StoreRow> rows;
    if (!viewRows(plan, true, &rows, error)) return -1;
    return rows.size();
}

bool StoreContext::viewRow(const StoreObjectId& id, StoreRow* row, bool* found, StoreError* error) {
    checkThread();
    *found = false;
    if (!checkOpen(error)) return false;
    if (StoreObject* o = lookup(id.entity, id.pk, id.tempId)) {
        // A deleted object ends the search with *found false. Going on to the store would bring
        // back a row that is still there until the save.
        if (o->m_state != StoreObject::State::Deleted) {
            *row = rowOf(o);
            *found = true;
        }
        return true;
    }
    if (m_store) {
        // A temporary id no object here answers to can't name a stored row. That is "not found",
        // not an error, so the result is true.
        if (id.pk <= 0) return true;
        return m_store->loadRow(*id.entity, id.pk, row, found, error);
    }
    bool ok = false;
    if (!onParent([&] { ok = m_parent->viewRow(id, row, found, error); }, error)) return false;
    return ok;
}

QList<StoreObject*> StoreContext::fetch(const FetchRequest& request, StoreError* error) {
    checkThread();
    FetchPlan plan;
    if (!FetchPlan::compile(request, &plan, error)) return {};
    if (!checkOpen(error)) return {};
    QVector<StoreRow> base;
    if (!baseRows(plan, !hasPendingFor(plan.entity), &base, error)) return {};
    QVector<Item> items = overlay(plan, true, std::move(base));
    QList<StoreObject*> out;
    out.reserve(items.size());
    for (Item& item : items) {
        if (!item.object) {
            out.append(materialize(plan.entity, std::move(item.row)));
            continue;
        }
        // Only clean objects take over the row's values; an object with pending changes keeps its
        // edits. The row is empty when the store skipped its values because the version was
        // current.
        if (item.object->m_state == StoreObject::State::Clean && !item.row.values.isEmpty()) {
            refreshClean(item.object, item.row);
        }
        out.append(item.object);
    }
    if (error) error->clear();
    return out;
}

qint64 StoreContext::count(const FetchRequest& request, StoreError* error) {
    checkThread();
    FetchPlan plan;
    if (!FetchPlan::compile(request, &plan, error)) return -1;
    const qint64 n = viewCount(plan, error);
    if (n >= 0 && error) error->clear();
    return n;
}

StoreObject* StoreContext::existingObjectWithID(const StoreObjectId& id, StoreError* error) {
    checkThread();
    if (id.isNull()) {
        if (error) *error = PersistentStore::errorForCode(StoreError::kStoreFailed, QStringLiteral("No object id was given."));
        return nullptr;
    }
    StoreRow row;
    bool found = false;
    // An object held here is answered without asking the base. If it is deleted here it counts as
    // missing, even though its row may still exist.
    if (StoreObject* o = lookup(id.entity, id.pk, id.tempId)) {
        found = o->m_state != StoreObject::State::Deleted;
        if (found) {
            if (error) error->clear();
            return o;
        }
    } else if (m_store) {
        if (!checkOpen(error)) return nullptr;
        if (id.pk > 0 && !m_store->loadRow(*id.entity, id.pk, &row, &found, error)) return nullptr;
    } else {
        bool ok = false;
        if (!onParent([&] { ok = m_parent->viewRow(id, &row, &found, error); }, error) || !ok) return nullptr;
    }
    if (!found) {
        if (error) {
            *error = PersistentStore::errorForCode(StoreError::kStoreFailed,
                                                   QStringLiteral("There is no %1.").arg(describe(id)));
        }
        return nullptr;
    }
    if (error) error->clear();
    return materialize(id.entity, std::move(row));
}

// ------------------------------------------------------------------ state

bool StoreContext::hasChanges() const { return !m_inserted.empty() || !m_updated.isEmpty() || !m_deleted.isEmpty(); }

QList<StoreObject*> StoreContext::insertedObjects() const { return QList<StoreObject*>(m_inserted.begin(), m_inserted.end()); }
QList<StoreObject*> StoreContext::updatedObjects() const { return m_updated.values(); }
QList<StoreObject*> StoreContext::deletedObjects() const { return m_deleted.values(); }

bool StoreContext::commitEditing() { return m_commitEditingHook ? m_commitEditingHook() : true; }

void StoreContext::setCommitEditingHook(std::function<bool()> hook) { m_commitEditingHook = std::move(hook); }

std::unique_ptr<StoreContext> StoreContext::newChildContext() { return std::unique_ptr<StoreContext>(new StoreContext(this)); }

// Answers false when the work could not be run on the GUI thread. In any other case it ran on the
// calling thread.
bool StoreContext::performAndWait(const std::function<void()>& work) {
    if (isMainContext() && !Dispatch::isMainThread()) return Dispatch::syncMain(work);
    work();
    return true;
}

void StoreContext::rollback() {
    checkThread();
    std::vector<StoreObject*> inserted;
    // The list is emptied before the signals, so listeners no longer find these objects among the
    // pending ones.
    inserted.swap(m_inserted);
    for (StoreObject* o : inserted) {
        emit objectDeleted(o);
        retire(o);
    }
    auto revert = [this](StoreObject* o) {
        QVector<int> changed = changedColumns(o);
        for (int i : changed) o->m_values[i] = o->m_committed[i];
        o->m_state = StoreObject::State::Clean;
        return changed;
    };
    const auto updated = inKeyOrder(m_updated);
    // Cleared before the reverting starts, so that a change a listener makes to an object already
    // reverted is recorded as a new pending change.
    m_updated.clear();
    for (StoreObject* o : updated) {
        for (int i : revert(o)) {
            emit objectUpdated(o, o->m_entity->attribute(i).name);
            o->emitChanged(i);
        }
    }
    const auto deleted = inKeyOrder(m_deleted);
    m_deleted.clear();
    for (StoreObject* o : deleted) {
        // An object may have been edited before it was deleted, so its values are put back too.
        // Listeners that removed it on deletion get it back through objectInserted.
        revert(o);
        emit objectInserted(o);
    }
}

QSet<StoreObject*> StoreContext::pendingObjects() const {
    QSet<StoreObject*> pending;
    for (StoreObject* object : insertedObjects() + updatedObjects() + deletedObjects()) pending.insert(object);
    return pending;
}

// Meant to be given a set taken earlier with pendingObjects(). An object that was already pending
// then is left alone entirely, including edits made to it since.
void StoreContext::rollbackObjectsPendingSince(const QSet<StoreObject*>& pendingBefore) {
    QList<StoreObject*> since;
    for (StoreObject* object : insertedObjects() + updatedObjects() + deletedObjects()) {
        if (!pendingBefore.contains(object)) since.append(object);
    }
    rollbackObjects(since);
}

void StoreContext::rollbackObjects(const QList<StoreObject*>& objects) {
    checkThread();
    for (StoreObject* o : objects) {
        // Null pointers and objects of other contexts are skipped. An object listed twice does no
        // harm: after the first pass it is either clean or has lost its context.
        if (!o || o->m_context != this) continue;
        switch (o->m_state) {
        case StoreObject::State::Inserted:
            deleteObject(o);
            break;
        case StoreObject::State::Updated:
        case StoreObject::State::Deleted: {
            const bool wasDeleted = o->m_state == StoreObject::State::Deleted;
            m_updated.remove(o);
            m_deleted.remove(o);
            const QVector<int> changed = changedColumns(o);
            for (int i : changed) o->m_values[i] = o->m_committed[i];
            o->m_state = StoreObject::State::Clean;
            if (wasDeleted) {
                emit objectInserted(o);
            } else {
                for (int i : changed) {
                    emit objectUpdated(o, o->m_entity->attribute(i).name);
                    o->emitChanged(i);
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

void StoreContext::reset() {
    checkThread();
    const QList<StoreObject*> all = m_objects.values();
    m_objects.clear();
    m_registry.clear();
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    for (StoreObject* o : all) {
        o->m_context = nullptr;
        o->m_state = StoreObject::State::Gone;
    }
    // The signal goes out when all objects are detached but not yet deleted, so listeners can let
    // go of their pointers while the memory is valid. After reset() returns, no pointer from this
    // context may be used, retired ones included.
    emit didReset();
    qDeleteAll(all);
    freeRetired();
}

// ------------------------------------------------------------------ saving

bool StoreContext::validate(StoreError* error) const {
    // Stops at the first attribute whose value does not fit its kind and names it in the error.
    // Deleted objects are not checked, as their values are not written.
    auto check = [&](const StoreObject* o) {
        for (int i = 0; i < o->m_values.size(); ++i) {
            const AttributeDescription& a = o->m_entity->attribute(i);
            if (StoreValues::isValid(a.kind, o->m_values[i])) continue;
            if (error) {
                *error = StoreError::cocoa(
                    StoreError::kValidation, QStringLiteral("The operation couldn't be completed."),
                    QStringLiteral("%1 of %2 is not a valid %3.").arg(a.name, o->m_entity->name(), StoreValues::kindName(a.kind)),
                    QStringLiteral("value: %1").arg(o->m_values[i].toString()));
            }
            return false;
        }
        return true;
    };
    for (const StoreObject* o : m_inserted) {
        if (!check(o)) return false;
    }
    for (const StoreObject* o : m_updated) {
        if (!check(o)) return false;
    }
    return true;
}

bool StoreContext::save(StoreError* error) {
    checkThread();
    return m_store ? saveToStore(error) : pushToParent(error);
}

bool StoreContext::saveToStore(StoreError* error) {
    if (!checkOpen(error)) return false;
    ageRetired();
    if (!hasChanges()) {
        if (error) error->clear();
        return true;
    }
    if (!validate(error)) return false;

    using Op = PersistentStore::WriteOp;
    // Deletes come first, then updates, then inserts. The version each object was read with goes
    // along with deletes and updates.
    std::vector<Op> ops;
    const auto deleted = inKeyOrder(m_deleted);
    for (StoreObject* o : deleted) {
        if (o->m_pk > 0) ops.push_back(Op{Op::Delete, o->m_entity, o->m_pk, o->m_version, {}, {}});
    }
    const auto updated = inKeyOrder(m_updated);
    std::vector<bool> written(updated.size());
    for (size_t i = 0; i < updated.size(); ++i) {
        StoreObject* o = updated[i];
        QVector<int> cols = changedColumns(o);
        // No write is made for such an object, and written[i] stays false so that its version is
        // not raised below.
        if (cols.isEmpty()) continue;  // set back to what is stored
        written[i] = true;
        ops.push_back(Op{Op::Update, o->m_entity, o->m_pk, o->m_version, std::move(cols), o->m_values});
    }
    // Inserts follow the order of m_inserted, because the keys that come back are matched to the
    // objects by position.
    for (StoreObject* o : m_inserted) ops.push_back(Op{Op::Insert, o->m_entity, 0, 0, {}, o->m_values});

    QVector<qint64> keys;
    // A failure leaves the states and the pending sets as they were, so the same save can be tried
    // again.
    if (!m_store->write(ops, &keys, error)) return false;

    for (size_t i = 0; i < m_inserted.size(); ++i) {
        StoreObject* o = m_inserted[i];
        o->m_pk = keys[qsizetype(i)];
        o->m_version = 1;
        o->m_committed = o->m_values;
        o->m_state = StoreObject::State::Clean;
        // Registered again, now that it has a row key; the temporary id keeps its entry.
        registerObject(o);
    }
    for (size_t i = 0; i < updated.size(); ++i) {
        StoreObject* o = updated[i];
        // Keeps the version in step with the row without reading it back: an object at version 4
        // moves to 5 when it was written and stays at 4 when it was set back. A new row starts at
        // 1.
        if (written[i]) ++o->m_version;
        o->m_committed = o->m_values;
        o->m_state = StoreObject::State::Clean;
    }
    return finishSave(deleted, error);
}

bool StoreContext::finishSave(const std::vector<StoreObject*>& deleted, StoreError* error) {
    // Deleted objects are retired only here, after the write or push has succeeded, because
    // rollback() needs them until then. The sets are empty before didSave, so listeners find no
    // pending changes.
    for (StoreObject* o : deleted) retire(o);
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    if (error) error->clear();
    emit didSave();
    return true;
}

bool StoreContext::pushToParent(StoreError* error) {
    ageRetired();
    if (!hasChanges()) {
        if (error) error->clear();
        return true;
    }
    if (!validate(error)) return false;

    ChildChanges changes;
    // The temporary id travels with the values, so the parent's object and the child's can still
    // be matched after the parent has saved.
    for (StoreObject* o : m_inserted) changes.inserts.push_back({o->m_entity, o->m_tempId, o->m_values});
    const auto updated = inKeyOrder(m_updated);
    for (StoreObject* o : updated) {
        ChildChanges::Update u;
        u.id = o->objectID();
        u.columns = changedColumns(o);
        if (u.columns.isEmpty()) continue;
        for (int c : u.columns) {
            // The old value goes along with the new one, so that the parent can tell whether it
            // was changed there in the meantime.
            u.before.append(o->m_committed[c]);
            u.after.append(o->m_values[c]);
        }
        changes.updates.push_back(std::move(u));
    }
    const auto deleted = inKeyOrder(m_deleted);
    for (StoreObject* o : deleted) changes.deletes.push_back(o->objectID());

    bool ok = false;
    if (!onParent([&] { ok = m_parent->applyChildChanges(changes, error); }, error) || !ok) return false;

    for (StoreObject* o : m_inserted) {
        // The child's objects are clean from here on, but the values are now pending in the parent
        // and reach the file only when the main context saves. New objects therefore still have
        // key 0.
        o->m_committed = o->m_values;
        o->m_state = StoreObject::State::Clean;
    }
    for (StoreObject* o : updated) {
        o->m_committed = o->m_values;
        o->m_state = StoreObject::State::Clean;
    }
    return finishSave(deleted, error);
}

bool StoreContext::applyChildChanges(const ChildChanges& changes, StoreError* error) {
    checkThread();
    if (!checkOpen(error)) return false;

    // Check everything first, so a conflict leaves this context as it was.
    auto resolve = [&](const StoreObjectId& id, StoreObject** out) {
        *out = lookup(id.entity, id.pk, id.tempId);
        if (*out) return true;
        StoreRow row;
        bool found = false;
        if (m_store) {
            if (id.pk > 0 && !m_store->loadRow(*id.entity, id.pk, &row, &found, error)) return false;
        } else {
            bool ok = false;
            if (!onParent([&] { ok = m_parent->viewRow(id, &row, &found, error); }, error) || !ok) return false;
        }
        // An object loaded for the check is clean, so it leaves no pending change behind if a
        // later check fails.
        if (found) *out = materialize(id.entity, std::move(row));
        return true;
    };
    std::vector<StoreObject*> updateTargets;
    for (const auto& u : changes.updates) {
        StoreObject* o = nullptr;
        if (!resolve(u.id, &o)) return false;
        if (!o || o->m_state == StoreObject::State::Deleted) {
            if (error) *error = mergeConflict(QStringLiteral("The %1 was deleted while it was being changed.").arg(describe(u.id)));
            return false;
        }
        for (int j = 0; j < u.columns.size(); ++j) {
            const QVariant& current = o->m_values[u.columns[j]];
            // A conflict needs a third value. If the child changed 10 to 12, a parent that holds
            // 10 or 12 accepts it, while one that holds 11 refuses. Only the attributes the child
            // changed are compared, so edits to different attributes of one object go together.
            if (!StoreValues::same(current, u.before[j]) && !StoreValues::same(current, u.after[j])) {
                if (error) {
                    *error = mergeConflict(QStringLiteral("%1 of the %2 was changed in two places.")
                                               .arg(u.id.entity->attribute(u.columns[j]).name, describe(u.id)));
                }
                return false;
            }
        }
        // One target per update, in the same order; the loop that applies the values relies on the
        // shared index.
        updateTargets.push_back(o);
    }
    std::vector<StoreObject*> deleteTargets;
    for (const StoreObjectId& id : changes.deletes) {
        StoreObject* o = nullptr;
        if (!resolve(id, &o)) return false;
        // An object already gone or deleted here is no conflict, as the outcome the child wants is
        // there already.
        if (o && o->m_state != StoreObject::State::Deleted) deleteTargets.push_back(o);
    }

    for (const auto& ins : changes.inserts) {
        StoreObject* o = ins.entity->create();
        o->m_values = ins.values;
        // Keeps the child's temporary id instead of drawing a new one, so that later changes
        // pushed by the child find this object.
        o->m_tempId = ins.tempId;
        o->m_context = this;
        o->m_state = StoreObject::State::Inserted;
        registerObject(o);
        m_objects.insert(o);
        m_inserted.push_back(o);
        emit objectInserted(o);
    }
    for (size_t k = 0; k < updateTargets.size(); ++k) {
        const auto& u = changes.updates[k];
        for (int j = 0; j < u.columns.size(); ++j) updateTargets[k]->setValueAt(u.columns[j], u.after[j]);
    }
    for (StoreObject* o : deleteTargets) deleteObject(o);
    return true;
}

// Makes one attempt plus up to maxRetries more: 3 means at most four saves with three waits
// between them. A delay of 0.25 becomes 250 ms, and a negative one counts as zero. The waits block
// the calling thread.
bool StoreContext::saveWithRetry_maxRetries_delay(StoreError* error, qint64 maxRetries, double delaySeconds) {
    StoreError last;
    const auto delay = std::chrono::milliseconds(std::llround(std::max(0.0, delaySeconds) * 1000.0));
    qint64 attempt = 0;
    while (attempt <= maxRetries) {
        StoreError e;
        if (save(&e)) {
            if (error) error->clear();
            return true;
        }
        Log::write(QStringLiteral("Save attempt %1 failed: %2").arg(attempt + 1).arg(e.toString()));
        last = e;
        // Other errors would come back the same way, so the loop ends at once and the caller gets
        // this error.
        if (!isRecoverableError(e)) break;
        ++attempt;
        if (attempt <= maxRetries) Clock::instance().sleepFor(delay);
    }
    if (error) *error = last;
    return false;
}

bool StoreContext::isRecoverableError(const StoreError& error) {
    // Codes are compared within their own domain, since the same number in another domain would
    // mean something else. Conflicts and store time-outs are the cases worth another try.
    if (error.domain != StoreError::kCocoaDomain) return false;
    return error.code == StoreError::kMergeConflict || error.code == StoreError::kSaveConflicts ||
           error.code == StoreError::kStoreTimeout;
}
