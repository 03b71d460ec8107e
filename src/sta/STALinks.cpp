/*
 * Joins the seller-site base address and the encoded plan id into a link; encoding keeps special
 * characters in the id from breaking the query.
 */
#include "sta/STALinks.h"

#include "inbound/FulfillmentInbound2024.h"
#include "spapi/SPAPIUtils.h"
#include "sta/STAUtilities.h"

QString STALinks::planAddress(const QString& batchid) {
    const QString planId = STAUtilities::getSTAInboundPlanId(batchid);
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const QString base = SPAPIUtils::getSellerCentralURL(client.credential ? client.credential->marketplaceid : QString());
    return QStringLiteral("%1fba/sendtoamazon?wf=%2").arg(base, SPAPIUtils::encodeValue(planId));
}
