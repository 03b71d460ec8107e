#pragma once
// The sandbox's inbound plans: the state machine behind the inbound-plan API
// (2024-03-20) and the v0 label call, written from the published models.
//
// A plan is ACTIVE once its creation has been reported a success (or, for a
// creation the world accepted, once the seller's plans are listed: the
// service has made the plan by then, also when nobody polled the creation
// because its reply was lost; a creation delayed with delayNextCreation runs
// only once its time has come), and VOIDED
// once its cancellation has; a voided plan refuses every later change (400)
// and leaves the ACTIVE list. Operations that start work answer an operation
// id; each operation follows a script of statuses, one per poll of
// getInboundOperationStatus (by default IN_PROGRESS once, then SUCCESS), and
// its effect lands when SUCCESS is first reported, so a listing before that
// sees nothing new; an operation nobody polls any more (its caller stopped)
// has its effect by the time the plan's placement options, transportation
// options or shipments are read again or the plan is changed, as the
// service has run it by then. A request that the world's rules refuse (packing
// information that does not cover the confirmed option, a transportation
// confirmation without a selection per shipment, ...) still starts an
// operation, which ends FAILED with one problem per fault.
//
// Not thread-safe: the sandbox calls it with its mutex held.
#include "Sandbox.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>

class InboundWorld {
public:
    // One listing of the seller, as far as plans need it.
    struct Listing {
        QString sku;
        QString asin;
        QString fnSku;
        bool byAmazon = false;
        QJsonObject prep;  // the fixture's prep details, if any
    };
    // What a request brings along.
    struct Context {
        QDateTime now;
        QString sellerId;
        QString baseUrl;
        QList<Listing> listings;
    };
    // An answer: status and JSON body; `noBody` for 204.
    struct Answer {
        int status = 200;
        QJsonObject body;
        bool noBody = false;
        // Only the first half of the body's text is sent, with a length that
        // matches it: a complete reply that does not read.
        bool cut = false;
    };
    // How the reply of a plan that was made may go wrong.
    enum class CreateReply { Whole, Cut, WithoutId, WithoutOperation };

    // ---- what tests set
    void scriptOperation(const QString& operation, const Sandbox::InboundOperationScript& script);
    void setPageSize(int size) { m_pageSize = size; }
    void setSplitGroups(int groups) { m_splitGroups = groups < 2 ? 2 : groups; }
    void setDeliveryDateForm(Sandbox::DeliveryDateForm form) { m_dateForm = form; }
    // The next plan's creation runs `seconds` after its request: until then
    // its operation answers IN_PROGRESS and the plan is not listed.
    void delayNextCreation(int seconds) { m_nextCreationDelay = seconds; }
    // The reply of the next plan made: cut short (Answer::cut), without its
    // "inboundPlanId", or without its "operationId".
    void spoilNextCreateReply(CreateReply reply) { m_nextCreateReply = reply; }
    // The world's clock runs this far ahead of the process clock (behind
    // when negative): plans are dated by it and its time passes by it.
    void setClockOffset(qint64 ms) { m_clockOffsetMs = ms; }
    QDateTime now() const;
    bool setPlanStatus(const QString& planId, const QString& status);
    QStringList planIds() const;
    // A plan given whole (a fixture's or a test's): the keys of the model's
    // InboundPlanSummary, its "inboundPlanId" made when absent, "status"
    // SHIPPED and both times `now` when absent, and "items" as
    // listInboundPlanItems answers them. Kept for `sellerId`; a plan whose id
    // is already held stays as it is. Answers the id.
    QString addPlan(const QJsonObject& plan, const QString& sellerId, const QDateTime& now);

    // ---- operations (path ids decoded; bodies already checked against the model)
    Answer createInboundPlan(const Context& c, const QJsonObject& body);
    Answer listInboundPlans(const Context& c, const std::optional<QString>& status, int pageSize,
                            const QString& sortBy, const QString& sortOrder, const QString& token);
    Answer listInboundPlanItems(const Context& c, const QString& planId, int pageSize, const QString& token);
    Answer updateInboundPlanName(const Context& c, const QString& planId, const QString& name);
    // The plan as it stands; a cancellation the service accepted has landed.
    Answer getInboundPlan(const Context& c, const QString& planId);
    Answer cancelInboundPlan(const Context& c, const QString& planId);
    Answer getInboundOperationStatus(const Context& c, const QString& operationId);

