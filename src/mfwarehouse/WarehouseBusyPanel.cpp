/*
 * Builds a row with a spinner and a status text, and switches the spinner and the row's visibility
 * together; the text is set separately and stays until replaced.
 */
#include "mfwarehouse/WarehouseBusyPanel.h"

#include "platform/ProgressSpinner.h"

#include <QHBoxLayout>
#include <QLabel>

WarehouseBusyPanel::WarehouseBusyPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("boxInprogress"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    progressIcon = new ProgressSpinner(this);
    progressIcon->setObjectName(QStringLiteral("progressIcon"));
    lblCurrentProcessStatus = new QLabel(this);
    lblCurrentProcessStatus->setObjectName(QStringLiteral("lblCurrentProcessStatus"));
    layout->addWidget(progressIcon);
    layout->addWidget(lblCurrentProcessStatus, 1);
    // Hidden explicitly, because a child widget is otherwise shown along with its parent.
    hide();
}

void WarehouseBusyPanel::setStatus(const QString& text) { lblCurrentProcessStatus->setText(text); }

void WarehouseBusyPanel::setBusy(bool busy) {
    if (busy) {
        progressIcon->startAnimation();
        show();
    } else {
        progressIcon->stopAnimation();
        hide();
    }
}
