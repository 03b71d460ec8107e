#include "mftickets/TicketLabelLayouts.h"

#include <QHash>

#include <vector>

namespace {

using SizeKind = TicketLabelSize::Kind;

// A text style of a ticket label field.
struct TicketTextStyle {
    qreal size = 8;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool elide = false;
};

constexpr Qt::Alignment kTicketCentred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kTicketLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kTicketRight = Qt::AlignRight | Qt::AlignVCenter;

// The layouts' frames are written from the label's top edge down; a
// LabelField's frame has its origin at the bottom-left corner, y upwards.
QRectF fromTop(qreal labelHeight, qreal x, qreal top, qreal width, qreal height) {
    return QRectF(x, labelHeight - top - height, width, height);
}

LabelField ticketText(const QString& outlet, QRectF frame, const TicketTextStyle& style, bool turned = false) {
    LabelField f;
    f.outlet = outlet;
    f.kind = LabelField::Kind::Text;
    f.frame = frame;
    f.turned = turned;
    f.fontSize = style.size;
    f.bold = style.bold;
    f.alignment = style.alignment;
    f.elide = style.elide;
    return f;
}

LabelField ticketPicture(QRectF frame, bool turned = false) {
    LabelField f;
    f.outlet = QStringLiteral("txtImage");
    f.kind = LabelField::Kind::Picture;
    f.frame = frame;
    f.turned = turned;
    return f;
}

// The ticket layouts fill their fields in code (TicketLabel); the layout
// description carries only the label's size and its fields.
LabelLayout ticketLayout(const QString& name, QSizeF size, QList<LabelField> fields) {
    LabelLayout l;
    l.name = name;
    l.size = size;
    l.record = LabelLayout::Record::Item;
    l.failures = LabelLayout::Failures::Reported;
    l.fields = std::move(fields);
    return l;
}

// The roll labels, top down: ticket number, SKU, symbol, condition, title,
// print time.
struct RollMetrics {
    qreal margin, number, numberFont, sku, skuFont, symbol, line, lineFont;
};

LabelLayout rollLayout(const QString& name, QSizeF size, const RollMetrics& m) {
    const qreal w = size.width() - 2 * m.margin;
    const qreal h = size.height();
    qreal y = m.margin;
    QList<LabelField> fields;
    fields << ticketText(QStringLiteral("txtTicketNumber"), fromTop(h, m.margin, y, w, m.number),
                         {m.numberFont, true, kTicketCentred, true});
    y += m.number + 2;
    fields << ticketText(QStringLiteral("txtSKU"), fromTop(h, m.margin, y, w, m.sku), {m.skuFont, true, kTicketCentred, true});
    y += m.sku + 3;
    fields << ticketPicture(fromTop(h, m.margin, y, w, m.symbol));
    y += m.symbol + 4;
    fields << ticketText(QStringLiteral("txtCondition"), fromTop(h, m.margin, y, w, m.line),
                         {m.lineFont, false, kTicketLeft, true});
    y += m.line + 1;
    fields << ticketText(QStringLiteral("txtTitle"), fromTop(h, m.margin, y, w, m.line), {m.lineFont, false, kTicketLeft, true});
    y += m.line + 1;
    fields << ticketText(QStringLiteral("lblPrintedDate"), fromTop(h, m.margin, y, w, m.line),
                         {m.lineFont - 1, false, kTicketLeft, false});
    return ticketLayout(name, size, fields);
}

// The wide compact labels, top down: ticket number with the ASIN at its
// right, SKU, symbol, title.
struct CompactMetrics {
    qreal margin, number, numberFont, asinFont, sku, skuFont, symbol, title, titleFont;
};

LabelLayout compactLayout(const QString& name, QSizeF size, const CompactMetrics& m) {
    const qreal w = size.width() - 2 * m.margin;
    const qreal h = size.height();
    qreal y = m.margin;
    QList<LabelField> fields;
    fields << ticketText(QStringLiteral("txtTicketNumber"), fromTop(h, m.margin, y, w * 0.55, m.number),
                         {m.numberFont, true, kTicketLeft, true});
    fields << ticketText(QStringLiteral("txtASIN"), fromTop(h, m.margin + w * 0.55, y, w * 0.45, m.number),
                         {m.asinFont, false, kTicketRight, true});
    y += m.number + 1;
    fields << ticketText(QStringLiteral("txtSKU"), fromTop(h, m.margin, y, w, m.sku), {m.skuFont, true, kTicketLeft, true});
    y += m.sku + 1;
    fields << ticketPicture(fromTop(h, m.margin, y, w, m.symbol));
    y += m.symbol + 1;
    fields << ticketText(QStringLiteral("txtTitle"), fromTop(h, m.margin, y, w, m.title),
                         {m.titleFont, false, kTicketLeft, true});
    return ticketLayout(name, size, fields);
}

// The tall narrow label read sideways: five fields turned a quarter
// clockwise, at the frames the label is known by (x, y, width, height; y
// upwards from the bottom-left corner). The title's and the ticket number's
// frames cover the same strip along the label's left edge and overlap along
// it, so each keeps its text to one side of the strip: the title towards the
// edge (a turned field's bottom), the number and the ASIN beside it.
LabelLayout turnedLayout() {
    constexpr Qt::Alignment towardsEdge = Qt::AlignLeft | Qt::AlignBottom;
    constexpr Qt::Alignment awayFromEdge = Qt::AlignLeft | Qt::AlignTop;
    QList<LabelField> fields;
    fields << ticketPicture({45, 252, 250, 35}, true);
    fields << ticketText(QStringLiteral("txtASIN"), {16, 85, 100, 30}, {8, false, awayFromEdge, true}, true);
    fields << ticketText(QStringLiteral("txtTicketNumber"), {1, 85, 100, 30}, {11, true, awayFromEdge, true}, true);
    fields << ticketText(QStringLiteral("txtSKU"), {27, 252, 252, 20}, {8, true, kTicketLeft, true}, true);
    fields << ticketText(QStringLiteral("txtTitle"), {1, 252, 195, 30}, {7, false, towardsEdge, true}, true);
    return ticketLayout(QStringLiteral("TicketLabel_1per7_3and1per2"), {82.8, 252}, fields);
}

struct TicketLayoutTable {
    std::vector<LabelLayout> layouts;
    QHash<QString, size_t> index;
    TicketLayoutTable() {
        layouts.push_back(rollLayout(QStringLiteral("TicketLabel_3_1per8RollStar"), {216, 567},
                                     {8, 40, 26, 18, 12, 80, 16, 10}));
        layouts.push_back(rollLayout(QStringLiteral("TicketLabel_2_1per4byroll"), {162, 432},
                                     {6, 32, 20, 16, 10, 80, 14, 9}));
        layouts.push_back(rollLayout(QStringLiteral("TicketLabel_2_516"), {166.5, 288},
                                     {6, 32, 20, 16, 10, 62, 14, 9}));
        layouts.push_back(compactLayout(QStringLiteral("TicketLabel_2and1per4"), {162, 90},
                                        {4, 16, 12, 7, 11, 8, 40, 12, 7}));
        layouts.push_back(compactLayout(QStringLiteral("TicketLabel_231and748"), {538.56, 166.32},
                                        {10, 34, 26, 12, 20, 14, 70, 18, 12}));
        layouts.push_back(turnedLayout());
        for (size_t i = 0; i < layouts.size(); ++i) index.insert(layouts[i].name, i);
    }
};

const TicketLayoutTable& ticketLayoutTable() {
    static const TicketLayoutTable table;
    return table;
}

}  // namespace

