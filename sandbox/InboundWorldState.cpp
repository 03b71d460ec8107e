// The inbound world in the state file: plans (with everything made for
// them), operations and the prep details set. Scripts, page sizes and label
// documents belong to one run and are not kept.
#include "InboundWorld.h"

namespace {

QJsonValue when(const QDateTime& t) { return t.isValid() ? QJsonValue(t.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(); }
QDateTime whenOf(const QJsonValue& v) { return QDateTime::fromString(v.toString(), Qt::ISODateWithMs).toUTC(); }
QStringList textsOf(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& e : v.toArray()) out.append(e.toString());
    return out;
}

template <class T, class F>
QJsonArray savedList(const QList<T>& list, F save) {
    QJsonArray out;
    for (const T& entry : list) out.append(save(entry));
    return out;
}

template <class T, class F>
QList<T> loadedList(const QJsonValue& v, F load) {
    QList<T> out;
    for (const QJsonValue& e : v.toArray()) out.append(load(e.toObject()));
    return out;
}

}  // namespace

QJsonObject InboundWorld::save() const {
    auto saveItem = [](const Item& i) {
        return QJsonObject{{"msku", i.msku}, {"asin", i.asin}, {"fnsku", i.fnsku}, {"labelOwner", i.labelOwner},
                           {"prepOwner", i.prepOwner}, {"expiration", i.expiration},
                           {"manufacturingLotCode", i.manufacturingLotCode}, {"quantity", i.quantity}};
    };
    QJsonArray plans;
    for (const auto& [id, p] : m_plans) {
        QJsonObject plan{{"id", p.id},
                         {"sellerId", p.sellerId},
                         {"name", p.name},
                         {"status", p.status},
                         {"serial", p.serial},
                         {"marketplaceIds", QJsonArray::fromStringList(p.marketplaceIds)},
                         {"sourceAddress", p.sourceAddress},
                         {"createdAt", when(p.createdAt)},
                         {"lastUpdatedAt", when(p.lastUpdatedAt)},
                         {"items", savedList(p.items, saveItem)},
                         {"confirmedPackingOptionId", p.confirmedPackingOptionId},
                         {"confirmedPlacementOptionId", p.confirmedPlacementOptionId}};
        plan.insert("packingGroups", savedList(p.packingGroups, [&](const PackingGroup& g) {
                        return QJsonObject{{"id", g.id}, {"items", savedList(g.items, saveItem)}};
                    }));
        plan.insert("packingOptions", savedList(p.packingOptions, [](const PackingOption& o) {
                        return QJsonObject{{"id", o.id}, {"status", o.status}, {"expiration", o.expiration},
                                           {"groupIds", QJsonArray::fromStringList(o.groupIds)}, {"fee", o.fee},
                                           {"discount", o.discount}, {"feeDescription", o.feeDescription},
                                           {"discountDescription", o.discountDescription}};
                    }));
        plan.insert("boxes", savedList(p.boxes, [&](const Box& b) {
                        return QJsonObject{{"boxId", b.boxId}, {"packageId", b.packageId},
                                           {"packingGroupId", b.packingGroupId},
                                           {"contentInformationSource", b.contentInformationSource},
                                           {"dimensions", b.dimensions}, {"weight", b.weight},
                                           {"items", savedList(b.items, saveItem)}, {"number", b.number}};
                    }));
        plan.insert("placementOptions", savedList(p.placementOptions, [](const PlacementOption& o) {
                        return QJsonObject{{"id", o.id}, {"status", o.status}, {"expiration", o.expiration},
                                           {"shipmentIds", QJsonArray::fromStringList(o.shipmentIds)},
                                           {"fee", o.fee}, {"discount", o.discount}};
                    }));
        plan.insert("shipments", savedList(p.shipments, [](const Shipment& s) {
                        return QJsonObject{
                            {"id", s.id}, {"placementOptionId", s.placementOptionId}, {"name", s.name},
                            {"status", s.status}, {"warehouseId", s.warehouseId},
                            {"boxIds", QJsonArray::fromStringList(s.boxIds)},
                            {"selectedTransportationOptionId", s.selectedTransportationOptionId},
                            {"confirmationId", s.confirmationId},
                            {"selectedDeliveryWindowId", s.selectedDeliveryWindowId},
                            {"windows", savedList(s.windows, [](const DeliveryWindow& w) {
                                 return QJsonObject{{"id", w.id}, {"start", when(w.start)}, {"end", when(w.end)},
                                                    {"validUntil", when(w.validUntil)}};
                             })}};
                    }));
        plan.insert("transportationOptions", savedList(p.transportationOptions, [](const TransportationOption& o) {
                        return QJsonObject{{"id", o.id}, {"shipmentId", o.shipmentId},
                                           {"placementOptionId", o.placementOptionId},
                                           {"shippingMode", o.shippingMode}, {"shippingSolution", o.shippingSolution},
                                           {"carrierCode", o.carrierCode}, {"carrierName", o.carrierName},
                                           {"cost", o.cost}, {"preconditions", QJsonArray::fromStringList(o.preconditions)},
                                           {"quoteExpiration", o.quoteExpiration}};
                    }));
        plans.append(plan);
    }
    QJsonArray operations;
    for (const auto& [id, o] : m_operations) {
        operations.append(QJsonObject{{"id", o.id}, {"name", o.name}, {"planId", o.planId}, {"sellerId", o.sellerId},
                                      {"statuses", QJsonArray::fromStringList(o.statuses)}, {"problems", o.problems},
                                      {"payload", o.payload}, {"polls", o.polls}, {"landed", o.landed},
                                      {"failed", o.failed}, {"order", o.order}});
    }
    QJsonObject prep;
    for (const auto& [sku, details] : m_prep) prep.insert(sku, details);
    return QJsonObject{{"plans", plans}, {"operations", operations}, {"prep", prep}, {"serial", m_serial},
                       {"asyncAnswers", m_asyncAnswers}};
}

