#include "printing/LabelLayouts.h"

#include <QHash>

#include <vector>

namespace {

using BindingSource = LabelBinding::Source;

const QString kImageOutlet = QStringLiteral("txtImage");
const QString kCodeOutlet = QStringLiteral("txtFNSKU");
const QString kNameOutlet = QStringLiteral("txtProductName");
const QString kConditionOutlet = QStringLiteral("txtCondition");
const QString kWarehouseOutlet = QStringLiteral("txtWarehouse");
const QString kBoxIdOutlet = QStringLiteral("lblBoxId");
const QString kHeaderOutlet = QStringLiteral("lblHeader");

struct LabelTextStyle {
    qreal size = 8;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool elide = false;
    bool shrinkToFit = false;
};

const LabelTextStyle kCodeTextStyle{8, true, Qt::AlignHCenter | Qt::AlignVCenter, false};
const LabelTextStyle kNameTextStyle{7, false, Qt::AlignLeft | Qt::AlignVCenter, true};
const LabelTextStyle kSmallTextStyle{7, false, Qt::AlignLeft | Qt::AlignVCenter, true};

LabelField layoutText(const QString& outlet, QRectF frame, const LabelTextStyle& style, bool turned = false,
                      const QString& initialText = QString()) {
    LabelField f;
    f.outlet = outlet;
    f.kind = LabelField::Kind::Text;
    f.frame = frame;
    f.turned = turned;
    f.fontSize = style.size;
    f.bold = style.bold;
    f.alignment = style.alignment;
    f.elide = style.elide;
    f.shrinkToFit = style.shrinkToFit;
    f.initialText = initialText;
    return f;
}

LabelField layoutPicture(const QString& outlet, QRectF frame, bool turned = false) {
    LabelField f;
    f.outlet = outlet;
    f.kind = LabelField::Kind::Picture;
    f.frame = frame;
    f.turned = turned;
    return f;
}

// On a turned field the text's bottom edge faces the label's left-hand edge;
// the tall labels keep their texts there, clear of the picture beside them.
LabelTextStyle turnedStyle(LabelTextStyle style) {
    style.alignment = (style.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignBottom;
    return style;
}

QList<LabelBinding> itemTexts(const QString& codeOutlet = kCodeOutlet) {
    return {{kNameOutlet, BindingSource::Name, {}},
            {kConditionOutlet, BindingSource::Condition, {}},
            {codeOutlet, BindingSource::Barcode, {}},
            {kWarehouseOutlet, BindingSource::Warehouse, {}}};
}

LabelLayout itemLayout(const QString& name, QSizeF size, QSize matrix, QSizeF picture) {
    LabelLayout l;
    l.name = name;
    l.size = size;
    l.record = LabelLayout::Record::Item;
    l.failures = LabelLayout::Failures::Reported;
    l.pictureOutlet = kImageOutlet;
    l.symbology = Barcode::Symbology::Code128;
    l.matrix = matrix;
    l.picture = picture;
    return l;
}

// The tall FNSKU and product-id labels: every field turned, with the frames
// the labels are known by (x, y, width, height; y upwards).
struct TallFrames {
    QRectF image, code, name, condition, warehouse;  // warehouse empty: no such field
};

const TallFrames kDymo113by350{{35, 250, 248, 38}, {25, 245, 240, 17}, {18, 235, 240, 17}, {8, 235, 240, 17},
                               {8, 100, 80, 17}};
const TallFrames kDymo100by212{{35, 152, 150, 30}, {24, 142, 135, 17}, {18, 142, 135, 17}, {8, 142, 114, 17},
                               {8, 80, 70, 17}};
const TallFrames kBrother114by350{{35, 240, 220, 40}, {27, 240, 220, 16}, {20, 240, 220, 16}, {10, 240, 220, 16},
                                  {10, 120, 80, 16}};

QList<LabelField> tallFields(const TallFrames& f, bool withWarehouse, qreal textSize) {
    LabelTextStyle code = turnedStyle(kCodeTextStyle);
    code.size = textSize + 1;
    LabelTextStyle name = turnedStyle(kNameTextStyle);
    name.size = textSize;
    LabelTextStyle small = turnedStyle(kSmallTextStyle);
    small.size = textSize;
    QList<LabelField> fields{layoutPicture(kImageOutlet, f.image, true), layoutText(kCodeOutlet, f.code, code, true),
                             layoutText(kNameOutlet, f.name, name, true),
                             layoutText(kConditionOutlet, f.condition, small, true)};
    if (withWarehouse) {
        LabelTextStyle warehouse = small;
        warehouse.alignment = Qt::AlignRight | Qt::AlignBottom;
        fields << layoutText(kWarehouseOutlet, f.warehouse, warehouse, true);
    }
    return fields;
}

// The wide item labels: the picture over the code, the name and, on FNSKU
// labels, the condition with the warehouse text at its right.
QList<LabelField> wideFields(QSizeF size, const QString& imageOutlet, const QString& codeOutlet, bool fnsku) {
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal margin = h >= 85 ? 5 : 4;
    const qreal line = h >= 85 ? 10 : 9.5;
    qreal y = margin;
    QList<LabelField> fields;
    if (fnsku) {
        fields << layoutText(kConditionOutlet, {margin, y, (w - 2 * margin) * 0.62, line}, kSmallTextStyle);
        LabelTextStyle warehouse = kSmallTextStyle;
        warehouse.alignment = Qt::AlignRight | Qt::AlignVCenter;
        fields << layoutText(kWarehouseOutlet, {margin + (w - 2 * margin) * 0.62, y, (w - 2 * margin) * 0.38, line},
                             warehouse);
        y += line;
    }
    fields << layoutText(kNameOutlet, {margin, y, w - 2 * margin, line}, kNameTextStyle);
    y += line;
    LabelTextStyle code = kCodeTextStyle;
    code.size = h >= 85 ? 9 : 8.5;
    fields << layoutText(codeOutlet, {margin, y, w - 2 * margin, line + 1}, code);
    y += line + 2;
    fields << layoutPicture(imageOutlet, {margin, y, w - 2 * margin, h - margin - y});
    return fields;
}

LabelLayout fnskuWide(const QString& name, QSizeF size, QSize matrix, const QString& imageOutlet = kImageOutlet,
                      const QString& codeOutlet = kCodeOutlet) {
    LabelLayout l = itemLayout(name, size, matrix, QSizeF(matrix));
    l.pictureOutlet = imageOutlet;
    l.fields = wideFields(size, imageOutlet, codeOutlet, true);
    l.texts = itemTexts(codeOutlet);
    return l;
}

LabelLayout fnskuTall(const QString& name, QSizeF size, QSize matrix, QSizeF picture, const TallFrames& frames,
                      qreal textSize) {
    LabelLayout l = itemLayout(name, size, matrix, picture);
    l.fields = tallFields(frames, true, textSize);
    l.texts = itemTexts();
    return l;
}

// Product-id labels never show the condition: the two Dymo-sized tall
// layouts say that the label is not for FBA in its place, and the Brother
// layout's description holds the same words.
LabelLayout productIdTall(const QString& name, QSizeF size, QSize matrix, QSizeF picture, const TallFrames& frames,
                          bool withWarehouse, bool conditionFromCode, qreal textSize) {
    LabelLayout l = itemLayout(name, size, matrix, picture);
    l.fields = tallFields(frames, withWarehouse, textSize);
    for (LabelField& f : l.fields) {
        if (f.outlet == kConditionOutlet && !conditionFromCode) f.initialText = LabelLayouts::notForFBA();
    }
    l.texts = {{kNameOutlet, BindingSource::Name, {}}};
    if (conditionFromCode) l.texts << LabelBinding{kConditionOutlet, BindingSource::Fixed, LabelLayouts::notForFBA()};
    l.texts << LabelBinding{kCodeOutlet, BindingSource::Barcode, {}};
    if (withWarehouse) l.texts << LabelBinding{kWarehouseOutlet, BindingSource::Warehouse, {}};
    return l;
}

LabelLayout productIdWide(const QString& name, QSizeF size, QSize matrix) {
    LabelLayout l = itemLayout(name, size, matrix, QSizeF(matrix));
    l.fields = wideFields(size, kImageOutlet, kCodeOutlet, false);
    l.texts = {{kNameOutlet, BindingSource::Name, {}}, {kCodeOutlet, BindingSource::Barcode, {}}};
    return l;
}

LabelLayout boxIdLayout(const QString& name, QSizeF size, LabelLayout::Failures failures) {
    LabelLayout l;
    l.name = name;
    l.size = size;
    l.record = LabelLayout::Record::BoxId;
    l.failures = failures;
    l.texts = {{kBoxIdOutlet, BindingSource::BoxId, {}}};
    return l;
}

LabelLayout boxIdWide(const QString& name, QSizeF size, LabelLayout::Failures failures) {
    LabelLayout l = boxIdLayout(name, size, failures);
    const qreal margin = 6;
    l.fields = {layoutText(kBoxIdOutlet, {margin, margin, size.width() - 2 * margin, size.height() - 2 * margin},
                           {size.height() >= 85 ? 30.0 : 26.0, true, Qt::AlignCenter, false})};
    return l;
}

// The tall box-id labels: the box id along the left-hand side, the heading
// towards the right-hand edge (above the box id as the label is read).
LabelLayout boxIdTall(const QString& name, QSizeF size, QRectF boxIdFrame, QRectF headerFrame, qreal boxIdSize,
                      qreal headerSize) {
    LabelLayout l = boxIdLayout(name, size, LabelLayout::Failures::Dropped);
    l.fields = {
        layoutText(kBoxIdOutlet, boxIdFrame, {boxIdSize, true, Qt::AlignHCenter | Qt::AlignBottom, false}, true),
        layoutText(kHeaderOutlet, headerFrame, {headerSize, true, Qt::AlignHCenter | Qt::AlignVCenter, false}, true,
                   LabelLayouts::boxIdHeading())};
    return l;
}

LabelLayout boxContentLayout(const QString& name, QSizeF size, QSize matrix, QSizeF picture) {
    LabelLayout l;
    l.name = name;
    l.size = size;
    l.record = LabelLayout::Record::BoxContent;
    l.failures = LabelLayout::Failures::Reported;
    l.pictureOutlet = QStringLiteral("imgBarcode");
    l.symbology = Barcode::Symbology::PDF417;
    l.matrix = matrix;
    l.picture = picture;
    return l;
}

LabelLayout boxLabel850by850() {
    LabelLayout l = boxContentLayout(QStringLiteral("BoxLabel_850by850"), {612, 396}, {2000, 2000}, {578, 272});
    const LabelTextStyle big{22, true, Qt::AlignLeft | Qt::AlignVCenter, true};
    // A long box name is drawn smaller, never shortened.
    LabelTextStyle box = big;
    box.shrinkToFit = true;
    LabelTextStyle bigRight = big;
    bigRight.alignment = Qt::AlignRight | Qt::AlignVCenter;
    const LabelTextStyle line{15, false, Qt::AlignLeft | Qt::AlignVCenter, true};
    LabelTextStyle lineRight = line;
    lineRight.alignment = Qt::AlignRight | Qt::AlignVCenter;
    l.fields = {layoutText(QStringLiteral("lblBox"), {17, 346, 280, 32}, box),
                layoutText(QStringLiteral("lblLocation"), {315, 346, 280, 32}, bigRight),
                layoutText(QStringLiteral("lblShipmentID"), {17, 306, 400, 26}, line),
                layoutText(QStringLiteral("lblUnit"), {435, 306, 160, 26}, lineRight),
                layoutPicture(QStringLiteral("imgBarcode"), {17, 18, 578, 272})};
    // The unit count stands alone on this label.
    l.texts = {{QStringLiteral("lblBox"), BindingSource::BoxNo, {}},
               {QStringLiteral("lblLocation"), BindingSource::Location, {}},
               {QStringLiteral("lblUnit"), BindingSource::Units, {}},
               {QStringLiteral("lblShipmentID"), BindingSource::ShipmentId, {}}};
    return l;
}

LabelLayout boxLabel400by600() {
    LabelLayout l = boxContentLayout(QStringLiteral("BoxLabel_400by600"), {288, 432}, {1500, 1500}, {570, 350});
    // A long box name is drawn smaller, never shortened.
    const LabelTextStyle box{16, true, Qt::AlignLeft | Qt::AlignVCenter, true, true};
    const LabelTextStyle location{16, true, Qt::AlignHCenter | Qt::AlignVCenter, true};
    const LabelTextStyle line{13, false, Qt::AlignLeft | Qt::AlignVCenter, true};
    // Turned and placed in this order.
    l.fields = {layoutText(QStringLiteral("lblBox"), {247, 410, 150, 30}, box, true),
                layoutText(QStringLiteral("lblLocation"), {252, 410, 400, 30}, location, true),
                layoutText(QStringLiteral("lblShipmentID"), {8, 410, 400, 30}, line, true),
                layoutText(QStringLiteral("lblUnit"), {247, 120, 100, 30}, line, true),
                layoutPicture(QStringLiteral("imgBarcode"), {-5, 420, 400, 270}, true)};
    l.texts = {{QStringLiteral("lblBox"), BindingSource::BoxNo, {}},
               {QStringLiteral("lblLocation"), BindingSource::Location, {}},
               {QStringLiteral("lblUnit"), BindingSource::UnitsCaptioned, {}},
               {QStringLiteral("lblShipmentID"), BindingSource::ShipmentId, {}}};
    return l;
}

LabelLayout m30UpLabel() {
    LabelLayout l = itemLayout(QStringLiteral("M30UpLabel"), {189, 72}, {1800, 320}, {1800, 320});
    l.noBitmapMessage = QStringLiteral("Cannot create labels");
    const LabelTextStyle small{7, false, Qt::AlignLeft | Qt::AlignVCenter, true};
    l.fields = {layoutText(kNameOutlet, {8, 59, 173, 9}, small), layoutText(kConditionOutlet, {8, 50, 173, 9}, small),
                layoutPicture(kImageOutlet, {8, 16, 173, 33}),
                layoutText(kCodeOutlet, {8, 5, 173, 10.5}, kCodeTextStyle)};
    // The warehouse text is not shown on the sheet.
    l.texts = {{kNameOutlet, BindingSource::Name, {}},
               {kConditionOutlet, BindingSource::Condition, {}},
               {kCodeOutlet, BindingSource::Barcode, {}}};
    return l;
}

std::vector<LabelLayout> buildLayouts() {
    using F = LabelLayout::Failures;
    const QSizeF dymoTall{80.64, 252};
    const QSizeF dymoShort{72, 152.64};
    const QSizeF brotherTall{82.08, 254.88};
    const QSizeF wide225{162, 90};
    const QSizeF wide262{188.64, 72};
    const QSizeF wide2by1{144, 72};
    return {
        // FNSKU item labels.
        fnskuTall(QStringLiteral("Dymo_113by350"), dymoTall, {2000, 77}, {2000, 300}, kDymo113by350, 7),
        fnskuTall(QStringLiteral("Dymo_100by212"), dymoShort, {1400, 77}, {1400, 300}, kDymo100by212, 6),
        fnskuWide(QStringLiteral("Dymo_225by125"), wide225, {1400, 280}),
        fnskuWide(QStringLiteral("Rollo_225by125"), wide225, {1200, 320}),
        fnskuWide(QStringLiteral("Rollo_262by100"), wide262, {1200, 200}),
        fnskuWide(QStringLiteral("Rollo_2by1"), wide2by1, {1500, 320}),
        fnskuTall(QStringLiteral("Brother_114by350"), brotherTall, {500, 80}, {500, 80}, kBrother114by350, 7),
        fnskuWide(QStringLiteral("Brother_240by110"), {172.8, 79.2}, {1200, 260}),
        fnskuWide(QStringLiteral("Zebra_225by125"), wide225, {1200, 320}, QStringLiteral("imgBarcode"),
                  QStringLiteral("TXTFNSKU")),
        fnskuWide(QStringLiteral("Zebra_262by100"), wide262, {1200, 200}),
        // Product-id labels.
        productIdTall(QStringLiteral("ProductId_113by350"), dymoTall, {2000, 77}, {2000, 300}, kDymo113by350, false,
                      true, 7),
        productIdTall(QStringLiteral("ProductId_114by350"), brotherTall, {500, 80}, {500, 80}, kBrother114by350,
                      false, false, 7),
        productIdTall(QStringLiteral("ProductId_100by212"), dymoShort, {1400, 77}, {1400, 300}, kDymo100by212, true,
                      true, 6),
        productIdWide(QStringLiteral("ProductId_225by125"), wide225, {1400, 280}),
        productIdWide(QStringLiteral("ProductId_2by1"), wide2by1, {1500, 320}),
        productIdWide(QStringLiteral("ProductId_262by100"), wide262, {1200, 200}),
        // Box-id labels.
        boxIdWide(QStringLiteral("BoxID_225by125"), wide225, F::Raised),
        boxIdWide(QStringLiteral("BoxId_2by1"), wide2by1, F::Raised),
        boxIdWide(QStringLiteral("BoxId_262by100"), wide262, F::Dropped),
        boxIdTall(QStringLiteral("BoxId_114by350"), brotherTall, {5, 250, 250, 40}, {35, 250, 250, 35}, 24, 13),
        boxIdTall(QStringLiteral("BoxId_113by350"), dymoTall, {5, 250, 250, 40}, {35, 250, 250, 35}, 24, 13),
        boxIdTall(QStringLiteral("BoxId_100by212"), dymoShort, {5, 150, 150, 40}, {30, 150, 150, 30}, 20, 11),
        // Box-content labels and the 30-up cell.
        boxLabel850by850(),
        boxLabel400by600(),
        m30UpLabel(),
    };
}

struct LayoutTable {
    std::vector<LabelLayout> layouts = buildLayouts();
    QHash<QString, size_t> index;
    LayoutTable() {
        for (size_t i = 0; i < layouts.size(); ++i) index.insert(layouts[i].name, i);
    }
};

const LayoutTable& layoutTable() {
    static const LayoutTable table;
    return table;
}

}  // namespace

const LabelLayout* LabelLayouts::named(const QString& name) {
    const LayoutTable& table = layoutTable();
    const auto it = table.index.constFind(name);
    return it == table.index.cend() ? nullptr : &table.layouts[*it];
}

QStringList LabelLayouts::names() {
    QStringList out;
    for (const LabelLayout& l : layoutTable().layouts) out << l.name;
    return out;
}

QString LabelLayouts::boxIdHeading() { return QStringLiteral("BOX ID"); }

QString LabelLayouts::notForFBA() { return QStringLiteral("(Label not suitable for FBA)"); }
