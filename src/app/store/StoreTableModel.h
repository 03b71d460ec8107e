#pragma once
#include "app/store/FetchPlan.h"
#include "app/store/Predicate.h"

#include <QAbstractTableModel>

#include <functional>
#include <QSet>
#include <QStringList>

class StoreContext;
class StoreObject;

// A table of the objects a fetch request finds in a context, one column per
// key (attributes or derived keys). It follows the context's change
// notifications: an inserted object that matches appears at its sorted
// place, a changed one is redrawn, moved, added or dropped as the request
// says, a deleted one goes. Editing a cell sets the attribute.
class StoreTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    StoreTableModel(StoreContext* context, const FetchRequest& request, const QStringList& columns,
                    QObject* parent = nullptr);

    // Fetches again; the model is empty (and *error set) when the fetch fails.
    bool refetch(StoreError* error = nullptr);
    void setFetchRequest(const FetchRequest& request);
    const FetchRequest& fetchRequest() const { return m_request; }

    QStringList columns() const { return m_columns; }
    void setHeaderTitles(const QStringList& titles);
    void setEditable(bool editable) { m_editable = editable; }
    // Asked before an edited cell sets its attribute (the row's object, the
    // key and the typed value); false refuses the edit, which then sets
    // nothing. A check may make the change itself, with what goes with it.
    using EditCheck = std::function<bool(StoreObject* object, const QString& key, const QVariant& value)>;
    void setEditCheck(EditCheck check) { m_editCheck = std::move(check); }

    StoreObject* objectAt(int row) const;
    int rowOf(const StoreObject* object) const;
    QList<StoreObject*> objects() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void onInserted(StoreObject* object);
    void onUpdated(StoreObject* object, const QString& key);
    void onDeleted(StoreObject* object);
    bool follows(const StoreObject* object) const;
    bool matches(const StoreObject* object) const;
    int insertPosition(const StoreObject* object) const;
    void insertSorted(StoreObject* object);
    void removeAt(int row);

    StoreContext* m_context;
    FetchRequest m_request;
    FetchPlan m_plan;
    bool m_planValid = false;
    QStringList m_columns;
    QStringList m_titles;
    QSet<QString> m_sortKeys;
    bool m_editable = true;
    EditCheck m_editCheck;
    QList<StoreObject*> m_rows;
    QSet<const StoreObject*> m_members;
};
