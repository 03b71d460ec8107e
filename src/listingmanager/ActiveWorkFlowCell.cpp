#include "listingmanager/ActiveWorkFlowCell.h"

#include <QHBoxLayout>
#include <QPushButton>

ActiveWorkFlowCell::ActiveWorkFlowCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ActiveWorkFlowCell"));
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdDelete = new QPushButton(tr("Cancel Workflow"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdViewDetail = new QPushButton(tr("Items"), this);
    cmdViewDetail->setObjectName(QStringLiteral("cmdViewDetail"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    for (QPushButton* b : {cmdOK, cmdDelete, cmdViewDetail}) {
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    connect(cmdOK, &QPushButton::clicked, this, &ActiveWorkFlowCell::cmdOKClicked);
    connect(cmdDelete, &QPushButton::clicked, this, &ActiveWorkFlowCell::cmdDeleteClicked);
    connect(cmdViewDetail, &QPushButton::clicked, this, &ActiveWorkFlowCell::cmdViewDetailClicked);
}

void ActiveWorkFlowCell::showData() {
    const bool hasRow = bool(feed);
    for (QPushButton* b : {cmdOK, cmdDelete, cmdViewDetail}) b->setEnabled(hasRow);
    if (!hasRow) return;
    if (!feed->STAID.isEmpty()) {
        m_okMode = QStringLiteral("ContinueInOV");
        cmdOK->setText(QStringLiteral("Resume in Orvanta"));
    } else {
        m_okMode = QStringLiteral("OpenInSC");
        cmdOK->setText(QStringLiteral("Continue Workflow"));
    }
}

void ActiveWorkFlowCell::send(const QString& key) {
    if (feedfunction_delegate && feed) feedfunction_delegate->performAction_feed(key, feed->copyWithZone());
}

void ActiveWorkFlowCell::cmdOKClicked() { send(m_okMode); }

void ActiveWorkFlowCell::cmdDeleteClicked() { send(QStringLiteral("Delete")); }

void ActiveWorkFlowCell::cmdViewDetailClicked() { send(QStringLiteral("Details")); }
