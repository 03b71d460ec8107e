/*
 * Builds a stay-on-top dialog whose buttons come from a small table, and keeps the number of the
 * button pressed. Each show resets that number and centres the window; a button slot then sets it
 * before closing the dialog.
 */
#include "sta/OVStartNewBatch_PrintLabel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

OVStartNewBatch_PrintLabel::OVStartNewBatch_PrintLabel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVStartNewBatch_PrintLabel"));
    setWindowTitle(tr("Print Labels"));
    auto* text = new QLabel(tr("How would you like to print the FNSKU labels of this workflow?"), this);
    text->setWordWrap(true);
    // Pairs a button's object name and title with the slot it calls, so one loop can create and
    // connect the buttons. The table's order is their order from left to right.
    struct Choice {
        const char* name;
        QString title;
        void (OVStartNewBatch_PrintLabel::*action)();
    };
    const Choice choices[] = {{"cmdCancel", tr("Cancel"), &OVStartNewBatch_PrintLabel::cmdCancel},
                              {"cmd30Up", tr("30-up Labels"), &OVStartNewBatch_PrintLabel::cmd30Up},
                              {"cmdLabelPrinter", tr("Label Printer"), &OVStartNewBatch_PrintLabel::cmdLabelPrinter}};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(choice.title, this);
        button->setObjectName(QLatin1String(choice.name));
        // No button is made a default, so Enter does not fall through to one and pick an output by
        // accident.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, choice.action);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(420, 140);
}

void OVStartNewBatch_PrintLabel::showEvent(QShowEvent* event) {
    windowDidLoad();
    QDialog::showEvent(event);
}

void OVStartNewBatch_PrintLabel::windowDidLoad() {
    // Clears the choice of an earlier run, so a reused dialog closed from its title bar reports 0.
    m_selectedAction = 0;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = screen->geometry();
    // For a 420 x 140 dialog on a 1920 x 1080 screen that starts at x 1920, this gives x 1920 +
    // 750 = 2670 and y 470.
    move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
}

void OVStartNewBatch_PrintLabel::cmd30Up() {
    m_selectedAction = 1;
    done(QDialog::Accepted);
}

void OVStartNewBatch_PrintLabel::cmdLabelPrinter() {
    m_selectedAction = 2;
    done(QDialog::Accepted);
}

void OVStartNewBatch_PrintLabel::cmdCancel() {
    m_selectedAction = 0;
    done(QDialog::Rejected);
}
