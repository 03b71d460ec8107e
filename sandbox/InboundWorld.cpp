/*
 * Plays an inbound shipment service in memory: each request answers at once, while most changes
 * run as operations that take effect later. A changing call checks the plan with refuseChange and
 * hands its request to startOperation, and land applies it once the operation is polled to SUCCESS
 * or another call lands what is due. The stages build on one another: a plan is made, a packing
 * option confirmed, boxes set, a placement option confirmed, transportation confirmed, and then
 * labels can be had. Faults come back either as an HTTP error at once or as an operation that ends
 * FAILED with a list of problems. An empty plan status means throughout that the plan is still
 * being made.
 */
#include "InboundWorld.h"

#include "LabelPdf.h"
#include "SandboxState.h"

#include <QCryptographicHash>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace SandboxText;

namespace {

// The status a plan gets when its creation lands, and the one status with which refuseChange lets
// a change through. kVoided replaces it when a cancellation lands.
const QString kActive = QStringLiteral("ACTIVE");
const QString kVoided = QStringLiteral("VOIDED");

// Ignores case, so a scripted status "success" lands an operation just as "SUCCESS" does.
bool sameWord(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Takes binary noise out of computed amounts: 0.30 * 3 comes out as 0.8999999999999999, becomes 90
// after scaling and rounding, and is sent as 0.9. Halves round away from zero.
double roundedCents(double amount) { return std::round(amount * 100.0) / 100.0; }

// Rounds at the moment of output, so the fees kept in the options may stay unrounded products.
QJsonObject moneyOf(double amount, const QString& currency) {
    return QJsonObject{{"amount", roundedCents(amount)}, {"code", currency}};
}

// Fees and discounts share this shape and both carry a positive amount; the type, "FEE" or
// "DISCOUNT", tells which way it counts.
QJsonObject incentive(const QString& description, const QString& target, const QString& type, double amount,
                      const QString& currency) {
    return QJsonObject{{"description", description}, {"target", target}, {"type", type},
                       {"value", moneyOf(amount, currency)}};
}

// The page-token form of this world: the list and the offset, Base64, and a
// tail that makes a client encode a space, "+", "/" and "=".
const QString kTokenTail = QStringLiteral(" +/=");

// The offset is where the next page starts. For the list "items:wf1" and offset 10 the text
// "items:wf1|10" is encoded, and then the tail is added.
QString inboundPageToken(const QString& listKey, int offset) {
    return QString::fromLatin1((listKey + QLatin1Char('|') + QString::number(offset)).toUtf8().toBase64()) + kTokenTail;
}

// Undoes inboundPageToken for the same list. A missing tail, bad Base64, the key of another list,
// or an offset that is negative or no number gives nullopt, which page turns into a 400. An offset
// past the end of the list is accepted and leads to an empty page.
std::optional<int> inboundPageOffset(const QString& listKey, const QString& token) {
    if (!token.endsWith(kTokenTail)) return std::nullopt;
    // With this option a bad character empties the whole result instead of being skipped. An empty
    // text has no bar and is refused below.
    const QByteArray plain = QByteArray::fromBase64(token.chopped(kTokenTail.size()).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    const QString text = QString::fromUtf8(plain);
    // The offset has no bar in it, so cutting at the last one is right even when the list key
    // contains bars.
    const qsizetype bar = text.lastIndexOf(QLatin1Char('|'));
    // Ties the token to its list: one handed out for a certain filter or sort order does not
    // continue a list with another.
    if (bar < 0 || text.left(bar) != listKey) return std::nullopt;
    bool ok = false;
    // ok turns false for an empty text and for a number too large for an int.
    const int offset = text.mid(bar + 1).toInt(&ok);
    if (!ok || offset < 0) return std::nullopt;
    return offset;
}

}  // namespace

// ------------------------------------------------------------------ test settings

Sandbox::InboundOperationScript Sandbox::InboundOperationScript::after(int inProgress, const QString& last,
                                                                       const QJsonArray& problems) {
    // Builds the run of statuses that successive polls will see. after(2, "SUCCESS", {}) gives
    // IN_PROGRESS, IN_PROGRESS, SUCCESS, so the third poll is the one that lands the operation.
    // With an inProgress of 0 the first poll already sees the last status.
    InboundOperationScript script;
    // Drops whatever statuses a fresh script carries, so that the list holds just the ones
    // appended here.
    script.statuses.clear();
    for (int i = 0; i < inProgress; ++i) script.statuses.append(QStringLiteral("IN_PROGRESS"));
    script.statuses.append(last);
    script.problems = problems;
    return script;
}

// Scripts queue up per operation name, and startOperation takes one from the front for each
// operation it starts under that name. A script waits in the queue until such an operation comes.
void InboundWorld::scriptOperation(const QString& operation, const Sandbox::InboundOperationScript& script) {
    m_scripts[operation].push_back(script);
}

// Sets the status directly, without an operation. It returns false for an unknown plan and for one
// still being made, whose status would be overwritten with ACTIVE as soon as its creation landed.
// The text is not checked; anything but ACTIVE closes the plan to changes.
bool InboundWorld::setPlanStatus(const QString& planId, const QString& status) {
    const auto found = m_plans.find(planId);
    if (found == m_plans.end() || found->second.status.isEmpty()) return false;
    found->second.status = status;
    return true;
}

// Puts a plan into the world that was made elsewhere, with no creation operation to poll, and
// returns its id. Fields missing from the given object get defaults, among them a generated id,
// the status and both times.
QString InboundWorld::addPlan(const QJsonObject& given, const QString& sellerId, const QDateTime& now) {
    Plan plan;
    plan.id = given.value("inboundPlanId").toString();
    if (plan.id.isEmpty()) plan.id = newId("wf");
    // A second plan with the same id changes nothing: the first stays as it is and its id is
    // returned.
    if (m_plans.count(plan.id)) return plan.id;
    plan.sellerId = sellerId;
    plan.name = given.value("name").toString();
    // Without a status the plan counts as shipped, which refuseChange treats as closed. A test
    // that wants to work on the plan has to give ACTIVE.
    plan.status = given.value("status").toString(QStringLiteral("SHIPPED"));
    for (const QJsonValue& id : given.value("marketplaceIds").toArray()) plan.marketplaceIds.append(id.toString());
    plan.sourceAddress = given.value("sourceAddress").toObject();
    // A plan made elsewhere always has the ship-from address it was made
    // with: one given without it ships from the demo seller's warehouse.
    if (plan.sourceAddress.isEmpty()) {
        plan.sourceAddress = QJsonObject{{"name", "Sandbox Seller"},
                                         {"addressLine1", "100 Warehouse Way"},
                                         {"city", "Seattle"},
                                         {"stateOrProvinceCode", "WA"},
                                         {"postalCode", "98109"},
                                         {"countryCode", "US"}};
    }
    // A missing or unreadable time becomes now. A text without a zone is read as local time before
    // it is turned into UTC.
    const auto timeOf = [&](const char* key) {
        const QDateTime t = QDateTime::fromString(given.value(QLatin1String(key)).toString(), Qt::ISODate);
        return t.isValid() ? t.toUTC() : now;
    };
    plan.createdAt = timeOf("createdAt");
    plan.lastUpdatedAt = timeOf("lastUpdatedAt");
    // Plans added together often share their times; the serial then decides their order in
    // listInboundPlans. The same counter also numbers boxes and enters the label signatures, so
    // serials of plans need not be consecutive.
    plan.serial = ++m_serial;
    for (const QJsonValue& v : given.value("items").toArray()) {
        const QJsonObject o = v.toObject();
        Item item;
        item.msku = o.value("msku").toString();
        item.asin = o.value("asin").toString();
        item.fnsku = o.value("fnsku").toString();
        item.labelOwner = o.value("labelOwner").toString();
        item.expiration = o.value("expiration").toString();
        item.manufacturingLotCode = o.value("manufacturingLotCode").toString();
        item.quantity = o.value("quantity").toInt();
        // An Item holds a single prepOwner, so of several instructions the last one counts.
        for (const QJsonValue& p : o.value("prepInstructions").toArray()) {
            item.prepOwner = p.toObject().value("prepOwner").toString();
        }
        plan.items.append(item);
    }
    m_plans[plan.id] = plan;
    return plan.id;
}

// Gives the ids of all sellers' plans, including those whose creation has not landed yet.
QStringList InboundWorld::planIds() const {
    QStringList ids;
    for (const auto& [id, plan] : m_plans) ids.append(id);
    return ids;
}

// ------------------------------------------------------------------ helpers

InboundWorld::Answer InboundWorld::error(int status, const QString& code, const QString& message,
                                         const QString& details) {
    const QJsonObject entry{{"code", code}, {"message", message}, {"details", details}};
    // The false says that the answer has a body; the 204 answers of this class pass true with an
    // empty object instead.
    return {status, QJsonObject{{"errors", QJsonArray{entry}}}, false};
}

// A plan or operation of another seller gets this same answer as one that does not exist.
InboundWorld::Answer InboundWorld::notFound(const QString& what) const {
    return error(404, QStringLiteral("NotFound"), QStringLiteral("%1 was not found").arg(what));
}

// One entry of an operation's operationProblems. Unlike error, it reaches the client inside a 200
// answer, when the operation is polled to its last status.
QJsonObject InboundWorld::problem(const QString& code, const QString& message, const QString& details,
                                  const QString& severity) {
    return QJsonObject{{"code", code}, {"message", message}, {"details", details}, {"severity", severity}};
}

// Joins a short prefix to a random UUID, so ids differ from run to run and tests have to read them
// from the answers. "wf" gives an id of 2 + 36 = 38 characters.
QString InboundWorld::newId(const char* prefix) const {
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The shared clock moved by this world's own offset. The request methods do not call it but take
// their time from c.now, so one request sees one moment throughout.
QDateTime InboundWorld::now() const { return Clock::instance().now().addMSecs(m_clockOffsetMs); }

// Gives whole seconds in UTC with a trailing Z, whatever time zone the given value is in.
QString InboundWorld::dateText(const QDateTime& when) const { return when.toUTC().toString(Qt::ISODate); }

// Cuts one page out of a list the caller has built in full, and adds a nextToken while entries
// remain. With 25 entries and a size of 10 the offsets are 0, 10 and 20, and the third page holds
// 5 and no token. Offsets count positions, so callers must build the list in the same order each
// time.
InboundWorld::Answer InboundWorld::page(const QString& key, const QString& listKey, const QJsonArray& all,
                                        int pageSize, const QString& token, int defaultSize, int maxSize) const {
    int offset = 0;
    if (!token.isEmpty()) {
        const std::optional<int> read = inboundPageOffset(listKey, token);
        // A token that cannot be read is refused rather than taken as the first page.
        if (!read) return error(400, QStringLiteral("InvalidInput"), QStringLiteral("The pagination token is not valid"));
        offset = *read;
    }
    // A size of zero or less means the default, and one above the maximum is lowered without an
    // error.
    int size = pageSize > 0 ? std::min(pageSize, maxSize) : defaultSize;
    // The world's own page size can make pages smaller but not larger: with 2 set here, a request
    // for 20 gets 2. This lets a test force paging with few entries.
    if (m_pageSize > 0) size = std::min(size, m_pageSize);
    QJsonArray slice;
    for (int i = offset; i < all.size() && slice.size() < size; ++i) slice.append(all.at(i));
    QJsonObject body{{key, slice}};
    // The comparison is strict, so a list that ends exactly at a page boundary gets no further
    // token: for 20 entries at offset 10 and size 10, 20 < 20 is false.
    if (offset + size < all.size()) body.insert("pagination", QJsonObject{{"nextToken", inboundPageToken(listKey, offset + size)}});
    return {200, body, false};
}

// Returns null both for an unknown plan and for another seller's. A plan still being made is
// returned too, so callers have to look at its status themselves.
InboundWorld::Plan* InboundWorld::planOf(const Context& c, const QString& planId) {
    const auto found = m_plans.find(planId);
    if (found == m_plans.end() || found->second.sellerId != c.sellerId) return nullptr;
    return &found->second;
}

// The gate that every call changing a plan passes first. It returns the refusal to send, or
// nullopt with plan set when the change may go on. The order matters: an accepted cancellation
// lands before the status is tested, and the remaining operations land after it, so the caller's
// own checks see, for instance, a packing option whose confirmation nobody has polled.
std::optional<InboundWorld::Answer> InboundWorld::refuseChange(const Context& c, const QString& planId, Plan*& plan) {
    plan = planOf(c, planId);
    if (!plan) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    // A cancellation the service accepted runs whether or not anyone polls
    // it: a change that comes after it meets the plan cancelled.
    landAccepted(c, QStringLiteral("cancelInboundPlan"), planId);
    // The creation is not landed here. A new plan takes changes once its creation has been polled
    // to SUCCESS, or once getInboundPlan or listInboundPlans has landed it.
    if (plan->status.isEmpty()) {
        return error(400, QStringLiteral("BadRequest"), QStringLiteral("Inbound plan %1 is still being created").arg(planId));
    }
    if (plan->status == kVoided) {
        return error(400, QStringLiteral("BadRequest"),
                     QStringLiteral("Inbound plan %1 has been cancelled and can no longer be changed").arg(planId));
    }
    // Closes the plan for any other status as well, such as the SHIPPED that addPlan gives by
    // default.
    if (plan->status != kActive) {
        return error(400, QStringLiteral("BadRequest"),
                     QStringLiteral("Inbound plan %1 is %2 and can no longer be changed").arg(planId, plan->status));
    }
    // A change meets the plan as the service left it.
    landUnpolled(c, planId);
    return std::nullopt;
}

// Compares the SKU exactly, case included, and returns null when the seller has no such listing.
const InboundWorld::Listing* InboundWorld::listingOf(const Context& c, const QString& sku) const {
    for (const Listing& listing : c.listings) {
        if (listing.sku == sku) return &listing;
    }
    return nullptr;
}

// Starts from the prep data of the listing and lays over it what setPrepDetails has landed for the
// SKU. Only the category and the types are replaced; other keys of the listing stay. The result
// has both keys even for an unknown SKU.
QJsonObject InboundWorld::prepOf(const Context& c, const QString& sku) const {
    QJsonObject prep;
    if (const Listing* listing = listingOf(c, sku)) prep = listing->prep;
    if (const auto set = m_prep.find(sku); set != m_prep.end()) {
        prep["prepCategory"] = set->second.value("prepCategory");
        prep["prepTypes"] = set->second.value("prepTypes");
    }
    // UNKNOWN is the value that makes createInboundPlan report FBA_INB_0182, so a SKU without a
    // classification cannot go into a plan until one is set.
    if (!prep.contains("prepCategory")) prep["prepCategory"] = QStringLiteral("UNKNOWN");
    if (!prep.contains("prepTypes")) prep["prepTypes"] = QJsonArray{};
    return prep;
}

// Finds a shipment of any placement option, confirmed or not, since the plan keeps the shipments
// of all its options in one list. Null when there is none.
InboundWorld::Shipment* InboundWorld::shipmentOf(Plan& plan, const QString& shipmentId) {
    for (Shipment& s : plan.shipments) {
        if (s.id == shipmentId) return &s;
    }
    return nullptr;
}

// Returns null for an unknown id, and both callers then leave that box out.
const InboundWorld::Box* InboundWorld::boxOf(const Plan& plan, const QString& boxId) const {
    for (const Box& b : plan.boxes) {
        if (b.boxId == boxId) return &b;
    }
    return nullptr;
}

// The first marketplace decides the currency of all amounts of the plan. A plan without
// marketplaces passes an empty id; when no currency is found, USD is used.
QString InboundWorld::currencyOf(const Plan& plan) {
    const QString currency = sandboxCurrencyOf(plan.marketplaceIds.value(0));
    return currency.isEmpty() ? QStringLiteral("USD") : currency;
}

// Both callers deal with a plan still being made beforehand, so an empty status does not reach a
// client.
QJsonObject InboundWorld::planJson(const Plan& p) const {
    return QJsonObject{{"inboundPlanId", p.id},
                       {"marketplaceIds", QJsonArray::fromStringList(p.marketplaceIds)},
                       {"name", p.name},
                       {"status", p.status},
                       {"sourceAddress", p.sourceAddress},
                       {"createdAt", dateText(p.createdAt)},
                       {"lastUpdatedAt", dateText(p.lastUpdatedAt)}};
}

// The one form for items of plans, packing groups and boxes. Expiration and lot code are left out
// when empty rather than sent as empty texts.
QJsonObject InboundWorld::itemJson(const Item& item) const {
    QJsonArray instructions;
    QJsonObject o{{"asin", item.asin}, {"fnsku", item.fnsku}, {"labelOwner", item.labelOwner}, {"msku", item.msku},
                  {"quantity", item.quantity}};
    // There is one instruction for each item, and an owner that was not given is sent as NONE.
    instructions.append(QJsonObject{{"prepOwner", item.prepOwner.isEmpty() ? QStringLiteral("NONE") : item.prepOwner},
                                    {"prepType", QStringLiteral("ITEM_LABELING")}});
    o.insert("prepInstructions", instructions);
    if (!item.expiration.isEmpty()) o.insert("expiration", item.expiration);
    if (!item.manufacturingLotCode.isEmpty()) o.insert("manufacturingLotCode", item.manufacturingLotCode);
    return o;
}

// Any id other than SBX2 gets the SBX1 address. That includes SBX3 and SBX4, which landPlacement
// uses for a plan with four boxes or more.
QJsonObject InboundWorld::warehouseAddress(const QString& warehouseId) {
    if (warehouseId == QLatin1String("SBX2")) {
        return QJsonObject{{"name", "Sandbox Fulfillment Center SBX2"}, {"addressLine1", "400 Harbor Gateway"},
                           {"city", "Riverside"}, {"stateOrProvinceCode", "CA"}, {"postalCode", "92507"},
                           {"countryCode", "US"}};
    }
    return QJsonObject{{"name", "Sandbox Fulfillment Center SBX1"}, {"addressLine1", "1 Warehouse Way"},
                       {"addressLine2", "Dock 4"}, {"city", "Springfield"}, {"stateOrProvinceCode", "IL"},
                       {"postalCode", "62701"}, {"countryCode", "US"}};
}

// Describes one physical box; the quantity is 1 because landPackingInformation has already turned
// a box with several copies into single boxes. The destination region appears once a placement
// option is confirmed.
QJsonObject InboundWorld::boxJson(const Plan& plan, const Box& box) const {
    QJsonArray items;
    for (const Item& item : box.items) items.append(itemJson(item));
    QString warehouse;
    // The same box id sits in one shipment of each placement option, so the confirmed option has
    // to decide which warehouse counts. Before a confirmation that id is empty and matches no
    // shipment.
    for (const Shipment& s : plan.shipments) {
        if (s.placementOptionId == plan.confirmedPlacementOptionId && s.boxIds.contains(box.boxId)) warehouse = s.warehouseId;
    }
    QJsonObject o{{"boxId", box.boxId},
                  {"packageId", box.packageId},
                  {"contentInformationSource", box.contentInformationSource},
                  {"items", items},
                  {"quantity", 1},
                  {"templateName", QStringLiteral("Box %1").arg(box.number)}};
    // Dimensions and weight come from the request as they were given, and a box without them lacks
    // the keys.
    if (!box.dimensions.isEmpty()) o.insert("dimensions", box.dimensions);
    if (!box.weight.isEmpty()) o.insert("weight", box.weight);
    if (!warehouse.isEmpty()) {
        const QJsonObject address = warehouseAddress(warehouse);
        o.insert("destinationRegion", QJsonObject{{"countryCode", address.value("countryCode")},
                                                  {"state", address.value("stateOrProvinceCode")},
                                                  {"warehouseId", warehouse}});
    }
    return o;
}

// The keys added after the first block show how far the shipment has come: transportation
// confirmed, confirmation id given, delivery window selected. Until then they are absent.
QJsonObject InboundWorld::shipmentJson(const Plan& plan, const Shipment& s) const {
    QJsonObject o{{"shipmentId", s.id},
                  {"placementOptionId", s.placementOptionId},
                  {"name", s.name},
                  {"status", s.status},
                  {"destination", QJsonObject{{"destinationType", "AMAZON_OPTIMIZED"},
                                              {"warehouseId", s.warehouseId},
                                              {"address", warehouseAddress(s.warehouseId)}}},
                  {"source", QJsonObject{{"sourceType", "SELLER_FACILITY"}, {"address", plan.sourceAddress}}}};
    if (!s.selectedTransportationOptionId.isEmpty()) o.insert("selectedTransportationOptionId", s.selectedTransportationOptionId);
    // The reference is made from the last eight characters of the confirmation id: FBA19ABCDEFG
    // gives SBX9ABCDEFG.
    if (!s.confirmationId.isEmpty()) {
        o.insert("shipmentConfirmationId", s.confirmationId);
        o.insert("amazonReferenceId", QStringLiteral("SBX") + s.confirmationId.right(8));
    }
    // The shipment stores just the id of its selected window, so the dates are looked up among the
    // windows it still holds. landDeliveryWindows keeps the selected one there for this reason.
    for (const DeliveryWindow& w : s.windows) {
        if (w.id != s.selectedDeliveryWindowId) continue;
        o.insert("selectedDeliveryWindow", QJsonObject{{"availabilityType", "AVAILABLE"},
                                                       {"deliveryWindowOptionId", w.id},
                                                       {"startDate", dateText(w.start)},
                                                       {"endDate", dateText(w.end)}});
    }
    return o;
}

// ------------------------------------------------------------------ operations

InboundWorld::Answer InboundWorld::startOperation(const Context& c, const QString& name, const QString& planId,
                                                  const QJsonObject& payload, const QJsonArray& problems) {
    // Records the operation and answers with its id; the plan itself does not change here. The
    // payload is what land reads later, so it has to hold everything the change needs. Passing
    // problems makes the operation end FAILED, and it then has no effect on the plan.
    Operation op;
    op.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    op.name = name;
    op.planId = planId;
    op.sellerId = c.sellerId;
    op.payload = payload;
    // Operation ids are random, so this number is what tells landUnpolled which operation was
    // started first.
    op.order = ++m_operationSerial;
    Sandbox::InboundOperationScript script;
    // Takes one script for this operation. It is used up even when the world itself refuses the
    // operation below.
    if (auto queued = m_scripts.find(name); queued != m_scripts.end() && !queued->second.empty()) {
        script = queued->second.front();
        queued->second.pop_front();
    }
    // An operation without a script succeeds at the first poll. This also makes sure that the list
    // has an entry, which the call of last() below and the lookup in getInboundOperationStatus
    // both need.
    if (script.statuses.isEmpty()) script.statuses = {QStringLiteral("SUCCESS")};
    op.statuses = script.statuses;
    op.problems = script.problems;
    if (!problems.isEmpty()) {
        // The world's own refusal: the operation ends FAILED with one problem per fault.
        op.failed = true;
        // Replaces just the last status, so the refusal shows after as many polls as the script
        // asked for: IN_PROGRESS, SUCCESS becomes IN_PROGRESS, FAILED.
        op.statuses.last() = QStringLiteral("FAILED");
        // The world's problems take the place of the scripted ones.
        op.problems = problems;
    }
    // This stores a copy. Whoever wants to alter the operation afterwards, as createInboundPlan
    // does with runsAt, has to go through m_operations.
    m_operations[op.id] = op;
    // The model answers 202; the marketplace has been seen to answer 200 as well.
    const int status = (m_asyncAnswers++ % 2 == 0) ? 202 : 200;
    QJsonObject body{{"operationId", op.id}};
    return {status, body, false};
}

// Each poll moves one step along the operation's statuses and stays at the last. With IN_PROGRESS,
// SUCCESS the first poll sees IN_PROGRESS, the second sees SUCCESS and lands the change, and the
// third sees SUCCESS again without landing it twice.
InboundWorld::Answer InboundWorld::getInboundOperationStatus(const Context& c, const QString& operationId) {
    const auto found = m_operations.find(operationId);
    if (found == m_operations.end() || found->second.sellerId != c.sellerId) {
        return notFound(QStringLiteral("Operation %1").arg(operationId));
    }
    Operation& op = found->second;
    // Until the start time has come the polls are not counted, so the scripted statuses begin
    // after the delay. An operation with no start time set skips this.
    if (op.runsAt.isValid() && c.now < op.runsAt) {
        return {200,
                QJsonObject{{"operation", op.name},
                            {"operationId", op.id},
                            {"operationStatus", QStringLiteral("IN_PROGRESS")},
                            {"operationProblems", QJsonArray{}}},
                false};
    }
    const int last = int(op.statuses.size()) - 1;
    const int index = std::min(op.polls, last);
    ++op.polls;
    const QString status = op.statuses.at(index);
    // The change may have landed already through landUnpolled or landAccepted; a second landing
    // would, for example, replace generated packing options and their ids. An operation whose
    // script says FAILED fails the word test and so does not land.
    if (!op.failed && !op.landed && sameWord(status, "SUCCESS")) {
        op.landed = true;
        land(c, op);
    }
    // Problems come with the last status of the list; an earlier one is sent with an empty list of
    // problems.
    return {200,
            QJsonObject{{"operation", op.name},
                        {"operationId", op.id},
                        {"operationStatus", status},
                        {"operationProblems", index == last ? op.problems : QJsonArray{}}},
            false};
}

// Lands the seller's open operations of one name, however many polls they have had; an empty
// planId means those of all plans. The poll counter is left alone, so a client that polls later
// still sees the scripted steps. The calls here use it for creations and cancellations, which just
// set a plan's status and update time, so the order among them does not matter.
void InboundWorld::landAccepted(const Context& c, const QString& name, const QString& planId) {
    for (auto& [id, op] : m_operations) {
        if (op.name != name || op.landed || op.failed || op.sellerId != c.sellerId) continue;
        if (!planId.isEmpty() && op.planId != planId) continue;
        // A delayed operation has not run yet and stays open.
        if (op.runsAt.isValid() && c.now < op.runsAt) continue;
        // The last status tells how the operation will end, so one scripted to end in anything but
        // SUCCESS is left out.
        if (!sameWord(op.statuses.last(), "SUCCESS")) continue;
        op.landed = true;
        land(c, op);
    }
}

// Brings one plan up to date before it is read or changed, by landing its successful operations
// that nobody has polled to the end. They are collected first and landed afterwards, because they
// have to take effect in the order in which they were started.
void InboundWorld::landUnpolled(const Context& c, const QString& planId) {
    std::vector<Operation*> due;
    for (auto& [id, op] : m_operations) {
        if (op.planId != planId || op.sellerId != c.sellerId || op.landed || op.failed) continue;
        // A plan's making and cancelling follow the plan list's own rule.
        if (op.name == QLatin1String("createInboundPlan") || op.name == QLatin1String("cancelInboundPlan")) continue;
        if (op.runsAt.isValid() && c.now < op.runsAt) continue;
        if (!sameWord(op.statuses.last(), "SUCCESS")) continue;
        due.push_back(&op);
    }
    // A later operation can build on an earlier one: placement options are made from the boxes
    // that the packing information leaves, so the wrong order would use the old boxes.
    std::sort(due.begin(), due.end(), [](const Operation* a, const Operation* b) { return a->order < b->order; });
    for (Operation* op : due) {
        op->landed = true;
        land(c, *op);
    }
}

// Carries out what an operation promised, working from its name and stored payload. Callers set
// landed themselves and call this once for each operation. The request was checked when the
// operation was started and is not checked again here.
void InboundWorld::land(const Context& c, Operation& op) {
    // Prep details belong to SKUs and not to a plan, so they are handled before the plan is looked
    // up.
    if (op.name == QLatin1String("setPrepDetails")) {
        for (const QJsonValue& v : op.payload.value("mskuPrepDetails").toArray()) {
            const QJsonObject detail = v.toObject();
            // The new entry takes the place of the SKU's earlier one. If a SKU stands in the
            // request twice, the later entry counts.
            m_prep[detail.value("msku").toString()] =
                QJsonObject{{"prepCategory", detail.value("prepCategory")}, {"prepTypes", detail.value("prepTypes")}};
        }
        return;
    }
    const auto found = m_plans.find(op.planId);
    if (found == m_plans.end()) return;
    Plan& plan = found->second;
    // This is the time of landing and not of the request, so a late poll moves the plan within a
    // list sorted by last update.
    plan.lastUpdatedAt = c.now;
    const QString& name = op.name;
    if (name == QLatin1String("createInboundPlan")) {
        // Fills the empty status, and from here on the plan appears in lists and takes changes.
        plan.status = kActive;
    } else if (name == QLatin1String("cancelInboundPlan")) {
        plan.status = kVoided;
    } else if (name == QLatin1String("generatePackingOptions")) {
        landPacking(c, plan);
    } else if (name == QLatin1String("confirmPackingOption")) {
        const QString optionId = op.payload.value("packingOptionId").toString();
        plan.confirmedPackingOptionId = optionId;
        // The other packing options keep their status; placement options, below, expire when one
        // of them is confirmed.
        for (PackingOption& option : plan.packingOptions) {
            if (option.id == optionId) option.status = QStringLiteral("ACCEPTED");
        }
    } else if (name == QLatin1String("setPackingInformation")) {
        landPackingInformation(plan, op.payload);
    } else if (name == QLatin1String("generatePlacementOptions")) {
        landPlacement(c, plan);
    } else if (name == QLatin1String("confirmPlacementOption")) {
        const QString optionId = op.payload.value("placementOptionId").toString();
        plan.confirmedPlacementOptionId = optionId;
        // One option is accepted and the rest expire in the same step. Shipments of the expired
        // options stay in the plan with their old status.
        for (PlacementOption& option : plan.placementOptions) {
            option.status = option.id == optionId ? QStringLiteral("ACCEPTED") : QStringLiteral("EXPIRED");
        }
        for (Shipment& s : plan.shipments) {
            if (s.placementOptionId == optionId) s.status = QStringLiteral("WORKING");
        }
    } else if (name == QLatin1String("generateTransportationOptions")) {
        landTransportation(c, plan, op.payload);
    } else if (name == QLatin1String("confirmTransportationOptions")) {
        landTransportationConfirmation(plan, op.payload);
    } else if (name == QLatin1String("generateDeliveryWindowOptions")) {
        landDeliveryWindows(c, plan, op.payload.value("shipmentId").toString());
    } else if (name == QLatin1String("confirmDeliveryWindowOptions")) {
        // A shipment that is no longer in the plan is passed over.
        if (Shipment* s = shipmentOf(plan, op.payload.value("shipmentId").toString())) {
            s->selectedDeliveryWindowId = op.payload.value("deliveryWindowOptionId").toString();
        }
    }
}

// ------------------------------------------------------------------ plans

InboundWorld::Answer InboundWorld::createInboundPlan(const Context& c, const QJsonObject& body) {
    // The first destination marketplace counts and further ones are not read. Faults are answered
    // at two levels: an unknown marketplace or SKU gives a 400 and stores nothing, while a SKU
    // that cannot be sent in, or has no prep class, gives a stored plan and an operation that ends
    // FAILED.
    const QString marketplaceId = body.value("destinationMarketplaces").toArray().first().toString();
    if (!sandboxKnowsMarketplace(marketplaceId)) {
        return error(400, QStringLiteral("InvalidInput"), QStringLiteral("Invalid marketplace identifier: %1").arg(marketplaceId));
    }
    // Unknown SKUs are gathered over the whole request, so that one answer names them all, each
    // once.
    QStringList unknown;
    QJsonArray problems;
    Plan plan;
    plan.id = newId("wf");
    plan.sellerId = c.sellerId;
    plan.name = body.value("name").toString();
    if (plan.name.isEmpty()) plan.name = QStringLiteral("FBA (%1)").arg(c.now.toString(QStringLiteral("MM/dd/yyyy HH:mm")));
    plan.marketplaceIds = {marketplaceId};
    plan.sourceAddress = body.value("sourceAddress").toObject();
    plan.createdAt = c.now;
    plan.lastUpdatedAt = c.now;
    plan.serial = ++m_serial;
    for (const QJsonValue& v : body.value("items").toArray()) {
        const QJsonObject input = v.toObject();
        Item item;
        item.msku = input.value("msku").toString();
        item.quantity = input.value("quantity").toInt();
        item.labelOwner = input.value("labelOwner").toString();
        item.prepOwner = input.value("prepOwner").toString();
        item.expiration = input.value("expiration").toString();
        item.manufacturingLotCode = input.value("manufacturingLotCode").toString();
        const Listing* listing = listingOf(c, item.msku);
        // Without a listing there is no ASIN or FNSKU to fill in, and the request will be refused
        // after the loop anyway.
        if (!listing) {
            if (!unknown.contains(item.msku)) unknown.append(item.msku);
            continue;
        }
        item.asin = listing->asin;
        item.fnsku = listing->fnSku;
        const QString resource = QStringLiteral("There's an input error with the resource '%1'.").arg(item.msku);
        // An item gets at most one problem: a SKU that is not fulfilled by Amazon is reported as
        // such, and its prep class is then not looked at.
        if (!listing->byAmazon || listing->fnSku.isEmpty()) {
            problems.append(problem(QStringLiteral("FBA_INB_0004"),
                                    QStringLiteral("ERROR: The SKU %1 is not fulfilled by Amazon.").arg(item.msku), resource));
        } else if (prepOf(c, item.msku).value("prepCategory").toString() == QLatin1String("UNKNOWN")) {
            problems.append(problem(QStringLiteral("FBA_INB_0182"),
                                    QStringLiteral("ERROR: Prep classification for this SKU was missing. Choose the prep "
                                                   "category that applies to this SKU and apply any required prep and "
                                                   "labeling to each sellable unit."),
                                    resource));
        }
        // Items with a problem are added as well. The operation then fails, the plan's status
        // stays empty, and the item list is not given out.
        plan.items.append(item);
    }
    // This comes before the plan is stored, so a refused request leaves no plan behind and uses up
    // no script, delay or reply setting.
    if (!unknown.isEmpty()) {
        return error(400, QStringLiteral("BadRequest"),
                     QStringLiteral("ERROR: The following MSKUs are not valid: [%1].").arg(unknown.join(QStringLiteral(", "))));
    }
    // The plan goes in with an empty status, and land finds it here by its id when the creation
    // succeeds.
    m_plans[plan.id] = plan;
    Answer answer = startOperation(c, QStringLiteral("createInboundPlan"), plan.id, {}, problems);
    // The delay holds for one creation and is then reset. It is written to the stored operation,
    // found through the id in the answer.
    if (m_nextCreationDelay > 0) {
        m_operations[answer.body.value("operationId").toString()].runsAt = c.now.addSecs(m_nextCreationDelay);
        m_nextCreationDelay = 0;
    }
    // The next lines shape the answer alone; plan and operation exist in each case, so a test can
    // play a client that has to find its plan again. Removing operationId has to come after the
    // delay step above, which reads it from the body.
    if (m_nextCreateReply != CreateReply::WithoutId) answer.body.insert("inboundPlanId", plan.id);
    if (m_nextCreateReply == CreateReply::WithoutOperation) answer.body.remove("operationId");
    answer.cut = m_nextCreateReply == CreateReply::Cut;
    // The reply setting also holds for a single creation.
    m_nextCreateReply = CreateReply::Whole;
    return answer;
}

// Gives the seller's plans sorted and in pages, leaving out those still being made. Cancellations
// are not landed here, so a plan whose cancellation nobody has polled keeps its status in this
// list until another call lands it.
InboundWorld::Answer InboundWorld::listInboundPlans(const Context& c, const std::optional<QString>& status,
                                                    int pageSize, const QString& sortBy, const QString& sortOrder,
                                                    const QString& token) {
    // The service has made every plan whose creation it accepted, whether or
    // not anyone has polled the creation since.
    landAccepted(c, QStringLiteral("createInboundPlan"));
    std::vector<const Plan*> plans;
    for (const auto& [id, plan] : m_plans) {
        if (plan.sellerId != c.sellerId || plan.status.isEmpty()) continue;
        if (status && plan.status != *status) continue;
        plans.push_back(&plan);
    }
    // Any other sort key means the time of the last update, and any order but ASC means newest
    // first.
    const bool byCreation = sortBy == QLatin1String("CREATION_TIME");
    const bool ascending = sortOrder == QLatin1String("ASC");
    std::sort(plans.begin(), plans.end(), [&](const Plan* a, const Plan* b) {
        const QDateTime& ta = byCreation ? a->createdAt : a->lastUpdatedAt;
        const QDateTime& tb = byCreation ? b->createdAt : b->lastUpdatedAt;
        // With equal times the serial decides. The list is built and sorted anew for each page,
        // and std::sort may leave equal entries in any order, so without this a plan could show up
        // on two pages or on none.
        if (ta != tb) return ascending ? ta < tb : ta > tb;
        return ascending ? a->serial < b->serial : a->serial > b->serial;
    });
    QJsonArray all;
    for (const Plan* p : plans) all.append(planJson(*p));
    // Filter and sort order are part of the key, as in "plans:ACTIVE:CREATION_TIME:ASC", because
    // an offset has no meaning in a list sorted or filtered differently.
    const QString listKey = QStringLiteral("plans:%1:%2:%3").arg(status.value_or(QString()), sortBy, sortOrder);
    return page(QStringLiteral("inboundPlans"), listKey, all, pageSize, token, 10, 30);
}

// Does not land a creation by itself, so a new plan is answered as still being created until a
// poll, getInboundPlan or listInboundPlans has landed it.
InboundWorld::Answer InboundWorld::listInboundPlanItems(const Context& c, const QString& planId, int pageSize,
                                                        const QString& token) {
    Plan* plan = planOf(c, planId);
    if (!plan) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    if (plan->status.isEmpty()) {
        return error(400, QStringLiteral("BadRequest"), QStringLiteral("Inbound plan %1 is still being created").arg(planId));
    }
    QJsonArray all;
    for (const Item& item : plan->items) all.append(itemJson(item));
    // Ten items a page by default and at most 1000; the two last arguments of page mean the same
    // in the other lists.
    return page(QStringLiteral("items"), QStringLiteral("items:") + planId, all, pageSize, token, 10, 1000);
}

// Renaming takes effect at once, without an operation, and is answered with 204 and no body.
InboundWorld::Answer InboundWorld::updateInboundPlanName(const Context& c, const QString& planId, const QString& name) {
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    plan->name = name;
    plan->lastUpdatedAt = c.now;
    return {204, {}, true};
}

// Creations land before the plan's status is read, so a client may fetch a new plan without
// polling its creation. The call without a plan id lands all the seller's creations, not just this
// plan's.
InboundWorld::Answer InboundWorld::getInboundPlan(const Context& c, const QString& planId) {
    landAccepted(c, QStringLiteral("createInboundPlan"));
    Plan* plan = planOf(c, planId);
    if (!plan) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    // Comes after the creation, which sets ACTIVE, so that VOIDED is what remains.
    landAccepted(c, QStringLiteral("cancelInboundPlan"), planId);
    // Still empty here means that the creation was refused, is scripted to fail, or waits for its
    // delay to pass.
    if (plan->status.isEmpty()) {
        return error(400, QStringLiteral("BadRequest"), QStringLiteral("Inbound plan %1 is still being created").arg(planId));
    }
    return {200, planJson(*plan), false};
}

// The plan keeps its status until the operation lands. A second cancellation lands the first in
// refuseChange and is then refused because the plan is already cancelled, unless the first is
// scripted to end without success.
InboundWorld::Answer InboundWorld::cancelInboundPlan(const Context& c, const QString& planId) {
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    return startOperation(c, QStringLiteral("cancelInboundPlan"), planId, {}, {});
}

// ------------------------------------------------------------------ prep details

InboundWorld::Answer InboundWorld::listPrepDetails(const Context& c, const QStringList& mskus) {
    // One unknown SKU refuses the whole request, so the SKUs are checked in a pass of their own
    // before details are built. The answer follows the order of the request.
    QStringList unknown;
    for (const QString& sku : mskus) {
        if (!listingOf(c, sku) && !unknown.contains(sku)) unknown.append(sku);
    }
    if (!unknown.isEmpty()) {
        return error(400, QStringLiteral("BadRequest"),
                     QStringLiteral("ERROR: The following MSKUs are not valid: [%1].").arg(unknown.join(QStringLiteral(", "))));
    }
    QJsonArray details;
    for (const QString& sku : mskus) {
        // Shows details set by setPrepDetails once that operation has landed, and otherwise those
        // of the listing.
        QJsonObject detail = prepOf(c, sku);
        detail.insert("msku", sku);
        details.append(detail);
    }
    return {200, QJsonObject{{"mskuPrepDetails", details}}, false};
}

// Checks the SKUs and starts an operation; the details count for prepOf when it lands.
InboundWorld::Answer InboundWorld::setPrepDetails(const Context& c, const QJsonObject& body) {
    QStringList unknown;
    for (const QJsonValue& v : body.value("mskuPrepDetails").toArray()) {
        const QJsonObject detail = v.toObject();
        const QString sku = detail.value("msku").toString();
        if (!listingOf(c, sku)) {
            unknown.append(sku);
            continue;
        }
        // A SKU classed FC_PROVIDED, by its listing or by an earlier call, can be set to that
        // class again but to no other. This answer goes out at the first such entry, ahead of the
        // list of unknown SKUs, and names the SKU in its details.
        if (prepOf(c, sku).value("prepCategory").toString() == QLatin1String("FC_PROVIDED") &&
            detail.value("prepCategory").toString() != QLatin1String("FC_PROVIDED")) {
            return error(400, QStringLiteral("BadRequest"),
                         QStringLiteral("ERROR: Invalid prep category passed for a certified SKU. It can only be - "
                                        "FC_PROVIDED"),
                         sku);
        }
    }
    if (!unknown.isEmpty()) {
        return error(400, QStringLiteral("BadRequest"),
                     QStringLiteral("ERROR: The following MSKUs are not valid: [%1].").arg(unknown.join(QStringLiteral(", "))));
    }
    // The operation carries no plan id, so landUnpolled passes it by, and it lands when its status
    // is polled to SUCCESS.
    return startOperation(c, QStringLiteral("setPrepDetails"), QString(), body, {});
}

// ------------------------------------------------------------------ packing

InboundWorld::Answer InboundWorld::generatePackingOptions(const Context& c, const QString& planId) {
    // Options can be generated again and again until one is confirmed. After that the operation
    // fails, since landing it would throw away the option and the groups that the confirmation
    // refers to.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    QJsonArray problems;
    if (!plan->confirmedPackingOptionId.isEmpty()) {
        problems.append(problem(QStringLiteral("FBA_INB_0248"),
                                QStringLiteral("A packing option has been confirmed for this plan already.")));
    }
    return startOperation(c, QStringLiteral("generatePackingOptions"), planId, {}, problems);
}

// Runs when the generation lands. Groups of all options go into one list in the plan, and each
// option names its own by id. Each run makes new ids, so ids from an earlier run are no longer
// found.
void InboundWorld::landPacking(const Context& c, Plan& plan) {
    // One option with every SKU in one group; with two SKUs or more also one
    // that splits them into two groups, and one that has expired.
    plan.packingOptions.clear();
    plan.packingGroups.clear();
    int units = 0;
    for (const Item& item : plan.items) units += item.quantity;

    // This group copies the plan's items with their quantities; setPackingInformation later
    // compares the boxes with that copy.
    PackingGroup all{newId("pg"), plan.items};
    plan.packingGroups.append(all);
    PackingOption standard;
    standard.id = newId("po");
    standard.status = QStringLiteral("OFFERED");
    standard.expiration = dateText(c.now.addDays(1));
    standard.groupIds = {all.id};
    // Charged for each unit and not for each SKU: 10 units cost 3.00. Rounding is left to moneyOf.
    standard.fee = 0.30 * units;
    standard.feeDescription = QStringLiteral("Item labelling service");
    plan.packingOptions.append(standard);

    if (plan.items.size() >= 2) {
        // The SKUs in `groups` runs of nearly equal length, the longer first.
        const qsizetype groups = std::min<qsizetype>(m_splitGroups, plan.items.size());
        PackingOption split;
        qsizetype from = 0;
        for (qsizetype g = 0; g < groups; ++g) {
            // Divides what is left by the number of groups left and rounds up. Five SKUs in two
            // groups give (5 + 2 - 1) / 2 = 3 and then (2 + 1 - 1) / 1 = 2, so no SKU is left
            // over.
            const qsizetype size = (plan.items.size() - from + (groups - g) - 1) / (groups - g);
            PackingGroup group{newId("pg"), plan.items.mid(from, size)};
            from += size;
            plan.packingGroups.append(group);
            split.groupIds.append(group.id);
        }
        split.id = newId("po");
        split.status = QStringLiteral("OFFERED");
        split.expiration = dateText(c.now.addDays(1));
        split.discount = 1.50;
        split.discountDescription = QStringLiteral("Pack-group split discount");
        plan.packingOptions.append(split);

        // Copies the standard option with its fee and its group, then gives it an id, a status and
        // a past date of its own. Confirming it fails with FBA_INB_0249, which lets a client meet
        // that case.
        PackingOption expired = standard;
        expired.id = newId("po");
        expired.status = QStringLiteral("EXPIRED");
        expired.expiration = dateText(c.now.addDays(-1));
        plan.packingOptions.append(expired);
    }
}

InboundWorld::Answer InboundWorld::listPackingOptions(const Context& c, const QString& planId, int pageSize,
                                                      const QString& token) {
    Plan* plan = planOf(c, planId);
    // A plan still being made is answered here as not found, while getInboundPlan and
    // listInboundPlanItems give a 400. The lists and getShipment further down follow this line.
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    // A confirmation whose answer was lost has run all the same.
    landUnpolled(c, planId);
    const QString currency = currencyOf(*plan);
    QJsonArray all;
    for (const PackingOption& option : plan->packingOptions) {
        QJsonArray fees, discounts;
        // An amount of zero adds no entry, so an option without a fee has an empty list and not a
        // fee of 0.
        if (option.fee > 0) fees.append(incentive(option.feeDescription, "Prep Services", "FEE", option.fee, currency));
        if (option.discount > 0) {
            discounts.append(incentive(option.discountDescription, "Prep Services", "DISCOUNT", option.discount, currency));
        }
        all.append(QJsonObject{
            {"packingOptionId", option.id},
            {"packingGroups", QJsonArray::fromStringList(option.groupIds)},
            {"status", option.status},
            {"expiration", option.expiration},
            {"fees", fees},
            {"discounts", discounts},
            {"supportedConfigurations",
             QJsonArray{QJsonObject{{"boxPackingMethods", QJsonArray{"BOX_CONTENT_PROVIDED"}},
                                    {"boxRequirements",
                                     QJsonObject{{"weight", QJsonObject{{"maximum", 50}, {"minimum", 0}, {"unit", "LB"}}}}},
                                    {"shippingRequirements",
                                     QJsonArray{QJsonObject{{"modes", QJsonArray{"GROUND_SMALL_PARCEL", "FREIGHT_LTL"}},
                                                            {"solution", "AMAZON_PARTNERED_CARRIER"}}}}}}},
            {"supportedShippingConfigurations",
             QJsonArray{QJsonObject{{"shippingMode", "GROUND_SMALL_PARCEL"}, {"shippingSolution", "AMAZON_PARTNERED_CARRIER"}},
                        QJsonObject{{"shippingMode", "GROUND_SMALL_PARCEL"}, {"shippingSolution", "USE_YOUR_OWN_CARRIER"}},
                        QJsonObject{{"shippingMode", "FREIGHT_LTL"}, {"shippingSolution", "USE_YOUR_OWN_CARRIER"}}}}});
    }
    return page(QStringLiteral("packingOptions"), QStringLiteral("packingOptions:") + planId, all, pageSize, token, 10, 20);
}

InboundWorld::Answer InboundWorld::confirmPackingOption(const Context& c, const QString& planId,
                                                        const QString& optionId) {
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    // An unknown id is a 404 at once. An option that exists but cannot be taken gives an operation
    // that ends FAILED, with the reason in its problems.
    const PackingOption* option = nullptr;
    for (const PackingOption& o : plan->packingOptions) {
        if (o.id == optionId) option = &o;
    }
    if (!option) return notFound(QStringLiteral("Packing option %1").arg(optionId));
    QJsonArray problems;
    // Confirming the same option a second time is let through, so a client that lost the first
    // answer can repeat its request.
    if (!plan->confirmedPackingOptionId.isEmpty() && plan->confirmedPackingOptionId != optionId) {
        problems.append(problem(QStringLiteral("FBA_INB_0248"),
                                QStringLiteral("Another packing option (%1) has been confirmed for this plan already.")
                                    .arg(plan->confirmedPackingOptionId)));
    } else if (option->status == QLatin1String("EXPIRED")) {
        problems.append(problem(QStringLiteral("FBA_INB_0249"),
                                QStringLiteral("The packing option %1 has expired. Generate packing options again.").arg(optionId)));
    }
    return startOperation(c, QStringLiteral("confirmPackingOption"), planId, {{"packingOptionId", optionId}}, problems);
}

InboundWorld::Answer InboundWorld::listPackingGroupItems(const Context& c, const QString& planId,
                                                         const QString& groupId, int pageSize, const QString& token) {
    // Finds groups of any option, confirmed or not. It lands nothing itself, so groups of a
    // generation nobody has polled are found after listPackingOptions or another landing call.
    Plan* plan = planOf(c, planId);
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    for (const PackingGroup& group : plan->packingGroups) {
        if (group.id != groupId) continue;
        QJsonArray all;
        for (const Item& item : group.items) all.append(itemJson(item));
        return page(QStringLiteral("items"), QStringLiteral("groupItems:") + groupId, all, pageSize, token, 10, 100);
    }
    return notFound(QStringLiteral("Packing group %1").arg(groupId));
}

InboundWorld::Answer InboundWorld::listPackingGroupBoxes(const Context& c, const QString& planId,
                                                         const QString& groupId, int pageSize, const QString& token) {
    Plan* plan = planOf(c, planId);
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    // Tells an unknown group, which is a 404, from a known one without boxes, which gives an empty
    // list.
    bool known = false;
    for (const PackingGroup& group : plan->packingGroups) known = known || group.id == groupId;
    if (!known) return notFound(QStringLiteral("Packing group %1").arg(groupId));
    QJsonArray all;
    for (const Box& box : plan->boxes) {
        if (box.packingGroupId == groupId) all.append(boxJson(*plan, box));
    }
    return page(QStringLiteral("boxes"), QStringLiteral("groupBoxes:") + groupId, all, pageSize, token, 10, 100);
}

InboundWorld::Answer InboundWorld::setPackingInformation(const Context& c, const QString& planId,
                                                         const QJsonObject& body) {
    // Checks that the boxes of each confirmed group hold exactly the units of that group. Faults
    // are collected rather than stopping at the first, so the failed operation names them
    // together, and the boxes of the plan change only when the operation lands.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    QJsonArray problems;
    auto fault = [&](const QString& code, const QString& message) { problems.append(problem(code, message)); };
    // Without a confirmed option there are no groups to compare with, so the other checks are
    // skipped.
    if (plan->confirmedPackingOptionId.isEmpty()) {
        fault(QStringLiteral("FBA_INB_0300"), QStringLiteral("No packing option has been confirmed for this plan."));
        return startOperation(c, QStringLiteral("setPackingInformation"), planId, body, problems);
    }
    // Shipments of a confirmed placement already hold the present boxes, and landing new ones
    // would clear those shipments.
    if (!plan->confirmedPlacementOptionId.isEmpty()) {
        fault(QStringLiteral("FBA_INB_0301"),
              QStringLiteral("A placement option has been confirmed; the packing information can no longer change."));
    }
    QStringList confirmedGroups;
    for (const PackingOption& option : plan->packingOptions) {
        if (option.id == plan->confirmedPackingOptionId) confirmedGroups = option.groupIds;
    }
    QStringList covered;
    for (const QJsonValue& g : body.value("packageGroupings").toArray()) {
        const QJsonObject grouping = g.toObject();
        const QString groupId = grouping.value("packingGroupId").toString();
        if (groupId.isEmpty()) {
            fault(QStringLiteral("FBA_INB_0302"), QStringLiteral("A package grouping names no packing group."));
            continue;
        }
        if (!confirmedGroups.contains(groupId)) {
            fault(QStringLiteral("FBA_INB_0303"),
                  QStringLiteral("Packing group %1 is not part of the confirmed packing option.").arg(groupId));
            continue;
        }
        // The first grouping of a group counts, and a repeated one is reported without being
        // compared.
        if (covered.contains(groupId)) {
            fault(QStringLiteral("FBA_INB_0304"), QStringLiteral("Packing group %1 is given more than once.").arg(groupId));
            continue;
        }
        // A group counts as covered even when its list of boxes is empty; the comparison below
        // then reports each of its SKUs with units as missing, and FBA_INB_0307 is not added.
        covered.append(groupId);
        std::map<QString, int> expected, packed;
        for (const PackingGroup& group : plan->packingGroups) {
            if (group.id != groupId) continue;
            // Adds up, because one SKU may stand on several lines of the plan.
            for (const Item& item : group.items) expected[item.msku] += item.quantity;
        }
        for (const QJsonValue& b : grouping.value("boxes").toArray()) {
            const QJsonObject box = b.toObject();
            // A box entry stands for several equal boxes. A quantity of 3 with 4 units of a SKU
            // inside counts as 12 units; if the group holds 10, FBA_INB_0306 reports 10 against
            // 12. Without a quantity it is one box.
            const int copies = box.value("quantity").toInt(1);
            for (const QJsonValue& i : box.value("items").toArray()) {
                const QJsonObject item = i.toObject();
                packed[item.value("msku").toString()] += item.value("quantity").toInt() * copies;
            }
        }
        // Two passes are needed: this one finds SKUs that do not belong in the group, and the next
        // one finds wrong counts for those that do.
        for (const auto& [sku, units] : packed) {
            if (!expected.count(sku)) {
                fault(QStringLiteral("FBA_INB_0305"),
                      QStringLiteral("The boxes of packing group %1 hold SKU %2, which is not in the group.").arg(groupId, sku));
            }
        }
        for (const auto& [sku, units] : expected) {
            // A SKU that stands in no box counts as 0 units.
            const int inBoxes = packed.count(sku) ? packed.at(sku) : 0;
            if (inBoxes != units) {
                fault(QStringLiteral("FBA_INB_0306"),
                      QStringLiteral("Packing group %1 holds %2 units of SKU %3, but its boxes hold %4.")
                          .arg(groupId, QString::number(units), sku, QString::number(inBoxes)));
            }
        }
    }
    // Each group of the confirmed option has to be given; a request for some of them fails.
    for (const QString& groupId : confirmedGroups) {
        if (!covered.contains(groupId)) {
            fault(QStringLiteral("FBA_INB_0307"), QStringLiteral("Packing group %1 has no boxes.").arg(groupId));
        }
    }
    return startOperation(c, QStringLiteral("setPackingInformation"), planId, body, problems);
}

// Runs when the packing information lands, and turns the request into single numbered boxes.
// Placement options, shipments and transportation options refer to box or shipment ids that go
// away here, so they have to be generated again afterwards.
void InboundWorld::landPackingInformation(Plan& plan, const QJsonObject& request) {
    // New packing information replaces the boxes and everything placed from them.
    plan.boxes.clear();
    plan.placementOptions.clear();
    plan.shipments.clear();
    plan.transportationOptions.clear();
    // Looks up the plan's item by SKU. If a SKU has several lines in the plan, the last one is
    // used.
    std::map<QString, Item> planItems;
    for (const Item& item : plan.items) planItems[item.msku] = item;
    int number = 0;
    for (const QJsonValue& g : request.value("packageGroupings").toArray()) {
        const QJsonObject grouping = g.toObject();
        for (const QJsonValue& b : grouping.value("boxes").toArray()) {
            const QJsonObject input = b.toObject();
            // Copies become boxes of their own: an entry with quantity 3 gives three boxes with
            // the same contents but different ids and numbers.
            for (int copy = 0; copy < std::max(1, input.value("quantity").toInt(1)); ++copy) {
                Box box;
                box.number = ++number;
                // Ten digits filled up with zeros: serial 42 gives FBX0000000042. The counter is
                // shared by all plans, which keeps box ids apart, whereas number starts at 1 for
                // each new set of boxes.
                box.boxId = QStringLiteral("FBX%1").arg(++m_serial, 10, 10, QLatin1Char('0'));
                box.packageId = newId("pk");
                box.packingGroupId = grouping.value("packingGroupId").toString();
                box.contentInformationSource = input.value("contentInformationSource").toString();
                box.dimensions = input.value("dimensions").toObject();
                box.weight = input.value("weight").toObject();
                for (const QJsonValue& i : input.value("items").toArray()) {
                    const QJsonObject line = i.toObject();
                    // Starts from the plan's item to carry over ASIN, FNSKU and lot code, which
                    // are not read from the request line. Quantity, owners and expiration are then
                    // taken from the line, even when it leaves them empty.
                    Item item = planItems.count(line.value("msku").toString())
                                    ? planItems.at(line.value("msku").toString())
                                    : Item{};
                    item.msku = line.value("msku").toString();
                    item.quantity = line.value("quantity").toInt();
                    item.labelOwner = line.value("labelOwner").toString();
                    item.prepOwner = line.value("prepOwner").toString();
                    item.expiration = line.value("expiration").toString();
                    box.items.append(item);
                }
                plan.boxes.append(box);
            }
        }
    }
}

// ------------------------------------------------------------------ placement

InboundWorld::Answer InboundWorld::generatePlacementOptions(const Context& c, const QString& planId,
                                                            const QJsonObject&) {
    // Needs the boxes that landed packing information leaves in the plan. The request body is not
    // read: the options depend on the boxes alone.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    QJsonArray problems;
    if (plan->boxes.isEmpty()) {
        problems.append(problem(QStringLiteral("FBA_INB_0310"),
                                QStringLiteral("The packing information of this plan has not been set.")));
    }
    // Landing new options clears the shipments, so this is refused once a confirmation refers to
    // some of them.
    if (!plan->confirmedPlacementOptionId.isEmpty()) {
        problems.append(problem(QStringLiteral("FBA_INB_0311"),
                                QStringLiteral("A placement option has been confirmed for this plan already.")));
    }
    return startOperation(c, QStringLiteral("generatePlacementOptions"), planId, {}, problems);
}

// Runs when the generation lands. Each option spreads the whole set of boxes over shipments of its
// own, so a box id occurs once in every option. Earlier options, shipments and transportation
// options go together, since they refer to one another by id.
void InboundWorld::landPlacement(const Context& c, Plan& plan) {
    // One shipment with every box; with two boxes or more also two
    // shipments, whose discount outweighs their fees.
    plan.placementOptions.clear();
    plan.shipments.clear();
    plan.transportationOptions.clear();
    // Counts the units in the boxes and not those of the plan's items, since the fees are for what
    // is packed.
    int units = 0;
    for (const Box& box : plan.boxes) {
        for (const Item& item : box.items) units += item.quantity;
    }
    QStringList allBoxes;
    for (const Box& box : plan.boxes) allBoxes.append(box.boxId);
    const QString stamp = c.now.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
    // Writes to both sides of the link: the shipment names its option, and the option lists its
    // shipment. It has to be called before the option is appended to the plan, which stores a
    // copy; ids added later would be missing there.
    auto addShipment = [&](PlacementOption& option, const QString& warehouse, const QStringList& boxIds) {
        Shipment s;
        s.id = newId("sh");
        s.placementOptionId = option.id;
        s.warehouseId = warehouse;
        s.name = QStringLiteral("FBA STA (%1)-%2").arg(stamp, warehouse);
        s.status = QStringLiteral("UNCONFIRMED");
        s.boxIds = boxIds;
        plan.shipments.append(s);
        option.shipmentIds.append(s.id);
    };

    PlacementOption one;
    one.id = newId("pl");
    one.status = QStringLiteral("OFFERED");
    one.expiration = dateText(c.now.addDays(1));
    // A fee for each unit: 100 units cost 27.00.
    one.fee = 0.27 * units;
    addShipment(one, QStringLiteral("SBX1"), allBoxes);
    plan.placementOptions.append(one);

    if (plan.boxes.size() >= 2) {
        PlacementOption two;
        two.id = newId("pl");
        two.status = QStringLiteral("OFFERED");
        two.expiration = dateText(c.now.addDays(1));
        two.discount = 5.00;
        // Rounds up, so the first warehouse gets the odd box: five boxes are split into three and
        // two.
        const qsizetype half = (allBoxes.size() + 1) / 2;
        addShipment(two, QStringLiteral("SBX1"), allBoxes.mid(0, half));
        addShipment(two, QStringLiteral("SBX2"), allBoxes.mid(half));
        plan.placementOptions.append(two);
    }
    if (plan.boxes.size() >= 4) {
        // Up to four shipments, one more warehouse each, at a higher fee.
        PlacementOption spread;
        spread.id = newId("pl");
        spread.status = QStringLiteral("OFFERED");
        spread.expiration = dateText(c.now.addDays(1));
        spread.fee = 0.35 * units;
        const qsizetype parts = std::min<qsizetype>(4, allBoxes.size());
        for (qsizetype i = 0; i < parts; ++i) {
            QStringList boxIds;
            // Deals the boxes out in turn instead of cutting the list into runs. Six boxes over
            // four shipments give 1 and 5, 2 and 6, 3, and 4, so no shipment is empty.
            for (qsizetype b = i; b < allBoxes.size(); b += parts) boxIds.append(allBoxes.at(b));
            addShipment(spread, QStringLiteral("SBX%1").arg(i + 1), boxIds);
        }
        plan.placementOptions.append(spread);
    }
}

InboundWorld::Answer InboundWorld::listPlacementOptions(const Context& c, const QString& planId, int pageSize,
                                                        const QString& token) {
    // A generation or confirmation that nobody has polled shows in this list all the same.
    landUnpolled(c, planId);
    Plan* plan = planOf(c, planId);
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    const QString currency = currencyOf(*plan);
    QJsonArray all;
    for (const PlacementOption& option : plan->placementOptions) {
        QJsonArray fees, discounts;
        // As with packing options, an amount of zero leaves the list empty.
        if (option.fee > 0) {
            fees.append(incentive(QStringLiteral("Inbound placement service fee"), "Placement Services", "FEE", option.fee,
                                  currency));
        }
        if (option.discount > 0) {
            discounts.append(incentive(QStringLiteral("Amazon-optimized splits discount"), "Placement Services",
                                       "DISCOUNT", option.discount, currency));
        }
        all.append(QJsonObject{{"placementOptionId", option.id},
                               {"shipmentIds", QJsonArray::fromStringList(option.shipmentIds)},
                               {"status", option.status},
                               {"expiration", option.expiration},
                               {"fees", fees},
                               {"discounts", discounts}});
    }
    return page(QStringLiteral("placementOptions"), QStringLiteral("placementOptions:") + planId, all, pageSize, token,
                10, 20);
}

InboundWorld::Answer InboundWorld::confirmPlacementOption(const Context& c, const QString& planId,
                                                          const QString& optionId) {
    // Confirming is what fixes the shipments: afterwards packing information and placement options
    // can no longer be replaced, and transportation can be confirmed.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    bool known = false;
    for (const PlacementOption& o : plan->placementOptions) known = known || o.id == optionId;
    if (!known) return notFound(QStringLiteral("Placement option %1").arg(optionId));
    QJsonArray problems;
    // The same option may be confirmed again; a different one makes the operation fail and names
    // the option that holds.
    if (!plan->confirmedPlacementOptionId.isEmpty() && plan->confirmedPlacementOptionId != optionId) {
        problems.append(problem(QStringLiteral("FBA_INB_0312"),
                                QStringLiteral("Another placement option (%1) has been confirmed for this plan already.")
                                    .arg(plan->confirmedPlacementOptionId)));
    }
    return startOperation(c, QStringLiteral("confirmPlacementOption"), planId, {{"placementOptionId", optionId}},
                          problems);
}

// ------------------------------------------------------------------ transportation

InboundWorld::Answer InboundWorld::generateTransportationOptions(const Context& c, const QString& planId,
                                                                 const QJsonObject& body) {
    // The placement option has to exist but need not be confirmed, so a client can compare the
    // transportation costs of several options before it chooses.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    QJsonArray problems;
    const QString placementId = body.value("placementOptionId").toString();
    const PlacementOption* placement = nullptr;
    for (const PlacementOption& o : plan->placementOptions) {
        if (o.id == placementId) placement = &o;
    }
    if (!placement) {
        problems.append(problem(QStringLiteral("FBA_INB_0320"),
                                QStringLiteral("Placement option %1 is not an option of this plan.").arg(placementId)));
    } else {
        for (const QJsonValue& v : body.value("shipmentTransportationConfigurations").toArray()) {
            const QString shipmentId = v.toObject().value("shipmentId").toString();
            // Each configured shipment has to belong to the named option, and each one that does
            // not adds a problem of its own.
            if (!placement->shipmentIds.contains(shipmentId)) {
                problems.append(problem(QStringLiteral("FBA_INB_0321"),
                                        QStringLiteral("Shipment %1 is not a shipment of placement option %2.")
                                            .arg(shipmentId, placementId)));
            }
        }
    }
    return startOperation(c, QStringLiteral("generateTransportationOptions"), planId, body, problems);
}

// Runs when the generation lands, and makes the same four choices for each configured shipment. A
// shipment without a configuration in the request gets none and keeps those it had.
void InboundWorld::landTransportation(const Context& c, Plan& plan, const QJsonObject& request) {
    const QString placementId = request.value("placementOptionId").toString();
    for (const QJsonValue& v : request.value("shipmentTransportationConfigurations").toArray()) {
        const QString shipmentId = v.toObject().value("shipmentId").toString();
        const Shipment* shipment = shipmentOf(plan, shipmentId);
        if (!shipment) continue;
        // Takes out this shipment's earlier options, so that generating twice does not double
        // them. Options of other shipments stay.
        plan.transportationOptions.erase(
            std::remove_if(plan.transportationOptions.begin(), plan.transportationOptions.end(),
                           [&](const TransportationOption& o) { return o.shipmentId == shipmentId; }),
            plan.transportationOptions.end());
        // A cost below zero stands for a choice without a quote, as with a carrier the seller pays
        // himself; listTransportationOptions then leaves the quote out.
        auto add = [&](const char* mode, const char* solution, const char* code, const char* name, double cost,
                       const QStringList& preconditions) {
            TransportationOption o;
            o.id = newId("to");
            o.shipmentId = shipmentId;
            o.placementOptionId = placementId;
            o.shippingMode = QLatin1String(mode);
            o.shippingSolution = QLatin1String(solution);
            o.carrierCode = QLatin1String(code);
            o.carrierName = QLatin1String(name);
            o.cost = cost;
            o.preconditions = preconditions;
            o.quoteExpiration = dateText(c.now.addDays(1));
            plan.transportationOptions.append(o);
        };
        // The partnered carrier charges for each box: three boxes cost 3 * 7.85 = 23.55.
        const int boxes = int(shipment->boxIds.size());
        add("GROUND_SMALL_PARCEL", "AMAZON_PARTNERED_CARRIER", "UPSN", "United Parcel Service Inc.",
            roundedCents(7.85 * boxes), {});
        add("GROUND_SMALL_PARCEL", "USE_YOUR_OWN_CARRIER", "USPS", "United States Postal Service", -1, {});
        add("FREIGHT_LTL", "USE_YOUR_OWN_CARRIER", "ABFS", "ABF Freight", -1, {});
        // The one choice with a precondition: confirmTransportationOptions refuses it until a
        // delivery window has been confirmed for the shipment.
        add("GROUND_SMALL_PARCEL", "USE_YOUR_OWN_CARRIER", "FDEG", "FedEx Ground", -1,
            {QStringLiteral("CONFIRMED_DELIVERY_WINDOW")});
    }
}

InboundWorld::Answer InboundWorld::listTransportationOptions(const Context& c, const QString& planId,
                                                             const QString& placementOptionId,
                                                             const QString& shipmentId, int pageSize,
                                                             const QString& token) {
    landUnpolled(c, planId);
    Plan* plan = planOf(c, planId);
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    // One filter is required; when both are given, an option has to match both.
    if (placementOptionId.isEmpty() && shipmentId.isEmpty()) {
        return error(400, QStringLiteral("InvalidInput"),
                     QStringLiteral("One of placementOptionId or shipmentId must be provided"));
    }
    const QString currency = currencyOf(*plan);
    QJsonArray all;
    for (const TransportationOption& o : plan->transportationOptions) {
        if (!placementOptionId.isEmpty() && o.placementOptionId != placementOptionId) continue;
        if (!shipmentId.isEmpty() && o.shipmentId != shipmentId) continue;
        QJsonObject option{{"transportationOptionId", o.id},
                           {"shipmentId", o.shipmentId},
                           {"shippingMode", o.shippingMode},
                           {"shippingSolution", o.shippingSolution},
                           {"carrier", QJsonObject{{"alphaCode", o.carrierCode}, {"name", o.carrierName}}},
                           {"preconditions", QJsonArray::fromStringList(o.preconditions)}};
        // Zero would count as a quote, and the -1 of the own-carrier choices does not. The quote
        // can be cancelled until the same moment at which it expires.
        if (o.cost >= 0) {
            option.insert("quote", QJsonObject{{"cost", moneyOf(o.cost, currency)},
                                               {"expiration", o.quoteExpiration},
                                               {"voidableUntil", o.quoteExpiration}});
        }
        all.append(option);
    }
    // Both filters enter the key, so a token for one shipment does not page through another's
    // options.
    return page(QStringLiteral("transportationOptions"),
                QStringLiteral("transportation:%1:%2:%3").arg(planId, placementOptionId, shipmentId), all, pageSize,
                token, 10, 20);
}

InboundWorld::Answer InboundWorld::confirmTransportationOptions(const Context& c, const QString& planId,
                                                                const QJsonObject& body) {
    // Wants exactly one valid selection for each shipment of the confirmed placement option.
    // Faults are collected, so that one failed operation reports them all.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    QJsonArray problems;
    auto fault = [&](const QString& code, const QString& message) { problems.append(problem(code, message)); };
    const PlacementOption* placement = nullptr;
    for (const PlacementOption& o : plan->placementOptions) {
        if (o.id == plan->confirmedPlacementOptionId) placement = &o;
    }
    // While nothing is confirmed the plan's id is empty and matches no option. There are then no
    // shipments to compare with, and the rest is skipped.
    if (!placement) {
        fault(QStringLiteral("FBA_INB_0330"), QStringLiteral("No placement option has been confirmed for this plan."));
        return startOperation(c, QStringLiteral("confirmTransportationOptions"), planId, body, problems);
    }
    // Remembers which shipments have been selected, to find both repeated and missing ones.
    std::map<QString, QString> chosen;
    for (const QJsonValue& v : body.value("transportationSelections").toArray()) {
        const QJsonObject selection = v.toObject();
        const QString shipmentId = selection.value("shipmentId").toString();
        const QString optionId = selection.value("transportationOptionId").toString();
        if (!placement->shipmentIds.contains(shipmentId)) {
            fault(QStringLiteral("FBA_INB_0331"),
                  QStringLiteral("Shipment %1 is not a shipment of the confirmed placement option.").arg(shipmentId));
            continue;
        }
        if (chosen.count(shipmentId)) {
            fault(QStringLiteral("FBA_INB_0332"), QStringLiteral("Shipment %1 is selected more than once.").arg(shipmentId));
            continue;
        }
        // Recorded before the option is checked, so a shipment with a wrong option is reported for
        // that alone and not also as having no selection.
        chosen[shipmentId] = optionId;
        const TransportationOption* option = nullptr;
        for (const TransportationOption& o : plan->transportationOptions) {
            // The option has to belong to this very shipment; an id from another shipment of the
            // plan does not count.
            if (o.id == optionId && o.shipmentId == shipmentId) option = &o;
        }
        if (!option) {
            fault(QStringLiteral("FBA_INB_0333"), QStringLiteral("Transportation option %1 is not an option of shipment %2.")
                                                      .arg(optionId, shipmentId));
            continue;
        }
        // Not null at this point: the id is one of the placement option's shipments, and
        // landPlacement puts those into the plan together with the option.
        const Shipment* shipment = shipmentOf(*plan, shipmentId);
        // Repeating the choice already made is allowed, and changing it is not.
        if (!shipment->selectedTransportationOptionId.isEmpty() && shipment->selectedTransportationOptionId != optionId) {
            fault(QStringLiteral("FBA_INB_0334"),
                  QStringLiteral("The transportation of shipment %1 has been confirmed already.").arg(shipmentId));
        }
        if (option->preconditions.contains(QStringLiteral("CONFIRMED_DELIVERY_WINDOW")) &&
            shipment->selectedDeliveryWindowId.isEmpty()) {
            fault(QStringLiteral("FBA_INB_0335"),
                  QStringLiteral("Shipment %1 needs a confirmed delivery window before transportation option %2.")
                      .arg(shipmentId, optionId));
        }
    }
    // Transportation is confirmed for all shipments together, so leaving one out makes the
    // operation fail.
    for (const QString& shipmentId : placement->shipmentIds) {
        if (!chosen.count(shipmentId)) {
            fault(QStringLiteral("FBA_INB_0336"),
                  QStringLiteral("Shipment %1 has no transportation option selected.").arg(shipmentId));
        }
    }
    return startOperation(c, QStringLiteral("confirmTransportationOptions"), planId, body, problems);
}

// Runs when the confirmation lands. It marks each selected shipment ready and gives it the
// confirmation id that getLabels looks for.
void InboundWorld::landTransportationConfirmation(Plan& plan, const QJsonObject& request) {
    for (const QJsonValue& v : request.value("transportationSelections").toArray()) {
        const QJsonObject selection = v.toObject();
        Shipment* shipment = shipmentOf(plan, selection.value("shipmentId").toString());
        if (!shipment) continue;
        shipment->selectedTransportationOptionId = selection.value("transportationOptionId").toString();
        shipment->status = QStringLiteral("READY_TO_SHIP");
        // The id is given once, so repeating the confirmation does not change an id that a client
        // may already have used.
        if (shipment->confirmationId.isEmpty()) {
            static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
            // Derived from the shipment id, so the same shipment id yields the same code.
            const QByteArray digest = QCryptographicHash::hash(shipment->id.toUtf8(), QCryptographicHash::Sha256);
            QString code = QStringLiteral("FBA19");
            // The alphabet has 32 characters, and a byte taken modulo 32 picks one: 200 % 32 = 8
            // gives J. The cast to uchar keeps bytes above 127 from becoming negative indexes.
            // With the prefix the id has 5 + 7 = 12 characters.
            for (int i = 0; i < 7; ++i) code += QLatin1Char(kAlphabet[uchar(digest.at(i)) % 32]);
            shipment->confirmationId = code;
        }
    }
}

// ------------------------------------------------------------------ delivery windows

InboundWorld::Answer InboundWorld::generateDeliveryWindowOptions(const Context& c, const QString& planId,
                                                                 const QString& shipmentId) {
    // Works for an unconfirmed placement as well. An unknown shipment is a 404 at once, while one
    // of the wrong placement option gives a failed operation.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    const Shipment* shipment = shipmentOf(*plan, shipmentId);
    if (!shipment) return notFound(QStringLiteral("Shipment %1").arg(shipmentId));
    QJsonArray problems;
    // Before a placement is confirmed the seller may look at the windows of
    // any option's shipments; afterwards only at the confirmed option's.
    if (!plan->confirmedPlacementOptionId.isEmpty() && shipment->placementOptionId != plan->confirmedPlacementOptionId) {
        problems.append(problem(QStringLiteral("FBA_INB_0340"),
                                QStringLiteral("Shipment %1 is not part of the confirmed placement option.").arg(shipmentId)));
    }
    return startOperation(c, QStringLiteral("generateDeliveryWindowOptions"), planId, {{"shipmentId", shipmentId}},
                          problems);
}

// Runs when the generation lands, and offers three windows with new ids. Together with a window
// selected earlier the shipment can then hold four.
void InboundWorld::landDeliveryWindows(const Context& c, Plan& plan, const QString& shipmentId) {
    Shipment* shipment = shipmentOf(plan, shipmentId);
    if (!shipment) return;
    // A confirmed window stays the shipment's: new options are offered beside it.
    shipment->windows.removeIf(
        [shipment](const DeliveryWindow& w) { return w.id != shipment->selectedDeliveryWindowId; });
    // Counts from midnight UTC of the current day, so windows start on day boundaries whatever the
    // time of the request.
    const QDateTime midnight(c.now.toUTC().date(), QTime(0, 0), QTimeZone::utc());
    for (int day : {3, 5, 7}) {
        DeliveryWindow w;
        w.id = newId("dw");
        w.start = midnight.addDays(day);
        // Six days and 23:59 after the start, so a window covers seven whole days: the first runs
        // from day 3 at 00:00 to day 9 at 23:59. The three windows overlap.
        w.end = w.start.addDays(6).addSecs(23 * 3600 + 59 * 60);
        // How long the offer can be taken up, which confirmDeliveryWindowOptions compares with the
        // clock; it has nothing to do with the delivery dates.
        w.validUntil = c.now.addDays(2);
        shipment->windows.append(w);
    }
}

InboundWorld::Answer InboundWorld::listDeliveryWindowOptions(const Context& c, const QString& planId,
                                                             const QString& shipmentId, int pageSize,
                                                             const QString& token) {
    // Windows generated lie ready whether or not anyone polled their generation.
    landUnpolled(c, planId);
    Plan* plan = planOf(c, planId);
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    const Shipment* shipment = shipmentOf(*plan, shipmentId);
    if (!shipment) return notFound(QStringLiteral("Shipment %1").arg(shipmentId));
    // Writes the start and end in the form a test has chosen: to the minute, as a bare date, or
    // with seconds as elsewhere. validUntil does not go through it and keeps the usual form.
    auto form = [&](const QDateTime& when) {
        switch (m_dateForm) {
            case Sandbox::DeliveryDateForm::Minutes:
                return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm'Z'"));
            case Sandbox::DeliveryDateForm::BareDate:
                return when.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
            case Sandbox::DeliveryDateForm::DateTime:
                break;
        }
        return dateText(when);
    };
    QJsonArray all;
    for (const DeliveryWindow& w : shipment->windows) {
        all.append(QJsonObject{{"deliveryWindowOptionId", w.id},
                               {"availabilityType", "AVAILABLE"},
                               {"startDate", form(w.start)},
                               {"endDate", form(w.end)},
                               {"validUntil", dateText(w.validUntil)}});
    }
    return page(QStringLiteral("deliveryWindowOptions"), QStringLiteral("windows:") + shipmentId, all, pageSize, token,
                10, 100);
}

InboundWorld::Answer InboundWorld::confirmDeliveryWindowOptions(const Context& c, const QString& planId,
                                                                const QString& shipmentId, const QString& optionId) {
    // The shipment has to be known, or the answer is a 404; a wrong or expired window gives a
    // failed operation instead. A shipment that already has a window may take another, which
    // replaces the first when the operation lands.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    const Shipment* shipment = shipmentOf(*plan, shipmentId);
    if (!shipment) return notFound(QStringLiteral("Shipment %1").arg(shipmentId));
    QJsonArray problems;
    const DeliveryWindow* window = nullptr;
    for (const DeliveryWindow& w : shipment->windows) {
        if (w.id == optionId) window = &w;
    }
    if (!window) {
        problems.append(problem(QStringLiteral("FBA_INB_0341"),
                                QStringLiteral("Delivery window option %1 is not an option of shipment %2.")
                                    .arg(optionId, shipmentId)));
    } else if (window->validUntil <= c.now) {
        // The end is exclusive: at exactly validUntil the window has already expired.
        problems.append(problem(QStringLiteral("FBA_INB_0342"),
                                QStringLiteral("Delivery window option %1 has expired.").arg(optionId)));
    }
    return startOperation(c, QStringLiteral("confirmDeliveryWindowOptions"), planId,
                          {{"shipmentId", shipmentId}, {"deliveryWindowOptionId", optionId}}, problems);
}

// ------------------------------------------------------------------ shipments

InboundWorld::Answer InboundWorld::getShipment(const Context& c, const QString& planId, const QString& shipmentId) {
    // Lands first, so the confirmation id and the selected window show even when nobody has polled
    // the confirmations.
    landUnpolled(c, planId);
    Plan* plan = planOf(c, planId);
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    const Shipment* shipment = shipmentOf(*plan, shipmentId);
    if (!shipment) return notFound(QStringLiteral("Shipment %1").arg(shipmentId));
    return {200, shipmentJson(*plan, *shipment), false};
}

InboundWorld::Answer InboundWorld::listShipmentBoxes(const Context& c, const QString& planId,
                                                     const QString& shipmentId, int pageSize, const QString& token) {
    // Reads the plan as it has landed so far. Boxes come in the order of the shipment's own list,
    // which is also the order in which getLabels numbers them.
    Plan* plan = planOf(c, planId);
    if (!plan || plan->status.isEmpty()) return notFound(QStringLiteral("Inbound plan %1").arg(planId));
    const Shipment* shipment = shipmentOf(*plan, shipmentId);
    if (!shipment) return notFound(QStringLiteral("Shipment %1").arg(shipmentId));
    QJsonArray all;
    for (const QString& boxId : shipment->boxIds) {
        if (const Box* box = boxOf(*plan, boxId)) all.append(boxJson(*plan, *box));
    }
    return page(QStringLiteral("boxes"), QStringLiteral("shipmentBoxes:") + shipmentId, all, pageSize, token, 10, 1000);
}

InboundWorld::Answer InboundWorld::updateShipmentName(const Context& c, const QString& planId,
                                                      const QString& shipmentId, const QString& name) {
    // Takes effect at once, without an operation. Labels made afterwards carry the new name.
    Plan* plan = nullptr;
    if (auto refused = refuseChange(c, planId, plan)) return *refused;
    Shipment* shipment = shipmentOf(*plan, shipmentId);
    if (!shipment) return notFound(QStringLiteral("Shipment %1").arg(shipmentId));
    shipment->name = name;
    plan->lastUpdatedAt = c.now;
    return {204, {}, true};
}

// ------------------------------------------------------------------ labels

InboundWorld::Answer InboundWorld::getLabels(const Context& c, const QString& confirmationId, const QString& pageType,
                                             std::optional<int> pageSize, int pageStartIndex) {
    // Builds a PDF with one label for each box, keeps it for a short time and answers with an
    // address to fetch it from. The request names no plan, so all plans of the seller are searched
    // for the confirmation id, which a shipment has once its transportation confirmation has
    // landed.
    const Plan* plan = nullptr;
    const Shipment* shipment = nullptr;
    for (const auto& [id, p] : m_plans) {
        if (p.sellerId != c.sellerId) continue;
        for (const Shipment& s : p.shipments) {
            // The test for an empty id keeps an empty request from matching a shipment that is not
            // confirmed yet.
            if (!s.confirmationId.isEmpty() && s.confirmationId == confirmationId) {
                plan = &p;
                shipment = &s;
            }
        }
    }
    if (!shipment) {
        return error(400, QStringLiteral("InvalidInput"),
                     QStringLiteral("Shipment %1 is not a confirmed shipment of this seller").arg(confirmationId));
    }
    // plan was set together with shipment, so it is not null here.
    if (plan->status == kVoided) {
        return error(400, QStringLiteral("InvalidInput"), QStringLiteral("Shipment %1 has been cancelled").arg(confirmationId));
    }
    // The shipping mode is not stored in the shipment and has to be looked up through its selected
    // option.
    bool freight = false;
    for (const TransportationOption& o : plan->transportationOptions) {
        if (o.id == shipment->selectedTransportationOptionId) freight = o.shippingMode == QLatin1String("FREIGHT_LTL");
    }
    // A parcel shipment may leave the page size out and then gets the labels of all boxes from the
    // start index on.
    if (freight && !pageSize) {
        return error(400, QStringLiteral("InvalidInput"),
                     QStringLiteral("pageSize must be provided for a less than truckload shipment"));
    }
    if (pageSize && (*pageSize < 1 || *pageSize > 1000)) {
        return error(400, QStringLiteral("InvalidInput"), QStringLiteral("PageSize must be between 1 and 1000"));
    }
    QList<LabelPage> pages;
    const int total = int(shipment->boxIds.size());
    // pageStartIndex counts boxes from 0. With five boxes, a start of 2 and a page size of 2, the
    // labels are those of boxes 3 and 4.
    for (int i = pageStartIndex; i < total && (!pageSize || int(pages.size()) < *pageSize); ++i) {
        const Box* box = boxOf(*plan, shipment->boxIds.at(i));
        if (!box) continue;
        LabelPage page;
        page.shipmentConfirmationId = shipment->confirmationId;
        page.shipmentName = shipment->name;
        // Number and count refer to the whole shipment and not to this request, so labels fetched
        // in parts still fit together.
        page.boxNumber = i + 1;
        page.boxCount = total;
        // The confirmation id, a U and six digits: the third box of FBA19ABCDEFG is
        // FBA19ABCDEFGU000003.
        page.boxId = shipment->confirmationId + QStringLiteral("U%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        page.warehouseId = shipment->warehouseId;
        const QJsonObject address = warehouseAddress(shipment->warehouseId);
        page.destination = {text(address, "name"), text(address, "addressLine1"),
                            QStringLiteral("%1, %2 %3").arg(text(address, "city"), text(address, "stateOrProvinceCode"),
                                                            text(address, "postalCode"))};
        for (const Item& item : box->items) {
            page.contents.append(QStringLiteral("%1 x %2").arg(item.quantity).arg(item.msku));
        }
        pages.append(page);
    }
    // This happens when the start index is at or past the number of boxes.
    if (pages.isEmpty()) {
        return error(400, QStringLiteral("InvalidInput"), QStringLiteral("The shipment has no box from PageStartIndex %1")
                                                              .arg(pageStartIndex));
    }
    // Addresses handed out earlier that have run out are forgotten.
    for (auto it = m_labels.begin(); it != m_labels.end();) {
        // erase gives back the entry after the removed one, which is why the loop head does not
        // advance the iterator.
        it = it->second.validUntil < c.now ? m_labels.erase(it) : std::next(it);
    }
    LabelDocument document;
    document.pdf = sandboxLabelPdf(pages, pageType);
    // The serial goes into the hash so that two documents made for one shipment in the same
    // millisecond still get different signatures.
    document.signature = QString::fromLatin1(
        QCryptographicHash::hash((confirmationId + QString::number(++m_serial) + c.now.toString(Qt::ISODateWithMs)).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
    // Has to agree with the X-Amz-Expires=15 written into the address below.
    document.validUntil = c.now.addSecs(15);
    // This form has neither braces nor dashes: 32 hexadecimal digits, which also serve as the file
    // name in the address.
    const QString documentId = QUuid::createUuid().toString(QUuid::Id128);
    m_labels[documentId] = document;
    const QString url = c.baseUrl + QStringLiteral("/label-storage/") + documentId +
                        QStringLiteral(".pdf?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Expires=15&X-Amz-Signature=") +
                        document.signature;
    return {200, QJsonObject{{"payload", QJsonObject{{"DownloadURL", url}}}}, false};
}

// Returns a copy, whether or not its time has run out: a document past validUntil stays here until
// the next getLabels that makes a document removes it. An unknown id gives nullopt.
std::optional<InboundWorld::LabelDocument> InboundWorld::labelDocument(const QString& documentId) const {
    const auto found = m_labels.find(documentId);
    if (found == m_labels.end()) return std::nullopt;
    return found->second;
}
