/*
 * Shows each dialog without an event loop and hands it to the next queued step, then returns the
 * result that step left.
 */
#include "support/ScriptedModal.h"

ScriptedModal::ScriptedModal() { Modal::install(this); }
ScriptedModal::~ScriptedModal() { Modal::install(nullptr); }

void ScriptedModal::then(Step step) { m_steps.push_back(std::move(step)); }

int ScriptedModal::run(QDialog& dialog) {
    m_opened.push_back(dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className())
                                                     : dialog.objectName());
    // A step that sets no result therefore counts as Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (m_steps.empty()) {
        dialog.reject();
        return dialog.result();
    }
    Step step = std::move(m_steps.front());
    // Removed before it runs, so a dialog opened inside the step takes the following one.
    m_steps.pop_front();
    step(dialog);
    if (dialog.isVisible()) dialog.hide();
    return dialog.result();
}
