// The Create Workflow window's flow: the first showing, OK on each tab with
// its checks and questions, the end of a new workflow with the completion
// dialog, the Print button; and the entry points of the steps, each handed
// to the class that does it.
#include "sta/OVStartNewBatch.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Alerts.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "spapi/SPAPIUtils.h"
#include "sta/BatchLineTable.h"
#include "sta/OVStartNewBatch_DONE.h"
#include "sta/OVStartNewBatch_PrintLabel.h"
#include "sta/PackingOptionStep.h"
#include "sta/PlanCancellation.h"
#include "sta/PlanCreationStep.h"
#include "sta/PrepDetailsStep.h"
#include "sta/ProductDetailsStep.h"
#include "sta/WorkflowLabels.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <exception>

namespace {

const QString kInvalidTitle = QStringLiteral("Invalid");

void invalid(const QString& message) { Utilities::ShowMessage_title_isError(message, kInvalidTitle, true); }

}  // namespace

// ============================================================================ first showing

void OVStartNewBatch::OnShown() {
    // Two failures are kept apart: no value means the read failed and its error was shown, while a
    // null pointer means there is no such row. Both become a null m_batch, so the optional is kept
    // to decide whether a message is still due.
    const std::optional<Batch*> batch = getBatch();
    m_batch = batch.value_or(nullptr);
    if (!m_batch) {
        cmdOK->setEnabled(false);
        // A batch that could not be read has had its error shown.
        if (batch) invalid(QStringLiteral("Cannot find the batch"));
        m_state.AllowContinue = false;
        return;
    }
    // These calls come before loadData, which fetches the lines for the table. An update skips
    // them, so lines that were excluded before stay excluded in the new plan's batch.
    if (!m_state.isUpdateSTA) {
        resetActive();
        LookupProductDetails();
        fixWrongReadyCount();
    }
    loadData();
    showSummary();
    cmdOK->setText(QStringLiteral("Create Workflow"));
    tabs->setCurrentIndex(0);
    // For a new workflow the result is not needed here, since OK asks for the prep details again
    // and stops if that fails. An update goes straight to the plan and so never passes through the
    // checks in cmdOKClicked.
    if (!m_state.isUpdateSTA) {
        listPrepDetails();
    } else {
        doTab1Function();
    }
}

// Without a store context the answer is "no such row", not a failed read, so OnShown then shows
// its own message.
std::optional<Batch*> OVStartNewBatch::getBatch() {
    StoreContext* context = getContext();
    if (!context) return nullptr;
    StoreError error;
    const QList<Batch*> rows = context->fetchObjects<Batch>(
        Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state.staid)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return std::nullopt;
    }
    // Should several rows carry the same batchid, the first one fetched is used.
    return rows.isEmpty() ? nullptr : rows.first();
}

StoreContext* OVStartNewBatch::getContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

// ============================================================================ OK on the first tab

void OVStartNewBatch::cmdOKClicked() {
    // The tab is known by its object name, so the review tab must keep the name "tab0"; any other
    // current tab is handled as the packing tab.
    if (tabs->currentWidget()->objectName().compare(QLatin1String("tab0"), Qt::CaseInsensitive) == 0) {
        // Each step runs only if the one before it succeeded. The name is saved before the prep
        // details are asked for, so it stays written even when a later step stops or the seller
        // answers No to a question.
        if (!isDataOK()) return;
        if (!updatePlanName()) return;
        if (!listPrepDetails()) return;
        if (!setPrepDetails()) return;
        doTab1Function();
    } else {
        doTab2Function();
    }
}

bool OVStartNewBatch::isDataOK() {
    const QString name = txtWorkflowName->text();
    // A name of blanks only is no name: the batch never loses its name to them.
    if (Utilities::TrimString(name).isEmpty()) {
        invalid(QStringLiteral("Please enter a workflow name"));
        return false;
    }
    // The length is taken from the text as typed, including blanks at either end that
    // updatePlanName later trims off. 40 characters pass and 41 are refused; QString counts UTF-16
    // units, so an emoji may count as two.
    if (name.size() > kNameLimit) {
        invalid(QStringLiteral("Workflow name is too long. It should be below 40 characters"));
        return false;
    }
    return true;
}

