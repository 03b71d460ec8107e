/*
 * Presents a list of scanned lines owned elsewhere as a table and draws its rich-text cells. The
 * model copies no lines: data() reads the list at each request, so whoever changes it must call
 * reload() or rowChanged() for the views to follow. Columns are told apart by their identifier,
 * found from the position in columnIds(). Edits and pictures go through two handlers that are set
 * from outside, and without them cells cannot be changed and pictures stay blank.
 */
#include "boxpacking/ScannedItemsModel.h"

#include "boxpacking/records/ShipmentRowData.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace {

// The pack group's colour from "r,g,b"; invalid unless exactly three parts.
QColor packGroupColour(const QString& colors) {
    const QStringList parts = colors.split(QLatin1Char(','));
    if (parts.size() != 3) return QColor();
    return QColor::fromRgbF(float(parts[0].trimmed().toDouble() / 255.0), float(parts[1].trimmed().toDouble() / 255.0),
                            float(parts[2].trimmed().toDouble() / 255.0), 1.0f);
}

}  // namespace

// Only a reference to the list is kept, so the list has to outlive the model.
ScannedItemsModel::ScannedItemsModel(const QList<ShipmentItemPtr>& lines, QObject* parent)
    : QAbstractTableModel(parent), m_lines(lines) {}

const QStringList& ScannedItemsModel::columnIds() {
    // The order here is the column order, and the titles in headerData() must follow it.
    static const QStringList ids = {QStringLiteral("colrow"),       QStringLiteral("colimg"), QStringLiteral("colfnsku"),
                                    QStringLiteral("colpackgroup"), QStringLiteral("colbox"), QStringLiteral("colqty"),
                                    QStringLiteral("colexpdate")};
    return ids;
}

// The list has already changed when this is called, so the reset encloses nothing; it makes the
// views read everything again.
void ScannedItemsModel::reload() {
    beginResetModel();
    endResetModel();
}

void ScannedItemsModel::rowChanged(int row) {
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ScannedItemsModel::picturesChanged() {
    // An empty list has no last row to form a valid index from.
    if (rowCount() == 0) return;
    const int column = columnOf(QStringLiteral("colimg"));
    emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DecorationRole});
}

// A table's cells have no children, so a valid parent gives 0 here and in columnCount().
int ScannedItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }
int ScannedItemsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columnIds().size()); }

QVariant ScannedItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QStringList titles = {QStringLiteral("#"),   QStringLiteral("Image"), QStringLiteral("Product"),
                                       QStringLiteral("Pack group"), QStringLiteral("Box"), QStringLiteral("Qty"),
                                       QStringLiteral("Exp. Date")};
    return titles.value(section);
}

Qt::ItemFlags ScannedItemsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const QString id = columnIds().value(index.column());
    if (id == QLatin1String("colbox") || id == QLatin1String("colqty") || id == QLatin1String("colexpdate")) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant ScannedItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size()) return {};
    const ShipmentItem& line = *m_lines.at(index.row());
    const QString id = columnIds().value(index.column());
    // Both roles give the same text, so an editor opens with what the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (id == QLatin1String("colrow")) return QString::number(index.row() + 1);
        if (id == QLatin1String("colfnsku")) return line.buildFullNameBold();
        if (id == QLatin1String("colpackgroup")) return line.Warehouse;
        if (id == QLatin1String("colbox")) return QString::number(line.BoxNumber);
        if (id == QLatin1String("colqty")) return QString::number(line.Scanned);
        if (id == QLatin1String("colexpdate")) return line.expdate;
        return {};
    }
    if (role == Qt::DecorationRole && id == QLatin1String("colimg")) {
        if (line.URL.isEmpty() || !m_pictures) return {};
        const QPixmap picture = m_pictures(line.URL);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    // A valid colour ends the matter for this column, so its text stays white even when the box
    // number is invalid; without one the red test below still applies.
    if (id == QLatin1String("colpackgroup")) {
        const QColor colour = packGroupColour(line.colors);
        if (colour.isValid()) {
            if (role == Qt::BackgroundRole) return colour;
            if (role == Qt::ForegroundRole) return QColor(Qt::white);
            return {};
        }
    }
    // A line in a box number no box can have (stored by an older version)
    // has no tile: it is shown in red until its box is corrected.
    if (role == Qt::ForegroundRole && !ShipmentRowData::isValidBoxNumber(line.BoxNumber)) return QColor(Qt::red);
    return {};
}

// Hands the text to the edit handler and stores nothing itself. True means the edit was handed
// over, not that the value was accepted.
bool ScannedItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !m_edit) return false;
    const QString id = columnIds().value(index.column());
    m_edit(index.row(), id, value.toString());
    // The handler may have shortened the list, so the row is tested again before the cell is
    // announced.
    if (index.row() < rowCount()) emit dataChanged(index, index);
    return true;
}

// Draws in two passes: the style paints the cell with its text removed, then the text is laid out
// as HTML on top. Otherwise the markup itself would appear.
void RichTextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = opt.text;
    opt.text.clear();
    opt.widget ? opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget)
               : void();
    QTextDocument document;
    document.setDefaultFont(opt.font);
    document.setHtml(html);
    // Leaves 2 pixels on each side, so a cell 200 wide wraps its text at 196.
    document.setTextWidth(opt.rect.width() - 4);
    painter->save();
    painter->translate(opt.rect.topLeft() + QPoint(2, 2));
    // Keeps text taller than the cell from running into the next row.
    painter->setClipRect(QRect(0, 0, opt.rect.width() - 4, opt.rect.height() - 4));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = opt.palette;
    document.documentLayout()->draw(painter, context);
    // Undoes the shift and the clip, which would otherwise affect the cells painted next.
    painter->restore();
}
