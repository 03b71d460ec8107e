#pragma once
#include "app/BarcodeData.h"

#include <QList>
#include <QtGlobal>

#include <initializer_list>
#include <vector>

// The labels of one print job as runs: each record with the number of its
// labels in a row. Nothing is made per label, so a row that prints 100,000
// labels costs one entry until the labels are drawn, one at a time. Lists of
// records convert to it, one label each; equal records in a row make one run.
class LabelList {
public:
    LabelList() = default;
    LabelList(const QList<BarcodeData>& records);
    LabelList(std::initializer_list<BarcodeData> records);

    // `copies` labels of the record after those already listed; none for 0
    // or fewer.
    void append(const BarcodeData& record, qint64 copies);

    qint64 count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Label `index`, 0 <= index < count().
    const BarcodeData& at(qint64 index) const;

private:
    std::vector<BarcodeData> m_records;
    std::vector<qint64> m_ends;  // the labels up to and with each run
    qint64 m_count = 0;
};
