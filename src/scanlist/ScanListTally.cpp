#include "scanlist/ScanListTally.h"

#include "app/NSStringExtras.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"

ScanListTally::ScanListTally(StoreTableModel* model, QObject* parent) : QObject(parent), m_model(model) {
    if (!model) return;
    auto stale = [this] {
        m_stale = true;
        m_totalsKnown = false;
    };
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (parent.isValid() || m_stale) return;
        if (first < 0 || first > m_shares.size()) {
            m_stale = true;
        } else {
            m_shares.insert(first, last - first + 1, Share{});
        }
        m_totalsKnown = false;
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
        if (parent.isValid() || m_stale) return;
        if (first < 0 || last >= m_shares.size()) {
            m_stale = true;
        } else {
            m_shares.remove(first, last - first + 1);
        }
        m_totalsKnown = false;
    });
    connect(model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex& parent, int start, int end, const QModelIndex& destination, int row) {
                if (parent.isValid() || destination.isValid() || m_stale) return;
                // The moved rows are worked out again at their new places.
                const int moved = end - start + 1;
                if (start < 0 || end >= m_shares.size() || row < 0 || row > m_shares.size()) {
                    m_stale = true;
                } else {
                    m_shares.remove(start, moved);
                    const int at = row > start ? row - moved : row;
                    m_shares.insert(at, moved, Share{});
                }
                m_totalsKnown = false;
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (m_stale) return;
                forget(topLeft.row(), bottomRight.row());
            });
}

void ScanListTally::forget(int first, int last) {
    if (first < 0 || last < first) return;
    for (int i = first; i <= last && i < m_shares.size(); ++i) m_shares[i].known = false;
    m_totalsKnown = false;
}

void ScanListTally::bringUpToDate() {
    if (!m_model) {
        m_shares.clear();
        m_count = 0;
        m_weight = 0;
        return;
    }
    const QList<StoreObject*> objects = m_model->objects();
    // A model that changed without saying so is read afresh.
    if (m_stale || m_shares.size() != objects.size()) {
        m_shares = QList<Share>(objects.size());
        m_stale = false;
        m_totalsKnown = false;
    }
    if (m_totalsKnown) return;
    long count = 0;
    double weight = 0;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        Share& share = m_shares[i];
        if (!share.known) {
            const ScanListObject* row = objects[i] ? objects[i]->as<ScanListObject>() : nullptr;
            share.isRow = row != nullptr;
            share.weight = row ? double(row->weight()) * NSString::doubleValue(row->quantity()) : 0;
            share.known = true;
        }
        if (!share.isRow) continue;
        ++count;
        weight += share.weight;
    }
    m_count = count;
    m_weight = weight;
    m_totalsKnown = true;
}

long ScanListTally::count() {
    bringUpToDate();
    return m_count;
}

double ScanListTally::weight() {
    bringUpToDate();
    return m_weight;
}
