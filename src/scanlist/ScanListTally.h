#pragma once
#include "app/store/StoreTableModel.h"

#include <QList>
#include <QObject>
#include <QPointer>

// The count and the weight of the scan list's rows (each row's weight times
// its quantity), for the count-and-weight line. Each row's share is worked
// out once and kept, in the rows' order, and worked out again when the
// model says the row changed (any attribute), moved or was reset; a row
// inserted is worked out when first read. The total is summed over the kept
// shares in row order, so it is the same figure a pass over the rows gives.
class ScanListTally : public QObject {
    Q_OBJECT
public:
    explicit ScanListTally(StoreTableModel* model, QObject* parent = nullptr);

    StoreTableModel* model() const { return m_model; }
    // The rows that are scan-list rows.
    long count();
    // The sum of weight x quantity over those rows, in pounds.
    double weight();

private:
    struct Share {
        bool known = false;
        bool isRow = false;
        double weight = 0;
    };
    void bringUpToDate();
    void forget(int first, int last);

    QPointer<StoreTableModel> m_model;
    QList<Share> m_shares;  // by model row
    bool m_stale = true;    // every share to be worked out again
    long m_count = 0;
    double m_weight = 0;
    bool m_totalsKnown = false;
};
