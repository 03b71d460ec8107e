#pragma once
// One box tile of a pack group in the packing window: a numbered box, or the
// add tile (box number 0) that makes the next box. Plain record, GUI thread.
// Tiles are shared (BoxItemDataPtr), never copied: the pack group's tile list,
// the row that draws it and the box dialog hold the same record.
#include <QtGlobal>

#include <memory>
#include <optional>

class BoxItemData {
public:
    // The same record with the box number, selection and count set; weight
    // stays 0 and the box not completed.
    BoxItemData& initData_isSelected_productCount(qint64 boxNumber, bool selected, qint64 productCount);

    qint64 BoxNumber() const { return m_BoxNumber; }
    void setBoxNumber(qint64 value) { m_BoxNumber = value; }
    qint64 productCount() const { return m_productCount; }
    void setProductCount(qint64 value) { m_productCount = value; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value) { m_isSelected = value; }
    // Weight of the units in the box, pounds.
    float weight() const { return m_weight; }
    void setWeight(float value) { m_weight = value; }
    // The box weight the seller typed in the box dialog, in the marketplace's
    // unit (kilograms where metric, else pounds); absent until typed. The
    // tile shows it instead of the units' weight.
    std::optional<double> boxWeight() const { return m_boxWeight; }
    void setBoxWeight(std::optional<double> value) { m_boxWeight = value; }
    // Completed with its weight and dimensions in the box dialog.
    bool iscompleted() const { return m_iscompleted; }
    void setIscompleted(bool value) { m_iscompleted = value; }

private:
    qint64 m_BoxNumber = 0;
    qint64 m_productCount = 0;
    bool m_isSelected = false;
    float m_weight = 0;
    std::optional<double> m_boxWeight;
    bool m_iscompleted = false;
};

using BoxItemDataPtr = std::shared_ptr<BoxItemData>;
