/*
 * Builds one shipment tile and keeps its delivery date in step with the shipment behind it. The
 * constructor creates the widgets and wires their signals. The owner then sets `shipment` and
 * `delegate` and calls showdata, which copies the shipment into the widgets. A date picked
 * afterwards is written straight back into the same shared shipment, while button presses are
 * passed on to the delegate. Without a shipment, filling, date changes and clicks all do nothing.
 */
#include "shipping/OVShipmentView.h"

#include "platform/Clock.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The parent owns the label, so nobody deletes it by hand. The name is read as Latin-1.
QLabel* tileLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

OVShipmentView::OVShipmentView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("OVShipmentView"));
    setFrameShape(QFrame::StyledPanel);
    cmdShipmentName = new QPushButton(this);
    cmdShipmentName->setObjectName(QStringLiteral("cmdShipmentName"));
    lblShipmentId = tileLabel("lblShipmentId", this);
    lblAddress = tileLabel("lblAddress", this);
    lblAddress->setWordWrap(true);
    lblBox = tileLabel("lblBox", this);
    lblSKU = tileLabel("lblSKU", this);
    lblUnits = tileLabel("lblUnits", this);
    lblWeight = tileLabel("lblWeight", this);
    dtDeliveryWindow = new QDateEdit(this);
    dtDeliveryWindow->setObjectName(QStringLiteral("dtDeliveryWindow"));
    dtDeliveryWindow->setCalendarPopup(true);
    lblDeliveryWindow = tileLabel("lblDeliveryWindow", this);
    lblDeliveryWindow->setText(QStringLiteral("Delivery window:"));
    cmdViewDetails = new QPushButton(QStringLiteral("Details"), this);
    cmdViewDetails->setObjectName(QStringLiteral("cmdViewDetails"));

    // Constructing the layout with the tile as parent installs it there. Full-width widgets span
    // both columns; the others pair a caption in column 0 with its value in column 1.
    auto* grid = new QGridLayout(this);
    grid->addWidget(cmdShipmentName, 0, 0, 1, 2);
    grid->addWidget(lblShipmentId, 1, 0, 1, 2);
    grid->addWidget(lblAddress, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Boxes:"), this), 3, 0);
    grid->addWidget(lblBox, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("SKUs:"), this), 4, 0);
    grid->addWidget(lblSKU, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Units:"), this), 5, 0);
    grid->addWidget(lblUnits, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Weight:"), this), 6, 0);
    grid->addWidget(lblWeight, 6, 1);
    grid->addWidget(lblDeliveryWindow, 7, 0);
    grid->addWidget(dtDeliveryWindow, 7, 1);
    grid->addWidget(cmdViewDetails, 8, 0, 1, 2);

    // Passing `this` as context ends each connection with the tile. The lambdas drop the signals'
    // arguments, and the date handler reads the picker itself.
    connect(cmdShipmentName, &QPushButton::clicked, this, [this] { cmdShipmentClicked(); });
    connect(cmdViewDetails, &QPushButton::clicked, this, [this] { cmdViewDetailClicked(); });
    connect(dtDeliveryWindow, &QDateEdit::dateChanged, this, [this] { dtDeliveryWindowDateChanged(); });
}

void OVShipmentView::showdata(bool showDeliveryWindow) {
    if (!shipment) return;
    // setDate below emits dateChanged at once, and the handler returns early while this flag is
    // set, so filling the tile does not count as a pick by the seller.
    m_filling = true;
    dtDeliveryWindow->setVisible(showDeliveryWindow);
    lblDeliveryWindow->setVisible(showDeliveryWindow);
    cmdShipmentName->setText(shipment->name);
    // An empty confirmation id counts as none, and the shipment's name then stands in for the id.
    const QString confirmation = shipment->shipmentConfirmationId.value_or(QString());
    if (!confirmation.isEmpty()) {
        lblShipmentId->setText(confirmation);
        dtDeliveryWindow->setEnabled(false);
    } else {
        lblShipmentId->setText(shipment->name);
    }
    lblAddress->setText(shipment->shipto);
    lblBox->setText(QString::number(shipment->boxes));
    lblSKU->setText(QString::number(shipment->skus));
    lblUnits->setText(QString::number(shipment->units));
    // Both values go in through one arg call, so a percent sign in the unit is not taken for a
    // marker. A weight of 12.5 with unit "lb" gives "12.50 lb".
    lblWeight->setText(QStringLiteral("%1 %2").arg(QString::asprintf("%.2f", double(shipment->weight)), shipment->weightUnit));
    if (showDeliveryWindow) {
        // Showing the picker therefore already gives an undated shipment the current time as its
        // window date.
        if (!shipment->WindowOptionDate) shipment->WindowOptionDate = Clock::instance().now();
        dtDeliveryWindow->setDate(shipment->WindowOptionDate->toLocalTime().date());
    }
    m_filling = false;
}

void OVShipmentView::dtDeliveryWindowDateChanged() {
    if (m_filling || !shipment) return;
    // The picked day at the time of day already held (the seller picks a day).
    const QTime time = shipment->WindowOptionDate ? shipment->WindowOptionDate->toLocalTime().time() : QTime(12, 0);
    // Day and time are joined in local time and only then turned into UTC. With 09:30 local held
    // on the 10th, picking the 14th stores 09:30 local on the 14th; with no date held, noon is
    // used.
    shipment->WindowOptionDate = QDateTime(dtDeliveryWindow->date(), time).toUTC();
}

// `delegate` is a plain pointer, so it must stay valid for as long as the tile can be clicked.
void OVShipmentView::cmdShipmentClicked() {
    if (delegate && shipment) delegate->ShipmentViewClick(shipment);
}

void OVShipmentView::cmdViewDetailClicked() {
    if (delegate && shipment) delegate->ShipmentViewDetailClick(shipment);
}
