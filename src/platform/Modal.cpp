#include "platform/Modal.h"

#include "platform/Dispatch.h"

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
    Dispatch::syncMain([&] { result = runner().run(dialog); });
    return result;
}
