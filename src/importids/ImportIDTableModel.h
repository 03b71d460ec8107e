#pragma once
// The Import IDs window's table: one row per record of the window's list,
// read from a snapshot taken at each reload (GUI thread). Columns by
// identifier: "colsourceid" (editable), "coltitle", "colproductid",
// "colrank", "colvalid", "productgroup", "binding", "price", "restriction"
// (in red) and, with automatic replenishment, "replist_sku".
#include "catalog/OVProductDetails.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

class ImportIDTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Told when an identifier cell was edited: the row and the text as typed.
    using EditHandler = std::function<void(int row, const QString& text)>;

    ImportIDTableModel(bool withReplenishment, QObject* parent = nullptr);

    void setEditHandler(EditHandler handler) { m_onEdit = std::move(handler); }
    // Shows `records` from now on.
    void reload(const QList<OVProductDetails>& records);

    const QStringList& columnIds() const { return m_columns; }
    int columnOf(const QString& id) const { return int(m_columns.indexOf(id)); }
    // The text of a column's cell for a record (Data model of the window).
    // The price of a record that could not be priced is this text, in red,
    // with the failure in its tool tip.
    static QString cellText(const OVProductDetails& record, const QString& columnId);
    static QString unpricedText() { return QStringLiteral("Not priced"); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QStringList m_columns;
    QList<OVProductDetails> m_records;
    EditHandler m_onEdit;
};
