// The supplier list of the main screen: the supplier file, the editable
// supplier table with its buttons, and the supplier combo from which the
// seller picks the supplier of the next scans (ScanListSettings::supplier).
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "platform/Alerts.h"
#include "platform/Log.h"
#include "scanlist/ListFileWriter.h"
#include "scanlist/OVScanListController.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListTable.h"
#include "scanlist/SupplierTable.h"

namespace {

// Keeps the supplier list in memory and mirrors it to three places: the supplier file, the
// editable table in a floating pane, and the combo that picks the supplier of the next scans.
// LoadSupplierList fills the list once. The table's model and delegate are given the controller,
// which supplies cell values by row and column identifier, and these two identifiers must match
// the ones the model uses. A finished edit, a deletion or a move changes the list first, then
// saves it, then refreshes table and combo. The chosen supplier lives apart from the list, in
// ScanListSettings, so changing the list does not change the choice.
const QString kNameColumn = QStringLiteral("suppliername");
const QString kCodeColumn = QStringLiteral("suppliercode");

// Gives null when the table is not built yet or carries another model, so callers test the result
// and the list can be changed and saved without a pane.
SupplierTableModel* supplierModel(QTableView* table) {
    return table ? qobject_cast<SupplierTableModel*>(table->model()) : nullptr;
}

}  // namespace

// ============================================================================ construction

QLayout* OVScanListController::supplierEntryRow(QWidget* area) {
    // Needs cboSupplier to exist already. It also creates cmdEditSuppliers, which
    // buildSupplierPane connects only if it is there, so this row has to be built before the pane
    // for the button to open it.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(cboSupplier, 1);
    cmdEditSuppliers = makeButton("cmdEditSuppliers", tr("Suppliers\u2026"));
    cmdEditSuppliers->setParent(area);
    cmdEditSuppliers->setToolTip(tr("Add, rename, reorder or delete suppliers"));
    row->addWidget(cmdEditSuppliers);
    return row;
}

void OVScanListController::buildSupplierPane() {
    supplierPane = new QDockWidget(tr("Suppliers"), this);
    supplierPane->setObjectName(QStringLiteral("supplierPane"));
    supplierPane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                              QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(supplierPane);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(6, 6, 6, 6);

    tbSupplierTable = new QTableView(body);
    tbSupplierTable->setObjectName(QStringLiteral("tbSupplierTable"));
    tbSupplierTable->setProperty("identifier", QStringLiteral("tbSupplierTable"));
    tbSupplierTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most can be selected, which is what lets selectedSupplierRow answer with a single
    // number.
    tbSupplierTable->setSelectionMode(QAbstractItemView::SingleSelection);
    tbSupplierTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::SelectedClicked);
    tbSupplierTable->verticalHeader()->setVisible(false);
    // Qt's setModel and setItemDelegate do not take ownership, so both objects are also handed the
    // table itself. The model comes before the header calls below because a section's resize mode
    // can be set only once that column exists.
    tbSupplierTable->setModel(new SupplierTableModel(this, m_lifetime, tbSupplierTable));
    tbSupplierTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tbSupplierTable->horizontalHeader()->resizeSection(1, 80);
    tbSupplierTable->setItemDelegate(new SupplierCellDelegate(this, m_lifetime, tbSupplierTable));
    tbSupplierTable->setMinimumWidth(240);
    column->addWidget(tbSupplierTable, 1);

    auto* buttons = new QHBoxLayout;
    cmdAddSupplier = makeButton("cmdAddSupplier", tr("Add"));
    cmdDeleteSupplier = makeButton("cmdDeleteSupplier", tr("Delete"));
    cmdUpSupplier = makeButton("cmdUpSupplier", tr("Up"));
    cmdDownSupplier = makeButton("cmdDownSupplier", tr("Down"));
    for (QPushButton* b : {cmdAddSupplier, cmdDeleteSupplier, cmdUpSupplier, cmdDownSupplier}) {
        b->setParent(body);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    supplierPane->setWidget(body);
    // The pane opens as a window of its own beside the screen, never docked
    // into it: docked, it would take its width from the screen's controls.
    addDockWidget(Qt::RightDockWidgetArea, supplierPane);
    // Set after addDockWidget, which needs a real area to register the pane with the window. From
    // here on the user can drag the pane about but cannot dock it.
    supplierPane->setAllowedAreas(Qt::NoDockWidgetArea);
    supplierPane->setFloating(true);
    supplierPane->hide();

    connect(cmdAddSupplier, &QPushButton::clicked, this, &OVScanListController::AddNewSupplierClicked);
    connect(cmdDeleteSupplier, &QPushButton::clicked, this, &OVScanListController::didClickDeleteSupplierButton);
    connect(cmdUpSupplier, &QPushButton::clicked, this, &OVScanListController::upSypplierButtonClicked);
    connect(cmdDownSupplier, &QPushButton::clicked, this, &OVScanListController::downSupplierButtonClicked);
    if (cmdEditSuppliers) {
        connect(cmdEditSuppliers, &QPushButton::clicked, this, [this] {
            // The button is a toggle: a second click hides the pane. On opening, the pane is
            // placed before it is shown, so it appears at its final position.
            if (supplierPane->isVisible()) {
                supplierPane->hide();
                return;
            }
            // The table shows the list as it now stands (it was read after the table was made).
            if (SupplierTableModel* model = supplierModel(tbSupplierTable)) model->reload();
            placeSupplierPane();
            supplierPane->show();
            supplierPane->raise();
        });
    }
    // The combo's text is the supplier of the next scans; a typed name is
    // not added to the list.
    cboSupplier->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo reports each keystroke, so the setting follows the text while it is being
    // typed. loadSupplierCombox must block this signal, or emptying the combo would overwrite the
    // stored choice.
    connect(cboSupplier, &QComboBox::currentTextChanged, this,
            [](const QString& name) { ScanListSettings().setSupplier(name); });
}

