/*
 * Presents the lines of a batch as an editable Qt table with a text filter and sorting. m_full
 * holds the lines as given and m_shown those on display, in display order; row numbers refer to
 * m_shown, while the summary counts m_full. Cell edits from setData() go through setObjectValue(),
 * which writes to the line, signals the view and then calls the optional callbacks. The table
 * keeps bare pointers and deletes no line, so the lines must outlive their stay in it.
 */
#include "sta/BatchLineTable.h"
#include "platform/CountText.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/Predicate.h"
#include "app/store/StoreEntities.h"

#include <QColor>

#include <algorithm>

namespace {

// The position in this list is the column number, both in identifier() and in columnOf(). The
// titles below are read by the same number, so the two lists must keep the same order and length.
const char* const kLineColumnIds[] = {"select", "sku", "name", "condition", "qty",
                                      "prepowner", "labelowner", "asin", "fnsku", "exp"};
const char* const kLineColumnTitles[] = {"", "SKU", "Title", "Condition", "Qty",
                                         "Prep. Owner", "Label Owner", "ASIN", "FNSKU", "Exp. Date"};

// Covers the columns that hold plain text. The check box and the quantity fall to the default,
// because callers handle them by type first.
QString lineText(const BatchDetails* line, int column) {
    switch (column) {
    case BatchLineTable::Sku: return line->sku();
    case BatchLineTable::Name: return line->name();
    case BatchLineTable::Condition: return line->condition();
    case BatchLineTable::PrepOwner: return line->prepowner();
    case BatchLineTable::LabelOwner: return line->labelowner();
    case BatchLineTable::Asin: return line->asin();
    case BatchLineTable::Fnsku: return line->fnsku();
    case BatchLineTable::Exp: return line->exp();
    default: return QString();
    }
}

}  // namespace

BatchLineTable::BatchLineTable(QObject* parent) : QAbstractTableModel(parent) {}

QString BatchLineTable::identifier(int column) {
    return column >= 0 && column < ColumnCount ? QLatin1String(kLineColumnIds[column]) : QString();
}

int BatchLineTable::columnOf(const QString& identifier) {
    for (int c = 0; c < ColumnCount; ++c) {
        if (identifier == QLatin1String(kLineColumnIds[c])) return c;
    }
    return -1;
}

QStringList BatchLineTable::ownerChoices() {
    return {QStringLiteral("SELLER"), QStringLiteral("AMAZON"), QStringLiteral("NONE")};
}

// Replaces the lines and drops the filter and sort order in force. The folded texts have to be
// rebuilt with them, since filter() reads them by the index of m_full.
void BatchLineTable::setLines(const QList<BatchDetails*>& lines) {
    beginResetModel();
    m_full = lines;
    m_shown = lines;
    rebuildFolded();
    endResetModel();
}

// Folds SKU and name once per set of lines, so that filtering doesn't repeat it on each search.
// Edits through this table can't make the texts stale, as neither column can be changed here.
void BatchLineTable::rebuildFolded() {
    m_foldedSku.clear();
    m_foldedName.clear();
    m_foldedSku.reserve(m_full.size());
    m_foldedName.reserve(m_full.size());
    for (const BatchDetails* line : m_full) {
        m_foldedSku.append(Predicate::foldCaseAndDiacritics(line->sku()));
        m_foldedName.append(Predicate::foldCaseAndDiacritics(line->name()));
    }
}

// Searches m_full each time, so a shorter text brings lines back. The lines come back in the order
// of setLines(), so a sort has to be applied again afterwards. Blank text shows everything.
void BatchLineTable::filter(const QString& text) {
    const QString wanted = Utilities::TrimString(text);
    beginResetModel();
    if (wanted.isEmpty()) {
        m_shown = m_full;
    } else {
        const QString needle = Predicate::foldCaseAndDiacritics(wanted);
        m_shown.clear();
        for (qsizetype i = 0; i < m_full.size(); ++i) {
            if (m_foldedSku[i].contains(needle) || m_foldedName[i].contains(needle)) m_shown.append(m_full[i]);
        }
    }
    endResetModel();
}

// Sorts the shown lines and leaves m_full alone, because the folded texts are matched to it by
// index. An unknown identifier changes nothing.
void BatchLineTable::sortBy(const QString& identifier, bool ascending) {
    const int column = columnOf(identifier);
    if (column < 0) return;
    auto key = [column](const BatchDetails* a, const BatchDetails* b) -> int {
        // Compared as numbers, so 9 comes before 10; as text, "10" would come first.
        if (column == Qty) return a->qty() < b->qty() ? -1 : (a->qty() > b->qty() ? 1 : 0);
        if (column == Select) return int(a->active()) - int(b->active());
        return lineText(a, column).compare(lineText(b, column), Qt::CaseInsensitive);
    };
    beginResetModel();
    std::stable_sort(m_shown.begin(), m_shown.end(), [&](const BatchDetails* a, const BatchDetails* b) {
        const int c = key(a, b);
        // Descending turns the test round instead of reversing the result, so lines with equal
        // keys keep their earlier order both ways.
        return ascending ? c < 0 : c > 0;
    });
    endResetModel();
}

