/*
 * Shows the result of a fetch request as a table and keeps it current while the context changes.
 * refetch compiles the request into a plan and loads the rows; afterwards the context's signals
 * add, move or remove single rows, with the plan deciding what belongs and where. m_members holds
 * the same objects as m_rows for quick lookup, so both must change together. An edit goes to the
 * object, and the view is refreshed when the context reports the update.
 */
#include "app/store/StoreTableModel.h"

#include "app/store/StoreContext.h"
#include "app/store/StoreObject.h"

#include <algorithm>

StoreTableModel::StoreTableModel(StoreContext* context, const FetchRequest& request, const QStringList& columns,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_context(context), m_request(request), m_columns(columns) {
    connect(context, &StoreContext::objectInserted, this, &StoreTableModel::onInserted);
    connect(context, &StoreContext::objectUpdated, this, &StoreTableModel::onUpdated);
    connect(context, &StoreContext::objectDeleted, this, &StoreTableModel::onDeleted);
    connect(context, &StoreContext::didReset, this, [this] { refetch(); });
    refetch();
}

bool StoreTableModel::refetch(StoreError* error) {
    beginResetModel();
    // Everything is emptied first, so a request that does not compile leaves an empty table rather
    // than the old rows.
    m_rows.clear();
    m_members.clear();
    m_sortKeys.clear();
    for (const SortDescriptor& s : m_request.sortDescriptors) m_sortKeys.insert(s.key);
    StoreError e;
    m_plan = FetchPlan();
    m_planValid = FetchPlan::compile(m_request, &m_plan, &e);
    if (m_planValid) {
        m_rows = m_context->fetch(m_request, &e);
        for (const StoreObject* o : std::as_const(m_rows)) m_members.insert(o);
    }
    endResetModel();
    if (error) *error = e;
    return e.isNull();
}

void StoreTableModel::setFetchRequest(const FetchRequest& request) {
    m_request = request;
    refetch();
}

void StoreTableModel::setHeaderTitles(const QStringList& titles) {
    m_titles = titles;
    if (!m_columns.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

StoreObject* StoreTableModel::objectAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int StoreTableModel::rowOf(const StoreObject* object) const {
    // The set answers for objects not shown without a walk through the list, which matters because
    // each update in the context asks.
    if (!m_members.contains(object)) return -1;
    // Looked for from the end: the rows being filled or changed are mostly
    // the newest ones (a scan's row is filled one attribute at a time).
    return int(m_rows.lastIndexOf(const_cast<StoreObject*>(object)));
}

int StoreTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int StoreTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant StoreTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    const StoreObject* o = objectAt(index.row());
    if (!o || index.column() >= m_columns.size()) return QVariant();
    return o->value(m_columns[index.column()]);
}

bool StoreTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !m_editable) return false;
    StoreObject* o = objectAt(index.row());
    if (!o || index.column() >= m_columns.size()) return false;
    if (m_editCheck && !m_editCheck(o, m_columns[index.column()], value)) return false;
    // dataChanged is not emitted here; onUpdated does that when the context signals the change. A
    // derived key makes setValue return false.
    return o->setValue(m_columns[index.column()], value);
}

QVariant StoreTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return section < m_titles.size() ? m_titles[section] : m_columns[section];
}

Qt::ItemFlags StoreTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // m_planValid is tested before m_plan.entity is used, since a failed compile gives no entity
    // to rely on. Derived keys have no attribute index and stay read-only.
    if (m_editable && index.isValid() && m_planValid && index.column() < m_columns.size() &&
        m_plan.entity->indexOf(m_columns[index.column()]) >= 0) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool StoreTableModel::follows(const StoreObject* object) const {
    return m_planValid && &object->entity() == m_plan.entity;
}

bool StoreTableModel::matches(const StoreObject* object) const {
    // The entity is compared first because the plan reads values by position, which has meaning
    // only for its own entity.
    return follows(object) && !object->isDeleted() && m_plan.matches(object->values());
}

int StoreTableModel::insertPosition(const StoreObject* object) const {
    const StoreObjectId id = object->objectID();
    // A binary search, valid only while the rows are in plan order. The ids are passed along with
    // the values to separate rows whose sort values are equal.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), object, [&](const StoreObject* a, const StoreObject* b) {
        const StoreObjectId ib = b->objectID();
        return m_plan.lessThan(a->values(), id.pk, id.tempId, b->values(), ib.pk, ib.tempId);
    });
    return int(it - m_rows.begin());
}

void StoreTableModel::insertSorted(StoreObject* object) {
    const int row = insertPosition(object);
    // With a limit of 10 and 10 rows, position 10 lies past the end and is ignored; position 3 is
    // inserted, and the eleventh row is then dropped.
    if (m_plan.limit > 0 && row >= m_plan.limit) return;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, object);
    m_members.insert(object);
    endInsertRows();
    if (m_plan.limit > 0 && m_rows.size() > m_plan.limit) removeAt(int(m_rows.size()) - 1);
}

void StoreTableModel::removeAt(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    m_members.remove(m_rows.takeAt(row));
    endRemoveRows();
}

void StoreTableModel::onInserted(StoreObject* object) {
    if (m_members.contains(object) || !matches(object)) return;
    insertSorted(object);
}

void StoreTableModel::onUpdated(StoreObject* object, const QString& key) {
    if (!follows(object)) return;
    const int row = rowOf(object);
    const bool wanted = matches(object);
    if (row < 0) {
        // A change can make an object match that did not before, so an update may add a row, just
        // as it may remove one below.
        if (wanted) insertSorted(object);
        return;
    }
    if (!wanted) {
        removeAt(row);
        return;
    }
    if (m_sortKeys.contains(key)) {
        // Take it out and put it back at its new place.
        m_rows.removeAt(row);
        const int target = insertPosition(object);
        m_rows.insert(row, object);
        if (target != row) {
            // Qt wants the row to insert before, counted with the moved row still in place: from 2
            // to 5 the argument is 6, from 5 to 2 it is 2. A move onto itself is not allowed,
            // hence the test above.
            beginMoveRows(QModelIndex(), row, row, QModelIndex(), target > row ? target + 1 : target);
            m_rows.move(row, target);
            endMoveRows();
        }
        const int now = rowOf(object);
        emit dataChanged(index(now, 0), index(now, int(m_columns.size()) - 1));
        return;
    }
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void StoreTableModel::onDeleted(StoreObject* object) {
    // Gives -1 for an object this table does not show, so deletions elsewhere in the context are
    // ignored.
    const int row = rowOf(object);
    if (row >= 0) removeAt(row);
}
