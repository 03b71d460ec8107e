#pragma once
#include <QComboBox>
#include <QStringList>

class QStandardItemModel;

// A combo box of the price sources grouped under headers ("-- USED --"...)
// that can never be chosen: whichever way a selection arrives, a header is
// replaced by the last valid entry, or the combo is cleared when there was
// none. The entries are built on first use.
class PriceCombox : public QComboBox {
    Q_OBJECT
public:
    explicit PriceCombox(QWidget* parent = nullptr);

    // Builds the entries on the first call.
    void ensureInitialized();
    void buildPrices();

    // ---- data source
    qsizetype numberOfItemsInComboBox();
    // A header as bold text in the disabled-text colour (Qt::FontRole and
    // Qt::ForegroundRole of the entry), a price source as plain text; the
    // entry's text, or "" outside the list.
    QString comboBox_objectValueForItemAtIndex(qsizetype index);

    bool isValidIndex(qsizetype index) const;
    bool isGroupItemAtIndex(qsizetype index) const;
    // The entry at the selected index, or "" when none is selected.
    QString selectedItemValue() const;

    // ---- selection
    void selectItemAtIndex(qsizetype index);
    void selectItemWithObjectValue(const QString& text);

    // ---- delegate
    void comboBoxSelectionIsChanging(qsizetype highlighted);
    void comboBoxSelectionDidChange();
    void comboBoxWillPopUp();

    qsizetype lastSelectedIndex() const { return m_lastSelectedIndex; }
    const QStringList& items() const { return m_items; }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void selectIndex(qsizetype index);
    void clearSelection();
    void restoreLastOrClear();

    QStringList m_items;
    QStandardItemModel* m_model = nullptr;
    qsizetype m_lastSelectedIndex = -1;
    bool m_built = false;
    bool m_adjusting = false;
};
