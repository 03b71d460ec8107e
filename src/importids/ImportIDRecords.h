#pragma once
// The Import IDs window's list of looked-up products, one record per
// identifier entered, in the order entered. The GUI thread adds, edits and
// removes records and reads snapshots for its table; the lookup job fills
// them. Every access takes the list's lock, so each reads or changes whole
// records. Shared (shared_ptr) by the window and its job. Any thread.
#include "catalog/OVProductDetails.h"

#include <QList>
#include <QString>

#include <functional>
#include <mutex>

class ImportIDRecords {
public:
    // A new record of a normalised identifier: sourceid set, every text
    // empty (weight and restriction null), numbers 0, not valid.
    static OVProductDetails newRecord(const QString& sourceid);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    QList<OVProductDetails> snapshot() const;
    void append(const OVProductDetails& record);
    // Out-of-range indexes change nothing.
    void removeAt(qsizetype index);
    void clear();
    void setSourceId(qsizetype index, const QString& sourceid);

    // Runs `work` on the list with the lock held (never call back into this
    // object from it).
    void update(const std::function<void(QList<OVProductDetails>& list)>& work);
    void read(const std::function<void(const QList<OVProductDetails>& list)>& work) const;

private:
    mutable std::mutex m_mutex;
    QList<OVProductDetails> m_list;
};
