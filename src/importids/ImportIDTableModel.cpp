#include "importids/ImportIDTableModel.h"

#include <QBrush>
#include <QColor>

namespace {

QString titleOfColumn(const QString& id) {
    if (id == QLatin1String("colsourceid")) return QObject::tr("ID");
    if (id == QLatin1String("coltitle")) return QObject::tr("Title");
    if (id == QLatin1String("colproductid")) return QObject::tr("ASIN");
    if (id == QLatin1String("colrank")) return QObject::tr("Rank");
    if (id == QLatin1String("colvalid")) return QObject::tr("Found");
    if (id == QLatin1String("productgroup")) return QObject::tr("Product Group");
    if (id == QLatin1String("binding")) return QObject::tr("Binding");
    if (id == QLatin1String("price")) return QObject::tr("Price");
    if (id == QLatin1String("restriction")) return QObject::tr("Restriction");
    if (id == QLatin1String("replist_sku")) return QObject::tr("Existing SKU");
    return id;
}

}  // namespace

ImportIDTableModel::ImportIDTableModel(bool withReplenishment, QObject* parent) : QAbstractTableModel(parent) {
    m_columns = {QStringLiteral("colsourceid"),  QStringLiteral("coltitle"), QStringLiteral("colproductid"),
                 QStringLiteral("colrank"),      QStringLiteral("colvalid"), QStringLiteral("productgroup"),
                 QStringLiteral("binding"),      QStringLiteral("price"),    QStringLiteral("restriction")};
    if (withReplenishment) m_columns.append(QStringLiteral("replist_sku"));
}

void ImportIDTableModel::reload(const QList<OVProductDetails>& records) {
    beginResetModel();
    m_records = records;
    endResetModel();
}

QString ImportIDTableModel::cellText(const OVProductDetails& r, const QString& id) {
    if (id == QLatin1String("colsourceid")) return r.sourceid;
    if (id == QLatin1String("coltitle")) return r.title.isNull() ? QStringLiteral("") : r.title;
    if (id == QLatin1String("colproductid")) return r.ASIN.isNull() ? QStringLiteral("") : r.ASIN;
    if (id == QLatin1String("colrank")) return r.saleRank.isNull() ? QStringLiteral("") : r.saleRankformated;
    if (id == QLatin1String("colvalid")) return r.isvalid ? QStringLiteral("Y") : QStringLiteral("N");
    if (id == QLatin1String("productgroup")) return r.productGroup.isNull() ? QStringLiteral("") : r.productGroup;
    if (id == QLatin1String("binding")) return r.binding.isNull() ? QStringLiteral("") : r.binding;
    if (id == QLatin1String("price")) {
        return r.priceError.isEmpty() ? QString::asprintf("%.2f", double(r.price)) : unpricedText();
    }
    if (id == QLatin1String("restriction")) return r.restriction.isNull() ? QStringLiteral("") : r.restriction;
    if (id == QLatin1String("replist_sku")) return r.replist_sku;
    return QString();
}

int ImportIDTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

int ImportIDTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ImportIDTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_records.size() || index.column() >= m_columns.size()) return {};
    const OVProductDetails& record = m_records[index.row()];
    const QString& id = m_columns[index.column()];
    if (role == Qt::DisplayRole || role == Qt::EditRole) return cellText(record, id);
    // Long texts read whole in a tool tip; an unpriced record's price tells why.
    if (role == Qt::ToolTipRole && id == QLatin1String("price") && !record.priceError.isEmpty()) {
        return record.priceError;
    }
    if (role == Qt::ToolTipRole && (id == QLatin1String("coltitle") || id == QLatin1String("restriction"))) {
        const QString text = cellText(record, id);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    const bool marked = (id == QLatin1String("restriction") && !record.restriction.isEmpty()) ||
                        (id == QLatin1String("price") && !record.priceError.isEmpty());
    if (role == Qt::ForegroundRole && marked) return QBrush(QColor(Qt::red));
    return {};
}

QVariant ImportIDTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_columns.size()) return {};
    return titleOfColumn(m_columns[section]);
}

Qt::ItemFlags ImportIDTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_columns.value(index.column()) == QLatin1String("colsourceid")) f |= Qt::ItemIsEditable;
    return f;
}

bool ImportIDTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_records.size()) return false;
    if (m_columns.value(index.column()) != QLatin1String("colsourceid")) return false;
    const QString text = value.toString();
    m_records[index.row()].sourceid = text;
    emit dataChanged(index, index);
    if (m_onEdit) m_onEdit(index.row(), text);
    return true;
}
