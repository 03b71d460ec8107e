#pragma once
#include "platform/Barcode.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

// A label layout is data: the label's size, its fields (each an outlet with
// a frame), what fills the fields from the label's record, and the barcode
// picture's symbology and sizes. LabelView fills a layout from a record and
// LabelRenderer draws it; the layouts themselves are listed in LabelLayouts.
//
// Geometry is in points (72 to the inch). Frames are given as the layouts
// state them: x, y, width, height with the origin at the label's bottom-left
// corner and y upwards. Page coordinates, in which the label is drawn, have
// their origin at the top-left corner and y downwards; the conversion is
// LabelField::toPage() and nowhere else.

// One field (an outlet of the layout).
struct LabelField {
    enum class Kind { Text, Picture };

    QString outlet;
    Kind kind = Kind::Text;
    QRectF frame;
    // A field turned a quarter turn clockwise about its frame origin: it
    // covers across x to x + height and along y - width to y, its text
    // running from top to bottom with the tops of the letters towards the
    // label's right-hand edge (the label is read turned anticlockwise).
    bool turned = false;

    // Text style (text fields).
    qreal fontSize = 8;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool elide = false;   // a text too long for the field ends in an ellipsis; otherwise the field cuts it
    bool shrinkToFit = false;  // a text too long for the field is drawn smaller, whole (before any ellipsis)
    QString initialText;  // what the field shows until the layout's code sets it

    // The field's own drawing area: width along its text, height across.
    QSizeF contentSize() const { return frame.size(); }
    // The rectangle the field covers, y upwards (for a turned field: x
    // across and y along the label).
    QRectF covered() const;
    // Maps the field's own coordinates (x along its text, y down from its
    // top edge) onto page coordinates of a label `labelHeight` points high.
    QTransform toPage(qreal labelHeight) const;
    // covered() in page coordinates.
    QRectF pageRect(qreal labelHeight) const;
};

// What a layout's code puts into a text field.
struct LabelBinding {
    enum class Source {
        Name,            // the record's name
        Condition,       // the record's condition
        Barcode,         // the record's barcode text
        Warehouse,       // the record's warehouse text
        BoxNo,           // the record's box name
        Location,        // the record's destination warehouse
        Units,           // the record's unit count, bare
        UnitsCaptioned,  // "Units: " followed by the unit count
        ShipmentId,      // the record's shipment id
        BoxId,           // the box-id text of a box-id layout
        Fixed,           // `text`, the same on every label
    };
    QString outlet;
    Source source = Source::Fixed;
    QString text;
};

struct LabelLayout {
    // What the layout is filled from.
    enum class Record {
        Item,        // a BarcodeData record; initme fills it
        BoxId,       // a box-id text; initme fills it
        BoxContent,  // a BarcodeData record; filled once, when the view loads
    };
    // Where a failure inside the fill ends up.
    enum class Failures {
        Reported,  // logged and shown ("Exception: ... Reason: ..."); the label keeps what was filled
        Dropped,   // dropped without a message or a log line
        Raised,    // raised to the print operation, which reports it and stops
    };

    QString name;  // the class name of the layout (Dymo_113by350, ...)
    QSizeF size;   // the label's (root view's) size
    Record record = Record::Item;
    Failures failures = Failures::Reported;
    QList<LabelField> fields;
    QList<LabelBinding> texts;  // set in this order

    // The barcode picture (none when pictureOutlet is empty): a symbol of
    // `barcode` asked for at `matrix` pixels, wrapped as a picture of nominal
    // size `picture` and fitted into the field (proportionally, centred).
    QString pictureOutlet;
    Barcode::Symbology symbology = Barcode::Symbology::Code128;
    QSize matrix;
    QSizeF picture;
    // Shown (title "Error") when a symbol was made but no bitmap could be.
    QString noBitmapMessage = QStringLiteral("Cannot create label");

    const LabelField* field(const QString& outlet) const;
};
