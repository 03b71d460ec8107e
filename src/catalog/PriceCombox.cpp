/*
 * Shows a fixed list of price choices divided by header rows that can be seen but not chosen. The
 * list is built on first use, so methods that need the entries to be there call ensureInitialized
 * first. m_lastSelectedIndex remembers the last real choice; when a header or an unknown entry is
 * asked for, the selection returns to it, or to nothing if there is none. m_adjusting is set while
 * this class moves the selection itself, so that comboBoxSelectionDidChange answers only to
 * changes from elsewhere.
 */
#include "catalog/PriceCombox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStandardItemModel>
#include <QTimer>

PriceCombox::PriceCombox(QWidget* parent) : QComboBox(parent) {
    // The combo is its own data source: it shows the entries of its own model.
    m_model = new QStandardItemModel(this);
    setModel(m_model);
    setEditable(false);
    connect(this, &QComboBox::highlighted, this, [this](int index) { comboBoxSelectionIsChanging(index); });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_adjusting) comboBoxSelectionDidChange();
    });
}

void PriceCombox::ensureInitialized() {
    if (m_built) return;
    m_lastSelectedIndex = -1;
    buildPrices();
}

void PriceCombox::buildPrices() {
    if (m_built) return;
    // Set before the rows are added, so that a call back into ensureInitialized during the build
    // returns at once.
    m_built = true;
    m_items = {QStringLiteral("-- DEFAULT --"),    QStringLiteral("Default Price"),
               QStringLiteral("-- USED --"),       QStringLiteral("USED - Lowest MF"),
               QStringLiteral("USED - Lowest FBA"), QStringLiteral("USED - Buy Box"),
               QStringLiteral("USED - Lowest All"), QStringLiteral("-- NEW --"),
               QStringLiteral("NEW - Lowest MF"),  QStringLiteral("NEW - Lowest FBA"),
               QStringLiteral("NEW - Buy Box"),    QStringLiteral("NEW - Lowest All"),
               QStringLiteral("-- ALL --"),        QStringLiteral("ALL - Lowest")};
    const bool wasAdjusting = m_adjusting;
    m_adjusting = true;
    QFont headerFont = QApplication::font();
    headerFont.setBold(true);
    const QColor headerColour = palette().color(QPalette::Disabled, QPalette::Text);
    for (const QString& entry : m_items) {
        auto* item = new QStandardItem(entry);
        // The same prefix test as in isGroupItemAtIndex, so the rows drawn as headers (0, 2, 7 and
        // 12) are the ones refused as choices.
        if (entry.startsWith(QLatin1StringView("--"))) {
            item->setFlags(Qt::NoItemFlags);
            item->setFont(headerFont);
            item->setForeground(headerColour);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        m_model->appendRow(item);
    }
    setMaxVisibleItems(int(m_items.size()));
    // Qt selects a row by itself when the first one enters an empty combo, so the selection is
    // cleared once the list is full. This call also resets m_adjusting to false, which is why the
    // earlier value is put back afterwards.
    clearSelection();
    m_adjusting = wasAdjusting;
}

qsizetype PriceCombox::numberOfItemsInComboBox() {
    ensureInitialized();
    return m_items.size();
}

QString PriceCombox::comboBox_objectValueForItemAtIndex(qsizetype index) {
    ensureInitialized();
    return isValidIndex(index) ? m_items.at(index) : QStringLiteral("");
}

bool PriceCombox::isValidIndex(qsizetype index) const { return index >= 0 && index < m_items.size(); }

bool PriceCombox::isGroupItemAtIndex(qsizetype index) const {
    return isValidIndex(index) && m_items.at(index).startsWith(QLatin1StringView("--"));
}

QString PriceCombox::selectedItemValue() const {
    // Does not build the list: before the first use the index is -1 and the text is empty.
    const qsizetype index = currentIndex();
    return isValidIndex(index) ? m_items.at(index) : QStringLiteral("");
}

// Mutes only this class's own handler; other listeners of currentIndexChanged still hear the
// change. Callers must keep m_lastSelectedIndex up to date themselves.
void PriceCombox::selectIndex(qsizetype index) {
    m_adjusting = true;
    setCurrentIndex(int(index));
    m_adjusting = false;
}

void PriceCombox::clearSelection() {
    m_adjusting = true;
    setCurrentIndex(-1);
    m_adjusting = false;
}

void PriceCombox::restoreLastOrClear() {
    if (isValidIndex(m_lastSelectedIndex)) {
        selectIndex(m_lastSelectedIndex);
    } else {
        clearSelection();
    }
}

void PriceCombox::selectItemAtIndex(qsizetype index) {
    ensureInitialized();
    if (isValidIndex(index) && !isGroupItemAtIndex(index)) {
        // Recorded here because selectIndex mutes the handler that would otherwise do it.
        m_lastSelectedIndex = index;
        selectIndex(index);
        return;
    }
    restoreLastOrClear();
}

void PriceCombox::selectItemWithObjectValue(const QString& text) {
    ensureInitialized();
    const qsizetype index = m_items.indexOf(text);
    if (index >= 0 && !isGroupItemAtIndex(index)) {
        m_lastSelectedIndex = index;
        selectIndex(index);
        return;
    }
    if (m_lastSelectedIndex >= 0) {
        selectIndex(m_lastSelectedIndex);
    } else {
        clearSelection();
    }
}

// Moves the popup's highlight off a header, back to the last real choice. The combo's own
// selection is not touched.
void PriceCombox::comboBoxSelectionIsChanging(qsizetype highlighted) {
    ensureInitialized();
    if (!isGroupItemAtIndex(highlighted)) return;
    // After the combo has finished with the current event.
    QTimer::singleShot(0, this, [this] {
        QAbstractItemView* list = view();
        if (isValidIndex(m_lastSelectedIndex)) {
            list->setCurrentIndex(m_model->index(int(m_lastSelectedIndex), 0));
        } else {
            list->selectionModel()->clearSelection();
            list->setCurrentIndex(QModelIndex());
        }
    });
}

void PriceCombox::comboBoxSelectionDidChange() {
    ensureInitialized();
    const qsizetype index = currentIndex();
    // An index of -1 means the selection was cleared; the remembered choice stays as it is.
    if (index < 0) return;
    if (!isGroupItemAtIndex(index)) {
        m_lastSelectedIndex = index;
        return;
    }
    // A header became current, so the last choice returns: with 3 remembered, a change to 7 ("--
    // NEW --") ends at 3 again.
    restoreLastOrClear();
}

void PriceCombox::comboBoxWillPopUp() {
    ensureInitialized();
    if (!isValidIndex(m_lastSelectedIndex)) return;
    // Delayed until the popup is open, so that the highlight is set after Qt's own set-up. The
    // index is checked again because it is read when the timer fires.
    QTimer::singleShot(0, this, [this] {
        if (isValidIndex(m_lastSelectedIndex)) view()->setCurrentIndex(m_model->index(int(m_lastSelectedIndex), 0));
    });
}

void PriceCombox::showPopup() {
    comboBoxWillPopUp();
    QComboBox::showPopup();
}

void PriceCombox::keyPressEvent(QKeyEvent* event) {
    // Keys and the wheel can change the choice without opening the popup, so the rows must exist
    // before Qt handles the event.
    ensureInitialized();
    QComboBox::keyPressEvent(event);
}

void PriceCombox::wheelEvent(QWheelEvent* event) {
    ensureInitialized();
    QComboBox::wheelEvent(event);
}
