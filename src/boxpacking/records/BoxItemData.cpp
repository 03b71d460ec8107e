/*
 * Sets a box's number, selection and product count together and returns the object.
 */
#include "boxpacking/records/BoxItemData.h"

BoxItemData& BoxItemData::initData_isSelected_productCount(qint64 boxNumber, bool selected, qint64 productCount) {
    m_BoxNumber = boxNumber;
    m_isSelected = selected;
    m_productCount = productCount;
    return *this;
}
