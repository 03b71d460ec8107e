#pragma once
#include <QString>

// One supplier: a line of the supplier file (index, name, code).
struct SupplierObject {
    QString index;         // the first field of its line
    QString suppliername;
    QString suppliercode;  // empty when the line has no third field

    static SupplierObject initData_suppliername_suppliercode(const QString& index, const QString& suppliername,
                                                             const QString& suppliercode) {
        return SupplierObject{index, suppliername, suppliercode};
    }

    friend bool operator==(const SupplierObject&, const SupplierObject&) = default;
};