bool OVStartNewBatch::updatePlanName() {
    StoreContext* context = getContext();
    // Having no context, or no row further down, counts as nothing to write and does not hold up
    // the workflow; only a failed read does.
    if (!context) return true;
    StoreError error;
    const QList<Batch*> rows = context->fetchObjects<Batch>(
        Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state.staid)), &error);
    if (!error.isNull()) {
        // The plan would carry a name its batch does not: nothing is sent.
        Utilities::LogError_showMsg(error.toString(), true);
        return false;
    }
    if (rows.isEmpty()) return true;
    rows.first()->setName(Utilities::TrimString(txtWorkflowName->text()));
    StoreError saveError;
    if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) Utilities::LogError_showMsg(saveError.toString(), false);
    return true;
}

// Reached from OK after the prep steps, and from OnShown in an update. The update skips
// isPrepareOK, so neither the address nor the lines have been checked there when creation starts.
void OVStartNewBatch::doTab1Function() {
    if (!m_state.isUpdateSTA && !isPrepareOK()) return;
    runLoopSlice(500);
    // Options of an earlier attempt must go first: the count tested at the end of this method and
    // the labels made by showPackingOptions both rely on the list holding only this plan's
    // options.
    m_state.PackingOptions.clear();
    // On failure the window stays on the first tab with its button text unchanged, so OK can start
    // another attempt.
    if (!createNewWorkflow()) return;
    cmdOK->setText(QStringLiteral("Confirm pack groups"));
    tabs->setCurrentIndex(1);
    runLoopSlice(500);
    // A single option leaves nothing to choose and is confirmed at once; with two or more the
    // window waits for OK. In an update with one option the whole run, from OnShown to the closing
    // of the window, thus needs no click on OK.
    if (m_state.PackingOptions.size() == 1) doTab2Function();
}

// Stops at the first problem found and names only that one. The address question comes before the
// lines are looked at, and the question about creating comes last because it needs the final
// count.
bool OVStartNewBatch::isPrepareOK() {
    if (Utilities::TrimString(txtWorkflowName->text()).isEmpty()) {
        invalid(QStringLiteral("Please enter workflow name"));
        txtWorkflowName->setFocus();
        return false;
    }
    if (!selectedAddress()) {
        invalid(QStringLiteral("Please select a Ship From Address"));
        cboAddresss->setFocus();
        return false;
    }
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure the selected Ship From Address is correct?"),
                                            QStringLiteral("Confirm Address"), false) != kAlertFirstButton) {
        return false;
    }
    qint32 count = 0;
    for (const BatchDetails* line : std::as_const(m_state.full_data)) {
        // Excluded lines are passed over before any check, so missing owners or a zero quantity on
        // them do not block the workflow, and they do not count towards the limit.
        if (!line->active()) continue;
        if (qint32(line->qty()) < 1) {
            invalid(QStringLiteral("%1: quantity must greater than 1 or exclude the sku").arg(line->sku()));
            return false;
        }
        if (line->labelowner().isEmpty()) {
            invalid(QStringLiteral("%1: Label Owner is required").arg(line->sku()));
            return false;
        }
        if (line->prepowner().isEmpty()) {
            invalid(QStringLiteral("%1: Prep. Owner is required").arg(line->sku()));
            return false;
        }
        ++count;
    }
    if (count == 0) {
        invalid(QStringLiteral("There is no valid SKU to create shipment"));
        return false;
    }
    // The limit applies to included lines only: 1500 pass, 1501 are refused, and excluding one of
    // them is enough to get through.
    if (count > kLineLimit) {
        invalid(QStringLiteral("Only 1500 SKU is allowed in a workflow.\nPlease exclude some SKUs to create a new workflow."));
        return false;
    }
    // The second placeholder is the plural ending: a count of 1 reads "for 1 SKU?" and a count of
    // 3 reads "for 3 SKUs?". Any answer but the first button returns false, and nothing is
    // created.
    return Utilities::AskYesNo_title_isWarning(QStringLiteral("Are you sure want to create a new workflow for %1 SKU%2?")
                                                   .arg(count)
                                                   .arg(count > 1 ? QStringLiteral("s") : QString()),
                                               QStringLiteral("Create Workflow"), false) == kAlertFirstButton;
}

// ============================================================================ OK on the second tab and the end