const QList<TicketLabelSize>& TicketLabelLayouts::sizes() {
    static const QList<TicketLabelSize> sizes = {
        {QStringLiteral("3 1/8\" Continuous Roll"), QStringLiteral("TicketLabel_3_1per8RollStar"), {216, 567}, 0,
         SizeKind::Roll, {1400, 400}},
        {QStringLiteral("2 7/16\" Continuous Roll"), QStringLiteral("TicketLabel_2_1per4byroll"), {162, 432}, 0,
         SizeKind::Roll, {800, 400}},
        {QStringLiteral("2 5/16\" by 4\" (30256)"), QStringLiteral("TicketLabel_2_516"), {166.5, 288}, 0,
         SizeKind::Roll, {1200, 400}},
        {QStringLiteral("2 1/4\" x 1 1/4\""), QStringLiteral("TicketLabel_2and1per4"), {162, 90}, 1,
         SizeKind::Compact, {1800, 400}},
        {QStringLiteral("7.48\" x 2.31\""), QStringLiteral("TicketLabel_231and748"), {538.56, 166.32}, 1,
         SizeKind::Compact, {2500, 700}},
        {QStringLiteral("1 1/7\" x 3 1/2\""), QStringLiteral("TicketLabel_1per7_3and1per2"), {82.8, 252}, 0,
         SizeKind::Compact, {2800, 400}},
    };
    return sizes;
}

QString TicketLabelLayouts::starRollName() { return QStringLiteral("3 1/8\" Continuous Roll (Star)"); }

const TicketLabelSize* TicketLabelLayouts::sizeNamed(const QString& name) {
    const QList<TicketLabelSize>& all = sizes();
    if (name == starRollName()) return &all.first();
    for (const TicketLabelSize& size : all) {
        if (size.name == name) return &size;
    }
    return nullptr;
}

const LabelLayout* TicketLabelLayouts::layoutNamed(const QString& layout) {
    const TicketLayoutTable& table = ticketLayoutTable();
    const auto it = table.index.constFind(layout);
    return it == table.index.cend() ? nullptr : &table.layouts[*it];
}
