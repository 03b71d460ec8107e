// The Create Workflow window's item table: loading the lines, the
// select-all box in the "select" header, the search filter, the sort, the
// edits written to the store and the summary line.
#include "sta/OVStartNewBatch.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Log.h"
#include "sta/BatchLineTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include <exception>

namespace {

// The owner columns edit through a list of the owners the program writes.
class OwnerCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The box is not editable, so the seller can pick an owner from the list but cannot type
    // another one.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->addItems(BatchLineTable::ownerChoices());
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The cast holds because createEditor makes nothing but combo boxes; another kind of
        // editor would need changes here and in setModelData.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

// Null when there is no application delegate; the methods below then leave the store alone.
StoreContext* tableContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

}  // namespace

// ============================================================================ select-all

void OVStartNewBatch::addCheckBox() {
    // One delegate serves both owner columns. A view does not take ownership of its delegates, so
    // the table is made its parent to have it freed.
    auto* owner = new OwnerCellDelegate(tbProducts);
    tbProducts->setItemDelegateForColumn(BatchLineTable::PrepOwner, owner);
    tbProducts->setItemDelegateForColumn(BatchLineTable::LabelOwner, owner);

    QHeaderView* header = tbProducts->horizontalHeader();
    // The caption and box are a plain widget laid over the header, not part of the section, so no
    // layout moves them; the three header signals connected below do that through
    // positionSelectAll.
    m_selectAll = new QWidget(header->viewport());
    m_selectAll->setObjectName(QStringLiteral("selectAllHeader"));
    // Clicks on the caption or the box never sort the table.
    m_selectAll->setAttribute(Qt::WA_NoMousePropagation);
    auto* caption = new QLabel(QStringLiteral("Select"), m_selectAll);
    QFont font = caption->font();
    font.setPointSize(12);
    caption->setFont(font);
    chkSelectAll = new QCheckBox(m_selectAll);
    chkSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    chkSelectAll->setChecked(true);
    auto* row = new QHBoxLayout(m_selectAll);
    row->setContentsMargins(3, 0, 2, 0);
    row->addWidget(caption);
    row->addWidget(chkSelectAll);
    row->addStretch(1);
    // The clicked signal comes from the seller's click and not from setChecked, so setting the box
    // in code never rewrites the lines.
    connect(chkSelectAll, &QCheckBox::clicked, this, [this] { toggleAllCheckboxes(chkSelectAll); });
    connect(header, &QHeaderView::sectionResized, this, [this] { positionSelectAll(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { positionSelectAll(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { positionSelectAll(); });

    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(BatchLineTable::Sku, Qt::AscendingOrder);
    // Connected only after the indicator has its first value, so setting up the header does not
    // start a sort.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { tableView_sortDescriptorsDidChange(); });
    positionSelectAll();
}

void OVStartNewBatch::positionSelectAll() {
    if (!m_selectAll) return;
    QHeaderView* header = tbProducts->horizontalHeader();
    // The viewport position takes scrolling into account: a section starting at 0 in a header
    // scrolled by 30 pixels lies at -30, and the box goes with it. Only x and width depend on the
    // section; the height is the whole header's.
    m_selectAll->setGeometry(header->sectionViewportPosition(BatchLineTable::Select), 0,
                             header->sectionSize(BatchLineTable::Select), header->height());
    m_selectAll->show();
}

void OVStartNewBatch::toggleAllCheckboxes(QCheckBox* sender) {
    // A missing sender counts as unchecked and so excludes the shown lines. Lines hidden by the
    // search keep their state.
    const bool target = sender && sender->isChecked();
    // The shown lines are the main context's own rows: they change in
    // memory and are written in one save (a failed save stays pending).
    if (!m_lines->setShownActive(target).isEmpty()) {
        if (StoreContext* context = tableContext()) {
            StoreError error;
            if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
                Utilities::LogError_showMsg(error.toString(), true);
            }
        }
    }
    // Runs even after a failed save, because the lines have already changed in memory and the
    // display has to match them.
    showSummary();
    tbProducts->viewport()->update();
}

// ============================================================================ search and sort

void OVStartNewBatch::searchFieldChanged(QLineEdit* sender) { filterTableData(sender ? sender->text() : QString()); }

void OVStartNewBatch::filterTableData(const QString& text) { m_lines->filter(text); }

void OVStartNewBatch::tableView_sortDescriptorsDidChange() { sortData(); }

// The header's sort indicator is the only place where the window keeps the order. To sort
// differently, set the indicator first and then call this, as loadData does.
void OVStartNewBatch::sortData() {
    const QHeaderView* header = tbProducts->horizontalHeader();
    m_lines->sortBy(BatchLineTable::identifier(header->sortIndicatorSection()),
                    header->sortIndicatorOrder() == Qt::AscendingOrder);
}

// Hands out a reference to the table's own list, not a copy. Do not keep it across a filter, a
// sort or a reload.
const QList<BatchDetails*>& OVStartNewBatch::filteredData() const { return m_lines->filteredData(); }

// ============================================================================ the table's data source

qint64 OVStartNewBatch::numberOfRowsInTableView() const { return m_lines->filteredData().size(); }

QVariant OVStartNewBatch::tableView_objectValueForTableColumn_row(const QString& column, qint64 row) const {
    return m_lines->objectValue(column, int(row));
}

void OVStartNewBatch::tableView_setObjectValue_forTableColumn_row(const QVariant& value, const QString& column,
                                                                  qint64 row) {
    // The table writes the line and hands it back through lineEdited (updateRow_moc).
    m_lines->setObjectValue(value, column, int(row));
}

QColor OVStartNewBatch::tableView_willDisplayCell_forTableColumn_row(const QString&, qint64 row) const {
    return m_lines->textColour(int(row));
}

// ============================================================================ loading and writing lines

void OVStartNewBatch::resetActive() {
    try {
        StoreContext* context = tableContext();
        if (!context) return;
        StoreError error;
        const QList<BatchDetails*> lines = context->fetchObjects<BatchDetails>(
            BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state.staid)), &error);
        // After a failed read the lines keep their stored state, and OnShown carries on with the
        // next step.
        if (!error.isNull()) {
            Utilities::LogError_showMsg(error.toString(), true);
            return;
        }
        for (BatchDetails* line : lines) {
            // Lines already included are not written again, so only those excluded earlier are
            // changed.
            if (!line->active()) line->setActive(true);
        }
        StoreError saveError;
        if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) {
            Utilities::LogError_showMsg(saveError.toString(), true);
        }
    } catch (const std::exception& e) {
        showException(e);
    }
}