void OVStartNewBatch::doTab2Function() {
    PackingOptionStep step(*this, m_state);
    // Both NotChosen and Stopped leave the window open on its current tab with the result flags
    // untouched, so the seller can press OK again; only Ready goes on to the end.
    switch (step.doTab2Function(getSelectedPackOption())) {
    case PackingOptionStep::Outcome::NotChosen:
        cboPackOptions->setFocus();
        return;
    case PackingOptionStep::Outcome::Stopped:
        return;
    case PackingOptionStep::Outcome::Ready:
        break;
    }
    if (m_state.isUpdateSTA) {
        // The flags are set before the window ends because the caller reads them as soon as the
        // modal run returns.
        m_state.AllowContinue = true;
        m_state.openSTAInweb = false;
        done(QDialog::Accepted);
        return;
    }
    finishNewWorkflow();
}

// The window's buttons are hidden for good here, since the plan and its pack groups are already in
// place and the only thing left is the choice made in the completion dialog.
void OVStartNewBatch::finishNewWorkflow() {
    cmdOK->hide();
    cmdCancel->hide();
    cmdPrint->hide();
    AdjustWindowWhenDONE();
    OVStartNewBatch_DONE completion(this);
    completion.setStaname(txtWorkflowName->text());
    Modal::run(completion);
    runLoopSlice(100);
    // The two flags are always set as opposites. Only action 1 leads to the seller site; every
    // other value, whatever way the dialog ended, goes on with box packing.
    if (completion.selectedAction() == 1) {
        m_state.AllowContinue = false;
        m_state.openSTAInweb = true;
        SPAPIUtils::LogAPIUsage(QStringLiteral("continueInSCClicked"));
    } else {
        m_state.openSTAInweb = false;
        m_state.AllowContinue = true;
        SPAPIUtils::LogAPIUsage(QStringLiteral("continueInOVClicked"));
    }
    QDialog::done(QDialog::Accepted);
}

// The option is found by the label shown in the box, which works only because showPackingOptions
// wrote the same text into option.name. An option without a name compares as empty text, which has
// been turned away before the loop, so it is never returned.
std::optional<PackingOption> OVStartNewBatch::getSelectedPackOption() const {
    const QString text = cboPackOptions->currentText();
    if (text.isEmpty()) return std::nullopt;
    for (const PackingOption& option : m_state.PackingOptions) {
        if (option.name.value_or(QString()) == text) return option;
    }
    return std::nullopt;
}

void OVStartNewBatch::showPackingOptions(const QString& planId) {
    // The plan id is kept even when there are no options to show, so the state knows the plan
    // either way.
    m_state.inboundPlanId = planId;
    if (m_state.PackingOptions.isEmpty()) return;
    cboPackOptions->clear();
    int position = 0;
    // The loop takes references on purpose: the label must be stored in the state's own options,
    // or getSelectedPackOption would find no match later.
    for (PackingOption& option : m_state.PackingOptions) {
        // The position is raised before use, so labels are numbered from 1: with two options they
        // are built with 1 and 2.
        const QString label = PlanCreationStep::optionLabel(++position, option);
        option.name = label;
        cboPackOptions->addItem(label);
    }
    // The first option is preselected, so confirming without touching the box takes that one.
    cboPackOptions->setCurrentIndex(0);
}

// ============================================================================ steps

void OVStartNewBatch::LookupProductDetails() { ProductDetailsStep(*this, m_state).LookupProductDetails(); }

// As in the other entry points, the step object lives only for this call. Whatever must last from
// one step to the next has to be kept in m_state, not in the step.
void OVStartNewBatch::processOneBatch_batchDetails(const QStringList& skus, const QList<BatchDetails*>& lines) {
    ProductDetailsStep(*this, m_state).processOneBatch_batchDetails(skus, lines);
}

void OVStartNewBatch::fixWrongReadyCount() { ProductDetailsStep(*this, m_state).fixWrongReadyCount(); }

// The table and the summary line are refreshed whatever the result, because lines may have been
// changed before a failure.
bool OVStartNewBatch::listPrepDetails() {
    const bool ok = PrepDetailsStep(*this, m_state).listPrepDetails();
    // Owners were written and invalid SKUs excluded.
    emit m_lines->layoutChanged();
    showSummary();
    return ok;
}

// Unlike the full run, this overload does not renew the summary line, so a caller that uses it
// alone must call showSummary for up-to-date counts.
bool OVStartNewBatch::listPrepDetails(const QStringList& group) {
    const bool ok = PrepDetailsStep(*this, m_state).listPrepDetails(group);
    emit m_lines->layoutChanged();
    return ok;
}

void OVStartNewBatch::showError() { PrepDetailsStep(*this, m_state).showError(); }

bool OVStartNewBatch::setPrepDetails() { return PrepDetailsStep(*this, m_state).setPrepDetails(); }