void InboundWorld::load(const QJsonObject& saved) {
    auto loadItem = [](const QJsonObject& o) {
        Item i;
        i.msku = o.value("msku").toString();
        i.asin = o.value("asin").toString();
        i.fnsku = o.value("fnsku").toString();
        i.labelOwner = o.value("labelOwner").toString();
        i.prepOwner = o.value("prepOwner").toString();
        i.expiration = o.value("expiration").toString();
        i.manufacturingLotCode = o.value("manufacturingLotCode").toString();
        i.quantity = o.value("quantity").toInt();
        return i;
    };
    for (const QJsonValue& v : saved.value("plans").toArray()) {
        const QJsonObject o = v.toObject();
        Plan p;
        p.id = o.value("id").toString();
        p.sellerId = o.value("sellerId").toString();
        p.name = o.value("name").toString();
        p.status = o.value("status").toString();
        p.serial = o.value("serial").toInt();
        p.marketplaceIds = textsOf(o.value("marketplaceIds"));
        p.sourceAddress = o.value("sourceAddress").toObject();
        p.createdAt = whenOf(o.value("createdAt"));
        p.lastUpdatedAt = whenOf(o.value("lastUpdatedAt"));
        p.items = loadedList<Item>(o.value("items"), loadItem);
        p.confirmedPackingOptionId = o.value("confirmedPackingOptionId").toString();
        p.confirmedPlacementOptionId = o.value("confirmedPlacementOptionId").toString();
        p.packingGroups = loadedList<PackingGroup>(o.value("packingGroups"), [&](const QJsonObject& g) {
            return PackingGroup{g.value("id").toString(), loadedList<Item>(g.value("items"), loadItem)};
        });
        p.packingOptions = loadedList<PackingOption>(o.value("packingOptions"), [](const QJsonObject& g) {
            PackingOption x;
            x.id = g.value("id").toString();
            x.status = g.value("status").toString();
            x.expiration = g.value("expiration").toString();
            x.groupIds = textsOf(g.value("groupIds"));
            x.fee = g.value("fee").toDouble();
            x.discount = g.value("discount").toDouble();
            x.feeDescription = g.value("feeDescription").toString();
            x.discountDescription = g.value("discountDescription").toString();
            return x;
        });
        p.boxes = loadedList<Box>(o.value("boxes"), [&](const QJsonObject& g) {
            Box b;
            b.boxId = g.value("boxId").toString();
            b.packageId = g.value("packageId").toString();
            b.packingGroupId = g.value("packingGroupId").toString();
            b.contentInformationSource = g.value("contentInformationSource").toString();
            b.dimensions = g.value("dimensions").toObject();
            b.weight = g.value("weight").toObject();
            b.items = loadedList<Item>(g.value("items"), loadItem);
            b.number = g.value("number").toInt();
            return b;
        });
        p.placementOptions = loadedList<PlacementOption>(o.value("placementOptions"), [](const QJsonObject& g) {
            PlacementOption x;
            x.id = g.value("id").toString();
            x.status = g.value("status").toString();
            x.expiration = g.value("expiration").toString();
            x.shipmentIds = textsOf(g.value("shipmentIds"));
            x.fee = g.value("fee").toDouble();
            x.discount = g.value("discount").toDouble();
            return x;
        });
        p.shipments = loadedList<Shipment>(o.value("shipments"), [](const QJsonObject& g) {
            Shipment s;
            s.id = g.value("id").toString();
            s.placementOptionId = g.value("placementOptionId").toString();
            s.name = g.value("name").toString();
            s.status = g.value("status").toString();
            s.warehouseId = g.value("warehouseId").toString();
            s.boxIds = textsOf(g.value("boxIds"));
            s.selectedTransportationOptionId = g.value("selectedTransportationOptionId").toString();
            s.confirmationId = g.value("confirmationId").toString();
            s.selectedDeliveryWindowId = g.value("selectedDeliveryWindowId").toString();
            s.windows = loadedList<DeliveryWindow>(g.value("windows"), [](const QJsonObject& w) {
                return DeliveryWindow{w.value("id").toString(), whenOf(w.value("start")), whenOf(w.value("end")),
                                      whenOf(w.value("validUntil"))};
            });
            return s;
        });
        p.transportationOptions =
            loadedList<TransportationOption>(o.value("transportationOptions"), [](const QJsonObject& g) {
                TransportationOption x;
                x.id = g.value("id").toString();
                x.shipmentId = g.value("shipmentId").toString();
                x.placementOptionId = g.value("placementOptionId").toString();
                x.shippingMode = g.value("shippingMode").toString();
                x.shippingSolution = g.value("shippingSolution").toString();
                x.carrierCode = g.value("carrierCode").toString();
                x.carrierName = g.value("carrierName").toString();
                x.cost = g.value("cost").toDouble(-1);
                x.preconditions = textsOf(g.value("preconditions"));
                x.quoteExpiration = g.value("quoteExpiration").toString();
                return x;
            });
        if (!p.id.isEmpty()) m_plans[p.id] = p;
    }
    for (const QJsonValue& v : saved.value("operations").toArray()) {
        const QJsonObject g = v.toObject();
        Operation op;
        op.id = g.value("id").toString();
        op.name = g.value("name").toString();
        op.planId = g.value("planId").toString();
        op.sellerId = g.value("sellerId").toString();
        op.statuses = textsOf(g.value("statuses"));
        if (op.statuses.isEmpty()) op.statuses = {QStringLiteral("SUCCESS")};
        op.problems = g.value("problems").toArray();
        op.payload = g.value("payload").toObject();
        op.polls = g.value("polls").toInt();
        op.landed = g.value("landed").toBool();
        op.failed = g.value("failed").toBool();
        op.order = qint64(g.value("order").toDouble());
        m_operationSerial = std::max(m_operationSerial, op.order);
        if (!op.id.isEmpty()) m_operations[op.id] = op;
    }
    const QJsonObject prep = saved.value("prep").toObject();
    for (auto it = prep.begin(); it != prep.end(); ++it) m_prep[it.key()] = it.value().toObject();
    m_serial = std::max(m_serial, saved.value("serial").toInt());
    m_asyncAnswers = saved.value("asyncAnswers").toInt();
}