void OVScanListController::placeSupplierPane() {
    if (!supplierPane->isFloating()) supplierPane->setFloating(true);
    // Beside the Suppliers button, wholly within the screen's available area.
    QScreen* screen = this->screen();
    // Without a screen, a 1366 by 768 area at the origin stands in, so the arithmetic below still
    // has bounds.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1366, 768));
    // At least 320 by 360, but never larger than the available area. The second limit also keeps
    // the upper bound of each clamp below from falling under its lower bound, which std::clamp
    // requires.
    QSize size = supplierPane->sizeHint().expandedTo(QSize(320, 360));
    size = size.boundedTo(available.size());
    // Starts at the button's lower left corner in global coordinates, or at the window's top right
    // corner when there is no button.
    QPoint at = cmdEditSuppliers ? cmdEditSuppliers->mapToGlobal(QPoint(0, cmdEditSuppliers->height()))
                                 : frameGeometry().topRight();
    // QRect::right() is the last pixel inside, hence the + 1. With an area from 0 to 1919 and a
    // width of 320, the largest x is 1919 - 320 + 1 = 1600, and the pane covers 1600 to 1919.
    at.setX(std::clamp(at.x(), available.left(), available.right() - size.width() + 1));
    at.setY(std::clamp(at.y(), available.top(), available.bottom() - size.height() + 1));
    supplierPane->setGeometry(QRect(at, size));
}

// ============================================================================ the supplier file

