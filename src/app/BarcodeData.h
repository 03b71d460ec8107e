#pragma once
#include <QString>

// The record of one label to print: an item label (FNSKU or product id) or a
// two-dimensional box-content label. Every path that prints builds one record
// per label (a label printed three times is three records) and hands them to
// label printing, whose layouts read the fields; the record is never stored.
// It lives here, below the main screen and label printing, because both use it.
//
// Each field holds a text or is absent (a null QString); a constructor leaves
// the fields it does not name absent, and an absent argument stays absent
// (no empty text is put in its place). Layouts show an absent field as empty.
struct BarcodeData {
    // Item labels.
    QString barcode;    // the text to encode: an FNSKU, a product id, or a box-content text
    QString name;       // product name
    QString condition;  // condition as printed ("Used - Very Good")
    QString warehouse;  // free text of the warehouse field; usually empty
    // Box-content labels.
    QString boxno;       // box name
    QString location;    // destination warehouse of the box
    QString shipmentid;  // shipment confirmation id
    QString units;       // unit count as decimal text

    // Sets barcode, name, condition and warehouse; the box fields stay absent.
    static BarcodeData InitWithData_productname_ProductCondition_warehouse(const QString& barcode,
                                                                           const QString& name,
                                                                           const QString& condition,
                                                                           const QString& warehouse);
    // Sets barcode only; the box-content path then sets the four box fields.
    static BarcodeData InitBox(const QString& barcode);

    bool operator==(const BarcodeData& other) const = default;
};
