#pragma once
// The client of the marketplace's inbound-plan API (inbound/fba/2024-03-20)
// and of the one shipment-label call of the older inbound API
// (fba/inbound/v0): 27 blocking operations on the request pipeline.
//
//   FulfillmentInbound2024 api = FulfillmentInbound2024::InitUsingDefaultAccount();
//   CreateInboundPlanResponse plan = api.createInboundPlan(request);
//   if (plan.hasError()) show(plan.errorText());
//   else if (OperationStatus().getOperationStatus_stepTitle(*plan.operationId, "Create Workflow")) ...
//
// Each public operation repeats its `_internal` attempt under the shared
// retry policy and answers a response of its type, never nothing: `error`
// is empty exactly when the operation succeeded. A success status whose body
// does not read as the response gives the final error "ERROR: The
// marketplace sent a reply that could not be read" (not retried); only the
// two renames, whose success carries no body, are spared that. Ids and
// query values are encoded by the one rule of SPAPIUtils::encodeValue, so an
// already encoded value is never encoded twice and no id changes the shape
// of a path. Operations that start work at the marketplace answer an
// operation id to wait for with OperationStatus.
//
// A client is made for one use and shares nothing: callers on different
// threads each make their own.
#include "inbound/DeliveryWindowModels.h"
#include "inbound/InboundOperationModels.h"
#include "inbound/InboundPlanModels.h"
#include "inbound/InboundSharedModels.h"
#include "inbound/PackingInformationModels.h"
#include "inbound/PackingModels.h"
#include "inbound/PlacementModels.h"
#include "inbound/ShipmentModels.h"
#include "inbound/TransportationModels.h"
#include "inbound/UnsettledConfirmations.h"
#include "spapi/SPAPIClient.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class FulfillmentInbound2024 : public SPAPIClient {
public:
    // Path prefix of the 2024 operations, after the regional base address.
    static inline const QString API_PATH = QStringLiteral("inbound/fba/2024-03-20/");

    // The phrase of a label request refused for want of a page size.
    static inline const QString kPageSizePhrase = QStringLiteral("pageSize must be provided");

    // A client for the account of the marketplace selected in the settings.
    static FulfillmentInbound2024 InitUsingDefaultAccount();

    // How far the marketplace's clock stood ahead of this machine's (behind
    // when negative) at the last reply, in milliseconds: the reply's Date
    // header (whole seconds) less the moment it arrived. Nothing when no
    // reply arrived or its Date header does not read.
    std::optional<qint64> marketplaceClockOffsetMs() const;
    // The moment of a Date header ("Thu, 05 Mar 2026 12:00:00 GMT"); invalid when it does not read.
    static QDateTime httpDate(const QByteArray& text);

    // The account (the pipeline's `credential`), replaced after every passed token gate.
    void setCredential(const CredentialRef& account) { credential = account; }

    // The SKU list of listPrepDetails: each SKU encoded by the one rule, its
    // ",", "%" and "+" encoded twice as the marketplace asks (test,msku ->
    // test%252Cmsku), joined by a literal ",".
    static QString prepDetailsSkuList(const QStringList& skus);

    // ---- plans and operations

    // POST inboundPlans. Repeated only after a rate limit or a rejected
    // token: after a dropped connection or a server error the marketplace
    // may have made the plan, so it is not sent again. Empty address fields
    // and empty expiry dates are left out of the body.
    CreateInboundPlanResponse createInboundPlan(const CreateInboundPlanRequest& request);
    CreateInboundPlanResponse createInboundPlan_internal(const CreateInboundPlanRequest& request);

    // GET operations/{operationId}.
    InboundOperationStatus getInboundOperationStatus(const QString& operationId);
    InboundOperationStatus getInboundOperationStatus_internal(const QString& operationId);

    // GET inboundPlans?status=..&pageSize=30&sortBy=LAST_UPDATED_TIME&sortOrder=DESC[&paginationToken=..].
    // 400, 401, 403 and 404 answer the final error "STOP".
    ListInboundPlansResponse listInboundPlans_paginationToken(const QString& status, const QString& paginationToken);
    ListInboundPlansResponse listInboundPlans_internal_paginationToken(const QString& status,
                                                                      const QString& paginationToken);

    // GET inboundPlans/{id}/items?pageSize=1000[&paginationToken=..].
    ListInboundPlanItemsResponse listInboundPlanItems_nextToken(const QString& inboundPlanId,
                                                                const QString& nextToken);
    ListInboundPlanItemsResponse listInboundPlanItems_internal_nextToken(const QString& inboundPlanId,
                                                                         const QString& nextToken);

    // PUT inboundPlans/{id}/name; every attempt of one call sends the same body.
    GeneralResponse updateInboundPlanName_name(const QString& inboundPlanId, const QString& name);
    GeneralResponse updateInboundPlanName_internal_rq(const QString& inboundPlanId,
                                                      const UpdateShipmentNameRequest& rq);

    // GET inboundPlans/{id}.
    GetInboundPlanResponse getInboundPlan(const QString& inboundPlanId);
    GetInboundPlanResponse getInboundPlan_internal(const QString& inboundPlanId);

    // PUT inboundPlans/{id}/cancellation, no body and only the date and token
    // headers; sent once. A mark is written down before the request leaves
    // (UnsettledConfirmations, "cancelInboundPlan" of the plan) and stays
    // until the plan's batch lets the plan go (STAUtilities) or the
    // marketplace refused the request. While it stands, the plan is read
    // first: found cancelled (VOIDED), nothing is sent and the reply is a
    // success with settledFromState; still being cancelled by the operation
    // the mark names, nothing is sent (stillRunningText); unread, nothing is
    // sent and the reply's error is unsettledCancelText().
    GeneralResponse cancelInboundPlan(const QString& inboundPlanId);
    GeneralResponse cancelInboundPlan_internal(const QString& inboundPlanId);
    static QString unsettledCancelText(const QString& why);
    static QString cancelStillRunningText();
    // The reply's error when the connection broke before the cancellation's answer came.
    static QString lostCancelText();

    // ---- prep details, packing options, pack groups

    // GET items/prepDetails?marketplaceId=..&mskus=<skuList>. The list is sent
    // as the caller encoded it (see prepDetailsSkuList). 200 only is a success.
    ListPrepDetailsResponse listPrepDetails(const QString& skuList);
    ListPrepDetailsResponse listPrepDetails_internal(const QString& skuList);

    // POST items/prepDetails.
    GeneralResponse setPrepDetails(const SetPrepDetailsRequest& request);
    GeneralResponse setPrepDetails_internal(const SetPrepDetailsRequest& request);

    // POST inboundPlans/{id}/packingOptions, no body.
    GeneralResponse generatePackingOptions(const QString& inboundPlanId);
    GeneralResponse generatePackingOptions_internal(const QString& inboundPlanId);

    // GET inboundPlans/{id}/packingOptions[?paginationToken=..].
    ListPackingOptionsResponse listPackingOptions_nextToken(const QString& inboundPlanId, const QString& nextToken);
    ListPackingOptionsResponse listPackingOptions_internal_nextToken(const QString& inboundPlanId,
                                                                     const QString& nextToken);

    // POST inboundPlans/{id}/packingOptions/{option}/confirmation, no body.
    GeneralResponse confirmPackingOption_packingOptionId(const QString& inboundPlanId,
                                                         const QString& packingOptionId);
    GeneralResponse confirmPackingOption_internal_packingOptionId(const QString& inboundPlanId,
                                                                  const QString& packingOptionId);

    // GET inboundPlans/{id}/packingGroups/{group}/items[?paginationToken=..].
    ListPackingGroupItemsResponse listPackingGroupItems_packingGroupId_nextToken(const QString& inboundPlanId,
                                                                                 const QString& packingGroupId,
                                                                                 const QString& nextToken);
    ListPackingGroupItemsResponse listPackingGroupItems_internal_packingGroupId_nextToken(
        const QString& inboundPlanId, const QString& packingGroupId, const QString& nextToken);

    // GET inboundPlans/{id}/packingGroups/{group}/boxes, one page.
    ListPackingGroupBoxesResponse listPackingGroupBoxes_packingGroupId(const QString& inboundPlanId,
                                                                       const QString& packingGroupId);
    ListPackingGroupBoxesResponse listPackingGroupBoxes_internal_packingGroupId(const QString& inboundPlanId,
                                                                                const QString& packingGroupId);

    // POST inboundPlans/{id}/packingInformation.
    GeneralResponse setPackingInformation_content(const QString& inboundPlanId,
                                                  const SetPackingInformationRequest& request);
    GeneralResponse setPackingInformation_internal_content(const QString& inboundPlanId,
                                                           const SetPackingInformationRequest& request);

    // ---- placement

    // POST inboundPlans/{id}/placementOptions.
    GeneralResponse generatePlacementOptions_content(const QString& inboundPlanId,
                                                     const GeneratePlacementOptionsRequest& request);
    GeneralResponse generatePlacementOptions_internal_content(const QString& inboundPlanId,
                                                              const GeneratePlacementOptionsRequest& request);

    // GET inboundPlans/{id}/placementOptions[?paginationToken=..].
    ListPlacementOptionsResponse listPlacementOptions_nextToken(const QString& inboundPlanId,
                                                                const QString& nextToken);
    ListPlacementOptionsResponse listPlacementOptions_internal_nextToken(const QString& inboundPlanId,
                                                                         const QString& nextToken);

    // POST inboundPlans/{id}/placementOptions/{option}/confirmation, no body.
    GeneralResponse confirmPlacementOption_placementOptionId(const QString& inboundPlanId,
                                                             const QString& placementOptionId);
    GeneralResponse confirmPlacementOption_internal_placementOptionId(const QString& inboundPlanId,
                                                                      const QString& placementOptionId);

    // ---- transportation

    // POST inboundPlans/{id}/transportationOptions.
    GeneralResponse generateTransportationOptions_content(const QString& inboundPlanId,
                                                          const GenerateTransportationOptionsRequest& request);
    GeneralResponse generateTransportationOptions_internal_content(const QString& inboundPlanId,
                                                                   const GenerateTransportationOptionsRequest& request);

    // GET inboundPlans/{id}/transportationOptions?placementOptionId=..[&paginationToken=..];
    // every option of a read page carries the placement option id as given.
    ListTransportationOptionsResponse listTransportationOptions_placementOptionId_nextToken(
        const QString& inboundPlanId, const QString& placementOptionId, const QString& nextToken);
    ListTransportationOptionsResponse listTransportationOptions_internal_placementOptionId_nextToken(
        const QString& inboundPlanId, const QString& placementOptionId, const QString& nextToken);

    // POST inboundPlans/{id}/transportationOptions/confirmation.
    GeneralResponse confirmTransportationOptions_content(const QString& inboundPlanId,
                                                         const ConfirmTransportationOptionsRequest& request);
    GeneralResponse confirmTransportationOptions_internal_content(const QString& inboundPlanId,
                                                                  const ConfirmTransportationOptionsRequest& request);

    // ---- delivery windows

    // POST inboundPlans/{id}/shipments/{shipment}/deliveryWindowOptions, no body.
    GeneralResponse generateDeliveryWindowOptions_shipmentId(const QString& inboundPlanId, const QString& shipmentId);
    // With `refusal`, a 400 ends the attempt as final ("STOP") and its text
    // is left in `refusal` (emptied by any other reply).
    GeneralResponse generateDeliveryWindowOptions_internal_shipmentId(const QString& inboundPlanId,
                                                                      const QString& shipmentId,
                                                                      QString* refusal = nullptr);

    // GET inboundPlans/{id}/shipments/{shipment}/deliveryWindowOptions[?paginationToken=..];
    // every option of a read page carries the shipment id as given.
    ListDeliveryWindowOptionsResponse listDeliveryWindowOptions_shipmentId_nextToken(const QString& inboundPlanId,
                                                                                     const QString& shipmentId,
                                                                                     const QString& nextToken);
    ListDeliveryWindowOptionsResponse listDeliveryWindowOptions_internal_shipmentId_nextToken(
        const QString& inboundPlanId, const QString& shipmentId, const QString& nextToken);

    // POST inboundPlans/{id}/shipments/{shipment}/deliveryWindowOptions/{option}/confirmation, no body.
    GeneralResponse confirmDeliveryWindowOptions_shipmentId_deliveryWindowOptionId(
        const QString& inboundPlanId, const QString& shipmentId, const QString& deliveryWindowOptionId);
    GeneralResponse confirmDeliveryWindowOptions_internal_shipmentId_deliveryWindowOptionId(
        const QString& inboundPlanId, const QString& shipmentId, const QString& deliveryWindowOptionId);

    // ---- shipments, boxes, labels

    // GET inboundPlans/{id}/shipments/{shipment}: the reply is the Shipment itself.
    GetShipmentResponse getShipment_shipmentId(const QString& inboundPlanId, const QString& shipmentId);
    GetShipmentResponse getShipment_internal_shipmentId(const QString& inboundPlanId, const QString& shipmentId);

    // GET inboundPlans/{id}/shipments/{shipment}/boxes[?paginationToken=..];
    // every box of a read page carries the shipment id as given.
    ListShipmentBoxesResponse listShipmentBoxes_shipmentId_nextToken(const QString& inboundPlanId,
                                                                     const QString& shipmentId,
                                                                     const QString& nextToken);
    ListShipmentBoxesResponse listShipmentBoxes_internal_shipmentId_nextToken(const QString& inboundPlanId,
                                                                              const QString& shipmentId,
                                                                              const QString& nextToken);

    // PUT inboundPlans/{id}/shipments/{shipment}/name.
    GeneralResponse updateShipmentName_shipmentId_content(const QString& inboundPlanId, const QString& shipmentId,
                                                          const UpdateShipmentNameRequest& request);
    GeneralResponse updateShipmentName_internal_shipmentId_content(const QString& inboundPlanId,
                                                                   const QString& shipmentId,
                                                                   const UpdateShipmentNameRequest& request);

    // GET fba/inbound/v0/shipments/{id}/labels?PageType=..&LabelType=UNIQUE, or
    // with PageSize=<totalBox> first once the marketplace has refused the
    // request with kPageSizePhrase (on a repeat the retry policy grants).
    GetLabelsResponse getLabels_PageType_totalBox(const QString& shipmentId, const QString& pageType,
                                                  std::uint64_t totalBox);
    GetLabelsResponse getLabels_internal_PageType_usePageSize_totalBox(const QString& shipmentId,
                                                                       const QString& pageType, bool usePageSize,
                                                                       std::uint64_t totalBox);

    // Every confirmation (confirmPackingOption, confirmPlacementOption,
    // confirmTransportationOptions, confirmDeliveryWindowOptions) goes through
    // confirmOnce: while an earlier confirmation of the same operation for the
    // same plan (and shipment) may have reached the marketplace without an
    // answer (UnsettledConfirmations), no confirmation of that kind is sent
    // before the marketplace's state is read, whatever option it carries.
    // Found holding one (any accepted option, any carrier or window selected),
    // nothing is sent and the reply is a success with settledFromState and
    // heldOptions naming what the marketplace holds; found holding none, it is
    // sent; unread, nothing is sent and the reply's error is unsettledText().
    // When the earlier confirmation started an operation, that operation is
    // read before the state: while it still runs, nothing is sent and the
    // reply's error is stillRunningText().
    static QString unsettledText(const QString& why);
    // The reply's error while the operation an earlier confirmation of the
    // kind started still runs (nothing is sent).
    static QString stillRunningText();
    // The reply's error when the confirmation could not be written down before it left.
    static QString notWrittenDownText(const QString& why);
    // The reply's error when the connection broke before the confirmation's answer came.
    static QString lostConfirmationText();