void OVScanListController::LoadSupplierList() {
    // The list is read once. It is set to empty before the file is touched, so a missing,
    // unreadable or throwing file still counts as loaded, and a later call neither reads again nor
    // repeats the message.
    if (suppliers) return;
    suppliers.emplace();
    try {
        const SupplierFileContents contents = Utilities::readSupplierFile();
        if (!contents.exists) return;
        if (!contents.readable) {
            const QString message =
                QStringLiteral(
                    "The supplier file '%1' cannot be read. It is left as it is, and changes to the "
                    "supplier list are not saved.")
                    .arg(Utilities::getSupplierFile());
            Log::write(message);
            Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
            return;
        }
        *suppliers = contents.suppliers;
        // The comparison is by character code, so capitals come before small letters: "Zeta" sorts
        // ahead of "alpha". Suppliers with equal names keep their order from the file.
        std::stable_sort(suppliers->begin(), suppliers->end(), [](const SupplierObject& a, const SupplierObject& b) {
            return a.suppliername < b.suppliername;
        });
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanListController::SaveSupplierList() {
    // A list that was never loaded is not saved, otherwise an existing file would be replaced by
    // an empty one.
    if (!suppliers) return;
    try {
        const QString path = Utilities::getSupplierFile();
        // A file that is there but cannot be read is never replaced.
        const SupplierFileContents current = Utilities::readSupplierFile();
        // Checked afresh at each save, because the file may have become unreadable since it was
        // loaded. The refusal goes to the log only, as the user was told at loading if it was
        // unreadable then.
        if (current.exists && !current.readable) {
            Log::write(QStringLiteral("Supplier file not written: '%1' cannot be read").arg(path));
            return;
        }
        QStringList lines;
        lines.reserve(suppliers->size());
        // One line for each supplier: index, name and code with tabs between, such as 2, "North"
        // and "N1". Tabs and line breaks separate fields and suppliers here, so name and code are
        // cleaned again even though edited cells already were.
        for (const SupplierObject& s : *suppliers) {
            lines << QString::number(NSString::integerValue(s.index)) + QLatin1Char('\t') +
                         ListFileWriter::cleanString(s.suppliername) + QLatin1Char('\t') +
                         ListFileWriter::cleanString(s.suppliercode);
        }
        QString error;
        if (!ListFileWriter::writeAtomically(path, lines.join(QLatin1Char('\n')).toUtf8(), &error)) {
            Log::write(QStringLiteral("Supplier file not written: %1").arg(error));
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// ============================================================================ the combo and the table

void OVScanListController::loadSupplierCombox() {
    // Clearing and refilling change the combo's text, and the connected handler would store each
    // of those texts as the chosen supplier. The blocker holds until the method returns.
    const QSignalBlocker blocker(cboSupplier);
    cboSupplier->clear();
    if (suppliers) {
        for (const SupplierObject& s : *suppliers) cboSupplier->addItem(s.suppliername);
    }
    // The chosen supplier stays what the setting says, listed or not.
    const QString chosen = ScanListSettings().supplier();
    // The match is exact and case-sensitive, so "north" does not select a listed "North"; it is
    // shown as typed text instead.
    const int index = cboSupplier->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cboSupplier->setCurrentIndex(index);
    // Index -1 has just emptied the edit field, so the unlisted name is put back after it, not
    // before.
    if (index < 0) cboSupplier->setEditText(chosen);
}

int OVScanListController::numberOfRowsInTableView(const QAbstractItemView* tableView) const {
    // Views other than the supplier table, and a list not yet loaded, count as having no rows.
    if (!tableView || tableView != tbSupplierTable || !suppliers) return 0;
    return int(suppliers->size());
}

QVariant OVScanListController::tableView_viewForTableColumn_row(const QAbstractItemView* tableView,
                                                                const QString& columnIdentifier, int row) const {
    // The row is checked against the list at each call, since a view may still ask for a row that
    // has just been removed. Such a request, like an unknown column, gets an empty value.
    if (!tableView || tableView != tbSupplierTable || !suppliers || row < 0 || row >= suppliers->size()) {
        return QVariant();
    }
    const SupplierObject& s = suppliers->at(row);
    if (columnIdentifier == kNameColumn) return s.suppliername;
    if (columnIdentifier == kCodeColumn) return s.suppliercode;
    return QVariant();
}

// Changes the list in memory only. Cleaning, saving and refreshing the combo belong to
// supplierCellDidEndEditing.
void OVScanListController::tableView_setObjectValue_forTableColumn_row(const QAbstractItemView* tableView,
                                                                       const QVariant& value,
                                                                       const QString& columnIdentifier, int row) {
    if (!tableView || tableView != tbSupplierTable || !suppliers || row < 0 || row >= suppliers->size()) return;
    SupplierObject& s = (*suppliers)[row];
    if (columnIdentifier == kNameColumn)
        s.suppliername = value.toString();
    else if (columnIdentifier == kCodeColumn)
        s.suppliercode = value.toString();
}

void OVScanListController::supplierCellDidEndEditing(int row, const QString& identifier, const QString& text) {
    if (!suppliers || row < 0 || row >= suppliers->size()) return;
    // What the file cannot hold (a tab or a line break) never enters the list.
    SupplierObject& s = (*suppliers)[row];
    if (identifier == kNameColumn)
        s.suppliername = ListFileWriter::cleanString(text);
    else if (identifier == kCodeColumn)
        s.suppliercode = ListFileWriter::cleanString(text);
    else
        return;
    // The row is announced and the file saved before the combo is refilled from the list. If the
    // chosen supplier was renamed, the combo goes on showing the old name, because the setting
    // still holds it.
    if (SupplierTableModel* model = supplierModel(tbSupplierTable)) model->rowChanged(row);
    SaveSupplierList();
    loadSupplierCombox();
}

// Gives -1 when there is no table, no selection model or no selected row; each button handler
// tests for that before using the number.
int OVScanListController::selectedSupplierRow() const {
    if (!tbSupplierTable || !tbSupplierTable->selectionModel()) return -1;
    const QModelIndexList rows = tbSupplierTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.last().row();
}

// ============================================================================ the buttons

void OVScanListController::AddNewSupplierClicked() {
    // The index is the new position counted from 1: with three suppliers in the list, the fourth
    // gets "4".
    if (!suppliers) suppliers.emplace();
    // The new supplier reaches the file with the next save (when its name is typed).
    suppliers->append(SupplierObject::initData_suppliername_suppliercode(QString::number(suppliers->size() + 1),
                                                                         QStringLiteral(""), QStringLiteral("")));
    SupplierTableModel* model = supplierModel(tbSupplierTable);
    if (!model) return;
    // The model has to take in the longer list before the index of the last row is asked for.
    model->reload();
    const int rows = model->rowCount();
    if (rows <= 0) return;
    const QModelIndex last = model->index(rows - 1, 0);
    tbSupplierTable->scrollTo(last);
    tbSupplierTable->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate makes the new row current, ready for the keyboard, without disturbing the selection
    // made just above.
    tbSupplierTable->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

void OVScanListController::didClickDeleteSupplierButton() {
    const int row = selectedSupplierRow();
    if (suppliers && row >= 0 && row < suppliers->size()) {
        const QString name = suppliers->at(row).suppliername;
        const QString question = name.isEmpty()
                                     ? QStringLiteral("Delete the supplier without a name?")
                                     : QStringLiteral("Delete the supplier \u201C%1\u201D?").arg(name);
        // Any answer but the first button leaves list and file untouched. The row number stays in
        // use after the question, so it was checked against the list beforehand.
        if (Utilities::AskYesNo_title_isWarning(question, QStringLiteral("Suppliers"), true) != kAlertFirstButton) {
            return;
        }
        suppliers->removeAt(row);
    }
    SaveSupplierList();
    if (SupplierTableModel* model = supplierModel(tbSupplierTable)) model->reload();
    loadSupplierCombox();
}

namespace {

// Swaps the names and codes of two suppliers; each index stays with its position.
void swapNameAndCode(SupplierObject& a, SupplierObject& b) {
    std::swap(a.suppliername, b.suppliername);
    std::swap(a.suppliercode, b.suppliercode);
}

}  // namespace

void OVScanListController::downSupplierButtonClicked() {
    const int row = selectedSupplierRow();
    // The last row has no neighbour below, and no selection (-1) is refused as well.
    if (!suppliers || row < 0 || row + 1 >= suppliers->size()) return;
    // Only the contents move: 1 "North", 2 "South" becomes 1 "South", 2 "North", so the indexes
    // still run in list order.
    swapNameAndCode((*suppliers)[row], (*suppliers)[row + 1]);
    SaveSupplierList();
    if (SupplierTableModel* model = supplierModel(tbSupplierTable)) {
        model->reload();
        // Selected after the reload, so the highlight follows the moved supplier and repeated
        // clicks carry it further down.
        tbSupplierTable->selectRow(row + 1);
    }
    loadSupplierCombox();
}

void OVScanListController::upSypplierButtonClicked() {
    const int row = selectedSupplierRow();
    // Refuses both -1, no selection, and row 0, which has nothing above it.
    if (!suppliers || row <= 0 || row >= suppliers->size()) return;
    swapNameAndCode((*suppliers)[row], (*suppliers)[row - 1]);
    SaveSupplierList();
    if (SupplierTableModel* model = supplierModel(tbSupplierTable)) {
        model->reload();
        tbSupplierTable->selectRow(row - 1);
    }
    loadSupplierCombox();
}
