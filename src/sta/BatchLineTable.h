#pragma once
// The SKU lines of the Create Workflow window as its item table shows them:
// every line of the batch (full_data, store order), the lines shown
// (filteredData) after the search filter and the sort, the edits of the
// editable columns, select-all over the shown lines and the summary counts.
//
// Columns by identifier: "select" (active, a check box), "sku", "name",
// "condition", "qty", "prepowner", "labelowner", "asin", "fnsku", "exp".
// Edits change the line at once and are handed to `lineEdited` (which writes
// the line to the store); an excluded line's text is red.
//
// The filter is trimmed and matches the SKU or the title, ignoring letter
// case and diacritics, in store order; a filter leaves the order of the
// lines as stored until the sort changes next. GUI thread.
#include "sta/ExpiryDateFormat.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class BatchDetails;

class BatchLineTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Select, Sku, Name, Condition, Qty, PrepOwner, LabelOwner, Asin, Fnsku, Exp, ColumnCount };

    // The counts of the summary line, over every line whatever the filter.
    struct Summary {
        qint32 skus = 0;      // lines
        qint32 selected = 0;  // lines that are part of the plan
        qint64 units = 0;     // their quantities (each up to a 32-bit count, so the sum is wider)
    };

    explicit BatchLineTable(QObject* parent = nullptr);

    static QString identifier(int column);
    static int columnOf(const QString& identifier);  // -1 for an unknown identifier
    // The owners the program writes.
    static QStringList ownerChoices();

    void setExpiryFormat(const ExpiryDateFormat& format) { m_expiry = format; }
    // Takes the lines (every line of the batch, store order); shows them all.
    void setLines(const QList<BatchDetails*>& lines);
    const QList<BatchDetails*>& fullData() const { return m_full; }
    const QList<BatchDetails*>& filteredData() const { return m_shown; }

    // Shows the lines whose SKU or title holds the trimmed text; all for an empty one.
    void filter(const QString& text);
    // Sorts the shown lines by a column's value.
    void sortBy(const QString& identifier, bool ascending);
    // Includes (or excludes) every shown line that differs; answers the lines changed.
    QList<BatchDetails*> setShownActive(bool active);
    Summary summary() const;

    // The value a column shows for a shown line (an invalid value for an unknown column).
    QVariant objectValue(const QString& identifier, int row) const;
    // Applies an edit of a column to a shown line; false when nothing was written.
    bool setObjectValue(const QVariant& value, const QString& identifier, int row);
    // The text colour of a shown line: red when it is excluded.
    QColor textColour(int row) const;

    // Called after every edit with the edited line.
    std::function<void(BatchDetails*)> lineEdited;
    // Called after an edit that changes the summary ("select", "qty").
    std::function<void()> summaryChanged;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void rebuildFolded();

    QList<BatchDetails*> m_full;
    QList<BatchDetails*> m_shown;
    QVector<QString> m_foldedSku;   // per line of m_full
    QVector<QString> m_foldedName;
    ExpiryDateFormat m_expiry{false};
};
