#include "app/BarcodeData.h"

BarcodeData BarcodeData::InitWithData_productname_ProductCondition_warehouse(const QString& barcode,
                                                                            const QString& name,
                                                                            const QString& condition,
                                                                            const QString& warehouse) {
    BarcodeData data;
    data.barcode = barcode;
    data.name = name;
    data.condition = condition;
    data.warehouse = warehouse;
    return data;
}

BarcodeData BarcodeData::InitBox(const QString& barcode) {
    BarcodeData data;
    data.barcode = barcode;
    return data;
}
