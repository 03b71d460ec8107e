#pragma once
#include "platform/Modal.h"

#include <QDialog>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

// Runs modal windows from a script: each step gets the dialog, fills its
// controls and presses its buttons (which end the dialog with done()). A
// window with no step left is closed like its Cancel.
class ScriptedModal : public ModalRunner {
public:
    using Step = std::function<void(QDialog&)>;

    ScriptedModal();
    ~ScriptedModal() override;

    void then(Step step);
    int run(QDialog& dialog) override;

    // Object names of the windows run so far, in order.
    std::vector<QString> opened() const { return m_opened; }

private:
    std::deque<Step> m_steps;
    std::vector<QString> m_opened;
};
