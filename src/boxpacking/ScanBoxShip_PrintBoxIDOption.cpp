/*
 * Turns a choice between two radio buttons into one number for the caller. The captions need the
 * box number, the box count and the shipment name, so they are written at the first show and not
 * in the constructor; the caller has to set those fields before that. OK and Cancel both write
 * selectedOption first and then end the dialog through done().
 */
#include "boxpacking/ScanBoxShip_PrintBoxIDOption.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

ScanBoxShip_PrintBoxIDOption::ScanBoxShip_PrintBoxIDOption(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ScanBoxShip_PrintBoxIDOption"));
    setWindowTitle(QStringLiteral("Print Box ID"));
    auto* column = new QVBoxLayout(this);
    lblHeader = new QLabel(this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    optSelectedBox = new QRadioButton(this);
    optSelectedBox->setObjectName(QStringLiteral("optSelectedBox"));
    optAllBox = new QRadioButton(this);
    optAllBox->setObjectName(QStringLiteral("optAllBox"));
    // One pair: choosing one turns the other off.
    auto* pair = new QButtonGroup(this);
    pair->addButton(optSelectedBox);
    pair->addButton(optAllBox);
    column->addWidget(lblHeader);
    column->addWidget(optSelectedBox);
    column->addWidget(optAllBox);
    auto* buttons = new QHBoxLayout;
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOK);
    column->addLayout(buttons);
    // clicked comes from the user and not from setChecked(), so the handlers can set the buttons
    // without being called again.
    connect(optSelectedBox, &QRadioButton::clicked, this, [this] { PrintSelected(); });
    connect(optAllBox, &QRadioButton::clicked, this, [this] { PrintAllClick(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
}

void ScanBoxShip_PrintBoxIDOption::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show keeps the captions and the choice of the first one; changed fields are not read
    // again.
    if (!m_loaded) {
        m_loaded = true;
        windowDidLoad();
    }
}

void ScanBoxShip_PrintBoxIDOption::windowDidLoad() {
    optSelectedBox->setChecked(true);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
    }
    lblHeader->setText(QStringLiteral("Print Box ID for '%1'").arg(ShipmentNo));
    optSelectedBox->setText(QStringLiteral("Print Box ID for box#%1").arg(SelectedBoxNo));
    optAllBox->setText(QStringLiteral("Print Box ID all boxes (#%1 boxes)").arg(TotalBox));
}

void ScanBoxShip_PrintBoxIDOption::PrintSelected() {
    optSelectedBox->setChecked(true);
    optAllBox->setChecked(false);
}

void ScanBoxShip_PrintBoxIDOption::PrintAllClick() {
    optAllBox->setChecked(true);
    optSelectedBox->setChecked(false);
}

void ScanBoxShip_PrintBoxIDOption::cmdOKClick() {
    // windowDidLoad() checks one button and the exclusive group keeps one checked, so the first
    // being off means all boxes.
    selectedOption = optSelectedBox->isChecked() ? 0 : 1;
    done(QDialog::Accepted);
}

void ScanBoxShip_PrintBoxIDOption::cmdCancelClick() {
    // The field starts at 0, which stands for the selected box, so cancelling has to overwrite it.
    selectedOption = -1;
    done(QDialog::Rejected);
}

// Escape arrives here as well as the window's close. cmdCancelClick() ends with done(), since a
// call of reject() there would come back here without end.
void ScanBoxShip_PrintBoxIDOption::reject() { cmdCancelClick(); }