    Answer listPrepDetails(const Context& c, const QStringList& mskus);
    Answer setPrepDetails(const Context& c, const QJsonObject& body);

    Answer generatePackingOptions(const Context& c, const QString& planId);
    Answer listPackingOptions(const Context& c, const QString& planId, int pageSize, const QString& token);
    Answer confirmPackingOption(const Context& c, const QString& planId, const QString& optionId);
    Answer listPackingGroupItems(const Context& c, const QString& planId, const QString& groupId, int pageSize,
                                 const QString& token);
    Answer listPackingGroupBoxes(const Context& c, const QString& planId, const QString& groupId, int pageSize,
                                 const QString& token);
    Answer setPackingInformation(const Context& c, const QString& planId, const QJsonObject& body);

    Answer generatePlacementOptions(const Context& c, const QString& planId, const QJsonObject& body);
    Answer listPlacementOptions(const Context& c, const QString& planId, int pageSize, const QString& token);
    Answer confirmPlacementOption(const Context& c, const QString& planId, const QString& optionId);

    Answer generateTransportationOptions(const Context& c, const QString& planId, const QJsonObject& body);
    Answer listTransportationOptions(const Context& c, const QString& planId, const QString& placementOptionId,
                                     const QString& shipmentId, int pageSize, const QString& token);
    Answer confirmTransportationOptions(const Context& c, const QString& planId, const QJsonObject& body);

    Answer generateDeliveryWindowOptions(const Context& c, const QString& planId, const QString& shipmentId);
    Answer listDeliveryWindowOptions(const Context& c, const QString& planId, const QString& shipmentId,
                                     int pageSize, const QString& token);
    Answer confirmDeliveryWindowOptions(const Context& c, const QString& planId, const QString& shipmentId,
                                        const QString& optionId);

    Answer getShipment(const Context& c, const QString& planId, const QString& shipmentId);
    Answer listShipmentBoxes(const Context& c, const QString& planId, const QString& shipmentId, int pageSize,
                             const QString& token);
    Answer updateShipmentName(const Context& c, const QString& planId, const QString& shipmentId,
                              const QString& name);

    // v0: the labels of a shipment by its confirmation id. On success the
    // answer's payload holds the download address of a PDF made now.
    Answer getLabels(const Context& c, const QString& confirmationId, const QString& pageType,
                     std::optional<int> pageSize, int pageStartIndex);
    // A label document handed out (answered once the caller checked the
    // address's signature and validity); absent for an unknown id.
    struct LabelDocument {
        QByteArray pdf;
        QString signature;
        QDateTime validUntil;
    };
    std::optional<LabelDocument> labelDocument(const QString& documentId) const;

    // ---- the state file
    QJsonObject save() const;
    void load(const QJsonObject& saved);

private:
    struct Item {
        QString msku, asin, fnsku, labelOwner, prepOwner, expiration, manufacturingLotCode;
        int quantity = 0;
    };
    struct PackingGroup {
        QString id;
        QList<Item> items;
    };
    struct PackingOption {
        QString id, status, expiration;
        QStringList groupIds;
        double fee = 0, discount = 0;
        QString feeDescription, discountDescription;
    };
    struct Box {
        QString boxId, packageId, packingGroupId, contentInformationSource;
        QJsonObject dimensions, weight;
        QList<Item> items;
        int number = 0;  // 1-based within the plan
    };
    struct TransportationOption {
        QString id, shipmentId, placementOptionId, shippingMode, shippingSolution, carrierCode, carrierName;
        double cost = -1;  // below 0: no quote
        QStringList preconditions;
        QString quoteExpiration;
    };
    struct DeliveryWindow {
        QString id;
        QDateTime start, end, validUntil;
    };
    struct Shipment {
        QString id, placementOptionId, name, status, warehouseId;
        QStringList boxIds;
        QString selectedTransportationOptionId, confirmationId, selectedDeliveryWindowId;
        QList<DeliveryWindow> windows;
    };
    struct PlacementOption {
        QString id, status, expiration;
        QStringList shipmentIds;
        double fee = 0, discount = 0;
    };
    struct Plan {
        QString id, sellerId, name, status;  // status empty until its creation is reported
        int serial = 0;                      // order of creation
        QStringList marketplaceIds;
        QJsonObject sourceAddress;
        QDateTime createdAt, lastUpdatedAt;
        QList<Item> items;
        QList<PackingOption> packingOptions;
        QList<PackingGroup> packingGroups;
        QString confirmedPackingOptionId;
        QList<Box> boxes;
        QList<PlacementOption> placementOptions;
        QString confirmedPlacementOptionId;
        QList<Shipment> shipments;
        QList<TransportationOption> transportationOptions;
    };
    struct Operation {
        QString id, name, planId, sellerId;
        QStringList statuses;
        QJsonArray problems;
        QJsonObject payload;  // what its effect needs
        int polls = 0;
        bool landed = false;
        bool failed = false;  // the world refused it: it ends FAILED, no effect
        QDateTime runsAt;     // when set: IN_PROGRESS, and no effect, before this moment
        qint64 order = 0;     // order of starting
    };