bool OVStartNewBatch::setPrepDetails(const QList<MskuPrepDetailInput>& group) {
    return PrepDetailsStep(*this, m_state).setPrepDetails(group);
}

bool OVStartNewBatch::createNewWorkflow() {
    // The step is given the state and not the name box, so the text is copied over first;
    // createShippingPlan does the same for direct calls.
    m_state.workflowName = txtWorkflowName->text();
    // The address may be empty here, as an update has not been through isPrepareOK. The callback
    // brings the plan id back to the window, where showPackingOptions stores it and fills the box.
    return PlanCreationStep(*this, m_state, m_inputDateFormater)
        .createNewWorkflow(chosenAddressInput(), [this](const QString& planId) { showPackingOptions(planId); });
}

std::optional<CreateInboundPlanResponse> OVStartNewBatch::createShippingPlan() {
    m_state.workflowName = txtWorkflowName->text();
    return PlanCreationStep(*this, m_state, m_inputDateFormater).createShippingPlan(chosenAddressInput());
}

bool OVStartNewBatch::saveInboundPlanId(const QString& planId) {
    return PlanCreationStep(*this, m_state, m_inputDateFormater).saveInboundPlanId(planId);
}

std::optional<GeneralResponse> OVStartNewBatch::generatePackingOptions(const QString& planId) {
    return PlanCreationStep(*this, m_state, m_inputDateFormater).generatePackingOptions(planId);
}

void OVStartNewBatch::listPackingOptions(const QString& planId) {
    PlanCreationStep(*this, m_state, m_inputDateFormater).listPackingOptions(planId);
}

std::optional<GeneralResponse> OVStartNewBatch::confirmPackingOption_packingOptionId(const QString& planId,
                                                                                      const QString& optionId) {
    return PackingOptionStep(*this, m_state).confirmPackingOption_packingOptionId(planId, optionId);
}

bool OVStartNewBatch::savePackingOption(const PackingOption& option) {
    return PackingOptionStep(*this, m_state).savePackingOption(option);
}

bool OVStartNewBatch::DeletePackingGroups() { return PackingOptionStep(*this, m_state).DeletePackingGroups(); }

bool OVStartNewBatch::listPackingGroupItems_packingGroupId_ord(const QString& planId, const QString& groupId,
                                                               qint32 ord) {
    return PackingOptionStep(*this, m_state).listPackingGroupItems_packingGroupId_ord(planId, groupId, ord);
}

bool OVStartNewBatch::createPackingGroup_GroupName_ord(const QString& groupId, const QString& name, qint32 ord) {
    return PackingOptionStep(*this, m_state).createPackingGroup_GroupName_ord(groupId, name, ord);
}

bool OVStartNewBatch::savePackingGroupDetails_items(const QString& groupId, const QList<InventoryItem>& items) {
    return PackingOptionStep(*this, m_state).savePackingGroupDetails_items(groupId, items);
}

bool OVStartNewBatch::UpdateReady() { return PackingOptionStep(*this, m_state).UpdateReady(); }

bool OVStartNewBatch::doCancelSTA(const QString& planId) { return PlanCancellation::doCancelSTA(*this, planId); }

// ============================================================================ labels

void OVStartNewBatch::cmdPrintLabelClicked() {
    try {
        qint64 action = 0;
        {
            // The inner block destroys the dialog before any printing starts; only the chosen
            // action is carried out of it.
            OVStartNewBatch_PrintLabel dialog(this);
            Modal::run(dialog);
            runLoopSlice(100);
            action = dialog.selectedAction();
        }
        // Action 1 makes the PDF and action 2 prints the labels directly; any other value prints
        // nothing.
        if (action == 1) {
            generate30UpLabelsPDF();
        } else if (action == 2) {
            doPrintFNSKULabel();
        }
    } catch (const std::exception& e) {
        // Exceptions are shown here and go no further, since Qt does not support throwing through
        // its event loop.
        showException(e);
    }
}

// Labels are made from the table's filtered lines, as in the two methods below, so a search text
// left in the field narrows what is printed.
LabelList OVStartNewBatch::getPendingData() const { return WorkflowLabels::getPendingData(filteredData()); }

void OVStartNewBatch::doPrintFNSKULabel() { WorkflowLabels(*this).doPrintFNSKULabel(filteredData(), this); }

void OVStartNewBatch::generate30UpLabelsPDF() { WorkflowLabels(*this).generate30UpLabelsPDF(filteredData()); }
