#include "importids/ImportIDRecords.h"

OVProductDetails ImportIDRecords::newRecord(const QString& sourceid) {
    OVProductDetails record;
    record.sourceid = sourceid;
    record.isvalid = false;
    const QString empty = QStringLiteral("");
    record.title = record.author = record.publisher = record.binding = record.productGroup = empty;
    record.productLargeImagePath = record.saleRank = record.saleRankformated = record.ASIN = empty;
    record.replist_sku = record.replist_fnsku = empty;
    record.weight = QString();
    record.restriction = QString();
    return record;
}

qsizetype ImportIDRecords::size() const {
    std::lock_guard lock(m_mutex);
    return m_list.size();
}

QList<OVProductDetails> ImportIDRecords::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_list;
}

void ImportIDRecords::append(const OVProductDetails& record) {
    std::lock_guard lock(m_mutex);
    m_list.append(record);
}

void ImportIDRecords::removeAt(qsizetype index) {
    std::lock_guard lock(m_mutex);
    if (index >= 0 && index < m_list.size()) m_list.removeAt(index);
}

void ImportIDRecords::clear() {
    std::lock_guard lock(m_mutex);
    m_list.clear();
}

void ImportIDRecords::setSourceId(qsizetype index, const QString& sourceid) {
    std::lock_guard lock(m_mutex);
    if (index >= 0 && index < m_list.size()) m_list[index].sourceid = sourceid;
}

void ImportIDRecords::update(const std::function<void(QList<OVProductDetails>& list)>& work) {
    std::lock_guard lock(m_mutex);
    work(m_list);
}

void ImportIDRecords::read(const std::function<void(const QList<OVProductDetails>& list)>& work) const {
    std::lock_guard lock(m_mutex);
    work(m_list);
}
