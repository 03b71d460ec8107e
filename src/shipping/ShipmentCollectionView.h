#pragma once
// A scrolling row of shipment tiles over one list of shipment records: the
// wizard's two shipment views (carriers tab and final tab) show the same
// list, each with tiles of its own, made anew at every reload.
#include "shipping/OVShipmentView.h"

#include <QList>
#include <QScrollArea>

class QHBoxLayout;

class ShipmentCollectionView : public QScrollArea {
    Q_OBJECT
public:
    explicit ShipmentCollectionView(const QString& identifier, QWidget* parent = nullptr);

    QString identifier() const { return m_identifier; }
    // One tile per record, in order, told to show its data with the flag.
    void reloadData(const QList<ScanBoxShipShipmentPtr>& records, bool showDeliveryWindow,
                    OVShipmentView_Delegate* delegate);
    QList<OVShipmentView*> tiles() const { return m_tiles; }

private:
    QString m_identifier;
    QWidget* m_host = nullptr;
    QHBoxLayout* m_row = nullptr;
    QList<OVShipmentView*> m_tiles;
};