private:
    // What the marketplace holds of one kind of confirmation (heldOptions of
    // GeneralResponse): empty when none is confirmed; nothing when it could
    // not be read (why in *error).
    using LandedCheck = std::function<std::optional<QMap<QString, QString>>(QString* error)>;
    // `readFirst`: the state is read before every confirmation of the kind,
    // mark or none. A delivery window is kept nowhere but in the open wizard,
    // so after a restart only the marketplace knows one was confirmed.
    // What a once-only request of one kind tells and keeps: the error when
    // the marketplace's state could not be read, the error while the
    // operation of the earlier request still runs, and whether the mark
    // stays when the state settled it (a cancellation's stays until its
    // plan is let go, so no stop in between sends it again).
    struct OnceRules {
        QString (*unsettled)(const QString& why);
        QString (*stillRunning)();
        QString (*lost)();  // the error when the connection broke before the answer came
        bool keepSettledMark;
        // The state is read before the earlier request's operation, and that
        // operation, still running, is the reply (its operationId) to wait
        // on as after a request sent: a cancellation under way lands whether
        // or not anyone polls it, and its plan then reads cancelled.
        bool joinsRunning;
    };
    static const OnceRules kConfirmationRules;
    static const OnceRules kCancellationRules;
    GeneralResponse confirmOnce(const UnsettledConfirmations::Key& key, const QString& optionId,
                                const LandedCheck& landed, const std::function<GeneralResponse()>& send,
                                bool readFirst = false, const OnceRules& rules = kConfirmationRules);
    // The operation the marked confirmation started, read once: ended or
    // unknown to the marketplace, nothing (the state decides);
    // still running or unread, the reply to give, with nothing sent.
    std::optional<GeneralResponse> followStartedOperation(const UnsettledConfirmations::Key& key,
                                                          const OnceRules& rules);
    // Whether the plan is cancelled (VOIDED), under the empty key; empty
    // when it is not; nothing when it could not be read.
    std::optional<QMap<QString, QString>> cancelledPlan(const QString& inboundPlanId, QString* error);
    // The plan's accepted packing or placement option, under the empty key.
    std::optional<QMap<QString, QString>> acceptedPackingOption(const QString& inboundPlanId, QString* error);
    std::optional<QMap<QString, QString>> acceptedPlacementOption(const QString& inboundPlanId, QString* error);
    // The transportation option each shipment of the request carries, by shipment.
    std::optional<QMap<QString, QString>> selectedTransportation(const QString& inboundPlanId,
                                                                 const ConfirmTransportationOptionsRequest& request,
                                                                 QString* error);
    // The shipment's selected delivery window, under its shipment id.
    std::optional<QMap<QString, QString>> selectedDeliveryWindow(const QString& inboundPlanId,
                                                                 const QString& shipmentId, QString* error);

    // What every operation of this client shares: the API name (retry
    // decision and usage rows), success on 200 and 202, and the final
    // error "ERROR: The marketplace sent a reply that could not be read"
    // for a success that does not read.
    static SPAPIOperation operation(const QString& apiName, const char* method, const QString& path);
    // API_PATH + "inboundPlans/<encoded id>".
    static QString planPath(const QString& inboundPlanId);
    // planPath + "/shipments/<encoded id>".
    static QString shipmentPath(const QString& inboundPlanId, const QString& shipmentId);
    // "?paginationToken=<encoded>" (or `joiner` in place of "?"), nothing for an empty token.
    static QString pageTokenSuffix(const QString& token, QChar joiner = QLatin1Char('?'));

    // The public operation: the attempt repeated as the retry policy says,
    // starting from `counters`.
    template <class M>
    M retried(const QString& apiName, const std::function<M()>& attempt, RetryCounters counters = {}) {
        return runWithRetry<M>(apiName, [&]() -> std::optional<M> { return attempt(); }, counters).value_or(M{});
    }
    // One attempt; `parse` turns a success's body into the response (nothing: unreadable).
    template <class M>
    M attempted(const SPAPIOperation& op, const std::function<std::optional<M>(const QByteArray&)>& parse) {
        return runAttempt<M>(op, parse).value_or(M{});
    }
    // The reply read as M with its `error` set to the empty text.
    template <class M>
    static std::optional<M> readEmptyingError(const QByteArray& body) {
        std::optional<M> model = M::fromJson(body);
        if (model) model->error = QStringLiteral("");
        return model;
    }
    // The reply read as M, `error` as parsed.
    template <class M>
    static std::optional<M> readAsParsed(const QByteArray& body) {
        return M::fromJson(body);
    }
    // The reply's JSON on the debug log, under the API name.
    static void logReply(const QString& apiName, const QByteArray& body);
    // The two renames: any reply of a success status is a success (no body needed).
    GeneralResponse rename(const SPAPIOperation& op);
};
