// The inbound-plan API (2024-03-20) and the v0 label call over the inbound
// world (InboundWorld.h): every request is checked against the published
// models first (ModelSchema.h) and refused with the models' error body (400,
// one error per fault); the world then answers it.
#include "InboundWorld.h"
#include "ModelSchema.h"
#include "SandboxState.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>

using namespace SandboxText;

namespace {

const std::string kInbound = "/inbound/fba/2024-03-20";

// The second decoding the marketplace gives a SKU of the prep-details list:
// as a form value, so a "+" that was encoded once arrives as a space.
QString formDecoded(const QString& once) {
    QString plus = once;
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(plus.toUtf8());
}

// The Date header's form (RFC 9110's IMF-fixdate): "Thu, 05 Mar 2026 12:00:00 GMT".
std::string httpDate(const QDateTime& when) {
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

}  // namespace

void Sandbox::State::installInboundService() {
    inbound = std::make_shared<InboundWorld>();

    struct Call {
        InboundWorld::Context context;
        QMap<QString, QString> path;
        QList<QPair<QString, QString>> query;
        QJsonObject body;
        QString value(const char* key) const {
            for (const auto& item : query) {
                if (item.first == QLatin1String(key)) return item.second;
            }
            return QString();
        }
        std::optional<QString> optionalValue(const char* key) const {
            for (const auto& item : query) {
                if (item.first == QLatin1String(key)) return item.second;
            }
            return std::nullopt;
        }
        int number(const char* key) const { return value(key).toInt(); }
    };
    using Work = std::function<InboundWorld::Answer(InboundWorld&, const Call&)>;

    // One operation: `pathNames` name the pattern's groups in order; `changes`
    // marks an operation whose answer may change the world (kept in the state file).
    auto route = [this](const char* method, const std::string& pattern, const QString& operationId,
                        const QStringList& pathNames, bool changes, Work work) {
        serve(method, pattern, [this, operationId, pathNames, changes, work](const httplib::Request& req,
                                                                           httplib::Response& res) {
            // Every answer is dated by the world's clock, as the marketplace dates its replies.
            const QDateTime now = inboundNow();
            res.set_header("Date", httpDate(now));
            Call call;
            for (int i = 0; i < pathNames.size() && i + 1 < int(req.matches.size()); ++i) {
                call.path.insert(pathNames.at(i), fromStd(req.matches[i + 1]));
            }
            for (const auto& [key, raw] : rawQueryItems(req.target)) {
                if (key == QLatin1String("mskus")) {
                    // The list of the prep details: literal commas between SKUs, each SKU decoded twice.
                    for (const QByteArray& piece : raw.split(',')) {
                        const QString sku = formDecoded(decoded(piece));
                        call.query.append({key, sku});
                    }
                    continue;
                }
                call.query.append({key, decoded(raw)});
            }
            std::optional<QJsonValue> body;
            if (!req.body.empty()) {
                QJsonParseError parseError{};
                const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
                if (parseError.error != QJsonParseError::NoError) {
                    answerError(res, 400, "InvalidInput", QStringLiteral("The request body is not valid JSON"));
                    return;
                }
                body = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
                call.body = document.object();
            }
            const QStringList faults = ModelSchema::shared().checkRequest(operationId, call.path, call.query, body);
            if (!faults.isEmpty()) {
                QJsonArray errors;
                for (const QString& fault : faults) {
                    errors.append(QJsonObject{{"code", "InvalidInput"}, {"message", fault}, {"details", ""}});
                }
                answerJson(res, 400, QJsonObject{{"errors", errors}});
                return;
            }
            call.context.now = now;
            call.context.sellerId = sellerOf(req);
            call.context.baseUrl = baseUrl();
            for (const QJsonObject& listing : listingsCopy()) {
                InboundWorld::Listing l;
                l.sku = text(listing, "sku");
                l.asin = text(listing, "asin");
                l.fnSku = text(listing, "fnSku");
                l.byAmazon = text(listing, "fulfilledBy") == QLatin1String("Amazon");
                l.prep = listing.value("prep").toObject();
                call.context.listings.append(l);
            }
            InboundWorld::Answer answer;
            {
                std::lock_guard lock(mutex);
                answer = work(*inbound, call);
                if (changes && answer.status < 300) saveState();
            }
            if (answer.noBody) {
                res.status = answer.status;
                return;
            }
            answerJson(res, answer.status, answer.body);
            if (answer.cut) res.body.resize(res.body.size() / 2);
        });
    };
    const QString kPlan = QStringLiteral("inboundPlanId");
    const QString kShipment = QStringLiteral("shipmentId");
    // Operations that answer an operation id change the world when their status is read.
    route("GET", kInbound + "/operations/([^/]+)", "getInboundOperationStatus", {"operationId"}, true,
          [](InboundWorld& w, const Call& c) { return w.getInboundOperationStatus(c.context, c.path.value("operationId")); });

    route("GET", kInbound + "/inboundPlans", "listInboundPlans", {}, false, [](InboundWorld& w, const Call& c) {
        return w.listInboundPlans(c.context, c.optionalValue("status"), c.number("pageSize"),
                                  c.optionalValue("sortBy").value_or(QStringLiteral("LAST_UPDATED_TIME")),
                                  c.optionalValue("sortOrder").value_or(QStringLiteral("DESC")), c.value("paginationToken"));
    });
    route("POST", kInbound + "/inboundPlans", "createInboundPlan", {}, true,
          [](InboundWorld& w, const Call& c) { return w.createInboundPlan(c.context, c.body); });
    route("GET", kInbound + "/inboundPlans/([^/]+)/items", "listInboundPlanItems", {kPlan}, false,
          [](InboundWorld& w, const Call& c) {
              return w.listInboundPlanItems(c.context, c.path.value("inboundPlanId"), c.number("pageSize"),
                                            c.value("paginationToken"));
          });
    route("PUT", kInbound + "/inboundPlans/([^/]+)/name", "updateInboundPlanName", {kPlan}, true,
          [](InboundWorld& w, const Call& c) {
              return w.updateInboundPlanName(c.context, c.path.value("inboundPlanId"), c.body.value("name").toString());
          });
    route("GET", kInbound + "/inboundPlans/([^/]+)", "getInboundPlan", {kPlan}, false,
          [](InboundWorld& w, const Call& c) { return w.getInboundPlan(c.context, c.path.value("inboundPlanId")); });
    route("PUT", kInbound + "/inboundPlans/([^/]+)/cancellation", "cancelInboundPlan", {kPlan}, true,
          [](InboundWorld& w, const Call& c) { return w.cancelInboundPlan(c.context, c.path.value("inboundPlanId")); });

    route("GET", kInbound + "/items/prepDetails", "listPrepDetails", {}, false, [](InboundWorld& w, const Call& c) {
        QStringList mskus;
        for (const auto& item : c.query) {
            if (item.first == QLatin1String("mskus")) mskus.append(item.second);
        }
        if (!sandboxKnowsMarketplace(c.value("marketplaceId"))) {
            return InboundWorld::Answer{400, QJsonDocument::fromJson(QByteArray::fromStdString(errorBody(
                                                 "InvalidInput", QStringLiteral("Invalid marketplace identifier: %1")
                                                                     .arg(c.value("marketplaceId")))))
                                                 .object(),
                                        false};
        }
        return w.listPrepDetails(c.context, mskus);
    });
    route("POST", kInbound + "/items/prepDetails", "setPrepDetails", {}, true,
          [](InboundWorld& w, const Call& c) { return w.setPrepDetails(c.context, c.body); });

    route("POST", kInbound + "/inboundPlans/([^/]+)/packingOptions", "generatePackingOptions", {kPlan}, true,
          [](InboundWorld& w, const Call& c) { return w.generatePackingOptions(c.context, c.path.value("inboundPlanId")); });
    route("GET", kInbound + "/inboundPlans/([^/]+)/packingOptions", "listPackingOptions", {kPlan}, false,
          [](InboundWorld& w, const Call& c) {
              return w.listPackingOptions(c.context, c.path.value("inboundPlanId"), c.number("pageSize"),
                                          c.value("paginationToken"));
          });
    route("POST", kInbound + "/inboundPlans/([^/]+)/packingOptions/([^/]+)/confirmation", "confirmPackingOption",
          {kPlan, "packingOptionId"}, true, [](InboundWorld& w, const Call& c) {
              return w.confirmPackingOption(c.context, c.path.value("inboundPlanId"), c.path.value("packingOptionId"));
          });
    route("GET", kInbound + "/inboundPlans/([^/]+)/packingGroups/([^/]+)/items", "listPackingGroupItems",
          {kPlan, "packingGroupId"}, false, [](InboundWorld& w, const Call& c) {
              return w.listPackingGroupItems(c.context, c.path.value("inboundPlanId"), c.path.value("packingGroupId"),
                                             c.number("pageSize"), c.value("paginationToken"));
          });
    route("GET", kInbound + "/inboundPlans/([^/]+)/packingGroups/([^/]+)/boxes", "listPackingGroupBoxes",
          {kPlan, "packingGroupId"}, false, [](InboundWorld& w, const Call& c) {
              return w.listPackingGroupBoxes(c.context, c.path.value("inboundPlanId"), c.path.value("packingGroupId"),
                                             c.number("pageSize"), c.value("paginationToken"));
          });
    route("POST", kInbound + "/inboundPlans/([^/]+)/packingInformation", "setPackingInformation", {kPlan}, true,
          [](InboundWorld& w, const Call& c) {
              return w.setPackingInformation(c.context, c.path.value("inboundPlanId"), c.body);
          });

    route("POST", kInbound + "/inboundPlans/([^/]+)/placementOptions", "generatePlacementOptions", {kPlan}, true,
          [](InboundWorld& w, const Call& c) {
              return w.generatePlacementOptions(c.context, c.path.value("inboundPlanId"), c.body);
          });
    route("GET", kInbound + "/inboundPlans/([^/]+)/placementOptions", "listPlacementOptions", {kPlan}, true,
          [](InboundWorld& w, const Call& c) {
              return w.listPlacementOptions(c.context, c.path.value("inboundPlanId"), c.number("pageSize"),
                                            c.value("paginationToken"));
          });
    route("POST", kInbound + "/inboundPlans/([^/]+)/placementOptions/([^/]+)/confirmation", "confirmPlacementOption",
          {kPlan, "placementOptionId"}, true, [](InboundWorld& w, const Call& c) {
              return w.confirmPlacementOption(c.context, c.path.value("inboundPlanId"), c.path.value("placementOptionId"));
          });

    route("POST", kInbound + "/inboundPlans/([^/]+)/transportationOptions", "generateTransportationOptions", {kPlan},
          true, [](InboundWorld& w, const Call& c) {
              return w.generateTransportationOptions(c.context, c.path.value("inboundPlanId"), c.body);
          });
    route("GET", kInbound + "/inboundPlans/([^/]+)/transportationOptions", "listTransportationOptions", {kPlan}, true,
          [](InboundWorld& w, const Call& c) {
              return w.listTransportationOptions(c.context, c.path.value("inboundPlanId"), c.value("placementOptionId"),
                                                 c.value("shipmentId"), c.number("pageSize"), c.value("paginationToken"));
          });
    route("POST", kInbound + "/inboundPlans/([^/]+)/transportationOptions/confirmation", "confirmTransportationOptions",
          {kPlan}, true, [](InboundWorld& w, const Call& c) {
              return w.confirmTransportationOptions(c.context, c.path.value("inboundPlanId"), c.body);
          });

    route("GET", kInbound + "/inboundPlans/([^/]+)/shipments/([^/]+)", "getShipment", {kPlan, kShipment}, true,
          [](InboundWorld& w, const Call& c) {
              return w.getShipment(c.context, c.path.value("inboundPlanId"), c.path.value("shipmentId"));
          });
    route("GET", kInbound + "/inboundPlans/([^/]+)/shipments/([^/]+)/boxes", "listShipmentBoxes", {kPlan, kShipment},
          false, [](InboundWorld& w, const Call& c) {
              return w.listShipmentBoxes(c.context, c.path.value("inboundPlanId"), c.path.value("shipmentId"),
                                         c.number("pageSize"), c.value("paginationToken"));
          });
    route("PUT", kInbound + "/inboundPlans/([^/]+)/shipments/([^/]+)/name", "updateShipmentName", {kPlan, kShipment},
          true, [](InboundWorld& w, const Call& c) {
              return w.updateShipmentName(c.context, c.path.value("inboundPlanId"), c.path.value("shipmentId"),
                                          c.body.value("name").toString());
          });
    route("POST", kInbound + "/inboundPlans/([^/]+)/shipments/([^/]+)/deliveryWindowOptions",
          "generateDeliveryWindowOptions", {kPlan, kShipment}, true, [](InboundWorld& w, const Call& c) {
              return w.generateDeliveryWindowOptions(c.context, c.path.value("inboundPlanId"), c.path.value("shipmentId"));
          });
    route("GET", kInbound + "/inboundPlans/([^/]+)/shipments/([^/]+)/deliveryWindowOptions",
          "listDeliveryWindowOptions", {kPlan, kShipment}, false, [](InboundWorld& w, const Call& c) {
              return w.listDeliveryWindowOptions(c.context, c.path.value("inboundPlanId"), c.path.value("shipmentId"),
                                                 c.number("pageSize"), c.value("paginationToken"));
          });
    route("POST", kInbound + "/inboundPlans/([^/]+)/shipments/([^/]+)/deliveryWindowOptions/([^/]+)/confirmation",
          "confirmDeliveryWindowOptions", {kPlan, kShipment, "deliveryWindowOptionId"}, true,
          [](InboundWorld& w, const Call& c) {
              return w.confirmDeliveryWindowOptions(c.context, c.path.value("inboundPlanId"), c.path.value("shipmentId"),
                                                    c.path.value("deliveryWindowOptionId"));
          });

    route("GET", "/fba/inbound/v0/shipments/([^/]+)/labels", "getLabels", {kShipment}, false,
          [](InboundWorld& w, const Call& c) {
              const std::optional<QString> pageSize = c.optionalValue("PageSize");
              return w.getLabels(c.context, c.path.value("shipmentId"), c.value("PageType"),
                                 pageSize ? std::optional<int>(pageSize->toInt()) : std::nullopt,
                                 c.number("PageStartIndex"));
          });

    // A standalone run's control: the reply of the next plan made, and the
    // world's clock against the machine's.
    server.Post("/_sandbox/inbound/nextPlanReply", [this](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const int creationSeconds = body.value("creationSeconds").toInt(0);
        std::lock_guard lock(mutex);
        if (creationSeconds < 0 || !spoilNextPlanReply(body.value("reply").toString(), creationSeconds)) {
            answerJson(res, 400,
                       {{"error", "reply must be lost, cut, withoutId or withoutOperationId; "
                                  "creationSeconds at least 0"}});
            return;
        }
        answerJson(res, 200, {{"reply", body.value("reply")}, {"creationSeconds", creationSeconds}});
    });
    server.Post("/_sandbox/inbound/clock", [this](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const int offset = body.value("offsetSeconds").toInt(0);
        std::lock_guard lock(mutex);
        inbound->setClockOffset(qint64(offset) * 1000);
        answerJson(res, 200, {{"offsetSeconds", offset}});
    });

    // The label documents getLabels hands out: no token, the address's own
    // signature, valid for 15 seconds on the process clock.
    serve("GET", R"(/label-storage/([^/]+)\.pdf)", [this](const httplib::Request& req, httplib::Response& res) {
        const QString id = fromStd(req.matches[1]);
        std::optional<InboundWorld::LabelDocument> document;
        {
            std::lock_guard lock(mutex);
            document = inbound->labelDocument(id);
        }
        if (!document) {
            answerStorageError(res, 404, "NoSuchKey", QStringLiteral("The specified key does not exist."));
            return;
        }
        const QString signature = decoded(rawQueryValue(req.target, QStringLiteral("X-Amz-Signature")).value_or(QByteArray()));
        if (signature != document->signature) {
            answerStorageError(res, 403, "SignatureDoesNotMatch",
                               QStringLiteral("The request signature we calculated does not match the signature you provided."));
            return;
        }
        if (inboundNow() >= document->validUntil) {
            answerStorageError(res, 403, "AccessDenied", QStringLiteral("Request has expired"));
            return;
        }
        res.status = 200;
        res.set_content(document->pdf.toStdString(), "application/pdf");
    });
}

// ------------------------------------------------------------------ Sandbox

void Sandbox::scriptInboundOperation(const QString& operation, const InboundOperationScript& script) {
    std::lock_guard lock(d->mutex);
    d->inbound->scriptOperation(operation, script);
}

void Sandbox::loseNextInboundPlanReply(int creationSeconds) {
    std::lock_guard lock(d->mutex);
    d->spoilNextPlanReply(QStringLiteral("lost"), creationSeconds);
}

void Sandbox::cutNextInboundPlanReply(int creationSeconds) {
    std::lock_guard lock(d->mutex);
    d->spoilNextPlanReply(QStringLiteral("cut"), creationSeconds);
}

void Sandbox::answerNextInboundPlanWithoutId(int creationSeconds) {
    std::lock_guard lock(d->mutex);
    d->spoilNextPlanReply(QStringLiteral("withoutId"), creationSeconds);
}

void Sandbox::answerNextInboundPlanWithoutOperation() {
    std::lock_guard lock(d->mutex);
    d->spoilNextPlanReply(QStringLiteral("withoutOperationId"), 0);
}

void Sandbox::setMarketplaceClockOffset(int seconds) {
    std::lock_guard lock(d->mutex);
    d->inbound->setClockOffset(qint64(seconds) * 1000);
}

bool Sandbox::State::spoilNextPlanReply(const QString& reply, int creationSeconds) {
    if (reply == QLatin1String("lost")) {
        faults.append({.kind = SandboxFault::Kind::DropConnection,
                       .count = 1,
                       .pathPrefix = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans")});
    } else if (reply == QLatin1String("cut")) {
        inbound->spoilNextCreateReply(InboundWorld::CreateReply::Cut);
    } else if (reply == QLatin1String("withoutId")) {
        inbound->spoilNextCreateReply(InboundWorld::CreateReply::WithoutId);
    } else if (reply == QLatin1String("withoutOperationId")) {
        inbound->spoilNextCreateReply(InboundWorld::CreateReply::WithoutOperation);
    } else {
        return false;
    }
    inbound->delayNextCreation(creationSeconds);
    return true;
}

QDateTime Sandbox::State::inboundNow() const {
    std::lock_guard lock(mutex);
    return inbound->now();
}

void Sandbox::setInboundPageSize(int size) {
    std::lock_guard lock(d->mutex);
    d->inbound->setPageSize(size);
}

void Sandbox::setSplitPackingGroups(int groups) {
    std::lock_guard lock(d->mutex);
    d->inbound->setSplitGroups(groups);
}

void Sandbox::setDeliveryWindowDateForm(DeliveryDateForm form) {
    std::lock_guard lock(d->mutex);
    d->inbound->setDeliveryDateForm(form);
}

QStringList Sandbox::inboundPlanIds() const {
    std::lock_guard lock(d->mutex);
    return d->inbound->planIds();
}

bool Sandbox::setInboundPlanStatus(const QString& planId, const QString& status) {
    std::lock_guard lock(d->mutex);
    const bool changed = d->inbound->setPlanStatus(planId, status);
    if (changed) d->saveState();
    return changed;
}

QString Sandbox::addInboundPlan(const QJsonObject& plan) {
    std::lock_guard lock(d->mutex);
    const QString id = d->inbound->addPlan(plan, d->sellerId, d->inbound->now());
    d->saveState();
    return id;
}

void Sandbox::addFixtureInboundPlans() {
    QFile file(dataFolder() + QStringLiteral("inboundPlans.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("sandbox: the inbound plans fixture %s cannot be read", qPrintable(file.fileName()));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("sandbox: the inbound plans fixture is not JSON (%s at offset %d)", qPrintable(error.errorString()),
                 int(error.offset));
        return;
    }
    for (const QJsonValue& plan : doc.object().value(QLatin1String("plans")).toArray()) addInboundPlan(plan.toObject());
}