    // Helpers.
    static Answer error(int status, const QString& code, const QString& message, const QString& details = {});
    Answer notFound(const QString& what) const;
    Answer page(const QString& key, const QString& listKey, const QJsonArray& all, int pageSize, const QString& token,
                int defaultSize, int maxSize) const;
    QString newId(const char* prefix) const;
    Plan* planOf(const Context& c, const QString& planId);
    // A plan that may be changed: found, created and not voided; else the answer to give.
    std::optional<Answer> refuseChange(const Context& c, const QString& planId, Plan*& plan);
    Answer startOperation(const Context& c, const QString& name, const QString& planId, const QJsonObject& payload,
                          const QJsonArray& problems);
    void land(const Context& c, Operation& op);
    // The service runs an accepted operation whether or not anyone polls it:
    // before the plan's placement options, transportation options or
    // shipments are read, and before a change to the plan, every operation of
    // the plan (its making and cancelling aside) whose time has come and that
    // ends in success has its effect, in the order they were started.
    void landUnpolled(const Context& c, const QString& planId);
    // Lands the seller's due operations of that name whose run ends in
    // SUCCESS, polled or not: of one plan, or of every plan when `planId` is empty.
    void landAccepted(const Context& c, const QString& name, const QString& planId = {});
    static QJsonObject problem(const QString& code, const QString& message, const QString& details = {},
                               const QString& severity = QStringLiteral("ERROR"));
    const Listing* listingOf(const Context& c, const QString& sku) const;
    QJsonObject prepOf(const Context& c, const QString& sku) const;
    Shipment* shipmentOf(Plan& plan, const QString& shipmentId);
    const Box* boxOf(const Plan& plan, const QString& boxId) const;
    static QString currencyOf(const Plan& plan);
    QJsonObject planJson(const Plan& plan) const;
    QJsonObject itemJson(const Item& item) const;
    QJsonObject boxJson(const Plan& plan, const Box& box) const;
    QJsonObject shipmentJson(const Plan& plan, const Shipment& shipment) const;
    QString dateText(const QDateTime& when) const;
    static QJsonObject warehouseAddress(const QString& warehouseId);

    // Effects, when an operation's success is first reported.
    void landPacking(const Context& c, Plan& plan);
    void landPackingInformation(Plan& plan, const QJsonObject& request);
    void landPlacement(const Context& c, Plan& plan);
    void landTransportation(const Context& c, Plan& plan, const QJsonObject& request);
    void landTransportationConfirmation(Plan& plan, const QJsonObject& request);
    void landDeliveryWindows(const Context& c, Plan& plan, const QString& shipmentId);

    std::map<QString, Plan> m_plans;
    std::map<QString, Operation> m_operations;
    std::map<QString, QJsonObject> m_prep;  // msku -> prep details set by setPrepDetails
    std::map<QString, std::deque<Sandbox::InboundOperationScript>> m_scripts;
    std::map<QString, LabelDocument> m_labels;
    int m_pageSize = 0;
    int m_splitGroups = 2;
    Sandbox::DeliveryDateForm m_dateForm = Sandbox::DeliveryDateForm::DateTime;
    int m_asyncAnswers = 0;
    int m_serial = 0;
    qint64 m_operationSerial = 0;
    int m_nextCreationDelay = 0;
    CreateReply m_nextCreateReply = CreateReply::Whole;
    qint64 m_clockOffsetMs = 0;
};
