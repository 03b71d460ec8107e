#include "platform/Modal.h"

#include <QPushButton>

#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/SteadyWindows.h"

#include <QDialog>

#include <mutex>

namespace {
class ExecRunner : public ModalRunner {
public:
    int run(QDialog& dialog) override { return dialog.exec(); }
};

std::mutex g_modalMutex;
ModalRunner* g_runner = nullptr;

ModalRunner& runner() {
    static ExecRunner exec;
    std::lock_guard lock(g_modalMutex);
    return g_runner ? *g_runner : exec;
}
}  // namespace

void Modal::install(ModalRunner* r) {
    std::lock_guard lock(g_modalMutex);
    g_runner = r;
}

int Modal::run(QDialog& dialog) {
    int result = QDialog::Rejected;
    Dispatch::syncMain([&] {
        // The dialog belongs to a frame of its own: the window that opened it
        // holds still until it returns.
        SteadyWindows::Frame frame(SteadyWindows::FrameKind::Dialog);
        frame.adopt(&dialog);
        result = runner().run(dialog);
    });
    return result;
}

void Modal::keepReturnOnDefaultButton(QDialog& dialog) {
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    const bool hasDefault = std::any_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isDefault(); });
    if (!hasDefault) return;
    for (QPushButton* button : buttons) {
        if (!button->isDefault()) button->setAutoDefault(false);
    }
}
