#include "platform/BusyPanel.h"

#include "platform/ProgressSpinner.h"

#include <QHBoxLayout>
#include <QLabel>

BusyPanel::BusyPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("boxInprogress"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    progressIcon = new ProgressSpinner(this);
    progressIcon->setObjectName(QStringLiteral("progressIcon"));
    lblCurrentProcessStatus = new QLabel(this);
    lblCurrentProcessStatus->setObjectName(QStringLiteral("lblCurrentProcessStatus"));
    layout->addWidget(progressIcon);
    layout->addWidget(lblCurrentProcessStatus, 1);
    hide();
}

void BusyPanel::setStatus(const QString& text) { lblCurrentProcessStatus->setText(text); }

void BusyPanel::setBusy(bool busy) {
    if (busy) {
        progressIcon->startAnimation();
        show();
    } else {
        progressIcon->stopAnimation();
        hide();
    }
}