// Sets the flag on the lines the filter shows and leaves hidden ones as they are. It answers the
// lines that really changed and calls neither summaryChanged nor lineEdited, so the caller has to
// follow up from that list.
QList<BatchDetails*> BatchLineTable::setShownActive(bool active) {
    QList<BatchDetails*> changed;
    for (BatchDetails* line : std::as_const(m_shown)) {
        if (line->active() == active) continue;
        line->setActive(active);
        changed.append(line);
    }
    if (!changed.isEmpty() && !m_shown.isEmpty()) {
        emit dataChanged(index(0, 0), index(int(m_shown.size()) - 1, ColumnCount - 1));
    }
    return changed;
}

// Counts over all lines, so a filter doesn't alter the figures. With an active line of 4 units and
// an inactive one of 6, the result is 2 SKUs, 1 selected and 4 units.
BatchLineTable::Summary BatchLineTable::summary() const {
    Summary s;
    for (const BatchDetails* line : m_full) {
        ++s.skus;
        if (!line->active()) continue;
        ++s.selected;
        s.units += qint64(qint32(line->qty()));
    }
    return s;
}

QVariant BatchLineTable::objectValue(const QString& identifier, int row) const {
    if (row < 0 || row >= m_shown.size()) return {};
    const BatchDetails* line = m_shown[row];
    const int column = columnOf(identifier);
    if (column == Select) return line->active();
    // A quantity that was not set gives an empty cell, which differs from a stored 0.
    if (column == Qty) return line->isNull(QStringLiteral("qty")) ? QVariant() : QVariant(qint32(line->qty()));
    if (column < 0) return {};
    const QString text = lineText(line, column);
    return text.isNull() ? QVariant() : QVariant(text);
}

// Writes one cell and answers whether it was taken. A refused quantity, a column that can't be
// edited or a row out of range returns before any signal or callback, so listeners hear of
// accepted edits only.
bool BatchLineTable::setObjectValue(const QVariant& value, const QString& identifier, int row) {
    if (row < 0 || row >= m_shown.size()) return false;
    BatchDetails* line = m_shown[row];
    const int column = columnOf(identifier);
    switch (column) {
    case Select:
        line->setActive(value.toBool());
        break;
    case Qty: {
        // A count the seller types: a whole number within what a line takes,
        // or refused with the quantity as it was.
        const CountText::Read typed = CountText::read(value.toString(), CountText::kLargestCount);
        if (!typed.ok()) {
            Utilities::ShowMessage_title_isError(CountText::refusalText(typed, CountText::kLargestCount),
                                                 QStringLiteral("Invalid"), true);
            return false;
        }
        line->setQty(typed.value);
        break;
    }
    case PrepOwner:
        line->setPrepowner(value.toString());
        break;
    case LabelOwner:
        line->setLabelowner(value.toString());
        break;
    case Exp: {
        // Kept as typed when it reads as a date of the marketplace's pattern; else no value.
        const QString text = value.toString();
        // Text that doesn't read as a date clears the stored value, and this still counts as an
        // accepted edit.
        line->setValue(QStringLiteral("exp"), m_expiry.read(text) ? QVariant(text) : QVariant());
        break;
    }
    default:
        return false;
    }
    // The whole row is signalled, not just the cell, because the active flag also decides the text
    // colour of the other columns.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    if ((column == Select || column == Qty) && summaryChanged) summaryChanged();
    if (lineEdited) lineEdited(line);
    return true;
}

QColor BatchLineTable::textColour(int row) const {
    if (row < 0 || row >= m_shown.size()) return {};
    // An invalid colour stands for the view's own text colour; data() turns it into an empty
    // value.
    return m_shown[row]->active() ? QColor() : QColor(Qt::red);
}

int BatchLineTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

int BatchLineTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BatchLineTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_shown.size()) return {};
    const int column = index.column();
    switch (role) {
    case Qt::CheckStateRole:
        if (column == Select) return m_shown[index.row()]->active() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The check box column carries no text, otherwise the view would print the flag beside the
        // box.
        if (column == Select) return {};
        return objectValue(identifier(column), index.row());
    case Qt::ForegroundRole: {
        const QColor colour = textColour(index.row());
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return {};
    }
}

bool BatchLineTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    if (index.column() == Select) {
        if (role != Qt::CheckStateRole) return false;
        // The view sends a check state as a number; anything but Checked clears the flag.
        return setObjectValue(value.toInt() == Qt::Checked, identifier(Select), index.row());
    }
    if (role != Qt::EditRole) return false;
    return setObjectValue(value, identifier(index.column()), index.row());
}

// The editable columns must match the cases setObjectValue() accepts. A column opened here without
// a case there would take typing and then refuse it.
Qt::ItemFlags BatchLineTable::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case Select: return f | Qt::ItemIsUserCheckable;
    case Qty:
    case PrepOwner:
    case LabelOwner:
    case Exp: return f | Qt::ItemIsEditable;
    default: return f;
    }
}

QVariant BatchLineTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    return QLatin1String(kLineColumnTitles[section]);
}
