/*
 * Offers the ways of sending a feed's items again and keeps the choice as a number for the caller.
 * Each button stores its number in m_selectedAction and goes through CloseMe, which turns it into
 * the dialog's result. Setting the feed runs windowDidLoad again, which clears an earlier choice
 * and decides whether the failed items can be chosen.
 */
#include "listingmanager/frmRelistOptions.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Without any screen the window stays where it is. The frame's x and y are added so that the
// window lands on its own monitor and not on the first one.
void centreRelistOptions(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = screen->geometry();
    window->move(frame.x() + (frame.width() - window->width()) / 2, frame.y() + (frame.height() - window->height()) / 2);
}

}  // namespace

frmRelistOptions::frmRelistOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRelistOptions"));
    setWindowTitle(tr("Relist"));
    auto* text = new QLabel(tr("How do you want to send the items of this listing session again?"), this);
    text->setWordWrap(true);
    auto* toList = new QPushButton(tr("Send all items to the scan list"), this);
    toList->setObjectName(QStringLiteral("cmd2ListScreen"));
    auto* toWorkflow = new QPushButton(tr("Create a new workflow with all items"), this);
    toWorkflow->setObjectName(QStringLiteral("cmdSend2NewWindow"));
    cmdFailed = new QPushButton(tr("Send only the failed items to the scan list"), this);
    cmdFailed->setObjectName(QStringLiteral("cmdFailed"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* b : {toList, toWorkflow, cmdFailed, close}) b->setAutoDefault(false);
    connect(toList, &QPushButton::clicked, this, &frmRelistOptions::cmd2ListScreen);
    connect(toWorkflow, &QPushButton::clicked, this, &frmRelistOptions::cmdSend2NewWindow);
    connect(cmdFailed, &QPushButton::clicked, this, &frmRelistOptions::cmdFailedClicked);
    connect(close, &QPushButton::clicked, this, &frmRelistOptions::cmdCloseClicked);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(toList);
    layout->addWidget(toWorkflow);
    layout->addWidget(cmdFailed);
    layout->addSpacing(8);
    layout->addWidget(close);
    // Runs before a feed is set, so the failed-items button starts disabled; it has to come after
    // cmdFailed is created, because windowDidLoad uses that pointer.
    windowDidLoad();
}

void frmRelistOptions::showEvent(QShowEvent* event) {
    centreRelistOptions(this);
    QDialog::showEvent(event);
}

// Resetting to -1 here also covers Escape, which rejects the dialog without passing through
// cmdCloseClicked: the caller still reads -1. A feed with failedcount 0 leaves the third choice
// disabled.
void frmRelistOptions::windowDidLoad() {
    m_selectedAction = -1;
    cmdFailed->setEnabled(m_feed && m_feed->failedcount > 0);
}

void frmRelistOptions::cmd2ListScreen() {
    m_selectedAction = 0;
    CloseMe();
}

void frmRelistOptions::cmdSend2NewWindow() {
    m_selectedAction = 1;
    CloseMe();
}

void frmRelistOptions::cmdFailedClicked() {
    m_selectedAction = 2;
    CloseMe();
}

void frmRelistOptions::cmdCloseClicked() {
    m_selectedAction = -1;
    CloseMe();
}

// 0 is a real choice (the scan list), so the test is for 0 or more; only the -1 of the Close
// button gives Rejected.
void frmRelistOptions::CloseMe() { done(m_selectedAction >= 0 ? QDialog::Accepted : QDialog::Rejected); }