void OVStartNewBatch::loadData() {
    // Declared outside the try block so that the code after it can always refill the table: with
    // the lines read so far, or with none if the fetch itself threw.
    QList<BatchDetails*> lines;
    try {
        if (m_batch) txtWorkflowName->setText(m_batch->name());
        if (m_state.isUpdateSTA) {
            txtWorkflowName->setReadOnly(true);
            setWindowTitle(QStringLiteral("Update STA: %1").arg(m_batch ? m_batch->name() : QString()));
        }
        if (StoreContext* context = tableContext()) {
            StoreError error;
            lines = context->fetchObjects<BatchDetails>(
                BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state.staid)), &error);
            if (!error.isNull()) {
                // After a failed read the table is shown empty, never with part of the batch.
                lines.clear();
                Utilities::LogError_showMsg(error.toString(), true);
            }
        }
        // The prep step asks for every SKU again in a new window.
        for (BatchDetails* line : lines) {
            // These two resets are made in memory and not saved here; they go to the store with
            // the next save of the same context.
            line->setPrepCategory(QStringLiteral(""));
            line->setIsGetPrep(0);
        }
    } catch (const std::exception& e) {
        showException(e);
    }
    // The state and the table hold the same line objects, so an edit made in the table is what
    // isPrepareOK later checks. The state's list stays complete while the table's may be filtered.
    m_state.full_data = lines;
    m_lines->setLines(lines);
    QHeaderView* header = tbProducts->horizontalHeader();
    // With the header silenced, setting the indicator does not trigger a sort of its own; the call
    // below sorts once, even if the indicator already stood on this column.
    const QSignalBlocker quiet(header);
    header->setSortIndicator(BatchLineTable::Sku, Qt::AscendingOrder);
    sortData();
    scrollTop();
}

void OVStartNewBatch::showWorkflowName(const QString& name) { txtWorkflowName->setText(name); }

void OVStartNewBatch::showSummary() {
    const BatchLineTable::Summary s = m_lines->summary();
    lblSummary->setText(QStringLiteral("SKU #: %1, Selected #: %2, Total Qty: %3").arg(s.skus).arg(s.selected).arg(s.units));
}

void OVStartNewBatch::updateRow_moc(BatchDetails* line, StoreContext* moc) {
    if (!line) return;
    // A null moc stands for the main context, and then this method saves and shows errors itself.
    // With a context passed in, the values are only set and the saving is left to the caller.
    StoreContext* context = moc ? moc : tableContext();
    if (!context) return;
    // A line without an id is the object itself; nothing else is looked up.
    QList<BatchDetails*> rows;
    if (!line->id().isEmpty()) {
        StoreError error;
        rows = context->fetchObjects<BatchDetails>(
            BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("id"), line->id())), &error);
        if (!error.isNull()) {
            Log::write(QStringLiteral("Save error, %1").arg(error.toString()));
            // The seller's edit is not written: said, not only logged.
            if (!moc) Utilities::LogError_showMsg(error.toString(), true);
            return;
        }
    }
    // The fetched row can be another object than the line, for example when the line belongs to a
    // different context; the edit must then be copied over. When they are the same object, it
    // already holds the edit.
    if (!rows.isEmpty() && rows.first() != line) {
        BatchDetails* stored = rows.first();
        // These are the fields carried across. A further editable column has to be added here, or
        // its edits would be lost for a line from another context.
        for (const char* key : {"prepowner", "labelowner", "active", "qty", "exp"}) {
            stored->setValue(QLatin1String(key), line->value(QLatin1String(key)));
        }
    }
    if (moc) return;
    // A failed save is shown; the edit stays pending for the next save, as
    // after a select-all whose save failed.
    StoreError saveError;
    if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) Utilities::LogError_showMsg(saveError.toString(), true);
}

void OVStartNewBatch::scrollTop() {
    // An empty table has no first row to select.
    if (m_lines->rowCount() == 0) return;
    tbProducts->selectionModel()->select(m_lines->index(0, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tbProducts->scrollToTop();
}
