#include "shipping/ShipmentCollectionView.h"

#include <QHBoxLayout>

ShipmentCollectionView::ShipmentCollectionView(const QString& identifier, QWidget* parent)
    : QScrollArea(parent), m_identifier(identifier) {
    setWidgetResizable(true);
    m_host = new QWidget(this);
    m_row = new QHBoxLayout(m_host);
    m_row->addStretch(1);
    setWidget(m_host);
    setMinimumHeight(300);
}

void ShipmentCollectionView::reloadData(const QList<ScanBoxShipShipmentPtr>& records, bool showDeliveryWindow,
                                        OVShipmentView_Delegate* delegate) {
    for (OVShipmentView* tile : m_tiles) {
        m_row->removeWidget(tile);
        // Out of the view at once; deleted later, as its own button may be
        // what asked for this reload.
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    m_tiles.clear();
    int index = 0;
    for (const ScanBoxShipShipmentPtr& record : records) {
        auto* tile = new OVShipmentView(m_host);
        tile->setObjectName(QStringLiteral("myview"));
        tile->shipment = record;
        tile->delegate = delegate;
        tile->showdata(showDeliveryWindow);
        tile->setFixedWidth(260);
        // A tile keeps its own height at the top of the row.
        m_row->insertWidget(index++, tile, 0, Qt::AlignTop);
        m_tiles.append(tile);
    }
}
