// The condition combo and the condition-note combo kept in step with the
// chosen condition, and the note builder's hand-back.
#include "scanlist/OVScanListController.h"

#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "platform/Log.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListTable.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <exception>

// Keeps the condition combo, the list of notes for that condition and the saved settings in
// agreement. The chosen position is written to the settings first, because the reload reads it
// from there and not from the combo. The reload then fetches the notes linked to the condition's
// message and selects the first, or clears the note when there is none. Both outcomes also write
// the selected note to the settings, so the setting follows the combo. AssignNote works apart from
// this: it puts a finished note on the selected grid row and saves it.
void OVScanListController::conditionActivated(int index) {
    // The combo keeps the setting in step with the seller's choice.
    ScanListSettings().setConditionIndex(index);
    conditionDidChanged();
}

void OVScanListController::conditionDidChanged() { reloadConditonNoteBySelectedCondition(); }

void OVScanListController::reloadConditonNoteBySelectedCondition() {
    const int count = conditionArrayController ? conditionArrayController->rowCount() : 0;
    if (count == 0) {
        cboConditionNote->clear();
        clearConditionNote();
        return;
    }
    const qint64 index = ScanListSettings().conditionIndex();
    // A saved position can lie outside the current list, for example 12 when 11 conditions are
    // loaded (valid positions are 0 to 10). Both combos are then left as they are.
    if (index < 0 || index >= count) return;
    // The condition combo shows the chosen position.
    if (cboCondition->currentIndex() != int(index)) cboCondition->setCurrentIndex(int(index));
    auto* condition = conditionArrayController->objectAt(int(index));
    // The typed cast gives null for an object of another kind, which is treated like a condition
    // without notes.
    Condition* chosen = condition ? condition->as<Condition>() : nullptr;
    if (!chosen) {
        cboConditionNote->clear();
        clearConditionNote();
        return;
    }
    // m_adjustingCombos is raised while the code, not the seller, changes the note combo, and must
    // be lowered again right after. Clearing or filling a combo emits change signals, and the flag
    // marks those as the screen's own.
    m_adjustingCombos = true;
    cboConditionNote->clear();
    m_adjustingCombos = false;
    const QString message = chosen->message();
    if (message.isEmpty()) {
        clearConditionNote();
    } else {
        StoreError error;
        const QList<ConditionNotes*> notes = mainContext->fetchObjects<ConditionNotes>(
            FetchRequest(QStringLiteral("ConditionNotes"))
                .where(Predicate::equal(QStringLiteral("associatedConditionMessage"), message)),
            &error);
        QStringList texts;
        for (const ConditionNotes* note : notes) {
            // A note whose message is null is left out, so it adds no blank entry to the list.
            if (!note->isNull(QStringLiteral("message"))) texts << note->message();
        }
        if (texts.isEmpty()) {
            clearConditionNote();
        } else {
            m_adjustingCombos = true;
            cboConditionNote->addItems(texts);
            m_adjustingCombos = false;
            selectDefaultConditionNote();
        }
    }
    cboConditionNote->setMaxVisibleItems(cboConditionNote->count());
}

// Selects the first note and saves its text, which replaces the note saved for the previous
// condition.
void OVScanListController::selectDefaultConditionNote() {
    if (cboConditionNote->count() == 0) {
        clearConditionNote();
        return;
    }
    m_adjustingCombos = true;
    cboConditionNote->setCurrentIndex(0);
    m_adjustingCombos = false;
    ScanListSettings().setSelectedConditionNote(cboConditionNote->itemText(0));
}

void OVScanListController::clearConditionNote() {
    m_adjustingCombos = true;
    cboConditionNote->setCurrentIndex(-1);
    // In an editable combo the typed text need not be one of the items, so it is emptied as well
    // as the index.
    if (cboConditionNote->isEditable()) cboConditionNote->setEditText(QString());
    m_adjustingCombos = false;
    ScanListSettings().setSelectedConditionNote(QString());
}

void OVScanListController::refreshContidionNoteStatus() {
    const bool editable = ScanListSettings().enableEditConditionNote();
    // Returning early when nothing changes keeps the line edit, and any text being typed in it,
    // from being rebuilt.
    if (cboConditionNote->isEditable() == editable) return;
    const QString text = cboConditionNote->currentText();
    m_adjustingCombos = true;
    cboConditionNote->setEditable(editable);
    if (editable) {
        // Without NoInsert, pressing Enter would add the typed text to the list as a new item. The
        // text read before the switch is put back, so the seller still sees the same note.
        cboConditionNote->setInsertPolicy(QComboBox::NoInsert);
        cboConditionNote->setEditText(text);
    }
    m_adjustingCombos = false;
}

void OVScanListController::cmdShowNote() {
    try {
        const auto& open = MainScreenServices::shared().showNoteBuilder;
        if (open) open(*this);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanListController::AssignNote(const QString& note) {
    if (!scanListArrayController || !theTable->selectionModel()) return;
    const QModelIndexList selected = theTable->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    // With several rows selected, the one selected last.
    QModelIndex target = theTable->selectionModel()->currentIndex();
    // The current index counts only while its row is selected; otherwise the last entry of the
    // selection is taken, the same rule rowToPrint uses for printing.
    if (!target.isValid() || !theTable->selectionModel()->isRowSelected(target.row(), QModelIndex())) {
        target = selected.last();
    }
    StoreObject* object = scanListArrayController->objectAt(target.row());
    ScanListObject* row = object ? object->as<ScanListObject>() : nullptr;
    if (!row) return;
    row->setNote(note);
    StoreError error;
    if (!mainContext->save(&error)) {
        Log::write(QStringLiteral("AssignNote: %1").arg(error.description));
        // The note stays on the row, pending for the next save.
        Utilities::LogError_showMsg(error.toString(), true);
    }
}
