/*
 * Builds a small stay-on-top dialog in code and records which of its two buttons ended it. Showing
 * the dialog first runs windowDidLoad, which writes the stored name into the header and centres
 * the window, so a name set later reaches the header only at the next show. Each button slot
 * stores its number and then closes the dialog.
 */
#include "sta/OVStartNewBatch_DONE.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Centres on the whole screen area, task bars included. The frame's own x and y are added because
// a second screen need not start at 0. A 480 x 180 window on a 1920 x 1080 screen at 0,0 goes to
// 720,450.
void centreOnFullScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = screen->geometry();
    window->move(frame.x() + (frame.width() - window->width()) / 2, frame.y() + (frame.height() - window->height()) / 2);
}

}  // namespace

OVStartNewBatch_DONE::OVStartNewBatch_DONE(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVStartNewBatch_DONE"));
    setWindowTitle(tr("Workflow Created"));
    lblHeader = new QLabel(this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lblHeader->setWordWrap(true);
    QFont font = lblHeader->font();
    font.setPointSize(15);
    font.setBold(true);
    lblHeader->setFont(font);
    auto* text = new QLabel(tr("Finish the workflow in Seller Central, or continue to Scan, Box & Ship in Orvanta."), this);
    text->setWordWrap(true);

    auto* exit = new QPushButton(tr("Finish in Seller Central"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    // Without this, the button would become the default while it has the focus, and Enter would no
    // longer mean Continue.
    exit->setAutoDefault(false);
    auto* cont = new QPushButton(tr("Continue in Orvanta"), this);
    cont->setObjectName(QStringLiteral("cmdContinue"));
    cont->setDefault(true);
    connect(exit, &QPushButton::clicked, this, &OVStartNewBatch_DONE::cmdExit);
    connect(cont, &QPushButton::clicked, this, &OVStartNewBatch_DONE::cmdContinue);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exit);
    buttons->addWidget(cont);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeader);
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(480, 180);
}

void OVStartNewBatch_DONE::showEvent(QShowEvent* event) {
    // Runs before the base handler: the move marks the dialog as placed, so QDialog does not
    // position it itself.
    windowDidLoad();
    QDialog::showEvent(event);
}

void OVStartNewBatch_DONE::windowDidLoad() {
    lblHeader->setText(QStringLiteral("A new workflow '%1' has been created.").arg(m_staname));
    centreOnFullScreen(this);
}

void OVStartNewBatch_DONE::cmdExit() {
    // Both buttons end with Accepted, so only this number tells them apart; it is set before
    // done() returns control to the caller.
    m_selectedAction = 1;
    done(QDialog::Accepted);
}

void OVStartNewBatch_DONE::cmdContinue() {
    m_selectedAction = 2;
    done(QDialog::Accepted);
}
