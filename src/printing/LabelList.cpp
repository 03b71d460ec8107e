#include "printing/LabelList.h"

#include "platform/CountText.h"

#include <algorithm>

LabelList::LabelList(const QList<BarcodeData>& records) {
    for (const BarcodeData& record : records) append(record, 1);
}

LabelList::LabelList(std::initializer_list<BarcodeData> records) {
    for (const BarcodeData& record : records) append(record, 1);
}

void LabelList::append(const BarcodeData& record, qint64 copies) {
    if (copies <= 0) return;
    // Held at the largest count rather than wrapped: a job that large is
    // asked about and refused long before its end.
    const qint64 count = CountText::add(m_count, copies);
    if (count == m_count) return;
    m_count = count;
    // Equal labels in a row are one run (a list of a row's copies).
    if (!m_records.empty() && m_records.back() == record) {
        m_ends.back() = m_count;
        return;
    }
    m_records.push_back(record);
    m_ends.push_back(m_count);
}

const BarcodeData& LabelList::at(qint64 index) const {
    Q_ASSERT(index >= 0 && index < m_count);
    const auto run = std::upper_bound(m_ends.begin(), m_ends.end(), index);
    return m_records[size_t(run - m_ends.begin())];
}
