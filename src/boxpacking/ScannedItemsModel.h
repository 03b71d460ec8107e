#pragma once
// The scanned-items grid's model: row n is line n of the window's scanned
// lines. Columns by identifier: colrow (number from 1), colimg (picture),
// colfnsku (the title block, rich text), colpackgroup (the pack group's name
// on its colour), colbox, colqty, colexpdate (editable). An edit is handed to
// the window, which decides what is stored; the cell then shows the line as
// it stands. GUI thread.
#include "boxpacking/records/ShipmentItem.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class ScannedItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using EditHandler = std::function<void(int row, const QString& column, const QString& text)>;
    // The picture of an address; a null pixmap while none is known (the
    // model asks again when told that pictures changed).
    using PictureSource = std::function<QPixmap(const QString& url)>;

    ScannedItemsModel(const QList<ShipmentItemPtr>& lines, QObject* parent = nullptr);

    static const QStringList& columnIds();
    static int columnOf(const QString& id) { return int(columnIds().indexOf(id)); }

    void setEditHandler(EditHandler handler) { m_edit = std::move(handler); }
    void setPictureSource(PictureSource source) { m_pictures = std::move(source); }
    // The whole list may have changed.
    void reload();
    // The line at `row` changed.
    void rowChanged(int row);
    void picturesChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    const QList<ShipmentItemPtr>& m_lines;
    EditHandler m_edit;
    PictureSource m_pictures;
};

// Draws the title block's rich text, word-wrapped in its cell.
class RichTextCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
