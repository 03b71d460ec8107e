/*
 * Shows modal alerts and answers which button was chosen, from whichever thread asks. A request is
 * passed to the main thread, where the installed presenter, or the message box one by default,
 * shows it and returns the answer to the waiting caller.
 */
#include "platform/Alerts.h"

#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/SteadyWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <mutex>

namespace {
std::mutex g_alertsMutex;
AlertPresenter* g_presenter = nullptr;

// The lock covers only the choice of presenter, not the alert itself, so an installed presenter
// must outlive an alert it is showing.
AlertPresenter& presenter() {
    static GuiAlertPresenter gui;
    std::lock_guard lock(g_alertsMutex);
    return g_presenter ? *g_presenter : gui;
}
}  // namespace

void Alerts::install(AlertPresenter* p) {
    std::lock_guard lock(g_alertsMutex);
    g_presenter = p;
}

long long Alerts::run(const AlertRequest& request) {
    // With two buttons this is 1000 + 1 = 1001; with one button or none it is 1000.
    const long long cancelAnswer = kAlertFirstButton + std::max<qsizetype>(0, request.buttons.size() - 1);
    // Tested before the hop, so a worker does not wait on the main thread during exit.
    if (!Dispatch::isMainThread() && Lifecycle::isExiting()) return cancelAnswer;
    long long answer = cancelAnswer;
    Dispatch::syncMain([&] {
        SteadyWindows::Frame frame(SteadyWindows::FrameKind::Dialog);
        answer = presenter().present(request);
    });
    return answer;
}

long long GuiAlertPresenter::present(const AlertRequest& request) {
    QMessageBox box;
    box.setText(request.message);
    box.setInformativeText(request.informative);
    box.setWindowTitle(request.windowTitle);
    box.setIcon(request.warning ? QMessageBox::Warning : QMessageBox::Information);
    QList<QAbstractButton*> buttons;
    for (const QString& title : request.buttons) {
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        box.move(s.width() / 2 - box.width() / 2, s.height() / 2 - box.height() / 2);
    }
    box.raise();
    box.activateWindow();
    box.exec();
    // The answer follows the order of the request's titles: the first gives 1000, the second 1001.
    // A clicked button outside the list gives -1.
    const int index = buttons.indexOf(box.clickedButton());
    // A box closed from its title bar answers like its last button (G7).
    return kAlertFirstButton + (index >= 0 ? index : std::max<qsizetype>(0, buttons.size() - 1));
}
